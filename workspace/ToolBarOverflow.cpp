#include "ToolBarOverflow.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace ToolBarOverflow {
namespace {

class Overflow : public QObject
{
public:
    explicit Overflow(QToolBar* bar) : QObject(bar), m_bar(bar), m_menu(new QMenu(bar))
    {
        setObjectName(QStringLiteral("toolBarOverflow"));
        m_menu->setObjectName(QStringLiteral("overflowMenu"));
        bar->installEventFilter(this);
        hook();
    }

    QMenu* rebuild()
    {
        m_menu->clear();
        for (QAction* a : m_bar->actions()) {
            auto* button = qobject_cast<QToolButton*>(m_bar->widgetForAction(a));
            // Cut off: the toolbar means to show it but has no room for it.
            if (!button || !a->isVisible() || button->isVisibleTo(m_bar))
                continue;
            QString caption = button->text();
            if (caption.isEmpty())
                caption = button->toolTip();
            if (caption.isEmpty())
                continue;
            QAction* entry = m_menu->addAction(caption);
            entry->setToolTip(button->toolTip());
            entry->setEnabled(button->isEnabled());
            if (button->isCheckable()) {
                entry->setCheckable(true);
                entry->setChecked(button->isChecked());
            }
            QPointer<QToolButton> target(button);
            QObject::connect(entry, &QAction::triggered, button, [target] {
                if (target && target->isEnabled())
                    target->click();
            });
        }
        return m_menu;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_bar) {
            if (event->type() == QEvent::ChildAdded || event->type() == QEvent::LayoutRequest ||
                event->type() == QEvent::Resize)
                QTimer::singleShot(0, this, [this] { hook(); });
            return false;
        }
        // Compared as a plain object: while the button is being destroyed it is no longer a
        // QToolButton, and it still receives events then.
        if (watched == m_extension.data()) {
            QToolButton* ext = extension();
            if (!ext)
                return false;
            switch (event->type()) {
            case QEvent::EnabledChange:
                // The toolbar disables "»" when its hidden items are all widgets.
                if (!ext->isEnabled())
                    QTimer::singleShot(0, this, [this] {
                        if (QToolButton* e = extension())
                            e->setEnabled(true);
                    });
                return false;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick: {
                rebuild();
                if (!m_menu->isEmpty())
                    m_menu->popup(ext->mapToGlobal(QPoint(0, ext->height())));
                return true;
            }
            case QEvent::MouseButtonRelease:
                return true;
            default:
                return false;
            }
        }
        return false;
    }

private:
    // The toolbar makes its "»" button when it first lays itself out.
    void hook()
    {
        if (m_extension)
            return;
        for (QToolButton* b : m_bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
            if (b->objectName() == QLatin1String("qt_toolbar_ext_button")) {
                m_extension = b;
                b->installEventFilter(this);
                b->setToolTip(QStringLiteral("További parancsok"));
                b->setEnabled(true);
            }
    }

    // Null once the button is gone or is being destroyed.
    QToolButton* extension() const { return qobject_cast<QToolButton*>(m_extension.data()); }

    QToolBar* m_bar;
    QMenu* m_menu;
    QPointer<QObject> m_extension;
};

Overflow* overflowOf(QToolBar* bar)
{
    // The helper has no meta-object of its own: it is found by its name.
    QObject* o = bar ? bar->findChild<QObject*>(QStringLiteral("toolBarOverflow"),
                                                Qt::FindDirectChildrenOnly)
                     : nullptr;
    return static_cast<Overflow*>(o);
}

} // namespace

void install(QToolBar* bar)
{
    if (bar && !overflowOf(bar))
        new Overflow(bar);
}

QMenu* menu(QToolBar* bar)
{
    Overflow* o = overflowOf(bar);
    return o ? o->rebuild() : nullptr;
}

} // namespace ToolBarOverflow

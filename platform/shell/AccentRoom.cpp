#include "platform/shell/AccentRoom.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QVariant>

#include <algorithm>

namespace AccentRoom {

int needed(const QFont& font)
{
    const QFontMetrics fm(font);
    const QRect ink = fm.tightBoundingRect(QStringLiteral("ÖŐÜŰÁÉÍÓÚ"));
    return std::max(0, -ink.top() - fm.ascent());
}

namespace {

const char* const kBase = "accentRoomBaseTop";

class Filter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Polish && type != QEvent::FontChange)
            return false;
        auto* label = qobject_cast<QLabel*>(watched);
        if (!label)
            return false;
        QMargins m = label->contentsMargins();
        // The label's own top margin is kept apart, so a change of font does not add up.
        QVariant base = label->property(kBase);
        if (!base.isValid()) {
            base = m.top();
            label->setProperty(kBase, base);
        }
        const int top = base.toInt() + needed(label->font());
        if (m.top() != top) {
            m.setTop(top);
            label->setContentsMargins(m);
        }
        return false;
    }
};

} // namespace

QObject* install(QApplication& app)
{
    auto* filter = new Filter(&app);
    app.installEventFilter(filter);
    return filter;
}

} // namespace AccentRoom

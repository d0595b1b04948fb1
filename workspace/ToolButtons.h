#pragma once
// The main window's toolbars carry text buttons (the program ships no icon set): a short
// caption on the button, the full description as its hint.
#include <QString>
#include <QToolBar>
#include <QAction>
#include <QToolButton>

inline QToolButton* AddToolButton(QToolBar* bar, const char* name, const QString& hint,
                                  const QString& caption)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
}

// Shows or hides a button of a toolbar. The toolbar lays its buttons out by their actions
// and shows a button again whose action is visible, so the action decides; the button
// follows at once, before the toolbar next lays itself out.
inline void SetToolButtonVisible(QToolButton* button, bool visible)
{
    if (auto* bar = qobject_cast<QToolBar*>(button->parentWidget()))
        for (QAction* a : bar->actions())
            if (bar->widgetForAction(a) == button)
                a->setVisible(visible);
    button->setVisible(visible);
}

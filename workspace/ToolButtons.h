#pragma once
// The main window's toolbars carry text buttons (the program ships no icon set): a short
// caption on the button, the full description as its hint.
#include <QString>
#include <QToolBar>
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

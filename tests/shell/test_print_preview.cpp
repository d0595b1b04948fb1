// A print preview opens as large as the screen allows, its commands in sight.
#include "platform/shell/Printers.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

TEST(PrintPreview, OpensMaximisedWithEveryCommandInSight)
{
    QWidget owner;
    owner.resize(300, 200);
    owner.show();
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer, &owner);
    Printers::fitPreview(dialog);
    dialog.show();
    QApplication::processEvents();

    EXPECT_TRUE(dialog.windowState() & Qt::WindowMaximized);
    // The whole screen, less what a window's frame takes.
    const QRect screen = owner.screen()->availableGeometry();
    EXPECT_GE(dialog.width(), screen.width() - 16);
    EXPECT_GE(dialog.height(), screen.height() - 48);
    EXPECT_TRUE(screen.contains(dialog.geometry()));

    auto* toolbar = dialog.findChild<QToolBar*>();
    ASSERT_NE(toolbar, nullptr);
    // Nothing is left to the toolbar's "»" button: every command has its own button.
    auto* more = toolbar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    EXPECT_TRUE(!more || !more->isVisible());
    int commands = 0;
    for (QAction* a : toolbar->actions()) {
        if (a->isSeparator())
            continue;
        QWidget* w = toolbar->widgetForAction(a);
        ASSERT_NE(w, nullptr) << a->text().toStdString();
        EXPECT_TRUE(w->isVisible()) << a->text().toStdString();
        ++commands;
    }
    EXPECT_GT(commands, 10);
}

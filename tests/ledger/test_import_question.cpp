// The ledger import's question as the user sees it: a company name with no space in it
// breaks over lines inside a box no wider than the screen, and every character of the
// name is still there.
#include "ledger/LedgerImport.h"
#include "platform/shell/Dialogs.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// What the box's label shows, without the break opportunities that are not text.
QString shownText(const QLabel* label)
{
    QString t = label->text();
    t.remove(QChar(0x200B));
    return t;
}

} // namespace

TEST(ImportQuestion, ALongUnbrokenNameWrapsInsideTheScreenAndStaysWhole)
{
    const QString letters = QStringLiteral("ÁrvíztűrőTükörfúrógépKft");
    struct Case
    {
        const char* name;
        QString company;
    };
    const Case cases[] = {
        {"100 letters, no space", letters.repeated(5).left(100)},
        {"100 digits, no space", QString(100, QLatin1Char('7'))},
        {"a long word between short ones", QStringLiteral("Alfa ") + letters.repeated(6) +
                                               QStringLiteral(" Bt.")},
        {"an ordinary name", QStringLiteral("Példa Kereskedelmi és Szolgáltató Kft.")},
    };
    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString question =
            LedgerImport::question(c.company, QStringLiteral("20260101"), QStringLiteral("20261231"));
        const auto box = Dialogs::messageBox(nullptr, LedgerImport::questionTitle(), question,
                                             Dialogs::Icon::Information,
                                             QMessageBox::Yes | QMessageBox::No);
        box->show();
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);

        // The words are the question's own.
        EXPECT_EQ(shownText(label), question);
        EXPECT_TRUE(shownText(label).contains(c.company));

        // The box stays well inside the screen: no wider than Qt's usual box for a long
        // text, and never the whole screen.
        EXPECT_LE(box->width(), 1024);
        EXPECT_LT(box->width(), screenWidth);
        EXPECT_LE(box->sizeHint().width(), 1024);

        // The label's own rectangle holds the whole wrapped text: nothing is cut at the
        // right nor at the bottom.
        const QRect room = label->contentsRect();
        QTextDocument laidOut;
        laidOut.setDefaultFont(label->font());
        laidOut.setDocumentMargin(0);
        laidOut.setPlainText(label->text());
        laidOut.setTextWidth(room.width());
        EXPECT_LE(laidOut.idealWidth(), room.width() + 1);
        EXPECT_LE(laidOut.size().height(), room.height() + 1);
        EXPECT_LE(label->geometry().right(), box->contentsRect().right());

        // What the user copies out of the box pastes as the words on screen.
        QGuiApplication::clipboard()->setText(label->text());
        QCoreApplication::processEvents();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), question);
    }
}

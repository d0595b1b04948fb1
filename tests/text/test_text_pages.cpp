// Pages: the page count, PDF output and printing page by page.
#include "common/TempDir.h"
#include "QtPrint.h"
#include "platform/text/TextControl.h"

#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// Checks that the page count a TextControl reports agrees with the PDF it saves and with what
// PrintPage draws, and that the count and the caret's page follow the text. The tests fill a
// control with numbered paragraphs, write PDFs into a temporary folder and read them back through
// the external programs pdfinfo and pdftotext. When a program fails or takes over 30 seconds, its
// error text in angle brackets stands in for the output.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Gives -1 when the output has no "Pages:" line, a value no real page count equals, so the
// comparison in the test fails.
int pdfPages(const QString& path)
{
    const QRegularExpression rx(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto m = rx.match(run(QStringLiteral("pdfinfo"), {path}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Page 0 means the whole document; a positive page is passed as both first and last. The "-" sends
// the text to standard output, where run collects it.
QString pdfText(const QString& path, int page = 0)
{
    QStringList args;
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    args << path << QStringLiteral("-");
    return run(QStringLiteral("pdftotext"), args);
}

// Numbered paragraphs "Bekezdés N." with some body text, enough for several pages.
void fill(TextControl& t, int paragraphs)
{
    QTextCursor c(t.document());
    for (int i = 1; i <= paragraphs; ++i) {
        // A new document already holds one empty block, which takes paragraph 1; a break before it
        // would leave a blank paragraph on top.
        if (i > 1)
            c.insertBlock();
        c.insertText(QStringLiteral("Bekezdés %1. Az éves beszámoló könyvvizsgálata során "
                                    "a vezetés nyilatkozatait értékeltük.")
                         .arg(i));
    }
}

} // namespace

TEST(TextPages, PdfHasTheTextAndCurrentPagesPages)
{
    TempDir dir;
    struct Case { const char* name; int paragraphs; QPageLayout::Orientation orientation; };
    const Case cases[] = {
        {"empty", 0, QPageLayout::Portrait},
        {"short", 3, QPageLayout::Portrait},
        {"long portrait", 150, QPageLayout::Portrait},
        {"long landscape", 150, QPageLayout::Landscape},
    };
    // Carried from the portrait case to the landscape one, so the portrait case has to come first
    // in the table.
    int portraitPages = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextControl t;
        fill(t, c.paragraphs);
        t.setPageOrientation(c.orientation);
        const int pages = t.CurrentPages();
        const QString path = dir.file(QString::fromUtf8(c.name) + ".pdf");
        t.SaveDocument(path, PdfFormat);
        EXPECT_EQ(pdfPages(path), pages);
        if (c.paragraphs == 0) {
            EXPECT_EQ(pages, 1);
        }
        if (c.paragraphs >= 3) {
            const QString text = pdfText(path);
            EXPECT_TRUE(text.contains(QStringLiteral("Bekezdés 1. Az éves beszámoló")));
            EXPECT_TRUE(text.contains(QStringLiteral("Bekezdés %1.").arg(c.paragraphs)));
        }
        if (c.paragraphs == 150 && c.orientation == QPageLayout::Portrait) {
            portraitPages = pages;
            EXPECT_GE(pages, 3);
        }
        if (c.paragraphs == 150 && c.orientation == QPageLayout::Landscape) {
            EXPECT_GT(pages, portraitPages);
        }
    }
}

TEST(TextPages, PrintPageDrawsOnePageOnTheDevice)
{
    TempDir dir;
    TextControl t;
    fill(t, 150);
    const int pages = t.CurrentPages();
    ASSERT_GE(pages, 3);

    // Page 2 alone: the same text as the second page of the whole document.
    const QString path = dir.file(QStringLiteral("page2.pdf"));
    {
        // The inner block destroys the writer, which completes the file before pdfinfo opens it.
        QPdfWriter writer(path);
        writer.setPageLayout(t.pageLayout());
        t.setPrintDevice(&writer);
        EXPECT_TRUE(t.PrintPage(2));
        t.setPrintDevice(nullptr);
    }
    EXPECT_EQ(pdfPages(path), 1);
    const QString page2 = pdfText(path);
    const QString whole = dir.file(QStringLiteral("whole.pdf"));
    t.SaveDocument(whole, PdfFormat);
    EXPECT_EQ(page2.simplified(), pdfText(whole, 2).simplified());
    // The full stop and space keep paragraphs such as 10 or 21 from matching.
    EXPECT_FALSE(page2.contains(QStringLiteral("Bekezdés 1. ")));
}

TEST(TextPages, PrintJobPageByPageMatchesThePdf)
{
    // A print job as the windows run it: one painter on the device, PrintPage for each
    // page, a new page between them.
    TempDir dir;
    TextControl t;
    fill(t, 120);
    const QString path = dir.file(QStringLiteral("job.pdf"));
    const int pages = t.CurrentPages();
    {
        QPdfWriter writer(path);
        writer.setPageLayout(t.pageLayout());
        QPainter job(&writer);
        t.setPrintDevice(&writer);
        for (int i = 1; i <= pages; ++i) {
            EXPECT_TRUE(t.PrintPage(i));
            // The painter already starts on page one, so n pages need n - 1 breaks; one more after
            // the last would add a blank page and break the count below.
            if (i < pages)
                writer.newPage();
        }
        // Valid pages run from 1 to the page count. The text comparison below also shows that
        // these refused calls added no text.
        EXPECT_FALSE(t.PrintPage(0));
        EXPECT_FALSE(t.PrintPage(pages + 1));
        job.end();
    }
    EXPECT_EQ(pdfPages(path), pages);
    const QString whole = dir.file(QStringLiteral("whole.pdf"));
    t.SaveDocument(whole, PdfFormat);
    EXPECT_EQ(pdfText(path).simplified(), pdfText(whole).simplified());

    TextControl noDevice;
    EXPECT_FALSE(noDevice.PrintPage(1));
}

TEST(TextPages, CaretPageFollowsTheText)
{
    TextControl t;
    fill(t, 150);
    const int pages = t.CurrentPages();
    t.setSelStart(0);
    EXPECT_EQ(t.CaretPage(), 1);
    // characterCount includes the final paragraph separator, so the last cursor position is one
    // less.
    t.setSelStart(t.document()->characterCount() - 1);
    EXPECT_EQ(t.CaretPage(), pages);
    // Adding text changes the count without anything else being called.
    QTextCursor c(t.document());
    c.movePosition(QTextCursor::End);
    for (int i = 0; i < 80; ++i)
        c.insertBlock();
    EXPECT_GT(t.CurrentPages(), pages);
}

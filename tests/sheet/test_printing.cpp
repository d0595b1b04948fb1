/*
 * Prints sheets to PDF and reads the pages back as text with command-line tools, then checks the
 * page split itself through SheetPrinter::paginate. The first test goes through the SheetBook
 * calls, the others hand a Workbook straight to SheetPrinter. Each page is described by the block
 * of cells it holds.
 */
#include "common/TempDir.h"
#include "platform/sheet/SheetBook.h"
#include "platform/sheet/SheetPrinter.h"

#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// Waits at most 30 seconds and ignores the exit status; a program that cannot start yields an
// empty string.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pageText(const QString& pdf, int page)
{
    return run("pdftotext", {"-layout", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
}

// 120 rows: row 1 the title, every other row names itself.
void fill(SheetBook& b)
{
    b.SetCellText(1, 1, "FEJLEC");
    for (int r = 2; r <= 120; ++r)
        b.SetCellText(r, 1, QStringLiteral("sor%1").arg(r));
    b.SetCellNumber(1, 60, 2, -1234.5);
    // The number format applies to the selection, so the cell must be made active first.
    b.SetActiveCell(60, 2);
    b.SetNumberFormatLocal("# ##0;(# ##0)");
}

TEST(Printing, PrintAreaPagesWithRepeatedTitles)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils missing";
    TempDir dir;
    SheetBook b;
    fill(b);
    b.SetPrintTitles("A1:IV1");
    // Each area starts its own page, giving two. Row 1 lies outside the second area, so its title
    // can appear there only by repetition.
    b.SetPrintArea("A1:B50;A51:B100");
    b.SetPrintScale(100);
    const QString pdf = dir.file("lap.pdf");
    {
        // The block destroys the writer before the tools open the file.
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        b.PrintTo(writer);
    }
    EXPECT_TRUE(run("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+2\\b")));
    const QString one = pageText(pdf, 1), two = pageText(pdf, 2);
    EXPECT_TRUE(one.contains("FEJLEC"));
    EXPECT_TRUE(one.contains("sor50"));
    EXPECT_FALSE(one.contains("sor51"));
    EXPECT_TRUE(two.contains("FEJLEC")); // repeated
    EXPECT_TRUE(two.contains("sor51"));
    EXPECT_TRUE(two.contains("sor100"));
    EXPECT_TRUE(two.contains("(1 235)"));
    EXPECT_FALSE(two.contains("sor101")); // outside the print area
}

TEST(Printing, LandscapeAndScaleChangeThePaging)
{
    Workbook book;
    for (int r = 1; r <= 200; ++r)
        book.setNumber(1, r, 1, r);
    const QSizeF a4(595 - 72, 842 - 72);
    const int portrait = int(SheetPrinter::paginate(book, 1, a4).size());
    const int landscape = int(SheetPrinter::paginate(book, 1, a4.transposed()).size());
    // Half scale is expressed as a printable area twice as wide and high, 1046 by 1540 instead of
    // 523 by 770.
    const int half = int(SheetPrinter::paginate(book, 1, a4 / 0.5).size());
    EXPECT_GT(landscape, portrait);
    EXPECT_LT(half, portrait);
    // Rows are never cut: each page holds whole rows and the pages cover them all.
    int rows = 0;
    // Summing rows works because only one column is used; pages split by columns would count the
    // same rows again.
    for (const auto& p : SheetPrinter::paginate(book, 1, a4))
        rows += p.cells.row2 - p.cells.row1 + 1;
    EXPECT_EQ(rows, 200);

    TempDir dir;
    book.sheet(1).printLandscape = true;
    QPdfWriter writer(dir.file("fekvo.pdf"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    SheetPrinter::print(book, 1, writer);
    EXPECT_EQ(writer.pageLayout().orientation(), QPageLayout::Landscape);
}

TEST(Printing, WideAreaSplitsAcrossPages)
{
    Workbook book;
    for (int c = 1; c <= 40; ++c)
        book.setNumber(1, 1, c, c);
    const auto pages = SheetPrinter::paginate(book, 1, QSizeF(500, 700));
    // Must stop the test here, since first() and last() need a non-empty list.
    ASSERT_GT(pages.size(), 1);
    EXPECT_EQ(pages.first().cells.col1, 1);
    EXPECT_EQ(pages.last().cells.col2, 40);
}

} // namespace

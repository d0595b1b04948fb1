/*
 * Checks that a workbook survives being written and read back, and that damaged bytes are refused.
 * One helper builds a book with varied contents, and another compares two books sheet by sheet and
 * cell by cell. The damage test alters the encoded bytes of that same book, so each bad file
 * differs from a readable one in a known way.
 */
#include "common/TempDir.h"
#include "platform/sheet/SheetError.h"
#include "platform/sheet/VtsFile.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// A book that uses everything the file must keep.
Workbook richBook()
{
    Workbook book;
    book.renameSheet(1, "II.B1.1");
    book.addSheet("Lényeges 'ség'");
    book.addSheet("A.III.20");
    book.setNumber(1, 38, 3, 1234.5);
    book.setFormat(1, 38, 3, "# ##0,0;(# ##0,0)");
    book.setText(1, 1, 1, "Árvíztűrő tükörfúrógép");
    book.setBool(1, 2, 1, true);
    book.setFormula(2, 9, 2, "II.B1.1!C38*2");
    // A quoted sheet name doubles each apostrophe inside it, so the name ending in 'ség' closes
    // with three. B9 is 1234.5 * 2 = 2469, and M5 on the third sheet adds 7, giving 2476.
    book.setFormula(2, 10, 2, "'Lényeges ''ség'''!B9+A.III.20!$M$5");
    // Leaves an error as the cell's value, so the comparison covers errors as well as numbers,
    // texts and booleans.
    book.setFormula(2, 11, 2, "1/0");
    book.setProtection(2, 5, 2, false, false);
    book.setProtection(2, 6, 2, true, true);
    book.setNumber(3, 5, 13, 7);
    Sheet& s = book.sheet(2);
    s.fixedRow = 1;
    s.fixedRows = 4;
    s.activeRow = 40;
    s.activeCol = 5;
    s.colWidths[2] = 23.5;
    s.rowHeights[27] = 17.25;
    s.printArea = "A1:H50;A51:H100";
    s.printTitles = "A1:IV3";
    s.printLandscape = true;
    s.printScale = 85;
    s.printGridLines = true;
    // Switched on after the cells are filled, since a protected book refuses setNumber on a locked
    // cell.
    book.protection = true;
    book.showGridLines = false;
    book.showZeroValues = false;
    // Gives the formula cells their results before saving, so the file has computed values to
    // keep.
    book.recalc();
    return book;
}

void expectSameBook(const Workbook& a, const Workbook& b)
{
    ASSERT_EQ(a.sheetCount(), b.sheetCount());
    EXPECT_EQ(a.protection, b.protection);
    EXPECT_EQ(a.showGridLines, b.showGridLines);
    EXPECT_EQ(a.showZeroValues, b.showZeroValues);
    for (int i = 1; i <= a.sheetCount(); ++i) {
        SCOPED_TRACE(i);
        const Sheet& x = a.sheet(i);
        const Sheet& y = b.sheet(i);
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.fixedRow, y.fixedRow);
        EXPECT_EQ(x.fixedRows, y.fixedRows);
        EXPECT_EQ(x.activeRow, y.activeRow);
        EXPECT_EQ(x.activeCol, y.activeCol);
        EXPECT_EQ(x.colWidths, y.colWidths);
        EXPECT_EQ(x.rowHeights, y.rowHeights);
        EXPECT_EQ(x.printArea, y.printArea);
        EXPECT_EQ(x.printTitles, y.printTitles);
        EXPECT_EQ(x.printLandscape, y.printLandscape);
        EXPECT_EQ(x.printScale, y.printScale);
        EXPECT_EQ(x.printGridLines, y.printGridLines);
        // Equal sizes, together with every key of the first map being found in the second, prove
        // that both hold the same cells.
        ASSERT_EQ(x.cells.size(), y.cells.size());
        for (const auto& [key, cell] : x.cells) {
            SCOPED_TRACE(CellRef::a1(CellRef::rowOf(key), CellRef::colOf(key)).toStdString());
            const auto it = y.cells.find(key);
            ASSERT_NE(it, y.cells.end());
            EXPECT_EQ(cell.value, it->second.value);
            EXPECT_EQ(cell.format, it->second.format);
            EXPECT_EQ(cell.locked, it->second.locked);
            EXPECT_EQ(cell.hidden, it->second.hidden);
            EXPECT_EQ(cell.isFormula(), it->second.isFormula());
            if (cell.isFormula()) {
                // Formulas are compared by their printed text, since the two books hold separate
                // formula objects.
                EXPECT_EQ(Formula::print(*cell.formula), Formula::print(*it->second.formula));
            }
        }
    }
}

TEST(VtsFile, RoundTripKeepsEverything)
{
    TempDir dir;
    const Workbook book = richBook();
    const QString path = dir.file("osszes.vts");
    VtsFile::write(book, path);
    Workbook back = VtsFile::read(path);
    // Compared before the recalculation below, so the values checked are those read from the file,
    // not newly computed ones.
    expectSameBook(book, back);
    // The formulas still work after reading.
    back.recalc();
    EXPECT_EQ(back.value(2, 9, 2), Value::num(2469));
    EXPECT_EQ(back.value(2, 10, 2), Value::num(2476));
    EXPECT_EQ(back.displayText(1, 38, 3), "1 234,5");
    // Protection holds after reading.
    EXPECT_FALSE(back.setNumber(2, 6, 2, 1));
    EXPECT_TRUE(back.setNumber(2, 5, 2, 1));
}

TEST(VtsFile, DamagedFilesAreRefusedWithTheirName)
{
    TempDir dir;
    const QByteArray good = VtsFile::encode(richBook());
    QByteArray flipped = good;
    // XOR with a non-zero value is certain to change the byte, whatever it held.
    flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x5A);
    QByteArray newer = good;
    newer[5] = char(VtsFile::kVersion + 1);
    QByteArray badCrc = good;
    badCrc[12] = char(badCrc[12] ^ 1);
    const struct { const char* name; QByteArray bytes; } cases[] = {
        {"empty.vts", QByteArray()},
        {"foreign.vts", QByteArray("PK\x03\x04 not ours at all")},
        {"truncated.vts", good.left(good.size() - 7)},
        {"flipped.vts", flipped},
        {"newer.vts", newer},
        {"crc.vts", badCrc},
        {"header-only.vts", good.left(14)},
        {"huge-length.vts", good.left(6) + QByteArray("\x3f\xff\xff\xff", 4) + good.mid(10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write(c.name, c.bytes);
        try {
            VtsFile::read(path);
            // A non-fatal failure, so the remaining cases still run when one damaged file is
            // accepted.
            ADD_FAILURE() << "accepted";
        } catch (const SheetError& e) {
            EXPECT_TRUE(e.message().contains(c.name)) << e.what();
        }
    }
    EXPECT_THROW(VtsFile::read(dir.file("missing.vts")), SheetError);
}

TEST(VtsFile, WriteReplacesAnExistingFile)
{
    TempDir dir;
    // The old contents are not a readable book, so getting 5 back proves they were replaced, not
    // kept or appended to.
    const QString path = dir.write("a.vts", "old contents");
    Workbook book;
    book.setNumber(1, 1, 1, 5);
    VtsFile::write(book, path);
    EXPECT_EQ(VtsFile::read(path).value(1, 1, 1), Value::num(5));
}

} // namespace

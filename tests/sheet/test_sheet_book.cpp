/*
 * Drives the SheetBook control through the calls its users make: typing, formatting, copying,
 * inserting, recalculating, saving and undoing. Many calls act on the current sheet and the active
 * cell or selection, so tests set these first, while others name the sheet and cell themselves.
 * Failures come in two forms: edits refused by protection leave the cells unchanged without an
 * exception, and bad coordinates, handles or files throw SheetError. Tests therefore read the
 * cells back to see what took effect.
 */
#include "common/TempDir.h"
#include "platform/sheet/SheetBook.h"
#include "platform/sheet/SheetError.h"
#include "platform/sheet/VtsFile.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Counts the end-of-recalculation hook, so a test can tell whether a calculation ran, not just
// what values it left.
class CountingBook : public SheetBook
{
public:
    int endRecalcs = 0;

protected:
    void onEndRecalc() override { ++endRecalcs; }
};

// A template-like sheet: rows 5-7 form a growable table (column A unlocked), row 8
// holds the total.
void fillTable(SheetBook& b)
{
    b.SetCellText(4, 1, "Megnevezés");
    for (int r = 5; r <= 7; ++r) {
        b.SetCellText(r, 1, QStringLiteral("tétel %1").arg(r));
        b.SetNumberRC(r, 2, r * 10);
        b.SetCellFormula(r, 3, QStringLiteral("B%1*2").arg(r));
        // Protection is set on the selection, so each row's cell in column A is made active before
        // it is unlocked.
        b.SetActiveCell(r, 1);
        b.SetCellProtection(false, false);
    }
    b.SetCellFormula(8, 2, "SUM(B5:B7)");
}

TEST(SheetBook, GrowableTableRowInsertAsTheWorksheetRulesDoIt)
{
    CountingBook b;
    fillTable(b);
    // Makes the first row differ from the 50 that fillTable wrote, so the test can follow it as it
    // moves from row 5 to row 6.
    b.SetNumberRC(5, 2, 12);
    const int r = 5;
    // The steps of the worksheet row insert, through the control's calls.
    b.SetEnableProtection(false);
    b.SetActiveCell(r, 1);
    // The insert lands on the first row of SUM(B5:B7). With the grow flag the range keeps its
    // start and becomes B5:B8, so the total counts the new row.
    b.EditInsert(SheetBook::kInsertRows | SheetBook::kFixupGrowStart);
    const int lastCol = b.LastCol();
    // The target block comes first and the source second: the old row, now at r + 1, is copied
    // back up into the empty row r with its formulas, formats and lock flags.
    b.CopyCells(b.Sheet(), r, 1, r, lastCol, b.BookHandle(), b.Sheet(), r + 1, 1, r + 1, lastCol);
    // Empties only the constants of the copied row: numbers become 0 and texts are cleared.
    // Formula cells have negative type codes and pass both tests untouched, which keeps B5*2 in
    // column C.
    for (int i = 1; i <= lastCol; ++i) {
        if (b.CellType(r, i) == 1)
            b.SetNumberRC(r, i, 0);
        if (b.CellType(r, i) == 2)
            b.SetCellText(r, i, "");
    }
    // A full calculation is wanted after the row insert, so minimal mode is off for this one pass
    // and on again afterwards.
    b.SetMinimalRecalc(false);
    b.Recalc();
    b.SetMinimalRecalc(true);
    b.SetEnableProtection(true);

    EXPECT_EQ(b.CellType(r, 2), 1);
    EXPECT_EQ(b.CellNumberAt(r, 2), 0);
    EXPECT_EQ(b.CellType(r, 1), 0); // an empty text clears the cell
    EXPECT_EQ(b.CellFormula(r, 3), "B5*2");
    EXPECT_EQ(b.CellNumberAt(r + 1, 2), 12);       // the old row, one lower
    EXPECT_EQ(b.CellFormula(r + 1, 3), "B6*2");
    EXPECT_EQ(b.CellFormula(9, 2), "SUM(B5:B8)");   // the total takes in the new row
    EXPECT_EQ(b.CellNumberAt(9, 2), 12 + 60 + 70);
    // Both start as true so that a false below can only have been written by the call.
    bool locked = true, hidden = true;
    b.SetActiveCell(r, 1);
    b.GetCellProtection(locked, hidden);
    EXPECT_FALSE(locked); // the copy carried the unlocked flag
    EXPECT_GT(b.endRecalcs, 0);
}

TEST(SheetBook, ProtectionRefusesSilentlyThroughEveryCall)
{
    SheetBook b;
    fillTable(b);
    b.SetEnableProtection(true);
    b.SetCellFormula(8, 2, "1");
    b.SetCellText(4, 1, "más");
    b.SetNumberRC(6, 2, 1); // column B is locked
    b.SetActiveCell(4, 1);
    b.SetText("gépelt");
    EXPECT_EQ(b.CellFormula(8, 2), "SUM(B5:B7)");
    EXPECT_EQ(b.CellText(4, 1), "Megnevezés");
    EXPECT_EQ(b.CellNumberAt(6, 2), 60);
    b.SetCellText(6, 1, "új"); // column A is unlocked in the table
    EXPECT_EQ(b.CellText(6, 1), "új");
}

TEST(SheetBook, TextEntersValuesAsTyped)
{
    SheetBook b;
    b.SetActiveCell(1, 1);
    // Typed text is tried as a local number and, with a leading equals sign, as a formula; the
    // rest stays text. The date in row 3 is not a number because of its two points.
    b.SetText("1 234,5");
    b.SetActiveCell(2, 1);
    b.SetText("=A1*2");
    b.SetActiveCell(3, 1);
    b.SetText("2026.12.31");
    EXPECT_EQ(b.CellType(1, 1), 1);
    EXPECT_EQ(b.CellNumberAt(2, 1), 2469);
    EXPECT_EQ(b.CellType(3, 1), 2);
    EXPECT_EQ(b.Text(), "2026.12.31");
    // With formulas disallowed, the equals sign has no special meaning and the entry is stored as
    // text, type 2.
    b.SetAllowFormulas(false);
    b.SetActiveCell(4, 1);
    b.SetText("=A1");
    EXPECT_EQ(b.CellType(4, 1), 2);
}

TEST(SheetBook, NumberFormatAndProtectionApplyToTheSelection)
{
    SheetBook b;
    b.SetSelection(9, 3, 13, 4);
    b.SetNumberFormatLocal("0,0");
    b.SetCellProtection(false, false);
    // Written after the format was set: an empty cell keeps its format and applies it to a later
    // value. Row 14, just below the selection, must keep the default lock.
    b.SetCellNumber(1, 10, 4, 0.5);
    EXPECT_EQ(b.FormattedText(1, 10, 4), "0,5");
    EXPECT_EQ(b.FormattedText(1, 13, 3), "");
    b.SetActiveCell(13, 3);
    EXPECT_EQ(b.NumberFormatLocal(), "0,0");
    bool locked = true, hidden = true;
    b.QueryCellLock(locked, hidden);
    EXPECT_FALSE(locked);
    b.SetActiveCell(14, 3);
    b.QueryCellLock(locked, hidden);
    EXPECT_TRUE(locked);
}

TEST(SheetBook, CopyBetweenBooksByHandle)
{
    SheetBook source, target;
    source.SetNumSheets(3);
    source.SetCellNumber(3, 15, 5, 42);
    // SetCellFormula with only a row and a column writes to the current sheet, unlike
    // SetCellNumber above, which names sheet 3.
    source.SetSheet(3);
    source.SetCellFormula(15, 6, "E15+1");
    // Target block first, then the source book's handle and block. Relative references move with
    // the cell: one row up turns E15+1 into E14+1, which gives 43.
    target.CopySheetBlock(1, 14, 5, 14, 6, source.BookHandleOf(), 3, 15, 5, 15, 6);
    EXPECT_EQ(target.CellNumberAt(14, 5), 42);
    EXPECT_EQ(target.CellFormulaAt(14, 6), "E14+1");
    EXPECT_EQ(target.CellNumberAt(14, 6), 43);
    EXPECT_THROW(target.CopyCells(1, 1, 1, 1, 1, 987654, 1, 1, 1, 1, 1), SheetError);
}

TEST(SheetBook, AutoRecalcRaisesTheEndOfRecalculation)
{
    CountingBook b;
    // Switched off before the first edit, so the counter stays at 0 until the explicit
    // calculation. Once it is on again, a single edit adds one more.
    b.SetAutoRecalc(false);
    b.SetCellNumber(1, 1, 1, 2);
    b.SetCellFormula(1, 2, "A1*3");
    EXPECT_EQ(b.endRecalcs, 0);
    EXPECT_EQ(b.CellNumberAt(1, 2), 0); // not computed yet
    b.RecalculateBook();
    EXPECT_EQ(b.endRecalcs, 1);
    EXPECT_EQ(b.CellNumberAt(1, 2), 6);
    b.SetAutoRecalc(true);
    b.SetCellNumber(1, 1, 1, 5);
    EXPECT_EQ(b.endRecalcs, 2);
    EXPECT_EQ(b.CellNumberAt(1, 2), 15);
}

TEST(SheetBook, FilesByTypeAndADamagedFileLeavesTheBookAlone)
{
    TempDir dir;
    SheetBook b;
    b.SetNumSheets(2);
    b.SetSheetName(2, "II.B1.1");
    b.SetCellNumber(2, 38, 3, 77);
    b.WriteWorkbook(dir.file("munka.vts"), SheetBook::kTypeVts);
    b.WriteWorkbook(dir.file("proba.xls"), SheetBook::kTypeExcel97);
    EXPECT_TRUE(QFile::exists(dir.file("proba.xlsx")));
    EXPECT_FALSE(QFile::exists(dir.file("proba.xls")));

    SheetBook other;
    short type = SheetBook::kTypeVts;
    // The type goes in as a request and comes back as what the file turned out to be, here from
    // the VTS type to the Excel one.
    other.LoadBookFile(dir.file("proba.xlsx"), type);
    EXPECT_EQ(type, SheetBook::kTypeExcel97);
    EXPECT_EQ(other.SheetCellNumberAt(2, 38, 3), 77);
    // The name it was written under reads it back, as the exports do.
    SheetBook again;
    type = SheetBook::kTypeExcel97;
    again.LoadBookFile(dir.file("proba.xls"), type);
    EXPECT_EQ(again.SheetCellNumberAt(2, 38, 3), 77);

    // A mark in the loaded book: a failed read that had already replaced or emptied the contents
    // would lose this 5.
    other.SetCellNumber(1, 1, 1, 5);
    const QString bad = dir.write("rossz.vts", VtsFile::encode(other.book()).left(30));
    type = SheetBook::kTypeVts;
    EXPECT_THROW(other.ReadWorkbook(bad, type), SheetError);
    EXPECT_THROW(other.ReadWorkbook(dir.file("nincs.vts"), type), SheetError);
    EXPECT_EQ(other.NumSheets(), 2);
    EXPECT_EQ(other.CellNumber(1, 1, 1), 5);
    EXPECT_EQ(other.SheetName(2), "II.B1.1");

    other.ReadWorkbook(dir.file("munka.vts"), type);
    EXPECT_EQ(type, SheetBook::kTypeVts);
    // A successful read replaces the whole book, so the 5 is gone.
    EXPECT_EQ(other.CellNumber(1, 1, 1), 0);
    EXPECT_THROW(b.WriteWorkbook(dir.file("x.doc"), 9), SheetError);
}

TEST(SheetBook, ReplaceMarkerAndDeleteThroughTheFacade)
{
    SheetBook b;
    b.SetCellText(3, 3, "Fordulónap: ~Fordulonap~");
    int replaced = -1, found = -1;
    b.ReplaceMarker("~Fordulonap~", "2026.12.31", 1, 1, 1, 100, 100, 32, replaced, found);
    EXPECT_EQ(b.CellText(3, 3), "Fordulónap: 2026.12.31");
    fillTable(b);
    // Deleting row 6 removes its 60 and lifts the total from row 8 to row 7, where its range
    // shrinks to B5:B6 and gives 50 + 70 = 120.
    b.DeleteRange(6, 1, 6, b.LastCol(), SheetBook::kDeleteShiftUp);
    EXPECT_EQ(b.CellFormula(7, 2), "SUM(B5:B6)");
    EXPECT_EQ(b.CellNumberAt(7, 2), 50 + 70);
    EXPECT_THROW(b.InsertRange(1, 1, 1, 1, 1), SheetError);
}

TEST(SheetBook, NothingOutsideTheGridReachesTheFile)
{
    // Whatever a caller passes, the book stays one that reads back from its file.
    TempDir dir;
    SheetBook b;
    b.SetCellNumber(1, 3, 3, 1);
    EXPECT_THROW(b.SetCellNumber(1, 0, 1, 5), SheetError);
    EXPECT_THROW(b.SetCellText(1, 16385, "x"), SheetError);
    EXPECT_THROW(b.SetCellFormula(-1, 1, "1"), SheetError);
    EXPECT_THROW(b.SetRowHeight(0, 300), SheetError);
    EXPECT_THROW(b.SetColWidth(20000, 300), SheetError);
    // Moving the active cell is clamped to the last row and column instead of throwing, unlike the
    // writes above.
    b.SetActiveCell(5000000, 99999);
    EXPECT_EQ(b.Row(), 1048576);
    EXPECT_EQ(b.Col(), 16384);
    b.SetFixedRows(-3);
    EXPECT_EQ(b.FixedRows(), 0);
    // A row insert that would push used cells off the bottom is refused.
    b.SetCellNumber(1, 1048576, 1, 9);
    b.SetActiveCell(2, 1);
    // Row 1048576 is in use, so an insert would push it off the grid. The refusal is silent, and
    // the value in row 3 must not have moved down.
    b.EditInsert(SheetBook::kInsertRows);
    EXPECT_EQ(b.CellNumber(1, 3, 3), 1);
    EXPECT_EQ(b.CellNumber(1, 1048576, 1), 9);

    const QString path = dir.file("racs.vts");
    b.WriteWorkbook(path, SheetBook::kTypeVts);
    SheetBook back;
    short type = SheetBook::kTypeVts;
    back.ReadWorkbook(path, type);
    EXPECT_EQ(back.CellNumber(1, 1048576, 1), 9);
    EXPECT_EQ(back.CellNumber(1, 3, 3), 1);
}

TEST(SheetBook, UndoPointRollsBack)
{
    SheetBook b;
    b.SetCellNumber(1, 1, 1, 1);
    // Without an undo point there is nothing to return to, and a successful rollback uses its
    // point up, as the last line of this test shows again.
    EXPECT_FALSE(b.TransactRollback());
    b.TransactStart();
    b.SetCellNumber(1, 1, 1, 2);
    EXPECT_TRUE(b.TransactRollback());
    EXPECT_EQ(b.CellNumber(1, 1, 1), 1);

    // The editing events set several points per edit: the last one counts, and a
    // point with no change after it rolls back to itself.
    b.TransactStart();
    b.SetCellNumber(1, 1, 1, 3);
    b.TransactStart();
    b.TransactStart();
    b.SetCellText(2, 1, "x");
    b.InsertRange(1, 1, 1, 1, SheetBook::kInsertRows);
    // Returns to the newest point, set after the 3 was written, so A1 is 3 and not 1. The text and
    // the row insert that followed are both undone.
    EXPECT_TRUE(b.TransactRollback());
    EXPECT_EQ(b.CellNumber(1, 1, 1), 3);
    EXPECT_EQ(b.CellText(2, 1), "");
    b.TransactStart();
    EXPECT_TRUE(b.TransactRollback());
    EXPECT_EQ(b.CellNumber(1, 1, 1), 3);
    EXPECT_FALSE(b.TransactRollback());
}

} // namespace

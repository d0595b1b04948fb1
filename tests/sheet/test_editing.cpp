#include "platform/sheet/Workbook.h"

#include <gtest/gtest.h>

namespace {

// A growable table in rows 5 to 7 of column B with its total in row 8, and formulas
// on another sheet that read into it.
class Editing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        book.renameSheet(1, "Munka1");
        book.addSheet("Other");
        book.setText(1, 4, 2, "fej");
        book.setNumber(1, 5, 2, 1);
        book.setNumber(1, 6, 2, 2);
        book.setNumber(1, 7, 2, 3);
        book.setFormula(1, 8, 2, "SUM(B5:B7)");
        book.setFormula(1, 9, 2, "B6*10");
        book.setFormula(1, 10, 2, "$B$7+B4");
        book.setFormula(2, 1, 1, "Munka1!B7");
        book.setFormula(2, 1, 2, "SUM(Munka1!B5:B6)");
        book.recalc();
    }
    QString f(int sheet, int row, int col) { return book.formulaText(sheet, row, col); }
    Workbook book;
};

TEST_F(Editing, PlainRowInsertMovesCellsAndReferences)
{
    ASSERT_TRUE(book.insertRows(1, 5, 1, Workbook::InsertFixup::Plain));
    EXPECT_EQ(book.typeCode(1, 5, 2), 0);
    EXPECT_EQ(book.value(1, 6, 2), Value::num(1));
    EXPECT_EQ(f(1, 9, 2), "SUM(B6:B8)");     // total excludes the new first row
    EXPECT_EQ(f(1, 10, 2), "B7*10");
    EXPECT_EQ(f(1, 11, 2), "$B$8+B4");        // absolute moves too, row above stays
    EXPECT_EQ(f(2, 1, 1), "Munka1!B8");
    EXPECT_EQ(f(2, 1, 2), "SUM(Munka1!B6:B7)");
    book.recalc();
    EXPECT_EQ(book.value(1, 9, 2), Value::num(6));
}

TEST_F(Editing, ExtendingRowInsertGrowsRangesThatBeginAtTheRow)
{
    ASSERT_TRUE(book.insertRows(1, 5, 1, Workbook::InsertFixup::GrowFromStart));
    EXPECT_EQ(f(1, 9, 2), "SUM(B5:B8)");      // takes in the new row
    EXPECT_EQ(f(2, 1, 2), "SUM(Munka1!B5:B7)");
    EXPECT_EQ(f(2, 1, 1), "Munka1!B8");       // single references just move
    book.setNumber(1, 5, 2, 100);
    book.recalc();
    EXPECT_EQ(book.value(1, 9, 2), Value::num(106));
}

TEST_F(Editing, GrowAtEndTakesInARowAddedBelowTheTable)
{
    ASSERT_TRUE(book.insertRows(1, 8, 1, Workbook::InsertFixup::GrowAtEnd));
    EXPECT_EQ(f(1, 9, 2), "SUM(B5:B8)");
    EXPECT_EQ(f(2, 1, 2), "SUM(Munka1!B5:B6)"); // ends higher up: unchanged
}

TEST_F(Editing, InsertInsideRangeGrowsItWithEveryKind)
{
    for (auto fixup : {Workbook::InsertFixup::Plain, Workbook::InsertFixup::GrowFromStart,
                       Workbook::InsertFixup::GrowAtEnd}) {
        SCOPED_TRACE(int(fixup));
        Workbook copy = book;
        ASSERT_TRUE(copy.insertRows(1, 6, 2, fixup));
        EXPECT_EQ(copy.formulaText(1, 10, 2), "SUM(B5:B9)");
        EXPECT_EQ(copy.formulaText(1, 11, 2), "B8*10");
    }
}

TEST_F(Editing, DeleteShiftUpShrinksRangesAndBreaksReferencesToDeletedCells)
{
    ASSERT_TRUE(book.deleteCellsShiftUp(1, 6, 1, 6, 5));
    EXPECT_EQ(book.value(1, 6, 2), Value::num(3));
    EXPECT_EQ(f(1, 7, 2), "SUM(B5:B6)");
    EXPECT_EQ(f(1, 8, 2), "#REF!*10");
    EXPECT_EQ(f(1, 9, 2), "$B$6+B4");
    EXPECT_EQ(f(2, 1, 1), "Munka1!B6");
    EXPECT_EQ(f(2, 1, 2), "SUM(Munka1!B5:B5)");
    book.recalc();
    EXPECT_EQ(book.value(1, 7, 2), Value::num(4));
    EXPECT_EQ(book.value(1, 8, 2), Value::err(ErrorCode::Ref));
    EXPECT_EQ(book.typeCode(1, 8, 2), -4);

    // Deleting a whole range leaves #REF! where it was used.
    ASSERT_TRUE(book.deleteCellsShiftUp(1, 5, 1, 6, 5));
    EXPECT_EQ(f(1, 5, 2), "SUM(#REF!)");
}

TEST_F(Editing, DeletingWholeRowsTakesTheirHeightsAlong)
{
    Sheet& s = book.sheet(1);
    s.rowHeights[4] = 20;
    s.rowHeights[6] = 30;
    s.rowHeights[9] = 40;
    Workbook partial = book;
    ASSERT_TRUE(partial.deleteCellsShiftUp(1, 6, 1, 6, 5)); // a block: rows stay
    EXPECT_EQ(partial.sheet(1).rowHeights, s.rowHeights);
    ASSERT_TRUE(book.deleteCellsShiftUp(1, 5, 1, 6, 16384));
    EXPECT_EQ(s.rowHeights, (std::map<int, double>{{4, 20}, {7, 40}}));
}

TEST_F(Editing, DeleteLeavesOtherColumnsInPlace)
{
    book.setNumber(1, 20, 1, 5);
    book.setNumber(1, 21, 1, 6);
    book.setNumber(1, 21, 3, 9);
    ASSERT_TRUE(book.deleteCellsShiftUp(1, 20, 1, 20, 1));
    EXPECT_EQ(book.value(1, 20, 1), Value::num(6));
    EXPECT_EQ(book.value(1, 21, 3), Value::num(9));
}

TEST_F(Editing, CopyShiftsRelativeReferencesAndKeepsFormatsAndFlags)
{
    book.setFormat(1, 9, 2, "# ##0");
    book.setProtection(1, 9, 2, false, true);
    // One source cell fills the whole target block.
    ASSERT_TRUE(book.copyCells(1, 20, 3, 21, 4, book, 1, 9, 2, 9, 2));
    EXPECT_EQ(f(1, 20, 3), "C17*10");
    EXPECT_EQ(f(1, 21, 4), "D18*10");
    const Cell* c = book.sheet(1).find(21, 4);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->format, "# ##0");
    EXPECT_FALSE(c->locked);
    EXPECT_TRUE(c->hidden);

    // Copying a row onto the row above, as the growable-table insert does.
    ASSERT_TRUE(book.copyCells(1, 8, 1, 8, 3, book, 1, 9, 1, 9, 3));
    EXPECT_EQ(f(1, 8, 2), "B5*10");

    // A range with one fixed corner that the copy moves past it turns round.
    book.setFormula(1, 30, 6, "SUM($B$5:B6)");
    ASSERT_TRUE(book.copyCells(1, 27, 6, 27, 6, book, 1, 30, 6, 30, 6));
    EXPECT_EQ(f(1, 27, 6), "SUM($B3:B$5)"); // each dimension keeps its own "$"
    book.recalc();
    EXPECT_EQ(book.value(1, 27, 6), Value::num(1));

    // A reference pushed above row 1 becomes #REF!.
    ASSERT_TRUE(book.copyCells(1, 1, 2, 1, 2, book, 1, 9, 2, 9, 2));
    EXPECT_EQ(f(1, 1, 2), "#REF!*10");
}

TEST_F(Editing, CopyBetweenBooksCopiesContentsAndEmptiesBlanks)
{
    Workbook other;
    other.setNumber(1, 1, 1, 99);
    other.setNumber(1, 2, 1, 98);
    other.setFormula(1, 1, 2, "A1+1");
    ASSERT_TRUE(book.copyCells(1, 5, 2, 6, 3, other, 1, 1, 1, 2, 2));
    EXPECT_EQ(book.value(1, 5, 2), Value::num(99));
    EXPECT_EQ(book.value(1, 6, 2), Value::num(98));
    EXPECT_EQ(f(1, 5, 3), "B5+1");
    EXPECT_EQ(book.typeCode(1, 6, 3), 0); // the source's empty cell empties the target
}

TEST_F(Editing, CopyRefusedOntoLockedCellsWhileProtected)
{
    book.protection = true;
    EXPECT_FALSE(book.copyCells(1, 5, 2, 5, 2, book, 1, 6, 2, 6, 2));
    EXPECT_EQ(book.value(1, 5, 2), Value::num(1));
}

TEST(ReplaceInRange, ReplacesInsideTheBoundsOnly)
{
    Workbook book;
    const struct { int row, col; bool replaced; } cells[] = {
        {1, 1, true}, {100, 100, true}, {50, 1, true}, {101, 1, false}, {1, 101, false},
        {101, 101, false}, {100, 101, false}};
    for (const auto& c : cells)
        book.setText(1, c.row, c.col, "Ügyfél: ~Ugyfel~ (~Ugyfel~)");
    book.setFormula(1, 2, 2, "\"~Ugyfel~\"");
    // Placeholders sit in locked header cells, and some books are protected already
    // when the program fills them in.
    book.protection = true;
    EXPECT_EQ(book.replaceInRange("~Ugyfel~", "Kft", 1, 1, 1, 100, 100), 3);
    for (const auto& c : cells) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        EXPECT_EQ(book.plainText(1, c.row, c.col),
                  c.replaced ? QString("Ügyfél: Kft (Kft)") : QString("Ügyfél: ~Ugyfel~ (~Ugyfel~)"));
    }
    EXPECT_EQ(book.formulaText(1, 2, 2), "\"~Ugyfel~\""); // formulas are not texts
}

TEST(FitColumnWidths, WidensToTheLongestDisplayedText)
{
    Workbook book;
    book.setText(1, 1, 1, "egy nagyon hosszú fejléc");
    book.setNumber(1, 5, 1, 1234567);
    book.setFormat(1, 5, 1, "# ##0");
    book.fitColumnWidths(1, 3, 1, 10, 1); // header row outside the range
    EXPECT_DOUBLE_EQ(book.sheet(1).colWidth(1), 10.0);
}

} // namespace

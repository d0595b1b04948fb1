#include "platform/sheet/SheetBook.h"
#include "platform/sheet/Workbook.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Two sheets with every kind of reading: single cells, short and tall ranges (one
// spanning more rows than the range lookup buckets), a chain, a cross-sheet dotted
// name, a cycle and a formula reading the cycle.
Workbook mixedBook()
{
    Workbook book;
    book.renameSheet(1, "Munka1");
    book.addSheet("II.B1.1");
    for (int r = 1; r <= 40; ++r) {
        book.setNumber(1, r, 1, r);
        book.setNumber(1, r, 2, r * 2);
        book.setFormula(1, r, 3, QStringLiteral("A%1+B%1").arg(r));                  // C: row sum
        book.setFormula(1, r, 4, r == 1 ? QStringLiteral("C1") : QStringLiteral("D%1+C%2").arg(r - 1).arg(r)); // D: running
        book.setFormula(2, r, 1, QStringLiteral("Munka1!C%1*2").arg(r));
    }
    book.setFormula(1, 41, 3, "SUM(C1:C40)");
    book.setFormula(1, 42, 3, "SUM(A1:B40;II.B1.1!A1:A40)");
    book.setFormula(1, 43, 3, "IF(A7>20,\"nagy\",\"kicsi\")");
    book.setNumber(1, 20000, 1, 5);
    book.setFormula(1, 43, 4, "SUM(A1:A20000)"); // spans hundreds of lookup buckets
    book.setFormula(2, 50, 1, "II.B1.1!A1+Munka1!D40");
    book.setFormula(1, 50, 5, "E51+A1");          // a cycle fed by A1
    book.setFormula(1, 51, 5, "E50");
    book.setFormula(1, 52, 5, "E51*2");           // reads the cycle
    book.setFormula(1, 53, 5, "ROUND(A3/3,2)");
    book.setFormula(1, 45, 4, "AVERAGE(B5:B30)"); // ranges over constants only
    book.setFormula(1, 46, 4, "COUNT(A1:B45)");
    return book;
}

void expectSameValues(const Workbook& a, const Workbook& b)
{
    for (int s = 1; s <= a.sheetCount(); ++s)
        for (const auto& [key, cell] : a.sheet(s).cells) {
            const int row = CellRef::rowOf(key), col = CellRef::colOf(key);
            SCOPED_TRACE(QStringLiteral("sheet %1 %2").arg(s).arg(CellRef::a1(row, col)).toStdString());
            EXPECT_EQ(cell.value, b.value(s, row, col));
        }
}

TEST(MinimalRecalc, GivesTheResultsOfAFullCalculationAfterEveryEdit)
{
    Workbook book = mixedBook();
    book.recalc();
    std::mt19937 rng(7);
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        const int row = 1 + int(rng() % 45);
        const int col = 1 + int(rng() % 2);
        switch (rng() % 6) {
        case 0: book.setText(1, row, col, "szöveg"); break;
        case 1: book.clearContents(1, row, col); break;
        case 2: book.setFormula(1, 44 + int(rng() % 3), 6, QStringLiteral("A%1*3").arg(row)); break;
        default: book.setNumber(1, row, col, double(rng() % 1000) / 10); break;
        }
        if (step % 50 == 49)
            book.setNumber(1, 20000, 1, step); // the tall range's far end
        book.recalcChanged();
        Workbook full = book;
        full.recalc();
        expectSameValues(full, book);
        if (HasFailure())
            return;
    }
}

TEST(MinimalRecalc, LeavesFormulasTheChangeDoesNotReachAndFollowsStructure)
{
    Workbook book = mixedBook();
    book.recalc();
    // A stale result planted in a formula that does not read A5: a minimal pass must
    // not touch it, which shows it computes only what the edit reaches.
    book.sheet(1).find(53, 5)->value = Value::num(999);
    book.setNumber(1, 5, 1, 100);
    book.recalcChanged();
    EXPECT_EQ(book.value(1, 53, 5), Value::num(999));
    EXPECT_EQ(book.value(1, 5, 3), Value::num(110));
    EXPECT_EQ(book.value(1, 40, 4), Value::num(2460 + 95));
    EXPECT_EQ(book.value(2, 50, 1), Value::num(6 + 2555));

    // Inserting rows changes the structure: the next pass is a full one and sees the
    // moved references.
    ASSERT_TRUE(book.insertRows(1, 3, 1));
    book.setNumber(1, 3, 1, 1000);
    book.recalcChanged();
    EXPECT_EQ(book.formulaText(1, 42, 3), "SUM(C1:C41)");
    EXPECT_EQ(book.value(1, 42, 3), Value::num(2555)); // the new row has no formula in C
    EXPECT_EQ(book.value(1, 54, 5), Value::num(1)); // ROUND(A4/3,2) after the move, A4 = 3

    // Replacing a formula by a constant breaks the cycle.
    EXPECT_EQ(book.value(1, 52, 5), Value::err(ErrorCode::Circular));
    book.setNumber(1, 52, 5, 4); // was E51, the cycle's second cell
    book.recalcChanged();
    EXPECT_EQ(book.value(1, 51, 5), Value::num(5));
    EXPECT_EQ(book.value(1, 53, 5), Value::num(8));
}

TEST(MinimalRecalc, TheControlRecalculatesMinimallyOnlyWhenAskedTo)
{
    SheetBook b;
    b.book().setNumber(1, 1, 1, 2);
    b.book().setFormula(1, 1, 2, "A1*10");
    b.book().setFormula(1, 1, 3, "A2+1");
    b.Recalc();
    b.SetAutoRecalc(true);
    b.SetMinimalRecalc(true);
    b.book().sheet(1).find(1, 3)->value = Value::num(-1); // stale, and A1 does not reach it
    b.SetCellNumber(1, 1, 1, 3);
    EXPECT_EQ(b.CellNumber(1, 1, 2), 30);
    EXPECT_EQ(b.CellNumber(1, 1, 3), -1);
    // The full calculation the worksheet rules ask for around a row insert.
    b.SetMinimalRecalc(false);
    b.Recalc();
    EXPECT_EQ(b.CellNumber(1, 1, 3), 1);
}

} // namespace

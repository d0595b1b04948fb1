// The takeover's row walk on small books: what each column code does to each kind of cell.
#include "continuity/OpeningTakeover.h"
#include "platform/sheet/SheetBook.h"

#include <gtest/gtest.h>

namespace {

const QStringList kSmall = {QStringLiteral("01"), QStringLiteral("02")};
const QStringList kFinancial = {QStringLiteral("03"), QStringLiteral("03")};

OpeningHeader header()
{
    OpeningHeader h;
    h.balanceDate = QStringLiteral("2026.12.31");
    h.clientName = QStringLiteral("Új Ügyfél Kft.");
    h.date = QDate(2027, 2, 3);
    h.preparedBy = QStringLiteral("Kovács Éva");
    h.auditorName = QStringLiteral("Kovács Éva");
    return h;
}

void unlock(SheetBook& b, int row, int col)
{
    b.PlaceActiveCell(row, col);
    b.SetCellProtection(false, false);
}

// A book of `sheets` sheets; on `sheet` a text in A of every row up to `last` so that the
// used area ends there.
void frame(SheetBook& b, int sheet, int last)
{
    if (b.NumSheets() < qMax(sheet, 66))
        b.SetNumSheets(qMax(sheet, 66));
    b.SetAutoRecalc(false);
    b.SetSheet(sheet);
    for (int r = 1; r <= last; ++r)
        b.SetCellTextAt(r, 1, QStringLiteral("sor %1").arg(r));
}

} // namespace

TEST(OpeningRows, ColumnCodesOnEachKindOfCell)
{
    // Row 6 of sheet 3 holds one kind of cell in C (the cleared or moved column); the
    // closing figure moves from C into B.
    enum Kind { Empty, Number, Text, Formula, Locked };
    struct Case
    {
        const char* code;
        Kind kind;
        double expectB;       // number of B afterwards
        const char* expectC;  // plain text of C afterwards
    } cases[] = {
        {"N", Empty, 5, "0"},
        {"N", Number, 5, "0"},
        {"N", Text, 5, ""},
        {"N", Formula, 5, "7"},        // B (5) + 2, untouched
        {"N", Locked, 5, "42"},
        {"M2", Empty, 0, "0"},
        {"M2", Number, 42, "0"},
        {"M2", Text, 5, "szöveg"},     // a text is no amount: both cells stay
        {"M2", Formula, 7, "9"},       // the closing value moves, the formula stays (= B + 2)
        {"M2", Locked, 42, "42"},      // read but not cleared
        {"S", Number, 5, "42"},
        {"X", Number, 5, "42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " kind " + std::to_string(c.kind));
        SheetBook b;
        frame(b, 3, 8);
        b.SetCellNumberAt(6, 2, 5);
        unlock(b, 6, 2);
        switch (c.kind) {
        case Empty: break;
        case Number: b.SetCellNumberAt(6, 3, 42); break;
        case Text: b.SetCellTextAt(6, 3, QStringLiteral("szöveg")); break;
        case Formula: b.SetCellFormulaAt(6, 3, QStringLiteral("B6+2")); b.RecalculateBook(); break;
        case Locked: b.SetCellNumberAt(6, 3, 42); break;
        }
        if (c.kind != Locked && c.kind != Formula)
            unlock(b, 6, 3);
        b.SetAutoRecalc(false);
        ApplyOpening(b, {{3, 6, 3, QString::fromLatin1(c.code) + ','}}, kSmall, header());
        b.SetSheet(3);
        EXPECT_EQ(b.CellNumberAt(6, 2), c.expectB);
        EXPECT_EQ(b.PlainText(3, 6, 3), QString::fromUtf8(c.expectC));
    }
}

TEST(OpeningRows, ClosingFormulaIsReadBeforeTheClearedColumnsRecalculate)
{
    // A lead sheet: B opening, D ledger, E adjustment, F = D + E audited closing figure.
    SheetBook b;
    frame(b, 1, 9);
    for (int r = 6; r <= 7; ++r) {
        for (int c : {2, 4, 5})
            unlock(b, r, c);
        b.SetCellNumberAt(r, 4, 1000 * r);
        b.SetCellNumberAt(r, 5, 10 * r);
        b.SetCellFormulaAt(r, 6, QStringLiteral("D%1+E%1").arg(r));
    }
    b.RecalculateBook();
    ApplyOpening(b, {{1, 6, 2, QStringLiteral("S,S,N,N,M2,")}}, kSmall, header());
    b.SetSheet(1);
    EXPECT_EQ(b.CellNumberAt(6, 2), 6060);
    EXPECT_EQ(b.CellNumberAt(7, 2), 7070);
    EXPECT_EQ(b.CellNumberAt(6, 4), 0);
    EXPECT_EQ(b.CellNumberAt(6, 6), 0);   // recalculated after the walk
    EXPECT_EQ(b.CellFormulaAt(6, 6), QStringLiteral("D6+E6"));
}

TEST(OpeningRows, LargeAmountsAreCarriedUnchanged)
{
    SheetBook b;
    frame(b, 2, 8);
    for (double v : {1500000000.0, 999999999.0, -2000000000.5}) {
        unlock(b, 6, 2);
        unlock(b, 6, 3);
        b.SetCellNumberAt(6, 3, v);
        ApplyOpening(b, {{2, 6, 3, QStringLiteral("M2,")}}, kSmall, header());
        b.SetSheet(2);
        EXPECT_EQ(b.CellNumberAt(6, 2), v);
        EXPECT_EQ(b.CellNumberAt(6, 3), 0);
    }
}

TEST(OpeningRows, RowWalkSkipsAndTheLastUsedRow)
{
    // Column C is cleared from row 5; a "1" stands in C of every row before the walk.
    struct Case
    {
        int sheet;
        int firstRow;
        int formulaRow;        // row with a number formula in B, 0 none
        QList<int> untouched;  // rows whose C keeps its 1
    } cases[] = {
        // A lead sheet: formula rows do not matter; the last row (9) keeps its value.
        {5, 5, 6, {9}},
        // A detail sheet: the row after the processed row 6 (a formula row 7) is skipped;
        // the walk then lands on 8 by the skip and takes up the codes.
        {30, 5, 7, {7, 9}},
        // A formula row right before the last row: the skip lands on the last row, which is
        // processed.
        {30, 5, 8, {8}},
        // A block that starts on the last row is processed.
        {30, 9, 0, {5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet * 100 + c.formulaRow);
        SheetBook b;
        frame(b, c.sheet, 9);
        for (int r = 5; r <= 9; ++r) {
            unlock(b, r, 3);
            b.SetCellNumberAt(r, 3, 1);
        }
        if (c.formulaRow)
            b.SetCellFormulaAt(c.formulaRow, 2, QStringLiteral("1+1"));
        b.RecalculateBook();
        ApplyOpening(b, {{c.sheet, c.firstRow, 3, QStringLiteral("N,")}}, kSmall, header());
        b.SetSheet(c.sheet);
        for (int r = 5; r <= 9; ++r)
            EXPECT_EQ(b.CellNumberAt(r, 3), c.untouched.contains(r) ? 1 : 0) << "row " << r;
    }
}

TEST(OpeningRows, ReceivablesImpairmentOpensFromItsClosingValue)
{
    // Sheet 25: the impairment rows are left out of the walk and their opening is set from
    // the closing line afterwards; the financial methods' sheet 25 is an ordinary sheet.
    for (const QStringList& pair : {kSmall, kFinancial}) {
        SCOPED_TRACE(pair.join(QLatin1Char(',')).toStdString());
        SheetBook b;
        frame(b, 25, 18);
        const char* names[] = {"Értékvesztés nyitó értéke", "Értékvesztés – tárgyévi elszámolás",
                               "Értékvesztés – visszaírás", "Értékvesztés – kivezetés",
                               "Értékvesztés záró értéke"};
        for (int k = 0; k < 5; ++k)
            b.SetCellTextAt(12 + k, 1, QString::fromUtf8(names[k]));
        for (int r = 7; r <= 16; ++r)
            for (int c : {2, 3, 8})
                unlock(b, r, c);
        b.SetCellNumberAt(7, 3, 300);       // an ordinary row: increase cleared
        b.SetCellNumberAt(12, 2, 100);      // impairment opening
        b.SetCellNumberAt(13, 8, 50);
        b.SetCellNumberAt(14, 8, 20);
        b.SetCellNumberAt(15, 8, 5);
        b.SetCellNumberAt(13, 3, 77);       // would be cleared by the walk
        b.SetCellFormulaAt(16, 8, QStringLiteral("B12+H13-H14-H15"));
        b.RecalculateBook();
        ApplyOpening(b, {{25, 7, 3, QStringLiteral("N,")}}, pair, header());
        b.SetSheet(25);
        EXPECT_EQ(b.CellNumberAt(7, 3), 0);
        if (pair == kSmall) {
            EXPECT_EQ(b.CellNumberAt(13, 3), 77);
            EXPECT_EQ(b.CellNumberAt(12, 2), 125);
            EXPECT_EQ(b.CellNumberAt(13, 8), 0);
            EXPECT_EQ(b.CellNumberAt(14, 8), 0);
            EXPECT_EQ(b.CellNumberAt(15, 8), 0);
            EXPECT_EQ(b.CellNumberAt(16, 8), 125);
        } else {
            EXPECT_EQ(b.CellNumberAt(13, 3), 0);
            EXPECT_EQ(b.CellNumberAt(12, 2), 100);
            EXPECT_EQ(b.CellNumberAt(13, 8), 50);
        }
    }
}

TEST(OpeningRows, HeadersMarkersFixedTextsAndChangeFormulas)
{
    SheetBook b;
    frame(b, 4, 40);
    b.SetCellTextAt(1, 1, QStringLiteral("Ügyfél neve: Régi Kft."));
    b.SetCellTextAt(1, 4, QStringLiteral("  Dátum: 2026.01.10"));
    b.SetCellTextAt(2, 1, QStringLiteral("Fordulónap: 2025.12.31"));
    b.SetCellTextAt(2, 4, QStringLiteral("Készítette: Valaki"));
    b.SetCellTextAt(3, 2, QStringLiteral("~UGYFELNEV~ – ~FORDULONAP~"));
    ApplyOpening(b, {{4, 5, 2, QStringLiteral("S,")}}, kSmall, header());
    b.SetSheet(4);
    EXPECT_EQ(b.CellTextAt(1, 1), QStringLiteral("Ügyfél neve: Új Ügyfél Kft."));
    EXPECT_EQ(b.CellTextAt(1, 4), QStringLiteral("Dátum: 2027.02.03"));
    EXPECT_EQ(b.CellTextAt(2, 1), QStringLiteral("Fordulónap: 2026.12.31"));
    EXPECT_EQ(b.CellTextAt(2, 4), QStringLiteral("Készítette: Kovács Éva"));
    EXPECT_EQ(b.CellTextAt(3, 2), QStringLiteral("Új Ügyfél Kft. – 2026.12.31"));

    const QString fixed = QStringLiteral("Részletes kidolgozás, a III. Munkalapon ajánlott!");
    const struct
    {
        int sheet, row;
    } texts[] = {{1, 22}, {7, 16}, {11, 32}, {14, 34}, {15, 26}, {16, 28}, {18, 15}, {4, 22}};
    for (const auto& t : texts)
        EXPECT_EQ(b.PlainText(t.sheet, t.row, 1), fixed) << "sheet " << t.sheet;
    EXPECT_NE(b.PlainText(17, 22, 1), fixed);

    b.SetSheet(66);
    EXPECT_EQ(b.CellFormulaAt(6, 5), QStringLiteral("IF(B6=0,0,((C6-B6)/B6)*100)"));
    EXPECT_EQ(b.CellFormulaAt(39, 5), QStringLiteral("IF(B39=0,0,((C39-B39)/B39)*100)"));
    EXPECT_TRUE(b.CellFormulaAt(17, 5).isEmpty());
    EXPECT_TRUE(b.CellFormulaAt(26, 5).isEmpty());
}

TEST(OpeningRows, PairsAndPeriodEnds)
{
    const struct
    {
        const char* method;
        const char* first;
        const char* second;
    } pairs[] = {
        {"01", "01", "02"}, {"Kisvállalkozás", "01", "02"}, {"02", "01", "02"},
        {"03", "03", "03"}, {"Takarékszövetkezet", "04", "04"},
        {"Vezérelt összköltséges", "05", "05"},
        {"Kisvállalkozás összköltséges", "05", "05"}, {"Kisvállalkozás forgalmi költséges", "06", "06"},
        {"06", "06", "06"}, {"xx", "", ""},
    };
    for (const auto& p : pairs)
        EXPECT_EQ(OpeningPairFor(QString::fromUtf8(p.method)).join(','),
                  QString::fromLatin1(p.first) + ',' + QString::fromLatin1(p.second))
            << p.method;
    EXPECT_EQ(PreviousPeriodEnd(QStringLiteral("2026.01")), QStringLiteral("2025.12"));
    EXPECT_EQ(PreviousPeriodEnd(QStringLiteral("2026.10")), QStringLiteral("2026.09"));
    EXPECT_EQ(PreviousPeriodEnd(QStringLiteral("2026.11")), QStringLiteral("2026.10"));
}

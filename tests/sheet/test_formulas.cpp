/*
 * Tests formulas from text to result: parsing, printing back, evaluation and recalculation across
 * sheets. Each test starts from a small workbook, sets formulas through setFormula, which parses
 * them at once and throws SheetError on a bad one, and then calls recalc() before it reads values.
 * Errors met during evaluation, such as a division by zero or a cycle, are no exceptions but
 * values of the cell. Further tests guard the bounds on nesting and length, the order of
 * recalculation and the depth of dependency chains.
 */
#include "platform/sheet/SheetError.h"
#include "platform/sheet/Workbook.h"

#include <gtest/gtest.h>

namespace {

// Sheet 1 is where formulas go; A1:A4 hold 10, 20, 30 and a text, B1 is empty.
class Formulas : public ::testing::Test
{
protected:
    // googletest builds a new fixture for each test, so changes to the book do not carry over. The
    // sheet names cover the hard cases for the parser: dots, parts that look like cell references
    // (B1), and a space that calls for quotes.
    void SetUp() override
    {
        book.renameSheet(1, "Munka1");
        book.addSheet("II.B1.1");
        book.addSheet("A.III.20");
        book.addSheet("Munka 2");
        book.setNumber(1, 1, 1, 10);
        book.setNumber(1, 2, 1, 20);
        book.setNumber(1, 3, 1, 30);
        book.setText(1, 4, 1, "szöveg");
        book.setNumber(2, 38, 3, 1500.5);
        book.setNumber(3, 5, 13, 42);
        book.setNumber(4, 1, 1, 7);
    }

    // The formula goes into E10, outside the ranges the table reads, and replaces the one before
    // it. Its place matters for ROW() without an argument, which gives 10 here: ROW(C7)+ROW() is 7
    // + 10 = 17.
    Value eval(const QString& formula)
    {
        book.setFormula(1, 10, 5, formula);
        book.recalc();
        return book.value(1, 10, 5);
    }

    Workbook book;
};

struct Case
{
    const char* formula;
    Value expected;
};

TEST_F(Formulas, TableOfCases)
{
    // Powers group from the left: 2^3^2 is 8^2 = 64, not 2^9. SUM passes over the text in A4 and
    // gives 60, while A4+1 needs it as a number and fails. An empty cell reads as 0 by itself, but
    // AVERAGE(B1:B3) has no number to divide by. IF without a third argument gives FALSE. The
    // double nearest to 2.675 lies just below it, so ROUND has to allow for that to reach 2.68.
    const Case cases[] = {
        {"1+2*3", Value::num(7)},
        {"=(1+2)*3", Value::num(9)},
        {"2^3^2", Value::num(64)},
        {"-A1+5", Value::num(-5)},
        {"50%", Value::num(0.5)},
        {"A1+A2", Value::num(30)},
        {"$A$1*A2", Value::num(200)},
        {"SUM(A1:A4)", Value::num(60)},
        {"SUM(A1:A2;A3)", Value::num(60)},
        {"sum(a1,a2)", Value::num(30)},
        {"IF(SUM(A1:A3)=0,0,SUM(A1:A3))", Value::num(60)},
        {"IF(B1=0;\"nulla\";\"más\")", Value::str("nulla")},
        {"IF(A1>100,1)", Value::boolean(false)},
        {"ROUND(2.675,2)", Value::num(2.68)},
        {"ROUND(-1234.5,-2)", Value::num(-1200)},
        {"ABS(-3)+MIN(A1:A3)+MAX(A1:A3)", Value::num(43)},
        {"AVERAGE(A1:A4)", Value::num(20)},
        {"COUNT(A1:A4,5)", Value::num(4)},
        {"ROW(C7)+ROW()", Value::num(17)},
        {"AND(A1>5,OR(A2<0,TRUE))", Value::boolean(true)},
        {"NOT(A1=10)", Value::boolean(false)},
        {"\"Össz: \"&A1", Value::str("Össz: 10")},
        {"A4=\"SZÖVEG\"", Value::boolean(true)},
        {"A1<>A2", Value::boolean(true)},
        {"II.B1.1!C38", Value::num(1500.5)},
        {"A.III.20!$M$5*2", Value::num(84)},
        {"'Munka 2'!A1", Value::num(7)},
        {"IF(B6=0,0,((C6-B6)/B6)*100)", Value::num(0)},
        {"B1", Value::num(0)},
        {"1/0", Value::err(ErrorCode::Div0)},
        {"A4+1", Value::err(ErrorCode::Value)},
        {"SUM(A1,1/0)", Value::err(ErrorCode::Div0)},
        {"NINCSILYEN(1)", Value::err(ErrorCode::Name)},
        {"nevtelen+1", Value::err(ErrorCode::Name)},
        {"NemLetezo!A1", Value::err(ErrorCode::Ref)},
        {"#REF!+1", Value::err(ErrorCode::Ref)},
        {"AVERAGE(B1:B3)", Value::err(ErrorCode::Div0)},
        {"IFERROR(1/0,5)", Value::num(5)},
        // Counts and digit positions far out of range are cut, not converted blindly.
        {"ROUND(1.5,1E10)", Value::num(1.5)},
        {"LEFT(\"abc\",1E10)&RIGHT(\"xy\",3E9)", Value::str("abcxy")},
        {"MID(\"abc\",2,1E10)&MID(\"abc\",1E10,1)", Value::str("bc")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        const Value v = eval(QString::fromUtf8(c.formula));
        // The kind goes first, as a number and a logical may hold the same figure; just numbers
        // get a tolerance.
        EXPECT_EQ(int(v.kind), int(c.expected.kind));
        if (v.kind == ValueKind::Number)
            EXPECT_NEAR(v.number, c.expected.number, 1e-9);
        else
            EXPECT_EQ(v, c.expected);
    }
}

TEST_F(Formulas, TextOfFormulaReadsBackInProgramForm)
{
    // Printing drops the leading =, puts names and references in capitals and separates arguments
    // with commas, but keeps parentheses that are not needed. A sheet name has quotes where it
    // holds a space and none where it holds dots.
    const struct { const char* in; const char* out; } cases[] = {
        {"=sum(a1:b2; C3)", "SUM(A1:B2,C3)"},
        {"IF(B6=0,0,((C6-B6)/B6)*100)", "IF(B6=0,0,((C6-B6)/B6)*100)"},
        {"II.B1.1!C38", "II.B1.1!C38"},
        {"A.III.20!$M$5", "A.III.20!$M$5"},
        {"'Munka 2'!A1:B2", "'Munka 2'!A1:B2"},
        {"\"a\"\"b\"&1.5", "\"a\"\"b\"&1.5"},
        {"A1*1.0000000000000002+1E+20", "A1*1.0000000000000002+1e+20"}, // every digit kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        book.setFormula(1, 1, 9, QString::fromUtf8(c.in));
        EXPECT_EQ(book.formulaText(1, 1, 9), QString::fromUtf8(c.out));
    }
}

TEST_F(Formulas, BadFormulaRaisesAndLeavesCell)
{
    book.setNumber(1, 5, 5, 3);
    // In order: an open parenthesis, a missing operand, an open text, two operands without an
    // operator and an unknown error name. The 3 must still be there after each, so the cell may
    // change only once parsing has succeeded.
    for (const char* bad : {"SUM(A1", "1+", "\"open", "A1 B2", "#WHAT"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(book.setFormula(1, 5, 5, bad), SheetError);
        EXPECT_EQ(book.value(1, 5, 5), Value::num(3));
    }
}

TEST_F(Formulas, NestingAndLengthAreBoundedSoNoFileCanOverflowTheStack)
{
    // Parentheses and signs both nest, so both need the bound: 5000 minus signs are deep in a text
    // of just 5001 characters. The third formula has hardly any nesting but 9005 characters.
    const QString deep = QString(100000, '(') + '1' + QString(100000, ')');
    EXPECT_THROW(book.setFormula(1, 5, 5, deep), SheetError);
    EXPECT_THROW(book.setFormula(1, 5, 5, QString(5000, '-') + '1'), SheetError);
    EXPECT_THROW(book.setFormula(1, 5, 5, "SUM(" + QString(9000, '1') + ")"), SheetError);
    // What real formulas use stays well inside: 60 levels, and a long flat chain.
    EXPECT_EQ(eval(QString(60, '(') + "A1" + QString(60, ')')), Value::num(10));
    QStringList ones;
    for (int i = 0; i < 4000; ++i)
        ones << "1";
    // 4000 ones and 3999 plus signs make 7999 characters, which must still be accepted; a chain of
    // equal operators must not count as nesting.
    EXPECT_EQ(eval(ones.join('+')), Value::num(4000));
}

TEST_F(Formulas, CircularReferencesGiveAnErrorNotAHang)
{
    book.setFormula(1, 1, 3, "C2+1");
    book.setFormula(1, 2, 3, "C1+1");
    book.setFormula(1, 3, 3, "C3");          // reads itself
    book.setFormula(1, 4, 3, "SUM(C1:C5)");  // a range that holds itself
    book.setFormula(1, 6, 3, "C1*2");        // reads a cycle
    book.setFormula(1, 7, 3, "A1*2");        // unrelated: still computed
    book.recalc();
    for (int row : {1, 2, 3, 4, 6}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(book.value(1, row, 3), Value::err(ErrorCode::Circular));
        // -4 is the type code a circular cell reports, whether it is on the cycle itself or, like
        // C6, just reads from one.
        EXPECT_EQ(book.typeCode(1, row, 3), -4);
    }
    EXPECT_EQ(book.value(1, 7, 3), Value::num(20));
    EXPECT_EQ(book.displayText(1, 1, 3), "#CIRC!");

    // Breaking the cycle brings the values back.
    book.setNumber(1, 2, 3, 1);
    // C3 and C4 were cycles of their own and are replaced too. With C2 = 1, C1 is 2 and C6 is 4.
    book.setNumber(1, 3, 3, 0);
    book.setNumber(1, 4, 3, 0);
    book.recalc();
    EXPECT_EQ(book.value(1, 1, 3), Value::num(2));
    EXPECT_EQ(book.value(1, 6, 3), Value::num(4));
}

TEST_F(Formulas, RecalculationFollowsDependenciesNotCellOrder)
{
    // Written so that every formula reads cells that come after it in sheet order and
    // on other sheets: a single pass in cell order would see stale values.
    book.setFormula(1, 1, 2, "B2*2");             // B1
    book.setFormula(1, 2, 2, "II.B1.1!D1+1");     // B2
    book.setFormula(2, 1, 4, "SUM(Munka1!B3:B5)"); // II.B1.1!D1
    book.setFormula(1, 3, 2, "B4+B5");            // B3
    book.setNumber(1, 4, 2, 1);
    book.setFormula(1, 5, 2, "B4*10");            // B5
    book.recalc();
    // From B4 = 1 the values build up as B5 = 10, B3 = 1 + 10 = 11, D1 = 11 + 1 + 10 = 22, B2 = 23
    // and B1 = 46.
    EXPECT_EQ(book.value(1, 5, 2), Value::num(10));
    EXPECT_EQ(book.value(1, 3, 2), Value::num(11));
    EXPECT_EQ(book.value(2, 1, 4), Value::num(22));
    EXPECT_EQ(book.value(1, 2, 2), Value::num(23));
    EXPECT_EQ(book.value(1, 1, 2), Value::num(46));

    // One changed constant must pass through the whole chain and both sheets, up to B1 = 90.
    book.setNumber(1, 4, 2, 2);
    book.recalc();
    EXPECT_EQ(book.value(1, 1, 2), Value::num(2 * ((2 + 20 + 22) + 1)));
}

TEST_F(Formulas, ReferencesFollowARenamedSheet)
{
    // The second reference differs in letter case and must still find the sheet, so the sum is 2 *
    // 1500.5 = 3001. After the renaming both print with the new name as it was given.
    book.setFormula(1, 1, 7, "II.B1.1!C38+ii.b1.1!C38");
    book.setFormula(2, 1, 1, "C38*2"); // on the renamed sheet itself
    book.setFormula(1, 2, 7, "'Munka 2'!A1");
    book.renameSheet(2, "Mérleg");
    book.recalc();
    EXPECT_EQ(book.formulaText(1, 1, 7), "Mérleg!C38+Mérleg!C38");
    EXPECT_EQ(book.value(1, 1, 7), Value::num(3001));
    EXPECT_EQ(book.value(2, 1, 1), Value::num(3001));
    EXPECT_EQ(book.formulaText(1, 2, 7), "'Munka 2'!A1"); // other sheets untouched
}

TEST_F(Formulas, LongChainDoesNotExhaustTheStack)
{
    const int n = 100000;
    book.setNumber(1, 1, 6, 1);
    // Each cell adds 1 to the one above, so row r holds r. An evaluator that called itself for
    // each cell read could go 100000 calls deep on the last one.
    for (int r = 2; r <= n; ++r)
        book.setFormula(1, r, 6, QStringLiteral("F%1+1").arg(r - 1));
    book.recalc();
    EXPECT_EQ(book.value(1, n, 6), Value::num(n));
}

} // namespace

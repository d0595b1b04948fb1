/*
 * Tests the functions of the formula language against the results expected of a spreadsheet, along
 * with date formats, numbers that are not finite, and references to whole rows and columns. A
 * fixture fills a small ledger on three sheets; most tests then hand a table of formulas to
 * expectResults(), which evaluates them one by one in the same cell and compares kind and value.
 * The day that TODAY() gives is shared by the whole process, so the fixture sets it before each
 * test and clears it afterwards. Changes to the ledger shift the expected results of many rows at
 * once.
 */
#include "common/TempDir.h"
#include "platform/sheet/Evaluator.h"
#include "platform/sheet/ExcelFiles.h"
#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/VtsFile.h"
#include "platform/sheet/Workbook.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

struct Case
{
    const char* formula;
    Value expected;
};

// A small ledger: numbers, Hungarian names, amounts, numeric texts, dates, a lookup
// table, an error and a subtotal block with a hidden row. Formulas go into Z100.
class Functions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fixed day keeps TODAY() the same on each run; the table expects exactly this date.
        Evaluator::setToday(QDate(2026, 12, 12));
        book.renameSheet(1, "Munka1");
        book.addSheet("Adat");
        book.addSheet("II.B1.1");
        // A1:A3 hold 10, 20 and 30, A4 a text and A5 a logical, so A1:A5 tells the counting rules
        // apart: COUNT gives 3, COUNTA gives 5.
        const double numbers[] = {10, 20, 30};
        for (int r = 1; r <= 3; ++r)
            book.setNumber(1, r, 1, numbers[r - 1]);
        book.setText(1, 4, 1, "szöveg");
        book.setBool(1, 5, 1, true);
        // B1 and B3 differ in letter case alone and must both match the same condition: SUMIF for
        // that name adds C1 and C3, 100 + 300 = 400. B5 stays empty for the tests of blank cells.
        const char* names[] = {"Kovács Kft", "Árvíztűrő Bt", "kovács kft", "Zala Zrt"};
        for (int r = 1; r <= 4; ++r)
            book.setText(1, r, 2, QString::fromUtf8(names[r - 1]));
        // C1:C5 hold 100 to 500, in all 1500, with nothing else in the column, so SUM(C:C) gives
        // the same.
        for (int r = 1; r <= 5; ++r)
            book.setNumber(1, r, 3, r * 100);
        // D1 is the text 1 and D3 the number 1. COUNTIF(D1:D3,1) counts both, while SUM(1:1)
        // leaves the text in D1 out. D2 has a decimal comma, which VALUE must accept.
        book.setText(1, 1, 4, "1");
        book.setText(1, 2, 4, "2,5");
        book.setNumber(1, 3, 4, 1);
        book.setNumber(1, 1, 5, 45657); // 2024.12.31
        book.setNumber(1, 2, 5, 45351); // 2024.02.29
        // The keys in F rise, as the approximate lookups need, and leave out 4: VLOOKUP(4,F1:H4,3)
        // falls back to key 3 and gives 30, while the exact search for 4 gives #N/A. Column H
        // holds ten times the key.
        const double keys[] = {1, 2, 3, 5};
        const char* words[] = {"egy", "kettő", "három", "öt"};
        for (int r = 1; r <= 4; ++r) {
            book.setNumber(1, r, 6, keys[r - 1]);
            book.setText(1, r, 7, QString::fromUtf8(words[r - 1]));
            book.setNumber(1, r, 8, keys[r - 1] * 10);
        }
        book.setFormula(1, 20, 9, "1/0"); // I20
        book.setNumber(1, 10, 11, 1);     // K10:K12, K13 their subtotal; row 12 hidden
        book.setNumber(1, 11, 11, 2);
        book.setNumber(1, 12, 11, 4);
        // A subtotal inside another's range is not added again: SUBTOTAL(9,K10:K13) is 1 + 2 + 4 =
        // 7, not 14.
        book.setFormula(1, 13, 11, "SUBTOTAL(9,K10:K12)");
        // A height of 0 is what hides a row. Function numbers from 101 leave it out, so
        // SUBTOTAL(109,K10:K12) is 1 + 2 = 3, while number 9 still counts it.
        book.sheet(1).rowHeights[12] = 0;
        // Adat has numbers in A1:A2 and a text in B1, so SUM(Adat!A:A) is 15 and COUNTA(Adat!A:B)
        // is 3.
        book.setNumber(2, 1, 1, 7);
        book.setNumber(2, 2, 1, 8);
        book.setText(2, 1, 2, "x");
        book.setNumber(3, 1, 1, 1);
        book.setNumber(3, 2, 1, 2);
        book.setNumber(3, 3, 1, 3);
    }
    // The day is static state of Evaluator; a null date ends the fixed setting, which would
    // otherwise stay in force for tests that run later.
    void TearDown() override { Evaluator::setToday(QDate()); }

    // Z100 lies outside the ledger and the whole rows and columns the table reads, so no formula
    // there includes itself. It also explains ROW()+COLUMN(), which is 100 + 26 = 126.
    Value eval(const QString& formula)
    {
        book.setFormula(1, 100, 26, formula);
        book.recalc();
        return book.value(1, 100, 26);
    }
    // Each formula's value; numbers to 12 significant digits, a zero exactly.
    template <size_t N>
    void expectResults(const Case (&cases)[N])
    {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.formula);
            const Value v = eval(QString::fromUtf8(c.formula));
            // On a wrong kind the number would mean nothing, so the found text, number and error
            // are reported together and the loop goes on with the next formula.
            if (v.kind != c.expected.kind) {
                ADD_FAILURE() << "kind " << int(v.kind) << ": " << v.text.toStdString() << " "
                              << v.number << " " << errorText(v.error).toStdString();
                continue;
            }
            // The tolerance grows with the expected number: 1500 allows 1.5E-9. For 0 it would
            // shrink to nothing, so a zero is compared as a whole value, and 1.1+2.2-3.3 must not
            // leave the tiny remainder that plain doubles give.
            if (v.kind == ValueKind::Number && c.expected.number != 0)
                EXPECT_NEAR(v.number, c.expected.number, std::fabs(c.expected.number) * 1e-12);
            else
                EXPECT_EQ(v, c.expected);
        }
    }

    Workbook book;
};

// Short names keep the long tables readable. They hide nothing but the call to Value, and txt()
// also decodes UTF-8, which the accented texts need.
Value num(double d) { return Value::num(d); }
Value txt(const char* s) { return Value::str(QString::fromUtf8(s)); }
Value yes() { return Value::boolean(true); }
Value no() { return Value::boolean(false); }
Value err(ErrorCode e) { return Value::err(e); }


// The references have fixed places in the ledger. SUM(1:1), for one, adds A1, C1, E1, F1 and H1:
// 10 + 100 + 45657 + 1 + 10. The texts in B1, D1 and G1 do not count.
TEST_F(Functions, FormulaGivesTheSpreadsheetResult)
{
    // In SUMIF(A1:A3,">=20",C1) the sum range takes the size of the first range, so C2 + C3 = 500.
    // COUNTIF(C:C,"<>100") counts empty cells too: 1048576 rows less one. DATE carries months and
    // days over: month 13 of 2024 is January 2025, and day 0 of March is 29 February. Years below
    // 1900 have 1900 added, so 124 means 2024. The 1900 system has a 29 February 1900 as day 60,
    // hence 1 March is 61 and DAY(60) is 29.
    const Case cases[] = {
        // Sums that agree show 0, comparisons hold at 15 significant digits.
        {"1.1+2.2-3.3", num(0)},
        {"4.35*100-435", num(0)},
        {"0.3-0.2-0.1", num(0)},
        {"0.1+0.2=0.3", yes()},
        {"0.1+0.2<>0.3", no()},
        {"0.3<0.1+0.2", no()},
        {"IF(1.1+2.2=3.3,\"egyezik\",\"eltér\")", txt("egyezik")},
        {"1+1E-10=1", no()},
        // Texts compare in Hungarian order, case aside.
        {"\"á\"<\"b\"", yes()},
        {"\"Ö\"<\"P\"", yes()},
        {"\"Z\"<\"á\"", no()},
        {"\"a\"<\"Á\"", yes()},
        {"\"cz\"<\"cs\"", yes()},
        {"\"kovács\"=\"KOVÁCS\"", yes()},
        {"\"kovacs\"=\"kovács\"", no()},
        {"COUNTIF(B1:B4,\"<b\")", num(1)},
        // Logicals written as functions, as other programs save them.
        {"TRUE()", yes()},
        {"FALSE()", no()},
        {"IF(TRUE(),1,2)", num(1)},
        {"AND(TRUE(),NOT(FALSE()))", yes()},
        {"TRUE(1)", err(ErrorCode::Value)},
        // Whole columns and rows, on this sheet and another.
        {"SUM(C:C)", num(1500)},
        {"SUM($C:$C)", num(1500)},
        {"SUM(1:1)", num(10 + 100 + 45657 + 1 + 10)},
        {"SUM(Adat!A:A)", num(15)},
        {"COUNTA(Adat!A:B)", num(3)},
        {"SUM(II.B1.1!A:A)", num(6)},
        {"COLUMN(D:F)", num(4)},
        {"ROW(3:5)", num(3)},
        // Omitted arguments count as Excel counts them.
        {"AVERAGE(1,,2)", num(1)},
        {"COUNT(1,,2)", num(3)},
        {"COUNTA(1,,2)", num(3)},
        {"SUM(1,,2)", num(3)},
        {"MAX(-1,,-2)", num(0)},
        // A range in parentheses is still a range.
        {"SUM((C1:C5))", num(1500)},
        {"SUM((C1:C2),C3)", num(600)},
        {"COUNT((A1:A5))", num(3)},
        // Rounding.
        {"TRUNC(8.97,1)", num(8.9)},
        {"TRUNC(-8.97)", num(-8)},
        {"TRUNC(1234.5678,-2)", num(1200)},
        {"ROUND(1E300,2)", num(1e300)},
        {"ROUND(1.23456789E20,2)", num(1.23456789e20)},
        {"ROUND(-2.5,0)", num(-3)},
        {"ROUNDUP(1.21,1)", num(1.3)},
        {"ROUNDDOWN(-1.29,1)", num(-1.2)},
        {"INT(-1.5)", num(-2)},
        // Its own row and column are no cycle; a missing sheet is.
        {"ROW(Z100)", num(100)},
        {"COLUMN(Z100)", num(26)},
        {"ROW()+COLUMN()", num(126)},
        {"COLUMN(Nincs!A1)", err(ErrorCode::Ref)},
        {"ROW(Nincs!A1:B2)", err(ErrorCode::Ref)},
        // Numbers as text: 15 significant digits, no exponent where General has none.
        {"0.00001&\"\"", txt("0,00001")},
        {"1/3&\"\"", txt("0,333333333333333")},
        {"123456789012345678&\"\"", txt("1,23456789012346E+17")},
        {"1E-10&\"\"", txt("1E-10")},
        {"1234567.891&\"\"", txt("1234567,891")},
        {"-0.5&\"\"", txt("-0,5")},
        // Infinity and NaN are no numbers.
        {"VALUE(\"inf\")", err(ErrorCode::Value)},
        {"\"nan\"+1", err(ErrorCode::Value)},
        {"\"-infinity\"*1", err(ErrorCode::Value)},
        {"POWER(10,400)", err(ErrorCode::Num)},
        {"10^400", err(ErrorCode::Num)},
        {"-1E308*10", err(ErrorCode::Num)},
        // Logicals are not numbers in a range; typed arguments convert.
        {"SUM(A1:A5)", num(60)},
        {"SUM(A1,TRUE)", num(11)},
        {"SUM(\"3\",1)", num(4)},
        {"SUM(I20)", err(ErrorCode::Div0)},
        {"SUM(\"x\",1)", err(ErrorCode::Value)},
        // Conditional sums and counts.
        {"SUMIF(B1:B4,\"kovács kft\",C1:C4)", num(400)},
        {"SUMIF(C1:C5,\">250\")", num(1200)},
        {"SUMIF(B1:B5,\"*Bt\",C1:C5)", num(200)},
        {"SUMIF(A1:A5,\"<>szöveg\",C1:C5)", num(1100)},
        {"SUMIF(B:B,\"\",C:C)", num(500)},
        {"SUMIF(A1:A3,\">=20\",C1)", num(500)},
        {"SUMIF(Nincs!A1:A2,1)", err(ErrorCode::Ref)},
        {"SUMIFS(C1:C5,B1:B5,\"kovács*\",A1:A5,\">15\")", num(300)},
        {"SUMIFS(C1:C5,B1:B4,\"x\")", err(ErrorCode::Value)},
        {"COUNTIF(A1:A5,\">=20\")", num(2)},
        {"COUNTIF(D1:D3,1)", num(2)},
        {"COUNTIF(B1:B5,\"\")", num(1)},
        {"COUNTIF(B1:B5,\"<>\")", num(4)},
        {"COUNTIF(A1:A5,TRUE)", num(1)},
        {"COUNTIF(B1:B4,\"árvíz*\")", num(1)},
        {"COUNTIF(C:C,\"<>100\")", num(1048576 - 1)},
        {"COUNTIFS(A1:A3,\">10\",C1:C3,\"<300\")", num(1)},
        {"COUNTIFS(B1:B5,\"\",C1:C5,\">400\")", num(1)},
        {"AVERAGEIF(C1:C5,\">150\")", num(350)},
        {"AVERAGEIF(C1:C5,\">1000\")", err(ErrorCode::Div0)},
        {"SUMPRODUCT(F1:F4,H1:H4)", num(390)},
        {"SUMPRODUCT(A1:A3,C1:C2)", err(ErrorCode::Value)},
        {"SUMPRODUCT(A1:A5,C1:C5)", num(10 * 100 + 20 * 200 + 30 * 300)},
        {"PRODUCT(A1:A3)", num(6000)},
        {"PRODUCT(A4)", num(0)},
        // Statistics.
        {"SUBTOTAL(9,K10:K13)", num(7)},
        {"SUBTOTAL(109,K10:K12)", num(3)},
        {"SUBTOTAL(1,C1:C5)", num(300)},
        {"SUBTOTAL(2,A1:A5)", num(3)},
        {"SUBTOTAL(3,A1:A5)", num(5)},
        {"SUBTOTAL(103,K10:K13)", num(2)},
        {"SUBTOTAL(4,C1:C5)", num(500)},
        {"SUBTOTAL(5,C1:C5)", num(100)},
        {"SUBTOTAL(6,A1:A3)", num(6000)},
        {"SUBTOTAL(7,C1:C5)", num(158.11388300841898)},
        {"SUBTOTAL(8,C1:C5)", num(141.4213562373095)},
        {"SUBTOTAL(10,C1:C5)", num(25000)},
        {"SUBTOTAL(11,C1:C5)", num(20000)},
        {"SUBTOTAL(12,C1:C5)", err(ErrorCode::Value)},
        {"MEDIAN(C1:C4)", num(250)},
        {"MEDIAN(3,1,2)", num(2)},
        {"MEDIAN(A4)", err(ErrorCode::Num)},
        {"LARGE(C1:C5,2)", num(400)},
        {"SMALL(C1:C5,1)", num(100)},
        {"SMALL(C1:C5,6)", err(ErrorCode::Num)},
        {"COUNTBLANK(B1:B5)", num(1)},
        {"COUNTBLANK(A1:A6)", num(1)},
        {"COUNTA(A1:A6)", num(5)},
        {"MIN(C1:C5)+MAX(C1:C5)", num(600)},
        {"AVERAGE(A4)", err(ErrorCode::Div0)},
        // Lookups.
        {"VLOOKUP(3,F1:H4,2,FALSE)", txt("három")},
        {"VLOOKUP(4,F1:H4,3)", num(30)},
        {"VLOOKUP(4,F1:H4,2,0)", err(ErrorCode::NA)},
        {"VLOOKUP(\"KETTŐ\",G1:H4,2,FALSE)", num(20)},
        {"VLOOKUP(\"h*\",G1:H4,2,0)", num(30)},
        {"VLOOKUP(1,F1:H4,4,FALSE)", err(ErrorCode::Ref)},
        {"VLOOKUP(0,F1:H4,2)", err(ErrorCode::NA)},
        {"VLOOKUP(I20,F1:H4,2)", err(ErrorCode::Div0)},
        {"VLOOKUP(5,F:H,3,FALSE)", num(50)},
        {"HLOOKUP(\"kovács kft\",B1:C3,2,FALSE)", txt("Árvíztűrő Bt")},
        {"HLOOKUP(50,C1:C5,1)", err(ErrorCode::NA)},
        {"HLOOKUP(150,C1:C5,3)", num(300)},
        {"INDEX(F1:H4,3,2)", txt("három")},
        {"INDEX(C1:C5,4)", num(400)},
        {"INDEX(F1:H1,3)", num(10)},
        {"INDEX(F1:H4,5,1)", err(ErrorCode::Ref)},
        {"MATCH(5,F1:F4,0)", num(4)},
        {"MATCH(4,F1:F4)", num(3)},
        {"MATCH(\"öt\",G1:G4,0)", num(4)},
        {"MATCH(9,F1:F4,0)", err(ErrorCode::NA)},
        {"MATCH(\"Z*\",B1:B4,0)", num(4)},
        {"MATCH(8,Adat!A:A,0)", num(2)},
        {"CHOOSE(2,\"a\",\"b\",\"c\")", txt("b")},
        {"CHOOSE(4,1,2,3)", err(ErrorCode::Value)},
        // Dates are serial numbers of the 1900 system.
        {"DATE(2024,12,31)", num(45657)},
        {"DATE(2024,13,1)", num(45658)},
        {"DATE(2024,3,0)", num(45351)},
        {"DATE(1900,3,1)", num(61)},
        {"DATE(1900,1,1)", num(1)},
        {"DATE(124,1,1)", num(45292)},
        {"DATE(10000,1,1)", err(ErrorCode::Num)},
        {"YEAR(E1)", num(2024)},
        {"MONTH(E2)", num(2)},
        {"DAY(E2)", num(29)},
        {"DAY(60)&\".\"&MONTH(60)", txt("29.2")},
        {"YEAR(-1)", err(ErrorCode::Num)},
        {"YEAR(A4)", err(ErrorCode::Value)},
        {"TODAY()=DATE(2026,12,12)", yes()},
        {"EOMONTH(DATE(2024,1,31),1)", num(45351)},
        {"EOMONTH(E1,-1)", num(45626)},
        {"EDATE(DATE(2024,1,31),1)", num(45351)},
        {"EDATE(E1,12)", num(46022)},
        // Texts, accents included.
        {"TEXT(E1,\"yyyy.mm.dd\")", txt("2024.12.31")},
        {"TEXT(E1,\"éééé.hh.nn\")", txt("2024.12.31")},
        {"TEXT(E1,\"yyyy. mmmm d.\")", txt("2024. december 31.")},
        {"TEXT(1234.5,\"# ##0,00\")", txt("1 234,50")},
        {"TEXT(1234.5,\"#,##0.00\")", txt("1 234,50")},
        {"TEXT(0.25,\"0%\")", txt("25%")},
        {"TEXT(\"abc\",\"0\")", txt("abc")},
        {"VALUE(\"1 234,5\")", num(1234.5)},
        {"VALUE(\"12%\")", num(0.12)},
        {"VALUE(D2)", num(2.5)},
        {"VALUE(\"abc\")", err(ErrorCode::Value)},
        {"FIND(\"k\",\"Kovács kft\")", num(8)},
        {"FIND(\"x\",\"abc\")", err(ErrorCode::Value)},
        {"SEARCH(\"KFT\",B1)", num(8)},
        {"SEARCH(\"v?cs\",B1)", num(3)},
        {"SEARCH(\"á\",\"Árvíztűrő\")", num(1)},
        {"SEARCH(\"z\",\"Árvíztűrő\",6)", err(ErrorCode::Value)},
        {"SUBSTITUTE(\"a-b-c\",\"-\",\"+\")", txt("a+b+c")},
        {"SUBSTITUTE(\"a-b-c\",\"-\",\"+\",2)", txt("a-b+c")},
        {"SUBSTITUTE(\"tűrő\",\"ő\",\"o\")", txt("tűro")},
        {"REPT(\"ab\",3)", txt("ababab")},
        {"REPT(\"x\",-1)", err(ErrorCode::Value)},
        {"EXACT(\"Árvíz\",\"árvíz\")", no()},
        {"EXACT(B1,\"Kovács Kft\")", yes()},
        {"CHAR(65)", txt("A")},
        {"CHAR(245)", txt("ő")},
        {"CHAR(0)", err(ErrorCode::Value)},
        {"N(A1)+N(A4)+N(A5)", num(11)},
        {"N(I20)", err(ErrorCode::Div0)},
        {"CONCATENATE(\"Árvíz\",\"tűrő \",1.5)", txt("Árvíztűrő 1,5")},
        {"LEN(\"Árvíztűrő\")", num(9)},
        {"TRIM(\"  a   b \")", txt("a b")},
        {"UPPER(\"árvíztűrő\")", txt("ÁRVÍZTŰRŐ")},
        {"LOWER(\"ÁRVÍZTŰRŐ\")", txt("árvíztűrő")},
        {"LEFT(B2,3)&MID(B2,4,4)&RIGHT(B2,2)", txt("ÁrvíztűBt")},
        // Information and errors.
        {"ISNA(NA())", yes()},
        {"ISNA(1/0)", no()},
        {"NA()", err(ErrorCode::NA)},
        {"ISNA(VLOOKUP(9,F1:H4,2,0))", yes()},
        {"ISERROR(I20)", yes()},
        {"ISBLANK(A6)", yes()},
        {"ISNUMBER(D1)", no()},
        {"ISTEXT(D1)", yes()},
        {"IFERROR(I20,\"hiba\")", txt("hiba")},
        // Numbers.
        {"SIGN(-5)+SIGN(0)*10", num(-1)},
        {"MROUND(10,3)", num(9)},
        {"MROUND(-10,-3)", num(-9)},
        {"MROUND(1.3,0.2)", num(1.4)},
        {"MROUND(5,-2)", err(ErrorCode::Num)},
        {"CEILING(2.5,1)", num(3)},
        {"CEILING(-2.5,2)", num(-2)},
        {"CEILING(-2.5,-2)", num(-4)},
        {"CEILING(0.234,0.01)", num(0.24)},
        {"CEILING(2.5,-1)", err(ErrorCode::Num)},
        {"FLOOR(2.5,1)", num(2)},
        {"FLOOR(-2.5,2)", num(-4)},
        {"FLOOR(-2.5,-2)", num(-2)},
        {"FLOOR(2.5,0)", err(ErrorCode::Div0)},
        {"SQRT(16)+POWER(2,10)+MOD(-7,3)+ABS(-1)", num(4 + 1024 + 2 + 1)},
        {"SQRT(-1)", err(ErrorCode::Num)},
        // Across sheets.
        {"Adat!A1+Adat!A2", num(15)},
        {"VLOOKUP(7,Adat!A1:B2,2,FALSE)", txt("x")},
        {"COUNTIF(II.B1.1!A1:A3,\">1\")", num(2)},
        {"NINCSILYEN(1)", err(ErrorCode::Name)},
    };
    expectResults(cases);
}

// An index no int holds fails as a small one beyond the same end does: INDEX and the
// lookups with #REF! above the range and #VALUE! below it, CHOOSE and SUBTOTAL with #VALUE!.
// One that wrapped round in a conversion (2^32+1 read as 1) would find a value instead.
TEST_F(Functions, IndexesBeyondEveryRangeFailAsSmallOnesDo)
{
    // Written straight into the cell, because setNumber() would turn both into #NUM! before a
    // formula could read them. A44 and A45 so test that the functions check their arguments
    // themselves.
    book.sheet(1).at(44, 1).value = Value::num(std::nan(""));   // past the doors
    book.sheet(1).at(45, 1).value = Value::num(std::numeric_limits<double>::infinity());
    // 2147483647 is the largest 32-bit int and -2147483649 lies one below the smallest. Cut to 32
    // bits, 4294967298 would read as 2 and 4294967305 as 9, both valid here: a CHOOSE position or
    // lookup column, and the sum of SUBTOTAL. Fractions are cut, not rounded: 4.9 picks the fourth
    // cell, 400, and REPT with 2.9 repeats twice. An empty text repeated any number of times stays
    // empty, so its count is no error.
    const Case cases[] = {
        {"INDEX(C1:C5,6)", err(ErrorCode::Ref)},
        {"INDEX(C1:C5,1E+30)", err(ErrorCode::Ref)},
        {"INDEX(C1:C5,\"1E+30\")", err(ErrorCode::Ref)},
        {"INDEX(C1:C5,2^31)", err(ErrorCode::Ref)},
        {"INDEX(C1:C5,2147483647)", err(ErrorCode::Ref)},
        {"INDEX(C1:C5,4294967297)", err(ErrorCode::Ref)},
        {"INDEX(C1:C5,1E+308)", err(ErrorCode::Ref)},
        {"INDEX(C1:C5,-1)", err(ErrorCode::Value)},
        {"INDEX(C1:C5,-1E+30)", err(ErrorCode::Value)},
        {"INDEX(C1:C5,-2^31)", err(ErrorCode::Value)},
        {"INDEX(C1:C5,-2147483649)", err(ErrorCode::Value)},
        {"INDEX(C1:C5,4.9)", num(400)},
        {"INDEX(F1:H4,1,1E+30)", err(ErrorCode::Ref)},
        {"INDEX(F1:H4,1E+30,1)", err(ErrorCode::Ref)},
        {"INDEX(F1:H4,2,-1E+30)", err(ErrorCode::Value)},
        {"INDEX(F1:H1,1E+30)", err(ErrorCode::Ref)},
        {"INDEX(C1:C5,A44)", err(ErrorCode::Num)},
        {"INDEX(C1:C5,A45)", err(ErrorCode::Num)},
        {"INDEX(C1:C5,1E+308*10)", err(ErrorCode::Num)},
        {"CHOOSE(4,1,2,3)", err(ErrorCode::Value)},
        {"CHOOSE(1E+30,1,2,3)", err(ErrorCode::Value)},
        {"CHOOSE(-1E+30,1,2,3)", err(ErrorCode::Value)},
        {"CHOOSE(2^31,1,2,3)", err(ErrorCode::Value)},
        {"CHOOSE(4294967298,\"a\",\"b\")", err(ErrorCode::Value)},
        {"CHOOSE(2.9,\"a\",\"b\")", txt("b")},
        {"CHOOSE(A44,1,2)", err(ErrorCode::Num)},
        {"VLOOKUP(1,F1:H4,4,FALSE)", err(ErrorCode::Ref)},
        {"VLOOKUP(1,F1:H4,1E+30,FALSE)", err(ErrorCode::Ref)},
        {"VLOOKUP(1,F1:H4,4294967298,FALSE)", err(ErrorCode::Ref)},
        {"VLOOKUP(1,F1:H4,-1E+30,FALSE)", err(ErrorCode::Value)},
        {"HLOOKUP(100,C1:C5,1E+30)", err(ErrorCode::Ref)},
        {"SUBTOTAL(1E+30,C1:C5)", err(ErrorCode::Value)},
        {"SUBTOTAL(-1E+30,C1:C5)", err(ErrorCode::Value)},
        {"SUBTOTAL(4294967305,C1:C5)", err(ErrorCode::Value)},
        // Counts and positions elsewhere are kept in range or refused, never converted blind.
        {"REPT(\"ab\",1E+30)", err(ErrorCode::Value)},
        {"REPT(\"\",1E+30)", txt("")},
        {"REPT(\"ab\",2.9)", txt("abab")},
        {"LEFT(\"abc\",1E+30)", txt("abc")},
        {"MID(\"abc\",2,1E+30)", txt("bc")},
        {"ROUND(1.25,1E+30)", num(1.25)},
        {"CHAR(1E+30)", err(ErrorCode::Value)},
        {"FIND(\"a\",\"abc\",1E+30)", err(ErrorCode::Value)},
        {"LARGE(C1:C5,1E+30)", err(ErrorCode::Num)},
        {"SUBSTITUTE(\"a-b\",\"-\",\"+\",1E+30)", txt("a-b")},
        {"DATE(1E+30,1,1)", err(ErrorCode::Num)},
        {"EDATE(E1,-1E+30)", err(ErrorCode::Num)},
        {"LEFT(\"abc\",A44)", err(ErrorCode::Num)},
    };
    expectResults(cases);
}

TEST_F(Functions, DateFormatsShowTheDate)
{
    // The fraction of a serial number is the time of day: .75 is 18:00 and .5 is noon. The same mm
    // means the month after yyyy and the minutes after hh. Names of months and days are Hungarian,
    // and a negative number has no date, so it fills with # signs.
    const struct
    {
        double value;
        const char* format;
        const char* shown;
    } cases[] = {
        {45657, "yyyy.mm.dd", "2024.12.31"},
        {45657, "yyyy-mm-dd", "2024-12-31"},
        {45351, "yyyy. mmmm d.", "2024. február 29."},
        {45657.75, "yyyy.mm.dd hh:mm", "2024.12.31 18:00"},
        {0.5, "h:mm:ss", "12:00:00"},
        {45657, "dddd", "kedd"},
        {61, "yyyy.mm.dd", "1900.03.01"},
        {-1, "yyyy.mm.dd", "########"},
        {45657, "# ##0", "45 657"}, // a number format stays a number format
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(NumberFormat::format(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.shown));
    }
    // The same formats must work through a cell, both for a number typed in and for the result of
    // a formula. Only the second needs recalc() first.
    book.setNumber(1, 30, 1, 45657);
    book.setFormat(1, 30, 1, "yyyy-mm-dd");
    EXPECT_EQ(book.displayText(1, 30, 1), "2024-12-31");
    book.setFormula(1, 31, 1, "DATE(2025,1,15)");
    book.setFormat(1, 31, 1, "yyyy.mm.dd");
    book.recalc();
    EXPECT_EQ(book.displayText(1, 31, 1), "2025.01.15");
}

TEST_F(Functions, NoInfinityOrNanReachesACell)
{
    // setNumber() stores #NUM! in place of a value that is not finite, so the error is there
    // without any recalculation.
    book.setNumber(1, 40, 1, std::numeric_limits<double>::infinity());
    book.setNumber(1, 41, 1, std::nan(""));
    EXPECT_EQ(book.value(1, 40, 1), err(ErrorCode::Num));
    EXPECT_EQ(book.value(1, 41, 1), err(ErrorCode::Num));
    // setEntry() decides from the text what a cell becomes. The word inf is to stay a text,
    // although common number parsers would read it as infinity.
    book.setEntry(1, 42, 1, "inf");
    EXPECT_EQ(book.value(1, 42, 1), txt("inf"));

    // One that got into a cell past these doors is still written as the error it is.
    book.sheet(1).at(43, 1).value = Value::num(std::numeric_limits<double>::infinity());
    TempDir dir;
    // The cell is read back through both formats, because each has a writer of its own and
    // infinity must not get into either file.
    VtsFile::write(book, dir.file("v.vts"));
    EXPECT_EQ(VtsFile::read(dir.file("v.vts")).value(1, 43, 1), err(ErrorCode::Num));
    ExcelFiles::writeXlsx(book, dir.file("v.xlsx"));
    EXPECT_EQ(ExcelFiles::readXlsx(dir.file("v.xlsx")).value(1, 43, 1), err(ErrorCode::Num));
}

TEST_F(Functions, WholeColumnsKeepTheirShapeWhenRowsMoveAndPrintAsWritten)
{
    // Whole rows and columns are printed without the limits of the sheet: C:C stays C:C and does
    // not become a range with row numbers.
    book.setFormula(1, 100, 26, "SUM(C:C)+SUM($2:$3)+Adat!A:B");
    EXPECT_EQ(book.formulaText(1, 100, 26), "SUM(C:C)+SUM($2:$3)+Adat!A:B");
    // Two rows put in before row 1 move the formula from Z100 to Z102. The row reference goes from
    // $2:$3 to $4:$5, since $ holds a reference still when copied, not when rows move. C:C covers
    // each row already, and Adat is another sheet, so neither changes.
    book.insertRows(1, 1, 2);
    EXPECT_EQ(book.formulaText(1, 102, 26), "SUM(C:C)+SUM($4:$5)+Adat!A:B");
    book.recalc();
    EXPECT_EQ(book.value(1, 102, 26), Value::err(ErrorCode::Value)); // Adat!A:B as one value
    // The ledger's numbers now stand in C3:C7; the whole column still finds them and gives 1500.
    book.setFormula(1, 102, 26, "SUM(C:C)");
    book.recalc();
    EXPECT_EQ(book.value(1, 102, 26), num(1500));
    // The target comes first in the arguments and the source last. Copied one column to the right,
    // from Z to AA, the relative C:C becomes D:D.
    book.copyCells(1, 102, 27, 102, 27, book, 1, 102, 26, 102, 26);
    EXPECT_EQ(book.formulaText(1, 102, 27), "SUM(D:D)");
}

} // namespace

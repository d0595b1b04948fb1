/*
 * Checks how numbers become text and back under local format codes, with a decimal comma and a
 * space between thousands, and how a Workbook types, shows and locks its cells. The number tests
 * call static NumberFormat functions directly, while the others build their own Workbook, so no
 * state passes between tests. Order matters in the workbook tests: formula types are read after
 * recalc(), and lock flags are set before protection is switched on.
 */
#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/Workbook.h"

#include <gtest/gtest.h>

namespace {

struct FormatCase
{
    double value;
    const char* format;
    const char* shown;
};

TEST(NumberFormat, HungarianLocalFormats)
{
    // Halves round away from zero on the decimal digits: 2.675 must give 2,68 although the nearest
    // double lies just below it, and 0.125 becomes 12.5 percent, then 13%. A second section takes
    // over the sign, so -1234 shows as (1 234) with no minus.
    const FormatCase cases[] = {
        {5, "0,0", "5,0"},
        {0.25, "0,0", "0,3"},
        {-0.04, "0,0", "0,0"}, // rounds to zero: no minus sign
        {1234567, "# ##0", "1 234 567"},
        {-1234.6, "# ##0", "-1 235"},
        {-1234, "# ##0;(# ##0)", "(1 234)"},
        {1234, "# ##0;(# ##0)", "1 234"},
        {0, "# ##0;(# ##0);\"-\"", "-"},
        {1234.5, "# ##0,00", "1 234,50"},
        {12.5, "0", "13"},
        {2.675, "0,00", "2,68"},
        {0.125, "0%", "13%"},
        {1234.5, "", "1234,5"},
        {0.5, "#,##", ",5"},
        {1500, "# ##0 \"Ft\"", "1 500 Ft"},
        {-7, "[Red]0;[Red](0)", "(7)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.value));
        EXPECT_EQ(NumberFormat::format(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.shown));
    }
}

TEST(NumberFormat, TypedNumbersInLocalForm)
{
    double d = 0;
    EXPECT_TRUE(NumberFormat::parseLocal("1 234,5", d));
    EXPECT_DOUBLE_EQ(d, 1234.5);
    EXPECT_TRUE(NumberFormat::parseLocal("(12)", d));
    EXPECT_DOUBLE_EQ(d, -12);
    EXPECT_TRUE(NumberFormat::parseLocal("15%", d));
    EXPECT_DOUBLE_EQ(d, 0.15);
    EXPECT_FALSE(NumberFormat::parseLocal("2026.12.31", d));
    EXPECT_FALSE(NumberFormat::parseLocal("abc", d));
    EXPECT_FALSE(NumberFormat::parseLocal("", d));
}

TEST(NumberFormat, ExcelFormatCodesConvertBothWays)
{
    EXPECT_EQ(NumberFormat::localToExcel("# ##0,00;(# ##0,00)"), "#,##0.00;(#,##0.00)");
    EXPECT_EQ(NumberFormat::localToExcel("0,0"), "0.0");
    EXPECT_EQ(NumberFormat::localToExcel(""), "General");
    EXPECT_EQ(NumberFormat::excelToLocal("#,##0.00"), "# ##0,00");
    // The space inside the quotes is literal text, not a thousands separator, so only the decimal
    // point changes.
    EXPECT_EQ(NumberFormat::excelToLocal("0.0\" Ft\""), "0,0\" Ft\"");
    EXPECT_EQ(NumberFormat::excelToLocal("General"), "");
}

TEST(CellText, DisplayedTextFollowsFormatPlainTextDoesNot)
{
    Workbook book;
    book.setNumber(1, 1, 1, -1234.5);
    book.setFormat(1, 1, 1, "# ##0;(# ##0)");
    EXPECT_EQ(book.displayText(1, 1, 1), "(1 235)");
    EXPECT_EQ(book.plainText(1, 1, 1), "-1234,5");
    EXPECT_EQ(book.entryText(1, 1, 1), "-1234,5");
}

TEST(CellTypeCodes, EveryKindOfContent)
{
    Workbook book;
    book.setNumber(1, 1, 1, 3);
    book.setText(1, 1, 2, "szöveg");
    book.setBool(1, 1, 3, true);
    book.setFormula(1, 1, 4, "A1*2");
    book.setFormula(1, 1, 5, "\"a\"&B1");
    book.setFormula(1, 1, 6, "A1>2");
    book.setFormula(1, 1, 7, "1/0");
    book.setFormula(1, 1, 8, "#REF!");
    book.recalc();
    // Constants have positive codes and formulas negative ones chosen by the kind of result: A1*2
    // gives a number, hence -1, and 1/0 an error, hence -4. A cell never written gives 0.
    const struct { int col; int code; } cases[] = {
        {1, 1}, {2, 2}, {3, 3}, {4, -1}, {5, -2}, {6, -3}, {7, -4}, {8, -4}, {9, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.col);
        EXPECT_EQ(book.typeCode(1, 1, c.col), c.code);
    }
    // An empty text clears the cell.
    book.setText(1, 1, 2, "");
    EXPECT_EQ(book.typeCode(1, 1, 2), 0);
}

TEST(Protection, LockedCellsRefuseEditsOnlyWhileProtectionIsOn)
{
    Workbook book;
    book.setNumber(1, 2, 2, 7);
    book.setProtection(1, 3, 3, false, false); // the one cell a user may fill
    // Cells are locked by default, yet the write to row 2 above succeeded because locks count only
    // from here on.
    book.protection = true;

    EXPECT_FALSE(book.setNumber(1, 2, 2, 99));
    EXPECT_FALSE(book.setText(1, 2, 2, "x"));
    EXPECT_FALSE(book.setFormula(1, 2, 2, "1+1"));
    EXPECT_FALSE(book.setNumber(1, 9, 9, 1)); // never written: locked by default
    EXPECT_FALSE(book.setFormat(1, 2, 2, "0,0"));
    EXPECT_FALSE(book.insertRows(1, 2, 1));
    // A refused call must also leave the old value alone and create no cell, not just return
    // false.
    EXPECT_EQ(book.value(1, 2, 2), Value::num(7));
    EXPECT_EQ(book.typeCode(1, 9, 9), 0);

    EXPECT_TRUE(book.setNumber(1, 3, 3, 5));
    EXPECT_EQ(book.value(1, 3, 3), Value::num(5));

    book.protection = false;
    EXPECT_TRUE(book.setNumber(1, 2, 2, 99));
    EXPECT_EQ(book.value(1, 2, 2), Value::num(99));
}

} // namespace

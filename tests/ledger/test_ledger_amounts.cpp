/*
 * Checks the two texts a sum held in hundredths is given: the window's form drops trailing zero
 * decimals, the report's form keeps two, and both group thousands.
 */
#include "ledger/LedgerAmounts.h"

#include <gtest/gtest.h>

#include <limits>

TEST(LedgerAmounts, WindowAndReportTexts)
{
    struct Case {
        qint64 filler;
        const char* window;
        const char* report;
    };
    // 50 reads "0,5" in the window but "0,50" in the report; 99999 and 100000 stand on either side
    // of the first thousands gap.
    const Case cases[] = {
        {0, "0", "0,00"},
        {50, "0,5", "0,50"},
        {5, "0,05", "0,05"},
        {123456789, "1 234 567,89", "1 234 567,89"},
        {100000000, "1 000 000", "1 000 000,00"},
        {123456750, "1 234 567,5", "1 234 567,50"},
        {-2000, "-20", "-20,00"},
        {-1, "-0,01", "-0,01"},
        {99999, "999,99", "999,99"},
        {100000, "1 000", "1 000,00"},
        {300000000000, "3 000 000 000", "3 000 000 000,00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filler);
        EXPECT_EQ(LedgerAmountText(c.filler), QString::fromUtf8(c.window));
        EXPECT_EQ(ReportAmountText(c.filler), QString::fromUtf8(c.report));
    }
    // the most negative sum has no positive counterpart in 64 bits
    EXPECT_EQ(LedgerAmountText(std::numeric_limits<qint64>::min()), QStringLiteral("-92 233 720 368 547 758,08"));
}

#include "core/TaxNumber.h"

#include <gtest/gtest.h>

TEST(CheckTaxNumber, TableOfCases)
{
    const struct
    {
        const char* text;
        int expected;
    } cases[] = {
        // valid, in both forms; the separators of the long form are not examined
        {"12345676-2-41", 0},
        {"12345676241", 0},
        {"12345676 2 41", 0},
        {"12345676x2y41", 0},
        {"00000000-1-02", 0},   // weighted sum 0: check digit 0
        {"12345676-5-51", 0},
        // wrong length, digits or not
        {"", -1},
        {"1234567624", -1},
        {"123456762411", -1},
        {"12345676-2-4", -1},
        {"12345676-2-411", -1},
        // a non-digit among the eleven digit positions
        {"1234567A241", -2},
        {"+2345676241", -2},
        {"12345676-2-4A", -2},
        {"1234567 -2-41", -2},
        // VAT status digit
        {"12345676041", -3},
        {"12345676641", -3},
        {"12345676741", -3},
        {"12345676841", -3},
        {"12345676941", -3},
        // county codes
        {"12345676200", -4},
        {"12345676201", -4},
        {"12345676221", -4},
        {"12345676245", -4},
        {"12345676250", -4},
        {"12345676252", -4},
        {"12345676299", -4},
        {"12345676202", 0},
        {"12345676220", 0},
        {"12345676222", 0},
        {"12345676244", 0},
        {"12345676251", 0},
        // the earlier tests win over the check digit
        {"12345670-0-41", -3},
        {"12345670-2-00", -4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CheckTaxNumber(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(CheckTaxNumber, EveryWrongCheckDigitIsRefused)
{
    for (int d = 0; d <= 9; ++d) {
        SCOPED_TRACE(d);
        const QString text = QStringLiteral("1234567%1-2-41").arg(d);
        EXPECT_EQ(CheckTaxNumber(text), d == 6 ? 0 : -5);
    }
}

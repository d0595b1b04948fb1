/*
 * Checks how dates and times become text, how short dates are read back, and how the clock can be
 * pinned. The fixture installs the program's formats before each of its tests and puts the earlier
 * settings back afterwards, because they are shared by the whole process. The stamp tests run
 * without it.
 */
#include "core/Formats.h"

#include <gtest/gtest.h>

namespace {
struct ProgramFormats : ::testing::Test
{
    void SetUp() override
    {
        saved = Formats::current();
        Formats::installProgramFormats();
    }
    void TearDown() override { Formats::set(saved); }
    Formats::Settings saved;
};
} // namespace

TEST_F(ProgramFormats, DateAndTimeTexts)
{
    const QDate d(2026, 12, 31);
    EXPECT_EQ(Formats::dateToText(d), "2026.12.31.");
    // Cut to ten characters, the short text is the "yyyy.mm.dd" of the tables.
    EXPECT_EQ(Formats::dateToText(d).left(10), "2026.12.31");
    EXPECT_EQ(Formats::longDateToText(d), "2026. december 31.");
    EXPECT_EQ(Formats::longDateToText(QDate(2026, 3, 1)), "2026. március 1.");
    EXPECT_EQ(Formats::timeToText(QTime(9, 5, 7)), "9:05");
    EXPECT_EQ(Formats::longTimeToText(QTime(9, 5, 7)), "9:05:07");
}

TEST_F(ProgramFormats, ShortDateTextReadsBackWithOrWithoutTheTrailingPoint)
{
    EXPECT_EQ(Formats::textToDate("2026.12.31."), QDate(2026, 12, 31));
    EXPECT_EQ(Formats::textToDate("2026.02.28"), QDate(2026, 2, 28));
    // February 30 has the right shape but is no calendar day, so it must come back invalid, not
    // rolled over into March.
    EXPECT_FALSE(Formats::textToDate("2026.02.30").isValid());
    EXPECT_FALSE(Formats::textToDate("").isValid());
}

TEST(Stamps, RecordAndFileStamps)
{
    const QDateTime t(QDate(2026, 1, 5), QTime(7, 8, 9));
    EXPECT_EQ(Formats::RecordStamp(t), "2026.01.05 07:08:09");
    EXPECT_EQ(Formats::FileStamp(t), "2026_01_05_-_07_08_09");
}

TEST(Stamps, NowCanBeFixedForTests)
{
    const QDateTime t(QDate(2026, 12, 31), QTime(23, 59, 0));
    Formats::setNowForTesting(t);
    EXPECT_EQ(Formats::now(), t);
    // A null QDateTime lifts the override; without this, later tests would still read the fixed
    // time.
    Formats::setNowForTesting({});
    EXPECT_GT(Formats::now().date().year(), 2020);
}

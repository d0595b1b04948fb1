// Exact amounts written to numeric fields: the text in the record is made from the
// integer number of hundredths, so every digit of a 17-wide amount survives.
#include "DbfTestSupport.h"
#include "common/TempDir.h"

#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfTable.h"
#include "platform/dbf/FieldCodec.h"

#include <gtest/gtest.h>

using DbfTest::field;

// Amounts travel as whole hundredths and are compared as integers or text, not as doubles: near
// 10^14 doubles are 1/64 apart, so 99999999999999.99 would turn into 99999999999999.984375 and
// print as .98. The codec is first run on a bare buffer, which shows padding, rounding and limits
// without a file. The field setter then takes similar amounts through a real table and back. At
// both levels an amount that does not fit must raise DbfError instead of being stored in part.
TEST(DbfHundredths, FieldTextIsExact)
{
    struct Case
    {
        FieldType type;
        int width, decimals;
        qint64 hundredths;
        // Holds the full field width, leading blanks included. The prefix "int:" marks a binary
        // field whose value is compared as a number.
        const char* stored; // nullptr: refused
    };
    // With no decimals, 12350 is 123.50 and becomes 124, while -49 is -0.49 and becomes 0 without
    // a minus sign. With three decimals a zero is added. INT64_MIN is listed because its positive
    // counterpart does not fit in 64 bits. 214748364800 is 2147483648.00, one more than a signed
    // 32-bit field can hold.
    const Case cases[] = {
        {FieldType::Numeric, 17, 2, 9999999999999999LL, "99999999999999.99"},
        {FieldType::Numeric, 17, 2, 1234567890123457LL, "12345678901234.57"},
        {FieldType::Numeric, 17, 2, -999999999999999LL, "-9999999999999.99"},
        {FieldType::Numeric, 17, 2, -5, "            -0.05"},
        {FieldType::Numeric, 17, 2, 0, "             0.00"},
        {FieldType::Numeric, 12, 2, 123450, "     1234.50"},
        {FieldType::Numeric, 17, 2, 10000000000000000LL, nullptr}, // 18 characters
        {FieldType::Numeric, 17, 2, -9999999999999999LL, nullptr}, // the sign makes 18
        {FieldType::Numeric, 17, 2, INT64_MIN, nullptr},
        {FieldType::Numeric, 10, 0, 12350, "       124"}, // half away from zero
        {FieldType::Numeric, 10, 0, -12350, "      -124"},
        {FieldType::Numeric, 10, 0, -49, "         0"},
        {FieldType::Numeric, 10, 3, 12345, "   123.450"},
        {FieldType::Integer, 4, 0, 214748364700LL, "int:2147483647"},
        {FieldType::Integer, 4, 0, 214748364800LL, nullptr},
        {FieldType::Integer, 4, 0, -214748364800LL, "int:-2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hundredths);
        FieldDef def = field("OSSZEG", c.type, c.width, c.decimals);
        // Must come before the buffer is made, which takes its size from the normalized length.
        def = FieldCodec::normalized(def, QStringLiteral("t.dbf"));
        // Filled with x so that any byte the codec fails to write shows up in the comparison.
        QByteArray bytes(def.length, 'x');
        if (!c.stored) {
            try {
                FieldCodec::putHundredths(def, bytes.data(), c.hundredths, QStringLiteral("t.dbf"));
                // Records the failure and goes on, so the other cases still run.
                ADD_FAILURE() << "accepted: " << bytes.constData();
            } catch (const DbfError& e) {
                // a Hungarian message naming the field
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("nem fér el")))
                    << e.what();
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("OSSZEG")));
            }
            continue;
        }
        FieldCodec::putHundredths(def, bytes.data(), c.hundredths, QStringLiteral("t.dbf"));
        const QByteArray stored(c.stored);
        if (stored.startsWith("int:")) {
            qint32 v = 0;
            // Copied out because the buffer need not be aligned for a qint32.
            std::memcpy(&v, bytes.constData(), 4);
            EXPECT_EQ(QByteArray::number(v), stored.mid(4));
        } else {
            EXPECT_EQ(bytes, stored);
        }
    }
}

TEST(DbfHundredths, FieldSetterRoundTripsThroughTheFile)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("amounts.dbf"));
    DbfTable::createTable(path, {field("OSSZEG", FieldType::Numeric, 17, 2),
                                 field("SZOVEG", FieldType::Character, 20)});
    // values and texts run in parallel and are matched by row number, so a new amount needs an
    // entry in both, at the same place.
    const qint64 values[] = {9999999999999999LL, -999999999999999LL, 1, -1, 0, 1234567890123456LL};
    const char* texts[] = {"99999999999999.99", "-9999999999999.99", "0.01", "-0.01", "0.00",
                           "12345678901234.56"};
    {
        DbfTable t;
        t.setTableName(path);
        t.open();
        for (qint64 v : values) {
            t.append();
            t.fieldByName(QStringLiteral("OSSZEG")).setAsHundredths(v);
            // A character field takes the same digits, but without blanks in front.
            t.fieldByName(QStringLiteral("SZOVEG")).setAsHundredths(v);
            t.post();
        }
        t.append();
        // This is 1000000000000000.00, 19 characters for a field of 17.
        EXPECT_THROW(t.fieldByName(QStringLiteral("OSSZEG")).setAsHundredths(100000000000000000LL),
                     DbfError);
        // Drops the unfinished row, so that the row count at the end still matches the list.
        t.cancel();
    }
    DbfTable t;
    t.setTableName(path);
    t.open();
    int r = 0;
    for (t.first(); !t.eof(); t.next(), ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(t.fieldByName(QStringLiteral("OSSZEG")).asHundredths(), values[r]);
        EXPECT_EQ(t.fieldByName(QStringLiteral("SZOVEG")).asString(), QString::fromLatin1(texts[r]));
        // The number is right-aligned in the record, so the blanks in front are trimmed before
        // comparing.
        EXPECT_EQ(t.fieldByName(QStringLiteral("OSSZEG")).rawBytes().toByteArray().trimmed(),
                  QByteArray(texts[r]));
    }
    // Without this an empty table would pass, as the loop would compare nothing.
    EXPECT_EQ(r, int(std::size(values)));
}

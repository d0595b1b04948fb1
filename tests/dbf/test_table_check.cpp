// A table whose header does not agree with its body: the engine refuses a file too short
// for the rows its header states, and the check of tables that come from outside also
// refuses a record length the fields do not add up to and fields narrower than the
// program's own. What other writers leave after the rows stays readable.
#include "DbfTestSupport.h"
#include "common/TempDir.h"

#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfTable.h"
#include "platform/dbf/TableCheck.h"

#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

using DbfTest::field;

namespace {

QList<FieldDef> marksLayout()
{
    return {field("FOKSZAM", FieldType::Character, 10), field("TIPUS", FieldType::Character, 1),
            field("OSSZEG", FieldType::Numeric, 17, 2)};
}

constexpr int kRecordLength = 1 + 10 + 1 + 17;

// A table of the layout with `rows` rows written by the engine itself.
void makeTable(const QString& path, const QList<FieldDef>& layout, int rows)
{
    DbfTable::createTable(path, layout);
    DbfTable t;
    t.setTableName(path);
    t.open();
    for (int i = 1; i <= rows; ++i) {
        t.append();
        t.field(0).setAsString(QString::number(311 * i));
        t.post();
    }
    t.close();
}

int headerLength(const QByteArray& b)
{
    return quint8(b[8]) | quint8(b[9]) << 8;
}

void setLe16(QByteArray& b, int at, int v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

void setCount(QByteArray& b, quint32 n)
{
    for (int i = 0; i < 4; ++i)
        b[4 + i] = char((n >> (8 * i)) & 0xFF);
}

// The rows the engine reads, or -1 with the message when it refuses the file.
int rowsOrRefusal(const QString& path, QString* message)
{
    DbfTable t;
    t.setTableName(path);
    t.setReadOnly(true);
    try {
        t.open();
    } catch (const DbfError& e) {
        *message = QString::fromUtf8(e.what());
        return -1;
    }
    const int n = t.recordCount();
    t.close();
    return n;
}

} // namespace

TEST(TableHeaderAndBody, AFileShorterThanItsStatedRowsIsRefusedWhatFollowsThemIsTolerated)
{
    struct Case
    {
        const char* name;
        std::function<void(QByteArray&)> change; // on a table of 3 rows with its end mark
        int rows;                                // -1: refused
    };
    const Case cases[] = {
        {"as written", [](QByteArray&) {}, 3},
        {"without the end mark", [](QByteArray& b) { b.chop(1); }, 3},
        {"cut mid-record", [](QByteArray& b) { b.chop(1 + kRecordLength / 2); }, -1},
        {"cut by 40 bytes", [](QByteArray& b) { b.chop(40); }, -1},
        {"the last record and its end mark gone", [](QByteArray& b) { b.chop(1 + kRecordLength); }, -1},
        {"a count far above the body", [](QByteArray& b) { setCount(b, 0xFFFFFFFFu); }, -1},
        {"slack after the end mark", [](QByteArray& b) { b.append(QByteArray(300, '\0')); }, 3},
        {"half a record after the rows", [](QByteArray& b) { b.chop(1); b.append(QByteArray(kRecordLength / 2, 'x')); }, 3},
        // a killed writer's record is on disk before the count that includes it
        {"a whole record after the stated rows",
         [](QByteArray& b) { b.chop(1); b.append(' ' + QByteArray(kRecordLength - 1, '7')); }, 4},
        // a killed batch: the count from before it; its rows must all be there
        {"a killed batch's rows after the count", [](QByteArray& b) { b[14] = 1; setCount(b, 2); }, 2},
        {"a killed batch's count above the body", [](QByteArray& b) { b[14] = 1; b.chop(1 + kRecordLength); }, -1},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QStringLiteral("t%1.dbf").arg(&c - cases));
        makeTable(path, marksLayout(), 3);
        QByteArray b = DbfTest::readAll(path);
        ASSERT_EQ(b.size(), headerLength(b) + 3 * kRecordLength + 1);
        c.change(b);
        DbfTest::writeAll(path, b);

        QString message;
        EXPECT_EQ(rowsOrRefusal(path, &message), c.rows) << message.toStdString();
        if (c.rows < 0) {
            EXPECT_TRUE(message.contains(QStringLiteral("csonka"))) << message.toStdString();
            EXPECT_TRUE(message.contains(QFileInfo(path).fileName())) << message.toStdString();
            EXPECT_TRUE(TableCheck::problem(path, marksLayout()).contains(QStringLiteral("csonka")));
        } else {
            EXPECT_EQ(TableCheck::problem(path, marksLayout()), QString());
        }
        // neither the refusal nor the check writes a byte
        EXPECT_EQ(DbfTest::readAll(path), b);
    }
}

TEST(TableHeaderAndBody, TheCheckRefusesARecordLengthTheFieldsDoNotMakeUp)
{
    struct Case
    {
        const char* name;
        int recordLength; // written into the header
        int padRows;      // bytes appended to each row's end to keep the body that long
    };
    const Case cases[] = {
        {"65535", 65535, 0},
        {"one byte more, the body padded to it", kRecordLength + 1, 1},
        {"one byte less", kRecordLength - 1, 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QStringLiteral("r%1.dbf").arg(&c - cases));
        makeTable(path, marksLayout(), 2);
        QByteArray b = DbfTest::readAll(path);
        if (c.padRows > 0) {
            const int hl = headerLength(b);
            QByteArray body;
            for (int r = 0; r < 2; ++r)
                body += b.mid(hl + r * kRecordLength, kRecordLength) + QByteArray(c.padRows, ' ');
            b = b.left(hl) + body + '\x1A';
        }
        setLe16(b, 10, c.recordLength);
        DbfTest::writeAll(path, b);
        const QString problem = TableCheck::problem(path, marksLayout());
        EXPECT_TRUE(problem.contains(QStringLiteral("rekordhossz (%1 bájt)").arg(c.recordLength)))
            << problem.toStdString();
        EXPECT_EQ(DbfTest::readAll(path), b);
    }
}

TEST(TableHeaderAndBody, TheCheckRefusesFieldsNarrowerThanTheProgramsAndTakesWiderOnes)
{
    struct Case
    {
        const char* name;
        QList<FieldDef> layout; // of the file
        const char* problem;    // a piece of what the check says; empty: it serves
    };
    const Case cases[] = {
        {"the program's own", marksLayout(), ""},
        {"an account number of three characters",
         {field("FOKSZAM", FieldType::Character, 3), field("TIPUS", FieldType::Character, 1),
          field("OSSZEG", FieldType::Numeric, 17, 2)},
         "túl keskeny mező: FOKSZAM (3, legalább 10 kell)"},
        {"twelve-digit amounts",
         {field("FOKSZAM", FieldType::Character, 10), field("TIPUS", FieldType::Character, 1),
          field("OSSZEG", FieldType::Numeric, 12, 2)},
         "túl keskeny mező: OSSZEG (12, legalább 17 kell)"},
        {"both", {field("FOKSZAM", FieldType::Character, 8), field("TIPUS", FieldType::Character, 1),
                  field("OSSZEG", FieldType::Float, 15, 2)},
         "FOKSZAM (8, legalább 10 kell), OSSZEG (15, legalább 17 kell)"},
        {"wider fields and one more",
         {field("FOKSZAM", FieldType::Character, 20), field("TIPUS", FieldType::Character, 2),
          field("OSSZEG", FieldType::Numeric, 19, 2), field("MEGJ", FieldType::Character, 30)},
         ""},
        // a binary integer and a number of digits are not measured against each other
        {"a binary amount", {field("FOKSZAM", FieldType::Character, 10), field("TIPUS", FieldType::Character, 1),
                             field("OSSZEG", FieldType::Integer, 4)}, ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QStringLiteral("w%1.dbf").arg(&c - cases));
        makeTable(path, c.layout, 2);
        const QString problem = TableCheck::problem(path, marksLayout());
        if (*c.problem)
            EXPECT_TRUE(problem.contains(QString::fromUtf8(c.problem))) << problem.toStdString();
        else
            EXPECT_EQ(problem, QString());
    }
}

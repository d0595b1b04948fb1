// Rows read from the file on demand: block boundaries, offsets beyond 32 bits,
// ordered views kept up to date by the cursor, batches of appends and the
// typed readers of the hot path.
#include "DbfTestSupport.h"
#include "common/TempDir.h"

#include "platform/dbf/Cp1250.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfFile.h"
#include "platform/dbf/DbfTable.h"
#include "platform/dbf/TableImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using DbfTest::field;

namespace {

// Blocks of two rows for forward reads and one for jumps: small fixtures
// cross block boundaries at every step.
class TinyBlocks : public ::testing::Test
{
protected:
    // The block sizes are static settings of DbfFile, so they act on whatever table a test opens
    // later, not on one object.
    void SetUp() override { DbfFile::setBlockRows(2, 1); }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when an ASSERT has ended the test body, so a failing test
        // does not hand its tiny blocks or its batch hook to the next one.
        DbfFile::setBlockRows(0, 0);
        DbfFile::setBatchChunk(0, nullptr);
    }
    TempDir dir;
};

QList<FieldDef> peopleLayout()
{
    return {field("KOD", FieldType::Character, 6), field("NEV", FieldType::Character, 20),
            field("OSSZEG", FieldType::Numeric, 12, 2), field("MEGJ", FieldType::Memo)};
}

// Walks the view from first to eof, so the result follows the order and filter set on the table.
// The cursor is left at the end, and callers that need the old position must save it.
QStringList readColumn(DbfTable& t, const char* name)
{
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        out << t.fieldByName(QString::fromLatin1(name)).asString();
    return out;
}

// Gives the zero-based record numbers in view order. Comparing these instead of field values tells
// apart rows whose keys are equal. The cursor ends at eof here too.
QList<int> recordOrder(DbfTable& t)
{
    QList<int> out;
    for (t.first(); !t.eof(); t.next())
        out << t.physicalRecNo();
    return out;
}

// Counts the rows that take up space in the file, deleted ones included, without going through
// DbfTable. The end mark needs no subtraction because the integer division drops it: three 7-byte
// rows and the mark give 22 / 7 = 3.
qint64 physicalRowsOf(const QString& path)
{
    const QByteArray b = DbfTest::readAll(path);
    // Header length and record length are 16-bit little-endian values. The quint8 casts stop a
    // byte above 0x7F from being sign-extended and spoiling the upper bits.
    const int hl = quint8(b[8]) | quint8(b[9]) << 8;
    const int rl = quint8(b[10]) | quint8(b[11]) << 8;
    return (b.size() - hl) / rl;
}

qint64 fileSize(const QString& path)
{
    return QFileInfo(path).size();
}

} // namespace

// Two cursors share the file: one only appends, the other only edits and deletes. Both must end
// with the same rows, so each has to notice what the other did to blocks it may already hold.
TEST_F(TinyBlocks, CursorsReadWriteAndAppendAcrossBlockBoundaries)
{
    const QString path = dir.file("emberek.dbf");
    DbfTable::createTable(path, peopleLayout());
    DbfTable a, b;
    a.setTableName(path);
    b.setTableName(path);
    a.open();
    b.open();
    // the expected rows, kept beside the table; an empty name marks a deleted row
    QStringList names;
    // A fixed seed replays the same sequence of operations on each run, so a failure can be
    // repeated.
    std::mt19937 rnd(7);
    for (int step = 0; step < 300; ++step) {
        // Values 0 and 1 append, 2 edits and 3 deletes, so about half of the steps add rows and
        // the table grows over the run.
        const int op = int(rnd() % 4);
        if (op <= 1 || names.isEmpty()) {
            const QString name = QStringLiteral("Ő%1 név").arg(step);
            a.append();
            a.fieldByName("KOD").setAsString(QString::number(step));
            a.fieldByName("NEV").setAsString(name);
            // The memo is the name repeated 0 to 4 times, so one append step in five with step % 5
            // == 0 stores an empty memo.
            a.fieldByName("MEGJ").setAsString(name.repeated(step % 5));
            a.post();
            names << name;
        } else {
            // The index into names doubles as the bookmark. This holds because a delete leaves its
            // row in the file, and so in the list, and record numbers do not shift. A row that is
            // already deleted is skipped.
            const int rec = int(rnd() % unsigned(names.size()));
            if (names[rec].isEmpty())
                continue;
            b.gotoBookmark(rec);
            if (op == 2) {
                b.edit();
                names[rec] = QStringLiteral("átírt %1").arg(step);
                b.fieldByName("NEV").setAsString(names[rec]);
                b.post();
            } else {
                b.deleteRecord();
                names[rec].clear();
            }
        }
    }
    QStringList live;
    for (const QString& n : names)
        if (!n.isEmpty())
            live << n;
    EXPECT_EQ(readColumn(a, "NEV"), live);
    EXPECT_EQ(readColumn(b, "NEV"), live);
    // jumps backwards and forwards land on the right rows
    const int n = int(live.size());
    // setRecNo counts positions in the live view from one, while the list counts from zero, hence
    // pos - 1. Both ends and the middle are visited out of order, so the jumps go both ways.
    for (int pos : {n, 1, n / 2, 3, n - 1}) {
        a.setRecNo(pos);
        EXPECT_EQ(a.fieldByName("NEV").asString(), live[pos - 1]) << pos;
    }
    a.close();
    b.close();
    // A new cursor opened after both others are closed can only show what was really written to
    // the file.
    DbfTable c;
    c.setTableName(path);
    c.open();
    EXPECT_EQ(readColumn(c, "NEV"), live);
}

// Runs without the TinyBlocks fixture, so the block sizes in force are the ones DbfFile has when
// no test has changed them.
TEST(DbfStorage, ATableBeyondFourGibibytesOpensReadsAndAppends)
{
    TempDir dir;
    const QString path = dir.file("nagy.dbf");
    // a sparse file: wide (Clipper-style) records, the last ones past 2^32 bytes
    const int padWidth = 65000;
    const int recordLength = 1 + 10 + padWidth;
    const int headerLength = 32 + 2 * 32 + 1;
    const int rows = 67000;
    // The product is taken in 64 bits because it does not fit in 32: 67000 * 65011 + 97 =
    // 4355737097, while 2^32 is 4294967296.
    const qint64 dataEnd = headerLength + qint64(rows) * recordLength;
    ASSERT_GT(dataEnd, qint64(1) << 32);
    QByteArray header(headerLength, '\0');
    header[0] = 0x03;
    // The row count is stored low byte first: 67000 is 0x0105B8, giving B8, 05, 01. The fourth
    // byte stays zero from the fill.
    header[4] = char(rows & 0xFF);
    header[5] = char((rows >> 8) & 0xFF);
    header[6] = char((rows >> 16) & 0xFF);
    header[8] = char(headerLength);
    header[10] = char(recordLength & 0xFF);
    header[11] = char(recordLength >> 8);
    header[29] = char(0xC8);
    std::memcpy(header.data() + 32, "ID", 2);
    header[32 + 11] = 'C';
    header[32 + 16] = 10;
    std::memcpy(header.data() + 64, "PAD", 3);
    header[64 + 11] = 'C';
    // A width above 255 uses two bytes: 65000 is 0xFDE8, so E8 goes to offset 16 and FD to offset
    // 17, which normally holds the number of decimals. A reader that takes only the first byte
    // would see a width of 232.
    header[64 + 16] = char(padWidth & 0xFF);
    header[64 + 17] = char(padWidth >> 8);
    header[headerLength - 1] = 0x0D;
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, header.constData(), headerLength, 0), headerLength);
        // Writes one record at its computed offset. The leading space marks it as not deleted, and
        // the Z in its very last byte shows later that the full width of PAD was read. An ASSERT
        // that fails here leaves only the lambda, not the test.
        auto putRow = [&](qint64 recno, const char* id) {
            QByteArray rec(recordLength, ' ');
            std::memcpy(rec.data() + 1, id, std::strlen(id));
            rec[recordLength - 1] = 'Z';
            ASSERT_EQ(::pwrite(fd, rec.constData(), recordLength, headerLength + recno * recordLength), recordLength);
        };
        // Only four rows are written; the gaps read back as zero bytes and still have to count as
        // live rows. Record 33500 starts at 2177868597, beyond the signed 32-bit range, and the
        // last two lie beyond the unsigned one.
        for (qint64 r : {qint64(0), qint64(rows / 2), qint64(rows - 2), qint64(rows - 1)})
            putRow(r, QByteArray::number(r).constData());
        ASSERT_EQ(::pwrite(fd, "\x1A", 1, dataEnd), 1);
        ::close(fd);
    }
    {
        DbfTable t;
        t.setTableName(path);
        t.open();
        EXPECT_EQ(t.recordCount(), rows);
        t.last();
        EXPECT_EQ(t.fieldByName("ID").asString(), QString::number(rows - 1));
        EXPECT_TRUE(t.fieldByName("PAD").asString().endsWith(QLatin1Char('Z')));
        t.prior();
        EXPECT_EQ(t.fieldByName("ID").asString(), QString::number(rows - 2));
        // The position is one-based, so 33501 must land on record 33500, one of the rows that were
        // really written.
        t.setRecNo(rows / 2 + 1);
        EXPECT_EQ(t.fieldByName("ID").asString(), QString::number(rows / 2));
        // an edit and an append past 4 GiB land where they belong
        t.last();
        t.edit();
        t.fieldByName("ID").setAsString(QStringLiteral("utolsó"));
        t.post();
        t.append();
        t.fieldByName("ID").setAsString(QStringLiteral("új"));
        t.post();
    }
    // The appended row takes the place of the old end mark and a new mark follows it, so the file
    // grows by exactly one record from dataEnd + 1.
    EXPECT_EQ(fileSize(path), dataEnd + recordLength + 1);
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // Reads the bytes without DbfTable, so a wrong offset used alike for reading and writing would
    // still show. The last old row starts at dataEnd - recordLength, and the extra byte skips its
    // deletion flag.
    ASSERT_TRUE(raw.seek(dataEnd - recordLength + 1));
    EXPECT_EQ(raw.read(6), Cp1250::encode(QStringLiteral("utolsó")));
    ASSERT_TRUE(raw.seek(dataEnd + 1));
    EXPECT_EQ(raw.read(2), Cp1250::encode(QStringLiteral("új")));
    raw.close();
    DbfTable t;
    t.setTableName(path);
    t.open();
    EXPECT_EQ(t.recordCount(), rows + 1);
    t.last();
    EXPECT_EQ(t.fieldByName("ID").asString(), QStringLiteral("új"));
}

// After every change, the order kept up by a long-lived cursor is compared with that of a cursor
// opened afterwards. It covers an expression key, a descending number and a key of two columns,
// each with and without a filter.
TEST_F(TinyBlocks, OrderedViewsAfterAppendsEditsAndDeletesEqualAFullSort)
{
    const QString path = dir.file("rendezett.dbf");
    const QList<IndexDef> tags = {
        IndexDef::fromExpression(QStringLiteral("NEV"), QStringLiteral("UPPER(NEV)")),
        IndexDef{QStringLiteral("OSSZEG_LE"), {QStringLiteral("OSSZEG")}, IndexDef::Descending},
        IndexDef{QStringLiteral("KOD_NEV"), {QStringLiteral("KOD"), QStringLiteral("NEV")}, IndexDef::NoOption},
    };
    DbfTable::createTable(path, peopleLayout(), tags);
    // Names that differ only in case give equal UPPER keys, and the list also has accents and an
    // empty name. Rows with equal keys must come out in the same order from both cursors.
    const QStringList pool = {"Ábel", "abel", "Zoli", "éva", "Éva", "bence", "", "Ödön", "ödön", "Kata"};
    for (const IndexDef& tag : tags) {
        for (const bool filtered : {false, true}) {
            SCOPED_TRACE(tag.name.toStdString() + (filtered ? " filtered" : ""));
            DbfTable::createTable(path, peopleLayout(), tags);
            DbfTable t;
            t.setTableName(path);
            t.setIndexName(tag.name);
            if (filtered) {
                // Rows whose code is x stay out of the filtered view, so an append may add nothing
                // to it and an edit to x must take the row out.
                t.setFilter(QStringLiteral("KOD <> 'x'"));
                t.setFiltered(true);
            }
            t.open();
            std::mt19937 rnd(11);
            for (int step = 0; step < 120; ++step) {
                const int op = int(rnd() % 5);
                // isEmpty speaks of the view. Under the filter it can stay true after an append of
                // an x row, and then the next step appends again whatever op says.
                if (op <= 1 || t.isEmpty()) {
                    t.append();
                    t.fieldByName("KOD").setAsString(rnd() % 7 == 0 ? QStringLiteral("x") : QString::number(rnd() % 4));
                    t.fieldByName("NEV").setAsString(pool[rnd() % unsigned(pool.size())]);
                    // The cast to int comes before the subtraction because the generator's values
                    // are unsigned and would wrap below zero. The amounts run from -25.00 to 24.75
                    // in quarters, which two decimals hold exactly.
                    t.fieldByName("OSSZEG").setAsFloat(double(int(rnd() % 200) - 100) / 4);
                    t.post();
                } else {
                    t.setRecNo(1 + int(rnd() % unsigned(t.recordCount())));
                    if (op == 4) {
                        t.deleteRecord();
                    } else {
                        t.edit();
                        if (op == 2)
                            t.fieldByName("NEV").setAsString(pool[rnd() % unsigned(pool.size())]);
                        else
                            t.fieldByName("KOD").setAsString(rnd() % 3 == 0 ? QStringLiteral("x")
                                                                              : QString::number(rnd() % 4));
                        t.fieldByName("OSSZEG").setAsFloat(double(int(rnd() % 200) - 100) / 4);
                        t.post();
                    }
                }
                // the cursor that followed the changes and one that sorts from scratch agree
                DbfTable fresh;
                fresh.setTableName(path);
                fresh.setIndexName(tag.name);
                fresh.setReadOnly(true);
                if (filtered) {
                    fresh.setFilter(QStringLiteral("KOD <> 'x'"));
                    fresh.setFiltered(true);
                }
                // The position is saved first because recordOrder moves the cursor. The followed
                // order is also taken before the fresh cursor opens, so that opening it cannot
                // influence the result.
                const int here = t.physicalRecNo();
                const QList<int> followed = recordOrder(t);
                fresh.open();
                // Stops at the first step that differs, since the steps after it would start from
                // an order that is already wrong.
                ASSERT_EQ(followed, recordOrder(fresh)) << "step " << step;
                // The current row may have been deleted or filtered out by the change, so the
                // bookmark is checked before going back to it. There is no current row when the
                // view is empty.
                if (here >= 0 && t.bookmarkValid(here))
                    t.gotoBookmark(here);
            }
        }
    }
}

TEST_F(TinyBlocks, ABatchIsCommittedRolledBackOrLeftOutWhenKilledBetweenChunks)
{
    const QString path = dir.file("import.dbf");
    DbfTable::createTable(path, peopleLayout());
    // The code and the memo both come from the same number, so a single pair of reads on the last
    // row shows whether a row and its memo belong together.
    auto addRows = [&](DbfTable& t, int from, int n) {
        for (int i = from; i < from + n; ++i) {
            t.append();
            t.fieldByName("KOD").setAsString(QString::number(i));
            t.fieldByName("MEGJ").setAsString(QStringLiteral("memo %1").arg(i));
            t.post();
        }
    };
    {
        DbfTable t;
        t.setTableName(path);
        t.open();
        addRows(t, 0, 5);
    }
    // Each case starts again from these bytes with five rows. The copy holds the table file only,
    // not the memo file beside it.
    const QByteArray before = DbfTest::readAll(path);
    DbfFile::setBatchChunk(240, nullptr); // four rows a chunk

    struct Case
    {
        // Names the case in failure messages, through SCOPED_TRACE.
        const char* name;
        int killAfterChunk; // 0: not killed
        bool commit;
    };
    const Case cases[] = {{"committed", 0, true}, {"rolled back", 0, false}, {"killed after chunk 1", 1, true},
                          {"killed after chunk 3", 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DbfTest::writeAll(path, before);
        // Runs either in this process or in a forked child. It opens its own cursors inside, so
        // the child does not share a table object with its parent.
        auto batch = [&] {
            DbfTable t;
            t.setTableName(path);
            t.open();
            DbfTable other;
            other.setTableName(path);
            other.setReadOnly(true);
            other.open();
            t.beginBatch();
            addRows(t, 100, 40);
            // the other cursor of this process sees the rows of the batch at once
            EXPECT_EQ(other.recordCount(), 45);
            other.last();
            EXPECT_EQ(other.fieldByName("KOD").asString(), QStringLiteral("139"));
            if (c.commit)
                t.commitBatch();
            else
                t.rollbackBatch();
            EXPECT_EQ(other.recordCount(), c.commit ? 45 : 5);
        };
        if (c.killAfterChunk > 0) {
            // The child is stopped in the middle of the commit or of the appends, while the parent
            // lives on to look at the file. The hook set below exists only in the child's copy of
            // memory.
            const pid_t pid = ::fork();
            if (pid == 0) {
                const int kill = c.killAfterChunk;
                // _exit skips destructors and exit handlers, so no cleanup code can finish or undo
                // the batch. What remains is what had been written to the file by then.
                DbfFile::setBatchChunk(240, [kill](int chunk) {
                    if (chunk == kill)
                        ::_exit(0);
                });
                try {
                    batch();
                } catch (...) {
                    ::_exit(3);
                }
                ::_exit(4); // the hook should have ended it
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            // The exit code tells the outcomes apart: 0 means the hook ended the child at the
            // wanted chunk, 3 an exception, and 4 a batch that finished without reaching that
            // chunk.
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_EQ(WEXITSTATUS(status), 0);
            EXPECT_GT(fileSize(path), before.size()); // rows of the batch reached the file
        } else {
            batch();
        }
        // A killed batch must read like a rolled back one, although its file is longer than
        // before: the row count is 5 and the last code is 4.
        const bool kept = c.commit && c.killAfterChunk == 0;
        DbfTable t;
        t.setTableName(path);
        t.open();
        EXPECT_EQ(t.recordCount(), kept ? 45 : 5);
        t.last();
        EXPECT_EQ(t.fieldByName("KOD").asString(), kept ? QStringLiteral("139") : QStringLiteral("4"));
        EXPECT_EQ(t.fieldByName("MEGJ").asString(), kept ? QStringLiteral("memo 139") : QStringLiteral("memo 4"));
        // the next change cuts what a killed batch left; the count is right again
        addRows(t, 200, 1);
        t.close();
        const QByteArray after = DbfTest::readAll(path);
        // Two of the four count bytes are enough here, as the count is at most 46.
        const int count = quint8(after[4]) | quint8(after[5]) << 8;
        EXPECT_EQ(count, kept ? 46 : 6);
        EXPECT_EQ(after[14], 0); // no transaction left open
        const int hl = quint8(after[8]) | quint8(after[9]) << 8;
        const int rl = quint8(after[10]) | quint8(after[11]) << 8;
        // Header, counted rows and one end mark must make up the whole file. Rows left behind by a
        // killed batch would make it longer.
        EXPECT_EQ(after.size(), hl + count * rl + 1);
        t.open();
        EXPECT_EQ(t.recordCount(), count);
    }
}

TEST(DbfStorage, TypedReadersGiveExactValuesWithoutConversions)
{
    TempDir dir;
    const QString path = dir.file("tipus.dbf");
    DbfTable::createTable(path, {field("N2", FieldType::Numeric, 12, 2), field("N3", FieldType::Numeric, 12, 3),
                                 field("N0", FieldType::Numeric, 10, 0), field("I", FieldType::Integer),
                                 field("D", FieldType::Date), field("C", FieldType::Character, 12)});
    // One row as raw field text, followed by the values the readers must give. The hundredths need
    // 64 bits: 99999999.99 becomes 9999999999.
    struct Case
    {
        const char* n2;
        const char* n3;
        const char* n0;
        qint64 i;
        const char* d;
        const char* c;
        qint64 hundredths2, hundredths3, int0;
    };
    // written as raw field bytes, as other programs leave them
    const Case cases[] = {
        {"     1234.56", "       1.005", "        42", 7, "20260131", "Árvíztűrő", 123456, 101, 42},
        {"       -0.05", "      -1.234", "       -42", -7, "00000000", "  x  ", -5, -123, -42},
        {"          12", "     0.004  ", "    999999", 0, "        ", "", 1200, 0, 999999},
        {"            ", "            ", "          ", 2147483647, "19991231", "tükör", 0, 0, 0},
        {" 99999999.99", "-99999999.99", "-999999999", -2147483647, "20000229", "ŐŰ", 9999999999, -9999999999, -999999999},
    };
    {
        // Appends blank rows through the table so that the header, count and end mark are valid;
        // only the field bytes are overwritten afterwards.
        DbfTable t;
        t.setTableName(path);
        t.open();
        for (const Case& c : cases) {
            t.append();
            t.post();
            (void)c;
        }
    }
    QByteArray bytes = DbfTest::readAll(path);
    const int hl = quint8(bytes[8]) | quint8(bytes[9]) << 8;
    const int rl = quint8(bytes[10]) | quint8(bytes[11]) << 8;
    for (int r = 0; r < int(std::size(cases)); ++r) {
        char* rec = bytes.data() + hl + r * rl;
        const Case& c = cases[r];
        // Byte 0 of a record is the deletion flag, so fields begin at 1. Adding up the widths 12,
        // 12, 10, 4 and 8 gives the offsets 13, 25, 35, 39 and 47 used below.
        std::memcpy(rec + 1, c.n2, 12);
        std::memcpy(rec + 13, c.n3, 12);
        std::memcpy(rec + 25, c.n0, 10);
        const qint32 i = qint32(c.i);
        std::memcpy(rec + 35, &i, 4);
        std::memcpy(rec + 39, c.d, 8);
        // In Cp1250 each letter takes one byte, so the nine letters of the first text fit the
        // field. In UTF-8 the same text takes 13 bytes, one more than the field holds.
        QByteArray text = Cp1250::encode(QString::fromUtf8(c.c));
        text.resize(12, ' ');
        std::memcpy(rec + 47, text.constData(), 12);
    }
    DbfTest::writeAll(path, bytes);
    DbfTable t;
    t.setTableName(path);
    t.open();
    int r = 0;
    for (t.first(); !t.eof(); t.next(), ++r) {
        const Case& c = cases[r];
        SCOPED_TRACE(r);
        EXPECT_EQ(t.fieldByName("N2").asHundredths(), c.hundredths2);
        EXPECT_EQ(t.fieldByName("N3").asHundredths(), c.hundredths3);
        EXPECT_EQ(t.fieldByName("N0").asInt64(), c.int0);
        EXPECT_EQ(t.fieldByName("I").asInt64(), c.i);
        EXPECT_EQ(t.fieldByName("I").asHundredths(), c.i * 100);
        // Zeros and blanks do not parse and give an invalid QDate. Two invalid dates compare
        // equal, so the same check covers the empty dates.
        const QDate d = QDate::fromString(QString::fromLatin1(c.d), QStringLiteral("yyyyMMdd"));
        EXPECT_EQ(t.fieldByName("D").dateValue(), d);
        EXPECT_EQ(t.fieldByName("D").dateValue(), t.fieldByName("D").asDate());
        const QByteArray raw = Cp1250::encode(QString::fromUtf8(c.c));
        // Only trailing spaces are padding. For the text with an x in the middle, the two leading
        // spaces must still be there.
        QByteArray trimmed = raw;
        while (trimmed.endsWith(' '))
            trimmed.chop(1);
        EXPECT_EQ(t.fieldByName("C").rawBytes(), QByteArrayView(trimmed));
        EXPECT_EQ(Cp1250::decode(t.fieldByName("C").rawBytes().data(), int(t.fieldByName("C").rawBytes().size())),
                  t.fieldByName("C").asString());
        // the slow readers agree where they are exact
        if (!t.fieldByName("N2").isNull()) {
            EXPECT_EQ(qRound64(t.fieldByName("N2").asFloat() * 100), c.hundredths2);
        }
    }
    // Without this check, a walk that ended early would pass with some rows never compared.
    EXPECT_EQ(r, int(std::size(cases)));
}

// A table opened in record order finds its rows as the cursor goes: every
// position, jump and change must land where a cursor that had looked at every
// row would land, whatever stretch of deleted rows lies ahead of it.
TEST_F(TinyBlocks, RecordOrderFoundAsTheCursorGoesMatchesTheLiveRows)
{
    const QString path = dir.file("lusta.dbf");
    const int rows = 700;
    // A pattern of deleted rows, given as a test on the zero-based record number. The lambdas can
    // use rows without capturing it because it is a constant known at compile time.
    struct Case
    {
        const char* name;
        std::function<bool(int)> deleted;
    };
    const Case cases[] = {
        {"none deleted", [](int) { return false; }},
        {"the first 300 deleted", [](int r) { return r < 300; }},
        {"the last 300 deleted", [](int r) { return r >= rows - 300; }},
        {"every other deleted", [](int r) { return r % 2 == 1; }},
        {"a long stretch in the middle", [](int r) { return r >= 200 && r < 560; }},
        {"a lone first row, then a long stretch", [](int r) { return r >= 1 && r < 600; }},
        {"all but one deleted", [](int r) { return r != 611; }},
        {"all deleted", [](int) { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DbfTable::createTable(path, peopleLayout());
        QList<int> live;
        {
            DbfTable t;
            t.setTableName(path);
            t.open();
            t.beginBatch();
            for (int r = 0; r < rows; ++r) {
                t.append();
                t.fieldByName("KOD").setAsString(QString::number(r));
                t.post();
            }
            t.commitBatch();
            // Rows are deleted after the batch is committed, and the record numbers that stay live
            // are noted as the expected view. A delete leaves its record in the file, so r keeps
            // pointing at the same row.
            for (int r = 0; r < rows; ++r) {
                if (c.deleted(r)) {
                    t.gotoBookmark(r);
                    t.deleteRecord();
                } else {
                    live << r;
                }
            }
        }
        const int n = int(live.size());
        // Gives a newly opened cursor, so that a check does not profit from rows an earlier check
        // has already found.
        auto opened = [&](const QString& filter = QString()) {
            auto t = std::make_unique<DbfTable>();
            t->setTableName(path);
            if (!filter.isEmpty()) {
                t->setFilter(filter);
                t->setFiltered(true);
            }
            t->open();
            return t;
        };
        {
            auto t = opened();
            EXPECT_EQ(t->isEmpty(), n == 0);
            EXPECT_EQ(t->eof(), n == 0);
            EXPECT_EQ(recordOrder(*t), live);
            EXPECT_EQ(t->recordCount(), n);
        }
        if (n == 0)
            continue;
        // positions asked for before anything else was read
        for (int k : {n - 1, 0, n / 2}) {
            auto t = opened();
            t->setRecNo(k + 1);
            EXPECT_EQ(t->physicalRecNo(), live[k]) << k;
            auto u = opened();
            // displayText takes a zero-based row of the view, unlike setRecNo. Row n is just past
            // the end and gives an empty string.
            EXPECT_EQ(u->displayText(k, 0), QString::number(live[k])) << k;
            EXPECT_EQ(u->displayText(n, 0), QString()) << k;
            auto v = opened();
            EXPECT_EQ(v->moveBy(k), k);
            EXPECT_EQ(v->physicalRecNo(), live[k]) << k;
            // moveBy returns how many rows it really moved. With 400 live rows and the cursor at
            // 200, asking for 400 more moves 199 and leaves it at eof.
            EXPECT_EQ(v->moveBy(n), n - 1 - k);
            EXPECT_TRUE(v->eof());
            auto w = opened();
            w->gotoBookmark(live[k]);
            // The bookmark names a record, but recNo is its place among the live rows. The cursor
            // therefore has to know how many rows before it are deleted.
            EXPECT_EQ(w->recNo(), k + 1) << k;
            w->next();
            if (k + 1 < n)
                EXPECT_EQ(w->physicalRecNo(), live[k + 1]) << k;
            else
                EXPECT_TRUE(w->eof());
            auto x = opened();
            EXPECT_TRUE(x->locate(QStringLiteral("KOD"), QString::number(live[k]))) << k;
            EXPECT_EQ(x->recNo(), k + 1) << k;
            // A search without a match has to go through the remaining rows before it can answer
            // false.
            EXPECT_FALSE(x->locate(QStringLiteral("KOD"), QStringLiteral("nincs ilyen")));
        }
        {
            auto t = opened();
            t->last();
            EXPECT_EQ(t->physicalRecNo(), live.last());
            t->prior();
            // With only one live row, prior has nowhere to go and the cursor stays on it, which
            // the lower bound of 0 expresses.
            EXPECT_EQ(t->physicalRecNo(), live[std::max(0, n - 2)]);
        }
        {
            // a filter is evaluated as the rows are found as well
            auto t = opened(QStringLiteral("KOD > '6'"));
            QList<int> wanted;
            for (int r : live)
                if (QString::number(r) > QStringLiteral("6"))
                    wanted << r;
            EXPECT_EQ(recordOrder(*t), wanted);
        }
        {
            // a delete moves to the next live row, which may lie beyond what was read
            auto t = opened();
            t->first();
            t->deleteRecord();
            // After the delete the cursor stands on the next live row. In the case with a lone
            // first row that is record 600, behind 599 deleted ones; with no row left it is at
            // eof.
            EXPECT_EQ(t->eof() ? -1 : t->physicalRecNo(), n > 1 ? live[1] : -1);
            live.removeFirst();
            // an edit and an append while the view is still being found
            auto u = opened();
            if (!live.isEmpty()) {
                u->gotoBookmark(live.last());
                u->edit();
                u->fieldByName("NEV").setAsString(QStringLiteral("átírva"));
                u->post();
            }
            u->first();
            u->append();
            u->fieldByName("KOD").setAsString(QStringLiteral("új"));
            u->post();
            // The new record follows the 700 already in the file, deleted or not, so its number is
            // rows even when the view was empty.
            EXPECT_EQ(u->physicalRecNo(), rows);
            live << rows;
            EXPECT_EQ(recordOrder(*u), live);
            // The cursor t was opened before u changed anything, and it must still show the row u
            // appended.
            EXPECT_EQ(recordOrder(*t), live);
            EXPECT_EQ(u->recordCount(), int(live.size()));
        }
    }
}

// A cursor walking a tag reads the rows ahead in batches: what it reads must
// be the rows of its view, with every change made meanwhile through any cursor
// of the process, and the uncommitted rows of a batch.
TEST_F(TinyBlocks, RowsReadAheadInTagOrderAreTheViewsRowsAsTheyStand)
{
    // Five rows at a time make the walk below refill its batch many times within 150 rows.
    DbfFile::setReadAheadRows(5);
    const QString path = dir.file("elore.dbf");
    const IndexDef tag{QStringLiteral("KOD"), {QStringLiteral("KOD")}, IndexDef::NoOption};
    DbfTable::createTable(path, peopleLayout(), {tag});
    std::mt19937 rnd(3);
    QStringList codes; // by record number
    DbfTable w;
    w.setTableName(path);
    w.setIndexName(QStringLiteral("KOD"));
    w.open();
    for (int r = 0; r < 150; ++r) {
        codes << QString::number(rnd() % 40);
        w.append();
        w.fieldByName("KOD").setAsString(codes.last());
        w.fieldByName("NEV").setAsString(QStringLiteral("név %1").arg(r));
        w.fieldByName("MEGJ").setAsString(QStringLiteral("jegyzet %1").arg(r));
        w.post();
    }
    // Rebuilds the tag order from the test's own list. Codes sort as text, so 10 comes before 2.
    // The stable sort keeps rows with the same code in record order, which matters because 150
    // rows share at most 40 codes.
    auto expectedOrder = [&] {
        QList<int> order;
        for (int r = 0; r < codes.size(); ++r)
            order << r;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return codes[a] < codes[b]; });
        return order;
    };
    // This cursor has no index and a position of its own, so it can change rows without moving the
    // walker.
    DbfTable other;
    other.setTableName(path);
    other.open();
    // One walk over the whole tag, with the kind of change made around it. Names changed in one
    // walk carry over to the next.
    struct Step
    {
        const char* name;
        bool inBatch;   // rows appended in an open batch are walked too
        bool editAhead; // another cursor changes a row the walker has read ahead
    };
    const Step steps[] = {{"plain walk", false, false}, {"edits ahead", false, true}, {"inside a batch", true, false}};
    QHash<int, QString> names; // by record number, as the table should hold them
    for (int r = 0; r < codes.size(); ++r)
        names.insert(r, QStringLiteral("név %1").arg(r));
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.inBatch) {
            other.beginBatch();
            for (int i = 0; i < 12; ++i) {
                const int r = int(codes.size());
                codes << QString::number(rnd() % 40);
                names.insert(r, QStringLiteral("köteg %1").arg(r));
                other.append();
                other.fieldByName("KOD").setAsString(codes.last());
                other.fieldByName("NEV").setAsString(names[r]);
                other.post();
            }
        }
        // Computed once per walk. It stays right throughout because the changes made on the way
        // touch NEV and never the key.
        const QList<int> order = expectedOrder();
        QList<int> walked;
        int step = 0;
        for (w.first(); !w.eof(); w.next(), ++step) {
            const int r = w.physicalRecNo();
            walked << r;
            // Happens at steps 3, 10, 17 and so on. The bound leaves it out near the end, where no
            // row lies three places ahead.
            if (s.editAhead && step % 7 == 3 && step + 3 < order.size()) {
                // a row a few places ahead: already in the walker's batch
                const int ahead = order[step + 3];
                other.gotoBookmark(ahead);
                other.edit();
                names[ahead] = QStringLiteral("átírva %1").arg(ahead);
                other.fieldByName("NEV").setAsString(names[ahead]);
                other.post();
            }
            if (s.editAhead && step % 5 == 2) {
                // the walker's own change to a row it read ahead
                w.edit();
                names[r] = QStringLiteral("saját %1").arg(r);
                w.fieldByName("NEV").setAsString(names[r]);
                w.post();
            }
            // Compared after the changes of this step, so the walker must also show its own post
            // on the row it stands on.
            EXPECT_EQ(w.fieldByName("NEV").asString(), names.value(r)) << "record " << r;
            EXPECT_EQ(w.fieldByName("KOD").asString(), codes[r]) << "record " << r;
        }
        EXPECT_EQ(walked, order);
        // Committed only after the walk, so the walk saw the twelve new rows while they were still
        // uncommitted.
        if (s.inBatch)
            other.commitBatch();
    }
    // The fixture's TearDown does not reset this setting, so the test does it itself.
    DbfFile::setReadAheadRows(0);
}

// Pack writes the packed table beside the old one row by row (several
// megabytes here, so rows and memos cross the writer's chunks) and switches it
// in; a pack that fails on the way leaves the table as it was.
TEST(DbfStorage, APackStreamedBesideTheTableKeepsMemosAndLeavesTheTableWhenItFails)
{
    TempDir dir;
    const QString path = dir.file("csomag.dbf");
    const QString memoPath = dir.file("csomag.dbt");
    DbfTable::createTable(path, {field("ID", FieldType::Character, 8), field("PAD", FieldType::Character, 250),
                                 field("MEGJ", FieldType::Memo)});
    const int rows = 9000;
    // The memo depends on the ID alone, so the check can work it out again without storing it. One
    // row in four has none, and the others repeat their text 1 to 70 times so that lengths vary.
    auto memoFor = [](int id) {
        return id % 4 == 0 ? QString() : QStringLiteral("%1. jegyzet ő ").arg(id).repeated(1 + id % 70);
    };
    {
        DbfTable t;
        t.setTableName(path);
        t.open();
        t.beginBatch();
        for (int id = 0; id < rows; ++id) {
            t.append();
            t.fieldByName("ID").setAsString(QString::number(id));
            t.fieldByName("PAD").setAsString(QStringLiteral("sor %1").arg(id));
            t.fieldByName("MEGJ").setAsString(memoFor(id));
            t.post();
        }
        t.commitBatch();
        // Deletes the IDs divisible by three: 3000 of 9000 rows, which is what (rows + 2) / 3
        // gives, leaving 6000.
        for (int id = 0; id < rows; id += 3) {
            t.gotoBookmark(id);
            t.deleteRecord();
        }
    }
    // Compares the live rows with the IDs that were not deleted. Mismatches are counted and
    // reported once, not thousands of times. The file itself must hold 6000 rows after a pack and
    // 9000 without one.
    auto check = [&](bool packed) {
        DbfTable t;
        t.setTableName(path);
        t.open();
        int id = 0, seen = 0, bad = 0;
        for (t.first(); !t.eof(); t.next(), ++seen) {
            while (id % 3 == 0)
                ++id;
            if (t.fieldByName("ID").asString() != QString::number(id) || t.fieldByName("MEGJ").asString() != memoFor(id))
                ++bad;
            ++id;
        }
        EXPECT_EQ(seen, rows - (rows + 2) / 3);
        EXPECT_EQ(bad, 0);
        EXPECT_EQ(physicalRowsOf(path), packed ? seen : rows);
    };
    const QByteArray dbfBefore = DbfTest::readAll(path);
    const QByteArray memoBefore = DbfTest::readAll(memoPath);
    ASSERT_GT(dbfBefore.size(), 2 * 1024 * 1024);
    ASSERT_GT(memoBefore.size(), 2 * 1024 * 1024);
    // a failure after rows and memos were written beside: nothing changes, nothing is left
    for (int failAt : {1, 2}) {
        SCOPED_TRACE(failAt);
        // The hook throws from inside the pack at the chosen step, standing in for a full disk. It
        // is static and is cleared again right after the pack, so that the later pack can run
        // through.
        TableImage::setSwitchStepHook([failAt](int step) {
            if (step == failAt)
                throw DbfError(QStringLiteral("betelt a lemez"));
        });
        DbfTable t;
        t.setTableName(path);
        t.setExclusive(true);
        t.open();
        EXPECT_THROW(t.pack(), DbfError);
        TableImage::setSwitchStepHook(nullptr);
        EXPECT_EQ(t.recordCount(), rows - (rows + 2) / 3); // the cursor goes on over the old table
        t.close();
        EXPECT_EQ(DbfTest::readAll(path), dbfBefore);
        EXPECT_EQ(DbfTest::readAll(memoPath), memoBefore);
        // Only the table and its memo file may remain. A third entry would be a file left over
        // from the broken pack.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << QDir(dir.path()).entryList(QDir::Files).join(' ').toStdString();
        check(false);
    }
    {
        DbfTable t;
        t.setTableName(path);
        t.setExclusive(true);
        t.open();
        t.pack();
        EXPECT_EQ(t.recordCount(), rows - (rows + 2) / 3);
    }
    check(true);
    // The memos of the deleted rows are not carried over, so the memo file has to shrink as well.
    EXPECT_LT(QFileInfo(memoPath).size(), memoBefore.size());
}

// Outside a batch every post reaches the kernel at once: another reader of the
// file (another program) sees the row, the end mark and the header's count
// while the table is still open.
TEST(DbfStorage, EveryPostIsSeenAtOnceByAnotherReaderOfTheFile)
{
    TempDir dir;
    const QString path = dir.file("azonnal.dbf");
    DbfTable::createTable(path, {field("KOD", FieldType::Character, 6)});
    DbfTable t;
    t.setTableName(path);
    t.open();
    for (int n = 1; n <= 3; ++n) {
        t.append();
        t.fieldByName("KOD").setAsString(QStringLiteral("k%1").arg(n));
        t.post();
        // Read while t is still open and without closing or flushing it, so the row must have been
        // written by post itself.
        const QByteArray b = DbfTest::readAll(path); // a descriptor of its own
        const int count = quint8(b[4]) | quint8(b[5]) << 8 | quint8(b[6]) << 16 | quint8(b[7]) << 24;
        const int hl = quint8(b[8]) | quint8(b[9]) << 8;
        EXPECT_EQ(count, n);
        // A record is the deletion flag and six characters, 7 bytes. After the third post the file
        // is the header, 21 bytes of rows and the end mark.
        EXPECT_EQ(b.size(), hl + n * 7 + 1);
        EXPECT_EQ(b.mid(hl + (n - 1) * 7 + 1, 2), QByteArray("k") + QByteArray::number(n));
        EXPECT_EQ(b.back(), '\x1A');
    }
    // and a change of an existing row
    t.first();
    t.edit();
    t.fieldByName("KOD").setAsString(QStringLiteral("első"));
    t.post();
    const QByteArray b = DbfTest::readAll(path);
    const int hl = quint8(b[8]) | quint8(b[9]) << 8;
    // The word takes four bytes in Cp1250, one per letter. The extra 1 in the offset skips the
    // deletion flag of the first row.
    EXPECT_EQ(b.mid(hl + 1, 4), Cp1250::encode(QStringLiteral("első")));
}

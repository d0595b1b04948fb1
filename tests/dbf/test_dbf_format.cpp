// The file format: what we write reads back intact, other dBase readers open
// our files, and we read the variants other writers leave behind.
#include "DbfTestSupport.h"
#include "common/TempDir.h"

#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using DbfTest::field;

namespace {
// Most tests write a table through DbfTable, then check it from outside the object that wrote it:
// through a fresh open, the raw bytes or the dbfread library in Python. That way a mistake shared
// by writer and reader can still show. everyType and appendRow belong together, since the second
// addresses the first's fields by name. Variants that DbfTable does not write itself are built or
// patched as byte arrays and then opened like normal tables. Tests work in a TempDir of their own,
// and writing tables are closed or out of scope before the bytes are inspected.
const QString kAccents = QStringLiteral("ÁÉÍÓÖŐÚÜŰáéíóöőúüű");

// NEV is 30 wide on purpose: the 18 letters of kAccents fit as one byte each, but would not fit as
// the 36 bytes they take in UTF-8.
QList<FieldDef> everyType()
{
    return {field("NEV", FieldType::Character, 30),      field("OSSZEG", FieldType::Numeric, 12, 2),
            field("ARANY", FieldType::Float, 10, 3),     field("DATUM", FieldType::Date),
            field("KESZ", FieldType::Logical),           field("MEGJ", FieldType::Memo),
            field("DARAB", FieldType::Integer)};
}

// Needs an open table with the fields of everyType. The row stays current after post, so a
// deleteRecord straight after hits this row. Every field gets a value, so rows with null fields
// have to be appended by hand.
void appendRow(DbfTable& t, const QString& nev, double osszeg, double arany, QDate datum, bool kesz,
               const QString& megj, qint64 darab)
{
    t.append();
    t.fieldByName("NEV").setAsString(nev);
    t.fieldByName("OSSZEG").setAsFloat(osszeg);
    t.fieldByName("ARANY").setAsFloat(arany);
    t.fieldByName("DATUM").setAsDate(datum);
    t.fieldByName("KESZ").setAsBoolean(kesz);
    t.fieldByName("MEGJ").setAsString(megj);
    t.fieldByName("DARAB").setAsInteger(darab);
    t.post();
}
} // namespace

// The three rows cover a fully filled record, one with only NEV set, and one with edge values. The
// second scope opens a new object, so values must come from the file.
TEST(DbfFormat, EveryFieldTypeRoundTripsThroughTheFile)
{
    TempDir dir;
    const QString path = dir.file("minden.dbf");
    DbfTable::createTable(path, everyType());
    {
        DbfTable t;
        t.setTableName(path);
        t.open();
        // 0.125 is exact both in three decimals and in binary, so the later comparison of doubles
        // is not upset by rounding.
        appendRow(t, kAccents, -1234.5, 0.125, QDate(2026, 1, 31), true, QStringLiteral("első sor\nmásodik ő"), -7);
        t.append();
        t.fieldByName("NEV").setAsString(QStringLiteral("üres"));
        t.post();
        // The long memo needs several 512-byte blocks, and 2147483647 is the largest value a
        // signed 32-bit integer holds.
        appendRow(t, QStringLiteral("  bal szóköz"), 0, 3, QDate(1999, 12, 1), false, QString(2000, QLatin1Char('x')), 2147483647);
    }
    DbfTable t;
    t.setTableName(path);
    t.open();
    ASSERT_EQ(t.recordCount(), 3);
    // No first() is called: open already stands on the first record.
    EXPECT_EQ(t.fieldByName("NEV").asString(), kAccents);
    EXPECT_DOUBLE_EQ(t.fieldByName("OSSZEG").asFloat(), -1234.5);
    // The field has two decimals, but asString drops the trailing zero of -1234.50.
    EXPECT_EQ(t.fieldByName("OSSZEG").asString(), QStringLiteral("-1234.5"));
    EXPECT_DOUBLE_EQ(t.fieldByName("ARANY").asFloat(), 0.125);
    EXPECT_EQ(t.fieldByName("DATUM").asDate(), QDate(2026, 1, 31));
    EXPECT_EQ(t.fieldByName("DATUM").asString(), QStringLiteral("2026.01.31."));
    EXPECT_TRUE(t.fieldByName("KESZ").asBoolean());
    EXPECT_EQ(t.fieldByName("MEGJ").asString(), QStringLiteral("első sor\nmásodik ő"));
    EXPECT_EQ(t.fieldByName("DARAB").asInteger(), -7);

    t.next();
    EXPECT_EQ(t.fieldByName("NEV").asString(), QStringLiteral("üres"));
    // DARAB is not in this list, so nothing is promised here about an integer field left unset.
    for (const char* name : {"OSSZEG", "ARANY", "DATUM", "KESZ", "MEGJ"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(t.fieldByName(name).isNull());
        EXPECT_EQ(t.fieldByName(name).asString(), QString());
    }
    // A null amount reads as zero, so only isNull tells it from a stored 0. A null date reads as
    // an invalid QDate.
    EXPECT_EQ(t.fieldByName("OSSZEG").asFloat(), 0.0);
    EXPECT_FALSE(t.fieldByName("DATUM").asDate().isValid());

    t.next();
    EXPECT_EQ(t.fieldByName("NEV").asString(), QStringLiteral("  bal szóköz")); // only trailing blanks go
    EXPECT_FALSE(t.fieldByName("KESZ").asBoolean());
    // A stored false must stay distinct from an unset logical field, which row two reported as
    // null.
    EXPECT_FALSE(t.fieldByName("KESZ").isNull());
    EXPECT_EQ(t.fieldByName("MEGJ").asString().size(), 2000);
    EXPECT_EQ(t.fieldByName("DARAB").asInteger(), 2147483647);
    t.next();
    EXPECT_TRUE(t.eof());
}

TEST(DbfFormat, HeaderAndTextBytesAreDBaseWithCodePage1250)
{
    TempDir dir;
    const QString path = dir.file("fej.dbf");
    DbfTable::createTable(path, {field("NEV", FieldType::Character, 10), field("M", FieldType::Memo)});
    DbfTable t;
    t.setTableName(path);
    t.open();
    t.append();
    t.fieldByName("NEV").setAsString(QStringLiteral("Bőr"));
    t.fieldByName("M").setAsString(QStringLiteral("ű"));
    t.post();
    // Closed before the raw bytes are read, so that header, records and memo are checked in their
    // final state.
    t.close();

    const QByteArray dbf = DbfTest::readAll(path);
    EXPECT_EQ(quint8(dbf[0]), 0x83);         // dBase III with memo
    EXPECT_EQ(quint8(dbf[29]), 0xC8);        // language driver: code page 1250
    EXPECT_EQ(quint8(dbf[4]), 1);            // record count
    // The length is a 16-bit number, low byte first. With two fields it is 32 + 64 + 1 = 97, and
    // the first record starts at that offset.
    const int headerLength = quint8(dbf[8]) | quint8(dbf[9]) << 8;
    EXPECT_EQ(headerLength, 32 + 2 * 32 + 1);
    EXPECT_EQ(dbf[headerLength - 1], '\x0D');
    // Eleven bytes are the blank that marks a live row plus the ten of NEV, padded on the right
    // with blanks.
    EXPECT_EQ(dbf.mid(headerLength, 11), QByteArray(" B\xF5r       ", 11)); // ő is 0xF5
    EXPECT_EQ(dbf.back(), '\x1A');

    const QByteArray dbt = DbfTest::readAll(dir.file("fej.dbt"));
    // One 512-byte header block and one memo block. Blocks 0 and 1 are then in use, which makes 2
    // the next free one.
    ASSERT_EQ(dbt.size(), 1024);
    EXPECT_EQ(dbt.mid(512, 3), QByteArray("\xFB\x1A\x1A", 3)); // ű is 0xFB, then the end mark
    EXPECT_EQ(quint8(dbt[0]), 2);                              // next free block
}

TEST(DbfFormat, PythonDbfreadReadsOurTableWithAccentsMemosAndDeletedRows)
{
    if (!DbfTest::haveDbfread())
        GTEST_SKIP() << "python3-dbfread is not installed";
    TempDir dir;
    const QString path = dir.file("python.dbf");
    DbfTable::createTable(path, everyType());
    {
        DbfTable t;
        t.setTableName(path);
        t.open();
        appendRow(t, kAccents, 1500.25, 1.5, QDate(2026, 3, 15), true, kAccents + QStringLiteral("\nmemo"), 42);
        appendRow(t, QStringLiteral("törölt"), 1, 1, QDate(2026, 1, 1), false, QStringLiteral("x"), 1);
        // Marks the row just posted. It lies between two live rows, so a reader has to step over
        // it rather than stop at it.
        t.deleteRecord();
        appendRow(t, QStringLiteral("harmadik"), -2, 0, QDate(2000, 2, 29), false, QString(), 0);
    }
    // Dates become ISO text because json cannot write them. json.dumps escapes non-ASCII letters
    // by default, so the accents get through the pipe whatever the console encoding is.
    const QString script = QStringLiteral(
        "import sys, json, dbfread\n"
        "t = dbfread.DBF(sys.argv[1])\n"
        "rows = [{k: (v.isoformat() if hasattr(v, 'isoformat') else v) for k, v in r.items()} for r in t]\n"
        "print(json.dumps({'encoding': t.encoding, 'rows': rows}))\n");
    // Starts as a failure, so a run that never sets it cannot pass the check below.
    int rc = -1;
    const QString out = DbfTest::python(script, {path}, &rc);
    ASSERT_EQ(rc, 0) << out.toStdString();
    const QJsonObject doc = QJsonDocument::fromJson(out.toUtf8()).object();
    // The script names no encoding, so dbfread has to derive it from the header.
    EXPECT_EQ(doc["encoding"].toString(), QStringLiteral("cp1250"));
    const QJsonArray rows = doc["rows"].toArray();
    ASSERT_EQ(rows.size(), 2); // the deleted row is not delivered
    const QJsonObject r0 = rows[0].toObject();
    EXPECT_EQ(r0["NEV"].toString(), kAccents);
    EXPECT_DOUBLE_EQ(r0["OSSZEG"].toDouble(), 1500.25);
    EXPECT_DOUBLE_EQ(r0["ARANY"].toDouble(), 1.5);
    EXPECT_EQ(r0["DATUM"].toString(), QStringLiteral("2026-03-15"));
    EXPECT_TRUE(r0["KESZ"].toBool());
    EXPECT_EQ(r0["MEGJ"].toString(), kAccents + QStringLiteral("\nmemo"));
    EXPECT_EQ(r0["DARAB"].toInt(), 42);
    const QJsonObject r1 = rows[1].toObject();
    EXPECT_EQ(r1["NEV"].toString(), QStringLiteral("harmadik"));
    EXPECT_EQ(r1["DATUM"].toString(), QStringLiteral("2000-02-29"));
}

namespace {
// A dBase IV table (0x8B) with a memo file of 64-byte blocks, made by hand.
void writeDBase4Table(const QString& dbfPath, const QString& dbtPath, const QByteArray& memo)
{
    // Zero filling supplies all bytes not set below. The length of 97 fits in the single byte
    // h[8]; from seven fields on (257) h[9] would be needed too.
    QByteArray h(32 + 2 * 32 + 1, '\0');
    h[0] = char(0x8B);
    h[4] = 1;
    h[8] = char(h.size());
    // Record length: the deletion flag, KOD and the ten-character memo reference.
    h[10] = 1 + 5 + 10;
    h[29] = char(0xC8);
    // Copies the name without its ending zero and relies on the zero filling for it. A name may
    // have at most ten letters, or it would run into the type byte at offset 11.
    auto fieldDesc = [&](int i, const char* name, char type, int len) {
        char* d = h.data() + 32 + 32 * i;
        std::memcpy(d, name, std::strlen(name));
        d[11] = type;
        d[16] = char(len);
    };
    fieldDesc(0, "KOD", 'C', 5);
    fieldDesc(1, "SZOVEG", 'M', 10);
    h[h.size() - 1] = 0x0D;
    // The memo reference is a block number as right-aligned text. Block 1 starts at byte 64 of the
    // memo file.
    QByteArray dbf = h + QByteArray(" AB12 ") + QByteArray("         1") + '\x1A';
    ASSERT_EQ(dbf.size(), h.size() + 16 + 1);
    DbfTest::writeAll(dbfPath, dbf);

    QByteArray dbt(64, '\0');
    // Block 0 is the header and the memo takes blocks 1 and 2.
    dbt[0] = 3;  // next free block
    dbt[20] = 64; // block size
    QByteArray block("\xFF\xFF\x08\x00", 4);
    // The stated length includes the 8-byte block head: the 88-byte memo used below gives 96. Only
    // the low two bytes are computed.
    const quint32 len = quint32(memo.size() + 8);
    block += char(len & 0xFF);
    block += char((len >> 8) & 0xFF);
    block += char(0);
    block += char(0);
    block += memo;
    // Fills up to two whole blocks. A memo over 120 bytes would be cut here, so longer ones need a
    // larger size and a higher next free block.
    block.resize(128, '\0');
    DbfTest::writeAll(dbtPath, dbt + block);
}
} // namespace

TEST(DbfFormat, ReadsAndExtendsADBase4MemoFile)
{
    TempDir dir;
    const QString path = dir.file("d4.dbf");
    // longer than one 64-byte block, with cp1250 accents (0xF5 = ő)
    const QByteArray memo = QByteArray("Hossz\xFA sz\xF6veg, amely ") + QByteArray(60, 'y') + QByteArray(" v\xE9ge \xF5");
    writeDBase4Table(path, dir.file("d4.dbt"), memo);
    DbfTable t;
    t.setTableName(path);
    t.open();
    ASSERT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.fieldByName("KOD").asString(), QStringLiteral("AB12"));
    // The text must end after its 88 bytes and take in none of the zeros that fill the second
    // block.
    EXPECT_EQ(t.fieldByName("SZOVEG").asString(),
              QStringLiteral("Hosszú szöveg, amely ") + QString(60, QLatin1Char('y')) + QStringLiteral(" vége ő"));

    // a new memo goes into the same file in the same layout
    t.append();
    t.fieldByName("KOD").setAsString(QStringLiteral("X"));
    t.fieldByName("SZOVEG").setAsString(QStringLiteral("új ű"));
    t.post();
    t.close();
    // Reopening makes both memos come from the disk. The old one is read again as well, since the
    // new blocks must not have overwritten it.
    t.open();
    t.last();
    EXPECT_EQ(t.fieldByName("SZOVEG").asString(), QStringLiteral("új ű"));
    t.first();
    EXPECT_TRUE(t.fieldByName("SZOVEG").asString().endsWith(QStringLiteral("vége ő")));
}

// Each case patches a fresh copy of the same good three-row file, so no case inherits the changes
// or the appended row of the one before.
TEST(DbfFormat, FileLengthAndStatedHeaderLengthWinOverTheHeaderCount)
{
    TempDir dir;
    const QString path = dir.file("szam.dbf");
    DbfTable::createTable(path, {field("KOD", FieldType::Character, 4)});
    {
        DbfTable t;
        t.setTableName(path);
        t.open();
        for (const char* k : {"A", "B", "C"}) {
            t.append();
            t.fieldByName("KOD").setAsString(QString::fromLatin1(k));
            t.post();
        }
    }
    const QByteArray original = DbfTest::readAll(path);
    struct Case
    {
        const char* name;
        // Goes into the lowest byte of the record count only, so it must stay below 256.
        int statedCount;
        int headerPadding; // extra bytes some writers leave after the field list
        bool codePageZero;
    };
    // The padded header grows from 65 to 328 bytes, stored as 0x48 0x01, so a reader that used the
    // low byte alone would go wrong.
    const Case cases[] = {{"count too small", 1, 0, false},
                          {"count too large", 250, 0, false},
                          {"padded header", 3, 263, false},
                          {"code page byte 0", 3, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = original;
        bytes[4] = char(c.statedCount);
        const int hl = quint8(bytes[8]) | quint8(bytes[9]) << 8;
        if (c.headerPadding) {
            // The padding goes in after the 0x0D end mark. Records must therefore be sought at the
            // stated header length, not right behind the mark.
            bytes.insert(hl, QByteArray(c.headerPadding, '\0'));
            const int nhl = hl + c.headerPadding;
            bytes[8] = char(nhl & 0xFF);
            bytes[9] = char(nhl >> 8);
        }
        if (c.codePageZero)
            bytes[29] = 0;
        DbfTest::writeAll(path, bytes);
        DbfTable t;
        t.setTableName(path);
        if (c.statedCount > 3) {
            // rows the header counts and the file lacks were lost: no silent shorter table
            EXPECT_THROW(t.open(), DbfError);
            // A refused open must leave the file exactly as it was, with the count uncorrected.
            EXPECT_EQ(DbfTest::readAll(path), bytes);
            continue;
        }
        t.open();
        ASSERT_EQ(t.recordCount(), 3);
        QStringList keys;
        for (t.first(); !t.eof(); t.next())
            keys << t.fieldByName("KOD").asString();
        EXPECT_EQ(keys, (QStringList{"A", "B", "C"}));
        // an append lands after the last real row and the count is put right
        t.append();
        // With a stated count of 1, trusting the header would put this row over B. The letter Ő is
        // not in Latin-1, so it also shows that a zero code page byte does not fall back to that.
        t.fieldByName("KOD").setAsString(QStringLiteral("Ő"));
        t.post();
        t.close();
        const QByteArray after = DbfTest::readAll(path);
        EXPECT_EQ(quint8(after[4]), 4);
        t.open();
        t.last();
        EXPECT_EQ(t.fieldByName("KOD").asString(), QStringLiteral("Ő"));
    }
}

// Four causes: no file, a file too short for a header, a header of zeros, and a table whose memo
// file is gone.
TEST(DbfFormat, DamagedOrMissingFilesRaiseErrorsNamingTheFile)
{
    TempDir dir;
    const QString missing = dir.file("nincs.dbf");
    const QString shortFile = dir.write("rovid.dbf", QByteArray("\x03\x01", 2));
    const QString badHeader = dir.write("rossz.dbf", QByteArray(64, '\0'));
    const QString memoLess = dir.file("memo.dbf");
    DbfTable::createTable(memoLess, {field("M", FieldType::Memo)});
    QFile::remove(dir.file("memo.dbt"));
    for (const QString& path : {missing, shortFile, badHeader, memoLess}) {
        SCOPED_TRACE(path.toStdString());
        DbfTable t;
        t.setTableName(path);
        try {
            t.open();
            // FAIL leaves the whole test, so the remaining paths are not tried once one of them
            // opens.
            FAIL() << "opened";
        } catch (const DbfError& e) {
            EXPECT_FALSE(e.file().isEmpty());
            // Compared with e.file() rather than path, so a lost memo file may be reported under
            // its own name.
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QFileInfo(e.file()).fileName()));
        }
        EXPECT_FALSE(t.active());
    }
}

// Text that is too long is shortened, while a number that is too wide is refused, because cutting
// digits would change the amount.
TEST(DbfFormat, ValuesAreCutOrRefusedByFieldWidth)
{
    TempDir dir;
    const QString path = dir.file("szeles.dbf");
    DbfTable::createTable(path, {field("RUTCA", FieldType::Character, 5), field("N", FieldType::Numeric, 6, 2),
                                 field("D", FieldType::Date)});
    DbfTable t;
    t.setTableName(path);
    t.open();
    t.append();
    t.fieldByName("RUTCA").setAsString(QStringLiteral("Őrház utca"));
    // Five letters fit in five bytes, as each accent takes one. The cut already shows before post.
    EXPECT_EQ(t.fieldByName("RUTCA").asString(), QStringLiteral("Őrház"));
    t.fieldByName("N").setAsFloat(999.99);
    EXPECT_THROW(t.fieldByName("N").setAsFloat(1000.5), DbfError); // "1000.50" needs 7 places
    // A refused value leaves the earlier one in the field, and the row can still be posted.
    EXPECT_DOUBLE_EQ(t.fieldByName("N").asFloat(), 999.99);
    EXPECT_THROW(t.fieldByName("N").setAsString(QStringLiteral("abc")), DbfError);
    EXPECT_THROW(t.fieldByName("D").setAsString(QStringLiteral("2026.13.40")), DbfError);
    // The closing dot is accepted, so text produced by asString can be set again.
    t.fieldByName("D").setAsString(QStringLiteral("2026.02.03."));
    EXPECT_EQ(t.fieldByName("D").asDate(), QDate(2026, 2, 3));
    t.post();
    EXPECT_THROW(t.fieldByName("NINCS"), DbfError);
}

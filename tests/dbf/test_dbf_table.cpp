// The table cursor: navigation, editing with hooks, filters, index tags,
// lookups and locks.
#include "DbfTestSupport.h"
#include "common/TempDir.h"

#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfFile.h"
#include "platform/dbf/DbfTable.h"

#include <QFile>
#include <QFileInfo>
#include <functional>
#include <QProcess>
#include <gtest/gtest.h>

using DbfTest::field;

namespace {

// One seed row, kept as plain literals so the table below stays readable. SetUp turns each member
// into the field's own type: nev goes through UTF-8 because it holds accented letters, datum is
// parsed as an ISO date.
struct Client
{
    const char* azon;
    const char* nev;
    double osszeg;
    const char* datum; // yyyy-MM-dd or ""
    const char* hol;
};

// The order here is the physical record order, so B2 is record 1 and a5 is record 5. The values
// are picked to tell orderings apart: codes in both cases, amounts below, at and above zero, one
// empty date, one date shared by D4 and a5, and a place "N" that occurs three times. Changing a
// row shifts the expected lists in most tests of this fixture.
const Client kClients[] = {
    {"B2", "Bodnár Kft", 120.5, "2026-03-01", "N"},
    {"A1", "Ács Bt", -40, "2025-12-31", "L"},
    {"c3", "cserép Zrt", 0, "", "N"},
    {"D4", "Dénes és társa", 1000, "2026-01-15", "X"},
    {"a5", "alma Kft", 7.25, "2026-01-15", "N"},
};

// The tag set given to createTable, and again to the rebuild test as the known definitions. Both
// uses have to agree, since the rebuilt file is checked against the same order of rows.
QList<IndexDef> clientTags()
{
    IndexDef byCode{QStringLiteral("partner"), {QStringLiteral("PA_AZON")}, IndexDef::NoOption};
    IndexDef byCodeCi = IndexDef::fromExpression(QStringLiteral("AZON_CI"), QStringLiteral("UPPER(PA_AZON)"));
    // Descending on a signed amount: 1000, 120.5, 7.25, 0, -40. The negative value checks that the
    // sign takes part in the key and not just the digits.
    IndexDef bySum{QStringLiteral("OSSZ_D"), {QStringLiteral("OSSZEG")}, IndexDef::Descending};
    IndexDef byDateCode = IndexDef::fromExpression(QStringLiteral("DAT_AZON"), QStringLiteral("DATUM+PA_AZON"));
    // Unique keeps one row per key. B2, c3 and a5 share "N", and only B2, the first of them in the
    // file, appears through this tag.
    IndexDef byPlace{QStringLiteral("HOL"), {QStringLiteral("HOL_VAN")}, IndexDef::Unique};
    return {byCode, byCodeCi, bySum, byDateCode, byPlace};
}

// Fixture with a five-row client table and its tags. googletest builds a new fixture object for
// each test, so a test may edit, delete or damage the files without affecting the next one. SetUp
// fills the table through a cursor of its own, openTable points a test's cursor at it, and codes
// turns the current view into a list that can be compared in one line.
class TableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = dir.file("partner.dbf");
        DbfTable::createTable(path,
                              {field("PA_AZON", FieldType::Character, 2), field("PA_HNEV1", FieldType::Character, 40),
                               field("OSSZEG", FieldType::Numeric, 10, 2), field("DATUM", FieldType::Date),
                               field("HOL_VAN", FieldType::Character, 1), field("MEGJ", FieldType::Memo)},
                              clientTags());
        // This cursor names no index file, yet later tests read these rows through the tags, so
        // appended rows have to reach tags the writer never selected. It goes out of scope with
        // SetUp, which leaves the table free for tests that open it exclusively.
        DbfTable t;
        t.setTableName(path);
        t.open();
        for (const Client& c : kClients) {
            t.append();
            t.fieldByName("PA_AZON").setAsString(QString::fromUtf8(c.azon));
            t.fieldByName("PA_HNEV1").setAsString(QString::fromUtf8(c.nev));
            t.fieldByName("OSSZEG").setAsFloat(c.osszeg);
            // An empty string parses to an invalid QDate, and storing that leaves the field blank.
            // This is how c3 gets the empty date that the filter DATUM = '' and the DAT_AZON tag
            // rely on.
            t.fieldByName("DATUM").setAsDate(QDate::fromString(QString::fromLatin1(c.datum), Qt::ISODate));
            t.fieldByName("HOL_VAN").setAsString(QString::fromLatin1(c.hol));
            t.post();
        }
    }

    // Without a tag the cursor runs in record order; with one, the index file and tag are set
    // before the open. An empty tag does not clear an index chosen earlier on the same object, it
    // only skips setting one.
    void openTable(DbfTable& t, const QString& tag = QString())
    {
        t.setTableName(path);
        if (!tag.isEmpty()) {
            t.setIndexFile(dir.file("partner.mdx"));
            t.setIndexName(tag);
        }
        t.open();
    }

    // Rewinds and walks the whole view, so the result reflects the current filter and tag. It
    // leaves the cursor at the end; a test that goes on to edit must position it again first.
    static QStringList codes(DbfTable& t)
    {
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.fieldByName("PA_AZON").asString();
        return out;
    }

    TempDir dir;
    QString path;
};

} // namespace

TEST_F(TableTest, NavigationFollowsTheRecordOrder)
{
    DbfTable t;
    openTable(t);
    EXPECT_EQ(t.recordCount(), 5);
    // A fresh open stands on the first row with bof already set, and recNo counts from 1.
    EXPECT_TRUE(t.bof());
    EXPECT_FALSE(t.eof());
    EXPECT_EQ(t.recNo(), 1);
    t.next();
    t.next();
    EXPECT_EQ(t.fieldByName("PA_AZON").asString(), QStringLiteral("c3"));
    EXPECT_EQ(t.recNo(), 3);
    const auto mark = t.bookmark();
    // From row 3 only two rows remain, so a request for 10 returns 2, the distance really moved.
    // The cursor then rests on the last row with eof set.
    EXPECT_EQ(t.moveBy(10), 2);
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.fieldByName("PA_AZON").asString(), QStringLiteral("a5"));
    // eof is a flag on the last row, not an extra position behind it: one step back from a5 gives
    // D4, not a5 again.
    t.prior();
    EXPECT_EQ(t.fieldByName("PA_AZON").asString(), QStringLiteral("D4"));
    t.gotoBookmark(mark);
    EXPECT_EQ(t.fieldByName("PA_AZON").asString(), QStringLiteral("c3"));
    t.setRecNo(2);
    EXPECT_EQ(t.fieldByName("PA_AZON").asString(), QStringLiteral("A1"));
    t.last();
    EXPECT_TRUE(t.eof());
    t.first();
    t.prior();
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(codes(t), (QStringList{"B2", "A1", "c3", "D4", "a5"}));
    t.close();
    EXPECT_FALSE(t.active());
    // A closed table reports eof, so a loop of the form "while not eof" runs zero times on it.
    // Moving the cursor is still an error.
    EXPECT_TRUE(t.eof());
    EXPECT_THROW(t.next(), DbfError);
}

TEST_F(TableTest, PostWritesToTheFileAtOnceAndOtherCursorsSeeIt)
{
    DbfTable a, b;
    openTable(a);
    // The second cursor runs through a tag, so the test covers the refresh of the row count, the
    // field values and the key order, not just the raw record.
    openTable(b, QStringLiteral("partner"));
    a.setRecNo(3);
    a.edit();
    a.fieldByName("PA_HNEV1").setAsString(QStringLiteral("Új név"));
    // The letter ű does not exist in Latin-1, so the memo text comes back intact only if it is
    // stored in a code page that has it.
    a.fieldByName("MEGJ").setAsString(QStringLiteral("megjegyzés ű"));
    a.post();
    a.append();
    a.fieldByName("PA_AZON").setAsString(QStringLiteral("00"));
    a.post();
    // on disk already, while both cursors stay open
    EXPECT_TRUE(DbfTest::readAll(path).contains("\xDAj n\xE9v"));
    // Byte 4 is the low byte of the record count in a dBase header. Five seeded rows and one
    // appended make 6, and the check reads the file itself, so a count held back in memory until
    // close would fail here.
    EXPECT_EQ(quint8(DbfTest::readAll(path)[4]), 6);
    EXPECT_EQ(b.recordCount(), 6);
    // Asserted, not just expected, because the two checks after it read whatever row the cursor is
    // on.
    ASSERT_TRUE(b.findKey({QStringLiteral("c3")}));
    EXPECT_EQ(b.fieldByName("PA_HNEV1").asString(), QStringLiteral("Új név"));
    EXPECT_EQ(b.fieldByName("MEGJ").asString(), QStringLiteral("megjegyzés ű"));
    // "00" was appended last but sorts before the letters in byte order, so it is the first row
    // through the tag.
    b.first();
    EXPECT_EQ(b.fieldByName("PA_AZON").asString(), QStringLiteral("00"));
}

// The binary fields of a new row hold zero bytes, the empty value every dBase reader takes
// as 0 (a 4-byte memo reference of 0 is no memo); blanks there read as 538 976 288.
TEST(TableBlankRow, BinaryFieldsOfANewRowAreZeroBytes)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("binaris.dbf"));
    DbfTable::createTable(path, {field("ID", FieldType::Character, 3), field("DB", FieldType::Integer),
                                 field("MEGJ", FieldType::Memo), field("NEV", FieldType::Character, 5)});
    // another writer's memo field: a 4-byte binary block reference
    QByteArray header = DbfTest::readAll(path);
    // Field descriptors are 32 bytes each and start at offset 32, so the third one, MEGJ, starts
    // at 96. Its byte 16 is the field length, which becomes 4 here.
    header[32 * 3 + 16] = 4;
    // One byte for the deletion flag, then ID, DB, MEGJ and NEV: 1 + 3 + 4 + 4 + 5 = 17. The
    // header has to state this new length, or the records would be cut at the wrong offsets.
    const int recordLength = 1 + 3 + 4 + 4 + 5;
    header[10] = char(recordLength);
    header[11] = 0;
    DbfTest::writeAll(path, header);
    // The length is stored low byte first. The casts matter because char may be signed: the fixed
    // part and four descriptors already take 160 bytes, and a byte above 127 would otherwise turn
    // negative and spoil the sum.
    const int headerLength = quint8(header[8]) | quint8(header[9]) << 8;

    const QByteArray blank = DbfFile::acquire(path, false, false)->blankRecord();
    // A blank for the deletion flag, three for ID, eight zero bytes for DB and the memo reference
    // together, five blanks for NEV: 17 bytes in all.
    EXPECT_EQ(blank, QByteArray(" ") + "   " + QByteArray(8, '\0') + "     ");

    DbfTable t;
    t.setTableName(path);
    t.open();
    t.append();
    t.fieldByName("ID").setAsString(QStringLiteral("1"));
    t.post();
    t.close();
    // The file's only record begins right after the header. ID reads as "1" padded to three, and
    // the two binary fields that were never set are still zero.
    EXPECT_EQ(DbfTest::readAll(path).mid(headerLength, recordLength), QByteArray(" 1  ") + QByteArray(8, '\0') + "     ");
    t.open();
    t.first();
    EXPECT_EQ(t.fieldByName("DB").asInteger(), 0);
    EXPECT_EQ(t.fieldByName("MEGJ").asString(), QString());
    t.close();
}

TEST_F(TableTest, HookRefusalKeepsTheRowWithItsTypedValues)
{
    DbfTable t;
    openTable(t);
    int validated = 0, changed = 0, scrolled = 0;
    // Refuses a code that is not exactly two characters after trimming. dbfAbort leaves by a
    // DbfAbort exception, so post never gets as far as writing the row.
    t.beforePost = [](Dataset& ds) {
        if (ds.fieldByName("PA_AZON").asString().trimmed().size() != 2)
            dbfAbort();
    };
    // The validator sees the new value through the field itself, before it is final. Throwing
    // makes the assignment fail and puts the former value back.
    t.setFieldValidate(QStringLiteral("OSSZEG"), [&](DbfField& f) {
        ++validated;
        if (f.asFloat() < 0)
            throw DbfError(QStringLiteral("negatív"));
    });
    t.setFieldChange(QStringLiteral("PA_HNEV1"), [&](DbfField&) { ++changed; });
    // Runs inside append, so the default is there before the caller sets a field of its own.
    t.onNewRecord = [](Dataset& ds) { ds.fieldByName("HOL_VAN").setAsString(QStringLiteral("N")); };
    t.afterScroll = [&](Dataset&) { ++scrolled; };
    t.beforeDelete = [](Dataset& ds) {
        if (ds.fieldByName("PA_AZON").asString() == QLatin1String("B2"))
            dbfAbort();
    };

    t.append();
    EXPECT_EQ(t.fieldByName("HOL_VAN").asString(), QStringLiteral("N"));
    t.fieldByName("PA_AZON").setAsString(QStringLiteral("Z"));
    t.fieldByName("PA_HNEV1").setAsString(QStringLiteral("Zárt"));
    t.fieldByName("OSSZEG").setAsFloat(5);
    EXPECT_THROW(t.fieldByName("OSSZEG").setAsFloat(-1), DbfError);
    EXPECT_DOUBLE_EQ(t.fieldByName("OSSZEG").asFloat(), 5); // the refused value is not kept
    // Both assignments to OSSZEG were validated, the accepted 5 and the refused -1. The change
    // hook counted once, since it is tied to PA_HNEV1 alone.
    EXPECT_EQ(validated, 2);
    EXPECT_EQ(changed, 1);
    EXPECT_THROW(t.post(), DbfAbort);
    EXPECT_EQ(t.state(), Dataset::State::Insert);
    EXPECT_EQ(t.fieldByName("PA_HNEV1").asString(), QStringLiteral("Zárt"));
    // The pending row is not part of the count until its post succeeds, so the table still has its
    // five rows.
    EXPECT_EQ(t.recordCount(), 5);
    t.fieldByName("PA_AZON").setAsString(QStringLiteral("Z9"));
    t.post();
    EXPECT_EQ(t.state(), Dataset::State::Browse);
    EXPECT_EQ(t.recordCount(), 6);
    EXPECT_EQ(t.fieldByName("PA_AZON").asString(), QStringLiteral("Z9"));

    // an edit refused by the hook stays in Edit; cancel brings the stored row back
    t.first();
    t.edit();
    t.fieldByName("PA_AZON").setAsString(QStringLiteral("Q"));
    EXPECT_THROW(t.post(), DbfAbort);
    EXPECT_EQ(t.state(), Dataset::State::Edit);
    EXPECT_EQ(t.fieldByName("PA_AZON").asString(), QStringLiteral("Q"));
    t.cancel();
    EXPECT_EQ(t.fieldByName("PA_AZON").asString(), QStringLiteral("B2"));

    EXPECT_THROW(t.deleteRecord(), DbfAbort);
    EXPECT_EQ(t.recordCount(), 6);
    // Moves from the protected B2 to A1, which the delete hook lets through.
    t.next();
    // The counter has been running through the earlier moves, so it is cleared to measure the
    // delete by itself. Landing on the following row must raise afterScroll exactly once.
    scrolled = 0;
    t.deleteRecord();
    EXPECT_EQ(t.recordCount(), 5);
    EXPECT_EQ(t.fieldByName("PA_AZON").asString(), QStringLiteral("c3")); // the next row takes its place
    EXPECT_EQ(scrolled, 1);
    EXPECT_THROW(t.fieldByName("PA_AZON").setAsString(QStringLiteral("x")), DbfError); // not editing
}

TEST_F(TableTest, FiltersSelectRowsAndStayInForceUntilChanged)
{
    struct Case
    {
        const char* filter;
        // Expected codes in record order, because the loop below uses no tag.
        QStringList codes;
    };
    // Comparisons follow the stored bytes and the field's type. PA_AZON < 'B' gives only A1,
    // because "B2" is longer than "B" and a lowercase "a" sorts after every capital. not (OSSZEG
    // >= 0) gives only A1, because the 0 of c3 meets the inner condition. Dates are written here
    // in the Hungarian form, and an empty literal matches a blank date.
    const Case cases[] = {
        {"HOL_VAN = 'N'", {"B2", "c3", "a5"}},
        {"HOL_VAN = 'N' or HOL_VAN = 'L'", {"B2", "A1", "c3", "a5"}},
        {"HOL_VAN <> 'N'", {"A1", "D4"}},
        {"(HOL_VAN = 'N' or HOL_VAN = 'X') and OSSZEG > 100", {"B2", "D4"}},
        {"not (OSSZEG >= 0)", {"A1"}},
        {"PA_HNEV1 = 'Dénes és társa   '", {"D4"}}, // trailing blanks do not count
        {"DATUM = '2026.01.15.'", {"D4", "a5"}},
        {"DATUM = ''", {"c3"}},
        {"PA_AZON < 'B'", {"A1"}},
        {"'N' = HOL_VAN AND PA_AZON <> 'c3'", {"B2", "a5"}},
    };
    DbfTable t;
    openTable(t);
    // Filtering is switched on once, before a filter text exists; from then on each setFilter
    // takes effect on the open table.
    t.setFiltered(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        t.setFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(codes(t), c.codes);
        // Under a filter recordCount gives the number of matching rows, not the number of records
        // in the file.
        EXPECT_EQ(t.recordCount(), c.codes.size());
    }

    // the filter stays on the component over close and a later open
    t.setFilter(QStringLiteral("HOL_VAN = 'N'"));
    t.close();
    openTable(t, QStringLiteral("partner"));
    // Filter and tag work together: the three "N" rows now come in byte order of their codes, with
    // a5 ahead of c3.
    EXPECT_EQ(codes(t), (QStringList{"B2", "a5", "c3"}));
    // a row that stops matching leaves the view at its post
    t.first();
    t.edit();
    t.fieldByName("HOL_VAN").setAsString(QStringLiteral("L"));
    t.post();
    EXPECT_EQ(codes(t), (QStringList{"a5", "c3"}));
    // Switching filtering off shows the whole table; an empty filter with filtering on does the
    // same, as the next steps check.
    t.setFiltered(false);
    EXPECT_EQ(t.recordCount(), 5);
    t.setFiltered(true);
    t.setFilter(QString());
    EXPECT_EQ(t.recordCount(), 5);

    // An unfinished expression and an unknown field are both reported by setFilter itself, not at
    // the next move of the cursor.
    EXPECT_THROW(t.setFilter(QStringLiteral("HOL_VAN = 'N' or")), DbfError);
    EXPECT_THROW(t.setFilter(QStringLiteral("NINCS = 'N'")), DbfError);
}

TEST_F(TableTest, TagsOrderTheRowsAndFindKeys)
{
    struct Case
    {
        const char* tag;
        QStringList codes;
    };
    // The case-blind tag compares A1, A5, B2, C3, D4, which puts a5 second. In DAT_AZON, D4 and a5
    // share a date and the code decides, capital first. In HOL the keys run L, N, X, which gives
    // A1, B2, D4.
    const Case cases[] = {
        {"partner", {"A1", "B2", "D4", "a5", "c3"}}, // byte order: capitals first
        {"AZON_CI", {"A1", "a5", "B2", "c3", "D4"}},
        {"OSSZ_D", {"D4", "B2", "a5", "c3", "A1"}},  // descending, negative last
        {"DAT_AZON", {"c3", "A1", "D4", "a5", "B2"}}, // empty date first, then by code
        {"HOL", {"A1", "B2", "D4"}},                 // unique: first row of each key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        DbfTable t;
        openTable(t, QString::fromLatin1(c.tag));
        EXPECT_EQ(codes(t), c.codes);
    }

    DbfTable t;
    openTable(t, QStringLiteral("PARTNER")); // tag names ignore case
    // With a tag active the number is a position in the tag's order, not a physical record:
    // position 2 is B2, although B2 is record 1 in the file.
    t.setRecNo(2);
    EXPECT_FALSE(t.findKey({QStringLiteral("ZZ")}));
    EXPECT_EQ(t.fieldByName("PA_AZON").asString(), QStringLiteral("B2")); // stays put
    EXPECT_TRUE(t.findKey({QStringLiteral("c3")}));
    EXPECT_EQ(t.fieldByName("PA_HNEV1").asString(), QStringLiteral("cserép Zrt"));
    // The key compare respects case, so "C3" does not find c3.
    EXPECT_FALSE(t.findKey({QStringLiteral("C3")}));
    // Goes to the first key not below the one given. In A1, B2, D4, a5, c3 that is D4, since no
    // code begins with a capital C.
    t.findNearest({QStringLiteral("C")});
    EXPECT_EQ(t.fieldByName("PA_AZON").asString(), QStringLiteral("D4"));

    // switching the tag keeps the current row
    t.setIndexName(QStringLiteral("OSSZ_D"));
    EXPECT_EQ(t.fieldByName("PA_AZON").asString(), QStringLiteral("D4"));
    // D4 holds the largest amount, 1000, so the same row is now first in the descending tag.
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_TRUE(t.findKey({7.25}));
    EXPECT_EQ(t.fieldByName("PA_AZON").asString(), QStringLiteral("a5"));
    t.setIndexName(QStringLiteral("DAT_AZON"));
    EXPECT_TRUE(t.findKey({QDate(2026, 1, 15), QStringLiteral("a5")}));
    // A key may give just the leading fields. D4 and a5 both have this date, and the search stops
    // at the first of them in tag order.
    EXPECT_TRUE(t.findKey({QDate(2026, 1, 15)})); // first key field only
    EXPECT_EQ(t.fieldByName("PA_AZON").asString(), QStringLiteral("D4"));
    // A failed switch must leave the earlier tag in use.
    EXPECT_THROW(t.setIndexName(QStringLiteral("NINCS")), DbfError);
    EXPECT_EQ(t.indexName(), QStringLiteral("DAT_AZON"));

    // an edit that moves the row in the order is followed
    t.setIndexName(QStringLiteral("partner"));
    ASSERT_TRUE(t.findKey({QStringLiteral("A1")}));
    t.edit();
    t.fieldByName("PA_AZON").setAsString(QStringLiteral("ZZ"));
    t.post();
    // The new code ZZ moves the row from first place to third, after B2 and D4 and ahead of the
    // lowercase codes. The cursor goes with the row instead of staying at its old position.
    EXPECT_EQ(t.recNo(), 3);
    EXPECT_EQ(codes(t), (QStringList{"B2", "D4", "ZZ", "a5", "c3"}));
}

TEST_F(TableTest, MissingOrDamagedCatalogueIsRebuiltFromKnownDefinitions)
{
    const QString mdx = dir.file("partner.mdx");
    struct Case
    {
        const char* name;
        QByteArray contents; // empty: file removed
        // Definitions can come from the table object (giveDefs) or from the static registry keyed
        // by index file name (registerDefs). Either source is enough for a rebuild; with neither,
        // open has to fail.
        bool giveDefs;
        bool registerDefs;
        bool opens;
    };
    const Case cases[] = {
        {"missing, definitions given", {}, true, false, true},
        {"damaged, definitions given", "garbage\x01\x02", true, false, true},
        {"cut short, registered", "KESTRO-DBF-TAGS 1\npartner\tPA_AZON\t\n", false, true, true},
        {"missing, nothing known", {}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first so that each case starts from its own contents and not from the file the
        // case before it rebuilt.
        QFile::remove(mdx);
        if (!c.contents.isEmpty())
            DbfTest::writeAll(mdx, c.contents);
        // Registering an empty list clears what an earlier case left. The last case depends on
        // this, as the one before it registers real definitions.
        DbfTable::registerIndexDefs(QStringLiteral("partner.mdx"), c.registerDefs ? clientTags() : QList<IndexDef>{});
        DbfTable t;
        t.setTableName(path);
        t.setIndexFile(mdx);
        t.setIndexName(QStringLiteral("partner"));
        if (c.giveDefs)
            t.setIndexDefs(clientTags());
        if (!c.opens) {
            EXPECT_THROW(t.open(), DbfError);
            EXPECT_FALSE(t.active());
            continue;
        }
        t.open();
        EXPECT_EQ(codes(t), (QStringList{"A1", "B2", "D4", "a5", "c3"}));
        // The damaged or missing file has been written anew on disk, not just worked around in
        // memory.
        EXPECT_TRUE(DbfTest::readAll(mdx).startsWith("KESTRO-DBF-TAGS 1"));
    }
    // The registry is static and outlives this test, while other tests use an index file of the
    // same name.
    DbfTable::registerIndexDefs(QStringLiteral("partner.mdx"), {});

    // the start-up rebuild: exclusive open, regenerate, then a shared open on the lower-case tag
    QFile::remove(mdx);
    DbfTable t;
    t.setTableName(path);
    t.setIndexFile(mdx);
    t.setIndexDefs(clientTags());
    t.setExclusive(true);
    t.open();
    t.regenerateIndexes();
    // An exclusive hold refuses even a shared open from the same program, and t stays in scope, so
    // it has to be closed explicitly before the second table opens.
    t.close();
    t.setExclusive(false);
    EXPECT_EQ(t.indexDefs().size(), clientTags().size());
    DbfTable shared;
    // No definitions are given here and the registry is empty, so the tag can come only from the
    // file that was just regenerated.
    openTable(shared, QStringLiteral("partner"));
    EXPECT_EQ(codes(shared).first(), QStringLiteral("A1"));
}

TEST_F(TableTest, LookupFieldsShowTheOtherTableOnlyWhileItIsOpen)
{
    const QString savePath = dir.file("save.dbf");
    DbfTable::createTable(savePath, {field("ID", FieldType::Character, 2), field("TOL", FieldType::Character, 7)});
    DbfTable save, partner;
    save.setTableName(savePath);
    partner.setTableName(path);
    // Shows PA_HNEV1 of the partner row whose PA_AZON equals this row's ID, limited to 5
    // characters. It is added before the open so that it is among the fields of the opened table.
    save.addLookupField({QStringLiteral("MEGNEVEZES"), 5, {QStringLiteral("ID")}, &partner,
                         {QStringLiteral("PA_AZON")}, QStringLiteral("PA_HNEV1")});
    save.open();
    // ZZ matches no client and must show an empty text, not an error or the name from the row
    // before.
    for (const char* id : {"D4", "ZZ", "a5"}) {
        save.append();
        save.fieldByName("ID").setAsString(QString::fromLatin1(id));
        save.post();
    }
    QStringList names;
    for (save.first(); !save.eof(); save.next())
        names << save.fieldByName("MEGNEVEZES").asString();
    EXPECT_EQ(names, (QStringList{"", "", ""})); // client table closed

    partner.open();
    names.clear();
    for (save.first(); !save.eof(); save.next())
        names << save.fieldByName("MEGNEVEZES").asString();
    // "Dénes és társa" is cut to "Dénes". "alma Kft" is cut to "alma " and the trailing blank is
    // dropped.
    EXPECT_EQ(names, (QStringList{"Dénes", "", "alma"})); // cut to the declared 5 characters
    // The loop has left the cursor on the last row, so this reads row 0 by its number without
    // moving there.
    EXPECT_EQ(save.displayText(0, save.fieldByName("MEGNEVEZES").index()), QStringLiteral("Dénes"));

    // a changed client name shows at once; a deleted client shows nothing
    ASSERT_TRUE(partner.locate(QStringLiteral("PA_AZON"), QStringLiteral("D4")));
    partner.edit();
    partner.fieldByName("PA_HNEV1").setAsString(QStringLiteral("Ede"));
    partner.post();
    save.first();
    EXPECT_EQ(save.fieldByName("MEGNEVEZES").asString(), QStringLiteral("Ede"));
    partner.deleteRecord();
    // save has not moved since the previous check; the lookup is worked out from the partner table
    // on reading, so the deletion shows without a scroll.
    EXPECT_EQ(save.fieldByName("MEGNEVEZES").asString(), QString());
    // Edit mode is entered first so that the refusal comes from the field being a lookup, not from
    // the rule against writing outside an edit.
    save.edit();
    EXPECT_THROW(save.fieldByName("MEGNEVEZES").setAsString(QStringLiteral("x")), DbfError);
    save.cancel();
}

TEST_F(TableTest, LocateMatchesFieldsWithOptions)
{
    DbfTable t;
    openTable(t);
    // Field names are separated by semicolons and pair up with the values in order, and all of
    // them must match. D4 has the date but not the place, so a5 is found.
    EXPECT_TRUE(t.locate(QStringLiteral("HOL_VAN;DATUM"), QVariantList{QStringLiteral("N"), QDate(2026, 1, 15)}));
    EXPECT_EQ(t.fieldByName("PA_AZON").asString(), QStringLiteral("a5"));
    // The plain compare respects case, and a failed search leaves the cursor where it was.
    EXPECT_FALSE(t.locate(QStringLiteral("PA_HNEV1"), QStringLiteral("ács")));
    EXPECT_EQ(t.fieldByName("PA_AZON").asString(), QStringLiteral("a5"));
    // The cursor is on record 5 and the match is record 2, so the search covers the whole view and
    // not just the rows ahead.
    EXPECT_TRUE(t.locate(QStringLiteral("PA_HNEV1"), QStringLiteral("ács bt"), LocateOption::CaseInsensitive));
    EXPECT_EQ(t.fieldByName("PA_AZON").asString(), QStringLiteral("A1"));
    EXPECT_TRUE(t.locate(QStringLiteral("PA_HNEV1"), QStringLiteral("Dén"), LocateOption::PartialKey));
    EXPECT_EQ(t.fieldByName("PA_AZON").asString(), QStringLiteral("D4"));
    // An integer value is matched by number against a field that stores two decimals.
    EXPECT_TRUE(t.locate(QStringLiteral("OSSZEG"), 1000));
    EXPECT_EQ(t.fieldByName("PA_AZON").asString(), QStringLiteral("D4"));
}

TEST_F(TableTest, ReadOnlyTablesRefuseChanges)
{
    DbfTable t;
    t.setReadOnly(true);
    openTable(t);
    EXPECT_THROW(t.edit(), DbfError);
    EXPECT_THROW(t.append(), DbfError);
    EXPECT_THROW(t.deleteRecord(), DbfError);
    EXPECT_EQ(t.state(), Dataset::State::Browse);
}

namespace {
// Another program holding the table: python takes an flock and waits for stdin to close.
class LockHolder
{
public:
    // Returns once the lock is held or the wait has run out, so a caller has to check ready()
    // first. A separate process is used so that the lock is not held by this program.
    LockHolder(const QString& path, bool exclusive)
    {
        // flock blocks here until the lock is granted, so "ready" proves that it is held. The
        // flush is needed because output to a pipe is buffered and the script then stops on stdin.
        // The lock ends with the process.
        const QString script = QStringLiteral(
            "import fcntl, sys\n"
            "f = open(sys.argv[1], 'rb')\n"
            "fcntl.flock(f, fcntl.LOCK_EX if sys.argv[2] == 'x' else fcntl.LOCK_SH)\n"
            "print('ready', flush=True)\n"
            "sys.stdin.read()\n");
        m_proc.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), script, path, exclusive ? QStringLiteral("x") : QStringLiteral("s")});
        m_proc.waitForReadyRead(10000);
        m_ready = m_proc.readAllStandardOutput().contains("ready");
    }
    ~LockHolder()
    {
        // End of input lets the script's read return and the process exit. Waiting for that exit
        // keeps the lock from reaching into the caller's next open.
        m_proc.closeWriteChannel();
        m_proc.waitForFinished(5000);
    }
    bool ready() const { return m_ready; }

private:
    QProcess m_proc;
    bool m_ready = false;
};
} // namespace

TEST_F(TableTest, ExclusiveOpenIsRefusedWhileAnotherHolderHasTheTable)
{
    {
        // The tables live in an inner scope so that the exclusive hold is gone before the helper
        // process asks for its own lock; otherwise that request would block and ready() would be
        // false.
        DbfTable shared, exclusive;
        openTable(shared);
        exclusive.setTableName(path);
        exclusive.setExclusive(true);
        EXPECT_THROW(exclusive.open(), DbfError);
        shared.close();
        exclusive.open(); // free again
        DbfTable second;
        second.setTableName(path);
        EXPECT_THROW(second.open(), DbfError); // shared open while held exclusively
        // Deleting is refused too while a cursor holds the table.
        EXPECT_THROW(DbfTable::deleteTable(path), DbfError);
    }
    struct Case
    {
        const char* name;
        bool otherExclusive;
        bool wantExclusive;
    };
    const Case cases[] = {{"shared elsewhere, exclusive here", false, true},
                          {"exclusive elsewhere, shared here", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the table, so it is destroyed after it, and its destructor ends the
        // helper before the next case starts another one.
        LockHolder other(path, c.otherExclusive);
        ASSERT_TRUE(other.ready());
        DbfTable t;
        t.setTableName(path);
        t.setExclusive(c.wantExclusive);
        // Caught by hand instead of with EXPECT_THROW, because the file named in the exception is
        // checked as well.
        try {
            t.open();
            FAIL() << "opened while another program holds the table";
        } catch (const DbfError& e) {
            EXPECT_EQ(e.file(), path);
        }
        EXPECT_THROW(t.emptyTable(), DbfError);
    }
    DbfTable t;
    t.setTableName(path);
    t.setExclusive(true);
    t.open(); // the other program has ended
    EXPECT_EQ(t.recordCount(), 5);
}

// The errors a user meets when a table cannot be used say so in Hungarian and name the file.
TEST_F(TableTest, ErrorsAUserMeetsAreHungarianAndNameTheFile)
{
    const struct
    {
        const char* name;
        // Each action is expected to end in a DbfError. The tables are local to it, so unwinding
        // closes them and the next case finds the table free.
        std::function<void()> fail;
        const char* text;
        QString file;
    } cases[] = {
        {"missing table",
         [&] {
             DbfTable t;
             t.setTableName(dir.file("status.dbf"));
             t.open();
         },
         "A tábla nem található", dir.file("status.dbf")},
        {"table held exclusively",
         [&] {
             DbfTable holder;
             // The holder has to stay in scope until openTable has failed; closing it earlier
             // would let the second open succeed.
             holder.setTableName(path);
             holder.setExclusive(true);
             holder.open();
             DbfTable t;
             openTable(t);
         },
         "használ", path},
        {"read-only open written to",
         [&] {
             DbfTable t;
             t.setTableName(path);
             t.setReadOnly(true);
             t.open();
             t.edit();
         },
         "csak olvasható", path},
        {"missing memo file",
         [&] {
             // Placed last because the removal is not undone and the table stays without its memo
             // file for the rest of the test.
             QFile::remove(dir.file("partner.dbt"));
             DbfTable t;
             openTable(t);
             t.first();
             (void)t.fieldByName("MEGJ").asString();
         },
         "memófájl", dir.file("partner.dbt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.fail();
            // ADD_FAILURE records the failure and goes on, so the remaining cases still run; FAIL
            // would leave the test here.
            ADD_FAILURE() << "no error";
        } catch (const DbfError& e) {
            const QString what = QString::fromUtf8(e.what());
            EXPECT_TRUE(what.contains(QString::fromUtf8(c.text))) << what.toStdString();
            EXPECT_TRUE(what.contains(QFileInfo(c.file).fileName(), Qt::CaseInsensitive))
                << what.toStdString();
            // A Hungarian fragment alone would also be found in a mixed message, so some likely
            // English words are ruled out as well.
            for (const char* english : {"Table", "Cannot", "exist", "read-only", "missing"})
                EXPECT_FALSE(what.contains(QLatin1String(english))) << what.toStdString();
        }
    }
}

TEST(TableOrder, RowsAlreadyInTheTagsOrderAndRowsThatAreNotGiveTheSameView)
{
    // "key:row" per record; a leading "*" marks a deleted record. The view lists the rows
    // in key order, equal keys in record order, whether or not the file was written so.
    struct Case
    {
        const char* name;
        QStringList records;
        QStringList view;
    };
    // In the second case B:5 belongs behind B:2, which gives 1, 2, 5, 3, 4. The deleted "0" sorts
    // before "A" and would break the ascending run if it were counted, yet the view must stay 1,
    // 3.
    const Case cases[] = {
        {"written in order, with ties", {"A:1", "A:2", "B:3", "B:4", "C:5"}, {"1", "2", "3", "4", "5"}},
        {"in order up to the last row", {"A:1", "B:2", "C:3", "D:4", "B:5"}, {"1", "2", "5", "3", "4"}},
        {"first row out of order", {"Z:1", "A:2", "B:3"}, {"2", "3", "1"}},
        {"a deleted row inside an ordered file", {"A:1", "*B:2", "C:3", "C:4"}, {"1", "3", "4"}},
        {"a deleted row out of order is not looked at", {"A:1", "*0:2", "C:3"}, {"1", "3"}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString path = dir.file("rend.dbf");
        DbfTable::createTable(path, {field("KOD", FieldType::Character, 2), field("SOR", FieldType::Character, 2)},
                              {IndexDef{QStringLiteral("KOD"), {QStringLiteral("KOD")}, IndexDef::NoOption}});
        {
            DbfTable w;
            w.setTableName(path);
            w.open();
            // Taken by value because the mark is cut off the text before it is split at the colon:
            // "*B:2" becomes "B:2", then key B and row 2.
            for (QString r : c.records) {
                const bool deleted = r.startsWith('*');
                if (deleted)
                    r.remove(0, 1);
                w.append();
                w.fieldByName("KOD").setAsString(r.section(':', 0, 0));
                w.fieldByName("SOR").setAsString(r.section(':', 1, 1));
                w.post();
                // After its post the cursor is still on the new row, so this deletes the row just
                // written.
                if (deleted)
                    w.deleteRecord();
            }
        }
        // Opened after the writer has gone out of scope, so the view is built by a new cursor from
        // what the files hold.
        DbfTable t;
        t.setTableName(path);
        t.setIndexFile(dir.file("rend.mdx"));
        t.setIndexName(QStringLiteral("KOD"));
        t.open();
        QStringList view;
        for (t.first(); !t.eof(); t.next())
            view << t.fieldByName("SOR").asString();
        EXPECT_EQ(view, c.view);
    }
}

// Local SQL statements against expected record numbers of the table, the
// result as a cursor over the table's own rows, ALTER TABLE and refusals.
#include "DbfTestSupport.h"
#include "common/TempDir.h"

#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfTable.h"
#include "platform/dbf/LocalSql.h"

#include <gtest/gtest.h>

using DbfTest::field;

namespace {

// A table row in text form, which lets SetUp tell a field to leave blank from one holding a zero
// or false. Row 8 has the amount "0" and gets a stored zero; row 6 has "" and its amount is not
// assigned at all.
struct Row
{
    const char* naplo;
    const char* szam;
    const char* datum; // C field, yyyy-mm-dd as the ledger import writes it
    const char* idoszak;
    const char* tszamla;
    const char* kszamla;
    const char* osszeg; // "" leaves the amount empty
    const char* konyv;  // D field; "" leaves it empty
    // 'T' stores true and other non-empty text stores false. Rows 3 and 6 leave the field unset,
    // so they appear neither under LEZART = TRUE nor under LEZART = 'F'.
    const char* lezart; // L field
};

// Record numbers 1..8; record 7 is deleted.
const Row kRows[] = {
    {"J", "B-03", "2026-01-20", "01", "311", "911", "150", "2026-01-31", "T"},
    {"K", "B-01", "2026-01-05", "02", "454", "311", "99.5", "2026-01-31", "F"},
    {"J", "B-02", "2026-01-05", "01", "381", "311", "120", "2026-02-01", ""},
    {"J", "B-09", "2026-02-01", "02", "311", "466", "1000", "", "T"},
    {"P", "B-04", "2026-01-10", "01", "161", "454", "-5", "2026-01-15", "F"},
    {"j", "b-05", "2026-01-10", "03", "5", "311", "", "2026-01-10", ""},
    {"J", "B-06", "2026-01-20", "01", "311", "911", "7", "2026-01-20", "T"},
    {" J", "B-07", "2026-03-01", "03", "3111", "454", "0", "2026-03-01", "T"},
};

// Builds the table anew for each test, so a test may delete rows or add fields without upsetting
// the others. The expected numbers throughout are positions in kRows counted from 1.
class SqlStatements : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = dir.file("fokarton.dbf");
        DbfTable::createTable(path, {field("NAPLO_AZ", FieldType::Character, 10),
                                     field("BIZONYSZAM", FieldType::Character, 15),
                                     field("GE_DATUM", FieldType::Character, 10),
                                     field("IDOSZ_AZ", FieldType::Character, 10),
                                     field("TSZAMLA", FieldType::Character, 10),
                                     field("KSZAMLA", FieldType::Character, 10),
                                     field("OSSZEG", FieldType::Numeric, 12, 2),
                                     field("KONYVELT", FieldType::Date),
                                     field("LEZART", FieldType::Logical),
                                     field("SZOVEG", FieldType::Memo)});
        // This cursor is local to SetUp and gone before the test body starts. A fixture member
        // left open here would make the ALTER TABLE test fail, because a table held by a cursor is
        // not restructured.
        DbfTable t;
        t.setTableName(path);
        t.open();
        // Appending in array order is what makes kRows[i] record i + 1. Inserting a row anywhere
        // but at the end shifts the record numbers in the expected lists.
        for (const Row& r : kRows) {
            t.append();
            t.fieldByName("NAPLO_AZ").setAsString(QString::fromLatin1(r.naplo));
            t.fieldByName("BIZONYSZAM").setAsString(QString::fromLatin1(r.szam));
            t.fieldByName("GE_DATUM").setAsString(QString::fromLatin1(r.datum));
            t.fieldByName("IDOSZ_AZ").setAsString(QString::fromLatin1(r.idoszak));
            t.fieldByName("TSZAMLA").setAsString(QString::fromLatin1(r.tszamla));
            t.fieldByName("KSZAMLA").setAsString(QString::fromLatin1(r.kszamla));
            // Skipping the setter keeps the amount blank, which differs from zero in the
            // conditions: OSSZEG <> 0 leaves out record 6 for being blank and record 8 for being
            // zero.
            if (*r.osszeg)
                t.fieldByName("OSSZEG").setAsFloat(QString::fromLatin1(r.osszeg).toDouble());
            if (*r.konyv)
                t.fieldByName("KONYVELT").setAsDate(QDate::fromString(QString::fromLatin1(r.konyv), Qt::ISODate));
            if (*r.lezart)
                t.fieldByName("LEZART").setAsBoolean(*r.lezart == 'T');
            // Each memo carries its own voucher number, so a test can tell that a row still points
            // at its own text. The accented letter checks the character conversion as well.
            t.fieldByName("SZOVEG").setAsString(QStringLiteral("tétel ") + QString::fromLatin1(r.szam));
            t.post();
        }
        // The deletion comes after all the appends, so record 8 already has its number and keeps
        // it: the full selection ends 5, 6, 8. Deleting acts on the current row, hence the check
        // that the cursor stands on B-06 first.
        t.setRecNo(7);
        ASSERT_EQ(t.fieldByName("BIZONYSZAM").asString(), QStringLiteral("B-06"));
        t.deleteRecord();
    }

    QString select(const QString& rest) const
    {
        // The path is set inside single quotes, so a quote within it is doubled to keep it one
        // literal.
        QString quotedPath = path;
        quotedPath.replace(QLatin1Char('\''), QStringLiteral("''"));
        // Both values go in through one arg call, which replaces the markers in a single pass;
        // with two chained calls, a %2 inside the path would be taken for the second marker.
        return QStringLiteral("SELECT * FROM '%1'%2").arg(quotedPath, rest.isEmpty() ? QString() : QLatin1Char(' ') + rest);
    }

    // Record numbers (1-based) of the result rows, in the result's order.
    static std::vector<int> records(LocalSql& q)
    {
        std::vector<int> out;
        // The walk starts with first(), so it gives the whole result wherever the cursor stood,
        // and it leaves the cursor past the last row. Call first() again before reading fields.
        // Bookmarks count from 0, hence the 1 added.
        for (q.first(); !q.eof(); q.next())
            out.push_back(q.bookmark() + 1);
        return out;
    }

    std::vector<int> run(const QString& rest) const
    {
        // The query lives no longer than the call, so no cursor of it stays on the table
        // afterwards. A DbfError from a bad statement passes through to the caller.
        LocalSql q;
        q.setSql(select(rest));
        q.open();
        return records(q);
    }

    TempDir dir;
    QString path;
};

} // namespace

TEST_F(SqlStatements, EveryStatementKindChoosesTheExpectedRecords)
{
    // The lists are compared in order, so a case without ORDER BY also checks that rows come in
    // record order.
    struct Case
    {
        const char* rest;
        std::vector<int> records;
    };
    // Account numbers compare as text: '3111' is above '311' because its fourth character beats a
    // blank, and '5' is above '454', so TSZAMLA > '311' gives 2, 3, 6, 8. A comparison with an
    // empty amount is neither true nor false, which decides where record 6 appears. NOT NAPLO_AZ =
    // 'J' AND OSSZEG > 0 drops it, the amount being undecided. NOT (NAPLO_AZ = 'J' AND OSSZEG > 0)
    // keeps it: 'j' is not 'J', so the AND is false whatever the amount, and its negation is true.
    const Case cases[] = {
        {"", {1, 2, 3, 4, 5, 6, 8}},
        // blank-padded character comparison, case and leading blanks count
        {"WHERE NAPLO_AZ = 'J'", {1, 3, 4}},
        {"WHERE NAPLO_AZ = 'J         '", {1, 3, 4}},
        {"WHERE (NAPLO_AZ = 'J   ' )", {1, 3, 4}},
        {"WHERE NAPLO_AZ <> 'J'", {2, 5, 6, 8}},
        {"WHERE TSZAMLA = '311'", {1, 4}},
        {"WHERE TSZAMLA = '311       '", {1, 4}},
        {"WHERE TSZAMLA > '311'", {2, 3, 6, 8}},
        {"WHERE TSZAMLA < '3111'", {1, 4, 5}},
        {"WHERE TSZAMLA <= '311'", {1, 4, 5}},
        {"WHERE TSZAMLA >= '454'", {2, 6}},
        {"WHERE TSZAMLA = 311", {1, 4}},
        {"WHERE ((TSZAMLA = '311       ') or (KSZAMLA = '311       ') )", {1, 2, 3, 4, 6}},
        // voucher dates kept as text, compared with double-quoted dates
        {"WHERE (GE_DATUM BETWEEN \"2026-01-05\" AND \"2026-01-10\")", {2, 3, 5, 6}},
        {"WHERE NOT GE_DATUM BETWEEN \"2026-01-05\" AND \"2026-01-10\"", {1, 4, 8}},
        {"WHERE GE_DATUM NOT BETWEEN \"2026-01-05\" AND \"2026-01-10\"", {1, 4, 8}},
        // date fields: the literal is read as a date; an empty date meets no condition
        {"WHERE KONYVELT = \"2026.01.31\"", {1, 2}},
        {"WHERE KONYVELT BETWEEN \"2026-01-01\" AND \"2026-01-31\"", {1, 2, 5, 6}},
        {"WHERE KONYVELT < \"2026-01-15\"", {6}},
        {"WHERE NOT (KONYVELT < \"2026-01-15\")", {1, 2, 3, 5, 8}},
        {"WHERE KONYVELT >= '01/31/2026'", {1, 2, 3, 8}},
        // numbers by value; an empty amount meets no condition, not even a negated one
        {"WHERE OSSZEG > 100", {1, 3, 4}},
        {"WHERE (OSSZEG BETWEEN 99.5 AND 150)", {1, 2, 3}},
        {"WHERE OSSZEG BETWEEN -10 AND 0", {5, 8}},
        {"WHERE OSSZEG <> 0", {1, 2, 3, 4, 5}},
        {"WHERE NOT (OSSZEG = 0)", {1, 2, 3, 4, 5}},
        {"WHERE OSSZEG = '150'", {1}},
        {"WHERE OSSZEG < 1E3", {1, 2, 3, 5, 8}},
        {"WHERE LEZART = TRUE", {1, 4, 8}},
        {"WHERE LEZART = 'F'", {2, 5}},
        // SUBSTRING counts characters of the padded field from 1
        {"WHERE (SUBSTRING(TSZAMLA FROM 1 FOR 1) = '3')", {1, 3, 4, 8}},
        {"WHERE (SUBSTRING(TSZAMLA FROM 1 FOR 1) = '4') or (SUBSTRING(KSZAMLA FROM 1 FOR 1) = '4') ", {2, 4, 5, 8}},
        {"WHERE SUBSTRING(TSZAMLA FROM 2 FOR 2) = '11'", {1, 4, 8}},
        {"WHERE SUBSTRING(TSZAMLA FROM 3) = '1'", {1, 3, 4, 5}},
        {"WHERE SUBSTRING(KONYVELT FROM 6 FOR 2) = '01'", {1, 2, 5, 6}},
        {"WHERE (IDOSZ_AZ = '01        ' or IDOSZ_AZ = '03        ' ) AND ((SUBSTRING(TSZAMLA FROM 1 FOR 1) = '3') "
         "or (SUBSTRING(KSZAMLA FROM 1 FOR 1) = '3') )",
         {1, 3, 6, 8}},
        // NOT binds before AND, AND before OR
        {"WHERE NAPLO_AZ = 'P' OR NAPLO_AZ = 'K' AND OSSZEG > 100", {5}},
        {"WHERE (NAPLO_AZ = 'P' OR NAPLO_AZ = 'K') AND OSSZEG > 100", {}},
        {"WHERE NOT NAPLO_AZ = 'J' AND OSSZEG > 0", {2}},
        {"WHERE NOT (NAPLO_AZ = 'J' AND OSSZEG > 0)", {2, 5, 6, 8}},
        {"WHERE NOT NOT NAPLO_AZ = 'K'", {2}},
        // ORDER BY: several keys, each ascending or descending; empty values first; ties keep record order
        {"ORDER BY GE_DATUM, BIZONYSZAM", {2, 3, 5, 6, 1, 4, 8}},
        {"ORDER BY GE_DATUM DESC, BIZONYSZAM", {8, 4, 1, 5, 6, 2, 3}},
        {"ORDER BY GE_DATUM ASC, BIZONYSZAM DESC", {3, 2, 6, 5, 1, 4, 8}},
        {"ORDER BY OSSZEG", {6, 5, 8, 2, 3, 1, 4}},
        {"ORDER BY OSSZEG DESC", {4, 1, 3, 2, 8, 5, 6}},
        {"ORDER BY KONYVELT, OSSZEG DESC", {4, 6, 5, 1, 2, 3, 8}},
        {"ORDER BY IDOSZ_AZ", {1, 3, 5, 2, 4, 6, 8}},
        {"WHERE NAPLO_AZ = 'J' ORDER BY IDOSZ_AZ DESC, GE_DATUM", {4, 3, 1}},
        {"WHERE ((TSZAMLA = '311       ') or (KSZAMLA = '311       ') ) ORDER BY GE_DATUM, BIZONYSZAM;", {2, 3, 6, 1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rest);
        // The error is caught inside the loop, so one refused clause is reported under its own
        // trace and the remaining cases still run.
        try {
            EXPECT_EQ(run(QString::fromUtf8(c.rest)), c.records);
        } catch (const DbfError& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// Amounts of 16 digits, as ledger items hold them, compared to the last hundredth: a double
// cannot tell 99999999999999.98 from 99999999999999.99. (N 18,2 holds the negative ones too.)
TEST(SqlNumbers, WideAmountsCompareExactly)
{
    TempDir dir;
    const QString path = dir.file("tetel.dbf");
    // Eighteen places are just enough for -99999999999999.99: a sign, fourteen digits, the point
    // and two decimals.
    DbfTable::createTable(path, {field("OSSZEG", FieldType::Numeric, 18, 2)});
    // Amounts are given in hundredths, so 9999999999999999 stands for 99999999999999.99 and 1 for
    // 0.01. Doubles of that size lie 1/64 apart, so the amounts ending in .98 and .99 would both
    // round to .984375; an integer count keeps them distinct. The order here fixes records 1 to 6.
    const qint64 amounts[] = {9999999999999999, 9999999999999998, -9999999999999999, -9999999999999998, 1, 0};
    {
        DbfTable t;
        t.setTableName(path);
        t.open();
        for (qint64 a : amounts) {
            t.append();
            t.fieldByName("OSSZEG").setAsHundredths(a);
            t.post();
        }
        t.append();   // a blank amount is no number: no comparison holds for it
        t.post();
    }
    struct Case
    {
        const char* where;
        std::vector<int> records;
    };
    // Neighbours one hundredth apart sit on either side of each wide bound: from
    // -99999999999999.98 upwards record 4 is in and record 3 is out. The literal 0.010 finds
    // record 5, so a trailing zero does not matter. The blank record 7 is in none of the lists,
    // not even the one for <>.
    const Case cases[] = {
        {"OSSZEG BETWEEN 99999999999999.99 AND 99999999999999.99", {1}},
        {"OSSZEG = 99999999999999.98", {2}},
        {"OSSZEG > 99999999999999.98", {1}},
        {"OSSZEG >= 99999999999999.98", {1, 2}},
        {"OSSZEG BETWEEN -99999999999999.99 AND -99999999999999.99", {3}},
        {"OSSZEG < -99999999999999.98", {3}},
        {"OSSZEG BETWEEN -99999999999999.98 AND 0.01", {4, 5, 6}},
        {"OSSZEG = 0.010", {5}},
        {"OSSZEG = '99999999999999.99'", {1}},
        {"OSSZEG <> 99999999999999.99", {2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        LocalSql q;
        QString quoted = path;
        quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
        q.setSql(QStringLiteral("SELECT * FROM '%1' WHERE %2").arg(quoted, QString::fromLatin1(c.where)));
        q.open();
        // The same walk as records() in the fixture, which a plain TEST cannot reach.
        std::vector<int> got;
        for (q.first(); !q.eof(); q.next())
            got.push_back(q.bookmark() + 1);
        EXPECT_EQ(got, c.records);
    }
}

TEST_F(SqlStatements, TheResultIsACursorOverTheTablesOwnRows)
{
    // This query stays open while a second cursor changes the table, and the checks below build on
    // each other: each expected list assumes the deletions made before it.
    LocalSql q;
    q.setSql(select(QStringLiteral("WHERE NAPLO_AZ = 'J' ORDER BY OSSZEG")));
    q.open();
    ASSERT_EQ(records(q), (std::vector<int>{3, 1, 4}));
    // The result shows the table's own rows but refuses changes to them. The edits and deletions
    // below therefore go through a DbfTable on the same path.
    EXPECT_FALSE(q.canModify());
    EXPECT_THROW(q.edit(), DbfError);
    EXPECT_THROW(q.deleteRecord(), DbfError);

    DbfTable t;
    t.setTableName(path);
    t.open();
    // one row deleted through a table cursor leaves the result at once
    t.setRecNo(4);
    ASSERT_EQ(t.fieldByName("BIZONYSZAM").asString(), QStringLiteral("B-09"));
    t.deleteRecord();
    EXPECT_EQ(records(q), (std::vector<int>{3, 1}));

    // a filter on the result narrows it further
    q.setFilter(QStringLiteral("OSSZEG > 130"));
    // Of records 3 (120) and 1 (150), the filter lets through just the second.
    q.setFiltered(true);
    EXPECT_EQ(records(q), (std::vector<int>{1}));
    // The filter has to be off for the next check. Left on, it would hide record 3 by its amount,
    // and the list would come out right even if the deletion had gone unnoticed.
    q.setFiltered(false);

    // several changes: edits show, deleted rows go, new rows do not join
    t.setRecNo(1);
    t.edit();
    t.fieldByName("SZOVEG").setAsString(QStringLiteral("javított"));
    t.post();
    t.setRecNo(3);
    ASSERT_EQ(t.fieldByName("BIZONYSZAM").asString(), QStringLiteral("B-02"));
    t.deleteRecord();
    t.append();
    t.fieldByName("NAPLO_AZ").setAsString(QStringLiteral("J"));
    t.post();
    // Record 9 has NAPLO_AZ 'J' and would meet the condition, but membership was settled when the
    // query was opened. Record 3 is gone because it was deleted.
    EXPECT_EQ(records(q), (std::vector<int>{1}));
    // records() left the cursor at the end, so it must go back before fields are read.
    q.first();
    EXPECT_EQ(q.fieldByName("SZOVEG").asString(), QStringLiteral("javított"));
    EXPECT_EQ(q.fieldByName("OSSZEG").asFloat(), 150);
    EXPECT_EQ(q.fieldByName("KONYVELT").asDate(), QDate(2026, 1, 31));

    // running it again sees the table as it is now; the new row has no amount: it comes first
    q.close();
    q.open();
    EXPECT_EQ(records(q), (std::vector<int>{9, 1}));
}

TEST_F(SqlStatements, AlterTableAddsFieldsAndKeepsTheRows)
{
    LocalSql q;
    // ADD is used both with and without the word COLUMN, and one statement adds three fields,
    // taking the table from 10 to 13.
    q.setSql(QStringLiteral("ALTER TABLE \"%1\" ADD MEGJ CHAR(20), ADD ARFOLYAM NUMERIC(10,4), ADD COLUMN ERKEZETT DATE")
                 .arg(path));
    q.execSql();
    EXPECT_FALSE(q.active());
    {
        // The block closes this cursor before the refusal is tried below, so that holder is the
        // one cursor keeping the table open there.
        DbfTable t;
        t.setTableName(path);
        t.open();
        ASSERT_EQ(t.fieldCount(), 13);
        EXPECT_EQ(t.fieldByName("MEGJ").type(), FieldType::Character);
        EXPECT_EQ(t.fieldByName("MEGJ").size(), 20);
        EXPECT_EQ(t.fieldByName("ARFOLYAM").type(), FieldType::Numeric);
        EXPECT_EQ(t.fieldByName("ARFOLYAM").size(), 10);
        EXPECT_EQ(t.fieldByName("ARFOLYAM").decimals(), 4);
        EXPECT_EQ(t.fieldByName("ERKEZETT").type(), FieldType::Date);
        // Eight rows less the deleted one. The rows looked at afterwards all come before record 7,
        // so these checks do not settle which number the last row has after restructuring.
        EXPECT_EQ(t.recordCount(), 7);
        t.setRecNo(2);
        EXPECT_EQ(t.fieldByName("BIZONYSZAM").asString(), QStringLiteral("B-01"));
        EXPECT_EQ(t.fieldByName("SZOVEG").asString(), QStringLiteral("tétel B-01"));
        // Rows that existed before the new field read as null in it, not as zero.
        EXPECT_TRUE(t.fieldByName("ARFOLYAM").isNull());
    }
    // MEGJ is new and blank in each row, so this condition must drop none: the result is the same
    // as for OSSZEG > 100 alone.
    EXPECT_EQ(run(QStringLiteral("WHERE MEGJ = '' AND OSSZEG > 100")), (std::vector<int>{1, 3, 4}));

    // a table some cursor holds open is not restructured under it
    DbfTable holder;
    holder.setTableName(path);
    holder.open();
    q.setSql(QStringLiteral("ALTER TABLE \"%1\" ADD MASIK CHAR(2)").arg(path));
    EXPECT_THROW(q.execSql(), DbfError);
    // The refusal must leave the open cursor's view of the fields as it was.
    EXPECT_EQ(holder.fieldCount(), 13);
}

TEST_F(SqlStatements, StatementsItCannotRunAreRefusedByName)
{
    struct Case
    {
        QString statement;
        const char* message; // part of the Hungarian message
    };
    const QString from = select(QString());
    // In the last two statements the first ADD is acceptable and the second is not: OSSZEG exists
    // already, and uj repeats UJ because case does not distinguish field names. They show that a
    // statement is refused as a whole.
    const Case cases[] = {
        {QStringLiteral("DELETE FROM '%1'").arg(path), "nem támogatott utasítás"},
        {QStringLiteral("UPDATE '%1' SET OSSZEG = 0").arg(path), "nem támogatott utasítás"},
        {from + QStringLiteral(" WHERE NINCS = 'x'"), "ismeretlen mező: NINCS"},
        {from + QStringLiteral(" ORDER BY NINCS"), "ismeretlen mező: NINCS"},
        {from + QStringLiteral(" WHERE OSSZEG = 'sok'"), "„sok” nem szám"},
        {from + QStringLiteral(" WHERE KONYVELT = \"2026-13-45\""), "nem dátum"},
        {from + QStringLiteral(" WHERE TSZAMLA = OSSZEG"), "különböző típusú"},
        {from + QStringLiteral(" WHERE (NAPLO_AZ = 'J'"), "hibás utasítás"},
        {from + QStringLiteral(" WHERE NAPLO_AZ LIKE 'J%'"), "hibás utasítás"},
        {from + QStringLiteral(" WHERE OSSZEG BETWEEN 1 AND"), "hibás utasítás"},
        {from + QStringLiteral(" WHERE NAPLO_AZ = 'J"), "lezáratlan szöveg"},
        {from + QStringLiteral(" WHERE UPPER(NAPLO_AZ) = 'J'"), "nem támogatott függvény: UPPER"},
        {from + QStringLiteral(" ORDER BY SZOVEG"), "SZOVEG jegyzetmező"},
        {from + QStringLiteral(", '%1'").arg(path), "több tábla"},
        {from + QStringLiteral(" GROUP BY NAPLO_AZ"), "csoportosítás"},
        {QStringLiteral("SELECT NAPLO_AZ, COUNT(*) FROM '%1'").arg(path), "NAPLO_AZ mező nincs a GROUP BY"},
        {QStringLiteral("SELECT SUM(NAPLO_AZ) FROM '%1'").arg(path), "csak szám mezőre"},
        {QStringLiteral("ALTER TABLE '%1' DROP OSSZEG").arg(path), "ADD"},
        {QStringLiteral("ALTER TABLE '%1' ADD HELY GEOMETRY").arg(path), "ismeretlen mezőtípus: GEOMETRY"},
        {QStringLiteral("ALTER TABLE '%1' ADD UJ CHAR(2), ADD OSSZEG CHAR(3)").arg(path), "OSSZEG mező már létezik"},
        {QStringLiteral("ALTER TABLE '%1' ADD UJ CHAR(2), ADD uj NUMERIC(5)").arg(path), "UJ mező már létezik"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement.toStdString());
        LocalSql q;
        q.setSql(c.statement);
        try {
            // A SELECT is run with open() and the other kinds with execSql(), so each statement
            // meets its refusal on its usual route.
            if (c.statement.startsWith(QLatin1String("SELECT")))
                q.open();
            else
                q.execSql();
            ADD_FAILURE() << "no error";
        } catch (const DbfError& e) {
            const QString text = QString::fromUtf8(e.what());
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.message))) << e.what();
            EXPECT_TRUE(text.contains(c.statement)) << e.what(); // the statement is named
        }
        EXPECT_FALSE(q.active());
    }
    // nothing was changed by a refused ALTER TABLE
    DbfTable t;
    t.setTableName(path);
    t.open();
    // Had the good half of a refused ALTER TABLE been carried out, UJ would be an eleventh field
    // here.
    EXPECT_EQ(t.fieldCount(), 10);
}

TEST_F(SqlStatements, ColumnListsAndGroupsAreBuiltAsNewRows)
{
    LocalSql q;
    // COUNT(*) counts rows, while COUNT(OSSZEG) counts those with an amount. The sort key is an
    // alias from the column list, so ordering works on the finished sums.
    q.setSql(QStringLiteral("SELECT IDOSZ_AZ, COUNT(*) AS DB, SUM(OSSZEG) AS OSSZESEN, MIN(GE_DATUM) AS ELSO, "
                            "MAX(KONYVELT) AS UTOLSO, COUNT(OSSZEG) AS OSSZEGES FROM '%1' WHERE NAPLO_AZ <> 'P' "
                            "GROUP BY IDOSZ_AZ ORDER BY OSSZESEN DESC")
                 .arg(path));
    q.open();
    struct Line
    {
        const char* idoszak;
        int db;
        double osszesen;
        const char* elso;
        QDate utolso;
        int osszeges;
    };
    // Period 01 has records 1 and 3, 150 + 120 = 270; record 5 is excluded as 'P' and deleted
    // record 7 adds nothing. Period 02 gives 99.5 + 1000, and its latest date comes from record 2
    // because record 4 has none. Period 03 has a blank amount and a zero, so two rows but one
    // amount, and a sum of 0.
    const Line expected[] = {
        {"02", 2, 1099.5, "2026-01-05", QDate(2026, 1, 31), 2},
        {"01", 2, 270, "2026-01-05", QDate(2026, 2, 1), 2},
        {"03", 2, 0, "2026-01-10", QDate(2026, 3, 1), 1},
    };
    // The loop below steps once per expected line without testing for the end, so a wrong row
    // count has to stop the test here.
    ASSERT_EQ(q.recordCount(), 3);
    q.first();
    for (const Line& l : expected) {
        SCOPED_TRACE(l.idoszak);
        EXPECT_EQ(q.fieldByName("IDOSZ_AZ").asString(), QString::fromLatin1(l.idoszak));
        EXPECT_EQ(q.fieldByName("DB").asInteger(), l.db);
        EXPECT_DOUBLE_EQ(q.fieldByName("OSSZESEN").asFloat(), l.osszesen);
        EXPECT_EQ(q.fieldByName("ELSO").asString(), QString::fromLatin1(l.elso));
        EXPECT_EQ(q.fieldByName("UTOLSO").asDate(), l.utolso);
        EXPECT_EQ(q.fieldByName("OSSZEGES").asInteger(), l.osszeges);
        q.next();
    }

    // a column list keeps the chosen fields of the chosen rows, memo text included
    q.setSql(QStringLiteral("SELECT BIZONYSZAM AS SZAM, SZOVEG FROM '%1' WHERE OSSZEG > 100 ORDER BY GE_DATUM DESC")
                 .arg(path));
    q.open();
    // An alias replaces the field's name in the result, and the columns follow the order of the
    // list.
    EXPECT_EQ(q.fieldNames(), (QStringList{"SZAM", "SZOVEG"}));
    QStringList got;
    // GE_DATUM orders the rows although it is not among the selected columns: 2026-02-01,
    // 2026-01-20, 2026-01-05.
    for (q.first(); !q.eof(); q.next())
        got << q.fieldByName("SZAM").asString() + QLatin1Char('/') + q.fieldByName("SZOVEG").asString();
    EXPECT_EQ(got, (QStringList{"B-09/tétel B-09", "B-03/tétel B-03", "B-02/tétel B-02"}));

    // totals over no rows: one line, an empty sum and a zero count
    q.setSql(QStringLiteral("SELECT COUNT(*), SUM(OSSZEG) FROM '%1' WHERE NAPLO_AZ = 'X'").arg(path));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    // Without an alias, a computed column is found under the text of its expression.
    EXPECT_EQ(q.fieldByName("COUNT(*)").asInteger(), 0);
    // With no amounts to add, the sum is null, unlike period 03 above, where a stored zero made it
    // 0.
    EXPECT_TRUE(q.fieldByName("SUM(OSSZEG)").isNull());
}

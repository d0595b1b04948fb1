// Local SQL over dBase files, with the statements the windows build.
#include "DbfTestSupport.h"
#include "common/TempDir.h"

#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfTable.h"
#include "platform/dbf/LocalSql.h"

#include <QDir>
#include <gtest/gtest.h>

using DbfTest::field;

namespace {

// One ledger row. datum goes into a character field as text, whose year-month-day form sorts like
// a date, while konyv goes into a real date field; the queries compare both kinds.
struct Item
{
    const char* naplo;
    const char* szam;
    const char* datum;
    const char* tszamla;
    double osszeg;
    const char* konyv; // D field, yyyy-MM-dd
};

// Neither the numbers, the dates nor the amounts are in ascending order, so a missing ORDER BY
// shows up in the results. B-9 has no booking date and must stay out of date ranges.
const Item kItems[] = {
    {"J", "B-3", "2026-01-20", "311", 150, "2026-01-31"},
    {"K", "B-1", "2026-01-05", "454", 99.5, "2026-01-31"},
    {"J", "B-2", "2026-01-05", "381", 120, "2026-02-01"},
    {"J", "B-9", "2026-02-01", "311", 1000, ""},
    {"P", "B-4", "2026-01-10", "311", -5, "2026-01-15"},
};

class LocalSqlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTable gets a path two folders deep, so these are made first. Their mixed case
        // serves the path test, which asks for them in other letter cases.
        QDir().mkpath(dir.file("Data/XML"));
        path = dir.file("Data/XML/fokarton.dbf");
        DbfTable::createTable(path, {field("NAPLO_AZ", FieldType::Character, 10),
                                     field("BIZONYSZAM", FieldType::Character, 15),
                                     field("GE_DATUM", FieldType::Character, 10),
                                     field("TSZAMLA", FieldType::Character, 10),
                                     field("OSSZEG", FieldType::Numeric, 12, 2),
                                     field("KONYVELT", FieldType::Date),
                                     field("SZOVEG", FieldType::Memo)});
        DbfTable t;
        t.setTableName(path);
        t.open();
        for (const Item& i : kItems) {
            t.append();
            t.fieldByName("NAPLO_AZ").setAsString(QString::fromLatin1(i.naplo));
            t.fieldByName("BIZONYSZAM").setAsString(QString::fromLatin1(i.szam));
            t.fieldByName("GE_DATUM").setAsString(QString::fromLatin1(i.datum));
            t.fieldByName("TSZAMLA").setAsString(QString::fromLatin1(i.tszamla));
            t.fieldByName("OSSZEG").setAsFloat(i.osszeg);
            t.fieldByName("KONYVELT").setAsDate(QDate::fromString(QString::fromLatin1(i.konyv), Qt::ISODate));
            t.fieldByName("SZOVEG").setAsString(QStringLiteral("tétel ") + QString::fromLatin1(i.szam));
            t.post();
        }
        // A sixth row is written and then deleted, so queries over this file have a deleted record
        // to skip.
        t.append();
        t.fieldByName("BIZONYSZAM").setAsString(QStringLiteral("törölt"));
        t.post();
        t.deleteRecord();
    }

    // Builds and runs one SELECT and returns a single column in result order. The text is added
    // after WHERE as it stands, so it may carry an ORDER BY too; empty text leaves out the WHERE.
    QStringList run(const QString& where, const char* column = "BIZONYSZAM")
    {
        LocalSql q;
        // Both values go into one arg call, which fills the places in a single pass, so a percent
        // sign in the path is not taken for another placeholder.
        q.setSql(QStringLiteral("SELECT * FROM '%1'%2").arg(path, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.fieldByName(QString::fromLatin1(column)).asString();
        return out;
    }

    TempDir dir;
    QString path;
};

} // namespace

TEST_F(LocalSqlTest, WhereClausesOfTheLedgerQueries)
{
    struct Case
    {
        const char* where;
        QStringList rows;
    };
    // Padded literals match shorter values, and BETWEEN includes both ends: 99.5 and 150 are found
    // by their own limits. SUBSTRING counts from 1, so FROM 2 FOR 2 of "311" is "11". In the
    // descending date query B-3 and B-1 tie and stay in record order. Double quotes enclose values
    // here just as single quotes do.
    const Case cases[] = {
        {"", {"B-3", "B-1", "B-2", "B-9", "B-4"}}, // the deleted row is not there
        {"(NAPLO_AZ = 'J         ' or NAPLO_AZ = 'K         ' )", {"B-3", "B-1", "B-2", "B-9"}},
        {"(NAPLO_AZ = 'J         ' ) AND (GE_DATUM BETWEEN \"2026-01-01\" AND \"2026-01-31\") ORDER BY GE_DATUM, BIZONYSZAM",
         {"B-2", "B-3"}},
        {"((TSZAMLA = '311       ') or (KSZAMLA_NINCS = 'x') )", {}}, // replaced below: unknown column fails
        {"(SUBSTRING(TSZAMLA FROM 1 FOR 1) = '3') or (SUBSTRING(TSZAMLA FROM 1 FOR 2) = '45') ", {"B-3", "B-1", "B-2", "B-9", "B-4"}},
        {"(SUBSTRING(TSZAMLA FROM 2 FOR 2) = '11')", {"B-3", "B-9", "B-4"}},
        {"(OSSZEG BETWEEN 99.5 AND 150)", {"B-3", "B-1", "B-2"}},
        {"OSSZEG < 0", {"B-4"}},
        {"KONYVELT = \"2026.01.31\"", {"B-3", "B-1"}},
        {"(KONYVELT BETWEEN \"2026.01.01\" AND \"2026.01.31\") ORDER BY KONYVELT DESC", {"B-3", "B-1", "B-4"}},
        {"BIZONYSZAM = 'B-2' ", {"B-2"}},
        {"GE_DATUM >= '2026-01-10' ORDER BY OSSZEG", {"B-4", "B-3", "B-9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // The unknown column has to fail the whole statement, even though the other side of the
        // "or" is valid and would match rows.
        if (QString::fromLatin1(c.where).contains(QLatin1String("NINCS"))) {
            EXPECT_THROW(run(QString::fromLatin1(c.where)), DbfError);
            continue;
        }
        EXPECT_EQ(run(QString::fromLatin1(c.where)), c.rows);
    }
}

TEST_F(LocalSqlTest, ResultKeepsTheFieldsOfTheTableAndIsReadOnly)
{
    LocalSql q;
    q.setSql(QStringLiteral("SELECT * FROM \"%1\" WHERE NAPLO_AZ = 'J' ORDER BY OSSZEG DESC").arg(path));
    q.open();
    // Asserted because the checks below read the current row. The J amounts come as 1000, 150,
    // 120, so B-9 is first and B-3 second.
    ASSERT_EQ(q.recordCount(), 3);
    EXPECT_EQ(q.fieldByName("NAPLO_AZ").type(), FieldType::Character);
    EXPECT_EQ(q.fieldByName("NAPLO_AZ").size(), 10);
    EXPECT_EQ(q.fieldByName("BIZONYSZAM").asString(), QStringLiteral("B-9"));
    EXPECT_DOUBLE_EQ(q.fieldByName("OSSZEG").asFloat(), 1000);
    // B-9 was stored with a blank date, which has to come out of the result as null.
    EXPECT_TRUE(q.fieldByName("KONYVELT").isNull());
    EXPECT_EQ(q.fieldByName("SZOVEG").asString(), QStringLiteral("tétel B-9"));
    q.next();
    EXPECT_EQ(q.fieldByName("KONYVELT").asDate(), QDate(2026, 1, 31));
    EXPECT_THROW(q.edit(), DbfError);
    EXPECT_THROW(q.append(), DbfError);
    // a new statement replaces the result
    q.setSql(QStringLiteral("SELECT NAPLO_AZ, SUM(OSSZEG) AS OSSZESEN, COUNT(*) AS DB FROM \"%1\" GROUP BY NAPLO_AZ ORDER BY NAPLO_AZ").arg(path));
    // Setting a new statement closes the old result, so the fields of the grouped query exist only
    // after the next open.
    EXPECT_FALSE(q.active());
    q.open();
    ASSERT_EQ(q.recordCount(), 3);
    EXPECT_EQ(q.fieldByName("NAPLO_AZ").asString(), QStringLiteral("J"));
    // The three J rows add up: 150 + 120 + 1000 = 1270. The groups come as J, K, P, so the last
    // row holds the single P amount, -5.
    EXPECT_DOUBLE_EQ(q.fieldByName("OSSZESEN").asFloat(), 1270);
    EXPECT_EQ(q.fieldByName("DB").asInteger(), 3);
    q.last();
    EXPECT_DOUBLE_EQ(q.fieldByName("OSSZESEN").asFloat(), -5);
}

TEST_F(LocalSqlTest, PathsAreFoundTheWindowsWayAndQuotesInsideAreDoubled)
{
    QDir().mkpath(dir.file("O'Brien mappa"));
    const QString odd = dir.file("O'Brien mappa/partner.dbf");
    DbfTable::createTable(odd, {field("PA_AZON", FieldType::Character, 2), field("PA_HNEV1", FieldType::Character, 20)});
    {
        DbfTable t;
        t.setTableName(odd);
        t.open();
        // "AB" checks that the padded literal 'A ' does not act as a prefix, and the code with an
        // apostrophe checks quoting inside a value.
        for (const char* code : {"A", "AB", "0'"}) {
            t.append();
            t.fieldByName("PA_AZON").setAsString(QString::fromLatin1(code));
            t.post();
        }
    }
    QString quotedPath = odd;
    // Inside single quotes an apostrophe must be doubled, or it would end the path after the O.
    // The next statement puts the path in double quotes and can leave it as it is.
    quotedPath.replace(QLatin1Char('\''), QStringLiteral("''"));
    LocalSql q;
    q.setSql(QStringLiteral("SELECT * FROM '%1' WHERE PA_AZON = 'A '").arg(quotedPath));
    q.open();
    EXPECT_EQ(q.recordCount(), 1); // "A " untrimmed meets "A" padded
    // The literal '0''' stands for the two characters 0 and an apostrophe.
    q.setSql(QStringLiteral("SELECT * FROM \"%1\" WHERE PA_AZON = '0'''").arg(odd));
    q.open();
    EXPECT_EQ(q.recordCount(), 1);

    // Backslashes and different letter case in the part below the temporary folder; it still has
    // to find Data/XML/fokarton.dbf where file names respect case.
    QString windowsStyle = dir.path() + QStringLiteral("\\DATA\\xml\\FOKARTON.DBF");
    q.setSql(QStringLiteral("SELECT * FROM \"%1\"").arg(windowsStyle));
    q.open();
    EXPECT_EQ(q.recordCount(), 5);
}

TEST_F(LocalSqlTest, FailuresRaiseErrorsAndLocksAreHonoured)
{
    LocalSql q;
    q.setSql(QStringLiteral("SELECT * FROM \"%1\"").arg(dir.file("nincs.dbf")));
    try {
        q.open();
        FAIL();
    } catch (const DbfError& e) {
        EXPECT_TRUE(e.file().endsWith(QLatin1String("nincs.dbf")));
    }
    // The statement breaks off after the equals sign. The open must raise an error and leave the
    // query closed, not half open.
    q.setSql(QStringLiteral("SELECT * FROM \"%1\" WHERE (NAPLO_AZ = ").arg(path));
    EXPECT_THROW(q.open(), DbfError);
    EXPECT_FALSE(q.active());

    // A query reads the table under the same locks as a cursor, so an exclusive holder makes its
    // open fail.
    DbfTable holder;
    holder.setTableName(path);
    holder.setExclusive(true);
    holder.open();
    q.setSql(QStringLiteral("SELECT * FROM \"%1\"").arg(path));
    EXPECT_THROW(q.open(), DbfError);
}

TEST_F(LocalSqlTest, AlterTableAddsAFieldToTheFile)
{
    const QString tree = dir.file("tree.dbf");
    DbfTable::createTable(tree, {field("ID", FieldType::Character, 5)});
    {
        // The inner scope closes the table before the statement changes its structure.
        DbfTable t;
        t.setTableName(tree);
        t.open();
        t.append();
        t.fieldByName("ID").setAsString(QStringLiteral("001"));
        t.post();
    }
    LocalSql q;
    q.setSql(QStringLiteral("ALTER TABLE \"%1\" ADD FLTR CHAR(2)").arg(tree));
    // execSql is used because the statement yields no rows to open. The field is added behind the
    // existing ones, and the row already there keeps its ID.
    q.execSql();
    DbfTable t;
    t.setTableName(tree);
    t.open();
    EXPECT_EQ(t.fieldNames(), (QStringList{"ID", "FLTR"}));
    EXPECT_EQ(t.fieldByName("FLTR").size(), 2);
    EXPECT_EQ(t.fieldByName("ID").asString(), QStringLiteral("001"));
    t.close();

    // A path that leads to no table here. The failure has to surface as a DbfError, not pass as a
    // statement that changed nothing.
    q.setSql(QStringLiteral("ALTER TABLE \"d:\\Kestro\\2017\\source\\Data\\Save\\00_2017.01_2017.12_02\\tree.dbf\" ADD FLTR CHAR(2)"));
    EXPECT_THROW(q.execSql(), DbfError);
}

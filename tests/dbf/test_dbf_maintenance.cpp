// Whole-table work: create, pack, copy, empty, sort into, add a field, delete.
#include "DbfTestSupport.h"
#include "common/TempDir.h"

#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfTable.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using DbfTest::field;

namespace {

// Whole-table operations run on small tables, and the result is judged mainly by what is left on
// disk: the rows, the files present and the size of the memo file. That size is telling because an
// empty memo file is 512 bytes and a short memo adds one block of 512. fill and column each open
// the table through an object of their own, so they are used before or after an operation, while
// the tested table is closed. Several operations depend on that state: pack wants an exclusive
// open, addField a closed table, and sortTableInto an open destination.
QList<FieldDef> treeLayout()
{
    return {field("ID", FieldType::Character, 10), field("NAME", FieldType::Character, 30),
            field("SZINT", FieldType::Numeric, 3, 0), field("MEGJ", FieldType::Memo)};
}

// Appends to an existing table, with cells in the order ID, NAME, SZINT, MEGJ. A shorter list is
// allowed, because value() gives an empty string past its end.
void fill(const QString& path, const QList<QStringList>& rows)
{
    DbfTable t;
    t.setTableName(path);
    t.open();
    for (const QStringList& r : rows) {
        t.append();
        t.fieldByName("ID").setAsString(r.value(0));
        t.fieldByName("NAME").setAsString(r.value(1));
        t.fieldByName("SZINT").setAsString(r.value(2));
        t.fieldByName("MEGJ").setAsString(r.value(3));
        t.post();
    }
}

// Chooses no index, so the values come in the physical order of the records. The sort test depends
// on this.
QStringList column(const QString& path, const char* name)
{
    DbfTable t;
    t.setTableName(path);
    t.open();
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        out << t.fieldByName(QString::fromLatin1(name)).asString();
    return out;
}

} // namespace

TEST(DbfMaintenance, PackDropsDeletedRowsAndRewritesMemos)
{
    TempDir dir;
    const QString path = dir.file("tree.dbf");
    DbfTable::createTable(path, treeLayout());
    // Two memos span several blocks, one is short and one is empty, so the pack has both blocks to
    // drop and a row with no memo to carry over.
    fill(path, {{"1", "egy", "1", QString(3000, QLatin1Char('a'))},
                {"2", "kettő", "1", QStringLiteral("második ő")},
                {"3", "három", "2", QString(3000, QLatin1Char('c'))},
                {"4", "négy", "2", QString()}});
    {
        DbfTable t;
        t.setTableName(path);
        t.open();
        t.first();
        t.deleteRecord(); // 1
        // deleteRecord has already moved on to row 2, so a single step reaches row 3.
        t.next();
        t.deleteRecord(); // 3
        // memos rewritten by edits leave dead blocks behind until the pack
        t.first();
        // Row 2 is now the first one visible, so it is the one that gets the new memo.
        t.edit();
        t.fieldByName("MEGJ").setAsString(QStringLiteral("átírt ű"));
        t.post();
    }
    const qint64 memoBefore = QFileInfo(dir.file("tree.dbt")).size();
    // Deleted rows are still in the file, flagged with a star. The count works because none of the
    // texts contains that character.
    EXPECT_EQ(DbfTest::readAll(path).count('*'), 2);

    DbfTable t;
    t.setTableName(path);
    t.open();
    EXPECT_THROW(t.pack(), DbfError); // needs an exclusive open
    t.close();
    // Set while the table is closed, so it applies to the open that follows.
    t.setExclusive(true);
    t.open();
    t.pack();
    EXPECT_TRUE(t.active());
    EXPECT_EQ(t.recordCount(), 2);
    t.close();

    EXPECT_EQ(column(path, "ID"), (QStringList{"2", "4"}));
    EXPECT_EQ(column(path, "MEGJ"), (QStringList{"átírt ű", ""}));
    EXPECT_EQ(quint8(DbfTest::readAll(path)[4]), 2);
    EXPECT_LT(QFileInfo(dir.file("tree.dbt")).size(), memoBefore);
    // The long memos went with rows 1 and 3, the old text of row 2 is left out, and row 4 has
    // none.
    EXPECT_EQ(QFileInfo(dir.file("tree.dbt")).size(), 1024); // header block + one memo block
}

TEST(DbfMaintenance, CopyEmptySortIntoRewritesATreeInIdOrder)
{
    TempDir dir;
    const QString tree = dir.file("tree.dbf");
    // The index gives the table an .mdx file, which the copy and the delete then have to take
    // along.
    IndexDef byId{QStringLiteral("ID"), {QStringLiteral("ID")}, IndexDef::NoOption};
    DbfTable::createTable(tree, treeLayout(), {byId});
    fill(tree, {{"b", "második b", "1", "memo b"},
                {"A", "első A", "1", ""},
                {"c", "törlendő", "1", ""},
                {"a", "második a", "2", "memo a"},
                {"B", "első B", "3", ""}});
    {
        DbfTable t;
        t.setTableName(tree);
        t.open();
        // Asserted, because after a failed search deleteRecord would hit some other row.
        ASSERT_TRUE(t.locate(QStringLiteral("ID"), QStringLiteral("c")));
        t.deleteRecord();
    }
    // a stale work file is overwritten, with its memo and catalogue
    DbfTest::writeAll(dir.file("tree_tmp.dbf"), "old");
    // The target is a bare name, and the copy lands beside the source. The deleted row c is not
    // carried over, which leaves four rows in their old order.
    DbfTable::copyTable(tree, QStringLiteral("tree_tmp"));
    EXPECT_TRUE(QFileInfo::exists(dir.file("tree_tmp.dbt")));
    EXPECT_TRUE(QFileInfo::exists(dir.file("tree_tmp.mdx")));
    EXPECT_EQ(column(dir.file("tree_tmp.dbf"), "MEGJ"), (QStringList{"memo b", "", "memo a", ""}));

    DbfTable in, out;
    in.setTableName(tree);
    out.setTableName(dir.file("tree_tmp.dbf"));
    // Both tables are closed here, and the message checked next shows that the destination is the
    // one complained about.
    EXPECT_THROW(DbfTable::sortTableInto(in, out, QStringLiteral("ID")), DbfError);
    try {
        DbfTable::sortTableInto(in, out, QStringLiteral("ID"));
    } catch (const DbfError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot complete operation with destination table closed"));
    }
    // Works on a closed table too; the next test does it on an open one.
    out.emptyTable();
    out.open();
    EXPECT_EQ(out.recordCount(), 0);
    in.open();
    EXPECT_EQ(DbfTable::sortTableInto(in, out, QStringLiteral("ID")), 4);
    EXPECT_TRUE(in.active());
    EXPECT_TRUE(out.active());
    in.close();
    out.close();
    // case-insensitive, equal keys in their record order, memos carried
    EXPECT_EQ(column(dir.file("tree_tmp.dbf"), "NAME"),
              (QStringList{"első A", "második a", "második b", "első B"}));
    EXPECT_EQ(column(dir.file("tree_tmp.dbf"), "MEGJ"), (QStringList{"", "memo a", "memo b", ""}));

    DbfTable::deleteTable(tree);
    for (const char* f : {"tree.dbf", "tree.dbt", "tree.mdx"})
        EXPECT_FALSE(QFileInfo::exists(dir.file(QString::fromLatin1(f)))) << f;
    // The first call removed the file, and a missing table is an error rather than a silent
    // success.
    EXPECT_THROW(DbfTable::deleteTable(tree), DbfError);
}

// The append follows without a reopen, so the open table must still know its fields and write the
// new row as the first.
TEST(DbfMaintenance, EmptyTableKeepsTheFileAndLayout)
{
    TempDir dir;
    const QString path = dir.file("lista.dbf");
    DbfTable::createTable(path, treeLayout());
    fill(path, {{"1", "x", "1", "hosszú memo"}, {"2", "y", "2", ""}});
    DbfTable t;
    t.setTableName(path);
    t.open();
    t.emptyTable(); // also while open
    EXPECT_TRUE(t.active());
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_TRUE(t.eof());
    t.append();
    t.fieldByName("ID").setAsString(QStringLiteral("új"));
    t.post();
    t.close();
    EXPECT_EQ(column(path, "ID"), QStringList{"új"});
    // Only the header block is left: the old memo is gone, and a row without a memo takes no
    // block.
    EXPECT_EQ(QFileInfo(dir.file("lista.dbt")).size(), 512);
}

TEST(DbfMaintenance, AddFieldKeepsRowsAndCreateRefusesBadLayouts)
{
    TempDir dir;
    const QString path = dir.file("tree.dbf");
    DbfTable::createTable(path, treeLayout());
    fill(path, {{"1", "egy", "1", "m1"}, {"2", "kettő", "2", ""}});
    DbfTable::addField(path, field("FLTR", FieldType::Character, 2));
    // Field names are compared without regard to case, so fltr counts as a duplicate.
    EXPECT_THROW(DbfTable::addField(path, field("fltr", FieldType::Character, 2)), DbfError);
    DbfTable t;
    t.setTableName(path);
    t.open();
    EXPECT_EQ(t.fieldNames(), (QStringList{"ID", "NAME", "SZINT", "MEGJ", "FLTR"}));
    // The rows were rewritten wider, yet the memo reference must still lead to its text.
    EXPECT_EQ(t.fieldByName("MEGJ").asString(), QStringLiteral("m1"));
    EXPECT_TRUE(t.fieldByName("FLTR").isNull());
    t.next();
    EXPECT_EQ(t.fieldByName("NAME").asString(), QStringLiteral("kettő"));
    EXPECT_THROW(DbfTable::addField(path, field("MAS", FieldType::Character, 2)), DbfError); // open
    t.close();

    const QString bad = dir.file("rossz.dbf");
    // Apart from the long name, these fail by two names that differ only in case, a zero width,
    // five decimals that leave no room for the point in a width of five, and no fields at all.
    const QList<QList<FieldDef>> layouts = {
        {field("A_HIBAS_ADAT", FieldType::Character, 50)}, // 12 characters: dBase allows 10
        {field("A", FieldType::Character, 5), field("a", FieldType::Numeric, 5)},
        {field("A", FieldType::Character, 0)},
        {field("N", FieldType::Numeric, 5, 5)},
        {},
    };
    for (const auto& layout : layouts) {
        EXPECT_THROW(DbfTable::createTable(bad, layout), DbfError);
        // The layout has to be refused before anything is written, so no half-made table stays
        // behind.
        EXPECT_FALSE(QFileInfo::exists(bad));
    }
    // A memo field cannot serve as an index key. The layout itself is valid, so only the index can
    // cause the refusal.
    IndexDef memoKey{QStringLiteral("M"), {QStringLiteral("MEGJ")}, IndexDef::NoOption};
    EXPECT_THROW(DbfTable::createTable(bad, treeLayout(), {memoKey}), DbfError);
    EXPECT_FALSE(QFileInfo::exists(bad));
}

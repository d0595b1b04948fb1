// Grids and edit boxes bound to a table.
#include "DbfTestSupport.h"
#include "common/TempDir.h"

#include "platform/dbf/DbfDataSource.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfFieldBinder.h"
#include "platform/dbf/DbfTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <gtest/gtest.h>

using DbfTest::field;

namespace {
// Gives each test a fresh table of three rows, ordered by the SAVE_1 index and standing on its
// first row. The rows are appended as 03, 01, 02, so a test that finds 01 on top has seen the
// index order and not the file order. dir is declared before table, so the table is destroyed
// first.
class BoundTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = dir.file("save.dbf");
        DbfTable::createTable(path, {field("ID", FieldType::Character, 2), field("HOL_VAN", FieldType::Character, 1),
                                     field("KESZ", FieldType::Character, 1), field("STATUS", FieldType::Character, 1)},
                              {IndexDef{QStringLiteral("SAVE_1"), {QStringLiteral("ID")}, IndexDef::NoOption}});
        table.setTableName(path);
        table.setIndexFile(dir.file("save.mdx"));
        table.setIndexName(QStringLiteral("SAVE_1"));
        table.open();
        // Each string is cut by position: 01L12 gives ID 01, HOL_VAN L, KESZ 1 and STATUS 2.
        for (const char* row : {"03N01", "01L12", "02N03"}) {
            const QString r = QString::fromLatin1(row);
            table.append();
            table.fieldByName("ID").setAsString(r.left(2));
            table.fieldByName("HOL_VAN").setAsString(r.mid(2, 1));
            table.fieldByName("KESZ").setAsString(r.mid(3, 1));
            table.fieldByName("STATUS").setAsString(r.mid(4, 1));
            table.post();
        }
        table.first();
    }

    TempDir dir;
    QString path;
    DbfTable table;
};
} // namespace

TEST_F(BoundTable, GridRowsFollowOrderFilterAndCursor)
{
    DbfDataSource source(&table);
    EXPECT_EQ(source.rowCount(), 3);
    EXPECT_EQ(source.columnCount(), 4);
    EXPECT_EQ(source.headerData(1, Qt::Horizontal).toString(), QStringLiteral("HOL_VAN"));
    EXPECT_EQ(source.data(source.index(0, 0)).toString(), QStringLiteral("01"));
    EXPECT_EQ(source.currentRow(), 0);

    // The spy starts only now, so the single signal it counts comes from the jump from row 0 to
    // row 2.
    QSignalSpy moved(&source, &DbfDataSource::currentRowChanged);
    table.last();
    EXPECT_EQ(source.currentRow(), 2);
    EXPECT_EQ(moved.count(), 1);
    // The other direction: choosing a row in the grid moves the table's own cursor.
    source.setCurrentRow(1);
    EXPECT_EQ(table.fieldByName("ID").asString(), QStringLiteral("02"));

    // Rows 02 and 03 hold N and stay in ID order, so grid row 1 is now 03; 01 holds L and drops
    // out.
    table.setFilter(QStringLiteral("HOL_VAN = 'N'"));
    table.setFiltered(true);
    EXPECT_EQ(source.rowCount(), 2);
    EXPECT_EQ(source.data(source.index(1, 0)).toString(), QStringLiteral("03"));

    // while controls are disabled the grid waits; enabling brings it up to date
    table.disableControls();
    table.append();
    // ID 00 sorts before 02 and N passes the filter, so once the grid catches up the new row must
    // stand at the top, not at the end.
    table.fieldByName("ID").setAsString(QStringLiteral("00"));
    table.fieldByName("HOL_VAN").setAsString(QStringLiteral("N"));
    table.post();
    EXPECT_EQ(source.rowCount(), 2);
    table.enableControls();
    EXPECT_EQ(source.rowCount(), 3);
    EXPECT_EQ(source.data(source.index(0, 0)).toString(), QStringLiteral("00"));

    table.close();
    EXPECT_EQ(source.rowCount(), 0);
    EXPECT_EQ(source.currentRow(), -1);
}

TEST_F(BoundTable, GridEditsGoThroughTheTableHooks)
{
    DbfDataSource source(&table);
    // The hook refuses any post with STATUS 9, which lets the test tell an accepted grid edit from
    // a vetoed one.
    table.beforePost = [](Dataset& ds) {
        if (ds.fieldByName("STATUS").asString() == QLatin1String("9"))
            dbfAbort();
    };
    EXPECT_TRUE(source.flags(source.index(0, 3)) & Qt::ItemIsEditable);
    // The edited row is not the current one: setData moves the table to row 1, ID 02, writes the
    // value and posts it, which is why the state is back to Browse.
    EXPECT_TRUE(source.setData(source.index(1, 3), QStringLiteral("7")));
    EXPECT_EQ(table.state(), Dataset::State::Browse);
    EXPECT_EQ(table.fieldByName("ID").asString(), QStringLiteral("02"));
    EXPECT_EQ(table.fieldByName("STATUS").asString(), QStringLiteral("7"));

    // The veto makes setData return false but discards nothing: the table stays in Edit with the
    // typed 9 until cancel() brings back the stored 1 of row 03.
    EXPECT_FALSE(source.setData(source.index(2, 3), QStringLiteral("9")));
    EXPECT_EQ(table.state(), Dataset::State::Edit);
    EXPECT_EQ(table.fieldByName("STATUS").asString(), QStringLiteral("9"));
    table.cancel();
    EXPECT_EQ(source.data(source.index(2, 3)).toString(), QStringLiteral("1"));
}

// Amounts read and are typed with the Hungarian decimal comma; the table's own text, and
// a text field that holds a point, keep the point.
TEST(BoundAmounts, ReadAndAreTypedWithADecimalComma)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("tetel.dbf"));
    DbfTable::createTable(path, {field("OSSZEG", FieldType::Numeric, 14, 2), field("ARANY", FieldType::Float, 12, 4),
                                 field("DARAB", FieldType::Numeric, 5, 0), field("SZOVEG", FieldType::Character, 10)},
                          {});
    DbfTable table;
    table.setTableName(path);
    table.open();
    table.append();
    table.fieldByName("OSSZEG").setAsFloat(8110.45);
    table.fieldByName("ARANY").setAsFloat(-0.125);
    table.fieldByName("DARAB").setAsFloat(12);
    table.fieldByName("SZOVEG").setAsString(QStringLiteral("1.5 kg"));
    table.post();

    DbfDataSource source(&table);
    // -0.125 sits in a field of four decimals, yet shows no padding zero. The point in 1.5 kg
    // stays because SZOVEG is a Character field.
    const QStringList shown = {"8110,45", "-0,125", "12", "1.5 kg"};
    for (int c = 0; c < shown.size(); ++c) {
        EXPECT_EQ(source.data(source.index(0, c)).toString(), shown[c]) << c;
        // An editor opens with the EditRole text, so it must carry the same comma as the cell.
        EXPECT_EQ(source.data(source.index(0, c), Qt::EditRole).toString(), shown[c]) << c;
    }

    // Typed as shown, with a comma; a point is still taken.
    EXPECT_TRUE(source.setData(source.index(0, 0), QStringLiteral("1000,5")));
    EXPECT_DOUBLE_EQ(table.fieldByName("OSSZEG").asFloat(), 1000.5);
    EXPECT_EQ(table.fieldByName("OSSZEG").asString().trimmed(), QStringLiteral("1000.5"));
    EXPECT_TRUE(source.setData(source.index(0, 1), QStringLiteral("2.25")));
    EXPECT_DOUBLE_EQ(table.fieldByName("ARANY").asFloat(), 2.25);
    // The comma is taken as a decimal sign only in number fields; in a text field it is stored as
    // typed.
    EXPECT_TRUE(source.setData(source.index(0, 3), QStringLiteral("2,5 kg")));
    EXPECT_EQ(table.fieldByName("SZOVEG").asString().trimmed(), QStringLiteral("2,5 kg"));
    EXPECT_EQ(source.data(source.index(0, 0)).toString(), QStringLiteral("1000,5"));
    table.close();
}

TEST_F(BoundTable, BoundWidgetsShowTheRowAndWriteOnPost)
{
    QLineEdit id;
    QCheckBox done;
    QComboBox status;
    status.addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    DbfFieldBinder binder(&table);
    binder.bind(&id, QStringLiteral("ID"));
    // The last two arguments are the field texts for checked and unchecked: KESZ is 1 in row 01,
    // so the box starts checked, and 0 in row 02, so next() clears it.
    binder.bind(&done, QStringLiteral("KESZ"), QStringLiteral("1"), QStringLiteral("0"));
    binder.bind(&status, QStringLiteral("STATUS"));
    EXPECT_EQ(id.text(), QStringLiteral("01"));
    EXPECT_TRUE(done.isChecked());
    EXPECT_EQ(status.currentText(), QStringLiteral("2"));
    table.next();
    EXPECT_EQ(id.text(), QStringLiteral("02"));
    EXPECT_FALSE(done.isChecked());
    EXPECT_EQ(status.currentText(), QStringLiteral("3"));

    // typing puts the table into Edit; the text reaches the field at post
    id.setText(QStringLiteral("0X"));
    // QLineEdit emits textEdited for user typing but not for setText, so the test sends the signal
    // itself to stand in for the keyboard.
    emit id.textEdited(id.text());
    EXPECT_EQ(table.state(), Dataset::State::Edit);
    done.click();
    status.setCurrentText(QStringLiteral("1"));
    // One post collects all three widgets. The new ID 0X sorts after 03, so the row changes its
    // place in the index, yet the table must still stand on it for the checks below.
    table.post();
    EXPECT_EQ(table.fieldByName("ID").asString(), QStringLiteral("0X"));
    EXPECT_EQ(table.fieldByName("KESZ").asString(), QStringLiteral("1"));
    EXPECT_EQ(table.fieldByName("STATUS").asString(), QStringLiteral("1"));

    // a cancelled edit shows the stored values again
    id.setText(QStringLiteral("ZZ"));
    emit id.textEdited(id.text());
    // The stored value is now 0X from the earlier post, so that is what the edit box returns to,
    // not the original 02.
    table.cancel();
    EXPECT_EQ(id.text(), QStringLiteral("0X"));
}

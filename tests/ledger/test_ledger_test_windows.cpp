// The ledger's two test windows: their pages, the exit that leaves the program running,
// and the empty tables made all at once.
#include "common/ProgramFolder.h"
#include "common/ScriptedDialogs.h"
#include "core/AppPaths.h"
#include "core/uDM.h"
#include "ledger/LedgerTables.h"
#include "ledger/uMainXML.h"
#include "ledger/uXMLReports.h"
#include "platform/dbf/DbfTable.h"
#include "platform/files/FileSet.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Takes a snapshot of the XML folder as file name to full content. Two snapshots are equal only if
// the same files hold the same bytes, which is how the tests show that a click changed nothing.
// Subfolders are not entered, and a file that cannot be opened is left out.
QMap<QString, QByteArray> xmlFolder()
{
    QMap<QString, QByteArray> s;
    QDirIterator it(AppPaths::path(LedgerTables::xmlFolder()), QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            s.insert(QFileInfo(path).fileName(), f.readAll());
    }
    return s;
}

// Reads the field names through a table object of its own, so the answer comes from the file on
// disk and not from a component that may already be open.
QStringList fieldNames(const QString& relative)
{
    DbfTable t;
    t.setTableName(AppPaths::path(relative));
    t.open();
    QStringList names;
    for (const FieldDef& f : t.fieldDefs())
        names << f.name;
    return names;
}

// Gives the catalogue's field names in the form fieldNames returns them, so that the two lists can
// be compared directly, order included.
QStringList layoutNames(const QList<FieldDef>& fields)
{
    QStringList names;
    for (const FieldDef& f : fields)
        names << f.name.toUpper(); // stored upper-case
    return names;
}

// Fixture for tests that create the ledger's windows. The program folder is a member and so exists
// before the constructor body sets dm, and it outlives the destructor body that deletes dm again.
struct TestWindows : ::testing::Test
{
    ProgramFolder program;
    ScriptedDialogs dialogs;
    TestWindows() { dm = new Tdm; }
    ~TestWindows() override
    {
        // Tables are closed before the object is deleted, and the global pointer is cleared so
        // that the next test does not start with a dangling one.
        dm->CloseAll();
        delete dm;
        dm = nullptr;
    }
};

} // namespace

TEST_F(TestWindows, MainXmlPagesAndExit)
{
    TfrmMainXML w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Könyvvizsgálói program számára átadott adatok  (.xml) tesztelése"));
    const QStringList titles = {"XMLAdatok", "Cégadatok", "Ellenőrzés", "SzSzamCsop", "Naplók", "Időszakok",
                                "Számlaszámok", "Partnerek", "Rögzitők", "Bizonylatok", "Tételek", "Hibák",
                                "Főkarton"};
    // Listed in the same order as the titles above: page i must carry title i and show source i in
    // its grid.
    const QList<DbfDataSource*> sources = {dm->dsrXMLAdatok, dm->dsrCegadatok, dm->dsrEllenorzes, dm->dsrSzSzamCsop,
                                           dm->dsrNaplok,    dm->dsrIdoszakok, dm->dsrSzamlaszamok, dm->dsrPartnerek,
                                           dm->dsrRogzitok,  dm->dsrBizonylatok, dm->dsrTetelek,  dm->dsrHiba,
                                           dm->dsrFokarton};
    ASSERT_EQ(w.pgTablazatok->count(), 13);
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(w.pgTablazatok->tabText(i), titles[i]);
        EXPECT_EQ(w.grids[i]->model(), sources[i]) << i;
    }
    EXPECT_FALSE(w.pgTablazatok->isEnabled());
    // The pages are enabled by hand here, because they start disabled and the effect of a new file
    // name could not be seen otherwise. Changing the text must disable them again.
    w.pgTablazatok->setEnabled(true);
    w.xmlFileOpen->setText(QStringLiteral("/valahol/fokonyv.xml"));
    EXPECT_FALSE(w.pgTablazatok->isEnabled());

    // A child widget counts as invisible until its window is shown, so the checks on the hidden
    // buttons and bars mean something only after this call.
    w.show();
    EXPECT_FALSE(w.Button1->isVisible());
    EXPECT_FALSE(w.Button2->isVisible());
    EXPECT_FALSE(w.ProgressBar1->isVisible());
    EXPECT_FALSE(w.ProgressBar2->isVisible());
    // "Beolvasás" does nothing
    const auto before = xmlFolder();
    // The snapshot taken just before the click is compared afterwards; together with the empty
    // dialog list it shows that the button neither writes files nor tells the user anything.
    w.btnXMLReading->click();
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(xmlFolder(), before);
    // "Kilépés" closes the test window and the program goes on
    bool quitting = false;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { quitting = true; });
    w.btnExit->click();
    // Lets events posted by the click run before the checks, so that a quit requested through the
    // event loop would not be missed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(quitting);
    EXPECT_FALSE(QCoreApplication::closingDown());
}

TEST_F(TestWindows, MainXmlEmptyTablesAllAtOnce)
{
    ASSERT_TRUE(LedgerTables::ensureXmlFolder());
    // Puts a few bytes that are no table in the place of Tetelek.dbf. A refused run must leave
    // them exactly as they are, and a successful one must replace them with a table that opens.
    QFile old(AppPaths::path(QStringLiteral("Data\\XML\\Tetelek.dbf")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an earlier reading");
    old.close();
    const auto before = xmlFolder();

    // while the set is being replaced elsewhere nothing changes and the user is told
    TfrmMainXML w;
    {
        // Holds the lock of the same set in an inner block. The click inside it must give one
        // message and change nothing; when the block ends the object is gone, and the second click
        // below can go through.
        FileSet busy(AppPaths::path(QStringLiteral("Data")), QStringLiteral("ledger"));
        busy.lock();
        w.Button1Click();
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(xmlFolder(), before);
    }
    EXPECT_FALSE(QFileInfo::exists(AppPaths::path(QStringLiteral("Data\\XML_tesztablak.tmp"))));

    w.Button1Click();
    // Still one message, the one from the refused attempt, so the successful run is silent.
    EXPECT_EQ(dialogs.shown().size(), 1);
    // Only the first thirteen catalogue entries are checked, as many as the window has pages.
    const QList<LedgerTables::Table> tables = LedgerTables::catalogue().mid(0, 13);
    for (const LedgerTables::Table& t : tables) {
        SCOPED_TRACE(t.path.toStdString());
        QStringList expected = layoutNames(t.fields);
        // The joined table made by this window lacks the two columns TSZAMLA and KSZAMLA that the
        // catalogue lists. The size check makes sure both names were really found and removed,
        // since removeAll does nothing for a name that is absent.
        if (t.component == QStringLiteral("tblFokarton")) {
            expected.removeAll(QStringLiteral("TSZAMLA"));
            expected.removeAll(QStringLiteral("KSZAMLA"));
            EXPECT_EQ(expected.size(), t.fields.size() - 2);
        }
        EXPECT_EQ(fieldNames(t.path), expected);
        DbfTable table;
        table.setTableName(AppPaths::path(t.path));
        table.open();
        EXPECT_EQ(table.recordCount(), 0);
    }
    // the keyed tables open on their index
    DbfTable kod;
    // Opening with an index file, a tag and the expected index definitions shows that the new
    // Naplok.mdx fits its table; the open would throw otherwise.
    Tdm::PointTable(&kod, QStringLiteral("Data\\XML\\Naplok.dbf"), QStringLiteral("Data\\XML\\Naplok.mdx"),
                    QStringLiteral("i_kod"));
    kod.setIndexDefs(LedgerTables::kodTags());
    EXPECT_NO_THROW(kod.open());
    EXPECT_FALSE(QFileInfo::exists(AppPaths::path(QStringLiteral("Data\\XML_tesztablak.tmp"))));
}

TEST_F(TestWindows, XmlReportsHoldsItsEntries)
{
    TfrmXMLReports w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("teszt ablak"));
    QStringList entries;
    // The entries are compared as one list, so their order counts as well as their texts.
    for (int i = 0; i < w.ComboBox->count(); ++i)
        entries << w.ComboBox->itemText(i);
    EXPECT_EQ(entries, QStringList({"23", "34", "234", "324", "325", "4", "654", "36", "3", "6", "54", "645", "76"}));
    EXPECT_EQ(w.minimumSize(), w.maximumSize()); // fixed
}

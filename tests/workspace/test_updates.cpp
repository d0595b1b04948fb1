// The online part of the start-up against a real FTP server on 127.0.0.1: update packages
// with their markers and dossier changes, the sample client's name, the every-start tree
// captions, the server files refreshed by time, the progress table and the conversion of
// old attachment rows into tree nodes.
#include "common/FileBytes.h"
#include "common/ProgramFolder.h"
#include "common/ScriptedDialogs.h"
#include "common/TreeRows.h"
#include "core/EarlierEdition.h"
#include "core/Formats.h"
#include "core/InstallSettings.h"
#include "core/TableLayouts.h"
#include "core/UpdatePackages.h"
#include "core/uDM.h"
#include "ftp/FtpTestServer.h"
#include "platform/dbf/DbfTable.h"
#include "platform/dbf/TableCheck.h"
#include "platform/ftp/ServiceFtp.h"
#include "platform/sheet/SheetBook.h"
#include "workspace/uMain.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSplitter>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// The fixed "now" that the fixture gives to Formats. It makes time-stamped file names predictable,
// such as those of the tree backups.
const QDateTime kNow(QDate(2027, 4, 2), QTime(14, 5, 6));

// Opened for reading and writing, which keeps the content, since Qt sets file times only on an
// open file. A failed assertion leaves just this helper and the calling test runs on.
void setFileTime(const QString& path, const QDateTime& t)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
}

// Every file under a folder with its bytes, by relative path.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    // The map is sorted by relative path, so comparing two snapshots with == reveals an added,
    // removed or changed file. Empty folders are not recorded.
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        out.insert(QDir(folder).relativeFilePath(p), readFileOrEmpty(p));
    }
    return out;
}

// Gives an empty string for a table without rows as well as for a blank field, so a caller cannot
// tell the two apart.
QString firstRowValue(const QString& table, const QString& field)
{
    DbfTable t;
    t.setTableName(table);
    t.open();
    t.first();
    const QString v = t.eof() ? QString() : t.fieldByName(field).asString().trimmed();
    t.close();
    return v;
}

// Needs a table that has at least one row: unlike firstRowValue, it goes into editing without
// testing for the end.
void setFirstRowValue(const QString& table, const QString& field, const QString& value)
{
    DbfTable t;
    t.setTableName(table);
    t.open();
    t.first();
    t.edit();
    t.fieldByName(field).setAsString(value);
    t.post();
    t.close();
}

// The IDs of a table in stored order.
QStringList ids(const QString& table)
{
    // Duplicates stay in the list. Tests use that to count how often an ID occurs, and compare the
    // list with a sorted copy to prove the order of the rows.
    DbfTable t;
    t.setTableName(table);
    t.open();
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        out << t.fieldByName("ID").asString().trimmed();
    t.close();
    return out;
}

// Adds the row behind the last one, whatever its ID, and sets only the fields named. Tests use
// this to put rows out of ID order.
void appendRow(const QString& table, const QList<std::pair<QString, QString>>& values)
{
    DbfTable t;
    t.setTableName(table);
    t.open();
    t.append();
    for (const auto& [f, v] : values)
        t.fieldByName(f).setAsString(v);
    t.post();
    t.close();
}

// Loads a workbook once and reads single cells from it. Each reader first selects its sheet, and
// format() also moves the active cell, so they change the state of the book and none is const.
// Changes made to the file later are seen only by a new Book.
struct Book
{
    SheetBook b;
    explicit Book(const QString& path)
    {
        short type = SheetBook::kTypeVts;
        b.ReadWorkbook(path, type);
    }
    QString text(int sheet, int row, int col)
    {
        b.SetSheet(sheet);
        return b.CellText(row, col);
    }
    QString formula(int sheet, int row, int col)
    {
        b.SetSheet(sheet);
        return b.CellFormula(row, col);
    }
    QString format(int sheet, int row, int col)
    {
        b.SetSheet(sheet);
        // The number format is read from the active cell, so the cell has to be selected first.
        b.SetActiveCell(row, col);
        return b.NumberFormatLocal();
    }
};

// Packages are numbered from 1 in the order of the list, so package(1) is element 0,
// upd_20190725.7z, and package(2) is upd_20190830.7z. The tests speak of packages by these
// numbers.
const UpdatePackage& package(int number)
{
    return UpdatePackageList().at(number - 1);
}

// Gives each test its own program folder, data module, dialogs and FTP server, and makes the
// program's start repeatable within a test. A test prepares Data and the server, calls start(),
// and then reads files, tables and dialogs. The window is a raw pointer because it has to be
// created after that preparation.
struct StartUp : ::testing::Test
{
    ProgramFolder program;
    Tdm store;
    ScriptedDialogs dialogs;
    FtpTestServer server;
    TempDir scratch;
    TfrmMain* main = nullptr;

    StartUp()
    {
        // The global data module points at the fixture's own before any window is created, since
        // the window works through it.
        dm = &store;
        Formats::setNowForTesting(kNow);
        // The system's internet test says no by default, so the result does not depend on the
        // machine. Packages still arrive in the tests below, which shows that an answering FTP
        // server is enough.
        setInternetConnectedTest([] { return false; });
        // No earlier edition on this machine unless a test makes one.
        SetEarlierEditionSearchRoots({scratch.file("gepek")});
        EXPECT_TRUE(server.isRunning()) << server.startError().toStdString();
        QDir().mkpath(helpFolder());
    }
    ~StartUp() override
    {
        // The window goes first, while the data module and the server still exist. The globals are
        // then put back, so the next test does not inherit the clock, the search roots or the
        // server settings.
        delete main;
        dm = nullptr;
        setInternetConnectedTest(nullptr);
        SetEarlierEditionSearchRoots({});
        ServiceFtpServer() = FtpSettings();
        Formats::setNowForTesting(QDateTime());
    }

    QString helpFolder() const { return server.path("web-server/Kestro/2026/Help"); }
    QString data(const QString& rel) const { return program.file("Data\\" + rel); }
    // The mark of an applied package is a file in Data that bears the package's own name.
    bool marked(int number) const { return QFileInfo::exists(data(package(number).name)); }

    // Creates the main window as the program does, with the server or without one.
    void start(bool withServer = true, int port = 0)
    {
        // The settings are saved before the window is built, because its construction runs the
        // online part. A port of 0 keeps the server's real port; another value lets a test aim at
        // a port where nothing listens.
        InstallSettings s = InstallSettings::load();
        if (withServer) {
            const FtpSettings f = server.settings();
            s.ftpHost = f.host;
            s.ftpPort = port ? port : f.port;
            s.ftpUser = f.user;
            s.ftpPassword = f.password;
        } else {
            s.ftpHost.clear();
        }
        ASSERT_TRUE(s.save());
        // The previous window is removed first, so a second call stands for closing the program
        // and starting it again on the same Data folder.
        delete main;
        main = new TfrmMain;
    }

    // Writes the given files into a temporary folder and packs that folder as the numbered
    // package, placed in the year folder the list names for it. The keys of the map become the
    // member paths, with their upper and lower case kept.
    void publish(int number, const QMap<QString, QByteArray>& files)
    {
        TempDir source;
        for (auto it = files.begin(); it != files.end(); ++it)
            source.write(it.key(), it.value());
        const UpdatePackage& p = package(number);
        const QString target =
            server.path("web-server/Kestro/" + p.yearFolder + "/Help/" + p.name);
        QDir().mkpath(QFileInfo(target).absolutePath());
        // An archive of that name is removed first, so a package published twice holds only the
        // second set of files.
        QFile::remove(target);
        const ArchiveResult r = PackUpdatePackage(source.path(), target);
        ASSERT_TRUE(r.ok()) << r.text.toStdString();
    }
    void publishDamaged(int number)
    {
        // The file starts like an archive and goes on as plain text. It can be downloaded whole
        // but not unpacked, which separates a damaged package from one that is absent.
        const UpdatePackage& p = package(number);
        writeFile(server.path("web-server/Kestro/" + p.yearFolder + "/Help/" + p.name),
                   "7z\xBC\xAF\x27\x1C nem egy archívum");
    }

    // A dossier made from the method's templates, with its register row.
    QString addDossier(const QString& id, const QString& method, bool registerOnly = false)
    {
        // The folder name joins ID, first month, last month and method, for example
        // "AB_2026.01_2026.12_02". The same four values go into the register row below, and the
        // two must agree.
        const QString folder = data("Save\\" + id + "_2026.01_2026.12_" + method);
        if (!registerOnly) {
            QDir().mkpath(folder);
            // Method "01" takes its templates from Orig\M, and any other method from Orig\K.
            const QString templates = data(method == "01" ? "Orig\\M" : "Orig\\K");
            for (const QFileInfo& fi :
                 QDir(templates).entryInfoList({"*.dbf", "*.dbt", "*.vts"}, QDir::Files))
                EXPECT_TRUE(QFile::copy(fi.filePath(), folder + '/' + fi.fileName()));
        }
        appendRow(data("save.dbf"), {{"ID", id},
                                      {"TOL", "2026.01"},
                                      {"IG", "2026.12"},
                                      {"MODSZER", method},
                                      {"HOL_VAN", "N"}});
        return folder;
    }

    // Counts only dialogs titled "Hiba". Dialogs pile up over several starts, so a test that
    // starts twice clears them in between.
    QStringList errors() const
    {
        QStringList out;
        for (const auto& s : dialogs.shown())
            if (s.title == "Hiba")
                out << s.text;
        return out;
    }
    // Looks for work files that a start should have removed, in Data and all its subfolders. Some
    // of the patterns begin with a dot, so hidden entries are included.
    QStringList leftovers() const
    {
        QStringList out;
        QDirIterator it(data(""), {"tree_tmp*", "*.letoltes", ".kibontas-*", ".kestro-work-*"},
                        QDir::AllEntries | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
        return out;
    }
};

} // namespace

// ---------------------------------------------------------------- no server

TEST_F(StartUp, WithoutAServerStartUpIsInstantAndTouchesNothing)
{
    // Gives the start something to do at every step: an old caption, a renamed sample client and a
    // waiting package. Unchanged bytes then mean that the steps did not run, not that they had
    // nothing to change.
    const QString folder = addDossier("AB", "02");
    setTreeValue(folder, "13600", "TEXT", "II/B3.1.4 Csalással összefüggő2...fejlesztés alatt");
    setFirstRowValue(data("partner.dbf"), "PA_HNEV1", "Átnevezett Demo");
    publish(1, {{"Misc/uj.txt", "uj"}});
    const QMap<QString, QByteArray> dossierBefore = snapshot(data("Save"));
    const QByteArray clientsBefore = readFileOrEmpty(data("partner.dbf"));
    const QByteArray progressBefore = readFileOrEmpty(data("progress.dbf"));

    // Both cases run on the same folder and are compared with the same snapshots, so the second
    // also proves that the first left no trace.
    const struct
    {
        const char* how;
        bool configured;
        bool closedPort;
    } cases[] = {
        {"no server configured", false, false},
        {"a server that does not answer", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        QElapsedTimer clock;
        clock.start();
        // The second case has complete settings but a port where nothing listens. The time limit
        // makes sure that the start does not sit out a connection timeout.
        start(c.configured, c.closedPort ? closedLocalPort() : 0);
        EXPECT_LT(clock.elapsed(), 3000);
        EXPECT_FALSE(marked(1));
        EXPECT_FALSE(QFileInfo::exists(data("Misc\\uj.txt")));
        EXPECT_EQ(snapshot(data("Save")), dossierBefore);
        EXPECT_EQ(readFileOrEmpty(data("partner.dbf")), clientsBefore);
        EXPECT_EQ(readFileOrEmpty(data("progress.dbf")), progressBefore);
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
        // The rest of the creation still ran.
        EXPECT_EQ(PeriodMonths.size(), 36);
        // The progress panel must not be left on the screen when there was nothing to fetch.
        EXPECT_FALSE(main->panels->isVisible());
    }
}

// With only the system's internet test saying yes, no transfer waits: the packages are
// simply not there this time, and nothing is marked.
TEST_F(StartUp, InternetWithoutTheServerFetchesNothingAndMarksNothing)
{
    // Replaces the fixture's "no" with "yes". The two checks now disagree: the internet is there,
    // the FTP server is not.
    setInternetConnectedTest([] { return true; });
    publish(1, {{"Misc/uj.txt", "uj"}});
    QElapsedTimer clock;
    clock.start();
    start(true, closedLocalPort());
    EXPECT_LT(clock.elapsed(), 5000);
    for (int n = 1; n <= UpdatePackageList().size(); ++n)
        EXPECT_FALSE(marked(n)) << n;
    EXPECT_TRUE(errors().isEmpty()) << errors().join('|').toStdString();
    // An attempt that failed must not leave a partial download or an unpacking folder behind.
    EXPECT_TRUE(leftovers().isEmpty());
}

// ---------------------------------------------------------------- packages

TEST_F(StartUp, PackagesArriveOnceInListOrderAndFollowTheNamesAlreadyThere)
{
    // Three packages from two year folders write the same file: the last in the list wins.
    publish(1, {{"Misc/sorrend.txt", "1"}, {"ORIG/k/uj_sablon.txt", "sablon"}});
    publish(2, {{"Misc/sorrend.txt", "2"}});
    // The folder is written in lower case here and as "Misc" in the other two packages. All three
    // must hit the same file.
    publish(9, {{"misc/sorrend.txt", "9"}});
    start();
    EXPECT_TRUE(errors().isEmpty()) << errors().join('|').toStdString();
    EXPECT_TRUE(marked(1));
    EXPECT_TRUE(marked(2));
    EXPECT_TRUE(marked(9));
    // Packages that the server does not have are passed over: no error, no mark, and number 9
    // still arrives although 3 to 8 are absent. A damaged package, in contrast, stops the ones
    // after it.
    for (int n : {3, 8, 10, 38})
        EXPECT_FALSE(marked(n)) << n;
    EXPECT_EQ(readFileOrEmpty(data("Misc\\sorrend.txt")), "9");
    // Members went into the folders of the same name, whatever their case.
    EXPECT_EQ(readFileOrEmpty(data("Orig\\K\\uj_sablon.txt")), "sablon");
    // Qt matches name filters without regard to case unless told otherwise, so a second folder
    // that differs only in case would be counted too. One hit means that no twin was created.
    EXPECT_EQ(QDir(data("")).entryList({"orig"}, QDir::Dirs).size(), 1);
    EXPECT_EQ(QDir(data("")).entryList({"misc"}, QDir::Dirs).size(), 1);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join('|').toStdString();

    // A package already marked is not fetched again, whatever the server holds now.
    publish(9, {{"Misc/sorrend.txt", "9 masodszor"}});
    start();
    EXPECT_EQ(readFileOrEmpty(data("Misc\\sorrend.txt")), "9");
}

TEST_F(StartUp, ADamagedPackageIsNotMarkedAndStopsThePackagesAfterIt)
{
    const QString folder = addDossier("AB", "02");
    // The caption is put on row 13600 with two trailing blanks. It is still renamed, while another
    // test has the same caption on 13400: the row is recognised by its trimmed text and not by its
    // ID.
    setTreeValue(folder, "13600", "TEXT", "II/B3.1.4 Csalással összefüggő2...fejlesztés alatt  ");
    setFirstRowValue(data("partner.dbf"), "PA_HNEV1", "Átnevezett Demo");
    publish(1, {{"Misc/a.txt", "1"}});
    publishDamaged(2);
    publish(3, {{"Misc/c.txt", "3"}});

    start();
    EXPECT_TRUE(marked(1));
    EXPECT_FALSE(marked(2));
    // Package 3 is intact and could be fetched, but later packages may build on earlier ones, so
    // it has to wait for number 2.
    EXPECT_FALSE(marked(3));
    EXPECT_FALSE(QFileInfo::exists(data("Misc\\c.txt")));
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].contains("upd_20190830.7z")) << errors()[0].toStdString();
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join('|').toStdString();
    // The sample client's name and the every-start captions still ran.
    EXPECT_EQ(firstRowValue(data("partner.dbf"), "PA_HNEV1"), "Halvorn Számítástechnikai Kft.");
    EXPECT_EQ(treeValue(folder, "13600", "TEXT"),
              "II/B3.1.4 Könyvvizsgálói interjú a gazdálkodó egység munkatársával");
    EXPECT_EQ(treeValue(folder, "13600", "NAME"), "II.B3.1.4.doc");
    EXPECT_EQ(treeValue(folder, "13600", "PAGEORIENT"), "A");

    // Mended on the server, it arrives at the next start, and the one after it too.
    publish(2, {{"Misc/b.txt", "2"}});
    // The error of the first start is cleared, or it would be counted against the second.
    dialogs.clear();
    start();
    EXPECT_TRUE(errors().isEmpty()) << errors().join('|').toStdString();
    EXPECT_TRUE(marked(2));
    // Number 3 was not marked the first time, so it is fetched now, behind the mended number 2.
    EXPECT_TRUE(marked(3));
    EXPECT_EQ(readFileOrEmpty(data("Misc\\c.txt")), "3");
}

// A package holding a table the program could not use, or something other than a file in
// a table's place, moves nothing into Data: the unpacking names the member, and every
// file of Data stays as it was, the package's other files included.
TEST_F(StartUp, APackageWithADamagedTableMovesNothingAndNamesIt)
{
    const QString dossier = "Save/00_2026.01_2026.12_02/";
    const QByteArray tree = readFile(data(dossier + "tree.dbf"));
    // Ensures that the table is long enough for the shortened copy, 40 bytes less, still to be a
    // table that breaks off and not just a scrap.
    ASSERT_GT(tree.size(), 100);
    // Four ways for a table to be unusable: no table at all, a table cut short, a sound table with
    // the wrong fields, and a folder that bears a table's name. Each has its own wording in the
    // refusal.
    const struct
    {
        const char* how;
        QString member;
        QByteArray bytes;
        const char* said; // a piece of what the refusal says
    } cases[] = {
        {"a text partner.dbf", "partner.dbf", "Ez nem tabla, hanem szoveg.\r\n", "tábla sérült vagy hiányos (A fájl nem dBase tábla"},
        {"a dossier's tree cut short", dossier + "tree.dbf", tree.chopped(40), "tábla sérült vagy hiányos ("},
        {"a status.dbf of another layout", "status.dbf", readFile(data("modszer.dbf")), "hiányzó mező: KOD"},
        {"a folder named tablafel.dbf", "tablafel.dbf/benne.txt", "x", "tábla helyén nem fájl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        TempDir source;
        source.write(c.member, c.bytes);
        // A sound file travels with the bad table in each case. It must not arrive either, which
        // shows that the tables are checked before anything is moved.
        source.write("Misc/uj.txt", "uj");
        const QString archive = scratch.file("csomag.7z");
        QFile::remove(archive);
        ASSERT_TRUE(PackUpdatePackage(source.path(), archive).ok());
        const QMap<QString, QByteArray> before = snapshot(data(""));
        // Calls the unpacking directly, without a server or a window. It returns its refusal as
        // text.
        const QString said = UnpackOverFolder(archive, data(""));
        // For the folder case this cuts "tablafel.dbf/benne.txt" down to "tablafel.dbf", the name
        // the message uses. The other members lack that ending and stay whole.
        const QString named = c.member.section("/benne.txt", 0, 0);
        EXPECT_TRUE(said.contains("a(z) " + named + " tábla")) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.said))) << said.toStdString();
        // The whole Data folder is compared, so a file that was moved before the refusal, or an
        // existing one that was changed, would show.
        EXPECT_EQ(snapshot(data("")), before);
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join('|').toStdString();
    }

    // Through the start: one error naming the package and the table, the package not
    // marked, and it arrives once it is mended on the server.
    publish(1, {{"partner.dbf", "Ez nem tabla, hanem szoveg."}, {"Misc/uj.txt", "uj"}});
    start();
    ASSERT_EQ(errors().size(), 1) << errors().join('|').toStdString();
    EXPECT_TRUE(errors()[0].contains("upd_20190725.7z")) << errors()[0].toStdString();
    EXPECT_TRUE(errors()[0].contains("partner.dbf")) << errors()[0].toStdString();
    EXPECT_FALSE(marked(1));
    EXPECT_FALSE(QFileInfo::exists(data("Misc\\uj.txt")));
    // An empty text means that the check found no problem: the client table in Data is still the
    // usable one.
    EXPECT_EQ(TableCheck::problem(data("partner.dbf"), TableLayouts::partner()), QString());

    const QByteArray status = readFile(data("status.dbf"));
    // The table's own current bytes under an upper-case name. They pass the check and land on the
    // existing status.dbf, so its content stays the same while the package is marked.
    publish(1, {{"STATUS.DBF", status}, {"Misc/uj.txt", "uj"}});
    dialogs.clear();
    start();
    EXPECT_TRUE(errors().isEmpty()) << errors().join('|').toStdString();
    EXPECT_TRUE(marked(1));
    EXPECT_EQ(readFileOrEmpty(data("Misc\\uj.txt")), "uj");
    EXPECT_EQ(readFile(data("status.dbf")), status);
}

TEST_F(StartUp, TheSampleClientGetsItsNameOnlyInTheFirstStoredRow)
{
    setFirstRowValue(data("partner.dbf"), "PA_RNEV", "Más");
    // The second row carries the code "00" and also gets a foreign name. It must stay as it is, so
    // the renaming goes by the position of the row and not by looking up a code.
    appendRow(data("partner.dbf"), {{"PA_AZON", "00"}, {"PA_HNEV1", "Második"}, {"PA_RNEV", "M"}});
    start();
    DbfTable t;
    t.setTableName(data("partner.dbf"));
    t.open();
    t.first();
    EXPECT_EQ(t.fieldByName("PA_HNEV1").asString().trimmed(), "Halvorn Számítástechnikai Kft.");
    // The second name field has to be empty, or the new name would be followed by the rest of an
    // old one.
    EXPECT_EQ(t.fieldByName("PA_HNEV2").asString().trimmed(), "");
    EXPECT_EQ(t.fieldByName("PA_RNEV").asString().trimmed(), "Halvorn Számítástechnikai Kft.");
    t.last();
    EXPECT_EQ(t.fieldByName("PA_HNEV1").asString().trimmed(), "Második");
    t.close();
}

TEST_F(StartUp, TheThreeInterviewCaptionsAreRenamedInMethodTwoDossiersOnly)
{
    const QString ab = addDossier("AB", "02");
    const QString micro = addDossier("EF", "01");
    // Each case gives a row its old caption and tells what the start must make of it. The short
    // reference is replaced only in the third case; the first two keep "régi 3" and "régi 4".
    const struct
    {
        const char* id;
        const char* oldText;
        const char* newText;
        const char* name;
        const char* shortRef;   // after the start
    } cases[] = {
        {"13300", "II/B3.1.3 Csalással összefüggő1...fejlesztés alatt",
         "II/B3.1.3 Könyvvizsgálói interjú a gazdálkodó egység irányítással megbízott "
         "személlyel és annak nyilatkozatai",
         "II.B3.1.3.doc", "régi 3"},
        {"13400", "II/B3.1.4 Csalással összefüggő2...fejlesztés alatt   ",
         "II/B3.1.4 Könyvvizsgálói interjú a gazdálkodó egység munkatársával", "II.B3.1.4.doc",
         "régi 4"},
        {"13500", "II/B3.1.5 Csalással összefüggő3...fejlesztés alatt",
         "II/B3.1.5 Könyvvizsgálói interjú a gazdálkodó egység belső auditorával",
         "II.B3.1.5.doc", "II/B3.1.5"},
    };
    for (const auto& c : cases)
        for (const QString& f : {ab, micro}) {
            setTreeValue(f, c.id, "TEXT", QString::fromUtf8(c.oldText));
            // The third digit of the ID makes the value distinct: "13300" gives "régi 3" and
            // "13400" gives "régi 4".
            setTreeValue(f, c.id, "SHORT", "régi " + QString(c.id).mid(2, 1));
            setTreeValue(f, c.id, "NAME", "");
            setTreeValue(f, c.id, "PAGEORIENT", "F");
        }
    // The attachment conversion, which rewrites every tree once, has run already.
    setFirstRowValue(data("progress.dbf"), "PROGRESS", "1");
    // The method "01" dossier got the same old captions, so its unchanged bytes prove that the
    // method decides and not the absence of a match.
    const QMap<QString, QByteArray> microBefore = snapshot(micro);

    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(treeValue(ab, c.id, "TEXT"), QString::fromUtf8(c.newText));
        EXPECT_EQ(treeValue(ab, c.id, "NAME"), c.name);
        EXPECT_EQ(treeValue(ab, c.id, "SHORT"), QString::fromUtf8(c.shortRef));
        EXPECT_EQ(treeValue(ab, c.id, "PAGEORIENT"), "A");
    }
    EXPECT_EQ(snapshot(micro), microBefore);

    // A renamed row no longer matches: what the user changed afterwards stays.
    setTreeValue(ab, "13400", "PAGEORIENT", "F");
    start();
    EXPECT_EQ(treeValue(ab, "13400", "PAGEORIENT"), "F");
}

// ---------------------------------------------------------------- migrations

namespace {
// Values the packages' migrations replace, put back into a fresh dossier.
void ageDossier(const QString& folder)
{
    // Every value here differs from the one the migration writes, so a step that did not run fails
    // the test. Orientation goes both ways: "F" becomes "A" for 13100 and 13600, and "A" becomes
    // "F" for 12300.
    setTreeValue(folder, "13100", "PAGEORIENT", "F");
    setTreeValue(folder, "13600", "PAGEORIENT", "F");
    setTreeValue(folder, "18500", "TEXT", "II/E. JELENTÉSEK");
    setTreeValue(folder, "18600", "TEXT", "II.E1.0 Független könyvvizsgálói jelentés");
    setTreeValue(folder, "15700", "TYPE", "0");
    setTreeValue(folder, "15700", "TEXT", "II/B5. régi");
    setTreeValue(folder, "15700", "NAME", "");
    setTreeValue(folder, "15700", "STATUS", "");
    setTreeValue(folder, "15800", "TEXT", "II/B5. régi dokumentum");
    setTreeValue(folder, "12300", "PAGEORIENT", "A");
}
} // namespace

TEST_F(StartUp, MigrationsChangeEveryMethodTwoDossierAndNothingElse)
{
    const QString ab = addDossier("AB", "02");
    const QString cd = addDossier("CD", "02");
    const QString micro = addDossier("EF", "01");
    const QString partial = addDossier("GH", "02");
    addDossier("IJ", "02", /*registerOnly=*/true);   // its folder is gone
    // Only method "02" dossiers are aged. The method "01" dossier keeps its template values and is
    // compared byte by byte at the end.
    for (const QString& f : {ab, cd, partial})
        ageDossier(f);
    // Two workbooks are taken out of one dossier. Their absence must be neither an error nor a
    // reason to skip the dossier's other files.
    ASSERT_TRUE(QFile::remove(partial + "/III.C.vts"));
    ASSERT_TRUE(QFile::remove(partial + "/osszes.vts"));
    // The attachment conversion, which rewrites every tree once, has run already.
    setFirstRowValue(data("progress.dbf"), "PROGRESS", "1");
    const QMap<QString, QByteArray> microBefore = snapshot(micro);
    // Sheet 17 is not among the sheets that get the note, so its cell is remembered to show that
    // it was left alone. The lambda lets go of the workbook before the start opens it.
    const QByteArray sheet17Before = [&] {
        Book b(ab + "/osszes.vts");
        return b.text(17, 22, 1).toUtf8();
    }();

    // The insert pack of the second package: two new rows of the tree.
    TempDir packSource;
    // The pack is a table with the layout of the tree itself. Its rows have to be merged by ID
    // into the tree of each dossier of the method.
    DbfTable::createTable(packSource.file("ins_IIC61.dbf"), TableLayouts::tree());
    appendRow(packSource.file("ins_IIC61.dbf"),
              {{"ID", "16450"}, {"LEVEL", "3"}, {"TYPE", "5"}, {"SHORT", "II/C6.1"},
               {"TEXT", "II/C6.1 Beszúrt munkalap"}, {"NAME", "II.C61.vts"}});
    appendRow(packSource.file("ins_IIC61.dbf"),
              {{"ID", "16460"}, {"LEVEL", "3"}, {"TYPE", "1"}, {"TEXT", "II/C6.2 Beszúrt szöveg"}});
    // Apart from the seventh, the packages carry only a dummy file. Their migrations belong to the
    // package's place in the list, not to anything in the archive.
    publish(6, {{"Misc/m1.txt", "1"}});
    publish(7, {{"ins_IIC61.dbf", readFileOrEmpty(packSource.file("ins_IIC61.dbf"))}});
    for (int n : {10, 17, 27, 29, 30})
        publish(n, {{"Misc/m.txt", QByteArray::number(n)}});

    start();
    EXPECT_TRUE(errors().isEmpty()) << errors().join('|').toStdString();
    for (int n : {6, 7, 10, 17, 27, 29, 30})
        EXPECT_TRUE(marked(n)) << n;

    const QString materiality = "Egyértelműen elhanyagolható hibás állítás (eFt):";
    const QString plan = "A vizsgált mérlegsor értéke - Tárgyévi terv (eFt):";
    const QString detail = "Részletes kidolgozás, a III. Munkalapon ajánlott!";
    // The dossier without its two workbooks is left out here, because these checks open both. It
    // has its own checks further down.
    for (const QString& f : {ab, cd}) {
        SCOPED_TRACE(f.toStdString());
        EXPECT_EQ(Book(f + "/II.B5.vts").text(1, 7, 1), materiality);
        // The same two cells are checked in each workbook that the program's own list names, so
        // the test follows the list if it grows.
        for (const QString& wb : AuditProgrammeWorkbooks()) {
            Book b(f + '/' + wb);
            EXPECT_EQ(b.text(1, 5, 1), materiality) << wb.toStdString();
            EXPECT_EQ(b.text(1, 7, 1), plan) << wb.toStdString();
        }
        Book s(f + "/osszes.vts");
        const struct
        {
            int sheet, row, col;
            const char* text;
        } texts[] = {
            {62, 7, 3, "A -hoz"},
            {62, 7, 4, "B -hez"},
            {62, 28, 4, "%"},
            {62, 19, 1,
             "Végrehajtási lényegesség. A pü-i kimutatások egészére vonatkozó lényegesség 50-80 "
             "%-a (eFt)"},
            {62, 43, 1,
             "Fentiek alapján, és figyelembe véve a vállalkozásról szerzett ismereteket, az "
             "egyértelműen elhanyagolható hibás állítás (eFt)"},
        };
        for (const auto& t : texts)
            EXPECT_EQ(s.text(t.sheet, t.row, t.col), QString::fromUtf8(t.text))
                << t.sheet << ":" << t.row << "," << t.col;
        // Sheet by sheet, the row that carries the note.
        const std::pair<int, int> noteRows[] = {{1, 22}, {7, 16}, {11, 32}, {14, 34},
                                                {15, 26}, {16, 28}, {18, 15}};
        // The note stands in a different row on each sheet, so the pairs have to be given one by
        // one.
        for (const auto& [sheet, row] : noteRows)
            EXPECT_EQ(s.text(sheet, row, 1), detail) << sheet << ":" << row;
        EXPECT_EQ(s.formula(62, 20, 6), "(E18*E20/100)");
        EXPECT_EQ(s.formula(62, 40, 6), "(E38*E40/100)");
        EXPECT_EQ(s.text(17, 22, 1).toUtf8(), sheet17Before);
        // The change in percent against column B: with 200 in B and 250 in C it gives 25. A zero
        // in B gives 0 and avoids a division by zero.
        EXPECT_EQ(s.formula(66, 6, 5), "IF(B6=0,0,((C6-B6)/B6)*100)");
        EXPECT_EQ(s.formula(66, 39, 5), "IF(B39=0,0,((C39-B39)/B39)*100)");
        EXPECT_EQ(s.format(66, 25, 5), "0");
        // Rows 17 and 26 lie between 6 and 39 but must not get the formula. A migration that
        // filled the whole range in one go would fail here.
        EXPECT_NE(s.formula(66, 17, 5), "IF(B17=0,0,((C17-B17)/B17)*100)");
        EXPECT_NE(s.formula(66, 26, 5), "IF(B26=0,0,((C26-B26)/B26)*100)");
        // The workbook has to be protected again once the migration has written its cells.
        EXPECT_TRUE(s.b.EnableProtection());

        EXPECT_EQ(treeValue(f, "13100", "PAGEORIENT"), "A");
        EXPECT_EQ(treeValue(f, "13600", "PAGEORIENT"), "A");
        EXPECT_EQ(treeValue(f, "18500", "TEXT"), "II/E. JELENTÉSEK 2023.01. hónaptól");
        EXPECT_EQ(treeValue(f, "18600", "TEXT"),
                  "II.E1.0 Független, MELLÉKLETES  könyvvizsgálói jelentés(ek)");
        EXPECT_EQ(treeValue(f, "15700", "TYPE"), "6");
        EXPECT_EQ(treeValue(f, "15700", "NAME"), "II.B5_kieg.vts");
        EXPECT_EQ(treeValue(f, "15700", "STATUS"), "3");
        EXPECT_EQ(treeValue(f, "15700", "LAST_COL"), "T");
        EXPECT_EQ(treeValue(f, "15700", "TEXT"),
                  "II/B5. SZÜK KOCKÁZATBECSLÉSI ELJÁRÁSOK/ AZ ÁLLÍTÁSOK SZINTJÉN AZONOSÍTOTT "
                  "KOCKÁZATOK");
        EXPECT_EQ(treeValue(f, "15800", "TEXT"),
                  "II/B5. érvénytelen dok. Kockázatbecslési eljárások/ az állítások szintjén "
                  "azonosított kockázatok");
        EXPECT_EQ(treeValue(f, "12300", "PAGEORIENT"), "F");
        const QStringList rows = ids(f + "/tree.dbf");
        EXPECT_EQ(rows.count("16450"), 1);
        EXPECT_EQ(rows.count("16460"), 1);
        // The stored order has to equal the sorted order, so the merged rows must stand at their
        // place by ID and not at the end of the table.
        QStringList sorted = rows;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(rows, sorted);
        // The merge keeps one copy of the old tree, named with a time stamp that starts with the
        // year. A second copy would mean that the tree was merged twice.
        EXPECT_EQ(QDir(f).entryList({"tree_2*.dbf"}).size(), 1);
    }
    // A method "01" dossier is not touched.
    EXPECT_EQ(snapshot(micro), microBefore);
    // A dossier lacking two workbooks gets the rest, and they stay missing.
    EXPECT_FALSE(QFileInfo::exists(partial + "/III.C.vts"));
    EXPECT_FALSE(QFileInfo::exists(partial + "/osszes.vts"));
    // The dossier's other workbooks and its tree were still migrated in spite of the two gaps.
    EXPECT_EQ(Book(partial + "/III.D.vts").text(1, 7, 1), plan);
    EXPECT_EQ(treeValue(partial, "12300", "PAGEORIENT"), "F");
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join('|').toStdString();
}

// Merges within one second each keep the tree as it stood before them.
TEST_F(StartUp, MergesInOneSecondKeepEveryTreeBackup)
{
    const QString folder = addDossier("AB", "02");
    // The clock stands still, so all three merges get the same stamp and would write the same
    // backup name if no number were added.
    const QString stamp = Formats::FileStamp(kNow);
    // Left by a merge an hour ago in another second: never touched.
    writeFile(folder + "/tree_" + Formats::FileStamp(kNow.addSecs(-3600)) + ".dbf", "régi mentés");
    // Collects the tree before the first merge and after each one, so element i is the tree as
    // merge i found it and must equal backup i.
    QList<QByteArray> trees{readFileOrEmpty(folder + "/tree.dbf")};
    for (const char* id : {"16450", "16460", "16470"}) {
        SCOPED_TRACE(id);
        const QString pack = data(QStringLiteral("ins_%1.dbf").arg(id));
        DbfTable::createTable(pack, TableLayouts::tree());
        appendRow(pack, {{"ID", id}, {"LEVEL", "3"}, {"TYPE", "1"}, {"TEXT", id}});
        // Applies the pack directly from Data, without a package or a window. It takes the bare
        // file name.
        const InsertPackResult r = ApplyTreeInsertPack(QFileInfo(pack).fileName());
        ASSERT_TRUE(r.packFound);
        ASSERT_TRUE(r.errors.isEmpty()) << r.errors.join('|').toStdString();
        trees << readFileOrEmpty(folder + "/tree.dbf");
        // Proves that the merge changed the tree. With equal trees the comparison of the backups
        // below would show nothing.
        EXPECT_NE(trees.last(), trees.at(trees.size() - 2));
    }
    for (const char* id : {"16450", "16460", "16470"})
        EXPECT_EQ(ids(folder + "/tree.dbf").count(id), 1) << id;
    // The first backup has the plain stamp, and the later ones of the same second get "_2" and
    // "_3".
    const QStringList backups = {"tree_" + stamp + ".dbf", "tree_" + stamp + "_2.dbf",
                                 "tree_" + stamp + "_3.dbf"};
    for (int i = 0; i < backups.size(); ++i)
        EXPECT_EQ(readFileOrEmpty(folder + '/' + backups[i]), trees[i]) << backups[i].toStdString();
    // Three backups from this test and the one from an hour earlier make four. The tree after the
    // last merge has no backup.
    EXPECT_EQ(QDir(folder).entryList({"tree_2*.dbf"}).size(), 4);
    EXPECT_EQ(readFileOrEmpty(folder + "/tree_" + Formats::FileStamp(kNow.addSecs(-3600)) + ".dbf"), "régi mentés");
}

TEST_F(StartUp, AMigrationFailingInOneDossierMigratesTheOthersAndRunsAgain)
{
    const QString broken = addDossier("AB", "02");
    const QString good = addDossier("CD", "02");
    // The sound workbook is kept so that it can be put back for the second half of the test.
    const QByteArray wholeWorkbook = readFileOrEmpty(broken + "/II.B5.vts");
    writeFile(broken + "/II.B5.vts", "ez nem munkafüzet");
    publish(6, {{"Misc/m1.txt", "1"}});
    publish(8, {{"Misc/m8.txt", "8"}});

    start();
    // The files of the package could be unpacked, but the mark waits until its migration has
    // succeeded in every dossier. One failure leaves it unmarked, and the start tries it again
    // next time.
    EXPECT_FALSE(marked(6));
    EXPECT_FALSE(marked(8));   // nothing after it arrives before it
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].contains("upd_20200325.7z"));
    EXPECT_TRUE(errors()[0].contains("AB_2026.01_2026.12_02")) << errors()[0].toStdString();
    // The message names the dossier that failed and not the one that went well, so the user knows
    // where to look.
    EXPECT_FALSE(errors()[0].contains("CD_2026.01_2026.12_02"));
    // The sound dossier comes after the broken one in the register and is still migrated in the
    // same start.
    EXPECT_EQ(Book(good + "/III.A1.vts").text(1, 5, 1),
              "Egyértelműen elhanyagolható hibás állítás (eFt):");
    EXPECT_EQ(Book(good + "/osszes.vts").text(62, 7, 3), "A -hoz");
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join('|').toStdString();

    writeFile(broken + "/II.B5.vts", wholeWorkbook);
    dialogs.clear();
    start();
    EXPECT_TRUE(errors().isEmpty()) << errors().join('|').toStdString();
    EXPECT_TRUE(marked(6));
    EXPECT_TRUE(marked(8));
    EXPECT_EQ(Book(broken + "/II.B5.vts").text(1, 7, 1),
              "Egyértelműen elhanyagolható hibás állítás (eFt):");
    // The second start runs the migration over this dossier again. Repeating it must give the same
    // result.
    EXPECT_EQ(Book(good + "/osszes.vts").text(62, 7, 3), "A -hoz");
}

// ---------------------------------------------------------------- server files

TEST_F(StartUp, ServerFilesAreFetchedOnlyWhenNewerThanTheLocalOnes)
{
    // Given in UTC, so that the comparison of file times does not depend on the machine's time
    // zone.
    const QDateTime serverTime(QDate(2026, 11, 3), QTime(10, 0, 0), Qt::UTC);
    // The age is subtracted from the server's time: 3600 makes the local file an hour older, so it
    // is fetched; 0 makes it equal and -3600 an hour newer, so it stays. A single second is enough
    // to fetch, and a missing file is always fetched. Two names differ between server and Data.
    const struct
    {
        const char* remote;
        const char* local;
        int localAgeSeconds;   // local time = server time - age; 0 none: missing
        bool missing;
        bool fetched;
    } cases[] = {
        {"Kestro26.chm", "Kestro26.chm", 3600, false, true},
        {"ujdonsag.doc", "ujdonságok.doc", 0, false, false},
        {"orig_sema.7z", "Save\\orig_sema.7z", -3600, false, false},
        {"demo.zs", "Save\\demo.zs", 0, true, true},
        {"xml_ujdonsagok.doc", "xml_ujdonsagok.doc", 1, false, true},
    };
    for (const auto& c : cases) {
        const QString remote = helpFolder() + '/' + c.remote;
        writeFile(remote, QByteArray("szerveren: ") + c.remote);
        setFileTime(remote, serverTime);
        const QString local = data(c.local);
        QFile::remove(local);
        if (!c.missing) {
            writeFile(local, "helyi");
            // The time is set after writing, because writing would give the file the current time.
            setFileTime(local, serverTime.addSecs(-c.localAgeSeconds));
        }
    }
    start();
    EXPECT_TRUE(errors().isEmpty()) << errors().join('|').toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remote);
        EXPECT_EQ(readFileOrEmpty(data(c.local)),
                  c.fetched ? QByteArray("szerveren: ") + c.remote : QByteArray("helyi"));
    }
    // The news document had the same time as the server's and was not fetched, so there is nothing
    // to tell the user.
    EXPECT_FALSE(NewsDocumentUpdated);

    // An older news document is replaced and told.
    setFileTime(data("ujdonságok.doc"), serverTime.addDays(-1));
    start();
    EXPECT_EQ(readFileOrEmpty(data("ujdonságok.doc")), "szerveren: ujdonsag.doc");
    EXPECT_TRUE(NewsDocumentUpdated);
}

TEST_F(StartUp, TheOutsideToolPackageIsUnpackedAtEveryStart)
{
    TempDir tool;
    tool.write("XML/Dorva/KVE2MENU.MES", "menu 1");
    ASSERT_TRUE(PackUpdatePackage(tool.path(), helpFolder() + "/dorva.7z").ok());
    start();
    EXPECT_EQ(readFileOrEmpty(data("XML\\Dorva\\KVE2MENU.MES")), "menu 1");
    // A local change to the tool's file is lost at the next start: this package has no mark and is
    // unpacked each time.
    writeFile(data("XML\\Dorva\\KVE2MENU.MES"), "helyben átírva");
    start();
    EXPECT_EQ(readFileOrEmpty(data("XML\\Dorva\\KVE2MENU.MES")), "menu 1");

    // A local test package takes the place of the server's.
    tool.write("XML/Dorva/KVE2MENU.MES", "teszt");
    // Placed in Data itself and not on the server, which still holds "menu 1". Finding "teszt"
    // afterwards shows which of the two was used.
    ASSERT_TRUE(PackUpdatePackage(tool.path(), data("dorva_teszt.7z")).ok());
    start();
    EXPECT_EQ(readFileOrEmpty(data("XML\\Dorva\\KVE2MENU.MES")), "teszt");
    EXPECT_TRUE(errors().isEmpty()) << errors().join('|').toStdString();
}

TEST_F(StartUp, ThePreviousEditionsToolDataIsCarriedOverOnce)
{
    // An earlier edition installed beside this one, with its tool data.
    const QString earlier = scratch.file("gepek/Kestro25");
    writeFile(earlier + "/Data/save.dbf", readFileOrEmpty(data("save.dbf")));
    writeFile(earlier + "/Data/XML/Dorva/KESTRO/ceg1/adat.txt", "regi adat");
    start();
    EXPECT_EQ(readFileOrEmpty(data("XML\\Dorva\\KESTRO\\ceg1\\adat.txt")), "regi adat");
    // The carried data also leaves this archive in Data.
    EXPECT_TRUE(QFileInfo::exists(data("dorva_kestro_2021.7z")));
    // This installation's own data is never overwritten by the earlier edition's.
    writeFile(data("XML\\Dorva\\KESTRO\\ceg1\\adat.txt"), "uj adat");
    start();
    EXPECT_EQ(readFileOrEmpty(data("XML\\Dorva\\KESTRO\\ceg1\\adat.txt")), "uj adat");
}

// ---------------------------------------------------------------- attachment conversion

TEST_F(StartUp, OldAttachmentRowsBecomeTreeNodesOnce)
{
    // Without a local copy, the progress table is missing and has to be fetched, so the server's
    // state decides whether the conversion runs.
    ASSERT_TRUE(QFile::remove(data("progress.dbf")));
    // The server's progress table says the conversion has not run yet.
    {
        TempDir t;
        DbfTable::createTable(t.file("progress.dbf"), TableLayouts::progress());
        // Only the first character tells whether the conversion has run. The start turns "0X" into
        // "1X", so the rest of the field must survive.
        appendRow(t.file("progress.dbf"), {{"PROGRESS", "0X"}});
        writeFile(helpFolder() + "/progress.dbf", readFileOrEmpty(t.file("progress.dbf")));
    }
    const QString ab = addDossier("AB", "02");
    const QString cd = addDossier("CD", "02");
    // Node 15700 has two old attachments; in CD the ID 15701 is taken already.
    for (const QString& f : {ab, cd}) {
        appendRow(f + "/kapcsol.dbf", {{"ID", "15700"}, {"TYPE", "0"}, {"NAME", "cs_levél.pdf"}});
        appendRow(f + "/kapcsol.dbf", {{"ID", "15700"}, {"TYPE", "0"}, {"NAME", "cs_tábla.xlsx"}});
        appendRow(f + "/kapcsol.dbf", {{"ID", "12301"}, {"TYPE", "0"}, {"NAME", "cs_új.txt"}});
    }
    // The taken ID stands at the end of the table. In this dossier the new nodes have to become
    // 15702 and 15703, and the rows must come out in ID order.
    appendRow(cd + "/tree.dbf", {{"ID", "15701"}, {"LEVEL", "4"}, {"TYPE", "7"}, {"TEXT", "meglévő"}});
    // The new nodes are children of 15700, so they sit one level below it.
    const QString level = QString::number(treeValue(ab, "15700", "LEVEL").toInt() + 1);

    start();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
    EXPECT_EQ(firstRowValue(data("progress.dbf"), "PROGRESS"), "1X");
    const struct
    {
        QString folder;
        QStringList newIds;
        QStringList after15700;   // the tree's rows right after node 15700
    } cases[] = {{ab, {"15701", "15702"}, {"15701", "15702", "15800"}},
                 {cd, {"15702", "15703"}, {"15701", "15702", "15703"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        // The last three rows are the ones this test appended. The first two change to the IDs of
        // their new nodes, while the third already has an ID of its own and stays 12301.
        EXPECT_EQ(ids(c.folder + "/kapcsol.dbf").mid(ids(c.folder + "/kapcsol.dbf").size() - 3),
                  (QStringList{c.newIds[0], c.newIds[1], "12301"}));
        // The prefix "cs_" is dropped for display: "cs_levél.pdf" becomes "levél.pdf".
        EXPECT_EQ(treeValue(c.folder, c.newIds[0], "TEXT"), "levél.pdf");
        EXPECT_EQ(treeValue(c.folder, c.newIds[0], "SHORT"), "levél.pdf");
        EXPECT_EQ(treeValue(c.folder, c.newIds[1], "TEXT"), "tábla.xlsx");
        EXPECT_EQ(treeValue(c.folder, c.newIds[1], "TYPE"), "7");
        EXPECT_EQ(treeValue(c.folder, c.newIds[1], "LEVEL"), level);
        const QStringList rows = ids(c.folder + "/tree.dbf");
        const int at = rows.indexOf("15700");
        ASSERT_GE(at, 0);
        EXPECT_EQ(rows.mid(at + 1, 3), c.after15700);
        // In the second dossier the ID existed before, so exactly one row means that the
        // conversion did not hand it out again.
        EXPECT_EQ(rows.count("15701"), 1);
    }
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join('|').toStdString();

    // Done once: the next start changes no dossier.
    const QMap<QString, QByteArray> after = snapshot(data("Save"));
    start();
    EXPECT_EQ(snapshot(data("Save")), after);
}

TEST_F(StartUp, AGroupWithoutItsTreeRowLeavesTheDossierAndTheProgressAsTheyWere)
{
    const QString ab = addDossier("AB", "02");
    // No tree node has this ID, so the attachment has nowhere to go. The next row is valid, which
    // makes the dossier half convertible.
    appendRow(ab + "/kapcsol.dbf", {{"ID", "97700"}, {"TYPE", "0"}, {"NAME", "cs_árva.pdf"}});
    appendRow(ab + "/kapcsol.dbf", {{"ID", "15700"}, {"TYPE", "0"}, {"NAME", "cs_jó.pdf"}});
    const QMap<QString, QByteArray> before = snapshot(ab);
    const QString progressBefore = firstRowValue(data("progress.dbf"), "PROGRESS");
    // Makes sure that the conversion is still due. Otherwise the start would skip it and the
    // unchanged files would prove nothing.
    ASSERT_NE(progressBefore.left(1), "1");

    start();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0], kAttachmentSyncError);
    // The valid group is not converted either: a dossier is changed as a whole or not at all.
    EXPECT_EQ(snapshot(ab), before);
    // The progress stays as it was, so the conversion is due again at the next start.
    EXPECT_EQ(firstRowValue(data("progress.dbf"), "PROGRESS"), progressBefore);
    EXPECT_TRUE(leftovers().isEmpty());
}

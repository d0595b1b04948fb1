// The e-archive window: the preparation of a dossier's documents, the password-protected
// archive beside its PDF register, and the register status.
#include "common/ProgramFolder.h"
#include "common/ScriptedDialogs.h"
#include "common/TempDir.h"
#include "continuity/uArchive2.h"
#include "core/AppPaths.h"
#include "core/DossierRegister.h"
#include "core/Formats.h"
#include "core/TableLayouts.h"
#include "core/uDM.h"
#include "platform/archive/ArchiveListing.h"
#include "platform/archive/SevenZip.h"
#include "platform/dbf/DbfTable.h"
#include "platform/shell/DesktopApps.h"
#include "platform/text/TextControl.h"
#include "workspace/uMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QTextDocument>
#include <QUrl>
#include <QPushButton>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace {

// Drives the e-archive window against a program folder filled afresh for each test, with scripted
// answers in place of the modal dialogs. The window's click handlers are called directly, and the
// outcome is read back from the disk, the register table and the recorded messages. The handlers
// build on each other: FormShow loads the dossier rows, btnAthelyezClick fills the eArchive
// folder, and btnArchivalasClick packs what lies there. The clock, the dm tables, the 7zz program
// and EArchiveLastDossierId outlive a single test, so the fixture or the test that changes them
// puts them back.
const QDateTime kNow(QDate(2027, 2, 10), QTime(9, 30, 15));
// This is kNow in the form used for folder and file names. The two constants must change together,
// because the tests look for the archive folder under exactly this text.
const QString kStamp = "2027_02_10_-_09_30_15";
const QString kPassword = "Titkos Jelszó 2027";
// The folder name joins the fields ID, TOL, IG and MODSZER of the save.dbf row written by the
// fixture: 05, 2026.01, 2026.12 and 02. Changing one of those fields without this constant would
// separate the row from its folder.
const QString kDossier = "Data\\Save\\05_2026.01_2026.12_02";

// One row of tree.dbf. From the expected names, a document's file is called after text with "/"
// turned into ".", plus the extension of name: "Kockázat/becslés" with II.B6.doc becomes
// "Kockázat.becslés.doc". An attachment takes shortRef of its document as a prefix, so 12310 gives
// "II.B5_" and then its own file name.
struct TreeLine
{
    const char* id;
    const char* type;
    const char* shortRef;
    const char* text;
    const char* name;
};
// Every document owns a whole hundred; its attachments follow it inside that hundred.
const TreeLine kTree[] = {
    {"10000", "0", "I.", "I. Általános rész", ""},
    {"12300", "1", "II/B5", "II/B5. Lényegességi szint", "II.B5.doc"},
    {"12310", "7", "II/B5.1", "Csatolt szerződés", ""},
    {"12400", "1", "II/B6", "Kockázat/becslés", "II.B6.doc"},
    {"12500", "5", "II/B7", "Összesítő", "II.B7.vts"},
};

// Adds one record through a table object of its own and closes it again, so the data is on disk
// before the window reads it. A table that has an index file must be passed with it, as the
// save.dbf calls do; otherwise the new record would be absent from the index.
void appendRow(const QString& table, const QList<QPair<const char*, QString>>& values,
               const QString& index = {})
{
    DbfTable t;
    t.setTableName(table);
    if (!index.isEmpty())
        t.addIndexFile(index);
    t.open();
    t.append();
    for (const auto& v : values)
        t.fieldByName(QString::fromLatin1(v.first)).setAsString(v.second);
    t.post();
    t.close();
}

// Reads the status of dossier 05 through a separate table object, so the answer comes from the
// stored file and not from the window's own record buffer. If the row is not found the result is
// an empty string, which fails the comparisons with "2" and "5".
QString registerStatus(const QString& table)
{
    DbfTable t;
    t.setTableName(table);
    t.open();
    QString v;
    if (t.locate(QStringLiteral("ID"), QStringLiteral("05")))
        v = t.fieldByName("STATUS").asString().trimmed();
    t.close();
    return v;
}

// Subfolders are left out, so timestamped archive folders do not disturb a comparison of the
// prepared files. Hidden files are included, which makes a leftover temporary file show up. The
// order is by name, and the expected lists are written in that order.
QStringList filesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Runs an outside tool and returns its standard output; error output is not part of the result.
// The arguments go as a list without a shell, so a password or path with blanks stays one
// argument. The wait ends after 60 seconds at the latest.
QString runTool(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Builds one complete dossier, 05, with its register row, client, auditor, tree and files before
// it creates the window. Tests that need the documents folder call fillDocuments() themselves, so
// its absence can be tested too. The window is a plain pointer and must be deleted in the
// destructor body, while the program folder and the scripted dialogs it works with still exist.
struct EArchive : ::testing::Test
{
    ProgramFolder program;
    TempDir tools;
    ScriptedDialogs dialogs;
    TfrmEArchive* window = nullptr;
    QString dossier;
    QString clientName = "Minta Kereskedelmi Kft.";

    EArchive()
    {
        // The data module is created by the first test that needs it and then shared by the later
        // ones. That is why the destructor closes its tables instead of deleting it: the next test
        // has another program folder.
        if (!dm)
            dm = new Tdm;
        Formats::setNowForTesting(kNow);
        // The remembered dossier is a global, so a value left by another test could make FormShow
        // start on the wrong row. It is cleared here and again in the destructor.
        EArchiveLastDossierId.clear();
        DbfTable::createTable(program.file("Data\\save.dbf"), TableLayouts::save(),
                              TableLayouts::saveTags());
        appendRow(program.file("Data\\save.dbf"),
                  {{"ID", "05"}, {"TOL", "2026.01"}, {"IG", "2026.12"}, {"FORDNAP", "2026.12.31"},
                   {"MODSZER", "02"}, {"HOL_VAN", "N"}, {"STATUS", "2"}},
                  program.file("Data\\save.mdx"));
        setClientName(clientName);
        DbfTable::createTable(program.file("Data\\ceg.dbf"), TableLayouts::ceg());
        appendRow(program.file("Data\\ceg.dbf"),
                  {{"KV_NEV", "Dr. Minta Aladár"}, {"KV_KAMARA", "007123"}, {"KO_NEV", "Segéd Béla"}});

        dossier = program.file(kDossier);
        QDir().mkpath(dossier);
        DbfTable::createTable(dossier + "/tree.dbf", TableLayouts::tree());
        for (const TreeLine& l : kTree)
            appendRow(dossier + "/tree.dbf", {{"ID", l.id}, {"LEVEL", "2"}, {"TYPE", l.type},
                                              {"SHORT", l.shortRef}, {"TEXT", l.text}, {"NAME", l.name}});
        // The tree row of attachment 12310 has an empty name; its file name comes from this table,
        // joined by the ID. Without this record nothing would tie cs_szerződés.pdf to document
        // 12300.
        DbfTable::createTable(dossier + "/kapcsol.dbf", TableLayouts::kapcsol());
        appendRow(dossier + "/kapcsol.dbf", {{"ID", "12310"}, {"TYPE", "0"}, {"NAME", "cs_szerződés.pdf"}});
        // The first three files have tree or attachment rows and get new names, and jegyzet.txt
        // has none and keeps its own. The other six must be left behind by the preparation, among
        // them II.B7.vts, although it has a tree row. The contents differ only by file name, as no
        // test reads them as documents.
        for (const char* name : {"II.B5.doc", "II.B6.doc", "cs_szerződés.pdf", "jegyzet.txt",
                                 "II.B7.vts", "OSSZES_2026_12_01.VTS", "ddd.rtf", "DEMO.DOC",
                                 "Minta.DBF", "cs_kestro_nyomtatvany.pdf"}) {
            QFile f(dossier + '/' + name);
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray("content of ") + name);
        }
        window = new TfrmEArchive;
    }
    ~EArchive() override
    {
        delete window;
        dm->CloseAll();
        Formats::setNowForTesting(QDateTime());
        EArchiveLastDossierId.clear();
    }

    // Edits the row of client 05 if it exists and appends it otherwise, so repeated calls leave
    // one row for the code. The shared tables are closed first, and a test must call FormShow
    // afterwards to have them loaded again. The clientName member is changed along with the table
    // because documents() derives its path from it.
    void setClientName(const QString& name)
    {
        clientName = name;
        dm->CloseAll();
        DbfTable t;
        t.setTableName(program.file("Data\\partner.dbf"));
        t.addIndexFile(program.file("Data\\partner.mdx"));
        t.open();
        if (t.locate(QStringLiteral("PA_AZON"), QStringLiteral("05")))
            t.edit();
        else
            t.append();
        t.fieldByName("PA_AZON").setAsString("05");
        t.fieldByName("PA_HNEV1").setAsString(name);
        t.post();
        t.close();
    }
    // The documents folder as the dossier dialogs made it, with a printed workbook in it.
    QString documents() const
    {
        // The path is worked out anew on each call, so after setClientName() it points to another
        // folder. A path that must survive a change of client has to be stored beforehand.
        return DossierRegister::DocumentsFolderFor("05", clientName, "2026.01", "2026.12");
    }
    // Creates the documents folder and puts two files in it. The file tábla.vts has an extension
    // that keeps a file of the dossier folder out of the preparation, so its presence in the
    // result shows that the masks are not applied to this folder.
    void fillDocuments()
    {
        QDir().mkpath(documents());
        for (const char* name : {"II.B7 Összesítő.pdf", "tábla.vts"}) {
            QFile f(documents() + '/' + name);
            f.open(QIODevice::WriteOnly);
            f.write(name);
        }
    }
    // Must be called before the click that opens the dialog, since the click does not return until
    // the modal dialog is answered. The answer types into the field found by its object name
    // edtJelszo and accepts; renaming that field breaks the lookup.
    void answerPassword(const QString& password)
    {
        dialogs.answerModal([password](QDialog* d) {
            d->findChild<QLineEdit*>("edtJelszo")->setText(password);
            return int(QDialog::Accepted);
        });
    }
    // Checked after a successful run as well as after failures, since an early return in a handler
    // could leave the window locked with the progress group still showing.
    void expectButtonsBack()
    {
        for (QPushButton* b : {window->btnAthelyez, window->btnArchivalas, window->btnKilepes})
            EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_FALSE(window->gbAthelyezes->isVisible());
    }
};

} // namespace

TEST_F(EArchive, PreparationCollectsTheDocumentsUnderReadableNames)
{
    fillDocuments();
    // Two leftovers with opposite fates: the loose file régi.doc has to vanish, because it would
    // otherwise be packed into the next archive, while the timestamped folder holds an earlier
    // archive and has to stay.
    const QString eArchive = documents() + "/eArchive";
    // Left from an earlier preparation and an earlier archiving.
    QDir().mkpath(eArchive + "/2026_12_01_-_10_00_00");
    QFile stale(eArchive + "/régi.doc");
    stale.open(QIODevice::WriteOnly);
    stale.close();

    window->FormShow();
    window->btnAthelyezClick();
    EXPECT_EQ(dialogs.messages(),
              QStringList{"A dokumentumok áthelyezése az eArchive könyvtárba sikeresen befejeződött."});
    // Masks in any letter case take the tables, workbooks and copies out; the files of
    // the documents folder all stay; the attachment 12310 is named after its document
    // 12300, not after itself.
    EXPECT_EQ(filesOf(eArchive),
              (QStringList{"II.B5. Lényegességi szint.doc", "II.B5_cs_szerződés.pdf",
                           "II.B7 Összesítő.pdf", "Kockázat.becslés.doc", "jegyzet.txt", "tábla.vts"}));
    EXPECT_TRUE(QFileInfo(eArchive + "/2026_12_01_-_10_00_00").isDir());
    EXPECT_TRUE(window->btnE->isEnabled());
    EXPECT_FALSE(window->gbAthelyezes->isVisible());
    // The dossier itself is untouched.
    EXPECT_TRUE(QFileInfo(dossier + "/II.B5.doc").isFile());
    EXPECT_TRUE(QFileInfo(dossier + "/cs_szerződés.pdf").isFile());
}

TEST_F(EArchive, ArchivingWritesTheArchiveAndItsRegisterAndMarksTheDossier)
{
    fillDocuments();
    window->FormShow();
    window->btnAthelyezClick();
    const QString eArchive = documents() + "/eArchive";
    // The list is taken before archiving and serves twice: as proof that archiving leaves the
    // folder's files alone, and as the expected member list of the archive and of the register.
    const QStringList prepared = filesOf(eArchive);

    // A stand-in that logs 7zz's arguments before running it.
    const QString log = tools.file("args.log");
    // The script writes each argument on a line of its own and then replaces itself with the real
    // 7zz. Because of exec, standard input and the exit code pass through unchanged, so the window
    // sees the tool's normal behaviour.
    const QString wrapper = tools.write(
        "7zz-log", QString("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\nexec 7zz \"$@\"\n").arg(log).toUtf8());
    QFile::setPermissions(wrapper, QFile::permissions(wrapper) | QFileDevice::ExeOwner);
    const QString savedProgram = SevenZip::program();
    SevenZip::setProgram(wrapper);
    dialogs.clear();
    answerPassword(kPassword);
    window->btnArchivalasClick();
    // The program path is shared by the whole test process. It is put back before the first
    // ASSERT, because a failing ASSERT leaves the test at once and would hand the wrapper to the
    // tests that follow.
    SevenZip::setProgram(savedProgram);

    const QString folder = eArchive + '/' + kStamp;
    // The common part of both file names is client code, client name, closing day and stamp, here
    // ending in "_2026.12.31_2027_02_10_-_09_30_15". The register sorts before the archive in the
    // next comparison because the blank after "KestroArchiv26" comes before the underscore.
    const QString base = "_05_Minta Kereskedelmi Kft._2026.12.31_" + kStamp;
    const QString archive = folder + "/KestroArchiv26" + base + ".7z";
    const QString registerPdf = folder + "/KestroArchiv26 Jegyzék" + base + ".pdf";
    ASSERT_EQ(dialogs.messages(),
              QStringList{"Az adatok archiválása sikeresen befejezödött\r\n\r\naz archivum a " +
                          QDir::toNativeSeparators(folder) + " könyvtárban található..."});
    EXPECT_EQ(filesOf(folder), (QStringList{QFileInfo(registerPdf).fileName(), QFileInfo(archive).fileName()}));
    EXPECT_EQ(filesOf(eArchive), prepared);   // nothing added, nothing taken away

    // Bare member names; opens with the typed password only; the password was never an
    // argument.
    int code = -1;
    // These calls go to the real 7zz and not through the wrapper, so the password given here
    // cannot get into the log examined below. The second try uses just the first word of the
    // password, which would succeed if the password were cut at its first blank.
    runTool("7zz", {"t", "-p" + kPassword, "--", archive}, &code);
    EXPECT_EQ(code, 0);
    runTool("7zz", {"t", "-pTitkos", "--", archive}, &code);
    EXPECT_NE(code, 0);
    SevenZip list;
    list.SZFileName = archive;
    std::vector<ArchiveMember> members;
    // The listing object is given no password, so the member names have to be readable without
    // one. They are compared as whole paths, which would show a folder prefix as a difference.
    ASSERT_TRUE(list.listMembers(members));
    QStringList names;
    for (const ArchiveMember& m : members)
        names << m.path;
    names.sort();
    EXPECT_EQ(names, prepared);
    QFile argsFile(log);
    // The log exists only if the wrapper was really run, so this ASSERT keeps the next check from
    // passing on nothing. The search is for the first word alone, which also finds a password that
    // was split or quoted.
    ASSERT_TRUE(argsFile.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QString::fromUtf8(argsFile.readAll()).contains("Titkos"));

    // The register: its digest is the archive's, split 80/48.
    const QString text = runTool("pdftotext", {"-layout", registerPdf, "-"});
    const QString digest = runTool("sha512sum", {archive}).section(' ', 0, 0);
    ASSERT_EQ(digest.size(), 128);
    QStringList lines;
    for (const QString& line : text.split('\n'))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    const int at = lines.indexOf("az archív fájl SHA-512 lenyomata:");
    ASSERT_GE(at, 0) << text.toStdString();
    EXPECT_EQ(lines.value(at + 1), digest.left(80));
    EXPECT_EQ(lines.value(at + 2), digest.mid(80));
    EXPECT_TRUE(lines.contains("ügyfél neve: Minta Kereskedelmi Kft."));
    EXPECT_TRUE(lines.contains("készítette: (007123) Dr. Minta Aladár"));
    EXPECT_TRUE(lines.contains(QFileInfo(archive).fileName()));
    // A long folder may wrap at its blanks.
    EXPECT_TRUE(lines.join(' ').contains(QDir::toNativeSeparators(folder)));
    for (const QString& name : prepared)
        EXPECT_TRUE(lines.contains(name)) << name.toStdString();

    EXPECT_EQ(registerStatus(program.file("Data\\save.dbf")), "5");
    EXPECT_TRUE(window->btnA->isEnabled());
    expectButtonsBack();
}

TEST_F(EArchive, FailedPackLeavesTheStatusAndGivesTheButtonsBack)
{
    fillDocuments();
    window->FormShow();
    window->btnAthelyezClick();
    // Stands for a tool that starts normally but reports an error and ends with code 2. The status
    // must then still be "2", and no folder with the current stamp may remain, since such a folder
    // would count as an existing archive.
    const QString failing = tools.write("7zz-hibas", "#!/bin/sh\necho 'ERROR: broken' >&2\nexit 2\n");
    QFile::setPermissions(failing, QFile::permissions(failing) | QFileDevice::ExeOwner);
    const QString savedProgram = SevenZip::program();
    SevenZip::setProgram(failing);
    dialogs.clear();
    answerPassword(kPassword);
    window->btnArchivalasClick();
    SevenZip::setProgram(savedProgram);

    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_EQ(registerStatus(program.file("Data\\save.dbf")), "2");
    EXPECT_FALSE(QFileInfo::exists(documents() + "/eArchive/" + kStamp));
    expectButtonsBack();
}

// Goes through the ways archiving or preparation can stop early, in the order the user could meet
// them. Cancelling the password dialog is silent, while accepting it empty brings a message. The
// message list is not cleared between those two, so the single expected message also shows that
// the cancelled run added none.
TEST_F(EArchive, MissingPreparationPasswordOrSourceFolder)
{
    window->FormShow();
    // No eArchive folder yet.
    window->btnArchivalasClick();
    EXPECT_EQ(dialogs.messages(), QStringList{"Elöször használja az áthelyezés funciót..."});
    EXPECT_EQ(dialogs.last().title, "Információ");

    fillDocuments();
    window->btnAthelyezClick();
    // Cancelled, and confirmed empty.
    dialogs.clear();
    dialogs.answerModal([](QDialog*) { return int(QDialog::Rejected); });
    window->btnArchivalasClick();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    answerPassword("");
    window->btnArchivalasClick();
    EXPECT_EQ(dialogs.messages(),
              QStringList{"Sajnálom, de a jelszó megadása nélkül, nem hajtható végre az archiválás..."});
    EXPECT_EQ(registerStatus(program.file("Data\\save.dbf")), "2");

    // The dossier folder is gone: the preparation stops with the folder named.
    QDir(dossier).removeRecursively();
    dialogs.clear();
    window->btnAthelyezClick();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().first(),
              "A forrás könyvtár nem létezik: " + QDir::toNativeSeparators(dossier));
    EXPECT_EQ(dialogs.last().title, "Hiba");
    expectButtonsBack();
}

// Client names the file system does not take as they are: the folders are the ones made
// when the dossier was opened, the file names hold no double quote or "/", and the
// register keeps the real name.
TEST_F(EArchive, ClientNamesWithQuotesSlashesAndLength)
{
    struct Case
    {
        const char* name;
        QString client;
        QString namePart;
    };
    // Three treatments of the name in file names: a double quote is dropped, a slash becomes an
    // underscore, and a long name is cut. The last client name has 70 characters, and its expected
    // part is the first 30, ending in the middle of a word.
    const Case cases[] = {
        {"double quote", "A \"Nagy\" Kft.", "A Nagy Kft."},
        {"slash", "Alfa/Béta Bt.", "Alfa_Béta Bt."},
        {"longer than 50", "Hosszú Nevű Kereskedelmi és Szolgáltató Korlátolt Felelősségű Társaság",
         "Hosszú Nevű Kereskedelmi és Sz"},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setClientName(c.client);
        fillDocuments();
        // Each round moves the clock on by one second, so the first one runs at 09:30:16. The
        // expected stamp is formatted from the same clock, not written out, so it follows the
        // change.
        Formats::setNowForTesting(kNow.addSecs(++run));
        const QString stamp = Formats::FileStamp(Formats::now());
        window->FormShow();
        dialogs.clear();
        window->btnAthelyezClick();
        const QString eArchive = documents() + "/eArchive";
        EXPECT_TRUE(QFileInfo(eArchive + "/II.B7 Összesítő.pdf").isFile());
        answerPassword(kPassword);
        window->btnArchivalasClick();
        // One message comes from the preparation and one from the archiving, since the list was
        // cleared before both. The count must hold before the files are examined, and its failure
        // output shows the texts received.
        ASSERT_EQ(dialogs.messages().size(), 2) << dialogs.messages().join('|').toStdString();
        const QString base = "_05_" + c.namePart + "_2026.12.31_" + stamp;
        const QString archive = eArchive + '/' + stamp + "/KestroArchiv26" + base + ".7z";
        const QString registerPdf = eArchive + '/' + stamp + "/KestroArchiv26 Jegyzék" + base + ".pdf";
        EXPECT_TRUE(QFileInfo(archive).isFile()) << archive.toStdString();
        ASSERT_TRUE(QFileInfo(registerPdf).isFile()) << registerPdf.toStdString();
        const QString text = runTool("pdftotext", {"-layout", registerPdf, "-"});
        // The line break after the name matters: it shows that the register prints the name in
        // full on one line, where a name cut to 30 characters would still match a looser search.
        EXPECT_TRUE(text.contains("ügyfél neve: " + c.client + '\n')) << text.toStdString();
        EXPECT_TRUE(text.contains(QFileInfo(archive).fileName())) << text.toStdString();
        // Nothing strayed outside the documents folders of the dossier dialogs.
        EXPECT_EQ(QDir(AppPaths::documentsFolder() + "/Kestro26 dokumentumok")
                      .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                      .size(),
                  run);
    }
}

// Follows one window through a session: which rows are offered, when the two letter buttons become
// usable, what they open, and which row is selected on return. The rows are appended before
// FormShow so that it loads them; 05 and 07 have "N" in HOL_VAN and count, 06 has "L" and does
// not.
TEST_F(EArchive, SelectionRulesAndTheRememberedRow)
{
    appendRow(program.file("Data\\save.dbf"),
              {{"ID", "07"}, {"TOL", "2026.01"}, {"IG", "2026.12"}, {"FORDNAP", "2026.12.31"},
               {"MODSZER", "01"}, {"HOL_VAN", "N"}, {"STATUS", "1"}},
              program.file("Data\\save.mdx"));
    appendRow(program.file("Data\\save.dbf"),
              {{"ID", "06"}, {"TOL", "2026.01"}, {"IG", "2026.12"}, {"FORDNAP", "2026.12.31"},
               {"MODSZER", "01"}, {"HOL_VAN", "L"}, {"STATUS", "1"}},
              program.file("Data\\save.mdx"));
    window->FormShow();
    // Rows in the recycle bin are not offered.
    EXPECT_EQ(dm->tblSave->recordCount(), 2);
    EXPECT_EQ(StampAuditorName, "Dr. Minta Aladár (könyvvizsgáló neve)");
    EXPECT_EQ(StampCoworkerName, "Segéd Béla (közremüködő neve)");

    // "E" once the eArchive folder exists, "A" once it holds an archive folder.
    EXPECT_FALSE(window->btnE->isEnabled());
    EXPECT_FALSE(window->btnA->isEnabled());
    QDir().mkpath(documents() + "/eArchive");
    // Making a folder on disk does not notify the window. The click on the grid makes it look at
    // the folders of the selected dossier again, so each change is followed by one.
    window->grdOpenCellClick();
    EXPECT_TRUE(window->btnE->isEnabled());
    EXPECT_FALSE(window->btnA->isEnabled());
    QDir().mkpath(documents() + "/eArchive/" + kStamp);
    window->grdOpenCellClick();
    EXPECT_TRUE(window->btnA->isEnabled());

    // "E" opens the prepared folder, "A" the newest archive folder, on the desktop.
    // Listed after the newest, but changed a month earlier.
    const QString older = documents() + "/eArchive/2027_12_31_-_23_59_59";
    // By name this folder would be the newest, but its modification time is set back 720 hours. If
    // the choice were made by name, btnAClick would open this one and not kStamp. The time has to
    // be changed after the folder is made.
    QDir().mkpath(older);
    const std::filesystem::path olderPath(older.toStdU16String());
    std::filesystem::last_write_time(
        olderPath, std::filesystem::last_write_time(olderPath) - std::chrono::hours(24 * 30));
    QStringList opened;
    // Records the paths instead of starting a desktop program, and returns true to report success.
    // The function refers to the local list opened, so it must be removed with nullptr before the
    // test ends.
    DesktopApps::setOpener([&opened](const QUrl& url) {
        opened << url.toLocalFile();
        return true;
    });
    window->btnEClick();
    window->btnAClick();
    DesktopApps::setOpener(nullptr);
    EXPECT_EQ(opened, (QStringList{documents() + "/eArchive", documents() + "/eArchive/" + kStamp}));

    // Leaving remembers the row; showing again comes back to it.
    dm->tblSave->last();
    const QString lastId = dm->tblSave->fieldByName("ID").asString().trimmed();
    window->btnKilepesClick();
    EXPECT_EQ(EArchiveLastDossierId, lastId);
    // The table is moved off the remembered row first. Otherwise FormShow could pass the check by
    // simply leaving the position as it was.
    dm->tblSave->first();
    window->FormShow();
    EXPECT_EQ(dm->tblSave->fieldByName("ID").asString().trimmed(), lastId);
}

// The guide is installed with the program; without it the page stays empty and quiet.
TEST_F(EArchive, GuideShownWhenInstalledAndMissedQuietly)
{
    window->FormShow();
    EXPECT_TRUE(window->txNews->document()->toPlainText().contains("Megőrzési kötelezettség"));
    // AppPaths resolves the guide inside the test's program folder. Asserting the removal also
    // confirms that the file was there. The same window is shown again, so the second FormShow
    // must clear the text loaded by the first as well as cope with the missing file.
    ASSERT_TRUE(QFile::remove(AppPaths::path("Data\\kestro_earchiválás_útmutató.doc")));
    window->FormShow();
    EXPECT_TRUE(window->txNews->document()->toPlainText().trimmed().isEmpty());
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

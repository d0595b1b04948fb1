// Transfer archives between a main machine and a workstation: two program folders, the
// dossier tree of an open dossier, real 7z archives and a real FTP server.
#include "../archive/ArchiveTestHelpers.h"
#include "../dossiers/DossierFixtures.h"
#include "../ftp/FtpTestServer.h"
#include "common/FileBytes.h"
#include "common/ScriptedDialogs.h"
#include "common/TableDamage.h"
#include "continuity/DataRestore.h"
#include "continuity/TransferArchive.h"
#include "continuity/Unit1.h"
#include "continuity/uExpImpProg.h"
#include "continuity/uImportType.h"
#include "core/AppPaths.h"
#include "core/DossierRegister.h"
#include "core/InstallSettings.h"
#include "core/Formats.h"
#include "core/uDM.h"
#include "core/uOpen.h"
#include "platform/archive/SevenZip.h"
#include "platform/dbf/DbfTable.h"
#include "platform/files/FileSet.h"
#include "platform/files/OwnWorkNames.h"
#include "platform/ftp/FtpSettings.h"
#include "workspace/uMain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using TransferArchive::ArchiveName;
using TransferArchive::ParseName;

namespace {

// The round trip depends on this id in three places: setChamberId stores it in both program
// folders, it is part of the archive names the tests expect, and it is the last part of
// kServerChamberFolder. A change here has to be made in the literal names and in that path too.
const QString kChamber = QStringLiteral("009999");
// Client code, first month, last month and method joined by underscores. It has to agree with the
// register row and dossier folder the fixture makes from "AB", "2026.01", "2026.12" and "02",
// since the tests build member paths and file paths from it.
const QString kKey = QStringLiteral("AB_2026.01_2026.12_02");
const QString kServerChamberFolder = QStringLiteral("web-server/Kestro/2026/Export/009999");

// Chapters, a document ticked twice under one name, one never opened, one with a copied
// and a linked attachment.
QList<TreeRowFixture> dossierTree()
{
    // The second value is the depth: 1 for the chapters I. and II., 2 for the documents below
    // them. Rows 00050 and 00060 share osszes.vts, so ticking both must give one archive member.
    // Row 00070 names II_C.doc, which must not show up among the exported members.
    return {
        {"00010", 1, "0", "I.", "Általános dokumentumok"},
        {"00020", 2, "1", "I/A.", "Megbízási szerződés", "I_A.doc"},
        {"00030", 2, "5", "I/B.", "Kockázatértékelés", "I_B.vts"},
        {"00040", 1, "0", "II.", "Mérleg"},
        {"00050", 2, "6", "II/A.", "Összesítő", "osszes.vts"},
        {"00060", 2, "6", "II/B.", "Összesítő még egyszer", "osszes.vts"},
        {"00070", 2, "1", "II/C.", "Még nem nyitott", "II_C.doc"},
        {"00080", 2, "5", "II/D.", "Eszközök", "II_D.vts"},
    };
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    // Parent folders are made on demand, so callers can name a file in a dossier or medium folder
    // that does not exist yet. An existing file is replaced whole, because WriteOnly truncates it.
    // The ASSERT ends only this helper; the calling test carries on with a recorded failure.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray readBytes(const QString& path)
{
    // A file that cannot be opened reads as empty bytes. Comparing with a non-empty literal
    // therefore also proves that the file exists, while comparing two files with each other does
    // not.
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void setChamberId(const QString& id)
{
    // Edits the first row of ceg.dbf in whichever program folder AppPaths points to at that
    // moment, so use() has to select the machine first.
    DbfTable t;
    t.setTableName(AppPaths::path(QStringLiteral("Data\\ceg.dbf")));
    t.open();
    t.first();
    t.edit();
    t.fieldByName("KV_KAMARA").setAsString(id);
    t.post();
    t.close();
}

void addAttachmentRow(const QString& folder, const QString& id, const QString& type,
                      const QString& name)
{
    // ID is the tree node the attachment hangs on. TYPE "0" is a copied attachment and "1" a
    // linked one: in the round trip cs_szamla.pdf (type 0 on node 00080) is packed and kulso.pdf
    // (type 1 on the same node) is not.
    DbfTable t;
    t.setTableName(folder + QStringLiteral("/kapcsol.dbf"));
    t.open();
    t.append();
    t.fieldByName("ID").setAsString(id);
    t.fieldByName("TYPE").setAsString(type);
    t.fieldByName("NAME").setAsString(name);
    t.post();
    t.close();
}

struct RegisterLine
{
    // Values are kept as trimmed text, so the tests compare them with plain literals and see the
    // register's own date format rather than a parsed date.
    QString id, from, to, balanceDate, method, location, path, year, created, last, user, status;
    int opening = -1;
};

QList<RegisterLine> registerLines()
{
    // Reads the register of the currently selected machine. No index is set here, so the rows come
    // in the table's default order; the round trip relies on that order being 00, AB, CD.
    DbfTable t;
    t.setTableName(AppPaths::path(QStringLiteral("Data\\save.dbf")));
    t.open();
    QList<RegisterLine> rows;
    for (t.first(); !t.eof(); t.next()) {
        // Character fields in a DBF table are padded with spaces to their width, so without
        // trimming a comparison such as "N" against the stored value would fail.
        auto f = [&t](const char* name) { return t.fieldByName(name).asString().trimmed(); };
        rows.append({f("ID"), f("TOL"), f("IG"), f("FORDNAP"), f("MODSZER"), f("HOL_VAN"),
                     f("UTVONAL"), f("EV"), f("LETREJOTT"), f("UTOLSO"), f("USER"), f("STATUS"),
                     int(t.fieldByName("NYITOKEPZ").asInteger())});
    }
    t.close();
    return rows;
}

QStringList sorted(QStringList names)
{
    // The parameter is a copy, so the caller's list keeps its order. Expected member lists go
    // through this so that they can be written in any order and still be compared as whole lists.
    names.sort();
    return names;
}

// A 7z archive with the installation's password holding the given members; a member
// that climbs out ("../x") is stored as written.
void makeArchive(const QString& archive, const QStringList& members)
{
    // The archive is packed from a "root" folder inside the staging folder, not from the staging
    // folder itself. A member "../x" then becomes a file beside root and still lies within the
    // temporary folder.
    TempDir staging;
    const QString root = staging.file(QStringLiteral("root"));
    QDir().mkpath(root);
    bool climbing = false;
    for (const QString& m : members) {
        // cleanPath resolves the climb before writing: root + "/../x" becomes "x" next to root,
        // the place the packer will look for it when it is started in root with the member name
        // "../x".
        writeBytes(QDir::cleanPath(root + '/' + m), "member " + m.toUtf8());
        climbing |= m.startsWith(QStringLiteral("../"));
    }
    // The "--" added further down ends the switches, so an archive or member name that begins with
    // a dash is still taken as a name.
    QStringList args{"a", "-t7z", "-pbodzak", "-y"};
    // With -spf 7-Zip stores paths as they are given. It is added only for climbing members, so
    // the ordinary archives are packed the usual way.
    if (climbing)
        args << "-spf";
    args << "--" << archive;
    args << members;
    QDir().mkpath(QFileInfo(archive).absolutePath());
    const ToolRun r = run7zz(args, root);
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
}

// A stand-in for 7zz that fails with the given words on its error output.
QString failingProgram(const TempDir& dir, const QByteArray& words)
{
    // The words are placed between single quotes in the shell script, so they must not contain a
    // single quote themselves. Exit code 2 is what 7-Zip uses for a fatal error.
    const QString path = dir.write(QStringLiteral("bin/7zz"),
                                   "#!/bin/sh\necho '" + words + "' >&2\nexit 2\n");
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

int clickChooser(QDialog* d, bool server)
{
    // Serves the export and the import chooser alike through their common base. If another dialog
    // turns up, the EXPECT records it and Rejected is returned, so the flow under test can end by
    // itself instead of crashing on a null pointer.
    auto* chooser = dynamic_cast<TransferChooser*>(d);
    EXPECT_NE(chooser, nullptr);
    if (!chooser)
        return QDialog::Rejected;
    (server ? chooser->btnServer : chooser->btnFolder)->click();
    return d->result();
}

class Transfer : public ::testing::Test
{
protected:
    // Both machines live in one process, while the main window, the data module, the paths and the
    // role are globals. Only one machine is therefore current at a time, and use() switches
    // between them.
    ProgramFolder mainMachine;
    ProgramFolder workstation;
    Tdm store;
    ScriptedDialogs dialogs;
    TempDir media;   // the removable medium
    // These two are captured while the fixture is being constructed, before a test can replace the
    // program or the server account, and the destructor puts them back for the tests that follow.
    QString savedProgram = SevenZip::program();
    FtpSettings savedServer = ServiceFtpServer();

    Transfer()
    {
        // dm must point to the store before use() builds a main window, and the progress window
        // and the two choosers are created before that as well.
        dm = &store;
        // Shortens the polling interval for the tests; the destructor sets it back to 1000.
        TransferPollMs = 20;
        // The fixed clock makes archive names predictable: 09:30:05 on 14 March 2026 appears as
        // 2026.03.14_09.30, with the seconds dropped.
        Formats::setNowForTesting(QDateTime(QDate(2026, 3, 14), QTime(9, 30, 5)));
        frmExpImpProgress = new TfrmExpImpProgress;
        frmExportTipusa = new TfrmExportTipusa;
        frmImportTipusa = new TfrmImportTipusa;

        // The main machine must be selected before the calls that follow, because setChamberId
        // writes to the current program folder and takes no folder argument.
        use(mainMachine, kRoleMain);
        setChamberId(kChamber);
        addClient("AB", "Alfa Kft.");
        clearRegister();
        addRegisterRow("AB", "2026.01", "2026.12", "02");
        makeTemplate(mainMachine, "K", dossierTree());
        // The key parts repeat those of the register row above. The two have to stay in step, as a
        // dossier is found by its row and its folder is named after the same values.
        const QString folder =
            makeDossierFolder(mainMachine, "AB", "2026.01", "2026.12", "02", dossierTree());
        writeBytes(folder + "/I_A.doc", "<html>szerződés a főgépen</html>");
        writeBytes(folder + "/I_B.vts", "kockázat");
        writeBytes(folder + "/II_D.vts", "eszközök");
        // The three PDFs cover the three outcomes of an export with attachments: cs_szamla.pdf is
        // copied and on a ticked node, so it goes along; cs_masik.pdf is copied but its node 00030
        // is only partly ticked, and kulso.pdf is only linked, so both stay behind.
        writeBytes(folder + "/cs_szamla.pdf", "copied attachment");
        writeBytes(folder + "/cs_masik.pdf", "attachment of a node in the mixed state");
        writeBytes(folder + "/kulso.pdf", "a linked file that happens to lie here");
        addAttachmentRow(folder, "00080", "0", "cs_szamla.pdf");
        addAttachmentRow(folder, "00080", "1", "kulso.pdf");
        addAttachmentRow(folder, "00030", "0", "cs_masik.pdf");

        // From here on the workstation is the current machine and it stays so when the constructor
        // ends. A test that starts on the main machine has to call use() first.
        use(workstation, kRoleWorkstation);
        setChamberId(kChamber);
        makeTemplate(workstation, "K", dossierTree());
        // Two folders for the register rebuild: "regi mappa" does not have the shape of a dossier
        // key and can only be reported, while CD_2027.03_2028.02_01 does and must become a
        // register row.
        QDir().mkpath(workstation.file("Data\\Save\\regi mappa"));
        QDir().mkpath(workstation.file("Data\\Save\\CD_2027.03_2028.02_01"));
    }
    ~Transfer() override
    {
        // The main window goes first, while the store and the dialogs it may use still exist.
        // frmOpen is only cleared, since it was created with frmMain as its parent and is deleted
        // along with it.
        delete frmMain;
        frmMain = nullptr;
        frmOpen = nullptr;
        for (QDialog* d : std::initializer_list<QDialog*>{frmExpImpProgress, frmExportTipusa,
                                                          frmImportTipusa})
            delete d;
        // The global pointers are cleared so that the next test, which makes its own windows, does
        // not meet dangling ones.
        frmExpImpProgress = nullptr;
        frmExportTipusa = nullptr;
        frmImportTipusa = nullptr;
        SevenZip::setProgram(savedProgram);
        ServiceFtpServer() = savedServer;
        Formats::setNowForTesting(QDateTime());
        TransferPollMs = 1000;
        InstallationRole = kRoleMain;
        dm = nullptr;
    }

    // The program as it runs on one machine: its folder, its role, a fresh main window.
    void use(ProgramFolder& program, const QString& role)
    {
        // The old window is torn down and the tables are closed before the paths change, so
        // nothing of the previous machine is still open when the new folder becomes current.
        delete frmMain;
        frmMain = nullptr;
        frmOpen = nullptr;
        store.CloseAll();
        AppPaths::setProgramFolder(program.path());
        AppPaths::setDocumentsFolder(program.documents());
        // Settings are loaded after the program folder has been set, so the role is written into
        // this machine's own settings. The ASSERT after building the window confirms that start-up
        // took the role from there.
        InstallSettings settings = InstallSettings::load();
        settings.role = role;
        settings.ftpHost.clear();   // start-up goes on without a server
        ASSERT_TRUE(settings.save());
        ResetDossierState();
        // A new window per switch gives the state of a program just started; the open dialog is
        // made after it because it takes the window as its parent.
        frmMain = new TfrmMain;
        frmOpen = new TfrmOpen(frmMain);
        ASSERT_EQ(InstallationRole, role);
        // Start-up ran with an empty host, so the account is set again afterwards. It is empty
        // unless useServer has been called.
        ServiceFtpServer() = account;
    }

    // The installation's server account while a test runs one.
    void useServer(const FtpTestServer& server)
    {
        // Kept in the fixture as well as in the global, because use() puts the global back from
        // this copy; setting only the global would lose the server at the next change of machine.
        account = server.settings();
        ServiceFtpServer() = account;
    }
    FtpSettings account;

    void openDossier(const QString& id)
    {
        // Drives the real open dialog: it fills the grid, finds the row by client code alone and
        // presses its button. If two rows had the same code the last one would be chosen, so a
        // test should keep one dossier per code.
        frmOpen->FormShow();
        int row = -1;
        for (int r = 0; r < frmOpen->grdOpenModel->rowCount(); ++r)
            if (frmOpen->grdOpenModel->fieldText(r, "ID") == id)
                row = r;
        ASSERT_GE(row, 0) << "no register row for " << id.toStdString();
        frmOpen->SelectRow(row);
        frmOpen->btnRendbenClick();
        ASSERT_TRUE(frmMain->DossierOpen());
        // Drops whatever was shown while opening, so a test can count its own messages from zero.
        // The tests queue their answers after this call.
        dialogs.clear();
    }

    // Ticks exactly the given nodes; mixed ones show the partly ticked state.
    void tick(const QStringList& ids, const QStringList& mixed = {})
    {
        // Walks the whole tree and also unticks the nodes that are not listed, so marks saved by
        // an earlier export do not carry over. A node named in both lists ends up ticked.
        for (QTreeWidgetItemIterator it(frmMain->vstTree); *it; ++it) {
            const QString id = NodeRecord(*it)->ID;
            TfrmMain::SetNodeCheck(*it, ids.contains(id)     ? csCheckedNormal
                                        : mixed.contains(id) ? csMixedNormal
                                                             : csUncheckedNormal);
        }
    }

    // The export of an open dossier into a folder; returns the archive written there.
    QString exportToFolder(const QString& folder, bool attachments)
    {
        // The answers are queued in the order the export asks: the notice, the chooser, the
        // question about attachments, then the folder. A change in that order in the program has
        // to be followed here.
        dialogs.answerButton(QMessageBox::Yes);   // the notice
        dialogs.answerModal([](QDialog* d) { return clickChooser(d, false); });
        dialogs.answerButton(attachments ? QMessageBox::Yes : QMessageBox::No);
        dialogs.answerText(folder);
        frmMain->btnExportClick();
        // The folder must hold no other archive beforehand. With none or more than one found, an
        // empty string is returned and the caller's ASSERT shows the dialog messages; this is why
        // the way back in the round trip uses a folder of its own.
        const QStringList written = QDir(folder).entryList({"*.7z"}, QDir::Files);
        return written.size() == 1 ? QDir(folder).filePath(written.first()) : QString();
    }

    void importFromFile(const QString& archive, bool confirm = true)
    {
        // Pass false for confirm when the import is expected to be refused before its last
        // question. Otherwise the Ok would remain queued and a check that no answers are pending
        // would fail.
        dialogs.answerModal([](QDialog* d) { return clickChooser(d, false); });
        dialogs.answerText(archive);
        if (confirm)
            dialogs.answerButton(QMessageBox::Ok);
        frmMain->btnImportClick();
    }

    QString dossierFile(const ProgramFolder& p, const QString& name) const
    {
        return p.file("Data\\Save\\" + kKey + "\\" + name);
    }
};

} // namespace

// ---------------------------------------------------------------- names

TEST(TransferArchiveName, OnlyTheWholeShapeIsRead)
{
    // Most invalid rows alter one part of a valid name, so a failure points to one rule. The valid
    // rows show that the time stamp may be missing and that the extension may be in capitals, and
    // 2026.02.30 shows that a date must exist, not merely look like one.
    const struct
    {
        const char* name;
        bool valid;
    } cases[] = {
        {"05_2026.01_2026.12_02_E_009999_0_2026.03.14_09.30.7z", true},
        {"05_2026.01_2026.12_02_E_009999_0.7z", true},
        {"A1_2026.07_2027.06_06_E_123456_1.7z", true},
        {"05_2026.01_2026.12_02_E_009999_0.7Z", true},
        {"5_2026.01_2026.12_02_E_009999_0.7z", false},            // one-character code
        {"../_2026.01_2026.12_02_E_009999_0.7z", false},
        {"..\\AB_2026.01_2026.12_02_E_009999_0.7z", false},
        {"a/_2026.01_2026.12_02_E_009999_0.7z", false},
        {"a\\_2026.01_2026.12_02_E_009999_0.7z", false},
        {"a _2026.01_2026.12_02_E_009999_0.7z", false},
        {"a\t_2026.01_2026.12_02_E_009999_0.7z", false},
        {"05_2026.13_2026.12_02_E_009999_0.7z", false},          // month 13
        {"05_2026.01_2026.00_02_E_009999_0.7z", false},
        {"05_2026-01_2026.12_02_E_009999_0.7z", false},
        {"05_2026.01_2026.12_00_E_009999_0.7z", false},          // no method 00 or 07
        {"05_2026.01_2026.12_07_E_009999_0.7z", false},
        {"05_2026.01_2026.12_02_X_009999_0.7z", false},
        {"05_2026.01_2026.12_02_E_00999A_0.7z", false},
        {"05_2026.01_2026.12_02_E_0099999_0.7z", false},
        {"05_2026.01_2026.12_02_E_009999_2.7z", false},          // role 0 or 1 only
        {"05_2026.01_2026.12_02_E_009999_0_2026.02.30_09.30.7z", false},
        {"05_2026.01_2026.12_02_E_009999_0_2026.03.14_24.00.7z", false},
        {"05_2026.01_2026.12_02_E_009999_0_2026.03.14_09.30_x.7z", false},
        {"05_2026.01_2026.12_02_E_009999_0_../../../x/y.7z", false},
        {"05_2026.01_2026.12_02_E_009999_0.zip", false},
        {"05_2026.01_2026.12_02_E_009999_0.7z.exe", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // Puts the name into the failure message; the comparison below would otherwise report only
        // true against false.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseName(QString::fromUtf8(c.name)).has_value(), c.valid);
    }

    // Taken apart and put together again: role "1" and the stamp 2026.03.14 09:30 come out as
    // separate parts, and fileName() has to give back exactly the text that was parsed.
    const ArchiveName n = *ParseName("05_2026.01_2026.12_02_E_009999_1_2026.03.14_09.30.7z");
    EXPECT_EQ(n.dossierKey(), "05_2026.01_2026.12_02");
    EXPECT_EQ(n.chamberId, "009999");
    EXPECT_EQ(n.role, "1");
    EXPECT_EQ(n.stampDate + ' ' + n.stampHour + ':' + n.stampMinute, "2026.03.14 09:30");
    EXPECT_EQ(n.fileName(), "05_2026.01_2026.12_02_E_009999_1_2026.03.14_09.30.7z");
}

TEST(TransferArchiveName, DossierKeysAndChamberIds)
{
    // The code is two characters, not two bytes: "Ő1" takes three bytes in UTF-8 and is still
    // accepted. That is why the literals are converted with fromUtf8 before the check.
    for (const char* key : {"AB_2026.01_2026.12_02", "00_2027.03_2028.02_01", "Ő1_2026.01_2026.12_09"})
        EXPECT_TRUE(TransferArchive::IsDossierKey(QString::fromUtf8(key))) << key;
    // The refused keys cover a one-digit method, month 13, extra text at the end, a one-character
    // code and a letter in the method.
    for (const char* key : {"regi mappa", "AB_2026.01_2026.12_2", "AB_2026.01_2026.13_02",
                            "AB_2026.01_2026.12_02_x", "A_2026.01_2026.12_02", "AB_2026.01_2026.12_0x"})
        EXPECT_FALSE(TransferArchive::IsDossierKey(QString::fromUtf8(key))) << key;
    // The last refused id is written in Arabic-Indic digits. Those count as digits in Unicode, so
    // the check must accept only 0 to 9 and not rely on a general digit test. The id with a
    // trailing space shows that nothing is trimmed.
    EXPECT_TRUE(TransferArchive::IsChamberId("009999"));
    for (const char* id : {"", "9999", "00999 ", "0099999", "00999A", "٠٠٩٩٩٩"})
        EXPECT_FALSE(TransferArchive::IsChamberId(QString::fromUtf8(id))) << id;
}

TEST(TransferArchiveMembers, OnlyTheClientTableAndTheNamedDossiersPlainFiles)
{
    // The two names differ only in the role digit, 0 for the main machine and 1 for a workstation,
    // so a different result for the same member can come only from the sender.
    const ArchiveName fromMain = *ParseName("AB_2026.01_2026.12_02_E_009999_0.7z");
    const ArchiveName fromWorkstation = *ParseName("AB_2026.01_2026.12_02_E_009999_1.7z");
    // The three flags are set apart by these helpers and the link row below: the first marks a
    // folder, the second a link, and the third is true only for a plain file.
    auto file = [](const char* p) { return ArchiveMember{QString::fromUtf8(p), 1, false, false, true}; };
    auto folder = [](const char* p) { return ArchiveMember{QString::fromUtf8(p), 0, true, false, false}; };
    // Only the client table and its index depend on the sender: they are accepted from the main
    // machine and refused from a workstation. The remaining rows give the same answer for both.
    const struct
    {
        const char* what;
        ArchiveMember member;
        bool fromMainAllowed;
        bool fromWorkstationAllowed;
    } cases[] = {
        {"client table", file("partner.dbf"), true, false},
        {"client index", file("partner.mdx"), true, false},
        {"another table", file("ceg.dbf"), false, false},
        {"a document", file("Save/AB_2026.01_2026.12_02/I_A.doc"), true, true},
        {"the folders", folder("Save/AB_2026.01_2026.12_02"), true, true},
        {"the Save folder", folder("Save"), true, true},
        {"a sub-folder", folder("Save/AB_2026.01_2026.12_02/sub"), false, false},
        {"in a sub-folder", file("Save/AB_2026.01_2026.12_02/sub/x.doc"), false, false},
        {"another dossier", file("Save/00_2026.01_2026.12_02/tree.dbf"), false, false},
        {"a template", file("Orig/K/tree.dbf"), false, false},
        {"climbing", file("../x"), false, false},
        {"climbing inside", file("Save/AB_2026.01_2026.12_02/../../ceg.dbf"), false, false},
        {"backslashes", file("Save\\AB_2026.01_2026.12_02\\I_A.doc"), false, false},
        {"a folder named like the table", folder("partner.dbf"), false, false},
        {"a link", ArchiveMember{"Save/AB_2026.01_2026.12_02/l", 0, false, true, false}, false, false},
        {"other case", file("save/AB_2026.01_2026.12_02/I_A.doc"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each list starts with a table of the named dossier that both senders may bring, so a
        // refusal can be caused only by the member under test.
        const std::vector<ArchiveMember> members{file("Save/AB_2026.01_2026.12_02/tree.dbf"), c.member};
        EXPECT_EQ(TransferArchive::RefusedMember(members, fromMain).isEmpty(), c.fromMainAllowed);
        EXPECT_EQ(TransferArchive::RefusedMember(members, fromWorkstation).isEmpty(),
                  c.fromWorkstationAllowed);
        // The result is the path of the refused member, and empty when there is none. Comparing it
        // makes sure the right member is blamed and not the acceptable one listed before it.
        if (!c.fromMainAllowed) {
            EXPECT_EQ(TransferArchive::RefusedMember(members, fromMain), c.member.path);
        }
    }
}

// ---------------------------------------------------------------- the round trip

TEST_F(Transfer, MainMachineToWorkstationAndBack)
{
    // The main machine exports the ticked documents with their copied attachments.
    use(mainMachine, kRoleMain);
    openDossier("AB");
    // 00030 is partly ticked, so neither its document I_B.vts nor its copied attachment may be
    // packed. 00010 and 00040 are chapters and have no file of their own.
    tick({"00020", "00040", "00050", "00060", "00070", "00080"}, {"00010", "00030"});
    const QString archive = exportToFolder(media.path(), true);
    ASSERT_FALSE(archive.isEmpty()) << dialogs.messages().join("\n").toStdString();
    // The dossier key, the letter E, the chamber id, role 0 for the main machine, then the fixed
    // clock's date and minute.
    EXPECT_EQ(QFileInfo(archive).fileName(), "AB_2026.01_2026.12_02_E_009999_0_2026.03.14_09.30.7z");
    // The folder chooser started in the dossier's own documents folder.
    ASSERT_FALSE(dialogs.startFolders().isEmpty());
    EXPECT_EQ(dialogs.startFolders().last(), CurrentDocumentsFolder);
    EXPECT_TRUE(CurrentDocumentsFolder.endsWith(" - (2026.01-2026.12)"));
    EXPECT_EQ(dialogs.last().text,
              "A dosszié, kiválasztott dokumentumainak exportálása, sikeresen befejezödött...");
    EXPECT_FALSE(frmMain->DossierOpen());
    EXPECT_FALSE(frmExpImpProgress->isVisible());
    const QString k = "Save/" + kKey + "/";
    // Osszes.vts appears once although two ticked rows name it, and II_C.doc is absent although
    // its row is ticked. The dossier's tree and attachment tables go along with the documents; the
    // client table goes because the main machine is the sender.
    EXPECT_EQ(memberNames(archive),
              sorted({"partner.dbf", "partner.mdx", k + "I_A.doc", k + "II_D.vts",
                      k + "Osszes.vts", k + "cs_szamla.pdf", k + "kapcsol.dbf", k + "kapcsol.dbt",
                      k + "tree.dbf"}));
    // The tick marks went into the dossier before it was packed.
    EXPECT_EQ(treeValue(mainMachine.file("Data\\Save\\" + kKey), "00080", "CHECKED"), "1");
    // The partly ticked state is stored as "1" too, even though the document of this node was left
    // out of the archive.
    EXPECT_EQ(treeValue(mainMachine.file("Data\\Save\\" + kKey), "00030", "CHECKED"), "1");

    // The workstation imports it and rebuilds its register from its folders.
    use(workstation, kRoleWorkstation);
    // Moving the clock on by a day separates the two machines' times: the rebuilt register rows
    // and the returning archive must carry 15 March, while the confirmation still shows the 14
    // March in the archive's name.
    Formats::setNowForTesting(QDateTime(QDate(2026, 3, 15), QTime(10, 0, 0)));
    QDir().mkpath(workstation.file("Save"));   // the user's own, beside Data
    importFromFile(archive);
    EXPECT_EQ(dialogs.last().title, "Információ");
    EXPECT_TRUE(dialogs.last().text.startsWith(
        "A dosszié, kiválasztott dokumentumainak importálása, sikeresen befejezödött..."));
    // The folder that cannot be read as a dossier key gets no register row, so the closing message
    // has to name it to the user.
    EXPECT_TRUE(dialogs.last().text.contains("regi mappa")) << dialogs.last().text.toStdString();
    // The confirmation is the last but one dialog, followed only by the closing message.
    const Dialogs::Shown confirm = dialogs.shown().at(dialogs.shown().size() - 2);
    EXPECT_TRUE(confirm.text.contains("a készítés ideje: 2026.03.14 09:30")) << confirm.text.toStdString();
    EXPECT_TRUE(confirm.text.endsWith(" Indulhat az adatok importálása ?"));
    for (const char* f : {"I_A.doc", "II_D.vts", "Osszes.vts", "cs_szamla.pdf", "tree.dbf",
                          "kapcsol.dbf", "kapcsol.dbt"})
        EXPECT_EQ(readBytes(dossierFile(workstation, f)), readBytes(dossierFile(mainMachine, f))) << f;
    // These are the files the export left out; the workstation must not have received them by any
    // other way.
    for (const char* f : {"I_B.vts", "cs_masik.pdf", "kulso.pdf"})
        EXPECT_FALSE(QFileInfo::exists(dossierFile(workstation, f))) << f;
    // The client table arrives as a whole and is not merged, so the two files are equal byte for
    // byte.
    EXPECT_EQ(readBytes(workstation.file("Data\\partner.dbf")),
              readBytes(mainMachine.file("Data\\partner.dbf")));
    EXPECT_TRUE(QFileInfo(workstation.file("Save")).isDir());   // nothing of ours, so it stays
    // Hidden entries are listed too, since the work names begin with a dot and would otherwise be
    // missed.
    EXPECT_TRUE(QDir(workstation.file("Data")).entryList({".kestro*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QFileInfo(workstation.file("Data\\Save\\regi mappa")).isDir());
    EXPECT_FALSE(TreeBatchMode);

    // Three rows from the folders under Save: AB has just been imported, CD was put there by the
    // fixture, and 00 was there without the fixture adding it. "regi mappa" adds none.
    const QList<RegisterLine> rows = registerLines();
    ASSERT_EQ(rows.size(), 3);
    const char* stamp = "2026.03.15 10:00:00";
    const struct
    {
        // The balance date is derived from the folder name as the last day of the last month:
        // 2026.12 gives 2026.12.31 and 2028.02 gives 2028.02.29, as 2028 is a leap year.
        const char *id, *from, *to, *balanceDate, *method;
    } expected[] = {
        {"00", "2026.01", "2026.12", "2026.12.31", "02"},
        {"AB", "2026.01", "2026.12", "2026.12.31", "02"},
        {"CD", "2027.03", "2028.02", "2028.02.29", "01"},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].id);
        const RegisterLine& r = rows[i];
        EXPECT_EQ(r.id, expected[i].id);
        EXPECT_EQ(r.from, expected[i].from);
        EXPECT_EQ(r.to, expected[i].to);
        EXPECT_EQ(r.balanceDate, expected[i].balanceDate);
        EXPECT_EQ(r.method, expected[i].method);
        EXPECT_EQ(r.location, "N");
        EXPECT_EQ(r.path, "");
        EXPECT_EQ(r.year, "");
        EXPECT_EQ(r.created, stamp);
        EXPECT_EQ(r.last, stamp);
        EXPECT_EQ(r.user, "1");
        EXPECT_EQ(r.status, "f");
        EXPECT_EQ(r.opening, 0);
    }
    // The rebuilt register is found through its index.
    {
        // Reads the table through its index file, which has to match the newly written rows. CD
        // must be found with all four key parts and the cursor must stand on its row, which
        // FORDNAP shows; EF was never there and must not be found.
        DbfTable t;
        t.setTableName(workstation.file("Data\\save.dbf"));
        t.setIndexFile(workstation.file("Data\\save.mdx"));
        t.setIndexName("SAVE_1");
        t.open();
        EXPECT_TRUE(t.findKey({"CD", "2027.03", "2028.02", "01"}));
        EXPECT_EQ(t.fieldByName("FORDNAP").asString().trimmed(), "2028.02.29");
        EXPECT_FALSE(t.findKey({"EF", "2027.03", "2028.02", "01"}));
        t.close();
    }

    // The co-worker changes a document and sends it back.
    use(workstation, kRoleWorkstation);
    openDossier("AB");
    writeBytes(dossierFile(workstation, "I_A.doc"), "<html>a munkahelyen javítva</html>");
    tick({"00020"});
    TempDir back;
    // Exported without attachments, so cs_szamla.pdf stays out, and a workstation does not send
    // the client table. What remains is the one ticked document and the dossier's tables.
    const QString returned = exportToFolder(back.path(), false);
    ASSERT_FALSE(returned.isEmpty()) << dialogs.messages().join("\n").toStdString();
    EXPECT_EQ(QFileInfo(returned).fileName(), "AB_2026.01_2026.12_02_E_009999_1_2026.03.15_10.00.7z");
    EXPECT_EQ(memberNames(returned),
              sorted({k + "I_A.doc", k + "kapcsol.dbf", k + "kapcsol.dbt", k + "tree.dbf"}));

    // The main machine takes it; its register and client table stay as they are.
    use(mainMachine, kRoleMain);
    // Taken after use(), so anything start-up itself writes is already contained in them and only
    // the import can cause a difference.
    const QByteArray registerBefore = readBytes(mainMachine.file("Data\\save.dbf"));
    const QByteArray indexBefore = readBytes(mainMachine.file("Data\\save.mdx"));
    const QByteArray clientsBefore = readBytes(mainMachine.file("Data\\partner.dbf"));
    importFromFile(returned);
    EXPECT_EQ(dialogs.last().text,
              "A dosszié, kiválasztott dokumentumainak importálása, sikeresen befejezödött...");
    EXPECT_EQ(readBytes(dossierFile(mainMachine, "I_A.doc")), "<html>a munkahelyen javítva</html>");
    // Ticked on the way out but not in the returning archive: an import replaces the files it
    // brings and leaves the dossier's other documents as they are.
    EXPECT_EQ(readBytes(dossierFile(mainMachine, "II_D.vts")), "eszközök");
    EXPECT_EQ(readBytes(mainMachine.file("Data\\save.dbf")), registerBefore);
    EXPECT_EQ(readBytes(mainMachine.file("Data\\save.mdx")), indexBefore);
    EXPECT_EQ(readBytes(mainMachine.file("Data\\partner.dbf")), clientsBefore);
}

TEST_F(Transfer, NothingTickedOrNoChoiceStopsTheExport)
{
    use(mainMachine, kRoleMain);
    openDossier("AB");
    tick({});
    // No answers are queued because the export has to stop at a single warning, before its first
    // question, and leave the dossier open.
    frmMain->btnExportClick();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Figyelem");
    EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Warning);
    EXPECT_TRUE(frmMain->DossierOpen());

    // Closing the chooser counts as "Kilépés": the work area is gone, nothing is written.
    tick({"00020"});
    // Here the notice is accepted and the chooser is then rejected. The dossier has already been
    // closed by that time, so backing out at the chooser does not bring it back.
    dialogs.answerButton(QMessageBox::Yes);
    dialogs.answerModal([](QDialog* d) {
        d->reject();
        return d->result();
    });
    frmMain->btnExportClick();
    EXPECT_EQ(TransferKind, "0");
    EXPECT_FALSE(frmMain->DossierOpen());
    EXPECT_TRUE(QDir(mainMachine.documents()).entryList({"*.7z"}, QDir::Files).isEmpty());
}

TEST_F(Transfer, ImportClosesTheOpenDossierOnlyOnYes)
{
    use(mainMachine, kRoleMain);
    openDossier("AB");
    // With No the import ends at its first question: one message, and the dossier is still open.
    dialogs.answerButton(QMessageBox::No);
    frmMain->btnImportClick();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.last().text,
              "A dosszié, kiválasztott dokumentumainak importálása elött, le kell zárnom az "
              "aktuális dossziét.\r\n\r\nA dosszié mentése automatikusan megtörténik.\r\n\r\n"
              "Indulhat a folyamat ?");
    EXPECT_TRUE(frmMain->DossierOpen());

    dialogs.answerButton(QMessageBox::Yes);
    dialogs.answerModal([](QDialog* d) {
        // Leaving through the button comes after the dossier was closed, so the window is back to
        // its bare title. The auditor's chamber id does not belong to the dossier and must remain
        // set.
        static_cast<TransferChooser*>(d)->btnKilepes->click();
        return d->result();
    });
    frmMain->btnImportClick();
    EXPECT_FALSE(frmMain->DossierOpen());
    EXPECT_EQ(frmMain->windowTitle(), MainTitle);
    EXPECT_EQ(AuditorChamberId, kChamber);
}

TEST_F(Transfer, ChambersIdThatIsNotSixDigitsPacksNothing)
{
    use(mainMachine, kRoleMain);
    // The slash is the point: the id becomes part of a file name and of a folder on the server,
    // where it would be read as a path separator.
    setChamberId("12/45");
    openDossier("AB");
    tick({"00020"});
    // No folder is queued as an answer, because the id has to be rejected before the export asks
    // where to write.
    dialogs.answerButton(QMessageBox::Yes);
    dialogs.answerModal([](QDialog* d) { return clickChooser(d, false); });
    dialogs.answerButton(QMessageBox::No);
    frmMain->btnExportClick();
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_TRUE(dialogs.last().text.contains("\"12/45\"")) << dialogs.last().text.toStdString();
    EXPECT_TRUE(dialogs.last().text.contains("Kamarai azonosítója:"));
    EXPECT_TRUE(QDir(media.path()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(frmExpImpProgress->isVisible());

    // Nor does it lead into a folder of the server.
    FtpTestServer server;
    ASSERT_TRUE(server.isRunning()) << server.startError().toStdString();
    useServer(server);
    // Starts the second half with no messages, so that the one expected error can be counted. The
    // server's folder must stay empty, which shows that no folder was made from the id.
    dialogs.clear();
    dialogs.answerModal([](QDialog* d) { return clickChooser(d, true); });
    frmMain->btnImportClick();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_TRUE(dialogs.last().text.contains("\"12/45\"")) << dialogs.last().text.toStdString();
    EXPECT_TRUE(QDir(server.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// ---------------------------------------------------------------- refusals

TEST_F(Transfer, RefusedArchivesLeaveTheDataFolderAsItWas)
{
    use(mainMachine, kRoleMain);
    const QString k = "Save/" + kKey + "/";
    const QString stamp = "_2026.03.14_09.30.7z";
    TempDir stand;
    const struct Case
    {
        // The expected text is only a part of the message. Where it starts with a colon and a
        // space, as in ": ../x", it makes sure that the member's full path is what follows, not
        // merely that the text occurs somewhere.
        const char* what;
        QString fileName;
        QStringList members;
        // In the climbing file name the backslash is an ordinary character on this platform, so
        // such a file can really be made; it is the name check that has to refuse it.
        QString expected;   // the beginning or a part of the "Hiba" text
        QString failingPack;   // the stand-in's words: the case is a failed cloud export
    } cases[] = {
        {"chamber id of another auditor", "AB_2026.01_2026.12_02_E_123456_1" + stamp,
         {k + "I_A.doc"}, "Ezzel a dossziéval, az importálás nem lehetséges !", {}},
        {"dossier the main machine lacks", "CD_2026.01_2026.12_02_E_009999_1" + stamp,
         {"Save/CD_2026.01_2026.12_02/I_A.doc"}, "A főgépen ilyen dosszié nem található", {}},
        {"listed dossier without a folder", "EF_2026.01_2026.12_02_E_009999_1" + stamp,
         {"Save/EF_2026.01_2026.12_02/I_A.doc"}, "A főgépen ilyen dosszié nem található", {}},
        {"month 13", "AB_2026.13_2026.12_02_E_009999_1" + stamp, {k + "I_A.doc"},
         "AB_2026.13_2026.12_02_E_009999_1", {}},
        {"method 07", "AB_2026.01_2026.12_07_E_009999_1" + stamp, {k + "I_A.doc"},
         "AB_2026.01_2026.12_07_E_009999_1", {}},
        {"climbing name", "..\\_2026.01_2026.12_02_E_009999_1" + stamp, {k + "I_A.doc"},
         "..\\_2026.01_2026.12_02_E_009999_1", {}},
        {"shortened name", "AB_2026.01_2026.12_02_E_009999.7z", {k + "I_A.doc"},
         "AB_2026.01_2026.12_02_E_009999.7z", {}},
        {"another table", "AB_2026.01_2026.12_02_E_009999_0" + stamp, {k + "I_A.doc", "ceg.dbf"},
         "ceg.dbf", {}},
        {"climbing member", "AB_2026.01_2026.12_02_E_009999_1" + stamp, {k + "I_A.doc", "../x"},
         ": ../x", {}},
        {"another dossier's folder", "AB_2026.01_2026.12_02_E_009999_1" + stamp,
         {k + "I_A.doc", "Save/00_2026.01_2026.12_02/tree.dbf"}, "Save/00_2026.01_2026.12_02/tree.dbf", {}},
        {"client table from a workstation", "AB_2026.01_2026.12_02_E_009999_1" + stamp,
         {"partner.dbf", k + "I_A.doc"}, ": partner.dbf", {}},
        {"a sub-folder", "AB_2026.01_2026.12_02_E_009999_1" + stamp, {k + "sub/I_A.doc"},
         k + "sub", {}},
        // the program's own work files, which the next start or the next use would act on
        {"a journal in the dossier", "AB_2026.01_2026.12_02_E_009999_1" + stamp,
         {k + "I_A.doc", k + ".kestro-set-resort.done"}, ": " + k + ".kestro-set-resort.done", {}},
        {"a set's lock", "AB_2026.01_2026.12_02_E_009999_1" + stamp,
         {k + "I_A.doc", k + ".kestro-set-resort.lock"}, ": " + k + ".kestro-set-resort.lock", {}},
        {"an aside", "AB_2026.01_2026.12_02_E_009999_1" + stamp,
         {k + "I_A.doc", k + "kapcsol.dbf.kestro-old-resort"}, ": " + k + "kapcsol.dbf.kestro-old-resort", {}},
        {"a rollback record", "AB_2026.01_2026.12_02_E_009999_1" + stamp,
         {k + "I_A.doc", k + "tree.dbf.k3x9.undo"}, ": " + k + "tree.dbf.k3x9.undo", {}},
        {"an archiver's work folder", "AB_2026.01_2026.12_02_E_009999_1" + stamp,
         {k + "I_A.doc", k + ".kestro7z-Ab12Cd/archive.7z"}, ": " + k + ".kestro7z-Ab12Cd/archive.7z", {}},
        {"full disk while packing", {}, {},
         "A dosszié, kiválasztott dokumentumainak exportálása nem sikerült !!!\r\n\r\nLehetséges, "
         "hogy nincs elég hely az exportálásra kiválasztott helyen...",
         "ERROR: No space left on device"},
        {"other packing failure", {}, {},
         "A dosszié, kiválasztott dokumentumainak exportálása nem sikerült !!!\r\n\r\nAz archívum "
         "kezelése nem sikerült",
         "ERROR: a szimulált hiba"},
    };
    // EF is now listed but has no folder, while CD is neither listed nor present on the main
    // machine. Both have to be refused with the same words, so a register row alone is not enough.
    addRegisterRow("EF", "2026.01", "2026.12", "02");

    FtpTestServer server;
    ASSERT_TRUE(server.isRunning()) << server.startError().toStdString();
    useServer(server);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        // An export writes the tick marks into the dossier. They are saved here before the
        // snapshot is taken, so that the export has nothing left to change and "before" can still
        // be compared exactly.
        if (!c.failingPack.isEmpty()) {
            openDossier("AB");
            tick({"00020"});
            frmMain->btnTreeSaveClick();
        }
        const QMap<QString, QByteArray> before = readTree(mainMachine.file("Data"));
        if (c.failingPack.isEmpty()) {
            // Each case gets a folder named after it, because many of the cases use the same
            // archive name.
            const QString archive = media.file(QString::fromUtf8(c.what) + "/" + c.fileName);
            makeArchive(archive, c.members);
            // Without a queued Ok: these archives must be refused from their name or member list,
            // before the question whether to start.
            importFromFile(archive, false);
        } else {
            SevenZip::setProgram(failingProgram(stand, c.failingPack.toUtf8()));
            dialogs.answerButton(QMessageBox::Yes);
            dialogs.answerModal([](QDialog* d) { return clickChooser(d, true); });
            dialogs.answerButton(QMessageBox::No);
            frmMain->btnExportClick();
            SevenZip::setProgram(savedProgram);
            // Packing failed, so nothing was uploaded and not even the chamber's folder was made
            // on the server.
            EXPECT_FALSE(QFileInfo::exists(server.path(kServerChamberFolder)));
        }
        ASSERT_FALSE(dialogs.shown().isEmpty());
        EXPECT_EQ(dialogs.last().title, "Hiba");
        EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Error);
        EXPECT_TRUE(dialogs.last().text.contains(c.expected)) << dialogs.last().text.toStdString();
        EXPECT_EQ(readTree(mainMachine.file("Data")), before);
        EXPECT_FALSE(frmExpImpProgress->isVisible());
        EXPECT_EQ(dialogs.pending(), 0);
    }
}

// A picked archive shows the time in its name; a cloud export's name has none, and the
// file's own time stands in for it.
TEST_F(Transfer, APickedArchiveShowsWhenItWasMade)
{
    use(mainMachine, kRoleMain);
    // Deliberately different from the fixed clock's 14 March, so the text shows whether the time
    // came from the name, the file or the clock.
    const QDateTime fileTime(QDate(2026, 2, 3), QTime(7, 8, 9));
    const struct
    {
        const char* fileName;
        QString shown;
    } cases[] = {
        {"AB_2026.01_2026.12_02_E_009999_1_2026.03.14_09.30.7z", "2026.03.14 09:30"},
        {"AB_2026.01_2026.12_02_E_009999_1.7z", Formats::dateTimeToText(fileTime)},
        {"AB_2026.01_2026.12_02_E_009999_0.7z", Formats::dateTimeToText(fileTime)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        const QString archive = media.file(c.fileName);
        makeArchive(archive, {"Save/" + kKey + "/I_A.doc"});
        QFile f(archive);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Set only after the archive is complete, since writing to it would renew the modification
        // time.
        ASSERT_TRUE(f.setFileTime(fileTime, QFileDevice::FileModificationTime));
        f.close();
        const QMap<QString, QByteArray> before = readTree(mainMachine.file("Data"));
        dialogs.clear();
        dialogs.answerModal([](QDialog* d) { return clickChooser(d, false); });
        dialogs.answerText(archive);
        // Cancel ends the import at the confirmation, which is the only message. The test needs
        // just the text of that question and an unchanged data folder.
        dialogs.answerButton(QMessageBox::Cancel);
        frmMain->btnImportClick();
        ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join("\n").toStdString();
        EXPECT_EQ(dialogs.last().title, "Információ");
        const QString text = dialogs.last().text;
        EXPECT_TRUE(text.contains("                  a készítés ideje: " + c.shown + "\r\n\r\n"))
            << text.toStdString();
        // The stamp must be shown without the tail of the file name it was taken from.
        EXPECT_FALSE(text.contains("7z")) << text.toStdString();
        EXPECT_TRUE(text.endsWith(" Indulhat az adatok importálása ?"));
        EXPECT_EQ(readTree(mainMachine.file("Data")), before);   // cancelled: nothing unpacked
        QFile::remove(archive);
    }
}

// ---------------------------------------------------------------- what an import brings in

namespace {

// Every entry under a folder: a file by its bytes, a folder and a link by what they are, so
// that "unchanged" takes empty folders and links into account too. Links are not walked.
QMap<QString, QByteArray> entriesUnder(const QString& folder)
{
    // Keyed by relative path, so that snapshots of different folders, such as a copy and its
    // original, can be compared directly.
    QMap<QString, QByteArray> out;
    // The System filter is what lists links whose target does not exist; without it a dangling
    // link would be missing from the snapshot and its loss would go unnoticed.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString relative = QDir(folder).relativeFilePath(path);
        // The link test has to come first: isDir() and reading both follow a link, so a linked
        // folder would otherwise be recorded as a plain one.
        if (info.isSymLink())
            out[relative] = "link to " + info.symLinkTarget().toUtf8();
        else if (info.isDir())
            out[relative] = "folder";
        else
            out[relative] = readBytes(path);
    }
    return out;
}

// The program's own work names left anywhere under a folder (work folders, locks,
// journals, asides).
QStringList ownLeftovers(const QString& folder)
{
    // Judges by the last part of the path alone, using the program's own rule for work names, so
    // work folders are found as well as work files.
    QStringList found;
    for (const QString& relative : entriesUnder(folder).keys())
        if (IsOwnWorkName(QFileInfo(relative).fileName()))
            found << relative;
    return found;
}

void unpackTransfer(const QString& archive, const QString& folder)
{
    const ToolRun r = run7zz({"x", "-pbodzak", "-y", "-o" + folder, "--", archive});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
}

// Packs the files under `folder` into a transfer file named `fileName` in `into`; the
// client table only when the name says the main machine sent it. Returns its path.
QString packTransfer(const QString& folder, const QString& into, const QString& fileName)
{
    // The name must be one that ParseName accepts, as its role is read directly. With role 1 the
    // partner files are left out: a workstation's archive that contained them would be refused for
    // that reason before the check under test was reached.
    const bool fromMain = ParseName(fileName)->role == QLatin1String("0");
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(folder).relativeFilePath(it.next());
        if (fromMain || !relative.startsWith(QLatin1String("partner.")))
            files << relative;
    }
    files.sort();
    const QString archive = into + '/' + fileName;
    QDir().mkpath(into);
    // Packed from within the folder, so the relative names become the member names. EXPECT is used
    // because ASSERT cannot be used in a function that returns a value.
    const ToolRun r = run7zz(QStringList{"a", "-t7z", "-pbodzak", "-y", "--", archive} + files, folder);
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    return archive;
}

enum class Damage { Text, CutBody, LyingRecordLength, OtherLayout };

int headerLength(const QString& table)
{
    // A DBF header keeps its own length in bytes 8 and 9, low byte first: 0x61 and 0x01 give 97 +
    // 256 = 353. The cast to quint8 matters because a byte above 127 could otherwise be extended
    // as a negative number.
    const QByteArray b = readFile(table);
    return quint8(b[8]) | (quint8(b[9]) << 8);
}

int recordLength(const QString& table)
{
    // The length of one record stands in the two bytes after the header length, in the same order.
    // The file must hold at least these twelve bytes.
    const QByteArray b = readFile(table);
    return quint8(b[10]) | (quint8(b[11]) << 8);
}

// Damages a table the way a broken copy or a mixed-up file brings it; `other` is a table
// of another layout.
void damage(const QString& table, Damage how, const QString& other)
{
    switch (how) {
    case Damage::Text:
        writeFile(table, "Ez nem tábla, hanem egy levél szövege.\r\nÜdvözlettel\r\n");
        break;
    case Damage::CutBody:
        // Takes off a little more than half of the records and leaves the header whole. A table of
        // 1000 bytes with a 200-byte header loses 800 / 2 + 1 = 401 bytes, so the header promises
        // more than the file holds.
        cutBy(table, (int(readFile(table).size()) - headerLength(table)) / 2 + 1);
        break;
    case Damage::LyingRecordLength:
        // Changes only the number in the header. The records keep their real length, so the two no
        // longer agree.
        statedRecordLength(table, recordLength(table) + 7);
        break;
    case Damage::OtherLayout:
        // The result is a sound table of its own, so only a check of the fields can tell that it
        // is in the wrong place.
        writeFile(table, readFile(other));
        break;
    }
}

// The hooks are plain function pointers and cannot carry a value, so the chosen stage and step are
// handed over through these globals. -1 matches no stage or step.
int g_importKillAt = -1;
void killAtImportStage(int stage)
{
    // SIGKILL cannot be caught, so no destructor or clean-up code runs and the disk stays exactly
    // as it was at that moment.
    if (stage == g_importKillAt)
        ::kill(::getpid(), SIGKILL);
}
int g_setKillAt = -1;
void killAtSetStep(int step)
{
    if (step == g_setKillAt)
        ::kill(::getpid(), SIGKILL);
}

const QString kRefusedEnd = "\r\n\r\nAz importálás nem lehetséges, az adatok nem változtak.";
const QString kImported = "A dosszié, kiválasztott dokumentumainak importálása, sikeresen befejezödött...";

} // namespace

// A colleague's transfer file with a damaged client table, table of contents or
// attachment table is refused naming the table, on a workstation and on the main
// machine alike, and Data stays exactly as it was: nothing unpacked, nothing left behind.
TEST_F(Transfer, DamagedTablesInATransferFileAreRefusedNamingThem)
{
    use(mainMachine, kRoleMain);
    openDossier("AB");
    tick({"00020", "00040", "00050", "00060", "00070", "00080"});
    const QString exported = exportToFolder(media.path(), true);
    ASSERT_FALSE(exported.isEmpty()) << dialogs.messages().join("\n").toStdString();
    // The undamaged content of a real export is unpacked once into "good"; each case then works on
    // a copy of it with one table spoiled, so that damage does not add up from case to case.
    TempDir work;
    const QString good = work.file("good");
    unpackTransfer(exported, good);
    const QString k = "Save/" + kKey + "/";
    // Guards the cases below: if the export had no client or attachment table, there would be
    // nothing to damage.
    ASSERT_TRUE(QFileInfo(good + "/partner.dbf").isFile());
    ASSERT_TRUE(QFileInfo(good + "/" + k + "kapcsol.dbf").isFile());

    // For the "other layout" case each table is replaced by another one from the same export, so
    // the replacement is a real table and wrong only in its fields.
    const struct
    {
        QString member;
        QString otherLayout; // a table of another layout, from the same transfer file
    } members[] = {
        {"partner.dbf", k + "tree.dbf"},
        {k + "tree.dbf", k + "kapcsol.dbf"},
        {k + "kapcsol.dbf", k + "tree.dbf"},
    };
    const struct
    {
        const char* what;
        Damage how;
    } damages[] = {
        {"text", Damage::Text},
        {"cut body", Damage::CutBody},
        {"lying record length", Damage::LyingRecordLength},
        {"other layout", Damage::OtherLayout},
    };
    // Runs on over both machines, so the case and archive folders of the 2 x 3 x 4 = 24 cases do
    // not collide.
    int n = 0;
    for (const bool onMain : {false, true}) {
        ProgramFolder& machine = onMain ? mainMachine : workstation;
        use(machine, onMain ? kRoleMain : kRoleWorkstation);
        // One snapshot per machine is enough for its twelve cases, because each refusal has to
        // leave Data as it found it. The good import comes only after them.
        const QMap<QString, QByteArray> before = entriesUnder(machine.file("Data"));
        for (const auto& m : members) {
            for (const auto& d : damages) {
                SCOPED_TRACE((onMain ? "main machine, " : "workstation, ") + m.member.toStdString() + ", " + d.what);
                const QString source = work.file(QStringLiteral("case%1").arg(++n));
                ASSERT_TRUE(copyTree(good, source));
                damage(source + "/" + m.member, d.how, good + "/" + m.otherLayout);
                // the main machine gets a workstation's file unless the client table is the point
                const QString role = onMain && !m.member.startsWith("partner") ? "1" : "0";
                const QString archive = packTransfer(
                    source, work.file(QStringLiteral("archive%1").arg(n)),
                    "AB_2026.01_2026.12_02_E_009999_" + role + "_2026.03.14_09.30.7z");
                dialogs.clear();
                // The Ok is queued this time and must be used up, as the pending check below
                // shows: damage in a table is found only after the user has agreed to the import.
                importFromFile(archive);
                ASSERT_FALSE(dialogs.shown().isEmpty());
                EXPECT_EQ(dialogs.last().title, "Hiba");
                EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Error);
                EXPECT_TRUE(dialogs.last().text.startsWith("Az import archívumban a(z) " + m.member +
                                                           " tábla sérült vagy hiányos ("))
                    << dialogs.last().text.toStdString();
                EXPECT_TRUE(dialogs.last().text.endsWith(kRefusedEnd)) << dialogs.last().text.toStdString();
                EXPECT_FALSE(dialogs.messages().contains(kImported));
                EXPECT_EQ(entriesUnder(machine.file("Data")), before);
                EXPECT_FALSE(frmExpImpProgress->isVisible());
                EXPECT_EQ(dialogs.pending(), 0);
            }
        }
        // the same file undamaged comes in
        const QString archive = packTransfer(good, work.file("archive-good-" + QString::number(onMain)),
                                             "AB_2026.01_2026.12_02_E_009999_1_2026.03.14_09.30.7z");
        dialogs.clear();
        importFromFile(archive);
        EXPECT_EQ(dialogs.last().text.left(kImported.size()), kImported) << dialogs.messages().join("\n").toStdString();
        // The same content gets through when nothing is damaged, so the refusals above were caused
        // by the damage and not by the way the archives are repacked here.
        for (const char* f : {"tree.dbf", "kapcsol.dbf", "kapcsol.dbt", "I_A.doc"})
            EXPECT_EQ(readBytes(dossierFile(machine, f)), readBytes(good + "/" + k + f)) << f;
        EXPECT_EQ(ownLeftovers(machine.file("Data")), QStringList());
    }
}

// What stands in the data folder where a member would go and is not a plain file - a
// folder, a link to the user's file - is never moved aside or deleted: the import is
// refused naming the member.
TEST_F(Transfer, AMemberWhosePlaceHoldsAFolderOrALinkIsRefused)
{
    use(mainMachine, kRoleMain);
    const QString k = "Save/" + kKey + "/";
    // Lies outside the program folder, so the test can see whether the import reached through the
    // link and changed the user's file.
    const QString usersFile = media.file("sajat/level.txt");
    writeBytes(usersFile, "a felhasználó levele");
    const struct
    {
        const char* what;
        // Builds the obstacle at the given place. The dangling link matters because an ordinary
        // existence check follows it and reports that nothing is there.
        std::function<void(const QString& place)> make;
    } cases[] = {
        {"a folder", [](const QString& place) { writeBytes(place + "/benne.txt", "a mappa tartalma"); }},
        {"a link to a file", [&](const QString& place) { ASSERT_TRUE(QFile::link(usersFile, place)); }},
        {"a link leading nowhere", [&](const QString& place) { ASSERT_TRUE(QFile::link(media.file("nincs"), place)); }},
    };
    TempDir work;
    writeBytes(work.file("source/" + k + "I_A.doc"), "<html>új</html>");
    const QString archive = packTransfer(work.file("source"), work.file("archive"),
                                         "AB_2026.01_2026.12_02_E_009999_1_2026.03.14_09.30.7z");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString place = dossierFile(mainMachine, "I_A.doc");
        // The fixture's plain document stands here in the first round; it has to go before a
        // folder or link can take its name.
        QFile::remove(place);
        c.make(place);
        const QMap<QString, QByteArray> before = entriesUnder(mainMachine.file("Data"));
        dialogs.clear();
        importFromFile(archive);
        EXPECT_EQ(dialogs.last().title, "Hiba");
        EXPECT_TRUE(dialogs.last().text.startsWith("Az import archívum " + k + "I_A.doc eleme nem kerülhet a helyére"))
            << dialogs.last().text.toStdString();
        EXPECT_TRUE(dialogs.last().text.endsWith(kRefusedEnd));
        EXPECT_EQ(entriesUnder(mainMachine.file("Data")), before);
        EXPECT_EQ(readBytes(usersFile), "a felhasználó levele");
        // Clears the place for the next case. A link is removed by itself, so the user's file
        // behind it stays for the following rounds.
        if (QFileInfo(place).isSymLink())
            QFile::remove(place);
        else
            QDir(place).removeRecursively();
    }
}

// The program folder's "Save" belongs to the user (this program never makes one there):
// a folder of that name, and a link of that name to the user's own folder, are left as
// they are by an import.
TEST_F(Transfer, AnImportLeavesASaveFolderOrLinkInTheProgramFolderAlone)
{
    use(mainMachine, kRoleMain);
    openDossier("AB");
    tick({"00020"});
    const QString archive = exportToFolder(media.path(), false);
    ASSERT_FALSE(archive.isEmpty()) << dialogs.messages().join("\n").toStdString();
    const QString users = media.file("dokumentumaim");
    writeBytes(users + "/fontos.doc", "a felhasználó dokumentuma");
    // Has the same relative path as the archive's member, so a misplaced unpacking or clean-up in
    // this tree would show as changed or missing bytes.
    writeBytes(users + "/Save/" + kKey + "/I_A.doc", "a felhasználó másolata");

    use(workstation, kRoleWorkstation);
    const QString save = workstation.file("Save");
    const struct
    {
        const char* what;
        std::function<void()> make;
        // For the linked case the target folder is compared, since entriesUnder records a link but
        // does not look behind it.
        QString shown; // the folder whose content must stay
    } cases[] = {
        {"a folder", [&] { ASSERT_TRUE(copyTree(users, save)); }, save},
        {"a link to the user's folder", [&] { ASSERT_TRUE(QFile::link(users, save)); }, users},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const QMap<QString, QByteArray> before = entriesUnder(c.shown);
        // Noted before the import, so that the check afterwards sees whether a link is still a
        // link and was not replaced by a real folder.
        const bool link = QFileInfo(save).isSymLink();
        dialogs.clear();
        importFromFile(archive);
        EXPECT_EQ(dialogs.last().text.left(kImported.size()), kImported) << dialogs.messages().join("\n").toStdString();
        EXPECT_EQ(QFileInfo(save).isSymLink(), link);
        EXPECT_TRUE(QFileInfo(save).isDir());
        EXPECT_EQ(entriesUnder(c.shown), before);
        EXPECT_EQ(readBytes(users + "/fontos.doc"), "a felhasználó dokumentuma");
        // Only the link is removed here, while a real folder is deleted with its content; deleting
        // through the link would empty the user's folder.
        if (link)
            QFile::remove(save);
        else
            QDir(save).removeRecursively();
    }
}

// Killed while it unpacks, once it has checked what came out, or at any step of its file
// set, an import leaves "Data" wholly old or wholly new after the next start, with none of
// its work left behind.
TEST_F(Transfer, AnImportKilledAtAnyStepLeavesDataWhollyOldOrWhollyNew)
{
    use(mainMachine, kRoleMain);
    const QString data = mainMachine.file("Data");
    TempDir kept;
    // The old state is put aside before the changes below are made, with the tables closed so that
    // the copied files are complete.
    const QString oldCopy = kept.file("Data");
    store.CloseAll();
    ASSERT_TRUE(copyTree(data, oldCopy));
    // the transfer file: the client table with one more client, a changed document, the
    // ticks of the export in the table of contents
    use(mainMachine, kRoleMain);
    addClient("CD", "Cé Kft.");
    writeBytes(dossierFile(mainMachine, "I_A.doc"), "<html>újabb szerződés</html>");
    openDossier("AB");
    tick({"00020", "00080"});
    const QString archive = exportToFolder(media.path(), true);
    ASSERT_FALSE(archive.isEmpty()) << dialogs.messages().join("\n").toStdString();

    // Each round starts from the same old folder. The store is closed before the files are
    // replaced and use() then starts the program afresh on them.
    const auto putBackOld = [&] {
        store.CloseAll();
        QDir(data).removeRecursively();
        ASSERT_TRUE(copyTree(oldCopy, data));
        use(mainMachine, kRoleMain);
        dialogs.clear();
    };
    putBackOld();
    const QMap<QString, QByteArray> oldTree = entriesUnder(data);
    // One undisturbed import provides the "wholly new" state that the interrupted ones are
    // compared with.
    importFromFile(archive);
    ASSERT_EQ(dialogs.last().text, kImported);
    store.CloseAll();
    const QMap<QString, QByteArray> newTree = entriesUnder(data);
    // If the old and the new tree were equal, the checks below could not tell the two outcomes
    // apart and would pass for any result.
    ASSERT_NE(oldTree, newTree);
    ASSERT_EQ(readBytes(dossierFile(mainMachine, "I_A.doc")), "<html>újabb szerződés</html>");

    struct Kill
    {
        std::string name;
        // At most one of the two kill points is active in a round; the other holds a value its
        // hook is not expected to match.
        int stage;   // 1: unpacking begun, 2: checked and staged; 0: none
        int setStep; // a step of the set, or -1
    };
    // Forty is only an upper limit for the steps of the set. The loop ends at the first step
    // number that the set does not reach.
    std::vector<Kill> kills = {{"unpacking begun", 1, -1}, {"checked and staged", 2, -1}};
    for (int step = 0; step < 40; ++step)
        kills.push_back({"set step " + std::to_string(step), 0, step});
    int setKills = 0;
    for (const Kill& k : kills) {
        SCOPED_TRACE(k.name);
        putBackOld();
        // The child works on its own copy of the memory, so the hooks and kill points set in it do
        // not affect the parent, while its changes to the files remain visible.
        const pid_t pid = ::fork();
        if (pid == 0) {
            g_importKillAt = k.stage;
            g_setKillAt = k.setStep;
            TransferArchive::SetImportStageHookForTests(&killAtImportStage);
            FileSet::setStepHookForTests(&killAtSetStep);
            // what the main window's import does from its last question on, without its
            // windows (nothing may paint in a forked child)
            SevenZip zip;
            zip.SZFileName = archive;
            zip.Password = TransferArchive::kPassword;
            std::vector<ArchiveMember> members;
            const bool listed = zip.listMembers(members);
            // The child leaves through _exit with 0 only for a completed import. _exit skips
            // destructors and exit handlers, so the child does not tear down the fixture and the
            // folders the parent still needs.
            const bool done = listed && TransferArchive::ImportIntoData(zip, members).kind ==
                                            TransferArchive::ImportOutcome::Kind::Done;
            ::_exit(done ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        ::waitpid(pid, &status, 0);
        store.CloseAll();
        // A child that ended by itself had no step with this number left. That is acceptable only
        // for a step of the set, not for the two stages before it; then the import must have
        // succeeded and the data must be wholly new.
        if (!WIFSIGNALED(status)) {
            // every step of the set has had its kill
            ASSERT_GE(k.setStep, 0) << "the child was not killed before the set";
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(entriesUnder(data), newTree);
            break;
        }
        // the next start
        const QStringList said = SettleDataFolders();
        const QMap<QString, QByteArray> now = entriesUnder(data);
        // A kill at a step of the set, from step 0 on, must be carried forward to the new state
        // and reported in one message. A kill before the set must leave the old state and say
        // nothing.
        if (k.setStep >= 0) {
            ++setKills;
            EXPECT_EQ(now, newTree) << "a mixed or old data folder after the set's journal was written";
            ASSERT_EQ(said.size(), 1) << said.join("\n").toStdString();
            EXPECT_TRUE(said.first().contains("befejeződött")) << said.first().toStdString();
        } else {
            EXPECT_EQ(now, oldTree);
            EXPECT_EQ(said, QStringList());
        }
        EXPECT_EQ(ownLeftovers(data), QStringList());
        EXPECT_EQ(ownLeftovers(mainMachine.path()), QStringList());
        EXPECT_EQ(SettleDataFolders(), QStringList()); // settled once, nothing the second time
    }
    // the journal, one move aside and one in per entry, the completion mark
    EXPECT_GE(setKills, 5);
}

// A dossier folder or "Save" itself linked to a folder elsewhere (on another disk where
// one is at hand) is the user's set-up: the import brings its files onto the link's
// target and the link stays.
TEST_F(Transfer, AnImportWorksThroughALinkedSaveOrDossierFolder)
{
    use(mainMachine, kRoleMain);
    TempDir work;
    writeBytes(work.file("source/Save/" + kKey + "/I_A.doc"), "<html>a linkelt mappába</html>");
    writeBytes(work.file("source/Save/" + kKey + "/uj_melleklet.pdf"), "új melléklet");
    const QString archive = packTransfer(work.file("source"), work.file("archive"),
                                         "AB_2026.01_2026.12_02_E_009999_1_2026.03.14_09.30.7z");

    QStringList places{media.file("masik_hely")};
    struct stat here {}, shm {};
    // Files cannot be renamed across file systems, so a target on another device puts the import
    // through a different path. The second place is used only if /dev/shm exists, can be written
    // to and is on a different device from the medium.
    if (::stat(QFile::encodeName(media.path()).constData(), &here) == 0 && ::stat("/dev/shm", &shm) == 0 &&
        here.st_dev != shm.st_dev && QFileInfo("/dev/shm").isWritable())
        places << QDir("/dev/shm").filePath(QFileInfo(media.path()).fileName() + "-masik-lemez");
    const struct
    {
        const char* what;
        QString linked;   // relative to the program folder
        // With the dossier folder linked, the target is the dossier itself and nothing is added;
        // with Save linked, the dossier lies one level below the target.
        QString toDossier; // from the link's target to the dossier folder
    } cases[] = {
        {"dossier folder", "Data/Save/" + kKey, ""},
        {"Save folder", "Data/Save", "/" + kKey},
    };
    for (const QString& place : places) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " linked to " + place.toStdString());
            const QString linked = mainMachine.path() + "/" + c.linked;
            const QString target = place + "/" + QFileInfo(linked).fileName();
            // Turns the real folder into a link: the content is copied to the target, the original
            // is removed and a link takes its name. The tables must be closed, as their files are
            // moved away.
            store.CloseAll();
            ASSERT_TRUE(copyTree(linked, target));
            ASSERT_TRUE(QDir(linked).removeRecursively());
            ASSERT_TRUE(QFile::link(target, linked));
            const QMap<QString, QByteArray> dataBefore = entriesUnder(mainMachine.file("Data"));
            const QString dossier = target + c.toDossier;
            // Read again in each round, because the dossier carries over what earlier rounds
            // imported.
            const QByteArray otherBefore = readBytes(dossier + "/II_D.vts");

            dialogs.clear();
            importFromFile(archive);
            EXPECT_TRUE(QFileInfo(linked).isSymLink());
            EXPECT_EQ(ownLeftovers(target), QStringList());
            EXPECT_EQ(ownLeftovers(mainMachine.path()), QStringList());
            EXPECT_EQ(dialogs.last().text, kImported) << dialogs.messages().join("\n").toStdString();
            EXPECT_EQ(readBytes(dossier + "/I_A.doc"), "<html>a linkelt mappába</html>");
            EXPECT_EQ(readBytes(dossier + "/uj_melleklet.pdf"), "új melléklet");
            EXPECT_EQ(readBytes(dossier + "/II_D.vts"), otherBefore); // not in the archive
            EXPECT_EQ(entriesUnder(mainMachine.file("Data")), dataBefore); // the link itself, untouched

            // Turns the link back into a real folder with the same content, so the next case can
            // start by replacing a real folder again.
            store.CloseAll();
            ASSERT_TRUE(QFile::remove(linked));
            ASSERT_TRUE(copyTree(target, linked));
            QDir(target).removeRecursively();
        }
        // The /dev/shm folder lies outside the test's temporary folders and would remain there if
        // it were not removed here.
        QDir(place).removeRecursively();
    }
}

// ---------------------------------------------------------------- the server

TEST_F(Transfer, ThroughTheServer)
{
    FtpTestServer server;
    ASSERT_TRUE(server.isRunning()) << server.startError().toStdString();
    useServer(server);
    // Cloud names carry no time stamp, so each sender has one fixed name per dossier. This is how
    // a waiting export can be recognised on the server.
    const QString fromMain = "AB_2026.01_2026.12_02_E_009999_0.7z";
    const QString fromWorkstation = "AB_2026.01_2026.12_02_E_009999_1.7z";
    const QString onServer = server.path(kServerChamberFolder + "/");

    // The question about overwriting comes only when the other machine's archive is still waiting.
    // NoButton stands for the case where it must not be asked, so no answer is queued for it.
    auto cloudExport = [&](QMessageBox::StandardButton pendingAnswer) {
        openDossier("AB");
        tick({"00020", "00050"});
        dialogs.answerButton(QMessageBox::Yes);
        dialogs.answerModal([](QDialog* d) { return clickChooser(d, true); });
        dialogs.answerButton(QMessageBox::No);
        if (pendingAnswer != QMessageBox::NoButton)
            dialogs.answerButton(pendingAnswer);
        frmMain->btnExportClick();
    };

    // The first upload makes the chamber's folder; the archive also stays locally.
    use(mainMachine, kRoleMain);
    QList<int> barValues;
    QObject::connect(frmExpImpProgress->pbTurelem, &QProgressBar::valueChanged,
                     [&barValues](int v) { barValues << v; });
    int packedMaximum = 0;
    // Records the maximum the first time the bar is full. Later runs of the bar with another
    // maximum do not overwrite it, because it is set only while it is still 0.
    QObject::connect(frmExpImpProgress->pbTurelem, &QProgressBar::valueChanged, [&](int v) {
        if (v > 0 && v == frmExpImpProgress->pbTurelem->maximum() && packedMaximum == 0)
            packedMaximum = v;
    });
    cloudExport(QMessageBox::NoButton);
    EXPECT_EQ(dialogs.last().text,
              "Az archivum feltöltése, a felhőbe sikeresen befejezödött.\r\n\r\nFigyelem! A "
              "következő export akkor lehetséges, ha a másik gépen az importálást végrehajtotta!");
    // The local copy goes to the dossier's documents folder, whose name is built from the client's
    // code and name and the period.
    const QString local = DossierRegister::DocumentsFolderFor("AB", "Alfa Kft.", "2026.01", "2026.12") +
                          "/" + fromMain;
    ASSERT_TRUE(QFileInfo::exists(local));
    EXPECT_EQ(readBytes(onServer + fromMain), readBytes(local));
    // The packing events drove the bar: its maximum became the bytes to pack, and the
    // bar reached it.
    const qint64 packedBytes = QFileInfo(mainMachine.file("Data\\partner.dbf")).size();
    EXPECT_GT(packedMaximum, packedBytes) << "values: " << barValues.size();
    EXPECT_FALSE(frmExpImpProgress->isVisible());

    // The main machine's own pending export is nothing to import for it.
    dialogs.clear();
    // Only the chooser is answered: an archive with the machine's own role digit is not offered,
    // so the import must end with the message that there is nothing to download.
    dialogs.answerModal([](QDialog* d) { return clickChooser(d, true); });
    frmMain->btnImportClick();
    EXPECT_EQ(dialogs.messages(),
              QStringList{"A tárterületen (felhőben), nem található letölthető import adat..."});
    EXPECT_TRUE(QFileInfo::exists(onServer + fromMain));

    // The workstation downloads it; the server's copy goes only after the import.
    use(workstation, kRoleWorkstation);
    // The workstation needs the client in its own table, as the name is shown and used for the
    // documents folder before the imported client table is in place.
    addClient("AB", "Alfa Kft.");
    dialogs.clear();
    dialogs.answerModal([](QDialog* d) { return clickChooser(d, true); });
    dialogs.answerButton(QMessageBox::Ok);   // download
    dialogs.answerButton(QMessageBox::Ok);   // import
    frmMain->btnImportClick();
    EXPECT_TRUE(dialogs.last().text.startsWith(
        "A dosszié, kiválasztott dokumentumainak importálása, sikeresen befejezödött..."))
        << dialogs.messages().join("\n").toStdString();
    EXPECT_TRUE(dialogs.messages().contains(
        "Az import adatok letöltése, a felhőből sikeresen befejezödött..."));
    EXPECT_TRUE(dialogs.shown()[1].text.contains("a partner megnevezése: Alfa Kft."));
    EXPECT_FALSE(QFileInfo::exists(onServer + fromMain));
    EXPECT_EQ(CurrentDocumentsFolder,
              DossierRegister::DocumentsFolderFor("AB", "Alfa Kft.", "2026.01", "2026.12"));
    EXPECT_TRUE(QFileInfo::exists(CurrentDocumentsFolder + "/" + fromMain));
    EXPECT_EQ(readBytes(dossierFile(workstation, "I_A.doc")),
              readBytes(dossierFile(mainMachine, "I_A.doc")));

    // An archive that is refused after the download stays on the server.
    const QString foreign = "AB_2026.01_2026.12_02_E_123456_0.7z";
    // Put straight into the server's folder on disk, with another chamber id in its name. Only the
    // download is confirmed, because the refusal has to come before the question about importing.
    makeArchive(onServer + foreign, {"Save/" + kKey + "/I_A.doc"});
    const QMap<QString, QByteArray> before = readTree(workstation.file("Data"));
    dialogs.clear();
    dialogs.answerModal([](QDialog* d) { return clickChooser(d, true); });
    dialogs.answerButton(QMessageBox::Ok);
    frmMain->btnImportClick();
    EXPECT_TRUE(dialogs.last().text.startsWith("Ezzel a dossziéval, az importálás nem lehetséges !"));
    EXPECT_TRUE(QFileInfo::exists(onServer + foreign));
    EXPECT_EQ(readTree(workstation.file("Data")), before);
    QFile::remove(onServer + foreign);

    // The workstation's export waits on the server; the main machine is asked before it
    // is replaced, and No leaves the server as it was.
    openDossier("AB");
    tick({"00020"});
    dialogs.answerButton(QMessageBox::Yes);
    dialogs.answerModal([](QDialog* d) { return clickChooser(d, true); });
    dialogs.answerButton(QMessageBox::No);
    frmMain->btnExportClick();
    ASSERT_TRUE(QFileInfo::exists(onServer + fromWorkstation)) << dialogs.messages().join("\n").toStdString();
    // Kept for the three attempts below, which must leave the waiting archive byte for byte
    // unchanged until a new one has been stored.
    const QByteArray pending = readBytes(onServer + fromWorkstation);

    use(mainMachine, kRoleMain);
    dialogs.clear();
    cloudExport(QMessageBox::No);
    EXPECT_EQ(dialogs.last().text,
              "A tárterületen (felhőben), már van egy feltöltött export file (" + fromWorkstation +
                  "), amit még a munkahely nem töltött le.\r\n\r\nHa a [Nem] gombot választja, "
                  "akkor a tárterületre (felhőbe) feltöltött export file változatlan formában "
                  "megmarad, de az exportálási folyamat leáll.\r\n\r\nFelülirjam ?");
    EXPECT_EQ(QDir(onServer).entryList(QDir::Files), QStringList{fromWorkstation});
    EXPECT_EQ(readBytes(onServer + fromWorkstation), pending);

    // Yes, but the upload fails: the pending archive is kept.
    QDir().mkpath(onServer + fromMain);   // the server cannot store a file under that name
    dialogs.clear();
    cloudExport(QMessageBox::Yes);
    EXPECT_EQ(dialogs.last().text, "Az archivum feltöltése, a felhőbe sajnos nem sikerült...");
    // The waiting archive may be deleted only after the new one has arrived; deleting it first
    // would leave the server without either when an upload fails.
    EXPECT_EQ(readBytes(onServer + fromWorkstation), pending);
    QDir(onServer + fromMain).removeRecursively();

    // Yes, and the upload succeeds: only then does the pending archive go.
    dialogs.clear();
    cloudExport(QMessageBox::Yes);
    EXPECT_TRUE(dialogs.last().text.startsWith("Az archivum feltöltése, a felhőbe sikeresen"));
    // The server ends with exactly one archive for the dossier: the new one is there and the
    // replaced one is gone.
    EXPECT_EQ(QDir(onServer).entryList(QDir::Files), QStringList{fromMain});
}

// ---------------------------------------------------------------- the choosers

TEST(TransferChoosers, ButtonsSetTheKindAndClosingCountsAsKilepes)
{
    TfrmExportTipusa exportChooser;
    TfrmImportTipusa importChooser;
    EXPECT_EQ(exportChooser.windowTitle(), "Exportálási folyamat");
    EXPECT_EQ(exportChooser.lblPrompt->text(), "Kérem válasszon, az exportálási lehetőségek közül!");
    EXPECT_EQ(exportChooser.btnFolder->text(), "Egyszerű exportálás");
    EXPECT_EQ(exportChooser.btnServer->text(), "Exportálás a fehőbe");
    EXPECT_EQ(importChooser.windowTitle(), "Importálási folyamat");
    EXPECT_EQ(importChooser.lblPrompt->text(), "Kérem válasszon, az importálási lehetőségek közül!");
    EXPECT_EQ(importChooser.btnFolder->text(), "Egyszerű importálás");
    EXPECT_EQ(importChooser.btnServer->text(), "Importálás a fehőből");

    const struct
    {
        const char* what;
        std::function<void(TransferChooser&)> act;
        // "1" stands for the folder, "2" for the server and "0" for leaving by the button, by
        // closing the window or with Esc. The kind is compared together with the dialog result,
        // because callers can read either.
        const char* kind;
        int result;
    } cases[] = {
        {"folder", [](TransferChooser& c) { c.btnFolder->click(); }, "1", QDialog::Accepted},
        {"server", [](TransferChooser& c) { c.btnServer->click(); }, "2", QDialog::Accepted},
        {"Kilépés", [](TransferChooser& c) { c.btnKilepes->click(); }, "0", QDialog::Rejected},
        {"closed", [](TransferChooser& c) { c.close(); }, "0", QDialog::Rejected},
        {"Esc", [](TransferChooser& c) { QTest::keyClick(&c, Qt::Key_Escape); }, "0", QDialog::Rejected},
    };
    // One object of each chooser runs through all five cases, so it is also shown that a chooser
    // can be opened again and that the earlier result does not stick.
    for (TransferChooser* chooser : {static_cast<TransferChooser*>(&exportChooser),
                                     static_cast<TransferChooser*>(&importChooser)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // Starts from a leftover choice, so the leaving cases must really set the kind back to
            // "0"; if they only left it alone, the old "2" would be taken as a choice.
            TransferKind = QStringLiteral("2");
            chooser->show();
            c.act(*chooser);
            EXPECT_EQ(TransferKind, c.kind);
            EXPECT_EQ(chooser->result(), c.result);
            EXPECT_FALSE(chooser->isVisible());
        }
    }
}

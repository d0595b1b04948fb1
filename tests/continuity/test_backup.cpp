// The backup window: the data folder into one archive and back, byte for byte; archives
// that must never replace the data folder; the upload to the cloud folder.
#include "common/ArchiveMembers.h"
#include "common/ControllerTables.h"
#include "common/FileBytes.h"
#include "common/TableDamage.h"
#include "common/LoggedArchiver.h"
#include "common/ProgramFolder.h"
#include "common/ScriptedDialogs.h"
#include "common/TempDir.h"
#include "common/WideTable.h"
#include "continuity/DataRestore.h"
#include "continuity/RunLeftovers.h"
#include "continuity/uArchive.h"
#include "core/AppPaths.h"
#include "core/Formats.h"
#include "core/TableLayouts.h"
#include "core/uDM.h"
#include "ledger/LedgerTables.h"
#include "ftp/FtpTestServer.h"
#include "platform/archive/ServiceArchive.h"
#include "platform/archive/ArchiveListing.h"
#include "platform/archive/SevenZip.h"
#include "platform/dbf/DbfTable.h"
#include "platform/files/FileSet.h"
#include "platform/files/RunLock.h"
#include "platform/ftp/FtpSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLockFile>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kDone = "Az adatok archiválása, sikeresen befejezödött...";
const QString kFailed = "Az adatok archiválása nem sikerült !!!\r\n\r\nLehetséges, hogy nincs "
                        "elég hely az archiválásra kiválasztott helyen...";
const QString kRestored =
    "Az adatok archiválásból történő, visszaállítása sikeresen befejezödött...";
const QString kRestoreFailed =
    "Az adatok helyreállítása a kiválasztott archivumból nem sikerült !!!\r\n\r\nElképzelhető, "
    "hogy nincs elég hely az archivum visszatöltéséhez...";
const QString kUploaded = "Az archivum feltöltése, a felhőbe sikeresen befejezödött...";
const QString kUploadFailed = "Az archivum feltöltése, a felhőbe sajnos nem sikerült...";
const QDateTime kNow(QDate(2026, 3, 15), QTime(14, 5, 30));
const QString kArchiveName = "kestro26_mentés_2026.03.15_14.05.7z";

// Every file under a folder (hidden ones too) with the hash of its bytes.
QMap<QString, QByteArray> treeHashes(const QString& folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        out.insert(QDir(folder).relativeFilePath(path),
                   QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256));
    }
    return out;
}

QString firstValue(const QString& table, const char* field)
{
    DbfTable t;
    t.setTableName(table);
    t.open();
    t.first();
    const QString v = t.eof() ? QString() : t.fieldByName(QString::fromLatin1(field)).asString().trimmed();
    t.close();
    return v;
}

void setFirstValue(const QString& table, const char* field, const QString& value)
{
    DbfTable t;
    t.setTableName(table);
    t.open();
    t.first();
    if (t.eof())
        t.append();
    else
        t.edit();
    t.fieldByName(QString::fromLatin1(field)).setAsString(value);
    t.post();
    t.close();
}

// A stand-in for 7zz that fails whatever it is asked.
QString failingProgram(const TempDir& tmp)
{
    const QString path = tmp.write("bin/7zz-hibas", "#!/bin/sh\necho 'ERROR: no space' >&2\nexit 2\n");
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

struct Backup : ::testing::Test
{
    ProgramFolder program;
    TempDir outside;
    ScriptedDialogs dialogs;
    TfrmArchive* window = nullptr;
    QString data;
    // Longer than the 19 characters the folder field once had.
    QString target;

    Backup()
    {
        if (!dm)
            dm = new Tdm;
        Formats::setNowForTesting(kNow);
        data = program.file("Data");
        writeFile(data + "/kestro26.ini", "[telepites]\nszerep=főgép\n");
        writeFile(data + "/Save/05_2026.01_2026.12_02/Összes mérleg.vts", QByteArray(70000, 'x'));
        writeFile(data + "/Save/05_2026.01_2026.12_02/.rejtett", "hidden");
        QDir().mkpath(data + "/Üres mappa");
        target = outside.file("Biztonsági mentések/2026 március");
        QDir().mkpath(target);
        window = new TfrmArchive;
        window->UploadPollMs = 20;
        window->FormActivate();
    }
    ~Backup() override
    {
        delete window;
        dm->CloseAll();
        Formats::setNowForTesting(QDateTime());
    }

    void backupInto(const QString& folder)
    {
        window->rbZip->setChecked(true);
        window->rbZipClick();
        window->brwHova->setText(folder);
        window->btnInditasClick();
    }
    void restoreFrom(const QString& archive)
    {
        window->rbUnZip->setChecked(true);
        window->rbUnZipClick();
        window->brwHonnan->setText(archive);
        window->btnInditasClick();
    }
    // The links the installation keeps under its data folder's names, each with where it
    // leads: they must stay links, whatever a restore or a kill did.
    QList<std::pair<QString, QString>> links;
    void expectLinksKept() const
    {
        for (const auto& [link, real] : links) {
            EXPECT_TRUE(QFileInfo(link).isSymLink()) << link.toStdString();
            EXPECT_EQ(QFileInfo(link).canonicalFilePath(), QFileInfo(real).canonicalFilePath());
        }
    }
    // A restore killed at each of its stages and at each step of its swap, settled by the
    // next start; `real` is where the data folder's files really lie.
    void restoreKilledAtEachStep(const QString& real);
    QString work() const { return program.file("Data\\work.dbf"); }
    QString progress() const { return program.file("Data\\progress.dbf"); }
    void expectControlsBack()
    {
        for (QWidget* w : std::initializer_list<QWidget*>{window->btnInditas, window->btnKilepes,
                                                          window->rbZip, window->rbUnZip,
                                                          window->chkInfoBand})
            EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_EQ(window->pbZip->value(), 0);
    }
};

} // namespace

TEST_F(Backup, RoundTripRestoresEveryFileAndKeepsThisInstallationsSettings)
{
    const QMap<QString, QByteArray> before = treeHashes(data);
    backupInto(target);
    ASSERT_EQ(dialogs.messages(), QStringList{kDone});
    EXPECT_EQ(dialogs.last().title, "Információ");
    const QString archive = target + '/' + kArchiveName;
    ASSERT_TRUE(QFileInfo(archive).isFile());
    const QStringList names = archiveMembers(archive);
    EXPECT_TRUE(names.contains("Save/05_2026.01_2026.12_02/Összes mérleg.vts"));
    EXPECT_TRUE(names.contains("work.dbf"));
    EXPECT_TRUE(names.contains("Üres mappa"));
    EXPECT_EQ(firstValue(work(), "UT_ARCH"), "2026.03.15 14:05:30");
    EXPECT_EQ(firstValue(progress(), "ARCH_UT"), target);
    expectControlsBack();

    // What happened after the backup, including this installation's own settings.
    const QMap<QString, QByteArray> atBackup = treeHashes(data);
    QFile::remove(data + "/Save/05_2026.01_2026.12_02/Összes mérleg.vts");
    writeFile(data + "/partner.dbf", "overwritten");
    writeFile(data + "/Save/új dosszié/tree.dbf", "later");
    writeFile(data + "/kestro26.ini", "[telepites]\nszerep=munkahely\n");

    dialogs.clear();
    restoreFrom(archive);
    EXPECT_EQ(dialogs.messages(), QStringList{kRestored});
    QMap<QString, QByteArray> expected = before;
    expected["kestro26.ini"] = QCryptographicHash::hash("[telepites]\nszerep=munkahely\n",
                                                        QCryptographicHash::Sha256);
    EXPECT_EQ(treeHashes(data), expected);
    EXPECT_TRUE(QFileInfo(data + "/Üres mappa").isDir());
    EXPECT_FALSE(QFileInfo::exists(program.file("Data_S")));
    EXPECT_NE(atBackup, before);   // the records of the backup came after the packing
    expectControlsBack();
}

TEST_F(Backup, RestoreOnAMachineWithoutSettingsDropsTheRestoredSettings)
{
    backupInto(target);
    QFile::remove(data + "/kestro26.ini");
    dialogs.clear();
    restoreFrom(target + '/' + kArchiveName);
    EXPECT_EQ(dialogs.messages(), QStringList{kRestored});
    EXPECT_FALSE(QFileInfo::exists(data + "/kestro26.ini"));
    EXPECT_TRUE(QFileInfo(data + "/work.dbf").isFile());
}

// The table of the last backup's folder: an empty one, the older narrow field, or none.
TEST_F(Backup, ProgressTableTakesTheWholeFolder)
{
    struct Case
    {
        const char* name;
        std::function<void(const QString&)> make;
        QString progressKept;
    };
    const Case cases[] = {
        {"no record", [](const QString& p) { DbfTable::createTable(p, TableLayouts::progress()); }, ""},
        {"older 19-character field",
         [](const QString& p) {
             DbfTable::createTable(p, {{"PROGRESS", FieldType::Character, 10, 0},
                                       {"ARCH_UT", FieldType::Character, 19, 0}});
             setFirstValue(p, "PROGRESS", "7");
             setFirstValue(p, "ARCH_UT", "/media/régi mentés");
         },
         "7"},
        {"no table at all", [](const QString& p) { DbfTable::deleteTable(p); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dm->CloseAll();
        c.make(progress());
        dialogs.clear();
        backupInto(target);
        EXPECT_EQ(dialogs.messages(), QStringList{kDone});
        DbfTable t;
        t.setTableName(progress());
        t.open();
        EXPECT_EQ(t.recordCount(), 1);
        for (const FieldDef& f : t.fieldDefs()) {
            if (f.name == "ARCH_UT") {
                EXPECT_EQ(f.length, 254);
            }
        }
        t.first();
        EXPECT_EQ(t.fieldByName("ARCH_UT").asString().trimmed(), target);
        EXPECT_EQ(t.fieldByName("PROGRESS").asString().trimmed(), c.progressKept);
        t.close();
    }
}

TEST_F(Backup, TargetInsideTheDataFolderDoesNotPackItsOwnArchive)
{
    const QString inside = data + "/Mentések";
    QDir().mkpath(inside);
    backupInto(inside);
    const QByteArray first = readFileOrEmpty(inside + '/' + kArchiveName);
    // Within the same minute: the second replaces the first and does not carry it.
    backupInto(inside);
    EXPECT_EQ(dialogs.messages(), (QStringList{kDone, kDone}));
    const QStringList names = archiveMembers(inside + '/' + kArchiveName);
    EXPECT_FALSE(names.contains("Mentések/" + kArchiveName)) << names.join('|').toStdString();
    EXPECT_TRUE(names.contains("partner.dbf"));
    EXPECT_NE(readFileOrEmpty(inside + '/' + kArchiveName), first);
    EXPECT_EQ(QDir(inside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{kArchiveName});
}

// Whatever goes wrong, the data folder stays as it was and nothing of a stale "Data_S"
// is lost.
TEST_F(Backup, FailuresLeaveTheDataFolderAsItWas)
{
    // Archives of other kinds, written the program's way.
    const QString transfer = outside.file("05_2026.01_2026.12_02_F_007123_1.7z");
    outside.write("transfer/tree.dbf", "tree");
    outside.write("transfer/kapcsol.dbf", "kapcsol");
    ASSERT_TRUE(Pack7zArchive(transfer, outside.file("transfer")).ok());
    const QString update = outside.file("upd_20260301.7z");
    outside.write("update/modszer.dbf", "methods");
    outside.write("update/Orig/M/tree.dbf", "tree");
    ASSERT_TRUE(Pack7zArchive(update, outside.file("update")).ok());
    const QString otherPassword = outside.file("masik_jelszo.7z");
    ASSERT_TRUE(Pack7zArchive(otherPassword, data, "masik").ok());
    const QString damaged = outside.file("serult.7z");
    ASSERT_TRUE(Pack7zArchive(damaged, data).ok());
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // The packed data, not the member list at the end: the archive still lists.
        for (int i = 100; i < bytes.size() / 2; i += 97)
            bytes[i] = char(bytes[i] ^ 0x5a);
        f.seek(0);
        f.write(bytes);
    }
    const QString notAnArchive = outside.write("nem_archivum.7z", "plain text, not 7z");
    const QString failing = failingProgram(outside);
    const QString full = outside.write("bin/7zz-tele", "#!/bin/sh\necho 'ERROR: errno=28 : No space left on device' >&2\nexit 2\n");
    QFile::setPermissions(full, QFile::permissions(full) | QFileDevice::ExeOwner);

    const QString notABackup =
        "A kiválasztott archivum nem az adatkönyvtár biztonsági mentése (hiányzik belőle a "
        "work.dbf, a save.dbf vagy a ceg.dbf), ezért az adatok nem állíthatók vissza belőle...";
    const QString restoreHead = "Az adatok helyreállítása a kiválasztott archivumból nem sikerült !!!\r\n\r\n";
    const QString untouched = "A jelenlegi adatok érintetlenek maradtak...";
    const QString wrongPassword = restoreHead + "Az archivum jelszava nem egyezik: nem ennek a programnak a "
                                  "biztonsági mentése, vagy más jelszóval készült. " + untouched;
    const QString damagedText = restoreHead + "Az archivum sérült, vagy nem biztonsági mentés. " + untouched;
    const QString backupHead = "Az adatok archiválása nem sikerült !!!\r\n\r\n";
    // each failure its own sentence; what the archiver printed only behind the details
    struct Case
    {
        const char* name;
        bool restore;
        QString archive;
        QString program;   // empty: the real 7zz
        QString lastMessage;
        const char* details; // a piece of the archiver's output the details hold ("" none)
        bool staleSaved;   // a "Data_S" of an interrupted restore lies beside
    };
    const Case cases[] = {
        {"backup with a failing 7zz", false, {}, failing,
         backupHead + "Az archívum kezelése nem sikerült: " + QDir::toNativeSeparators(target + '/' + kArchiveName),
         "ERROR: no space", false},
        {"backup onto a full disk", false, {}, full, kFailed, "No space left on device", false},
        {"restore of a transfer archive", true, transfer, {}, notABackup, "", false},
        {"restore of an update package", true, update, {}, notABackup, "", true},
        {"restore with a wrong password", true, otherPassword, {}, wrongPassword, "Wrong password", true},
        {"restore of a damaged archive", true, damaged, {}, damagedText, "ERROR", true},
        {"restore of a file that is no archive", true, notAnArchive, {}, damagedText, "Cannot open", false},
        {"restore with a failing 7zz", true, damaged, failing,
         restoreHead + "Az archívum kezelése nem sikerült: " + QDir::toNativeSeparators(damaged) + "\r\n\r\n" + untouched,
         "ERROR: no space", false},
        {"restore onto a full disk", true, damaged, full, kRestoreFailed, "No space left on device", false},
    };
    setFirstValue(work(), "UT_ARCH", "2026.03.01 18:00:00");
    const QString savedFolder = program.file("Data_S");
    const QString savedProgram = SevenZip::program();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(savedFolder).removeRecursively();
        if (c.staleSaved)
            writeFile(savedFolder + "/egyetlen jó példány.dbf", "the only good copy");
        dm->CloseAll();
        const QMap<QString, QByteArray> before = treeHashes(data);
        if (!c.program.isEmpty())
            SevenZip::setProgram(c.program);
        dialogs.clear();
        if (c.restore)
            restoreFrom(c.archive);
        else
            backupInto(target);
        SevenZip::setProgram(savedProgram);

        ASSERT_FALSE(dialogs.messages().isEmpty());
        EXPECT_EQ(dialogs.messages().last(), c.lastMessage);
        EXPECT_EQ(dialogs.last().title, "Hiba");
        if (*c.details)
            EXPECT_TRUE(dialogs.last().details.contains(QString::fromUtf8(c.details))) << dialogs.last().details.toStdString();
        else
            EXPECT_EQ(dialogs.last().details, QString());
        for (const char* raw : {"7-Zip", "ERROR", "Wrong password", "Enter password", "Break signaled"})
            EXPECT_FALSE(dialogs.last().text.contains(QString::fromUtf8(raw))) << raw;
        // the details hold the archiver's message lines, not its banner nor its progress
        const QString details = dialogs.last().details;
        for (const char* banner : {"7-Zip", "Copyright", "Igor Pavlov", "Scanning the drive", "Path = "})
            EXPECT_FALSE(details.contains(QString::fromUtf8(banner))) << banner << ": " << details.toStdString();
        for (const QChar ch : details)
            EXPECT_TRUE(ch == u'\n' || ch.category() != QChar::Other_Control) << "U+" << std::hex << int(ch.unicode());
        EXPECT_FALSE(details.startsWith(u'\n') || details.endsWith(u'\n') || details.contains("\n\n"));
        EXPECT_EQ(treeHashes(data), before);
        EXPECT_EQ(firstValue(work(), "UT_ARCH"), "2026.03.01 18:00:00");
        EXPECT_FALSE(QFileInfo::exists(target + '/' + kArchiveName));
        // refused before anything was touched: a stale "Data_S" stays where it was
        if (c.staleSaved)
            EXPECT_EQ(readFileOrEmpty(savedFolder + "/egyetlen jó példány.dbf"), "the only good copy");
        else
            EXPECT_FALSE(QFileInfo::exists(savedFolder));
        EXPECT_FALSE(QFileInfo::exists(RestoreStagingFolder()));
        expectControlsBack();
    }
}

// A backup whose table is not what the program reads of it: refused by name after the
// unpacking, before the swap; "Data" untouched.
TEST_F(Backup, ABackupWithADamagedTableIsRefusedAndDataStays)
{
    backupInto(target);
    const QString good = target + '/' + kArchiveName;
    ASSERT_TRUE(QFileInfo(good).isFile());
    auto without = [](QList<FieldDef> layout, const char* name) {
        layout.removeIf([&](const FieldDef& f) { return f.name == QLatin1String(name); });
        return layout;
    };
    auto retyped = [](QList<FieldDef> layout, const char* name) {
        for (FieldDef& f : layout)
            if (f.name == QLatin1String(name))
                f = {f.name, FieldType::Numeric, 10, 0};
        return layout;
    };
    const QString head = "Az adatok helyreállítása a kiválasztott archivumból nem sikerült !!!\r\n\r\n";
    const QString tail = "). A jelenlegi adatok érintetlenek maradtak...";
    struct Case
    {
        const char* table;
        std::function<void(const QString&)> make;
        QString message;
    };
    const Case cases[] = {
        {"work.dbf", [](const QString& p) { writeFile(p, "nem tábla"); },
         head + "Az archivumban a(z) work.dbf tábla sérült vagy hiányos (A fájl nem dBase tábla (a fejléce túl rövid)" + tail},
        {"save.dbf", [&](const QString& p) { DbfTable::createTable(p, without(TableLayouts::save(), "MODSZER")); },
         head + "Az archivumban a(z) save.dbf tábla sérült vagy hiányos (hiányzó mező: MODSZER" + tail},
        {"ceg.dbf", [&](const QString& p) { DbfTable::createTable(p, retyped(TableLayouts::ceg(), "NEV_H")); },
         head + "Az archivumban a(z) ceg.dbf tábla sérült vagy hiányos (eltérő típusú mező: NEV_H nem szöveg" + tail},
        {"work.dbf", [](const QString& p) { DbfTable::createTable(p, TableLayouts::status()); },
         head + "Az archivumban a(z) work.dbf tábla sérült vagy hiányos (hiányzó mező: STATUS, ID"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const QString folder = outside.file(QStringLiteral("kibontva_%1").arg(++n));
        ASSERT_TRUE(Extract7zArchive(good, folder).ok());
        c.make(folder + '/' + c.table);
        const QString archive = outside.file(QStringLiteral("serult_%1.7z").arg(n));
        ASSERT_TRUE(Pack7zArchive(archive, folder).ok());
        dm->CloseAll();
        const QMap<QString, QByteArray> before = treeHashes(data);
        dialogs.clear();
        restoreFrom(archive);
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.last().text.startsWith(c.message)) << dialogs.last().text.toStdString();
        EXPECT_EQ(dialogs.last().title, "Hiba");
        EXPECT_EQ(treeHashes(data), before);
        EXPECT_FALSE(QFileInfo::exists(program.file("Data_S")));
        EXPECT_FALSE(QFileInfo::exists(RestoreStagingFolder()));
        expectControlsBack();
    }
}

namespace {


// The table cut short: up to 40 bytes of its rows gone, or, for a table without rows, a
// header that counts a row the file lacks.
void cutShort(const QString& path)
{
    QByteArray b = readFile(path);
    const int hl = quint8(b[8]) | quint8(b[9]) << 8;
    if (b.size() > hl + 1) {
        b.chop(std::min<qsizetype>(40, (b.size() - hl) / 2 + 1));
    } else {
        b[4] = 1;
        b[5] = b[6] = b[7] = 0;
    }
    writeFile(path, b);
}

// A table of the layout with one blank row, so that every table of the test can be cut.
void tableWithARow(const QString& path, const QList<FieldDef>& layout, const QList<IndexDef>& tags = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    DbfTable::createTable(path, layout, tags);
    DbfTable t;
    t.setTableName(path);
    t.open();
    t.append();
    t.post();
    t.close();
}

// A quick archive of the folder with the backups' password (the restore does not care
// how hard it was packed).
bool packQuickly(const QString& archive, const QString& folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(SevenZip::program(), {"a", "-t7z", "-mx=1", "-p" + FixedArchivePassword, "-y", archive, "."});
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

} // namespace

// Every table of a backup whose layout the program knows is checked before the swap, in
// the folders where the program keeps it: damaged, of another layout, cut short, or with
// a header that disagrees with its body, it is refused by its path in the archive and
// "Data" stays byte for byte.
TEST_F(Backup, ABackupWithAnyKnownTableDamagedIsRefusedByNameAndDataStays)
{
    // The ledger analysis and a controller in use, besides the installed tables.
    for (const LedgerTables::Table& t : LedgerTables::catalogue())
        if (t.path.startsWith("Data\\"))
            tableWithARow(program.file(t.path), t.fields);
    makeControllerTables(data, "vezérlő");
    makeControllerLedger(data, {{"311", "911", "1000"}}, {"311"});
    tableWithARow(data + "/xml_info.dbf", TableLayouts::xmlInfo());
    tableWithARow(data + "/foktorzs.dbf", TableLayouts::foktorzs(), TableLayouts::foktorzsTags());
    const QString dossier = "Save/00_2026.01_2026.12_02/";
    ASSERT_TRUE(QFileInfo(data + '/' + dossier + "tree.dbf").isFile());
    backupInto(target);
    const QString good = target + '/' + kArchiveName;
    ASSERT_TRUE(QFileInfo(good).isFile());
    const QString unpacked = outside.file("kibontva");
    ASSERT_TRUE(Extract7zArchive(good, unpacked).ok());
    // one method template is enough to show they are checked, and the restores go faster
    for (const QString& letter : QDir(unpacked + "/Orig").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (letter != "T") {
            ASSERT_TRUE(QDir(unpacked + "/Orig/" + letter).removeRecursively());
        }
    }
    const QString head = "Az adatok helyreállítása a kiválasztott archivumból nem sikerült !!!\r\n\r\n"
                         "Az archivumban a(z) ";

    const auto text = [](const QString& p) { writeFile(p, "ez nem tábla, csak szöveg\r\n"); };
    const auto alien = [](const QString& p) {
        QFile::remove(p.chopped(4) + ".dbt");
        tableWithARow(p, {{"IDEGEN", FieldType::Character, 10, 0}});
    };
    struct Case
    {
        QString member;
        const char* how;
        std::function<void(const QString&)> make;
        const char* reason; // a piece of what the refusal says is wrong
    };
    std::vector<Case> cases = {
        // a header that disagrees with the body, fields narrower than the program's
        {"save.dbf", "a record length of 65535", [](const QString& p) { statedRecordLength(p, 65535); },
         "rekordhossz (65535 bájt)"},
        {"ceg.dbf", "cut by 40 bytes", [](const QString& p) { cutBy(p, 40); }, "csonka"},
        {"partner.dbf", "a one-character code",
         [](const QString& p) {
             QList<FieldDef> layout = TableLayouts::partner();
             layout.first().length = 1;
             tableWithARow(p, layout);
         },
         "túl keskeny mező: PA_AZON (1, legalább 2 kell)"},
        {"treeorig.dbf", "a record length of 65535", [](const QString& p) { statedRecordLength(p, 65535); },
         "rekordhossz"},
    };
    // each known table, wherever it lies, as text, of another layout and cut short
    const QStringList known = {"work.dbf",           "partner.dbf",           "modszer.dbf",
                               "status.dbf",         "progress.dbf",          "tablafel.dbf",
                               "xmlstat/btipus.dbf", "xmlstat/xmlstat16.dbf", dossier + "tree.dbf",
                               dossier + "kapcsol.dbf", "Orig/T/tree.dbf",   "fokart2.dbf",
                               "XML/Tetelek.dbf",    "XML/Naplok.dbf",        "fokadat.dbf",
                               "foktorzs.dbf",       "fokjel.dbf",            "xml_info.dbf"};
    for (const QString& m : known) {
        ASSERT_TRUE(QFileInfo(unpacked + '/' + m).isFile()) << m.toStdString();
        cases.push_back({m, "text", text, "dBase"});
        cases.push_back({m, "another layout", alien, "hiányzó mező"});
        cases.push_back({m, "cut short", cutShort, "csonka"});
    }

    dm->CloseAll();
    const QMap<QString, QByteArray> before = treeHashes(data);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member.toStdString() + ": " + c.how);
        const QString table = unpacked + '/' + c.member;
        const QByteArray table0 = readFile(table);
        const QString memo = table.chopped(4) + ".dbt";
        const QByteArray memo0 = QFileInfo::exists(memo) ? readFile(memo) : QByteArray();
        c.make(table);
        const QString archive = outside.file(QStringLiteral("serult_%1.7z").arg(++n));
        ASSERT_TRUE(packQuickly(archive, unpacked));
        writeFile(table, table0);
        if (!memo0.isEmpty())
            writeFile(memo, memo0);

        dialogs.clear();
        restoreFrom(archive);
        ASSERT_EQ(dialogs.messages().size(), 1);
        const QString said = dialogs.last().text;
        EXPECT_TRUE(said.startsWith(head + c.member + " tábla sérült vagy hiányos (")) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.reason))) << said.toStdString();
        EXPECT_EQ(treeHashes(data), before);
        EXPECT_FALSE(QFileInfo::exists(program.file("Data_S")));
        EXPECT_FALSE(QFileInfo::exists(RestoreStagingFolder()));
        QFile::remove(archive);
    }

    // The untouched backup still restores, and so does one with an older installation's
    // progress table, whose narrower folder field the next backup widens.
    dialogs.clear();
    restoreFrom(good);
    EXPECT_EQ(dialogs.messages(), QStringList{kRestored});
    tableWithARow(unpacked + "/progress.dbf", {{"PROGRESS", FieldType::Character, 10, 0},
                                               {"ARCH_UT", FieldType::Character, 19, 0}});
    const QString older = outside.file("regebbi.7z");
    ASSERT_TRUE(packQuickly(older, unpacked));
    dialogs.clear();
    restoreFrom(older);
    EXPECT_EQ(dialogs.messages(), QStringList{kRestored});
}

// A backup must hold every table start-up needs and the program never makes, each as a
// plain file: one lacking such a table, or holding a folder in the place of a known
// table, is refused naming it, and "Data" stays byte for byte. An older installation's
// backup without the progress table, which the program makes anew, still restores.
TEST_F(Backup, ABackupLackingATableTheStartNeedsOrWithAFolderInATablesPlaceIsRefused)
{
    backupInto(target);
    const QString good = target + '/' + kArchiveName;
    ASSERT_TRUE(QFileInfo(good).isFile());
    const QString unpacked = outside.file("kibontva");
    ASSERT_TRUE(Extract7zArchive(good, unpacked).ok());
    const QString head = "Az adatok helyreállítása a kiválasztott archivumból nem sikerült !!!\r\n\r\n";
    const QString untouched = " A jelenlegi adatok érintetlenek maradtak...";
    const QString notABackup =
        "A kiválasztott archivum nem az adatkönyvtár biztonsági mentése (hiányzik belőle a "
        "work.dbf, a save.dbf vagy a ceg.dbf), ezért az adatok nem állíthatók vissza belőle...";
    const auto lacking = [&](const QString& t) {
        return head + "Az archivumból hiányzik a(z) " + t + " tábla, amely nélkül a program nem indul el." + untouched;
    };
    const auto folderIn = [&](const QString& t) {
        return head + "Az archivumban a(z) " + t + " tábla helyén nem fájl, hanem mappa vagy más elem áll." + untouched;
    };
    const QString dossier = "Save/00_2026.01_2026.12_02/";
    struct Case
    {
        QString member;
        bool folderInItsPlace; // else the member is left out
        QString message;
    };
    std::vector<Case> cases;
    for (const char* t : {"partner.dbf", "modszer.dbf", "status.dbf", "tablafel.dbf"}) {
        cases.push_back({t, false, lacking(t)});
        cases.push_back({t, true, folderIn(t)});
    }
    for (const char* t : {"work.dbf", "save.dbf", "ceg.dbf"}) {
        cases.push_back({t, false, notABackup});
        cases.push_back({t, true, notABackup});
    }
    cases.push_back({"progress.dbf", true, folderIn("progress.dbf")});
    cases.push_back({dossier + "tree.dbf", true, folderIn(dossier + "tree.dbf")});
    cases.push_back({dossier + "kapcsol.dbf", true, folderIn(dossier + "kapcsol.dbf")});

    dm->CloseAll();
    const QMap<QString, QByteArray> before = treeHashes(data);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member.toStdString() + (c.folderInItsPlace ? ": a folder in its place" : ": left out"));
        const QString member = unpacked + '/' + c.member;
        const QString aside = outside.file("felre");
        ASSERT_TRUE(QFile::rename(member, aside));
        if (c.folderInItsPlace)
            writeFile(member + "/benne.txt", "nem tábla");
        const QString archive = outside.file(QStringLiteral("hianyos_%1.7z").arg(++n));
        ASSERT_TRUE(packQuickly(archive, unpacked));
        QDir(member).removeRecursively();
        ASSERT_TRUE(QFile::rename(aside, member));

        dialogs.clear();
        restoreFrom(archive);
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.last().text, c.message);
        EXPECT_EQ(dialogs.last().title, "Hiba");
        EXPECT_EQ(treeHashes(data), before);
        EXPECT_FALSE(QFileInfo::exists(program.file("Data_S")));
        EXPECT_FALSE(QFileInfo::exists(RestoreStagingFolder()));
        expectControlsBack();
        QFile::remove(archive);
    }

    ASSERT_TRUE(QFile::remove(unpacked + "/progress.dbf"));
    const QString older = outside.file("regebbi.7z");
    ASSERT_TRUE(packQuickly(older, unpacked));
    dialogs.clear();
    restoreFrom(older);
    EXPECT_EQ(dialogs.messages(), QStringList{kRestored});
    EXPECT_FALSE(QFileInfo::exists(progress()));
    EXPECT_EQ(readFile(data + "/partner.dbf"), readFile(unpacked + "/partner.dbf"));
}

// What the backup's listing declares must fit beside "Data" before anything is
// unpacked or closed.
TEST_F(Backup, ABackupLargerThanTheFreeSpaceIsRefusedBeforeItIsUnpacked)
{
    writeFile(data + "/Save/nagy.bin", QByteArray(3'000'000, '\0'));
    backupInto(target);
    const QString archive = target + '/' + kArchiveName;
    ASSERT_TRUE(QFileInfo(archive).isFile());
    QFile::remove(data + "/Save/nagy.bin");
    LoggedArchiver archiver(outside);

    QStringList asked;
    archiver.setFreeSpace([&](const QString& path) {
        asked << path;
        return qint64(2'000'000);
    });
    dm->CloseAll();
    const QMap<QString, QByteArray> before = treeHashes(data);
    dialogs.clear();
    restoreFrom(archive);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.last().text, kRestoreFailed);
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_TRUE(dialogs.last().details.startsWith("A kibontáshoz szükséges hely: ")) << dialogs.last().details.toStdString();
    EXPECT_TRUE(dialogs.last().details.endsWith("a célhely lemezén szabad: 2 000 000 bájt.")) << dialogs.last().details.toStdString();
    EXPECT_EQ(archiver.log(), "l\n"); // listed, never unpacked
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.first(), QFileInfo(data).absolutePath());
    EXPECT_EQ(treeHashes(data), before);
    EXPECT_FALSE(QFileInfo::exists(RestoreStagingFolder()));
    expectControlsBack();

    // With room enough the same backup comes back.
    archiver.setFreeSpace([](const QString&) { return qint64(1) << 40; });
    dialogs.clear();
    restoreFrom(archive);
    EXPECT_EQ(dialogs.messages().last(), kRestored);
    EXPECT_TRUE(QFileInfo::exists(data + "/Save/nagy.bin"));
}

TEST_F(Backup, MissingFolderOrArchiveIsToldAndNothingStarts)
{
    struct Case
    {
        const char* name;
        QRadioButton* mode;
        PathChooser* chooser;
        QString text;
        QString message;
    };
    const Case cases[] = {
        {"backup folder missing", window->rbZip, window->brwHova, outside.file("nincs ilyen"),
         "A megadott elérési út helytelen..."},
        {"backup folder empty", window->rbZip, window->brwHova, "", "A megadott elérési út helytelen..."},
        {"restore archive missing", window->rbUnZip, window->brwHonnan, outside.file("nincs.7z"),
         "A megadott archivumnév nem található..."},
        {"upload archive missing", window->rbCloud, window->brwHonnanCloud, outside.file("nincs.7z"),
         "A megadott archivumnév nem található..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        c.mode->setChecked(true);
        c.chooser->setText(c.text);
        window->btnInditasClick();
        EXPECT_EQ(dialogs.messages(), QStringList{c.message});
        EXPECT_EQ(dialogs.last().title, "Figyelem");
    }
    EXPECT_FALSE(QFileInfo::exists(program.file("Data_S")));
    EXPECT_TRUE(QDir(target).isEmpty());
}

TEST_F(Backup, UploadStoresTheArchiveInTheCloudFolder)
{
    FtpTestServer server;
    ASSERT_TRUE(server.isRunning()) << server.startError().toStdString();
    const FtpSettings saved = ServiceFtpServer();
    const QString archive = outside.write("kestro26_mentés_2026.03.14_17.45.7z", QByteArray(300000, 'm'));

    struct Case
    {
        const char* name;
        bool cloudFolder;
        bool serverUp;
        QString message;
    };
    const Case cases[] = {
        {"cloud folder present", true, true, kUploaded},
        {"cloud folder missing", false, true, kUploadFailed},
        {"server stopped", true, false, kUploadFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(server.path("web-server")).removeRecursively();
        if (c.cloudFolder)
            QDir().mkpath(server.path("web-server/Kestro/2026/Cloud"));
        FtpSettings account = server.settings();
        if (!c.serverUp)
            account.port = closedLocalPort();
        ServiceFtpServer() = account;
        dialogs.clear();
        window->rbCloud->setChecked(true);
        window->rbCloudClick();
        window->brwHonnanCloud->setText(archive);
        window->btnInditasClick();
        EXPECT_EQ(dialogs.messages(), QStringList{c.message});
        EXPECT_EQ(dialogs.last().title, c.message == kUploaded ? "Információ" : "Hiba");
        const QString uploaded =
            server.path("web-server/Kestro/2026/Cloud/kestro26_mentés_2026.03.14_17.45.7z");
        EXPECT_EQ(QFileInfo::exists(uploaded), c.message == kUploaded);
        if (c.message == kUploaded) {
            EXPECT_EQ(readFileOrEmpty(uploaded), readFileOrEmpty(archive));
        }
        // Never into the login folder instead.
        EXPECT_FALSE(QFileInfo::exists(server.path("kestro26_mentés_2026.03.14_17.45.7z")));
        EXPECT_TRUE(window->isEnabled());
    }
    ServiceFtpServer() = saved;
}

TEST_F(Backup, WindowModesAndWayOut)
{
    // Activation: backup mode, empty choosers.
    window->rbCloud->setChecked(true);
    window->rbCloudClick();
    window->brwHova->setText("x");
    window->brwHonnan->setText("y");
    window->FormActivate();
    EXPECT_TRUE(window->rbZip->isChecked());
    EXPECT_TRUE(window->brwHova->isEnabled());
    EXPECT_FALSE(window->brwHonnan->isEnabled());
    EXPECT_FALSE(window->brwHonnanCloud->isEnabled());
    EXPECT_TRUE(window->brwHova->text().isEmpty());
    EXPECT_TRUE(window->brwHonnan->text().isEmpty());

    window->chkInfoBand->setChecked(false);
    EXPECT_EQ(window->height(), TfrmArchive::kHeightWithoutInfo);
    window->chkInfoBand->setChecked(true);
    EXPECT_EQ(window->height(), TfrmArchive::kHeightWithInfo);

    // The restore chooser starts in the folder of the last backup.
    setFirstValue(progress(), "ARCH_UT", target);
    window->brwHonnanEnter();
    EXPECT_EQ(window->brwHonnan->InitialDir, target);

    // Only "Kilépés" leaves: not the close request, not Escape, not Alt+F4.
    window->show();
    window->close();
    EXPECT_TRUE(window->isVisible());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window, &esc);
    EXPECT_TRUE(window->isVisible());
    QKeyEvent altF4(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
    QApplication::sendEvent(window, &altF4);
    EXPECT_TRUE(window->isVisible());
    window->btnKilepesClick();
    EXPECT_FALSE(window->isVisible());
}

namespace {

int run7zz(const QStringList& args, const QString& workDir)
{
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.start(SevenZip::program(), args);
    p.waitForFinished(60000);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Copies a folder tree (replacing what the target held).
void copyFolderTree(const QString& from, const QString& to)
{
    QDir(to).removeRecursively();
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QDir().mkpath(to);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + '/' + QDir(from).relativeFilePath(path);
        if (QFileInfo(path).isDir())
            QDir().mkpath(target);
        else
            QFile::copy(path, target);
    }
}

int g_restoreKillAt = -1;
void killAtRestoreStage(int stage)
{
    if (stage == g_restoreKillAt)
        ::kill(::getpid(), SIGKILL);
}
int g_setKillAt = -1;
void killAtSetStep(int step)
{
    if (step == g_setKillAt)
        ::kill(::getpid(), SIGKILL);
}

} // namespace

void Backup::restoreKilledAtEachStep(const QString& real)
{
    backupInto(target);
    const QString archive = target + '/' + kArchiveName;
    ASSERT_TRUE(QFileInfo(archive).isFile());
    dm->CloseAll();
    // what is there at the kill: later work the backup does not have
    writeFile(data + "/partner.dbf", "later work");
    writeFile(data + "/Save/új dosszié/tree.dbf", "later");
    const QString oldCopy = outside.file("regi_data");
    copyFolderTree(data, oldCopy);
    const QMap<QString, QByteArray> oldTree = treeHashes(data);
    dialogs.clear();
    restoreFrom(archive);
    ASSERT_EQ(dialogs.messages(), QStringList{kRestored});
    const QMap<QString, QByteArray> newTree = treeHashes(data);
    ASSERT_NE(oldTree, newTree);

    struct Kill
    {
        std::string name;
        int stage;   // restore stage (1 unpacking begun, 2 unpacked and checked), or 0
        int setStep; // step of the swap, or -1
    };
    std::vector<Kill> kills = {{"unpacking begun", 1, -1}, {"unpacked and checked", 2, -1}};
    // the journal written (0), "Data" moved aside (1), the new one in (2), marked complete (3)
    for (int step = 0; step <= 3; ++step)
        kills.push_back({"swap step " + std::to_string(step), 0, step});
    for (const Kill& k : kills) {
        SCOPED_TRACE(k.name);
        copyFolderTree(oldCopy, real);
        const pid_t pid = ::fork();
        if (pid == 0) {
            g_restoreKillAt = k.stage;
            g_setKillAt = k.setStep;
            SetRestoreStageHookForTests(&killAtRestoreStage);
            FileSet::setStepHookForTests(&killAtSetStep);
            SevenZip zip;
            zip.SZFileName = archive;
            zip.Password = FixedArchivePassword;
            const DataRestoreOutcome out = RestoreDataFolder(zip, {});
            ::_exit(out.done ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child was not killed: " << WEXITSTATUS(status);

        // the next start
        const QStringList said = SettleDataFolders();
        const QMap<QString, QByteArray> now = treeHashes(data);
        EXPECT_TRUE(now == oldTree || now == newTree) << "a mixed data folder";
        if (k.setStep >= 0) {
            EXPECT_EQ(now, newTree);
            ASSERT_EQ(said.size(), 1);
            EXPECT_TRUE(said.first().contains("befejeződött")) << said.first().toStdString();
        } else {
            EXPECT_EQ(now, oldTree);
            EXPECT_EQ(said, QStringList()); // nothing to tell: the staging folder is simply gone
        }
        EXPECT_FALSE(QFileInfo::exists(DataSetFolder() + "/Data_S"));
        expectLinksKept();
        EXPECT_FALSE(QFileInfo::exists(RestoreStagingFolder()));
        EXPECT_EQ(QDir(program.path()).entryList({".kestro*"}, QDir::AllEntries | QDir::Hidden), QStringList());
        EXPECT_EQ(QDir(DataSetFolder()).entryList({".kestro*"}, QDir::AllEntries | QDir::Hidden), QStringList());
        EXPECT_EQ(QDir(data).entryList({".kestro*"}, QDir::AllEntries | QDir::Hidden), QStringList());
        EXPECT_EQ(SettleDataFolders(), QStringList()); // settled once, nothing the second time
    }
    // and the next restore works
    copyFolderTree(oldCopy, real);
    dialogs.clear();
    restoreFrom(archive);
    EXPECT_EQ(dialogs.messages(), QStringList{kRestored});
    EXPECT_EQ(treeHashes(data), newTree);
}


// Backups that would reach outside the data folder are refused from their member list:
// "Data" is never renamed, nothing is unpacked anywhere.
TEST_F(Backup, HostileBackupsAreRefusedBeforeAnythingMoves)
{
    const QString src = outside.file("forras");
    for (const char* table : {"work.dbf", "save.dbf", "ceg.dbf"})
        writeFile(src + "/" + table, "table");
    writeFile(outside.file("escape.txt"), "escape");
    writeFile(src + "/..\\kiszokik.txt", "backslash");
    ASSERT_TRUE(QFile::link("/etc/hostname", src + "/hivatkozas"));
    ASSERT_TRUE(QFile::link("/tmp", src + "/mappa_hivatkozas"));

    struct Case
    {
        const char* name;
        QStringList members; // what 7zz is asked to pack, from inside the source folder
        QStringList switches;
        const char* member;  // the member the message names
    };
    const Case cases[] = {
        {"a member climbing with ../", {"work.dbf", "save.dbf", "ceg.dbf", "../escape.txt"}, {"-spf"}, "../escape.txt"},
        {"an absolute member", {"work.dbf", "save.dbf", "ceg.dbf", outside.file("escape.txt")}, {"-spf"}, "escape.txt"},
        {"a member climbing with ..\\", {"work.dbf", "save.dbf", "ceg.dbf", "..\\kiszokik.txt"}, {}, "kiszokik.txt"},
        {"a link to a file", {"work.dbf", "save.dbf", "ceg.dbf", "hivatkozas"}, {"-snl"}, "hivatkozas"},
        {"a link to a folder", {"work.dbf", "save.dbf", "ceg.dbf", "mappa_hivatkozas"}, {"-snl"}, "mappa_hivatkozas"},
    };
    const ino_t dataInode = inodeOf(data);
    const QMap<QString, QByteArray> before = treeHashes(data);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = outside.file(QStringLiteral("ellenseges_%1.7z").arg(++n));
        ASSERT_EQ(run7zz(QStringList{"a", "-t7z"} + c.switches + QStringList{archive} + c.members, src), 0);
        dialogs.clear();
        restoreFrom(archive);
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.last().text.startsWith(
            "Az adatok helyreállítása a kiválasztott archivumból nem sikerült !!!\r\n\r\n"
            "Az archivum nem biztonságos elemet tartalmaz ("))
            << dialogs.last().text.toStdString();
        EXPECT_TRUE(dialogs.last().text.contains(QString::fromUtf8(c.member))) << dialogs.last().text.toStdString();
        EXPECT_EQ(dialogs.last().title, "Hiba");
        EXPECT_EQ(inodeOf(data), dataInode); // never renamed
        EXPECT_EQ(treeHashes(data), before);
        EXPECT_FALSE(QFileInfo::exists(program.file("Data_S")));
        EXPECT_FALSE(QFileInfo::exists(RestoreStagingFolder()));
        EXPECT_EQ(readFileOrEmpty(outside.file("escape.txt")), "escape");
        EXPECT_FALSE(QFileInfo::exists(outside.file("kiszokik.txt")));
    }
}

// A backup carrying one of the program's own work files (a journal the next start would
// act on, a lock, an aside, a rollback record, a work folder) is refused naming it; Data
// is never touched, and the next start deletes nothing beside the program folder.
TEST_F(Backup, BackupsCarryingOurOwnWorkFilesAreRefusedAndTheNextStartTouchesNothing)
{
    const QString victim = QFileInfo(program.path()).absolutePath() + "/victim_dir_" + QFileInfo(program.path()).fileName();
    writeFile(victim + "/a.txt", "victim");
    writeFile(victim + "/sub/b.txt", "victim below");
    const QByteArray journal = "E\t\tXML/nincs_ilyen.dbf\t../../" + QFileInfo(victim).fileName().toUtf8() + "\t1\n";
    const struct
    {
        const char* member;
        const char* named;
    } cases[] = {
        {".kestro-set-ledger.done", ".kestro-set-ledger.done"},
        {".kestro-set-data.journal", ".kestro-set-data.journal"},
        {".kestro-set-resort.lock", ".kestro-set-resort.lock"},
        {"Save/05_2026.01_2026.12_02/kapcsol.dbf.kestro-old-resort", "Save/05_2026.01_2026.12_02/kapcsol.dbf.kestro-old-resort"},
        {"Save/tree.dbf.k3x9.undo", "Save/tree.dbf.k3x9.undo"},
        {".kestro7z-Ab12Cd/archive.7z", ".kestro7z-Ab12Cd"},
        {".controller-Ab12Cd/treeorig.dbf", ".controller-Ab12Cd"},
        {"partner.dbf.switch", "partner.dbf.switch"},
    };
    const ino_t dataInode = inodeOf(data);
    const QMap<QString, QByteArray> before = treeHashes(data);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        const QString src = outside.file(QStringLiteral("forras%1").arg(++n));
        for (const char* table : {"work.dbf", "save.dbf", "ceg.dbf"})
            writeFile(src + "/" + table, readFile(data + "/" + table));
        writeFile(src + "/" + QString::fromUtf8(c.member), journal);
        const QString archive = outside.file(QStringLiteral("sajat_%1.7z").arg(n));
        ASSERT_EQ(run7zz({"a", "-t7z", "-p" + FixedArchivePassword, archive, "."}, src), 0);
        dialogs.clear();
        restoreFrom(archive);
        ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join("|").toStdString();
        EXPECT_EQ(dialogs.last().title, "Hiba");
        EXPECT_TRUE(dialogs.last().text.startsWith(
            "Az adatok helyreállítása a kiválasztott archivumból nem sikerült !!!\r\n\r\n"
            "Az archívum olyan elemet tartalmaz, amelynek a neve a program saját munkafájljaié ("
            + QString::fromUtf8(c.named) + ")"))
            << dialogs.last().text.toStdString();
        EXPECT_TRUE(dialogs.last().text.endsWith("A jelenlegi adatok érintetlenek maradtak..."));
        EXPECT_EQ(inodeOf(data), dataInode);
        EXPECT_EQ(treeHashes(data), before);
        EXPECT_FALSE(QFileInfo::exists(RestoreStagingFolder()));

        // the next start
        dm->CloseAll();
        SettleDataFolders();
        RemoveRunLeftovers();
        EXPECT_EQ(readFileOrEmpty(victim + "/a.txt"), "victim");
        EXPECT_EQ(readFileOrEmpty(victim + "/sub/b.txt"), "victim below");
        EXPECT_EQ(treeHashes(data), before);
    }
    QDir(victim).removeRecursively();
}

// A restore killed before, during or after the unpacking, or at any step of the swap:
// the next start finds "Data" wholly old or wholly the backup, nothing lost, and the
// next restore works.
TEST_F(Backup, ARestoreKilledAtAnyStepLeavesTheWholeOldOrTheWholeRestoredData)
{
    restoreKilledAtEachStep(data);
}

// Data kept on another disk through a link: the restore swaps the folder the link leads
// to, with its staging folder, "Data_S" and journal beside that folder, so "Data" stays
// the same link and the restored files lie on its target; a kill at any step of it is
// settled there by the next start.
TEST_F(Backup, ARestoreIntoADataFolderThatIsALinkKeepsTheLinkAndIsWholeAfterAKill)
{
    dm->CloseAll();
    const QString real = outside.file("masik lemez/Kestro adatok");
    QDir().mkpath(outside.file("masik lemez"));
    ASSERT_TRUE(QDir().rename(data, real));
    ASSERT_TRUE(QFile::link(real, data));
    links = {{data, real}};
    EXPECT_EQ(DataSetFolder(), outside.file("masik lemez"));
    EXPECT_EQ(RestoreStagingFolder(), outside.file("masik lemez/.kestro-restore-Data"));
    restoreKilledAtEachStep(real);
    EXPECT_EQ(treeHashes(real), treeHashes(data));
    EXPECT_EQ(QDir(outside.file("masik lemez")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Kestro adatok"});
    EXPECT_EQ(SettleDataFolders(), QStringList());
}

// Save or XML kept elsewhere through a link: their files are the user's, so the backup
// holds them and the restore brings them back into the data folder; the folder the link
// led to keeps what it held.
TEST_F(Backup, SaveOrXmlKeptElsewhereThroughALinkGoIntoTheBackupAndComeBack)
{
    writeFile(data + "/XML/Dorva/dorva07.txt", "a főkönyvi kivonat");
    for (const char* linked : {"Save", "XML"}) {
        SCOPED_TRACE(linked);
        dm->CloseAll();
        const QString link = data + '/' + linked;
        const QString real = outside.file(QString("máshol/") + linked);
        QDir().mkpath(outside.file("máshol"));
        ASSERT_TRUE(QDir().rename(link, real));
        ASSERT_TRUE(QFile::link(real, link));
        const QMap<QString, QByteArray> held = treeHashes(real);
        ASSERT_FALSE(held.isEmpty());

        dialogs.clear();
        backupInto(target);
        ASSERT_EQ(dialogs.messages(), QStringList{kDone});
        const QString archive = target + '/' + kArchiveName;
        const QStringList members = archiveMembers(archive);
        for (const QString& f : held.keys())
            EXPECT_TRUE(members.contains(QString(linked) + '/' + f)) << f.toStdString();

        dm->CloseAll();
        dialogs.clear();
        restoreFrom(archive);
        EXPECT_EQ(dialogs.messages(), QStringList{kRestored});
        EXPECT_EQ(treeHashes(link), held);
        EXPECT_EQ(treeHashes(real), held);
        QDir(real).removeRecursively();
    }
}

// A "Data" that lost its tables beside a "Data_S" that has them (a restore of the
// earlier kind killed while it unpacked) is put right at start, and the user is told.
TEST_F(Backup, StartPutsBackAWholeDataSBesideADataWithoutItsTables)
{
    dm->CloseAll();
    const QMap<QString, QByteArray> whole = treeHashes(data);
    ASSERT_TRUE(QDir().rename(data, program.file("Data_S")));
    writeFile(data + "/.kestro7z-AbC123/work.dbf", "half");
    const QStringList said = SettleDataFolders();
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said.first().contains("Data_S")) << said.first().toStdString();
    EXPECT_EQ(treeHashes(data), whole);
    EXPECT_FALSE(QFileInfo::exists(program.file("Data_S")));
    // the incomplete folder is kept aside, never deleted
    const QStringList aside = QDir(program.path()).entryList({"Data_hianyos_*"}, QDir::Dirs);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(program.file(aside.first()) + "/.kestro7z-AbC123/work.dbf"));
}

// Our own work never goes into a backup, and what a killed run left is removed at the
// next start unless a live run holds it.
TEST_F(Backup, OurOwnWorkIsNeverPackedAndWhatAKillLeftGoesAtTheNextStart)
{
    writeFile(data + "/.kestro7z-Xy12ab/archive.7z", "a killed transfer import's work");
    writeFile(data + "/XML_betoltes.tmp/Data/XML/fokarton.dbf", "a killed import's staging");
    writeFile(data + "/Save/tree.dbf.k3x9.undo", "row rollback");
    // a workbook's temporary copy: one a killed save left, one a save in progress holds
    writeFile(data + "/Save/05_2026.01_2026.12_02/.kestro-tmp-osszes.vts-Kd83jQ", "a killed posting's copy");
    RunLock saving;
    ASSERT_TRUE(saving.create(data + "/Save/05_2026.01_2026.12_02/.kestro-tmp-osszes.vts-Liv3Xy"));
    writeFile(target + "/.kestro7z-Qw34cd/archive.7z", "a killed backup's work");
    // a run still alive: its work folder is locked
    writeFile(data + "/.kestro7z-Live99/part", "live");
    QLockFile live(data + "/.kestro7z-Live99.lock");
    ASSERT_TRUE(live.tryLock(0));

    backupInto(target);
    ASSERT_EQ(dialogs.messages(), QStringList{kDone});
    for (const QString& m : archiveMembers(target + '/' + kArchiveName))
        EXPECT_FALSE(m.contains(".kestro") || m.contains("XML_betoltes.tmp") || m.endsWith(".undo")
                     || m.contains("osszes.vts."))
            << m.toStdString();
    // the backup into that folder took the killed backup's work folder away
    EXPECT_FALSE(QFileInfo::exists(target + "/.kestro7z-Qw34cd"));

    dm->CloseAll();
    EXPECT_EQ(SettleDataFolders(), QStringList()); // nothing the user must hear of
    EXPECT_FALSE(QFileInfo::exists(data + "/.kestro7z-Xy12ab"));
    EXPECT_FALSE(QFileInfo::exists(data + "/XML_betoltes.tmp"));
    EXPECT_TRUE(QFileInfo::exists(data + "/.kestro7z-Live99/part"));
    EXPECT_FALSE(QFileInfo::exists(data + "/Save/05_2026.01_2026.12_02/.kestro-tmp-osszes.vts-Kd83jQ"));
    EXPECT_TRUE(QFileInfo::exists(data + "/Save/05_2026.01_2026.12_02/.kestro-tmp-osszes.vts-Liv3Xy"));
    live.unlock();
    saving.release();
    SettleDataFolders();
    EXPECT_FALSE(QFileInfo::exists(data + "/.kestro7z-Live99"));
    EXPECT_FALSE(QFileInfo::exists(data + "/Save/05_2026.01_2026.12_02/.kestro-tmp-osszes.vts-Liv3Xy"));
}

namespace {

QString extractArchive(const QString& archive, const QString& into)
{
    QDir(into).removeRecursively();
    EXPECT_EQ(run7zz({"x", "-p" + FixedArchivePassword, "-o" + into, "-y", archive}, QString()), 0);
    return into;
}

} // namespace

// A program killed in the middle of a row leaves the row half written and its rollback
// record beside the table; a backup made before anything opens that table again packs
// the whole old row, not the torn one.
TEST_F(Backup, ARowAKilledWriterLeftHalfWrittenGoesIntoTheBackupWhole)
{
    dm->CloseAll();
    const QString table = data + "/Save/05_2026.01_2026.12_02/szeles.dbf";
    WideTable::fill(table);
    qint64 offset = 0;
    const int row = WideTable::crossingRow(table, &offset);
    ASSERT_GT(row, 0);
    const QStringList before = WideTable::rows(table);

    // killed after the row's first page reached the file
    ASSERT_TRUE(WIFSIGNALED(WideTable::killedWriter(table, row, offset)));
    // the file holds the torn row, its record waits beside it
    ASSERT_EQ(readFileOrEmpty(table).mid(offset + 1, 4), "ZZZZ");
    ASSERT_EQ(QDir(QFileInfo(table).absolutePath()).entryList({"szeles.dbf.*.undo"}, QDir::Files).size(), 1);

    backupInto(target);
    ASSERT_EQ(dialogs.messages(), QStringList{kDone});
    const QString out = extractArchive(target + '/' + kArchiveName, outside.file("kibontva"));
    EXPECT_EQ(WideTable::rows(out + "/Save/05_2026.01_2026.12_02/szeles.dbf"), before);
    EXPECT_EQ(WideTable::rows(table), before);
    EXPECT_EQ(QDir(QFileInfo(table).absolutePath()).entryList({"szeles.dbf.*.undo"}, QDir::Files), QStringList());
}

// Another process in the middle of replacing the ledger set (one table new, the other
// moved aside): a backup never packs that half set. It waits for the other process to
// finish, refuses with the reason when it takes too long, and settles a set whose
// replacer was killed before it packs.
// Whichever set another process is replacing, wherever it keeps its journal under the
// data folder (the ledger's in Data, a dossier's re-sort of its table and memo file, an
// update's files), the backup packs the whole old or the whole new set, or refuses.
TEST_F(Backup, ABackupNeverPacksASetHalfWayThroughItsReplacement)
{
    dm->CloseAll();
    const QString archive = target + '/' + kArchiveName;
    const struct
    {
        const char* name;
        QString folder; // the set's journal folder, under Data
        QString set;
        QString staging; // where the new files wait, in that folder
        QStringList members;
    } sets[] = {
        {"the ledger", "", "ledger", "XML_uj", {"XML/fokarton.dbf", "XML/fokszla.dbf"}},
        {"a dossier's re-sort", "Save/05_2026.01_2026.12_02", "resort", ".kestro-work-resort-Ab12cd",
         {"kapcsol.dbt", "kapcsol.dbf"}},
        {"an update", "", "update", ".kestro-work-update-Ab12cd", {"Minta/uj.vts", "modszer.dbf"}},
    };
    enum class Other { TakesTooLong, FinishesSoon, IsKilled };
    const struct
    {
        const char* name;
        Other other;
        int waitMs;
    } cases[] = {
        {"the other process takes longer than the backup waits", Other::TakesTooLong, 300},
        {"the other process finishes while the backup waits", Other::FinishesSoon, 10000},
        {"the other process was killed half-way", Other::IsKilled, 300},
    };
    for (const auto& where : sets)
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(where.name) + ": " + c.name);
        const QString folder = where.folder.isEmpty() ? data : data + '/' + where.folder;
        const QString staging = folder + '/' + where.staging;
        QDir(staging).removeRecursively();
        for (const QString& t : where.members) {
            writeFile(folder + '/' + t, "régi " + t.toUtf8());
            writeFile(staging + '/' + t, "új " + t.toUtf8());
        }
        QFile::remove(archive);

        int toChild[2], fromChild[2];
        ASSERT_EQ(::pipe(toChild), 0);
        ASSERT_EQ(::pipe(fromChild), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            static int s_in, s_out;
            s_in = toChild[0];
            s_out = fromChild[1];
            // stops with the first member new and the second moved aside
            FileSet::setStepHookForTests([](int step) {
                if (step != 3)
                    return;
                char x = 'h';
                (void)!::write(s_out, &x, 1);
                (void)!::read(s_in, &x, 1);
            });
            {
                FileSet set(folder, where.set);
                set.lock();
                for (const QString& t : where.members)
                    set.replace(staging + '/' + t, folder + '/' + t);
                set.commit();
            }
            ::_exit(0);
        }
        ASSERT_GT(pid, 0);
        char x = 0;
        ASSERT_EQ(::read(fromChild[0], &x, 1), 1);
        ASSERT_FALSE(QFileInfo::exists(folder + '/' + where.members[1])); // the half set is on the disk now

        std::thread letGo;
        int status = 0;
        if (c.other == Other::IsKilled) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        } else if (c.other == Other::FinishesSoon) {
            letGo = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                (void)!::write(toChild[1], "g", 1);
            });
        }
        window->SetWaitMs = c.waitMs;
        dialogs.clear();
        backupInto(target);
        if (letGo.joinable())
            letGo.join();
        if (c.other == Other::TakesTooLong) {
            ASSERT_EQ(dialogs.messages().size(), 1);
            EXPECT_TRUE(dialogs.last().text.startsWith("Az adatok archiválása nem sikerült !!!\r\n\r\n"));
            EXPECT_TRUE(dialogs.last().text.contains("egy másik folyamat éppen most cseréli ugyanezeket a fájlokat"))
                << dialogs.last().text.toStdString();
            EXPECT_FALSE(QFileInfo::exists(archive));
            (void)!::write(toChild[1], "g", 1);
        } else {
            ASSERT_EQ(dialogs.messages(), QStringList{kDone});
            const QString out = extractArchive(archive, outside.file("kibontva"));
            const QString packed = where.folder.isEmpty() ? out : out + '/' + where.folder;
            for (const QString& t : where.members)
                EXPECT_EQ(readFileOrEmpty(packed + '/' + t), "új " + t.toUtf8()) << t.toStdString();
            QDir(out).removeRecursively();
        }
        if (c.other != Other::IsKilled) {
            ::waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
            ::close(fd);
    }
}

// A journal brought into Data or into the program folder from outside that aims beside
// its folder (a folder or file beside the program folder, the program itself): the next
// start deletes or moves nothing there, leaves Data as it was, and says which journal it
// did not follow.
TEST_F(Backup, TheStartNeverFollowsAJournalThatAimsOutsideItsFolder)
{
    dm->CloseAll();
    const QString beside = QFileInfo(program.path()).absolutePath();
    const QString prefix = QFileInfo(program.path()).fileName();
    const QString victim = beside + '/' + prefix + "-victim_dir";
    const QString note = beside + '/' + prefix + "-jegyzet.txt";
    const QString exe = program.file("kestro26");
    const struct
    {
        const char* name;
        QString journal;
        QByteArray body;
    } cases[] = {
        {"Data's journal climbing to a folder beside the program folder", data + "/.kestro-set-ledger.done",
         "E\t\tXML/nincs_ilyen.dbf\t../../" + QFileInfo(victim).fileName().toUtf8() + "\t1\n"},
        {"the program folder's done mark keeping a user's file aside", program.file(".kestro-set-data.done"),
         "E\t\tData/nincs\t../" + QFileInfo(note).fileName().toUtf8() + "\t1\n"},
        {"the program folder's journal moving a user's file in", program.file(".kestro-set-data.journal"),
         "E\t../" + QFileInfo(note).fileName().toUtf8() + "\tData/jegyzet.txt\tData/jegyzet.txt.kestro-old-data\t0\n"},
        {"Data's done mark keeping the program aside", data + "/.kestro-set-ledger.done",
         "E\t\tXML/nincs_ilyen.dbf\t../kestro26\t1\n"},
        {"Data's journal naming the list table for the controller", data + "/.kestro-set-controller.journal",
         "E\t\t../lista.dbf\t../lista.dbf.kestro-old-controller\t1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(victim + "/level.txt", "a felhasználóé");
        writeFile(victim + "/al/mappa.txt", "ez is");
        writeFile(note, "a felhasználó jegyzete");
        writeFile(exe, "\x7f" "ELF a program");
        writeFile(program.file("lista.dbf"), "a főkönyv listája");
        writeFile(c.journal, "KESTRO-FILESET 1\n" + c.body + "END\n");
        const auto before = treeHashes(data);

        const QStringList said = SettleDataFolders();
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].startsWith("A(z) " + c.journal + " fájlcsere-napló nem megbízható")) << said[0].toStdString();
        EXPECT_EQ(readFileOrEmpty(victim + "/level.txt"), "a felhasználóé");
        EXPECT_EQ(readFileOrEmpty(victim + "/al/mappa.txt"), "ez is");
        EXPECT_EQ(readFileOrEmpty(note), "a felhasználó jegyzete");
        EXPECT_EQ(readFileOrEmpty(exe), "\x7f" "ELF a program");
        EXPECT_EQ(readFileOrEmpty(program.file("lista.dbf")), "a főkönyv listája");
        EXPECT_TRUE(QFileInfo::exists(c.journal + ".nem-megbizhato"));
        auto after = treeHashes(data);
        after.remove(QDir(data).relativeFilePath(c.journal + ".nem-megbizhato"));
        auto expected = before;
        expected.remove(QDir(data).relativeFilePath(c.journal));
        EXPECT_EQ(after, expected);
        EXPECT_EQ(SettleDataFolders(), QStringList()); // told once
        QFile::remove(c.journal + ".nem-megbizhato");
    }
    QDir(victim).removeRecursively();
    QFile::remove(note);
}

// Links a user or a copied folder left under our own work names (set locks, a journal, a
// temporary copy, a mark, a work folder), pointing to the user's file or folder: the start
// neither writes nor reads through them nor empties the folder, and they go as links or
// are set aside.
TEST_F(Backup, TheStartNeverWritesOrWalksThroughALinkUnderOneOfOurNames)
{
    dm->CloseAll();
    const QString userFile = outside.write("sajat/level.txt", "a felhasználó levele");
    outside.write("sajat/mappa/adat.txt", "a felhasználó adata");
    const QString userFolder = outside.file("sajat/mappa");
    const QString dossier = data + "/Save/05_2026.01_2026.12_02";
    const struct
    {
        QString name;
        bool toFolder;
    } links[] = {
        {data + "/.kestro-set-ledger.lock", false},
        {dossier + "/.kestro-set-resort.lock", false},
        {program.file(".kestro-set-data.lock"), false},
        {data + "/.kestro-set-controller.journal", false},
        {dossier + "/.kestro-tmp-osszes.vts-Ab12Cd", false},
        {program.file(".kestro-mark-Ab12Cd"), false},
        {data + "/.kestro-work-resort-Ab12Cd", true},
        {dossier + "/.kestro-work-resort-Cd34Ef.lock", false},
    };
    for (const auto& l : links)
        ASSERT_TRUE(QFile::link(l.toFolder ? userFolder : userFile, l.name)) << l.name.toStdString();
    const auto users = treeHashes(outside.file("sajat"));

    const QStringList said = SettleDataFolders();
    EXPECT_EQ(treeHashes(outside.file("sajat")), users);
    EXPECT_EQ(readFileOrEmpty(userFile), "a felhasználó levele");
    // the journal that is a link is set aside, still a link; the rest went as links
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains("nem megbízható (szimbolikus hivatkozás)")) << said[0].toStdString();
    EXPECT_TRUE(QFileInfo(data + "/.kestro-set-controller.journal.nem-megbizhato").isSymLink());
    for (const auto& l : links)
        EXPECT_FALSE(QFileInfo(l.name).isSymLink()) << l.name.toStdString();
    EXPECT_EQ(SettleDataFolders(), QStringList());
    EXPECT_EQ(treeHashes(outside.file("sajat")), users);
}

// A lock file whose holder is gone, whether killed before it wrote a word into it or
// garbled by a power cut, blocks neither the start nor a restore, and the start takes
// it away without a word.
TEST_F(Backup, LockFilesOfHoldersThatAreGoneBlockNeitherTheStartNorARestore)
{
    backupInto(target);
    ASSERT_EQ(dialogs.messages(), QStringList{kDone});
    const QString archive = target + '/' + kArchiveName;
    const QStringList locks = {program.file(".kestro-set-data.lock"), data + "/.kestro-set-ledger.lock",
                               data + "/.kestro-set-controller.lock", data + "/.kestro7z-Ab12cd.lock"};
    for (const QByteArray& bytes : {QByteArray(), QByteArray("\x7f\x01 f\xe9lig\n")}) {
        SCOPED_TRACE(bytes.isEmpty() ? "empty" : "garbled");
        for (const QString& l : locks)
            writeFile(l, bytes);
        dm->CloseAll();
        EXPECT_EQ(SettleDataFolders(), QStringList());
        for (const QString& l : locks)
            EXPECT_FALSE(QFileInfo::exists(l)) << l.toStdString();

        for (const QString& l : locks)
            writeFile(l, bytes);
        dialogs.clear();
        restoreFrom(archive);
        EXPECT_EQ(dialogs.messages(), QStringList{kRestored});
        EXPECT_EQ(QDir(program.path()).entryList({".kestro*"}, QDir::AllEntries | QDir::Hidden), QStringList());
    }
}

// A row that a killed writer left half written is put back at the start, before any
// backup could pack the torn row, not only when its table is opened again.
TEST_F(Backup, TheStartPutsBackARowAKilledWriterLeftHalfWritten)
{
    dm->CloseAll();
    const QString table = data + "/Save/05_2026.01_2026.12_02/szeles.dbf";
    WideTable::fill(table);
    qint64 offset = 0;
    const int row = WideTable::crossingRow(table, &offset);
    ASSERT_GT(row, 0);
    const QByteArray before = readFileOrEmpty(table);
    const int rowLength = quint8(before[10]) | quint8(before[11]) << 8;

    // the row's first page new, then killed
    ASSERT_TRUE(WIFSIGNALED(WideTable::killedWriter(table, row, offset)));
    const QString folder = QFileInfo(table).absolutePath();
    ASSERT_EQ(QDir(folder).entryList({"*.undo"}, QDir::Files | QDir::Hidden).size(), 1);
    ASSERT_NE(readFileOrEmpty(table).mid(offset, rowLength), before.mid(offset, rowLength));

    EXPECT_EQ(SettleDataFolders(), QStringList());
    EXPECT_EQ(readFileOrEmpty(table).mid(offset, rowLength), before.mid(offset, rowLength));
    EXPECT_EQ(QDir(folder).entryList({"*.undo"}, QDir::Files | QDir::Hidden), QStringList());
}

namespace {

// Records where the backup window's bar stands each time a box is shown.
class BarAtEachBox : public ScriptedDialogs
{
public:
    explicit BarAtEachBox(const QProgressBar* bar) : m_bar(bar) {}
    QStringList seen;   // "<title>: <value> of <minimum>..<maximum>"

    void messageWithDetails(QWidget* parent, const QString& title, const QString& text,
                            Dialogs::Icon icon, const QString& details) override
    {
        note(title);
        ScriptedDialogs::messageWithDetails(parent, title, text, icon, details);
    }
    QMessageBox::StandardButton message(QWidget* parent, const QString& title, const QString& text,
                                        Dialogs::Icon icon, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton def) override
    {
        note(title);
        return ScriptedDialogs::message(parent, title, text, icon, buttons, def);
    }

private:
    void note(const QString& title)
    {
        seen << QStringLiteral("%1: %2 of %3..%4")
                    .arg(title)
                    .arg(m_bar->value())
                    .arg(m_bar->minimum())
                    .arg(m_bar->maximum());
    }
    const QProgressBar* m_bar;
};

} // namespace

// A backup or restore that fails near its end leaves no nearly full bar behind: the
// window's failure box already stands over an empty bar, and the bar stays empty.
TEST_F(Backup, TheBarIsEmptyAfterAFailedBackupOrRestore)
{
    backupInto(target);
    ASSERT_EQ(dialogs.messages(), QStringList{kDone});
    const QString archive = target + '/' + kArchiveName;
    const QString moved = outside.file("kész mentés.7z");
    ASSERT_TRUE(QFile::rename(archive, moved));

    // The real 7zz for everything but the packing and the unpacking, which get far
    // and then fail.
    const QString real = SevenZip::program();
    const QString nearlyDone = outside.write(
        "bin/7zz-majdnem",
        ("#!/bin/sh\ncase \"$1\" in\n  a|x) printf ' 40%% 3 + Save/a\\n 93%% 7 + Save/b\\n';"
         " echo 'ERROR: no space' >&2; exit 2 ;;\nesac\nexec '" + real + "' \"$@\"\n").toUtf8());
    QFile::setPermissions(nearlyDone, QFile::permissions(nearlyDone) | QFileDevice::ExeOwner);

    struct Case
    {
        const char* name;
        bool restore;
    };
    for (const Case c : {Case{"backup", false}, Case{"restore", true}}) {
        SCOPED_TRACE(c.name);
        dm->CloseAll();
        const QMap<QString, QByteArray> before = treeHashes(data);
        BarAtEachBox boxes(window->pbZip);
        // The bar really went far: the stand-in's last step is seen before the end.
        int highest = 0;
        const auto watch = QObject::connect(window->pbZip, &QProgressBar::valueChanged, [&](int v) {
            const qint64 range = window->pbZip->maximum() - window->pbZip->minimum();
            if (range > 0)
                highest = std::max(highest, int(100 * qint64(v) / range));
        });
        SevenZip::setProgram(nearlyDone);
        if (c.restore)
            restoreFrom(moved);
        else
            backupInto(target);
        SevenZip::setProgram(real);
        QObject::disconnect(watch);

        EXPECT_GE(highest, 90);
        ASSERT_FALSE(boxes.shown().isEmpty());
        EXPECT_EQ(boxes.last().title, "Hiba");
        ASSERT_FALSE(boxes.seen.isEmpty());
        EXPECT_TRUE(boxes.seen.last().startsWith("Hiba: 0 of 0..")) << qPrintable(boxes.seen.join('\n'));
        expectControlsBack();
        EXPECT_EQ(window->pbZip->minimum(), 0);
        EXPECT_EQ(treeHashes(data), before);
    }
}

// What killed runs leave behind: the link table's re-sort must leave a whole table and
// memo pair, and the controller's commands, the posting and the archive program must
// leave nothing of ours after the next start, except what a live run still holds.
#include "common/ArchiveMembers.h"
#include "common/ControllerTables.h"
#include "common/FileBytes.h"
#include "common/HeldChild.h"
#include "common/ProgramFolder.h"
#include "common/ScriptedDialogs.h"
#include "common/TempDir.h"
#include "continuity/DataRestore.h"
#include "continuity/uArchive.h"
#include "core/AppPaths.h"
#include "core/TableLayouts.h"
#include "core/TableResort.h"
#include "core/uDM.h"
#include "ledger/ControllerFiles.h"
#include "ledger/ControllerPosting.h"
#include "platform/archive/ServiceArchive.h"
#include "platform/archive/SevenZip.h"
#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfTable.h"
#include "platform/files/FileSet.h"
#include "platform/files/OwnWorkNames.h"
#include "platform/files/RunLock.h"
#include "platform/sheet/VtsFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

int g_killAt = -1;
void killAtStep(int step)
{
    if (step == g_killAt)
        ::kill(::getpid(), SIGKILL);
}

// Runs `work` in a child process killed at step `step` of a file-set replacement; true
// when the child was killed, false when it ran to its end (every step has had its kill).
bool killedAtStep(int step, const std::function<void()>& work)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        g_killAt = step;
        FileSet::setStepHookForTests(&killAtStep);
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status);
}

// Runs `work` in a child process that may write no file beyond `bytes` and leaves no core
// dump; true when the child was killed (by the size limit), false when it ran to its end.
bool killedBeyondSize(qint64 bytes, const std::function<void()>& work)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit size{rlim_t(bytes), rlim_t(bytes)};
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::setrlimit(RLIMIT_FSIZE, &size);
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status);
}

// Our own leftovers anywhere under `folder`: work folders, their locks, temporary copies,
// set locks and journals, the marks of runs that work outside.
QStringList ourLeftovers(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (IsOwnWorkName(it.fileName()))
            found << QDir(folder).relativeFilePath(path);
    }
    found.sort();
    return found;
}

// A process that exists and is not a zombie.
bool running(pid_t pid)
{
    const QByteArray stat = readFileOrEmpty(QStringLiteral("/proc/%1/stat").arg(pid));
    const int close = stat.lastIndexOf(')');
    return close > 0 && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

bool gone(pid_t pid)
{
    for (int i = 0; i < 100 && running(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return !running(pid);
}

// A stand-in for 7zz that writes its process number and then waits to be killed.
QString waitingArchiver(const TempDir& tmp, const QString& pidFile)
{
    const QString path = tmp.write("bin/7zz-var", "#!/bin/sh\necho $$ > '" + pidFile.toUtf8() + "'\nexec sleep 60\n");
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

// Waits for the stand-in to start; its process number.
pid_t archiverPid(const QString& pidFile)
{
    for (int i = 0; i < 500; ++i) {
        const QByteArray text = readFileOrEmpty(pidFile).trimmed();
        if (!text.isEmpty())
            return pid_t(text.toInt());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------- the re-sort

namespace {

QString linkPath(int i)
{
    // lengths that put the memos across different 512-byte blocks after the re-sort
    return QStringLiteral("/csatolmanyok/%1/").arg(i) + QString((i * 137) % 900, QLatin1Char('x')) + ".pdf";
}

// Sixty attachment rows out of ID order, two of them deleted.
void makeLinkTable(const QString& path)
{
    DbfTable::createTable(path, {{"ID", FieldType::Character, 5, 0},
                                 {"NAME", FieldType::Character, 20, 0},
                                 {"UTVONAL", FieldType::Memo, 10, 0}});
    DbfTable t;
    t.setTableName(path);
    t.open();
    for (int k = 0; k < 62; ++k) {
        const int i = (k * 37) % 62;
        t.append();
        t.fieldByName("ID").setAsString(QString::number(10000 + i * 10));
        t.fieldByName("NAME").setAsString(QStringLiteral("cs_%1.pdf").arg(i));
        t.fieldByName("UTVONAL").setAsString(linkPath(i));
        t.post();
    }
    for (const char* id : {"10050", "10300"}) {
        t.locate("ID", id);
        t.deleteRecord();
    }
    t.close();
}

// Every row's memo is the path its ID was given, and every row is there.
bool linksAgree(const QString& path)
{
    DbfTable t;
    t.setTableName(path);
    t.open();
    int rows = 0;
    bool agree = true;
    for (t.first(); !t.eof(); t.next(), ++rows) {
        const int i = (t.fieldByName("ID").asString().toInt() - 10000) / 10;
        agree = agree && t.fieldByName("UTVONAL").asString() == linkPath(i);
    }
    t.close();
    return agree && rows == 60;
}

} // namespace

// Killed at every step of the swap, a re-sort of "kapcsol" leaves the old table and memo
// file or the new pair, never one of each: whether the next start or the next re-sort
// comes first.
static void reSortKilledAtEveryStep(const QString& dossier)
{
    QDir().mkpath(dossier);
    const QString table = dossier + "/kapcsol.dbf";
    const QString memo = dossier + "/kapcsol.dbt";
    makeLinkTable(table);
    const QByteArray oldDbf = readFileOrEmpty(table), oldDbt = readFileOrEmpty(memo);
    {
        DbfTable a, b;
        ResortTableById(a, b, table);
    }
    const QByteArray newDbf = readFileOrEmpty(table), newDbt = readFileOrEmpty(memo);
    ASSERT_NE(oldDbt, newDbt);
    ASSERT_TRUE(linksAgree(table));
    // a table read with the other pair's memo file is the fault this guards against
    writeFile(memo, oldDbt);
    ASSERT_FALSE(linksAgree(table));
    const QStringList pair = {"kapcsol.dbf", "kapcsol.dbt"};

    int kills = 0;
    for (int step = 0;; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        QDir(dossier).removeRecursively();
        writeFile(table, oldDbf);
        writeFile(memo, oldDbt);
        const bool killed = killedAtStep(step, [&] {
            DbfTable a, b;
            ResortTableById(a, b, table);
        });
        if (!killed) {
            EXPECT_EQ(readFileOrEmpty(table), newDbf);
            EXPECT_EQ(readFileOrEmpty(memo), newDbt);
            break;
        }
        ++kills;
        if (step % 2 == 0) {
            SettleDataFolders(); // the next start
            const bool old = readFileOrEmpty(table) == oldDbf && readFileOrEmpty(memo) == oldDbt;
            const bool whole = readFileOrEmpty(table) == newDbf && readFileOrEmpty(memo) == newDbt;
            EXPECT_TRUE(old || whole) << "a mixed pair";
        } else {
            DbfTable a, b;
            ResortTableById(a, b, table); // the next re-sort
            EXPECT_EQ(readFileOrEmpty(table), newDbf);
            EXPECT_EQ(readFileOrEmpty(memo), newDbt);
        }
        EXPECT_TRUE(linksAgree(table));
        EXPECT_EQ(QDir(dossier).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), pair);
        ASSERT_LT(step, 50);
    }
    EXPECT_GE(kills, 5);

    // killed while it packs the table into its new copy (beyond the file size it may
    // write): the old pair stays, the next start removes the dead run's work folder, the
    // table's next open its half copy
    QDir(dossier).removeRecursively();
    writeFile(table, oldDbf);
    writeFile(memo, oldDbt);
    ASSERT_TRUE(killedBeyondSize(oldDbt.size() / 2, [&] {
        DbfTable a, b;
        ResortTableById(a, b, table);
    }));
    EXPECT_EQ(QDir(dossier).entryList({".kestro-work-*"}, QDir::AllEntries | QDir::Hidden).size(), 2);
    SettleDataFolders();
    EXPECT_EQ(readFileOrEmpty(table), oldDbf);
    EXPECT_EQ(readFileOrEmpty(memo), oldDbt);
    EXPECT_EQ(QDir(dossier).entryList({".kestro-work-*"}, QDir::AllEntries | QDir::Hidden), QStringList());
    EXPECT_TRUE(linksAgree(table));
    EXPECT_EQ(QDir(dossier).entryList({"kapcsol*"}, QDir::AllEntries | QDir::Hidden), pair);
}

TEST(RunLeftovers, AReSortKilledAtEveryStepLeavesTheWholeOldOrTheWholeNewPair)
{
    ProgramFolder program;
    reSortKilledAtEveryStep(program.file("Data\\Save\\05_2026.01_2026.12_02"));
}

// The same with "Save" kept elsewhere by a link, the installation's own set-up: the start
// settles the dossier there too, and the link stays.
TEST(RunLeftovers, AReSortKilledInADossierKeptElsewhereThroughALinkIsSettledByTheStart)
{
    ProgramFolder program;
    TempDir elsewhere;
    const QString save = program.file("Data\\Save");
    QDir().mkpath(elsewhere.file("Save"));
    ASSERT_TRUE(QDir(save).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere.file("Save"), save));
    reSortKilledAtEveryStep(save + "/05_2026.01_2026.12_02");
    EXPECT_TRUE(QFileInfo(save).isSymLink());
}

// ---------------------------------------------------------------- controller, posting, 7zz

namespace {

class Leftovers : public ::testing::Test
{
protected:
    ProgramFolder program;
    TempDir outside;
    ScriptedDialogs dialogs;
    QString data = program.file("Data");
    QString dossier = program.file("Data\\Save\\05_2026.01_2026.12_02");
    QString savedArchiver = SevenZip::program();

    Leftovers()
    {
        if (!dm)
            dm = new Tdm;
        QDir().mkpath(dossier);
    }
    ~Leftovers() override
    {
        SevenZip::setProgram(savedArchiver);
        FileSet::setStepHookForTests(nullptr);
    }

    QMap<QString, QByteArray> controllerTables() const
    {
        QMap<QString, QByteArray> out;
        for (const QString& m : ControllerFiles::Members())
            out[m] = QCryptographicHash::hash(readFileOrEmpty(ControllerFiles::FindIgnoringCase(data, m)),
                                              QCryptographicHash::Sha256);
        return out;
    }
};

} // namespace

// "Megnyitás" and "Új vezérlő" killed at every step of their swap, "Mentés" and a backup
// killed while 7zz packs, a posting killed while it writes the workbook: the next start
// leaves none of their work folders, locks or temporary copies and no 7zz running, and
// the controller's tables are a whole set.
TEST_F(Leftovers, KilledControllerCommandsPostingAndBackupLeaveNothingOfOursAfterTheNextStart)
{
    makeControllerTables(data, "használatban");
    TempDir other;
    makeControllerTables(other.path(), "mentett");
    const QString saved = program.file("Data\\Save\\mentett.zs");
    ASSERT_TRUE(Pack7zArchive(saved, other.path()).ok());
    const QMap<QString, QByteArray> before = controllerTables();
    ASSERT_EQ(ControllerFiles::ReplaceFromArchive(saved, ControllerFiles::Members(), "x"), QString());
    const QMap<QString, QByteArray> opened = controllerTables();
    ASSERT_EQ(ControllerFiles::ResetFromTemplate(), QString());
    const QMap<QString, QByteArray> fresh = controllerTables();
    ASSERT_NE(before, opened);

    struct Command
    {
        const char* name;
        std::function<QString()> run;
        QMap<QString, QByteArray> result;
    };
    const Command commands[] = {
        {"Megnyitás", [&] { return ControllerFiles::ReplaceFromArchive(saved, ControllerFiles::Members(), "x"); },
         opened},
        {"Új vezérlő", [&] { return ControllerFiles::ResetFromTemplate(); }, fresh},
    };
    int kills = 0;
    for (const Command& c : commands) {
        for (int step = 0;; ++step) {
            SCOPED_TRACE(std::string(c.name) + " killed at step " + std::to_string(step));
            ASSERT_EQ(ControllerFiles::ReplaceFromArchive(saved, ControllerFiles::Members(), "x"), QString());
            makeControllerTables(data, "használatban");
            const QMap<QString, QByteArray> old = controllerTables();
            if (!killedAtStep(step, [&] { c.run(); }))
                break;
            ++kills;
            EXPECT_FALSE(QDir(program.path()).entryList({".controller-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
            if (step % 2 == 0) {
                SettleDataFolders();
            } else {
                // the next command: its work folder (made and dropped), its set's lock
                ControllerFiles::WorkFolder();
                FileSet set(data, "controller");
                set.lock();
            }
            const QMap<QString, QByteArray> now = controllerTables();
            EXPECT_TRUE(now == old || now == c.result) << "a mixed controller";
            EXPECT_EQ(QDir(program.path()).entryList({".controller-*"}, QDir::AllEntries | QDir::Hidden),
                      QStringList());
            ASSERT_LT(step, 60);
        }
    }
    EXPECT_GE(kills, 10);

    // "Mentés" killed while 7zz packs into Data\Save, a backup killed while 7zz packs into
    // its outside folder
    const QString pidFile = outside.file("7zz.pid");
    SevenZip::setProgram(waitingArchiver(outside, pidFile));
    const QString target = outside.file("mentesek");
    QDir().mkpath(target);
    std::vector<pid_t> archivers;
    const std::function<void()> packs[] = {
        [&] { ControllerFiles::Pack(program.file("Data\\Save\\vezerlo.zs")); },
        [&] {
            TfrmArchive window;
            window.FormActivate();
            window.rbZip->setChecked(true);
            window.brwHova->setText(target);
            window.btnInditasClick();
        },
    };
    for (const auto& pack : packs) {
        QFile::remove(pidFile);
        const pid_t pid = ::fork();
        if (pid == 0) {
            pack();
            ::_exit(0);
        }
        const pid_t archiver = archiverPid(pidFile);
        ASSERT_GT(archiver, 0);
        archivers.push_back(archiver);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // 7zz goes with the program that started it
        EXPECT_TRUE(gone(archiver));
    }
    SevenZip::setProgram(savedArchiver);
    EXPECT_FALSE(ourLeftovers(program.file("Data\\Save")).isEmpty());
    EXPECT_FALSE(ourLeftovers(target).isEmpty());

    // the posting killed while it writes the workbook (beyond the file size it may write)
    const QString vts = dossier + "/osszes.vts";
    ASSERT_TRUE(QFile::copy(program.file("Data\\Orig\\O\\osszes.vts"), vts));
    const QByteArray workbook = readFileOrEmpty(vts);
    ASSERT_GT(workbook.size(), 2000);
    ASSERT_TRUE(killedBeyondSize(workbook.size() / 2, [&] { ControllerPosting::PostIntoWorkbook(vts, {}); }));
    EXPECT_EQ(readFileOrEmpty(vts), workbook);
    EXPECT_EQ(QDir(dossier).entryList({".kestro-tmp-osszes.vts-*"}, QDir::Files | QDir::Hidden).size(), 1);

    // the next start
    SettleDataFolders();
    EXPECT_EQ(ourLeftovers(program.path()), QStringList());
    EXPECT_EQ(ourLeftovers(target), QStringList());
    for (pid_t a : archivers)
        EXPECT_FALSE(running(a));
    EXPECT_EQ(readFileOrEmpty(vts), workbook);

    // and the commands work
    EXPECT_EQ(ControllerFiles::ReplaceFromArchive(saved, ControllerFiles::Members(), "x"), QString());
    EXPECT_EQ(controllerTables(), opened);
    EXPECT_EQ(ControllerPosting::PostIntoWorkbook(vts, {}), QString());
    EXPECT_EQ(ourLeftovers(program.path()), QStringList());
}

// A run still alive in another process keeps its work: a controller work folder, an
// archive work folder in "Data\Save", a workbook's temporary copy; neither the next
// start nor the next use of the same command takes them. Killed, they go.
TEST_F(Leftovers, ALiveRunsWorkStaysUntilItsRunIsGone)
{
    const QString vts = dossier + "/osszes.vts";
    ASSERT_TRUE(QFile::copy(program.file("Data\\Orig\\O\\osszes.vts"), vts));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const auto controller = ControllerFiles::WorkFolder();
        writeFile(controller->filePath("treeorig.dbf"), "a live run's copy");
        const auto archive = RunWorkFolder::create(program.file("Data\\Save"), ".kestro7z-");
        writeFile(archive->filePath("archive.7z"), "a live run's archive");
        RunLock copy;
        copy.create(dossier + "/.kestro-tmp-osszes.vts-Liv3Xy");
        (void)!::write(ready[1], "r", 1);
        for (;;)
            ::pause();
    }
    char r = 0;
    ASSERT_EQ(::read(ready[0], &r, 1), 1);
    const QStringList live = ourLeftovers(program.path());
    ASSERT_EQ(live.size(), 5) << live.join(", ").toStdString(); // two folders, their locks, the copy

    SettleDataFolders();
    ControllerFiles::WorkFolder();
    SevenZip::removeLeftWorkFolders(program.file("Data\\Save"));
    EXPECT_EQ(ControllerPosting::PostIntoWorkbook(vts, {}), QString());
    EXPECT_EQ(ourLeftovers(program.path()), live);

    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    SettleDataFolders();
    EXPECT_EQ(ourLeftovers(program.path()), QStringList());
    ::close(ready[0]);
    ::close(ready[1]);
}

// ---------------------------------------------------------------- names and places

// Files a user copies into the data folder whose names merely look like copies of a
// table or workbook are the user's: no start and no save takes them, and a backup packs
// them. Only our own temporary copies go, and only once their writer is gone.
TEST_F(Leftovers, UsersFilesThatLookLikeCopiesSurviveStartsAndGoIntoTheBackup)
{
    const QString vts = dossier + "/osszes.vts";
    ASSERT_TRUE(QFile::copy(program.file("Data\\Orig\\O\\osszes.vts"), vts));
    const QString save = "Save/05_2026.01_2026.12_02/";
    const QStringList users = {save + "osszes.vts.backup", save + "x.vts.2026v1", save + "III.A1.vts.2026v1",
                               save + "osszes.vts.Kd83jQ", "a.dbf.123456", "Save/tree.dbf.Ab12Cd"};
    for (const QString& name : users)
        writeFile(data + '/' + name, "a file of the user's: " + name.toUtf8());
    {
        RunLock killed; // a killed writer's copy: its flock is free
        ASSERT_TRUE(killed.create(dossier + "/.kestro-tmp-osszes.vts-Dead01"));
    }
    const QString live = dossier + "/.kestro-tmp-osszes.vts-Liv3Xy";
    const pid_t writer = holdInChild([&] {
        static RunLock copy;
        copy.create(live);
    });

    SettleDataFolders();
    SettleDataFolders();
    EXPECT_EQ(ControllerPosting::PostIntoWorkbook(vts, {}), QString()); // the next writer
    for (const QString& name : users) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(readFileOrEmpty(data + '/' + name), "a file of the user's: " + name.toUtf8());
    }
    EXPECT_EQ(ourLeftovers(data), QStringList{save + ".kestro-tmp-osszes.vts-Liv3Xy"});

    const QString target = outside.file("mentesek");
    QDir().mkpath(target);
    {
        TfrmArchive window;
        window.FormActivate();
        window.rbZip->setChecked(true);
        window.brwHova->setText(target);
        window.btnInditasClick();
    }
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().contains("sikeresen")) << dialogs.messages().first().toStdString();
    const QStringList archives = QDir(target).entryList({"*.7z"}, QDir::Files);
    ASSERT_EQ(archives.size(), 1);
    const QStringList members = archiveMembers(target + '/' + archives.first());
    for (const QString& name : users)
        EXPECT_TRUE(members.contains(name)) << name.toStdString();
    for (const QString& m : members)
        EXPECT_FALSE(HasOwnWorkPart(m)) << m.toStdString();

    killChild(writer);
    SettleDataFolders();
    EXPECT_EQ(ourLeftovers(data), QStringList());
    EXPECT_EQ(ourLeftovers(target), QStringList());
}

// Commands killed while they work in a folder outside the data folder (a controller
// saved elsewhere, an archive packed or unpacked there, the way a dossier export and an
// e-archive pack, a workbook written there) leave work the next start finds by its mark
// and removes; a live run's work and mark outside stay until it is gone.
TEST_F(Leftovers, WorkKilledInAFolderOutsideGoesAtTheNextStart)
{
    makeControllerTables(data, "használatban");
    TempDir source;
    makeControllerTables(source.path(), "csomagolt");
    const QString packed = outside.file("csomag.7z");
    ASSERT_TRUE(Pack7zArchive(packed, source.path()).ok());
    const QString pidFile = outside.file("7zz.pid");
    // lists as 7zz does (an extraction reads the listing first), waits when it packs or unpacks
    const QString waiting = outside.write(
        "bin/7zz-var", "#!/bin/sh\nif [ \"$1\" = l ]; then exec 7zz \"$@\"; fi\necho $$ > '" + pidFile.toUtf8()
                           + "'\nexec sleep 60\n");
    QFile::setPermissions(waiting, QFile::permissions(waiting) | QFileDevice::ExeOwner);
    const QString vts = outside.file("munkafuzetek/osszes.vts");
    QDir().mkpath(QFileInfo(vts).path());
    ASSERT_TRUE(QFile::copy(program.file("Data\\Orig\\O\\osszes.vts"), vts));
    const QByteArray workbook = readFileOrEmpty(vts);

    struct Command
    {
        const char* name;
        QString folder;
        std::function<void()> run;
        bool whileArchiving; // killed while 7zz works, else beyond a file size
    };
    const Command commands[] = {
        {"a controller saved outside", outside.file("vezerlok"),
         [&] { ControllerFiles::Pack(outside.file("vezerlok/vezerlo.zs")); }, true},
        {"an archive packed outside", outside.file("export"),
         [&] { Pack7zArchive(outside.file("export/dosszie.7z"), source.path()); }, true},
        {"an archive unpacked outside", outside.file("kibontva"),
         [&] { Extract7zArchive(packed, outside.file("kibontva")); }, true},
        {"a workbook written outside", QFileInfo(vts).path(),
         [&] { ControllerPosting::PostIntoWorkbook(vts, {}); }, false},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(c.folder);
        if (c.whileArchiving) {
            SevenZip::setProgram(waiting);
            QFile::remove(pidFile);
            const pid_t pid = ::fork();
            if (pid == 0) {
                c.run();
                ::_exit(0);
            }
            const pid_t archiver = archiverPid(pidFile);
            ASSERT_GT(archiver, 0);
            killChild(pid);
            EXPECT_TRUE(gone(archiver));
            SevenZip::setProgram(savedArchiver);
        } else {
            ASSERT_TRUE(killedBeyondSize(workbook.size() / 2, c.run));
            EXPECT_EQ(readFileOrEmpty(vts), workbook);
        }
        EXPECT_FALSE(ourLeftovers(c.folder).isEmpty());
        EXPECT_EQ(QDir(program.path()).entryList({".kestro-mark-*"}, QDir::Files | QDir::Hidden).size(), 1);

        SettleDataFolders(); // the next start
        EXPECT_EQ(ourLeftovers(c.folder), QStringList());
        EXPECT_EQ(ourLeftovers(program.path()), QStringList());
    }

    // a live run's work outside stays, with its mark, until the run is gone
    const QString elsewhere = outside.file("elo");
    QDir().mkpath(elsewhere);
    const pid_t run = holdInChild([&] {
        static std::unique_ptr<RunWorkFolder> work;
        work = RunWorkFolder::create(elsewhere, ".kestro7z-");
    });
    const QStringList liveWork = ourLeftovers(elsewhere);
    ASSERT_EQ(liveWork.size(), 2);
    SettleDataFolders();
    EXPECT_EQ(ourLeftovers(elsewhere), liveWork);
    EXPECT_EQ(QDir(program.path()).entryList({".kestro-mark-*"}, QDir::Files | QDir::Hidden).size(), 1);
    killChild(run);
    SettleDataFolders();
    EXPECT_EQ(ourLeftovers(elsewhere), QStringList());
    EXPECT_EQ(ourLeftovers(program.path()), QStringList());
}

// A mark is what it says only when it names an existing absolute folder: a mark that
// names something else is dropped without a file removed; the files of the user in a
// marked folder stay.
TEST_F(Leftovers, AMarkNamingNoFolderOfOursIsDroppedAndRemovesNothing)
{
    const QString folder = outside.file("mappa");
    writeFile(folder + "/osszes.vts.Ab12Cd", "a file of the user's");
    writeFile(folder + "/kestro7z-AbC123/x", "a folder of the user's");
    const struct
    {
        const char* name;
        QByteArray text;
    } marks[] = {
        {".kestro-mark-rel001", "mappa"},
        {".kestro-mark-nin001", QFile::encodeName(outside.file("nincs"))},
        {".kestro-mark-fil001", QFile::encodeName(folder + "/osszes.vts.Ab12Cd")},
        {".kestro-mark-bin001", QByteArray("\x01\x02\0garbage", 10)},
        {".kestro-mark-ok0001", QFile::encodeName(folder)},
    };
    for (const auto& m : marks)
        writeFile(program.file(m.name), m.text);
    SettleDataFolders();
    EXPECT_EQ(ourLeftovers(program.path()), QStringList());
    EXPECT_EQ(readFileOrEmpty(folder + "/osszes.vts.Ab12Cd"), "a file of the user's");
    EXPECT_EQ(readFileOrEmpty(folder + "/kestro7z-AbC123/x"), "a folder of the user's");
}

// A re-sort killed after it took its set's lock and before it wrote a journal leaves
// only the lock: the next start removes it, unless a live re-sort holds it.
TEST_F(Leftovers, ALoneSetLockOfADeadHolderGoesAtTheNextStart)
{
    const QString lock = dossier + "/.kestro-set-resort.lock";
    const auto holdResort = [&] {
        static std::unique_ptr<FileSet> set;
        set = std::make_unique<FileSet>(dossier, "resort");
        set->lock();
    };
    const pid_t killed = holdInChild(holdResort);
    killChild(killed);
    ASSERT_TRUE(QFileInfo::exists(lock));
    EXPECT_EQ(SettleDataFolders(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(lock));

    const pid_t live = holdInChild(holdResort);
    SettleDataFolders();
    EXPECT_TRUE(QFileInfo::exists(lock));
    killChild(live);
    SettleDataFolders();
    EXPECT_EQ(ourLeftovers(data), QStringList());

    // the same, deeper down and with a lock file of garbage
    const QString deeper = dossier + "/alfolder/.kestro-set-resort.lock";
    writeFile(deeper, "\x01 nem zár");
    SettleDataFolders();
    EXPECT_FALSE(QFileInfo::exists(deeper));
}

// ---------------------------------------------------------------- links under our names

namespace {

// Every file under `folder` with its bytes, and every folder (as an empty entry).
QMap<QString, QByteArray> contents(const QString& folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out[QDir(folder).relativeFilePath(path)] = it.fileInfo().isDir() ? QByteArray() : readFileOrEmpty(path);
    }
    return out;
}

// The folder's contents, or the file's bytes.
QMap<QString, QByteArray> snapshotOf(const QString& path, bool folder)
{
    return folder ? contents(path) : QMap<QString, QByteArray>{{QString(), readFileOrEmpty(path)}};
}

} // namespace

// A link named like a staging, work or leftover folder of ours, or like a rollback record
// or a table switch's file, leads to a folder or file of the user's: starts never empty,
// write or follow that folder or file; such links go as links, and the program folder's
// "Save" stays as the user made it.
TEST_F(Leftovers, LinksUnderOurNamesNeverReachTheUsersFoldersOrFiles)
{
    const struct
    {
        const char* name;
        QString link;
        bool folder;     // leads to a folder of the user's (else to a file)
        bool goes;       // the start removes the link itself
    } cases[] = {
        {"the restore's staging folder", program.file(".kestro-restore-Data"), true, true},
        {"the ledger import's staging folder", data + "/XML_betoltes.tmp", true, true},
        {"an own work folder in Data", data + "/.kestro-work-Ab12Cd", true, true},
        {"an own work folder in a dossier", dossier + "/.kestro-work-Zz99yY", true, true},
        {"an archive work folder", data + "/Save/.kestro7z-AbC123", true, true},
        {"the program folder's Save", program.file("Save"), true, false},
        {"a rollback record", dossier + "/tree.dbf.k3x9.undo", false, true},
        {"a switch marker", data + "/.kestro-switch-work.dbf", false, true},
        {"a table's new file", data + "/.kestro-new-work.dbf", false, true},
    };
    // the table the rollback record names is there, so the record is acted on
    writeFile(dossier + "/tree.dbf", "not written through the record");
    QMap<QString, QMap<QString, QByteArray>> before;
    for (const auto& c : cases) {
        const QString target = outside.file(QString::fromUtf8(c.name).replace(' ', '_'));
        if (c.folder) {
            writeFile(target + "/jegyzet.txt", QByteArray("a note of the user's: ") + c.name);
            writeFile(target + "/al/level.doc", QByteArray("KRU1 a letter of the user's"));
        } else {
            // shaped like a valid record's head, so that nothing but the link stops a write
            writeFile(target, QByteArray("KRU1") + QByteArray(60, '\x01'));
        }
        ASSERT_TRUE(QFile::link(target, c.link)) << c.name;
        before[c.name] = snapshotOf(target, c.folder);
    }
    const QByteArray table = readFileOrEmpty(dossier + "/tree.dbf");

    SettleDataFolders();
    SettleDataFolders();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = outside.file(QString::fromUtf8(c.name).replace(' ', '_'));
        EXPECT_EQ(snapshotOf(target, c.folder), before[c.name]);
        EXPECT_EQ(QFileInfo(c.link).isSymLink(), !c.goes);
    }
    EXPECT_EQ(readFileOrEmpty(dossier + "/tree.dbf"), table);
}

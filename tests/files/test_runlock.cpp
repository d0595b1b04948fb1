#include "platform/files/RunLock.h"
#include "platform/files/HolderLock.h"
#include "platform/files/NoFollow.h"

#include "common/HeldChild.h"
#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A child process that holds the lock at `path` until it is killed.
pid_t holdLockInChild(const QString& path)
{
    return holdInChild([path] {
        // kept for the child's life: it is killed, never returns
        auto* lock = new RunLock;
        if (!lock->takeExisting(path) && !lock->create(path))
            ::_exit(1);
    });
}

} // namespace

// Only a live holder keeps a work folder: a lock file that is missing, empty, garbage,
// or left by a killed process does not, whatever it holds.
TEST(RunLock, AWorkFolderGoesUnlessALiveProcessHoldsItsLock)
{
    TempDir dir;
    struct Case
    {
        const char* name;
        const char* lockBytes; // nullptr: no lock file
        bool liveHolder;
        bool killedHolder;
        bool stays;
    };
    const Case cases[] = {
        {"no lock file", nullptr, false, false, false},
        {"an empty lock file", "", false, false, false},
        {"a lock file of garbage", "\x01\x02 nem zár", false, false, false},
        {"a lock file naming a live process", "1\nkestro26\nhost\n", false, false, false},
        {"a lock held by a live process", "", true, false, true},
        {"a lock whose holder was killed", "", false, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString work = dir.file(QStringLiteral(".munka-%1").arg(++n));
        dir.write(QStringLiteral(".munka-%1/tartalom").arg(n), "work");
        if (c.lockBytes)
            dir.write(QStringLiteral(".munka-%1.lock").arg(n), c.lockBytes);
        pid_t holder = 0;
        if (c.liveHolder || c.killedHolder)
            holder = holdLockInChild(work + ".lock");
        if (c.killedHolder)
            killChild(holder);

        RunWorkFolder::removeDead(dir.path(), ".munka-");
        EXPECT_EQ(QFileInfo::exists(work), c.stays);
        EXPECT_EQ(QFileInfo::exists(work + ".lock"), c.stays);
        if (c.liveHolder)
            killChild(holder);
        RunWorkFolder::removeDead(dir.path(), ".munka-");
        EXPECT_FALSE(QFileInfo::exists(work));
    }
    // a lock whose folder is gone goes too, a live one stays
    dir.write(".munka-magaban.lock", "");
    const pid_t holder = holdLockInChild(dir.file(".munka-elo.lock"));
    RunWorkFolder::removeDead(dir.path(), ".munka-");
    EXPECT_EQ(entries(dir.path()), QStringList{".munka-elo.lock"});
    killChild(holder);
}

// A work folder of our own lives exactly as long as its object; another clean-up in the
// meantime leaves it alone.
TEST(RunLock, AWorkFolderOfOursIsKeptWhileItLivesAndGoesWithIt)
{
    TempDir dir;
    {
        const auto work = RunWorkFolder::create(dir.path(), ".munka-");
        ASSERT_TRUE(work);
        QFile f(work->filePath("adat"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        EXPECT_EQ(entries(dir.path()).size(), 2); // the folder and its lock
        RunWorkFolder::removeDead(dir.path(), ".munka-");
        EXPECT_TRUE(QFileInfo::exists(work->filePath("adat")));
    }
    EXPECT_EQ(entries(dir.path()), QStringList());
}

// A file replaced through its locked temporary copy: the new bytes, the old permissions,
// no copy left; copies of killed writers go, a live writer's stays, and a user's files
// that merely look like copies of the target are never taken.
TEST(RunLock, AFileIsReplacedThroughALockedCopyAndOnlyDeadCopiesOfOursGo)
{
    TempDir dir;
    const QString target = dir.write("osszes.vts", "régi");
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(ReplaceFileLocked(target, "új tartalom"), 0);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "új tartalom");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(entries(dir.path()), QStringList{"osszes.vts"});

    // a killed writer's copy: made the way the writer makes it, then let go
    {
        RunLock killed;
        ASSERT_TRUE(killed.create(dir.file(".kestro-tmp-osszes.vts-Kd83jQ")));
    }
    dir.write(".kestro-tmp-tree.dbf-a1B2c3", "another file's, killed too");
    const QStringList users = {"osszes.vts.Kd83jQ", "osszes.vts.backup", "III.A1.vts.2026v1", "a.dbf.123456",
                               "kestro-tmp-osszes.vts-Ab12Cd"};
    for (const QString& name : users)
        dir.write(name, "a file of the user's");
    const pid_t live = holdLockInChild(dir.file(".kestro-tmp-osszes.vts-Liv3Xy"));
    EXPECT_EQ(RemoveDeadTemporaries(dir.path()), 2);
    QStringList left = entries(dir.path());
    left.sort();
    QStringList expected = users + QStringList{"osszes.vts", ".kestro-tmp-osszes.vts-Liv3Xy"};
    expected.sort();
    EXPECT_EQ(left, expected);
    killChild(live);
    EXPECT_EQ(RemoveDeadTemporaries(dir.path()), 1);

    for (const QString& name : users) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(IsReplacementTemporary(name));
    }
    EXPECT_TRUE(IsReplacementTemporary(".kestro-tmp-osszes.vts-Ab12Cd"));
}

// A target whose name is near the file system's limit still gets its temporary copy.
TEST(RunLock, ATargetWithALongNameIsReplacedToo)
{
    TempDir dir;
    const QString name = QString(120, QChar(0x151)) + ".vts"; // "ő" is two bytes
    const QString target = dir.write(name, "régi");
    EXPECT_EQ(ReplaceFileLocked(target, "új"), 0);
    EXPECT_EQ(entries(dir.path()), QStringList{name});
}

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(nincs)");
}

} // namespace

// A link standing under one of our work names (a work folder, its lock, a lone lock, a
// temporary copy, a set's lock) leads nowhere: it goes as a link, and the user's file or
// folder it points to stays byte for byte.
TEST(RunLock, LinksUnderOurWorkNamesGoAsLinksAndWhatTheyLeadToStays)
{
    TempDir dir;
    const QString userFile = dir.write("felhasznalo/level.txt", "a felhasználó levele");
    const QString userFolder = dir.file("felhasznalo");
    dir.write("felhasznalo/al/mappa.txt", "ez is az övé");
    const QString work = dir.file("munka");
    QDir().mkpath(work);
    const struct
    {
        const char* name;   // the link, in the work folder
        const char* points; // "file" or "folder"
    } links[] = {
        {".munka-AbCdEf", "folder"},          // a work folder without a lock
        {".munka-GhIjKl.lock", "file"},       // the lock of a real, dead work folder
        {".munka-MnOpQr.lock", "file"},       // a lone lock
        {".kestro-tmp-a.vts-StUvWx", "file"}, // a temporary copy
    };
    for (const auto& l : links)
        ASSERT_TRUE(QFile::link(QByteArray(l.points) == "file" ? userFile : userFolder, work + '/' + l.name));
    dir.write("munka/.munka-GhIjKl/tartalom", "a killed run's work");

    EXPECT_EQ(RunWorkFolder::removeDead(work, ".munka-"), 2);
    EXPECT_EQ(RemoveDeadTemporaries(work), 1);
    EXPECT_EQ(entries(work), QStringList());
    EXPECT_EQ(bytesOf(userFile), "a felhasználó levele");
    EXPECT_EQ(bytesOf(userFolder + "/al/mappa.txt"), "ez is az övé");

    // a set's lock: taken as a file of its own, never opened through the link
    const QString lockPath = work + "/.kestro-set-ledger.lock";
    ASSERT_TRUE(QFile::link(userFile, lockPath));
    {
        HolderLock lock(lockPath);
        ASSERT_TRUE(lock.tryLock());
        EXPECT_FALSE(IsLinkItself(lockPath));
        EXPECT_EQ(bytesOf(userFile), "a felhasználó levele");
    }
    EXPECT_FALSE(QFileInfo::exists(lockPath));
    EXPECT_EQ(bytesOf(userFile), "a felhasználó levele");
    EXPECT_EQ(entries(userFolder), (QStringList{"al", "level.txt"}));
}

// A mark is followed only when it is a file of ours naming a real folder with no link on
// the way; a mark that is a link, or names a folder through a link, goes unfollowed.
TEST(RunLock, AMarkIsFollowedOnlyToARealFolderAndNeverThroughALink)
{
    TempDir dir;
    const QString marks = dir.file("program");
    QDir().mkpath(marks);
    const QString real = dir.file("kulso/valodi");
    QDir().mkpath(real);
    const QString linked = dir.file("kulso/hivatkozas");
    ASSERT_TRUE(QFile::link(real, linked));
    const QString userFile = dir.write("kulso/level.txt", real.toUtf8()); // reads as a mark would
    auto deadMark = [&](const QString& name, const QByteArray& text) {
        RunLock lock;
        ASSERT_TRUE(lock.create(marks + '/' + name));
        ASSERT_EQ(::pwrite(lock.fd(), text.constData(), size_t(text.size()), 0), text.size());
    };
    deadMark(".kestro-mark-Real01", real.toUtf8());
    deadMark(".kestro-mark-Link01", linked.toUtf8());
    deadMark(".kestro-mark-Link02", (linked + "/al").toUtf8());
    QDir().mkpath(real + "/al");
    ASSERT_TRUE(QFile::link(userFile, marks + "/.kestro-mark-Link03"));

    QStringList cleaned;
    EXPECT_EQ(OutsideWorkMark::followDead(marks, [&](const QString& f) { cleaned << f; }), 4);
    EXPECT_EQ(cleaned, QStringList{real});
    EXPECT_EQ(entries(marks), QStringList());
    EXPECT_EQ(bytesOf(userFile), real.toUtf8());
}

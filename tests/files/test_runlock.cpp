#include "platform/files/RunLock.h"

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

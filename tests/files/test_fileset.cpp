#include "platform/files/FileSet.h"
#include "platform/files/HolderLock.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSysInfo>

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Snapshot = QMap<QString, QByteArray>;

// Every file below `folder` by its relative path, folders skipped by name.
Snapshot snapshot(const QString& folder, const QStringList& skip = {})
{
    Snapshot out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = base.relativeFilePath(path);
        bool skipped = false;
        for (const QString& s : skip)
            skipped = skipped || rel.startsWith(s + QLatin1Char('/'));
        if (skipped)
            continue;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
        out.insert(rel, f.readAll());
    }
    return out;
}

QString show(const Snapshot& s)
{
    QStringList lines;
    for (auto it = s.cbegin(); it != s.cend(); ++it)
        lines << it.key() + QLatin1Char('=') + QString::fromUtf8(it.value());
    return lines.join(QLatin1Char(' '));
}

// A ledger-like set in Data: three tables replaced, one removed, one added.
struct TableSet
{
    TempDir tmp;
    QString data = tmp.file(QStringLiteral("Data"));
    QString staging = tmp.file(QStringLiteral("Data/.uj"));
    Snapshot oldSet{{"a.dbf", "old-a"}, {"a.mdx", "old-a-index"}, {"c.dbt", "old-c"}, {"d.txt", "old-d"}};
    Snapshot newSet{{"a.dbf", "new-a"}, {"a.mdx", "new-a-index"}, {"c.dbt", "new-c"}, {"e.dbf", "new-e"}};

    TableSet()
    {
        for (auto it = oldSet.cbegin(); it != oldSet.cend(); ++it)
            tmp.write(QStringLiteral("Data/") + it.key(), it.value());
        for (const char* name : {"a.dbf", "a.mdx", "c.dbt", "e.dbf"})
            tmp.write(QStringLiteral("Data/.uj/") + QLatin1String(name), newSet.value(QLatin1String(name)));
    }

    QStringList childArgs(int killAt) const
    {
        QStringList args{data, QStringLiteral("ledger"), QString::number(killAt)};
        for (const char* name : {"a.dbf", "a.mdx", "c.dbt", "e.dbf"})
            args << staging + QLatin1Char('/') + QLatin1String(name) << data + QLatin1Char('/') + QLatin1String(name)
                 << QStringLiteral("-");
        args << QStringLiteral("-") << data + QStringLiteral("/d.txt") << QStringLiteral("-");
        return args;
    }

    Snapshot now() const { return snapshot(data, {QStringLiteral(".uj")}); }
};

// Runs the child; true when it was killed at the step, false when it finished.
bool runChild(const QStringList& args)
{
    QProcess child;
    child.start(QStringLiteral(FILESET_CHILD), args);
    EXPECT_TRUE(child.waitForFinished(20000));
    if (child.exitStatus() == QProcess::CrashExit)
        return true;
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().constData();
    return false;
}

} // namespace

TEST(FileSet, ReplacesRemovesAndAddsAndLeavesNothingOfItsOwn)
{
    TableSet s;
    EXPECT_FALSE(runChild(s.childArgs(-1)));
    EXPECT_EQ(s.now(), s.newSet) << qPrintable(show(s.now()));
    EXPECT_TRUE(QDir(s.staging).isEmpty());
    EXPECT_TRUE(FileSet::settle(s.data).isEmpty());
}

// A kill at every step, settled once by start-up and once by the set's next user.
TEST(FileSet, KillAtEveryStepLeavesWhollyOldOrWhollyNew)
{
    for (bool byNextUse : {false, true}) {
        int sawOld = 0, sawNew = 0;
        for (int step = 0;; ++step) {
            SCOPED_TRACE(QStringLiteral("step %1, %2").arg(step).arg(byNextUse ? "next use" : "start-up").toStdString());
            TableSet s;
            if (!runChild(s.childArgs(step)))
                break;
            ASSERT_LT(step, 40);
            QStringList said;
            if (byNextUse) {
                FileSet next(s.data, QStringLiteral("ledger"));
                const QString line = next.lock();
                if (!line.isEmpty())
                    said << line;
            } else {
                said = FileSet::settle(s.data);
            }
            const Snapshot after = s.now();
            const bool isOld = after == s.oldSet, isNew = after == s.newSet;
            EXPECT_TRUE(isOld || isNew) << qPrintable(show(after));
            sawOld += isOld;
            sawNew += isNew;
            ASSERT_EQ(said.size(), 1);
            EXPECT_TRUE(said.first().contains(isNew ? QStringLiteral("az új állapot") : QStringLiteral("a korábbi állapot")))
                << qPrintable(said.first());
            EXPECT_TRUE(FileSet::settle(s.data).isEmpty()) << "settled twice";
        }
        // the journal is written before the first rename, the mark after the last
        EXPECT_EQ(sawOld, 0);
        EXPECT_GE(sawNew, 10);
    }
}

// The new entries lost after a kill (someone emptied the staging folder): the set
// cannot go forward and goes back whole.
TEST(FileSet, NewEntriesLostAfterKillRollBackToOld)
{
    for (int step = 1; step <= 4; ++step) {
        SCOPED_TRACE(step);
        TableSet s;
        ASSERT_TRUE(runChild(s.childArgs(step)));
        QDir(s.staging).removeRecursively();
        const QStringList said = FileSet::settle(s.data);
        EXPECT_EQ(s.now(), s.oldSet) << qPrintable(show(s.now()));
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said.first().contains(QStringLiteral("korábbi állapot")));
    }
}

// A whole folder swapped with its old self kept under a name of the caller's choosing.
TEST(FileSet, FolderSwapWithNamedAsideAtEveryStep)
{
    for (int step = -1;; ++step) {
        SCOPED_TRACE(step);
        TempDir tmp;
        tmp.write(QStringLiteral("Data/work.dbf"), "old-work");
        tmp.write(QStringLiteral("Data/sub/x.vts"), "old-x");
        tmp.write(QStringLiteral("Data_uj/work.dbf"), "new-work");
        tmp.write(QStringLiteral("Data_uj/sub/y.vts"), "new-y");
        const bool killed = runChild({tmp.path(), QStringLiteral("data"), QString::number(step), tmp.file(QStringLiteral("Data_uj")),
                                      tmp.file(QStringLiteral("Data")), tmp.file(QStringLiteral("Data_S"))});
        if (killed)
            FileSet::settle(tmp.path());
        const Snapshot data = snapshot(tmp.file(QStringLiteral("Data")));
        const Snapshot oldData{{"work.dbf", "old-work"}, {"sub/x.vts", "old-x"}};
        const Snapshot newData{{"work.dbf", "new-work"}, {"sub/y.vts", "new-y"}};
        EXPECT_TRUE(data == oldData || data == newData) << qPrintable(show(data));
        EXPECT_FALSE(QFileInfo::exists(tmp.file(QStringLiteral("Data_S"))));
        if (!killed) {
            EXPECT_EQ(data, newData);
            break;
        }
        ASSERT_LT(step, 10);
    }
}

namespace {

// The set's lock is refused: another run is replacing the same set.
void expectRefusedAsBusy(FileSet& set, const char* taken)
{
    try {
        set.lock();
        ADD_FAILURE() << taken << " was taken";
    } catch (const FileSetError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("éppen most cseréli"))) << qPrintable(e.message());
    }
}

} // namespace

TEST(FileSet, SecondReplacementOfTheSameSetIsRefused)
{
    TableSet s;
    {
        FileSet first(s.data, QStringLiteral("ledger"));
        first.lock();
        FileSet second(s.data, QStringLiteral("ledger"));
        expectRefusedAsBusy(second, "a second lock in the same process");
        FileSet other(s.data, QStringLiteral("controller"));
        EXPECT_NO_THROW(other.lock());
    }
    // another process holds it
    QProcess holder;
    holder.start(QStringLiteral(FILESET_CHILD), {s.data, QStringLiteral("ledger"), QStringLiteral("-1")});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    {
        FileSet mine(s.data, QStringLiteral("ledger"));
        EXPECT_THROW(mine.lock(), FileSetError);
    }
    holder.kill();
    holder.waitForFinished();
    // a holder that was killed does not keep the set locked
    FileSet mine(s.data, QStringLiteral("ledger"));
    EXPECT_NO_THROW(mine.lock());
    mine.replace(s.staging + QStringLiteral("/a.dbf"), s.data + QStringLiteral("/a.dbf"));
    mine.commit();
    EXPECT_EQ(s.now().value(QStringLiteral("a.dbf")), QByteArray("new-a"));
}

TEST(FileSet, FailureInTheMiddlePutsTheOldSetBack)
{
    TableSet s;
    {
        FileSet set(s.data, QStringLiteral("ledger"));
        set.replace(s.staging + QStringLiteral("/a.dbf"), s.data + QStringLiteral("/a.dbf"));
        set.replace(s.staging + QStringLiteral("/c.dbt"), s.data + QStringLiteral("/c.dbt"));
        // the third target's folder is missing: its rename fails after two were done
        set.replace(s.staging + QStringLiteral("/e.dbf"), s.data + QStringLiteral("/nincs/e.dbf"));
        try {
            set.commit();
            ADD_FAILURE() << "commit succeeded";
        } catch (const FileSetError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("A korábbi állapot megmaradt"))) << qPrintable(e.message());
        }
    }
    EXPECT_EQ(s.now(), s.oldSet) << qPrintable(show(s.now()));
    EXPECT_EQ(snapshot(s.staging).size(), 4) << "the new files stay where they were made";
    EXPECT_TRUE(FileSet::settle(s.data).isEmpty());
}

TEST(FileSet, OwnFilesAreKnown)
{
    EXPECT_TRUE(FileSet::isOwnFile(QStringLiteral("/x/Data/.kestro-set-ledger.journal")));
    EXPECT_TRUE(FileSet::isOwnFile(QStringLiteral(".kestro-set-data.lock")));
    EXPECT_TRUE(FileSet::isOwnFile(QStringLiteral("fokarton.dbf.kestro-old-ledger")));
    EXPECT_FALSE(FileSet::isOwnFile(QStringLiteral("fokarton.dbf")));
}

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path); // in place: a live holder keeps its lock on the same file
    ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate)) << qPrintable(path);
    f.write(bytes);
}

// What a lock file may hold once its holder is gone: nothing (killed between making it
// and writing into it, or a power cut), garbage, or the number of a process that is
// gone, of someone else's live process (numbers come round again after a restart), or
// of this very process.
struct LeftLock
{
    const char* name;
    QByteArray bytes;
};

std::vector<LeftLock> leftLocks()
{
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    return {
        {"empty", {}},
        {"garbage", QByteArray("\x00\xff\n\nzz", 6)},
        {"a process that is gone", QByteArray::number(gone) + "\nkestro26\n" + host + "\n"},
        {"someone else's live process", "1\ninit\n" + host + "\n"},
        {"this very process", QByteArray::number(::getpid()) + "\ntest_files\n" + host + "\n"},
    };
}

} // namespace

// A lock file nobody holds never blocks its set: start-up removes it without a word, the
// set's next user takes it over, and a journal beside it is settled as usual.
TEST(FileSet, ALockFileWhoseHolderIsGoneNeverBlocksTheSet)
{
    for (const LeftLock& c : leftLocks()) {
        SCOPED_TRACE(c.name);
        TableSet s;
        const QString lockFile = s.data + QStringLiteral("/.kestro-set-ledger.lock");
        writeFile(lockFile, c.bytes);
        EXPECT_EQ(FileSet::settle(s.data), QStringList());
        EXPECT_FALSE(QFileInfo::exists(lockFile));

        // the next replacement, in this process and in another one
        writeFile(lockFile, c.bytes);
        {
            FileSet here(s.data, QStringLiteral("ledger"));
            EXPECT_EQ(here.lock(), QString());
        }
        EXPECT_FALSE(QFileInfo::exists(lockFile));
        writeFile(lockFile, c.bytes);
        EXPECT_FALSE(runChild(s.childArgs(-1)));
        EXPECT_EQ(s.now(), s.newSet) << qPrintable(show(s.now()));
        EXPECT_FALSE(QFileInfo::exists(lockFile));

        // a replacement killed halfway, its lock file overwritten since (a power cut)
        TableSet k;
        ASSERT_TRUE(runChild(k.childArgs(2)));
        writeFile(k.data + QStringLiteral("/.kestro-set-ledger.lock"), c.bytes);
        const QStringList said = FileSet::settle(k.data);
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said.first().contains(QStringLiteral("befejeződött"))) << qPrintable(said.first());
        EXPECT_EQ(k.now(), k.newSet) << qPrintable(show(k.now()));
        EXPECT_EQ(QDir(k.data).entryList({QStringLiteral(".kestro*")}, QDir::AllEntries | QDir::Hidden), QStringList());
    }
}

// Whatever its lock file says, a holder that lives keeps the set.
TEST(FileSet, ALiveHolderKeepsTheSetWhateverItsLockFileHolds)
{
    TableSet s;
    const QString lockFile = s.data + QStringLiteral("/.kestro-set-ledger.lock");
    QProcess holder;
    holder.start(QStringLiteral(FILESET_CHILD), {s.data, QStringLiteral("ledger"), QStringLiteral("-1")});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    for (const LeftLock& c : leftLocks()) {
        SCOPED_TRACE(c.name);
        writeFile(lockFile, c.bytes);
        FileSet mine(s.data, QStringLiteral("ledger"));
        expectRefusedAsBusy(mine, "a live holder's set");
        EXPECT_EQ(FileSet::settle(s.data), QStringList());
        EXPECT_TRUE(QFileInfo::exists(lockFile));
    }
    holder.kill();
    holder.waitForFinished();
    EXPECT_EQ(FileSet::settle(s.data), QStringList());
    EXPECT_FALSE(QFileInfo::exists(lockFile));
}

TEST(HolderLock, TwoHoldersExcludeEachOtherInOneProcessAndTheFileGoesWithTheLock)
{
    TempDir tmp;
    const QString path = tmp.file(QStringLiteral("a.lock"));
    HolderLock first(path);
    ASSERT_TRUE(first.tryLock());
    HolderLock second(path);
    EXPECT_FALSE(second.tryLock());
    EXPECT_EQ(second.error(), 0);
    EXPECT_TRUE(QFileInfo::exists(path)); // a refused taker leaves the holder's file alone
    first.unlock();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(second.tryLock());
    EXPECT_TRUE(QFileInfo::exists(path));

    // a lock file that cannot be made is told by its error, not taken for a live holder
    HolderLock nowhere(tmp.file(QStringLiteral("nincs/a.lock")));
    EXPECT_FALSE(nowhere.tryLock());
    EXPECT_EQ(nowhere.error(), ENOENT);
}

#include "platform/files/FileSet.h"
#include "platform/files/HolderLock.h"
#include "platform/files/NoFollow.h"
#include "platform/files/OwnWorkNames.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <functional>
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
    EXPECT_TRUE(IsOwnWorkName(QStringLiteral("/x/Data/.kestro-set-ledger.journal")));
    EXPECT_TRUE(IsOwnWorkName(QStringLiteral(".kestro-set-data.lock")));
    EXPECT_TRUE(IsOwnWorkName(QStringLiteral("fokarton.dbf.kestro-old-ledger")));
    EXPECT_FALSE(IsOwnWorkName(QStringLiteral("fokarton.dbf")));
    EXPECT_TRUE(FileSet::isSetFile(QStringLiteral("/x/Data/.kestro-set-ledger.journal")));
    EXPECT_TRUE(FileSet::isSetFile(QStringLiteral(".kestro-set-data.lock")));
    EXPECT_FALSE(FileSet::isSetFile(QStringLiteral("fokarton.dbf.kestro-old-ledger")));
    EXPECT_FALSE(FileSet::isSetFile(QStringLiteral(".kestro-set-data.done.nem-megbizhato")));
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

namespace {

// A program folder with its Data, and the user's folder beside the program folder that a
// journal from outside aims at.
struct Untrusted
{
    TempDir tmp;
    QString program = tmp.file(QStringLiteral("Kestro"));
    QString data = tmp.file(QStringLiteral("Kestro/Data"));
    QString victim = tmp.file(QStringLiteral("victim_dir"));

    Untrusted()
    {
        tmp.write(QStringLiteral("victim_dir/level.txt"), "a felhasználóé");
        tmp.write(QStringLiteral("victim_dir/al/mappa.txt"), "ez is");
        tmp.write(QStringLiteral("Kestro/Data/XML/fokarton.dbf"), "régi főkarton");
        tmp.write(QStringLiteral("Kestro/Data/XML/uj.dbf"), "új főkarton");
        tmp.write(QStringLiteral("Kestro/Data/partner.dbf"), "partnerek");
        tmp.write(QStringLiteral("Kestro/Mentes/regi.7z"), "a program mappájában");
        // a folder of Data that is a link to the folder holding the victim
        EXPECT_TRUE(QFile::link(tmp.path(), data + QStringLiteral("/kulso")));
    }
    Snapshot everything() const { return snapshot(tmp.path()); }
};

} // namespace

// A journal that names anything outside its folder (climbing out, absolute, through a
// link), or that is not wholly understood, is never followed: nothing is deleted or moved,
// the journal is renamed so that it is no longer one, and the line names it.
TEST(FileSet, AJournalThatIsNotWhollyOursIsSetAsideAndNothingMoves)
{
    const struct
    {
        const char* name;
        const char* kind; // "done" or "journal"
        std::function<QByteArray(const Untrusted&)> body;
    } cases[] = {
        {"an aside climbing out of the folder (the reported one)", "done",
         [](const Untrusted&) { return QByteArray("E\t\tXML/nincs_ilyen.dbf\t../../victim_dir\t1\n"); }},
        {"a target climbing out", "journal",
         [](const Untrusted&) { return QByteArray("E\tXML/uj.dbf\t../../victim_dir/level.txt\tXML/regi\t1\n"); }},
        {"an absolute aside", "done",
         [](const Untrusted& u) { return "E\t\tXML/nincs_ilyen.dbf\t" + u.victim.toUtf8() + "\t1\n"; }},
        {"an absolute new entry", "journal",
         [](const Untrusted& u) { return "E\t" + u.victim.toUtf8() + "/level.txt\tXML/b.dbf\tXML/b.old\t0\n"; }},
        {"an aside through a link that leads outside", "done",
         [](const Untrusted&) { return QByteArray("E\t\tXML/nincs_ilyen.dbf\tkulso/victim_dir\t1\n"); }},
        {"a target through a link that leads outside", "journal",
         [](const Untrusted&) { return QByteArray("E\t\tkulso/victim_dir/al\tXML/al.old\t1\n"); }},
        {"a new entry climbing into a folder not ours", "journal",
         [](const Untrusted&) { return QByteArray("E\t../../victim_dir/level.txt\tXML/b.dbf\tXML/b.old\t0\n"); }},
        {"an aside holding another entry", "done",
         [](const Untrusted&) { return QByteArray("E\tXML/uj.dbf\tXML/fokarton.dbf\tXML\t1\n"); }},
        {"an aside that is the folder itself", "done",
         [](const Untrusted&) { return QByteArray("E\t\tXML/nincs_ilyen.dbf\t.\t1\n"); }},
        {"an aside that is the folder itself, seen from above", "done",
         [](const Untrusted&) { return QByteArray("E\t\tXML/nincs_ilyen.dbf\t../Data\t1\n"); }},
        {"a target that is a folder beside the journal's", "journal",
         [](const Untrusted&) { return QByteArray("E\t\t../Mentes\tXML/mentes.old\t1\n"); }},
        {"an aside over a file that stands", "journal",
         [](const Untrusted&) { return QByteArray("E\tXML/uj.dbf\tXML/fokarton.dbf\tpartner.dbf\t1\n"); }},
        {"an unknown kind of line", "journal",
         [](const Untrusted&) { return QByteArray("D\t\tpartner.dbf\tpartner.old\t1\n"); }},
        {"a line with a field too many", "journal",
         [](const Untrusted&) { return QByteArray("E\t\tpartner.dbf\tpartner.old\t1\tx\n"); }},
        {"an unknown mark of the old target", "journal",
         [](const Untrusted&) { return QByteArray("E\t\tpartner.dbf\tpartner.old\tigen\n"); }},
        {"a name that is not UTF-8", "journal",
         [](const Untrusted&) { return QByteArray("E\t\tpartner\xe9.dbf\tpartner.old\t1\n"); }},
    };
    for (const auto& c : cases) {
        for (bool byLock : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (byLock ? ", met by the set's next user" : ", met at the start"));
            Untrusted u;
            const QString journal = u.data + QStringLiteral("/.kestro-set-ledger.") + QLatin1String(c.kind);
            const QByteArray bytes = "KESTRO-FILESET 1\n" + c.body(u) + "END\n";
            {
                QFile f(journal);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(bytes);
            }
            const Snapshot before = u.everything();

            QStringList said;
            if (byLock) {
                FileSet set(u.data, QStringLiteral("ledger"));
                QString line;
                ASSERT_NO_THROW(line = set.lock());
                said << line;
            } else {
                said = FileSet::settle(u.data);
            }
            ASSERT_EQ(said.size(), 1);
            EXPECT_TRUE(said[0].contains(QStringLiteral("A(z) %1 fájlcsere-napló nem megbízható").arg(journal)))
                << qPrintable(said[0]);
            EXPECT_TRUE(said[0].contains(QStringLiteral("semmit nem törölt és semmit nem nevezett át")));

            // the journal alone changed its name, byte for byte the same
            Snapshot after = u.everything();
            const QString kept = journal + QStringLiteral(".nem-megbizhato");
            const QString rel = QDir(u.tmp.path()).relativeFilePath(journal);
            EXPECT_EQ(after.take(QDir(u.tmp.path()).relativeFilePath(kept)), bytes);
            Snapshot expected = before;
            expected.remove(rel);
            EXPECT_EQ(after, expected) << qPrintable(show(after));
            for (const QString& f : QDir(u.data).entryList(QDir::Files | QDir::Hidden))
                EXPECT_FALSE(FileSet::isJournalFile(f)) << qPrintable(f);

            // told once, not at every start
            EXPECT_EQ(FileSet::settle(u.data), QStringList());
            EXPECT_EQ(u.everything().size(), before.size());
        }
    }
}

// Damaged in ways no writer of ours leaves: not whole, garbage after its end, far too big.
TEST(FileSet, AJournalThatIsNotWholeOrTooBigIsSetAside)
{
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"no end mark", "KESTRO-FILESET 1\nE\t\tpartner.dbf\tpartner.old\t1\n"},
        {"lines after the end mark", "KESTRO-FILESET 1\nEND\nE\t\tpartner.dbf\tpartner.old\t1\n"},
        {"another header", "KESTRO-FILESET 2\nE\t\tpartner.dbf\tpartner.old\t1\nEND\n"},
        {"empty", ""},
        {"far too big", "KESTRO-FILESET 1\n" + QByteArray(17 * 1024 * 1024, 'x') + "\nEND\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Untrusted u;
        const QString journal = u.data + QStringLiteral("/.kestro-set-update.journal");
        {
            QFile f(journal);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        const QStringList said = FileSet::settle(u.data);
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].contains(QStringLiteral("A(z) %1 fájlcsere-napló nem megbízható").arg(journal)))
            << qPrintable(said[0]);
        EXPECT_FALSE(QFileInfo::exists(journal));
        EXPECT_TRUE(QFileInfo::exists(journal + QStringLiteral(".nem-megbizhato")));
        EXPECT_EQ(snapshot(u.data).value(QStringLiteral("partner.dbf")), QByteArray("partnerek"));

        // An old copy under the set's own aside name may be what that journal kept: the
        // next replacement of the set refuses rather than delete it.
        const QString aside = u.data + QStringLiteral("/partner.dbf.kestro-old-update");
        {
            QFile f(aside);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("az egyetlen régi példány");
        }
        {
            QFile f(u.data + QStringLiteral("/partner.dbf.uj"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("új partnerek");
        }
        FileSet set(u.data, QStringLiteral("update"));
        set.lock();
        set.replace(u.data + QStringLiteral("/partner.dbf.uj"), u.data + QStringLiteral("/partner.dbf"));
        EXPECT_THROW(set.commit(), FileSetError);
        EXPECT_EQ(snapshot(u.data).value(QStringLiteral("partner.dbf.kestro-old-update")),
                  QByteArray("az egyetlen régi példány"));
        EXPECT_EQ(snapshot(u.data).value(QStringLiteral("partner.dbf")), QByteArray("partnerek"));
    }
}

// The journals our own writers leave are still followed: a new entry waiting in a work
// folder beside Data (as the controller's do), a table in the folder above Data (the
// ledger's list table). A replacement that would write a journal settling could not
// follow is refused before anything moves.
TEST(FileSet, OwnJournalsAreFollowedAndOnesThatCouldNotBeAreNeverBegun)
{
    const struct
    {
        const char* name;
        const char* set;
        QString made;   // the new file, under the program folder
        QString target; // under the program folder
    } cases[] = {
        {"a new table waiting in a work folder beside Data", "controller", ".controller-Ab12cd/fokarton.dbf",
         "Data/XML/fokarton.dbf"},
        {"a table beside Data", "ledger", "Data/XML_betoltes.tmp/lista.dbf", "lista.dbf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Untrusted u;
        u.tmp.write(QStringLiteral("Kestro/") + c.target, "régi");
        u.tmp.write(QStringLiteral("Kestro/") + c.made, "új");
        const QString target = u.program + QLatin1Char('/') + c.target;
        const QStringList args{u.data, QLatin1String(c.set), QStringLiteral("1"), u.program + QLatin1Char('/') + c.made,
                               target, QStringLiteral("-")};
        ASSERT_TRUE(runChild(args)) << "the child was not killed in its swap";
        ASSERT_FALSE(QFileInfo::exists(target)); // moved aside, the new one not yet in
        const QStringList said = FileSet::settle(u.data);
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].startsWith(QStringLiteral("Egy félbeszakadt fájlcsere befejeződött"))) << qPrintable(said[0]);
        EXPECT_EQ(snapshot(u.program).value(c.target), QByteArray("új"));
        EXPECT_EQ(QDir(u.data).entryList({QStringLiteral(".kestro-set-*")}, QDir::Files | QDir::Hidden), QStringList());
        EXPECT_EQ(QDir(u.program).entryList({QStringLiteral("*.kestro-old-*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    Untrusted u;
    u.tmp.write(QStringLiteral("Kestro/Data/.uj/a\tb.dbf"), "új");
    u.tmp.write(QStringLiteral("Kestro/Data/partner.dbf.kestro-old-ledger"), "egy régi csere maradéka");
    ASSERT_TRUE(QFile::link(u.victim + QStringLiteral("/level.txt"), u.data + QStringLiteral("/level-link.txt")));
    const Snapshot before = u.everything();
    const struct
    {
        const char* name;
        QString made, target;
    } refused[] = {
        {"a new file outside", u.victim + QStringLiteral("/level.txt"), u.data + QStringLiteral("/partner.dbf")},
        {"a new file that is a link itself", u.data + QStringLiteral("/level-link.txt"),
         u.data + QStringLiteral("/partner.dbf")},
        {"a target that is a link itself", u.data + QStringLiteral("/XML/uj.dbf"), u.data + QStringLiteral("/kulso")},
        {"a name the journal cannot hold", u.data + QStringLiteral("/.uj/a\tb.dbf"), u.data + QStringLiteral("/a\tb.dbf")},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        {
            FileSet set(u.data, QStringLiteral("ledger"));
            set.replace(r.made, r.target);
            EXPECT_THROW(set.commit(), FileSetError);
        }
        EXPECT_EQ(u.everything(), before) << qPrintable(show(u.everything()));
    }
}

// The sets under a tree are found by their own files wherever they are, and only by them.
TEST(FileSet, SetsUnderATreeAreFoundByTheirLockAndJournalFiles)
{
    Untrusted u;
    const QString dossier = u.data + QStringLiteral("/Save/05_2026.01_2026.12_02");
    for (const QString& f : {u.data + QStringLiteral("/.kestro-set-ledger.lock"),
                             dossier + QStringLiteral("/.kestro-set-resort.lock"),
                             dossier + QStringLiteral("/.kestro-set-resort.journal"),
                             u.data + QStringLiteral("/Save/.kestro-set-update.done"),
                             u.data + QStringLiteral("/XML/.kestro-set-update.journal.tmp"),
                             // not sets: a journal set aside, a user's look-alike, our work folder
                             u.data + QStringLiteral("/XML/.kestro-set-ledger.done.nem-megbizhato"),
                             u.data + QStringLiteral("/kestro-set-sajat.lock"),
                             u.data + QStringLiteral("/.kestro-work-resort-x/.kestro-set-resort.lock")})
        u.tmp.write(QDir(u.tmp.path()).relativeFilePath(f), "");
    // a folder kept elsewhere through a link is walked, once; the link to the folder above
    // Data is not (it holds Data again)
    u.tmp.write(QStringLiteral("masik lemez/Save/.kestro-set-resort.journal"), "");
    ASSERT_TRUE(QFile::link(u.tmp.file(QStringLiteral("masik lemez/Save")), u.data + QStringLiteral("/Mentesek")));
    ASSERT_TRUE(QFile::link(u.tmp.file(QStringLiteral("masik lemez/Save")), u.data + QStringLiteral("/Save/ujra")));
    QList<FileSet::Place> found = FileSet::setsUnder(u.data);
    std::sort(found.begin(), found.end(), [](const FileSet::Place& a, const FileSet::Place& b) {
        return std::pair(a.folder, a.name) < std::pair(b.folder, b.name);
    });
    const QList<FileSet::Place> expected = {{u.data, QStringLiteral("ledger")},
                                            {u.data + QStringLiteral("/Mentesek"), QStringLiteral("resort")},
                                            {u.data + QStringLiteral("/Save"), QStringLiteral("update")},
                                            {dossier, QStringLiteral("resort")},
                                            {u.data + QStringLiteral("/XML"), QStringLiteral("update")}};
    ASSERT_EQ(found.size(), expected.size());
    for (int i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].folder, expected[i].folder);
        EXPECT_EQ(found[i].name, expected[i].name);
    }
}

namespace {

// Untrusted, with the files a journal from elsewhere aims at beside the program folder
// and beside Data: a user's note, the program itself, the ledger's list table.
struct Beside : Untrusted
{
    Beside()
    {
        tmp.write(QStringLiteral("jegyzet.txt"), "a felhasználó jegyzete a program mappája mellett");
        tmp.write(QStringLiteral("lista.dbf.kestro-old-ledger"), "a felhasználó fájlja a program mappája mellett");
        tmp.write(QStringLiteral("Kestro/jegyzet.txt"), "a felhasználó jegyzete a program mappájában");
        tmp.write(QStringLiteral("Kestro/kestro26"), "\x7f" "ELF a program maga");
        tmp.write(QStringLiteral("Kestro/lista.dbf"), "a főkönyv listatáblája");
        tmp.write(QStringLiteral("Kestro/Data/XML/regi.dbf"), "régi");
        // an aside that is a link to the user's folder
        EXPECT_TRUE(QFile::link(victim, data + QStringLiteral("/XML/regi.dbf.kestro-old-ledger")));
    }
};

} // namespace

// Beside its folder a journal may name only the files its own set's code puts there (the
// ledger's list table beside Data), the program folder's journals nothing above it, an
// aside only one of our aside names, and no entry may be a link itself. Any other journal
// is set aside with its line, and nothing outside or of the program changes.
TEST(FileSet, AJournalNamingWhatItsSetNeverPutsBesideItsFolderIsSetAside)
{
    const struct
    {
        const char* name;
        bool inProgramFolder; // else in Data
        const char* set;
        const char* kind;
        QByteArray body;
    } cases[] = {
        {"a user's file beside the program folder as an aside", true, "data", "done",
         "E\t\tData/nincs\t../jegyzet.txt\t1\n"},
        {"the program itself as an aside", false, "ledger", "done", "E\t\tXML/nincs.dbf\t../kestro26\t1\n"},
        {"a new entry from beside the program folder", true, "data", "journal",
         "E\t../jegyzet.txt\tData/jegyzet.txt\tData/jegyzet.txt.kestro-old-data\t0\n"},
        {"the list table for the controller's set", false, "controller", "journal",
         "E\tXML/uj.dbf\t../lista.dbf\t../lista.dbf.kestro-old-controller\t1\n"},
        {"the list table removed by an update's set", false, "update", "done",
         "E\t\t../lista.dbf\t../lista.dbf.kestro-old-update\t1\n"},
        {"a new entry of the ledger's set from a file beside Data", false, "ledger", "journal",
         "E\t../jegyzet.txt\tXML/jegyzet.txt\tXML/jegyzet.txt.kestro-old-ledger\t0\n"},
        {"a file beside Data the ledger never keeps there", false, "ledger", "done",
         "E\t\t../jegyzet.txt\t../jegyzet.txt.kestro-old-ledger\t1\n"},
        {"the ledger's names from the program folder's own journal", true, "ledger", "done",
         "E\t\t../lista.dbf\t../lista.dbf.kestro-old-ledger\t1\n"},
        {"a new entry in another set's work folder", false, "ledger", "journal",
         "E\t../.controller-Ab12cd/fokarton.dbf\tXML/fokarton.dbf\tXML/fokarton.dbf.kestro-old-ledger\t1\n"},
        {"a user's file as the aside", false, "ledger", "done", "E\t\tXML/nincs.dbf\tpartner.dbf\t1\n"},
        {"a named aside away from its target", false, "data", "journal",
         "E\tXML/uj.dbf\tpartner.dbf\tXML/Data_S\t1\n"},
        {"a target that is a link itself", false, "ledger", "journal", "E\t\tkulso\tkulso.kestro-old-ledger\t1\n"},
        {"an aside that is a link itself", false, "ledger", "done",
         "E\t\tXML/regi.dbf\tXML/regi.dbf.kestro-old-ledger\t1\n"},
    };
    for (const auto& c : cases) {
        for (bool byLock : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (byLock ? ", met by the set's next user" : ", met at the start"));
            Beside u;
            const QString folder = c.inProgramFolder ? u.program : u.data;
            const QString journal = folder + QStringLiteral("/.kestro-set-%1.%2").arg(QLatin1String(c.set), QLatin1String(c.kind));
            const QByteArray bytes = "KESTRO-FILESET 1\n" + c.body + "END\n";
            u.tmp.write(QDir(u.tmp.path()).relativeFilePath(journal), bytes);
            const Snapshot before = u.everything();

            QStringList said;
            if (byLock) {
                FileSet set(folder, QLatin1String(c.set));
                QString line;
                ASSERT_NO_THROW(line = set.lock());
                said << line;
            } else {
                said = FileSet::settle(folder);
            }
            ASSERT_EQ(said.size(), 1);
            EXPECT_TRUE(said[0].startsWith(QStringLiteral("A(z) %1 fájlcsere-napló nem megbízható").arg(journal)))
                << qPrintable(said[0]);
            Snapshot after = u.everything();
            EXPECT_EQ(after.take(QDir(u.tmp.path()).relativeFilePath(journal + QStringLiteral(".nem-megbizhato"))), bytes);
            Snapshot expected = before;
            expected.remove(QDir(u.tmp.path()).relativeFilePath(journal));
            EXPECT_EQ(after, expected) << qPrintable(show(after));
            EXPECT_TRUE(IsLinkItself(u.data + QStringLiteral("/XML/regi.dbf.kestro-old-ledger")));
            EXPECT_TRUE(IsLinkItself(u.data + QStringLiteral("/kulso")));
        }
    }
}

namespace {

// A program folder whose Data is a link to a folder elsewhere on the disk, and whose
// Data/XML is a link again: the installation's own set-up.
struct LinkedData
{
    TempDir tmp;
    QString program = tmp.file(QStringLiteral("Kestro"));
    QString data = tmp.file(QStringLiteral("Kestro/Data"));
    QString realData = tmp.file(QStringLiteral("masik lemez/Kestro adatok"));
    QString realXml = tmp.file(QStringLiteral("masik lemez/XML tablak"));

    LinkedData()
    {
        tmp.write(QStringLiteral("masik lemez/Kestro adatok/partner.dbf"), "partnerek");
        tmp.write(QStringLiteral("masik lemez/XML tablak/fokarton.dbf"), "régi főkarton");
        tmp.write(QStringLiteral("Kestro/lista.dbf"), "régi lista");
        tmp.write(QStringLiteral("Kestro/lista.mdx"), "régi lista index");
        EXPECT_TRUE(QFile::link(realData, data));
        EXPECT_TRUE(QFile::link(realXml, realData + QStringLiteral("/XML")));
        tmp.write(QStringLiteral("Kestro/Data/XML_betoltes.tmp/XML/fokarton.dbf"), "új főkarton");
        tmp.write(QStringLiteral("Kestro/Data/XML_betoltes.tmp/lista.dbf"), "új lista");
        tmp.write(QStringLiteral("Kestro/Data/XML_betoltes.tmp/lista.mdx"), "új lista index");
    }
    QStringList childArgs(int killAt) const
    {
        const QString staging = data + QStringLiteral("/XML_betoltes.tmp");
        return {data, QStringLiteral("ledger"), QString::number(killAt),
                staging + QStringLiteral("/XML/fokarton.dbf"), data + QStringLiteral("/XML/fokarton.dbf"), QStringLiteral("-"),
                staging + QStringLiteral("/lista.dbf"), program + QStringLiteral("/lista.dbf"), QStringLiteral("-"),
                staging + QStringLiteral("/lista.mdx"), program + QStringLiteral("/lista.mdx"), QStringLiteral("-")};
    }
    // the set's three files, as they read through the links
    QStringList now() const
    {
        QStringList out;
        for (const QString& f : {data + QStringLiteral("/XML/fokarton.dbf"), program + QStringLiteral("/lista.dbf"),
                                 program + QStringLiteral("/lista.mdx")}) {
            QFile file(f);
            out << (file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("-"));
        }
        return out;
    }
};

} // namespace

// Links the installation has on the way (Data itself, Data/XML) are its own set-up: a
// replacement through them runs, a kill at any step is settled wholly old or wholly new
// through them, the ledger's list table beside Data included, and the links stay links.
TEST(FileSet, LinksOnTheWayAreTheInstallationsOwnAndAKilledSwapSettlesThroughThem)
{
    const QStringList oldSet{QStringLiteral("régi főkarton"), QStringLiteral("régi lista"), QStringLiteral("régi lista index")};
    const QStringList newSet{QStringLiteral("új főkarton"), QStringLiteral("új lista"), QStringLiteral("új lista index")};
    int kills = 0;
    for (int step = 0;; ++step) {
        SCOPED_TRACE(step);
        LinkedData d;
        if (!runChild(d.childArgs(step))) {
            EXPECT_EQ(d.now(), newSet);
            break;
        }
        ASSERT_LT(step, 20);
        ++kills;
        QStringList said;
        if (step % 2) {
            FileSet next(d.data, QStringLiteral("ledger"));
            said << next.lock();
        } else {
            said = FileSet::settle(d.data);
        }
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].startsWith(QStringLiteral("Egy félbeszakadt fájlcsere"))) << qPrintable(said[0]);
        EXPECT_TRUE(d.now() == oldSet || d.now() == newSet) << qPrintable(d.now().join(QLatin1Char('|')));
        EXPECT_TRUE(IsLinkItself(d.data));
        EXPECT_TRUE(IsLinkItself(d.realData + QStringLiteral("/XML")));
        EXPECT_TRUE(QFileInfo(d.realXml + QStringLiteral("/fokarton.dbf")).isFile());
        EXPECT_EQ(QDir(d.program).entryList({QStringLiteral("*.kestro-old-*")}, QDir::Files | QDir::Hidden), QStringList());
        EXPECT_EQ(QDir(d.realXml).entryList({QStringLiteral("*.kestro-old-*")}, QDir::Files | QDir::Hidden), QStringList());
    }
    EXPECT_GE(kills, 6);
}

// A link standing under one of the set's own names (its lock, journal, done mark, half
// written journal) never leads anywhere: the user's file it points to stays byte for byte,
// a lock or half-written journal under a link goes as a link, and a journal or done mark
// that is a link is set aside, still a link, and never read.
TEST(FileSet, LinksUnderTheSetsOwnNamesAreNeverFollowed)
{
    for (const char* own : {"lock", "journal", "done", "journal.tmp"}) {
        for (bool byLock : {false, true}) {
            SCOPED_TRACE(std::string(own) + (byLock ? ", the set's next user" : ", at the start"));
            Untrusted u;
            // the user's file holds what would be a journal the set follows
            const QByteArray users = "KESTRO-FILESET 1\nE\t\tpartner.dbf\tpartner.dbf.kestro-old-ledger\t1\nEND\n";
            const QString userFile = u.tmp.write(QStringLiteral("victim_dir/naplo.txt"), users);
            const QString name = u.data + QStringLiteral("/.kestro-set-ledger.") + QLatin1String(own);
            ASSERT_TRUE(QFile::link(userFile, name));
            QStringList said;
            if (byLock) {
                u.tmp.write(QStringLiteral("Kestro/Data/XML/.uj.dbf"), "új");
                FileSet set(u.data, QStringLiteral("ledger"));
                said << set.lock();
                set.replace(u.data + QStringLiteral("/XML/.uj.dbf"), u.data + QStringLiteral("/XML/fokarton.dbf"));
                ASSERT_NO_THROW(set.commit());
                EXPECT_EQ(snapshot(u.data).value(QStringLiteral("XML/fokarton.dbf")), QByteArray("új"));
            } else {
                said = FileSet::settle(u.data);
            }
            said.removeAll(QString());
            QFile f(userFile);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), users);
            EXPECT_EQ(snapshot(u.data).value(QStringLiteral("partner.dbf")), QByteArray("partnerek"));
            const QString kept = name + QStringLiteral(".nem-megbizhato");
            if (QByteArray(own) == "journal" || QByteArray(own) == "done") {
                ASSERT_EQ(said.size(), 1);
                EXPECT_TRUE(said[0].contains(QStringLiteral("nem megbízható (szimbolikus hivatkozás)"))) << qPrintable(said[0]);
                EXPECT_TRUE(IsLinkItself(kept));
            } else {
                EXPECT_EQ(said, QStringList());
                EXPECT_FALSE(QFileInfo::exists(kept));
            }
            EXPECT_FALSE(IsLinkItself(name));
        }
    }
}

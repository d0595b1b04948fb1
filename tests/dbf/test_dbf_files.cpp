// The table files themselves: a rewrite killed at any moment leaves a whole
// table, opening changes nothing on disk, and headers other programs (or an
// attacker) wrote are either read as they stand or refused.
#include "DbfTestSupport.h"
#include "common/FileBytes.h"
#include "common/TempDir.h"
#include "common/WideTable.h"

#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfTable.h"
#include "platform/dbf/RowUndo.h"
#include "platform/dbf/TableImage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using DbfTest::field;

namespace {

QList<FieldDef> memoLayout()
{
    return {field("ID", FieldType::Character, 4), field("MEGJ", FieldType::Memo)};
}

// Memo texts of different lengths, so that the memo blocks move when the
// memo file is written anew.
QString memoFor(int id)
{
    return QStringLiteral("%1. jegyzet ő ").arg(id).repeated(1 + (id * 37) % 90);
}

void fillMemoTable(const QString& path, int rows)
{
    DbfTable::createTable(path, memoLayout());
    DbfTable t;
    t.setTableName(path);
    t.open();
    for (int id = 1; id <= rows; ++id) {
        t.append();
        t.fieldByName("ID").setAsString(QString::number(id));
        t.fieldByName("MEGJ").setAsString(memoFor(id));
        t.post();
    }
    // deleted rows and a rewritten memo leave blocks a pack drops
    for (t.first(); !t.eof(); t.next()) {
        const int id = t.fieldByName("ID").asString().toInt();
        if (id % 3 == 0) {
            t.deleteRecord();
            t.prior();
        } else if (id == 2) {
            t.edit();
            t.fieldByName("MEGJ").setAsString(memoFor(2));
            t.post();
        }
    }
}

// Runs op in a child process that dies (as if killed) right after the given
// step of the file switch; 0 lets it finish.
void runKilledAt(int killStep, const std::function<void()>& op)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        TableImage::setSwitchStepHook([killStep](int step) {
            if (step == killStep)
                ::_exit(0);
        });
        try {
            op();
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
}

qint64 physicalRows(const QString& path)
{
    const QByteArray b = DbfTest::readAll(path);
    const int hl = quint8(b[8]) | quint8(b[9]) << 8;
    const int rl = quint8(b[10]) | quint8(b[11]) << 8;
    return (b.size() - hl) / rl;
}

// The flags of this process's descriptor(s) on a file, from /proc.
QList<int> openFlagsOf(const QString& path)
{
    QList<int> out;
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() != target)
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : info.readAll().split('\n'))
            if (line.startsWith("flags:"))
                out << line.mid(6).trimmed().toInt(nullptr, 8);
    }
    return out;
}

} // namespace

TEST(DbfFiles, PackEmptyAndAddFieldKilledAtAnyStepLeaveTheWholeOldOrTheWholeNewPair)
{
    struct Op
    {
        const char* name;
        std::function<void(const QString&)> run;
    };
    const Op ops[] = {
        {"pack",
         [](const QString& path) {
             DbfTable t;
             t.setTableName(path);
             t.setExclusive(true);
             t.open();
             t.pack();
         }},
        {"empty", [](const QString& path) {
             DbfTable t;
             t.setTableName(path);
             t.emptyTable();
         }},
        {"add field", [](const QString& path) { DbfTable::addField(path, field("UJ", FieldType::Character, 3)); }},
    };
    const int rows = 12;
    for (const Op& op : ops) {
        // steps: 1 new memo written, 2 new table written, 3 marker written,
        // 4 memo renamed, 5 table renamed, 6 marker removed; 0 = never killed
        // settled by the table's next open, or before it by the walk that start-up and the
        // backup make over the whole data folder
        for (int step = 0; step <= 6; ++step) for (const bool byWalk : {false, true}) {
            SCOPED_TRACE(std::string(op.name) + " killed after step " + std::to_string(step)
                         + (byWalk ? ", settled by the walk" : ", settled by the open"));
            TempDir dir;
            QDir().mkpath(dir.file("Save/00"));
            const QString path = dir.file("Save/00/tree.dbf");
            fillMemoTable(path, rows);
            // user's files of the shapes an earlier version gave a switch's new files
            writeFile(dir.file("Save/00/tree.dbf.new"), "a felhasználó fájlja");
            writeFile(dir.file("Save/00/jegyzet.dbf.new"), "a felhasználó fájlja");
            const qint64 oldRows = physicalRows(path);
            runKilledAt(step, [&] { op.run(path); });

            if (byWalk) {
                EXPECT_EQ(TableImage::recoverSwitchesUnder(dir.path()), QStringList());
                const QStringList left = QDir(dir.file("Save/00")).entryList(QDir::Files | QDir::Hidden);
                EXPECT_EQ(left.filter(QStringLiteral(".kestro-")), QStringList());
                EXPECT_EQ(left.filter(QStringLiteral(".new")), (QStringList{"jegyzet.dbf.new", "tree.dbf.new"}));
            }
            DbfTable t;
            t.setTableName(path);
            t.open(); // finishes a switch the kill interrupted
            const bool switched = step == 0 || step >= 3;
            const bool added = t.findField(QStringLiteral("UJ")) != nullptr;
            const qint64 nowRows = physicalRows(path);
            if (QLatin1String(op.name) == QLatin1String("add field")) {
                EXPECT_EQ(added, switched);
                EXPECT_EQ(nowRows, oldRows);
            } else {
                EXPECT_FALSE(added);
                const qint64 newRows = QLatin1String(op.name) == QLatin1String("pack") ? rows - rows / 3 : 0;
                EXPECT_EQ(nowRows, switched ? newRows : oldRows);
            }
            int seen = 0;
            for (t.first(); !t.eof(); t.next()) {
                const int id = t.fieldByName("ID").asString().toInt();
                EXPECT_EQ(t.fieldByName("MEGJ").asString(), memoFor(id)) << "row " << id;
                ++seen;
            }
            EXPECT_EQ(seen, QLatin1String(op.name) == QLatin1String("empty") && switched ? 0 : rows - rows / 3);
            const QStringList left = QDir(dir.file("Save/00")).entryList(QDir::Files | QDir::Hidden);
            EXPECT_EQ(left.filter(QStringLiteral(".kestro-")), QStringList());
            EXPECT_EQ(left.filter(QStringLiteral(".new")), (QStringList{"jegyzet.dbf.new", "tree.dbf.new"}));
        }
    }
}

// A switch marker that names files outside the table's folder did not come from a switch
// of ours: opening the table acts on none of its lines, deletes and renames nothing, and
// says why in Hungarian.
TEST(DbfFiles, ASwitchMarkerNamingFilesOutsideItsFolderIsNeverActedOn)
{
    const struct
    {
        const char* name;
        const char* marker;
    } cases[] = {
        {"a removal climbing out", "D\t../kint/aldozat.txt\n"},
        {"a removal by absolute path", "D\t{kint}/aldozat.txt\n"},
        {"a rename out of the folder", "R\ttree.dbf\t../kint/elvitt.dbf\n"},
        {"a rename in from outside", "R\t../kint/aldozat.txt\ttree.dbt\n"},
        {"a good line before a bad one", "D\ttree.dbt\nD\t..\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString path = dir.file("adat/tree.dbf");
        QDir().mkpath(dir.file("adat"));
        fillMemoTable(path, 3);
        const QString victim = dir.write("kint/aldozat.txt", "outside");
        const QByteArray table = DbfTest::readAll(path);
        const QByteArray memo = DbfTest::readAll(dir.file("adat/tree.dbt"));
        DbfTest::writeAll(TableImage::switchMarkerFor(path),
                          QByteArray(c.marker).replace("{kint}", QFile::encodeName(dir.file("kint"))));

        DbfTable t;
        t.setTableName(path);
        try {
            t.open();
            ADD_FAILURE() << "the table opened";
        } catch (const DbfError& e) {
            EXPECT_TRUE(e.message().contains("a cserejegyzék a tábla mappáján kívüli nevet tartalmaz"))
                << e.message().toStdString();
        }
        EXPECT_EQ(DbfTest::readAll(victim), "outside");
        EXPECT_EQ(DbfTest::readAll(path), table);
        EXPECT_EQ(DbfTest::readAll(dir.file("adat/tree.dbt")), memo);
        EXPECT_FALSE(QFileInfo::exists(dir.file("kint/elvitt.dbf")));
    }
}

// A link under a rollback record's, a switch marker's or a new file's name is none of
// ours: the table's next open, and the walk of start-up and the backup, remove it as a
// link and neither read nor write what it leads to (a marker's lines there would remove
// the memo file; a record's head there would be voided).
TEST(DbfFiles, LinksUnderOurNamesBesideATableGoAsLinksAndWhatTheyLeadToStays)
{
    const struct
    {
        const char* name;
        const char* link; // beside adat/tree.dbf
        QByteArray bytes; // of the user's file it leads to
    } cases[] = {
        {"a rollback record", "tree.dbf.k3x9.undo", QByteArray("KRU1") + QByteArray(60, '\x01')},
        {"a switch marker", ".kestro-switch-tree.dbf", "D\ttree.dbt\n"},
        {"an earlier switch marker", "tree.dbf.switch", "D\ttree.dbt\n"},
        {"a new table file", ".kestro-new-tree.dbf", "a file of the user's"},
    };
    for (const auto& c : cases) for (const bool byWalk : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (byWalk ? ", the walk" : ", the open"));
        TempDir dir;
        const QString path = dir.file("adat/tree.dbf");
        QDir().mkpath(dir.file("adat"));
        fillMemoTable(path, 3);
        const QByteArray table = DbfTest::readAll(path);
        const QByteArray memo = DbfTest::readAll(dir.file("adat/tree.dbt"));
        const QString users = dir.write("kint/sajat.txt", c.bytes);
        const QString link = dir.file("adat/") + c.link;
        ASSERT_TRUE(QFile::link(users, link));

        if (byWalk) {
            EXPECT_EQ(RowUndo::replayLeftOverUnder(dir.path()), QStringList());
            EXPECT_EQ(TableImage::recoverSwitchesUnder(dir.path()), QStringList());
        } else {
            DbfTable t;
            t.setTableName(path);
            t.open();
            EXPECT_EQ(t.recordCount(), 2); // the third row is a deleted one
            t.close();
        }
        EXPECT_FALSE(QFileInfo(link).isSymLink());
        EXPECT_EQ(DbfTest::readAll(users), c.bytes);
        EXPECT_EQ(DbfTest::readAll(path), table);
        EXPECT_EQ(DbfTest::readAll(dir.file("adat/tree.dbt")), memo);
    }
}

TEST(DbfFiles, OpeningAndReadingChangeNoByteOfTheFile)
{
    TempDir dir;
    const QString path = dir.file("lista.dbf");
    fillMemoTable(path, 5);
    QByteArray bytes = DbfTest::readAll(path);
    bytes[4] = char(2); // a count other programs left wrong (too small: too large is a cut table)
    DbfTest::writeAll(path, bytes);
    const QByteArray memoBytes = DbfTest::readAll(dir.file("lista.dbt"));
    struct stat before {};
    ::stat(QFile::encodeName(path).constData(), &before);

    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "read-write");
        DbfTable t;
        t.setTableName(path);
        t.setReadOnly(readOnly);
        t.open();
        const QList<int> flags = openFlagsOf(path);
        ASSERT_EQ(flags.size(), 1);
        EXPECT_EQ(flags[0] & O_ACCMODE, readOnly ? O_RDONLY : O_RDWR);
        EXPECT_EQ(t.recordCount(), 4); // the file length rules over the count
        for (t.first(); !t.eof(); t.next())
            EXPECT_FALSE(t.fieldByName("MEGJ").asString().isEmpty());
        t.close();
        EXPECT_EQ(DbfTest::readAll(path), bytes);
        EXPECT_EQ(DbfTest::readAll(dir.file("lista.dbt")), memoBytes);
        struct stat after {};
        ::stat(QFile::encodeName(path).constData(), &after);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }

    // a read-only holder joined by a writer: the writer can post, and the
    // count is put right with that first change
    DbfTable reader;
    reader.setTableName(path);
    reader.setReadOnly(true);
    reader.open();
    DbfTable writer;
    writer.setTableName(path);
    writer.open();
    writer.first();
    writer.deleteRecord();
    EXPECT_EQ(quint8(DbfTest::readAll(path)[4]), 5);
    EXPECT_EQ(reader.recordCount(), 3);
    EXPECT_THROW(reader.edit(), DbfError);
}

TEST(DbfFiles, ImpossibleFieldLayoutsAreRefusedNamingTheFile)
{
    struct Case
    {
        const char* name;
        FieldDef def;
        int width;    // written into the header
        int decimals; // -1: as created
        bool opens;
    };
    const Case cases[] = {
        {"integer one byte wide", field("I", FieldType::Integer), 1, -1, false},
        {"memo pointer 19 digits", field("M", FieldType::Memo), 19, -1, false},
        {"memo pointer 40 digits", field("M", FieldType::Memo), 40, -1, false},
        {"date 7 wide", field("D", FieldType::Date), 7, -1, false},
        {"logical 2 wide", field("L", FieldType::Logical), 2, -1, false},
        {"number 60 wide", field("N", FieldType::Numeric, 10, 2), 60, -1, false},
        {"decimals as wide as the number", field("N", FieldType::Numeric, 10, 2), 10, 10, false},
        {"character without width", field("C", FieldType::Character, 5), 0, -1, false},
        {"binary memo pointer", field("M", FieldType::Memo), 4, -1, true},
        {"number 24 wide", field("N", FieldType::Numeric, 10, 2), 24, -1, true},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QStringLiteral("hib%1.dbf").arg(&c - cases));
        DbfTable::createTable(path, {field("ID", FieldType::Character, 3), c.def});
        QByteArray b = DbfTest::readAll(path);
        // the record length follows the width, so only the width itself is wrong
        b[64 + 16] = char(c.width);
        if (c.decimals >= 0)
            b[64 + 17] = char(c.decimals);
        const int recordLength = 1 + 3 + c.width;
        b[10] = char(recordLength & 0xFF);
        b[11] = char(recordLength >> 8);
        DbfTest::writeAll(path, b);
        DbfTable t;
        t.setTableName(path);
        if (c.opens) {
            EXPECT_NO_THROW(t.open());
            EXPECT_TRUE(t.active());
            continue;
        }
        try {
            t.open();
            ADD_FAILURE() << "opened";
        } catch (const DbfError& e) {
            EXPECT_EQ(e.file(), path);
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QFileInfo(path).fileName()));
        }
        EXPECT_FALSE(t.active());
    }
}

TEST(DbfFiles, OtherWritersFieldsAndEmptyDatesSurvivePackEmptyAndAddField)
{
    TempDir dir;
    const QString path = dir.file("idegen.dbf");
    DbfTable::createTable(path, {field("A_B", FieldType::Character, 5), field("XX", FieldType::Character, 6),
                                 field("NAP", FieldType::Date), field("MEGJ", FieldType::Memo)});
    {
        DbfTable t;
        t.setTableName(path);
        t.open();
        for (const char* v : {"egy", "ketto", "harom"}) {
            t.append();
            t.fieldByName("A_B").setAsString(QString::fromLatin1(v));
            t.fieldByName("MEGJ").setAsString(QStringLiteral("memo %1").arg(QLatin1String(v)));
            t.post();
        }
    }
    // a name with a dash and a type letter we do not know, as another program wrote
    QByteArray b = DbfTest::readAll(path);
    b[32 + 1] = '-';
    b[64 + 11] = 'X';
    const int hl = quint8(b[8]) | quint8(b[9]) << 8;
    const int rl = quint8(b[10]) | quint8(b[11]) << 8;
    for (int r = 0; r < 3; ++r) {
        char* rec = b.data() + hl + r * rl;
        std::memcpy(rec + 1 + 5, "\x01\x02raw", 6);
        std::memcpy(rec + 1 + 5 + 6, "00000000", 8);
    }
    DbfTest::writeAll(path, b);
    const QByteArray descriptors = b.mid(32, 4 * 32);

    DbfTable t;
    t.setTableName(path);
    t.setExclusive(true);
    t.open();
    EXPECT_EQ(t.fieldNames(), (QStringList{"A-B", "XX", "NAP", "MEGJ"}));
    EXPECT_TRUE(t.fieldByName("NAP").isNull());
    EXPECT_EQ(t.fieldByName("NAP").asString(), QString());
    EXPECT_FALSE(t.fieldByName("NAP").asDate().isValid());
    t.first();
    t.deleteRecord();
    t.pack();
    EXPECT_EQ(t.recordCount(), 2);
    t.first();
    EXPECT_EQ(t.fieldByName("A-B").asString(), QStringLiteral("ketto"));
    EXPECT_EQ(t.fieldByName("MEGJ").asString(), QStringLiteral("memo ketto"));
    t.close();
    QByteArray after = DbfTest::readAll(path);
    EXPECT_EQ(after.mid(32, 4 * 32), descriptors);
    EXPECT_EQ(after.mid(hl + 1 + 5, 6), QByteArray("\x01\x02raw", 6));

    DbfTable::addField(path, field("UJ", FieldType::Numeric, 4));
    after = DbfTest::readAll(path);
    EXPECT_EQ(after.mid(32, 4 * 32), descriptors);
    EXPECT_EQ(after.mid(32 + 4 * 32, 2), QByteArray("UJ"));
    t.open();
    EXPECT_EQ(t.fieldNames(), (QStringList{"A-B", "XX", "NAP", "MEGJ", "UJ"}));
    t.last();
    EXPECT_EQ(t.fieldByName("MEGJ").asString(), QStringLiteral("memo harom"));
    EXPECT_TRUE(t.fieldByName("UJ").isNull());
    t.emptyTable();
    t.close();
    EXPECT_EQ(DbfTest::readAll(path).mid(32, 4 * 32), descriptors);
}

namespace {

QStringList undoFiles(const TempDir& dir)
{
    return QDir(dir.path()).entryList({QStringLiteral("*.undo")}, QDir::Files | QDir::Hidden);
}

} // namespace

TEST(DbfFiles, ARowRewriteKilledHalfwayIsPutBackWholeByTheNextReaderOrWriter)
{
    // how far the child got when it was killed
    struct Case
    {
        const char* name;
        int step;         // the rewrite's step the kill follows
        bool tornBytes;   // the first page of the new row reached the file (the kernel stopped between pages)
    };
    const Case cases[] = {
        {"after the rollback record, before the row", 1, false},
        {"after the rollback record, the row half written", 1, true},
        {"after the row, before the record was voided", 2, false},
    };
    for (const Case& c : cases) {
        for (const bool reader : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (reader ? ", opened by a reader" : ", opened by a writer"));
            TempDir dir;
            const QString path = dir.file("szeles.dbf");
            WideTable::fill(path);
            qint64 offset = 0;
            const int row = WideTable::crossingRow(path, &offset);
            ASSERT_GT(row, 0);
            const QStringList before = WideTable::rows(path, true);

            const pid_t pid = WideTable::forkWriter(path, row, [&](int step) {
                if (step != c.step)
                    return;
                if (c.tornBytes)
                    WideTable::tearFirstPage(path, offset);
                ::kill(::getpid(), SIGKILL);
            });
            ASSERT_GT(pid, 0);
            int status = 0;
            ::waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(undoFiles(dir).size(), 1);

            // the row is wholly old again, for whoever opens the table next
            EXPECT_EQ(WideTable::rows(path, reader), before);
            EXPECT_EQ(undoFiles(dir), QStringList());
            {
                DbfTable t;
                t.setTableName(path);
                t.open();
                WideTable::setRow(t, row, QLatin1Char('Y'));
            }
            QStringList after = before;
            after[row - 1] = QString(WideTable::kWidth * WideTable::kFields, QLatin1Char('Y'));
            EXPECT_EQ(WideTable::rows(path, true), after);
            EXPECT_EQ(undoFiles(dir), QStringList()); // a writer that closed leaves no file behind
        }
    }
    RowUndo::setStepHook(nullptr);
}

TEST(DbfFiles, AnOpenerLeavesALiveWritersRollbackRecordAlone)
{
    TempDir dir;
    const QString path = dir.file("szeles.dbf");
    WideTable::fill(path);
    qint64 offset = 0;
    const int row = WideTable::crossingRow(path, &offset);
    const QStringList before = WideTable::rows(path, true);
    // stops inside the rewrite, the record written and the row half new
    const pid_t pid = WideTable::pausedWriter(path, row, offset);
    ASSERT_GT(pid, 0);
    // the writer is alive: its record stays (putting it back would race the writer)
    WideTable::rows(path, true);
    EXPECT_EQ(undoFiles(dir).size(), 1);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // killed: the next opener puts the row back
    EXPECT_EQ(WideTable::rows(path, true), before);
    EXPECT_EQ(undoFiles(dir), QStringList());
}

// An opener that comes between the writer's making of its rollback file and its lock
// finds an empty file nobody holds and takes it away; the writer must notice and keep
// its record in a file of its own, or a kill then leaves the torn row for good.
TEST(DbfFiles, AnOpenerBetweenTheRollbackFilesCreationAndItsLockCostsTheWriterNothing)
{
    TempDir dir;
    const QString path = dir.file("szeles.dbf");
    WideTable::fill(path);
    qint64 offset = 0;
    const int row = WideTable::crossingRow(path, &offset);
    ASSERT_GT(row, 0);
    const QStringList before = WideTable::rows(path, true);
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    bool waited = false;
    const pid_t pid = WideTable::forkWriter(path, row, [&](int step) {
        if (step == 0 && !waited) {
            // the rollback file is made, not yet locked: the other opener runs now
            waited = true;
            char c = 0;
            (void)!::write(ready[1], "x", 1);
            (void)!::read(go[0], &c, 1);
        } else if (step == 1) {
            // the row's first page new, then killed
            WideTable::tearFirstPage(path, offset);
            ::kill(::getpid(), SIGKILL);
        }
    });
    ASSERT_GT(pid, 0);
    char x = 0;
    ASSERT_EQ(::read(ready[0], &x, 1), 1);
    EXPECT_EQ(undoFiles(dir).size(), 1);
    EXPECT_EQ(WideTable::rows(path, true), before); // the other opener
    (void)!::write(go[1], "g", 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    for (int fd : {ready[0], ready[1], go[0], go[1]})
        ::close(fd);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was not killed: " << WEXITSTATUS(status);
    // the killed writer's record is there, and the next opener puts the row back
    EXPECT_EQ(undoFiles(dir).size(), 1);
    EXPECT_EQ(WideTable::rows(path, true), before);
    EXPECT_EQ(undoFiles(dir), QStringList());
}

namespace {

QStringList undoFilesUnder(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, {QStringLiteral("*.undo")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace

// What start-up and a backup do before anyone opens the tables again: every table under
// the folder gets the rows of killed writers back; live writers, records of another
// file and records of tables that are gone are left as they are or dropped, never replayed.
TEST(DbfFiles, EveryRowAKilledWriterLeftUnderAFolderIsPutBackAtOnce)
{
    TempDir dir;
    const QString data = dir.file("Data");
    const QString killed = data + "/Save/12_dosszie/szeles.dbf"; // a killed writer's row
    const QString alive = data + "/szeles.dbf";                   // a live writer's row
    const QString replaced = data + "/Save/csere.dbf";            // replaced since its writer was killed
    for (const QString& p : {killed, alive, replaced}) {
        QDir().mkpath(QFileInfo(p).absolutePath());
        WideTable::fill(p);
    }
    qint64 offset = 0;
    const int row = WideTable::crossingRow(killed, &offset);
    ASSERT_GT(row, 0);
    const QStringList before = WideTable::rows(killed, true);

    EXPECT_TRUE(WIFSIGNALED(WideTable::killedWriter(killed, row, offset)));
    EXPECT_TRUE(WIFSIGNALED(WideTable::killedWriter(replaced, row, offset)));
    const QByteArray replacedBytes = [&] {
        // the table is written anew (another inode) after the kill: the record is not its own
        const QByteArray torn = DbfTest::readAll(replaced);
        DbfTest::writeAll(replaced + ".uj", torn);
        EXPECT_EQ(::rename(QFile::encodeName(replaced + ".uj").constData(), QFile::encodeName(replaced).constData()), 0);
        return torn;
    }();
    const pid_t writer = WideTable::pausedWriter(alive, row, offset);
    ASSERT_GT(writer, 0);
    struct Reaper
    {
        pid_t pid;
        ~Reaper()
        {
            if (::kill(pid, SIGKILL) == 0)
                ::waitpid(pid, nullptr, 0);
        }
    } reaper{writer};
    const QStringList aliveRows = WideTable::rows(alive, true);
    ASSERT_NE(aliveRows, before);
    DbfTest::writeAll(data + "/Save/eltunt.dbf.k3x9.undo", "a record of a table that is gone");
    DbfTest::writeAll(data + "/Save/12_dosszie/szeles.dbf.zz1.undo", "garbage");
    ASSERT_EQ(undoFilesUnder(data).size(), 5) << undoFilesUnder(data).join(' ').toStdString();

    EXPECT_EQ(RowUndo::replayLeftOverUnder(data), QStringList());
    EXPECT_EQ(WideTable::rows(killed, true), before);
    EXPECT_EQ(DbfTest::readAll(replaced), replacedBytes);
    EXPECT_EQ(WideTable::rows(alive, true), aliveRows); // the live writer's row is its own business
    QStringList left = undoFilesUnder(data);
    ASSERT_EQ(left.size(), 2) << left.join(' ').toStdString();
    EXPECT_EQ(left.first(), "Save/eltunt.dbf.k3x9.undo");
    EXPECT_TRUE(left.last().startsWith("szeles.dbf.")) << left.last().toStdString();

    // once the writer is gone, its row comes back too
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    EXPECT_EQ(RowUndo::replayLeftOverUnder(data), QStringList());
    EXPECT_EQ(WideTable::rows(alive, true), before);
    EXPECT_EQ(undoFilesUnder(data), QStringList{"Save/eltunt.dbf.k3x9.undo"});
}

// The built program started as a child process on a copy of the program folder, with its
// dialogs answered unattended and written to a record: how it ended (a signal or an exit
// code), what it said, and what it wrote to stderr on the way out.
#include "common/TempDir.h"
#include "core/TableLayouts.h"
#include "platform/dbf/DbfTable.h"
#include "platform/dbf/TableCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

struct Said
{
    QString kind, title, text, details;
};

struct Ending
{
    bool finished = false;   // within the time limit
    bool signalled = false;
    int exitCode = -1;
    QList<Said> said;
    QString stderrText;
};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A program folder of its own: the built executable (a hard link when it can be, so that
// the program finds its folder here) and a fresh copy of the installed Data.
class ChildProgram
{
public:
    ChildProgram()
    {
        EXPECT_TRUE(copyTree(QStringLiteral(KESTRO_DATA_DIR), m_dir.file("program/Data")));
        const QString built = QStringLiteral(KESTRO_PROGRAM_DIR "/kestro26");
        const QString exe = m_dir.file("program/kestro26");
        if (::link(QFile::encodeName(built).constData(), QFile::encodeName(exe).constData()) != 0) {
            EXPECT_TRUE(QFile::copy(built, exe)) << "cannot copy " << built.toStdString();
        }
        for (const char* d : {"home", "tmp", "run"})
            QDir().mkpath(m_dir.file(d));
        QFile::setPermissions(m_dir.file("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString data(const QString& name) const { return m_dir.file("program/Data/" + name); }

    Ending run()
    {
        const QString record = m_dir.file("dialogs.jsonl");
        QFile::remove(record);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "SESSION_MANAGER"})
            env.remove(v);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("KESTRO_UNATTENDED", record);
        env.insert("HOME", m_dir.file("home"));
        env.insert("TMPDIR", m_dir.file("tmp"));
        env.insert("XDG_RUNTIME_DIR", m_dir.file("run"));
        // A name of its own: the single-instance check meets no other copy running in parallel.
        env.insert("USER", QStringLiteral("kestro-start-%1").arg(QFileInfo(m_dir.path()).fileName()));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_dir.path());
        p.start(m_dir.file("program/kestro26"), {});
        Ending e;
        if (!p.waitForStarted(10000))
            return e;
        e.finished = p.waitForFinished(60000);
        if (!e.finished) {
            p.kill();
            p.waitForFinished();
        }
        e.signalled = p.exitStatus() == QProcess::CrashExit;
        e.exitCode = p.exitCode();
        e.stderrText = QString::fromLocal8Bit(p.readAllStandardError());
        for (const QByteArray& line : readAll(record).split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            e.said.append({o["kind"].toString(), o["title"].toString(), o["text"].toString(),
                           o["details"].toString()});
        }
        return e;
    }

private:
    TempDir m_dir;
};

// What Qt wrote besides the offscreen platform's note that it cannot size windows by hint.
QString warnings(const QString& stderrText)
{
    QStringList lines = stderrText.split('\n', Qt::SkipEmptyParts);
    lines.removeIf([](const QString& l) {
        return l.trimmed() == QLatin1String("This plugin does not support propagateSizeHints()");
    });
    return lines.join('\n');
}

QString describe(const Ending& e)
{
    QString s = QStringLiteral("finished %1, signalled %2, exit %3\n")
                    .arg(e.finished).arg(e.signalled).arg(e.exitCode);
    for (const Said& d : e.said)
        s += QStringLiteral("[%1] %2: %3 | %4\n").arg(d.kind, d.title, d.text, d.details);
    return s + e.stderrText;
}

// ---------------------------------------------------------------- damaged tables

struct Damage
{
    const char* name;
    // The damaged bytes made from the table's own bytes and those of another table.
    QByteArray (*make)(const QByteArray& own, const QByteArray& other);
    bool removesFile = false;
};

const Damage kDamages[] = {
    {"text", [](const QByteArray&, const QByteArray&) {
         return QByteArray("Ez nem tabla, hanem egy szoveges fajl.\r\nMasodik sor.\r\n");
     }},
    {"empty", [](const QByteArray&, const QByteArray&) { return QByteArray(); }},
    // Inside the fixed part of the header, then halfway through the field list.
    {"cutInHeader", [](const QByteArray& own, const QByteArray&) { return own.left(20); }},
    {"cutInFieldList", [](const QByteArray& own, const QByteArray&) {
         const int headerLength = quint8(own.at(8)) | quint8(own.at(9)) << 8;
         return own.left(32 + (headerLength - 32) / 2);
     }},
    // Whole header, but the last row cut short, as a copy broken off midway leaves it.
    {"cutInRows", [](const QByteArray& own, const QByteArray&) { return own.left(own.size() - 40); }},
    // A sound table of another layout under this name.
    {"otherLayout", [](const QByteArray&, const QByteArray& other) { return other; }},
    {"missing", nullptr, true},
};

// Every table the program keeps at Data's root, with a table of another layout to put in
// its place.
const struct
{
    const char* table;
    const char* other;
    bool madeAnew;   // the program makes or fetches it when it is missing
} kTables[] = {
    {"partner.dbf", "modszer.dbf", false}, {"modszer.dbf", "ceg.dbf", false},
    {"work.dbf", "modszer.dbf", false},    {"save.dbf", "partner.dbf", false},
    {"ceg.dbf", "save.dbf", false},        {"status.dbf", "modszer.dbf", false},
    {"tablafel.dbf", "status.dbf", false}, {"progress.dbf", "modszer.dbf", true},
};

using DamageCase = std::tuple<int, int>;   // table, damage

// Every damage of every table, but a missing table the program makes anew: that one
// does not stop start-up.
std::vector<DamageCase> damageCases()
{
    std::vector<DamageCase> out;
    for (int t = 0; t < int(std::size(kTables)); ++t)
        for (int d = 0; d < int(std::size(kDamages)); ++d)
            if (!(kTables[t].madeAnew && kDamages[d].removesFile))
                out.emplace_back(t, d);
    return out;
}

class DamagedTable : public ::testing::TestWithParam<DamageCase>
{
};

TEST_P(DamagedTable, EndsTheProgramWithOneMessageNamingItAndAnExitCode)
{
    const auto& table = kTables[std::get<0>(GetParam())];
    const Damage& damage = kDamages[std::get<1>(GetParam())];
    ChildProgram program;
    const QString file = program.data(table.table);
    QByteArray damaged;
    if (damage.removesFile) {
        ASSERT_TRUE(QFile::remove(file));
    } else {
        damaged = damage.make(readAll(file), readAll(program.data(table.other)));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(damaged);
    }

    const Ending e = program.run();
    SCOPED_TRACE(describe(e).toStdString());
    ASSERT_TRUE(e.finished);
    EXPECT_FALSE(e.signalled);
    EXPECT_NE(e.exitCode, 0);
    ASSERT_EQ(e.said.size(), 1);
    const Said& box = e.said.first();
    EXPECT_EQ(box.title, "Hiba");
    EXPECT_TRUE(box.text.contains(QStringLiteral("a(z) %1 tábla sérült").arg(table.table)));
    EXPECT_TRUE(box.text.contains(QDir::toNativeSeparators(file)));
    EXPECT_TRUE(box.text.contains("a legutóbbi biztonsági mentésből"));
    // The engine's own words stay out of the text, behind the details button.
    EXPECT_FALSE(box.details.isEmpty());
    EXPECT_FALSE(box.text.contains(box.details));
    EXPECT_EQ(warnings(e.stderrText), QString());
    // The damaged file is left for the user as it was.
    EXPECT_EQ(QFileInfo::exists(file), !damage.removesFile);
    if (!damage.removesFile) {
        EXPECT_EQ(readAll(file), damaged);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ProgramStart, DamagedTable,
    ::testing::ValuesIn(damageCases()),
    [](const ::testing::TestParamInfo<DamageCase>& info) {
        QString table = QString::fromLatin1(kTables[std::get<0>(info.param)].table);
        table.remove(".dbf");
        return (table + "_" + kDamages[std::get<1>(info.param)].name).toStdString();
    });

// ---------------------------------------------------------------- the other ways out

TEST(ProgramStart, ANormalRunEndsWithoutAWordOnStderr)
{
    ChildProgram program;
    // Unattended, the start screen is closed unanswered and the run ends from the event loop.
    const Ending e = program.run();
    SCOPED_TRACE(describe(e).toStdString());
    ASSERT_TRUE(e.finished);
    EXPECT_FALSE(e.signalled);
    EXPECT_EQ(e.exitCode, 0);
    ASSERT_EQ(e.said.size(), 1);
    EXPECT_EQ(e.said.first().kind, "modal");
    EXPECT_EQ(e.said.first().text, "frmNevjegy");
    EXPECT_EQ(warnings(e.stderrText), QString());
}

// The progress table is downloaded at start or made by the next backup: without it the
// program starts, and so it does with an older installation's narrower one.
TEST(ProgramStart, AMissingOrOlderNarrowerProgressTableStillStarts)
{
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "older" : "missing");
        ChildProgram program;
        const QString progress = program.data("progress.dbf");
        ASSERT_TRUE(QFile::remove(progress));
        if (older) {
            DbfTable::createTable(progress, {{"PROGRESS", FieldType::Character, 10, 0},
                                             {"ARCH_UT", FieldType::Character, 19, 0}});
        }
        const QByteArray before = readAll(progress);
        const Ending e = program.run();
        SCOPED_TRACE(describe(e).toStdString());
        ASSERT_TRUE(e.finished);
        EXPECT_FALSE(e.signalled);
        EXPECT_EQ(e.exitCode, 0);
        ASSERT_EQ(e.said.size(), 1);
        EXPECT_EQ(e.said.first().text, "frmNevjegy");
        EXPECT_EQ(warnings(e.stderrText), QString());
        EXPECT_EQ(QFileInfo::exists(progress), older);
        EXPECT_EQ(readAll(progress), before);
    }
}

TEST(ProgramStart, AGarbageIndexIsRebuiltAndTheProgramStarts)
{
    for (const auto& [table, index, tags] :
         {std::tuple{"partner.dbf", "partner.mdx", TableLayouts::partnerTags()},
          std::tuple{"save.dbf", "save.mdx", TableLayouts::saveTags()}}) {
        SCOPED_TRACE(index);
        ChildProgram program;
        QFile f(program.data(index));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(3000, '\x5a'));
        f.close();
        const Ending e = program.run();
        SCOPED_TRACE(describe(e).toStdString());
        ASSERT_TRUE(e.finished);
        EXPECT_FALSE(e.signalled);
        EXPECT_EQ(e.exitCode, 0);
        ASSERT_EQ(e.said.size(), 1);
        EXPECT_EQ(e.said.first().text, "frmNevjegy");
        EXPECT_EQ(warnings(e.stderrText), QString());
        EXPECT_EQ(TableCheck::problem(program.data(table), {}, program.data(index), tags), QString());
    }
}

// A start-up error after the windows were built (the register held by another program
// while its indexes are rebuilt) ends as cleanly, with the engine's message.
TEST(ProgramStart, ARegisterHeldByAnotherProgramEndsTheProgramCleanly)
{
    ChildProgram program;
    const QString save = program.data("save.dbf");
    const int fd = ::open(QFile::encodeName(save).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const Ending e = program.run();
    ::close(fd);
    SCOPED_TRACE(describe(e).toStdString());
    ASSERT_TRUE(e.finished);
    EXPECT_FALSE(e.signalled);
    EXPECT_EQ(e.exitCode, 1);
    ASSERT_EQ(e.said.size(), 1);
    EXPECT_EQ(e.said.first().title, "Hiba");
    EXPECT_TRUE(e.said.first().text.contains(save));
    EXPECT_FALSE(e.said.first().text.contains("sérült"));
    EXPECT_EQ(warnings(e.stderrText), QString());
}

} // namespace

// The lead-sheet controller's reading of a hand-over file beside the analysis import of
// the same file: the same tables, and the earlier tables kept whole whenever a reading
// does not finish.
#include "common/TempDir.h"
#include "core/AppPaths.h"
#include "core/uDM.h"
#include "ledger/ControllerLedgerReader.h"
#include "ledger/LedgerImport.h"
#include "ledger/LedgerTables.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfFile.h"
#include "platform/dbf/DbfTable.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using Snapshot = QMap<QString, QByteArray>;

// A hand-over file of the benchmark's generator, about `kb` kilobytes.
QByteArray generated(const QString& inject = QString(), int seed = 1, int kb = 25)
{
    // Both statics live as long as the test program, so a given mix of `inject`, `seed` and `kb`
    // is generated once and later calls get the stored bytes. A plain generated() has the key
    // "|1|25".
    static TempDir cache;
    static QMap<QString, QByteArray> made;
    const QString key = inject + u'|' + QString::number(seed) + u'|' + QString::number(kb);
    if (!made.contains(key)) {
        // The map never shrinks, so its size gives each output a name of its own: gen0.xml for the
        // first key, gen1.xml for the second.
        const QString out = cache.file(QStringLiteral("gen%1.xml").arg(made.size()));
        // The generator takes megabytes, so `kb` is divided as a floating-point number: 25 becomes
        // about 0.0244, where an integer division would give 0.
        QStringList args{QStringLiteral("-o"), out, QStringLiteral("--mb"), QString::number(kb / 1024.0),
                         QStringLiteral("--seed"), QString::number(seed)};
        if (!inject.isEmpty())
            args << QStringLiteral("--inject") << inject;
        QProcess p;
        p.start(QStringLiteral(LEDGER_GEN), args);
        p.waitForFinished(60000);
        QFile f(out);
        // When the output can't be opened, an empty array is stored under the key, and the tests
        // that ask for the same key get that empty array too.
        made.insert(key, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }
    return made.value(key);
}

// A program folder of its own, with an empty Data folder.
struct Program
{
    TempDir dir;
    Program() { QDir().mkpath(dir.file(QStringLiteral("Data"))); }
    // The program folder is set through a static call and would outlive this object. The
    // destructor body runs before `dir` is destroyed, so the setting is taken back while the
    // folder still stands.
    ~Program() { AppPaths::setProgramFolder(QString()); }
    // Kept apart from the constructor so that a test can hold two programs at once and choose
    // which of them the next reading writes to.
    void use() const { AppPaths::setProgramFolder(dir.path()); }
    // Every file with its bytes; `under` limits it to a folder.
    Snapshot snapshot(const QString& under = QString()) const
    {
        // The keys are paths relative to the program folder, so snapshots of two different
        // programs are equal when they hold the same files with the same bytes. Hidden files count
        // as well, and a file that can't be opened is left out.
        Snapshot s;
        QDirIterator it(dir.file(under), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                s.insert(QDir(dir.path()).relativeFilePath(path), f.readAll());
        }
        return s;
    }
    // The thirteen tables of a reading with their index files.
    Snapshot readingTables() const
    {
        Snapshot s = snapshot(QStringLiteral("Data/XML"));
        // erase() already returns the following entry, so the iterator is stepped only when an
        // entry is kept. What lies under Dorva is dropped because it is not part of a reading's
        // tables.
        for (auto it = s.begin(); it != s.end();)
            it = it.key().startsWith(QStringLiteral("Data/XML/Dorva/")) ? s.erase(it) : std::next(it);
        return s;
    }
};

// GoogleTest builds a new fixture for each test, so the list of questions starts empty and the
// answer starts as Yes every time. Within one test both carry over from reading to reading.
struct ControllerLedgerTest : ::testing::Test
{
    TempDir files;
    QStringList questions;
    bool answer = true;

    // Calls without a name share the one path fokonyv.xml. A test that needs an earlier ledger
    // beside the current one gives that file a name of its own.
    QString write(const QByteArray& bytes, const QString& name = QStringLiteral("fokonyv.xml"))
    {
        return files.write(name, bytes);
    }
    // Runs the controller's reading with a confirm callback that records each question and gives
    // back `answer`. The list is not cleared here, so a test that counts questions clears it
    // first.
    ControllerReadOutput read(const QString& file)
    {
        ControllerReadRequest req;
        req.file = file;
        req.confirm = [this](const QString& q) {
            questions << q;
            return answer;
        };
        return ReadControllerLedger(req);
    }
    // The analysis import of the same file, recording into the same `questions` list as read().
    // The default year matches the period of the generated files, which runs from 2026-01-01 to
    // 2026-12-31.
    LedgerImportOutput import(const QString& file, int year = 2026)
    {
        LedgerImportRequest req;
        req.file = file;
        req.clientText = QStringLiteral("07. Minta Kft. ~07");
        req.subjectYear = year;
        req.confirm = [this](const QString& q) {
            questions << q;
            return answer;
        };
        return ImportLedgerFile(req);
    }
};

// Replaces every occurrence of `from`. The check comes first because a missing marker would leave
// the bytes as they were, and the test would then run on an unaltered ledger. The bytes are taken
// by value, so the array stored by generated() does not change.
QByteArray replaced(QByteArray bytes, const QByteArray& from, const QByteArray& to)
{
    EXPECT_TRUE(bytes.contains(from)) << from.constData();
    return bytes.replace(from, to);
}

const char* const kCompany = "Minta Gyártó és Kereskedelmi Kft.";

} // namespace

// Each ledger is read by the import into one program folder and by the controller into another,
// and the two sets of tables are compared byte for byte.
TEST_F(ControllerLedgerTest, ReadsTheSameTablesAsTheImport)
{
    // Every generated file declares "utf-8" in lower case and holds lines the reader
    // skips (partners' tax numbers, exchange rates, cost centres).
    struct Case
    {
        const char* name;
        QByteArray file;
        int importYear;
    };
    // Both ends of the period move to 2019. The import accepts this file when it is given 2019 as
    // the subject year, and refuses it at the end of the test when it is given the default 2026.
    const QByteArray otherYear = replaced(replaced(generated(), "<KezdoDatum>2026-01-01", "<KezdoDatum>2019-01-01"),
                                          "<VegsoDatum>2026-12-31", "<VegsoDatum>2019-12-31");
    const Case cases[] = {
        {"as generated", generated(), 2026},
        {"faulty amounts and missing values", generated(QStringLiteral("amount,missing")), 2026},
        {"empty journal list", generated(QStringLiteral("emptylist")), 2026},
        {"two blocks", generated(QStringLiteral("secondblock")), 2026},
        {"another year", otherYear, 2019},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ledger is written to the fixture's own folder, outside both programs, so the
        // snapshots hold only what the readers produced.
        const QString file = write(c.file);
        Program analysis, controller;
        analysis.use();
        const LedgerImportOutput imported = import(file, c.importYear);
        ASSERT_EQ(int(imported.outcome), int(LedgerImportOutcome::Done)) << imported.message.toStdString();
        controller.use();
        // The import has put its own questions into the shared list, and they must go before the
        // controller's are counted.
        questions.clear();
        const ControllerReadOutput out = read(file);
        ASSERT_EQ(int(out.outcome), int(ControllerReadOutcome::Done)) << out.message.toStdString();
        // asked once for each block
        EXPECT_EQ(questions.size(), QByteArrayView(c.file).count("<XMLAdatok>"));

        const Snapshot tables = controller.readingTables();
        EXPECT_EQ(tables.size(), 20); // thirteen tables, seven index files
        EXPECT_EQ(tables, analysis.readingTables());
        // nothing but the reading's tables: no query tables, list or export file
        EXPECT_EQ(controller.snapshot().keys(), tables.keys());

        EXPECT_EQ(out.createdText, QStringLiteral("2027-01-31T08:15:00"));
        EXPECT_EQ(out.companyName, QString::fromUtf8(kCompany)); // decoded as UTF-8
        EXPECT_EQ(out.taxNumber, QStringLiteral("12345678-2-41"));
        EXPECT_EQ(out.tol, c.importYear == 2026 ? QStringLiteral("2026-01-01") : QStringLiteral("2019-01-01"));
        EXPECT_EQ(out.ig, c.importYear == 2026 ? QStringLiteral("2026-12-31") : QStringLiteral("2019-12-31"));
    }
    // the import asks for the subject year, the controller does not
    Program p;
    // An empty program folder, and the 2019 ledger with the import's default year of 2026.
    p.use();
    EXPECT_EQ(int(import(write(otherYear)).outcome), int(LedgerImportOutcome::RefusedYear));
}

// Fixes the exact wording of the question, the window caption and the status panel, then the
// handling of an empty company name and the conversion of stored days.
TEST_F(ControllerLedgerTest, QuestionCaptionAndStatusPanel)
{
    Program p;
    p.use();
    const ControllerReadOutput out = read(write(generated()));
    ASSERT_EQ(int(out.outcome), int(ControllerReadOutcome::Done));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QStringLiteral("A főkönyvi adatokat tartalmazó xml állomány tartalma:\r\n\r\n"
                                           "a cég megnevezése: ")
                                + QString::fromUtf8(kCompany)
                                + QStringLiteral("\r\n\r\nidőszak: 2026.01.01 - 2026.12.31\r\n\r\n"
                                                 "Indulhat az adatok feldolgozása ?"));
    EXPECT_EQ(ControllerLedger::caption(out.companyName, out.createdText),
              QStringLiteral("Főlap vezérlők müveletei | ") + QString::fromUtf8(kCompany)
                  + QStringLiteral(" (2027-01-31T08:15:00)"));
    // The blank at the end is part of the expected text.
    EXPECT_EQ(ControllerLedger::periodStatus(out.tol, out.ig),
              QStringLiteral("könyvelési időszak: 2026.01.01 - 2026.12.31 "));

    // an empty name shows none, whatever the reading before named
    questions.clear();
    // The element stays in place with nothing in it, so the reader meets an empty name and not a
    // missing line.
    const QByteArray noName = replaced(generated(), "<Nev>" + QByteArray(kCompany) + "</Nev>", "<Nev></Nev>");
    const ControllerReadOutput unnamed = read(write(noName));
    ASSERT_EQ(int(unnamed.outcome), int(ControllerReadOutcome::Done));
    EXPECT_EQ(unnamed.companyName, QString());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("a cég megnevezése: \r\n")));

    struct Day { const char* stored; const char* shown; };
    // A slash is accepted as a separator as well as a hyphen. A day that the calendar lacks (30
    // February), a month of one digit, a letter in the year and an empty text all give an empty
    // result.
    const Day days[] = {{"2026-01-01", "2026.01.01"}, {"2026/02/28", "2026.02.28"}, {"2026-02-30", ""},
                        {"2026-1-01", ""},            {"20x6-01-01", ""},           {"", ""}};
    for (const Day& d : days)
        EXPECT_EQ(ControllerLedger::dayText(QString::fromLatin1(d.stored)), QString::fromLatin1(d.shown)) << d.stored;
}

// Builds a program folder with an import and a controller reading in it, then lets readings end
// early in different ways. After each one the folder must be the same as before, byte for byte.
TEST_F(ControllerLedgerTest, EarlierTablesStayWhenAReadingDoesNotFinish)
{
    Program p;
    p.use();
    // an analysis import and then a controller reading of another ledger
    ASSERT_EQ(int(import(write(generated(QString(), 7), QStringLiteral("elso.xml"))).outcome),
              int(LedgerImportOutcome::Done));
    // Taken between the two readings, so that the controller's effect on the import's files can be
    // told apart from the import's own work.
    const Snapshot analysis = p.snapshot();
    ASSERT_EQ(int(read(write(generated())).outcome), int(ControllerReadOutcome::Done));
    const Snapshot before = p.snapshot();
    // the controller replaced the reading's tables only
    for (auto it = analysis.begin(); it != analysis.end(); ++it) {
        // Files outside Data/XML and those under Data/XML/Dorva must come through the controller's
        // reading unchanged.
        if (!it.key().startsWith(QStringLiteral("Data/XML/")) || it.key().startsWith(QStringLiteral("Data/XML/Dorva/"))) {
            EXPECT_EQ(before.value(it.key()), it.value()) << it.key().toStdString();
        }
    }
    // Seeds 7 and 1 give different ledgers. If this table were the same after both, the equalities
    // below would say nothing about whether the tables had been replaced.
    EXPECT_NE(before.value(QStringLiteral("Data/XML/fokarton.dbf")), analysis.value(QStringLiteral("Data/XML/fokarton.dbf")));

    // A third ledger, so that a reading which replaced the tables in spite of its outcome would
    // show up as a difference from `before`.
    const QByteArray other = generated(QString(), 9);
    struct Case
    {
        const char* name;
        // A function and not a finished result, so that each reading runs only when the loop
        // reaches it, after the questions have been cleared.
        std::function<ControllerReadOutput()> run;
        ControllerReadOutcome outcome;
        const char* message; // start of the message
        // 0 where the reading ends before the question, 1 where it ends by the answer or later.
        int asked;
    };
    const Case cases[] = {
        {"no",
         [&] {
             answer = false;
             auto out = read(write(other));
             // The fixture is shared by the cases, and "full disk" needs a Yes to get as far as
             // storing.
             answer = true;
             return out;
         },
         ControllerReadOutcome::Declined, "", 1},
        {"no file chosen", [&] { return read(QString()); }, ControllerReadOutcome::Missing,
         "A beolvasáshoz meg kell adni egy .xml fájlt...", 0},
        {"chosen file missing", [&] { return read(files.file(QStringLiteral("nincs.xml"))); },
         ControllerReadOutcome::Missing, "A beolvasáshoz meg kell adni egy .xml fájlt...", 0},
        {"third line", [&] { return read(write(replaced(other, "<XMLAdatok>", "<Valami>"))); },
         ControllerReadOutcome::RefusedStructure, "A kiválasztott xml állomány (főkönyvi adatok) nem felel meg", 0},
        {"first day no date",
         [&] { return read(write(replaced(other, "<KezdoDatum>2026-01-01", "<KezdoDatum>2026-13-01"))); },
         ControllerReadOutcome::Failed, "Az xml állományban a könyvelési időszak első napja nem dátum: „2026-13-01”", 0},
        {"last day no date",
         [&] { return read(write(replaced(other, "<VegsoDatum>2026-12-31", "<VegsoDatum>"))); },
         ControllerReadOutcome::Failed, "Az xml állományban a könyvelési időszak utolsó napja nem dátum", 0},
        {"full disk",
         [&] {
             // The hook lets the chunks numbered below 2 pass and throws from 2 on, so the failure
             // comes once storing is under way and not at its start.
             DbfFile::setBatchChunk(64, [](int chunk) {
                 if (chunk >= 2)
                     throw DbfError(QStringLiteral("Nincs hely az eszközön"), QStringLiteral("x.dbf"));
             });
             auto out = read(write(other));
             // The hook is set through a static call and stays in force until it is replaced, so
             // it is taken off here before anything else writes a table.
             DbfFile::setBatchChunk(0, {});
             return out;
         },
         ControllerReadOutcome::Failed, "A főkönyvi adatok tárolása nem sikerült: ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        questions.clear();
        const ControllerReadOutput out = c.run();
        EXPECT_EQ(int(out.outcome), int(c.outcome)) << out.message.toStdString();
        // An empty expected text means that the message must be empty. It can't go through the
        // startsWith() check, because every text starts with an empty one.
        if (*c.message)
            EXPECT_TRUE(out.message.startsWith(QString::fromUtf8(c.message))) << out.message.toStdString();
        else
            EXPECT_TRUE(out.message.isEmpty()) << out.message.toStdString();
        EXPECT_EQ(questions.size(), c.asked);
        // Equal snapshots mean equal file names as well as equal bytes, so a working file left
        // behind in the program folder fails here too.
        EXPECT_EQ(p.snapshot(), before);
    }

    // stopped from the progress display in the middle of the join
    ControllerReadRequest req;
    // No confirm callback is set, and the reading still gets as far as the second gauge: without
    // one it goes on unasked.
    req.file = write(other);
    std::vector<int> gauges;
    // The callback throws at the first report of gauge 2. This exception reaches the caller,
    // unlike the DbfError of the full disk, which the reading turns into a Failed outcome. The
    // tables must be kept in both situations.
    req.progress = [&](int gauge, qint64, qint64) {
        gauges.push_back(gauge);
        if (gauge == 2)
            throw std::runtime_error("megszakítva");
    };
    EXPECT_THROW(ReadControllerLedger(req), std::runtime_error);
    EXPECT_EQ(p.snapshot(), before);
    // front() on an empty vector is undefined, so the test has to stop here if no progress was
    // reported.
    ASSERT_FALSE(gauges.empty());
    EXPECT_EQ(gauges.front(), 1);
}

// Cuts a ledger at different depths and gives each piece to both readers. Each must fail, name the
// last line it read and leave the program folder as it was.
TEST_F(ControllerLedgerTest, CutOffFilesAreRefusedByBothReadersKeepingTheEarlierSet)
{
    Program p;
    p.use();
    ASSERT_EQ(int(import(write(generated(QString(), 7), QStringLiteral("elso.xml"))).outcome),
              int(LedgerImportOutcome::Done));
    ASSERT_EQ(int(read(write(generated(QString(), 8), QStringLiteral("masodik.xml"))).outcome),
              int(ControllerReadOutcome::Done));
    // The folder now holds an import with the controller's reading of another ledger over it,
    // which is the state that both readers have to preserve.
    const Snapshot before = p.snapshot();

    // The lines end in CR LF. Splitting at the LF leaves the CR on each line, which is why upTo()
    // adds one to its marker before searching.
    const QList<QByteArray> lines = generated().split('\n');
    const auto upTo = [&](const QByteArray& marker, int after) {
        const int at = int(lines.indexOf(marker + '\r'));
        EXPECT_GE(at, 0) << marker.constData();
        return lines.mid(0, at + after + 1).join('\n') + '\n';
    };
    struct Case
    {
        const char* name;
        QByteArray file;
        int asked;        // the question comes only when the file reaches past the company
        const char* last; // the last line read, as the message names it
    };
    // Here the generator does the cutting, inside the item list.
    const QByteArray items = generated(QStringLiteral("truncated"));
    const Case cases[] = {
        {"inside the fixed part, before the question", upTo("<Cim>", 2), 0, "<Telepules>Győr</Telepules>"},
        {"inside the fixed part, after the question", upTo("<Ellenorzes>", 3), 1, "<Szamlaszamok>"},
        {"inside a list", upTo("<Szamlaszamok>", 4), 1, "<Nev>"},
        {"inside the item list", items, 1, "<TetID>"},
        {"before the outer closing line", upTo("</FkTetelek>", 0), 1, "</FkTetelek>"},
        // the second block's company section is whole, so it is asked about as well
        {"two blocks, the second cut", generated(QStringLiteral("secondblock,truncated")), 2, "<TetID>"},
    };
    for (const Case& c : cases) {
        const QString file = write(c.file, QStringLiteral("csonka.xml"));
        // The import goes first and the controller second, in the same program folder. The
        // snapshot is compared after each, so a change can be traced to one reader.
        for (const bool controller : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (controller ? " (controller)" : " (import)"));
            questions.clear();
            QString message;
            if (controller) {
                const ControllerReadOutput out = read(file);
                EXPECT_EQ(int(out.outcome), int(ControllerReadOutcome::Failed));
                message = out.message;
            } else {
                const LedgerImportOutput out = import(file);
                EXPECT_EQ(int(out.outcome), int(LedgerImportOutcome::Failed));
                message = out.message;
            }
            EXPECT_TRUE(message.startsWith(QStringLiteral("A kiválasztott xml állomány (főkönyvi adatok) sérült")))
                << message.toStdString();
            // The last line follows "): " in the message. The expected text may be just its
            // beginning: "<Nev>" also matches a line that goes on with a name.
            EXPECT_TRUE(message.contains(QStringLiteral("): ") + QString::fromUtf8(c.last))) << message.toStdString();
            EXPECT_EQ(questions.size(), c.asked);
            EXPECT_EQ(p.snapshot(), before);
        }
    }
}

namespace {

// The file with the text of the first `tag` element after `after` replaced.
QByteArray withText(QByteArray bytes, const QByteArray& after, const QByteArray& tag, const QByteArray& text)
{
    // The tag is searched for only from `after` on, because the same tag occurs in several
    // sections. `open` is the first byte of the text: for "Nev" that is the tag's position plus 5,
    // its three letters and the two angle brackets. In a file of several blocks only the first
    // match changes.
    const qsizetype from = bytes.indexOf(after);
    EXPECT_GE(from, 0) << after.constData();
    const qsizetype open = bytes.indexOf("<" + tag + ">", from) + tag.size() + 2;
    const qsizetype close = bytes.indexOf("</" + tag + ">", open);
    return bytes.replace(open, close - open, text);
}

// The 1-based line of the first occurrence of `text`.
qint64 lineOf(const QByteArray& bytes, const QByteArray& text)
{
    // Counts the line feeds in front of the text and adds one, so a text on the first line gives 0
    // + 1 = 1.
    return QByteArrayView(bytes).first(bytes.indexOf(text)).count('\n') + 1;
}

// Both readers over one file, each asked through `answers` in turn (then Yes): what each
// ended with, the questions asked and how long the first question took to come.
struct BothReaders
{
    // What one reader ended with. `done` and `declined` are both false when the reading was
    // refused or failed, and `message` then tells why.
    struct Run
    {
        QString reader;
        bool done = false;
        bool declined = false;
        QString message;
        QStringList questions;
        // Stays at -1 when no question came, which is below any time limit, so a test has to check
        // the number of questions before it trusts this value.
        qint64 firstQuestionMs = -1;
        QString companyName, createdText; // as the windows show them after Done
    };
    // Left empty, every question is answered with Yes.
    QList<bool> answers;
    QList<Run> runs;

    // Runs the import and then the controller over the same file in the program folder currently
    // in use, so use() must have been called before. The second reader finds what the first one
    // left there.
    void run(const QString& file)
    {
        runs.clear();
        for (const char* reader : {"elemzés", "vezérlő"}) {
            Run r;
            r.reader = QString::fromUtf8(reader);
            QElapsedTimer clock;
            clock.start();
            // The question is recorded before the answer is looked up, so the first question takes
            // answers[0]. With {true, false} the second gets No, and a third would get Yes.
            auto ask = [&](const QString& q) {
                if (r.questions.isEmpty())
                    r.firstQuestionMs = clock.elapsed();
                r.questions << q;
                return r.questions.size() <= answers.size() ? answers[r.questions.size() - 1] : true;
            };
            if (r.reader == QStringLiteral("elemzés")) {
                // Unlike import() of the fixture, this request sets no subject year.
                LedgerImportRequest req;
                req.file = file;
                req.clientText = QStringLiteral("07. Minta Kft. ~07");
                req.confirm = ask;
                const LedgerImportOutput out = ImportLedgerFile(req);
                r.done = out.outcome == LedgerImportOutcome::Done;
                r.declined = out.outcome == LedgerImportOutcome::Declined;
                r.message = out.message;
                r.companyName = out.result.companyName;
                r.createdText = out.result.creationStamp;
            } else {
                ControllerReadRequest req;
                req.file = file;
                req.confirm = ask;
                const ControllerReadOutput out = ReadControllerLedger(req);
                r.done = out.outcome == ControllerReadOutcome::Done;
                r.declined = out.outcome == ControllerReadOutcome::Declined;
                r.message = out.message;
                r.companyName = out.companyName;
                r.createdText = out.createdText;
            }
            runs << r;
        }
    }
};

} // namespace

TEST_F(ControllerLedgerTest, EachBlockIsAskedAboutByBothReadersAndANoAtAnyBlockKeepsTheEarlierSet)
{
    // a second block of another company and period after the first
    const QByteArray second = withText(withText(withText(generated(QString(), 4), "<Cegadatok>", "Nev", "Második Bt."),
                                                "<Cegadatok>", "KezdoDatum", "2026-07-01"),
                                       "<Cegadatok>", "VegsoDatum", "2026-09-30");
    // Two complete ledgers one after the other make a file of two blocks.
    const QString file = write(generated(QString(), 3) + second);
    struct Case
    {
        const char* name;
        QList<bool> answers;
        int asked;
        bool done;
    };
    const Case cases[] = {
        {"yes to both", {true, true}, 2, true},
        {"no at the second", {true, false}, 2, false},
        {"no at the first", {false}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh program, because the Yes case replaces the tables and the next
        // case needs the earlier set again.
        Program p;
        p.use();
        ASSERT_EQ(int(import(write(generated(QString(), 7), QStringLiteral("elso.xml"))).outcome),
                  int(LedgerImportOutcome::Done));
        const Snapshot before = p.snapshot();
        BothReaders both;
        both.answers = c.answers;
        both.run(file);
        for (const BothReaders::Run& r : both.runs) {
            SCOPED_TRACE(r.reader.toStdString());
            // An assertion and not an expectation, because the lines below index into the list.
            ASSERT_EQ(r.questions.size(), c.asked);
            EXPECT_TRUE(r.questions[0].contains(QStringLiteral("a cég megnevezése: ") + QString::fromUtf8(kCompany)));
            EXPECT_TRUE(r.questions[0].contains(QStringLiteral("időszak: 2026.01.01 - 2026.12.31")));
            if (c.asked == 2) {
                EXPECT_TRUE(r.questions[1].contains(QStringLiteral("a cég megnevezése: Második Bt.\r\n")));
                EXPECT_TRUE(r.questions[1].contains(QStringLiteral("időszak: 2026.07.01 - 2026.09.30")));
            }
            EXPECT_EQ(r.done, c.done) << r.message.toStdString();
            // A No ends as Declined with an empty message. It is not reported as a failure, even
            // at the second block, when the first has already been accepted.
            EXPECT_EQ(r.declined, !c.done);
            EXPECT_TRUE(r.message.isEmpty()) << r.message.toStdString();
            // Both readers have run by the time this is compared, so an equal snapshot speaks for
            // the two of them together.
            if (!c.done) {
                EXPECT_EQ(p.snapshot(), before);
            }
        }
    }
}

// Neither reader hands on one block's company name with another block's tax number.
TEST_F(ControllerLedgerTest, BothReadersPairANameWithTheTaxNumberOfItsOwnBlock)
{
    using Block = QPair<QByteArray, QByteArray>; // name, tax number
    const struct
    {
        const char* name;
        QList<Block> blocks;
        // Both are indexes into `blocks`, and -1 stands for no named block. With three blocks of
        // which the third has no name, they are 2 and 1.
        int last, named; // the last block, and the last that names its company
    } cases[] = {
        {"the last block named", {{"Példa Kft.", "12345678-2-08"}, {"Második Bt.", "87654321-1-42"}}, 1, 1},
        {"the last block unnamed",
         {{"Példa Kft.", "12345678-2-08"}, {"Második Bt.", "87654321-1-42"}, {"", "11223344-2-13"}}, 2, 1},
        {"no block named", {{"", "11223344-2-13"}, {"", "55555555-5-55"}}, 1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray file;
        // The blocks get the seeds 3, 4 and so on, so they differ in their contents as well as in
        // name and tax number.
        for (int k = 0; k < c.blocks.size(); ++k)
            file += withText(withText(generated(QString(), 3 + k), "<Cegadatok>", "Nev", c.blocks[k].first),
                             "<Cegadatok>", "Adoszam", c.blocks[k].second);
        const QString path = write(file);
        auto pair = [](const Block& b) { return qMakePair(QString::fromUtf8(b.first), QString::fromUtf8(b.second)); };
        // The name and the tax number have to come from the same block. In the second case the
        // pair is "Második Bt." with 87654321-1-42, and not with 11223344-2-13 from the unnamed
        // block after it.
        const QPair<QString, QString> named = c.named < 0 ? QPair<QString, QString>() : pair(c.blocks[c.named]);
        Program p;
        p.use();
        const LedgerImportOutput imported = import(path);
        ASSERT_EQ(int(imported.outcome), int(LedgerImportOutcome::Done)) << imported.message.toStdString();
        const LedgerImportResult& r = imported.result;
        // The import reports two pairs: the last block's as it stands, even with an empty name,
        // and the last pair that has a name. The controller reports just the second kind.
        EXPECT_EQ(qMakePair(r.companyName, r.taxNumber), pair(c.blocks[c.last]));
        EXPECT_EQ(qMakePair(r.namedCompanyName, r.namedTaxNumber), named);
        const ControllerReadOutput out = read(path);
        ASSERT_EQ(int(out.outcome), int(ControllerReadOutcome::Done)) << out.message.toStdString();
        EXPECT_EQ(qMakePair(out.companyName, out.taxNumber), named);
    }
}

// The controller's header names only the file just read: after a file of one company, a
// file whose blocks name none gives neither a name nor a tax number, and its question names
// no company, as the analysis import's question and summary name none for the same file.
TEST_F(ControllerLedgerTest, AFileThatNamesNoCompanyGivesNoNameNorTaxNumberAfterOneThatDoes)
{
    // The ampersand stands bare in the file, not written as an entity, and the name is expected
    // back unchanged.
    const QByteArray example = "Példa Kereskedelmi & Szolgáltató Kft.";
    // One ledger whose company section carries the given name and tax number.
    auto block = [](int seed, const QByteArray& name, const QByteArray& tax) {
        return withText(withText(generated(QString(), seed), "<Cegadatok>", "Nev", name), "<Cegadatok>", "Adoszam", tax);
    };
    const QString first = write(block(3, example, "12345678-2-08"), QStringLiteral("pelda.xml"));
    const struct
    {
        const char* name;
        QByteArray file;
        int blocks;
    } cases[] = {
        {"one block with an empty name", block(4, "", "55555555-5-55"), 1},
        {"a name of blanks", block(4, "   ", "55555555-5-55"), 1},
        {"two blocks, neither named", block(4, "", "55555555-5-55") + block(5, "", "66666666-6-66"), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Program p;
        p.use();
        questions.clear();
        // A named company is read first in the same process and program folder, so anything
        // carried over into the next reading would show.
        const ControllerReadOutput before = read(first);
        ASSERT_EQ(int(before.outcome), int(ControllerReadOutcome::Done)) << before.message.toStdString();
        EXPECT_EQ(qMakePair(before.companyName, before.taxNumber),
                  qMakePair(QString::fromUtf8(example), QStringLiteral("12345678-2-08")));

        const QString second = write(c.file, QStringLiteral("nevtelen.xml"));
        BothReaders both;
        both.run(second);
        for (const BothReaders::Run& r : both.runs) {
            SCOPED_TRACE(r.reader.toStdString());
            ASSERT_TRUE(r.done) << r.message.toStdString();
            EXPECT_EQ(r.companyName, QString());
            ASSERT_EQ(r.questions.size(), c.blocks);
            // Every block is asked about, and each question has to show an empty name. A name of
            // blanks counts as empty as well.
            for (const QString& q : r.questions) {
                EXPECT_TRUE(q.contains(QStringLiteral("a cég megnevezése: \r\n"))) << q.toStdString();
                EXPECT_FALSE(q.contains(QStringLiteral("Példa"))) << q.toStdString();
            }
        }
        // Read once more through the fixture, because BothReaders keeps the company name but not
        // the tax number.
        const ControllerReadOutput out = read(second);
        ASSERT_EQ(int(out.outcome), int(ControllerReadOutcome::Done)) << out.message.toStdString();
        EXPECT_EQ(qMakePair(out.companyName, out.taxNumber), qMakePair(QString(), QString()));
    }
}

TEST_F(ControllerLedgerTest, ACountThatIsNoWholeNumberIsRefusedByBothReadersKeepingTheEarlierSet)
{
    const QByteArray ok = generated(QString(), 5);
    const struct
    {
        const char* tag;
        QByteArray text;
        // The text as the message quotes it. "12.0" is refused although its value is whole, and
        // 99999999999 is beyond the largest 32-bit integer, 2147483647. The text of ten million
        // digits is quoted as its first 11 characters and an ellipsis.
        const char* shown;
    } cases[] = {
        {"Naplok", "8 db", "8 db"},
        {"Idoszakok", "12.0", "12.0"},
        {"Partnerek", "", ""},
        {"FkBizonylatok", "-", "-"},
        {"FkTetelek", "99999999999", "99999999999"},
        // a huge text is shown as far as a count could be
        {"Rogzitok", QByteArray(10 * 1024 * 1024, '9') + "x", "99999999999…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        Program p;
        p.use();
        ASSERT_EQ(int(import(write(generated(QString(), 7), QStringLiteral("elso.xml"))).outcome),
                  int(LedgerImportOutcome::Done));
        const Snapshot before = p.snapshot();
        // Searched from <Ellenorzes> on, so that the count in the checking section is the one
        // altered.
        const QByteArray bytes = withText(ok, "<Ellenorzes>", c.tag, c.text);
        const QString message =
            QStringLiteral("A kiválasztott xml állomány (főkönyvi adatok) hibás: az ellenőrző adatok <%1> sorában "
                           "(%2. sor) nem egész szám áll.\r\n\r\nA sor szövege: „%3”\r\n\r\n"
                           "A korábbi adatok változatlanok maradtak.")
                .arg(QString::fromLatin1(c.tag))
                .arg(lineOf(bytes, "<" + QByteArray(c.tag) + ">" + c.text.left(20)))
                .arg(QString::fromUtf8(c.shown));
        BothReaders both;
        both.run(write(bytes));
        for (const BothReaders::Run& r : both.runs) {
            SCOPED_TRACE(r.reader.toStdString());
            // Neither Done nor Declined: the user did agree, and the reading then stopped by
            // itself.
            EXPECT_FALSE(r.done);
            EXPECT_FALSE(r.declined);
            EXPECT_EQ(r.questions.size(), 1); // the counts come after the question
            EXPECT_EQ(r.message, message);
            EXPECT_EQ(p.snapshot(), before);
        }
    }
}

// Puts texts of 10 MB and more into names and the creation stamp. Both readers must finish, ask
// without delay and show and store no more than the fields hold.
TEST_F(ControllerLedgerTest, HugeNamesAreCutToTheirFieldsAndTheQuestionComesAtOnce)
{
    const QByteArray ok = generated(QString(), 6);
    // The phrase has 11 characters but takes 13 bytes, as two of its letters need two bytes each
    // in UTF-8. A cut by bytes and a cut by characters therefore give different names.
    const QByteArray giant = QByteArray("Óriás Kft. ").repeated(20 * 1024 * 1024 / 12);
    const QByteArray large = QByteArray("Nagy Név ").repeated(10 * 1024 * 1024 / 10);
    const struct
    {
        const char* name;
        QByteArray bytes;
        // For the giant name this is 100 characters: nine whole phrases make 99, and the "Ó" of
        // the tenth is the last. trimmed() takes nothing off here, but it would if the cut fell on
        // a blank.
        QString company; // as shown: the field's width
        QString created;
    } cases[] = {
        {"20 MB company name", withText(ok, "<Cegadatok>", "Nev", giant),
         QString::fromUtf8(giant).left(100).trimmed(), QStringLiteral("2027-01-31T08:15:00")},
        {"10 MB partner and journal names",
         withText(withText(ok, "<Kod>P0</Kod>", "Nev", large), "<Kod>BA</Kod>", "Nev", large),
         QString::fromUtf8(kCompany), QStringLiteral("2027-01-31T08:15:00")},
        {"10 MB creation stamp", withText(ok, "<XMLAdatok>", "Letrehozva", "2027-01-31T08:15:00" + large),
         QString::fromUtf8(kCompany), QStringLiteral("2027-01-31T08:15:00")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Program p;
        p.use();
        BothReaders both;
        both.run(write(c.bytes));
        for (const BothReaders::Run& r : both.runs) {
            SCOPED_TRACE(r.reader.toStdString());
            ASSERT_TRUE(r.done) << r.message.toStdString();
            // Checked before the time limit, since firstQuestionMs is -1 without a question and
            // would pass it.
            ASSERT_EQ(r.questions.size(), 1);
            // a 10 MB name once kept the question away for 82 s
            EXPECT_LT(r.firstQuestionMs, 1000);
            EXPECT_TRUE(r.questions[0].contains(QStringLiteral("a cég megnevezése: ") + c.company + QStringLiteral("\r\n")));
            // Bounds the whole question, so a giant text can't get into it by some other part than
            // the name.
            EXPECT_LT(r.questions[0].size(), 600);
            EXPECT_EQ(r.companyName, c.company);
            EXPECT_EQ(r.createdText, c.created);
            EXPECT_EQ(ControllerLedger::caption(r.companyName, r.createdText),
                      QStringLiteral("Főlap vezérlők müveletei | ") + c.company + QStringLiteral(" (") + c.created
                          + QStringLiteral(")"));
        }
        // the stored names keep their fields' widths
        DbfTable t;
        // Each table with the width of its `nev` field in characters. The files are what the
        // controller left, as it runs last.
        const std::pair<const char*, int> widths[] = {{"Cegadatok.dbf", 100}, {"Partnerek.dbf", 50}, {"Naplok.dbf", 20}};
        for (auto [table, width] : widths) {
            t.setTableName(p.dir.file(QStringLiteral("Data/XML/") + QLatin1String(table)));
            t.open();
            for (t.first(); !t.eof(); t.next())
                EXPECT_LE(t.fieldByName(QStringLiteral("nev")).asString().size(), width);
            // The same table object goes on to the next file, so it is closed before it gets
            // another name.
            t.close();
        }
    }
}

// Reads a new ledger while a store holds a table of the earlier one open, and checks that the
// store ends up open on the new tables, with their indexes chosen.
TEST_F(ControllerLedgerTest, NewTablesAreOpenInTheStore)
{
    Program p;
    p.use();
    // An earlier set has to exist, or the store would have no table to open.
    ASSERT_EQ(int(read(write(generated(QString(), 4))).outcome), int(ControllerReadOutcome::Done));
    Tdm store;
    LedgerTables::pointComponents(store);
    store.tblFokarton->open(); // held on the earlier set
    ControllerReadRequest req;
    req.file = write(generated());
    req.store = &store;
    // Each report overwrites the one before it for its gauge, so after the reading the map holds
    // the final position and maximum of each.
    std::map<int, std::pair<qint64, qint64>> lastOf;
    req.progress = [&](int gauge, qint64 position, qint64 maximum) { lastOf[gauge] = {position, maximum}; };
    const ControllerReadOutput out = ReadControllerLedger(req);
    ASSERT_EQ(int(out.outcome), int(ControllerReadOutcome::Done)) << out.message.toStdString();

    // Opened apart from the store, to have a count of the new ledger's items that does not depend
    // on the store's tables.
    DbfTable items;
    items.setTableName(AppPaths::path(QStringLiteral("Data\\XML\\Tetelek.dbf")));
    items.open();
    ASSERT_TRUE(store.tblFokarton->active());
    // fokarton holds one row for each item, so an equal count shows that the store no longer
    // stands on the earlier ledger.
    EXPECT_EQ(store.tblFokarton->recordCount(), items.recordCount());
    // Without this, two empty tables would satisfy the comparison above.
    EXPECT_GT(items.recordCount(), 0);
    for (DbfTable* t : {store.tblNaplok, store.tblIdoszakok, store.tblSzamlaszamok, store.tblPartnerek,
                        store.tblRogzitok}) {
        EXPECT_TRUE(t->active());
        EXPECT_EQ(t->indexName(), QStringLiteral("i_kod"));
    }
    EXPECT_EQ(store.tblBizonylatok->indexName(), QStringLiteral("i_bizid"));
    EXPECT_TRUE(store.tblCegadatok->active());
    EXPECT_EQ(store.tblCegadatok->fieldByName("tol").asString(), out.tol);
    // the two gauges end full
    EXPECT_EQ(lastOf[1], std::make_pair(qint64(10), qint64(10)));
    // The second gauge runs over the items, so its maximum is their number.
    EXPECT_EQ(lastOf[2], std::make_pair(qint64(items.recordCount()), qint64(items.recordCount())));
    // count() and not lastOf[3], which would itself add the entry it looks for.
    EXPECT_EQ(lastOf.count(3), 0u);
    // The store lets go of its files before readingTables() reads their bytes below.
    for (DbfTable* t : store.tables())
        t->close();

    // two readings in a row leave what one reading of the second file leaves
    Program fresh;
    // This moves the program folder away from `p`, but p.readingTables() still works, as a
    // snapshot goes by the object's own `dir`.
    fresh.use();
    ASSERT_EQ(int(read(write(generated())).outcome), int(ControllerReadOutcome::Done));
    EXPECT_EQ(fresh.readingTables(), p.readingTables());
}

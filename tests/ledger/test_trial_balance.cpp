// The itemised trial balance: the lines "lista.dbf" gets from a small imported ledger, the
// printed report, and the page of the ledger window that runs it.
#include "common/PaperJobs.h"
#include "common/ProgramFolder.h"
#include "common/ScriptedDialogs.h"
#include "common/TempDir.h"
#include "TrialBalanceLedger.h"
#include "core/Formats.h"
#include "core/uDM.h"
#include "ledger/LedgerImport.h"
#include "ledger/LedgerTables.h"
#include "ledger/TrialBalance.h"
#include "ledger/TrialBalanceReport.h"
#include "ledger/uFokarton.h"
#include "platform/dbf/DbfTable.h"
#include "platform/dbf/IndexCatalogue.h"
#include "platform/shell/Printers.h"
#include "workspace/uMain.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Writes the bytes as a file in the caller's temporary folder and imports it with a fixed client
// text: a label, 200 spaces and a "~03" tail. The outcome isn't checked here, so a caller that
// needs a good import must look at it itself.
LedgerImportOutput importInto(const TempDir& files, const QString& name, const QByteArray& bytes)
{
    LedgerImportRequest req;
    req.file = files.write(name, bytes);
    req.clientText = QStringLiteral("03. Alfa Kft.") + QString(200, ' ') + QStringLiteral("~03");
    return ImportLedgerFile(req);
}

// A line as "account|name|J|NYITO|TARTOZIK|KOVETEL|EGYENLEG|EJ|ZARO|ZJ|ZARO_T|ZARO_K",
// an empty field empty, amounts in fillér.
QString row(const TrialBalanceLine& l)
{
    // The flag decides whether a number appears, not its value, so "no amount" and "an amount of
    // 0" stay apart in the expected texts.
    auto v = [](bool has, qint64 value) { return has ? QString::number(value) : QString(); };
    // The closing amount is printed without a flag: account 384 with 50000 on both sides has an
    // empty balance field but a closing "0".
    return QStringList{l.account, l.name, l.side, v(l.hasOpening, l.opening), v(l.hasDebit, l.debit),
                       v(l.hasCredit, l.credit), v(l.hasBalance, l.balance), l.balanceSide,
                       QString::number(l.closing), l.closingSide, v(l.hasClosingDebit, l.closingDebit),
                       v(l.hasClosingCredit, l.closingCredit)}
        .join('|');
}

// Keeps the order of the lines, so a comparison with an expected list checks the sorting as well
// as the contents.
QStringList rows(const QList<TrialBalanceLine>& lines)
{
    QStringList out;
    for (const TrialBalanceLine& l : lines)
        out << row(l);
    return out;
}

// The "-layout" switch keeps the columns of a printed line on one line of text, which lets the
// tests cut out a footer by its label. If the tool is missing the result is just empty, so callers
// look for it first and skip.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}


const QStringList kAllClasses = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};

} // namespace

// Each test gets its own fixture, hence its own program folder with a newly imported ledger.
// Within one test the folder is shared by all runs: a later run finds the tables an earlier one
// left there.
class TrialBalanceRun : public ::testing::Test
{
protected:
    // The members are constructed before this body runs, so the program folder is in place when
    // the import starts. A constructor can't use the ASSERT macros, so a failed import is reported
    // and the test still goes on.
    TrialBalanceRun()
    {
        const LedgerImportOutput out = importInto(files, QStringLiteral("a.xml"), ledger(kItems));
        EXPECT_EQ(out.outcome, LedgerImportOutcome::Done) << out.message.toStdString();
        periods = out.lists.periods;
    }
    // Builds the trial balance, then reads the lines back from the table and not from the build
    // itself. The reading happens whatever the outcome was, so after a refused run the result is
    // what the previous run stored.
    QList<TrialBalanceLine> run(const QStringList& periodEntries, const QStringList& classes,
                                TrialBalance::Outcome expected = TrialBalance::Outcome::Done)
    {
        TrialBalance::Request req;
        req.periodEntries = periodEntries;
        req.classDigits = classes;
        // Statements pile up over all runs of a test; one that counts them after a second run has
        // to clear the list first.
        req.queryRun = [this](const QString& sql) { queries << sql; };
        EXPECT_EQ(TrialBalance::build(req), expected);
        DbfTable lista;
        return TrialBalance::readLines(lista);
    }

    ProgramFolder program;
    TempDir files;
    QStringList periods;
    QStringList queries;
};

// All cases run one after another in the same folder, so each also shows that a run replaces the
// lines of the one before. The last two expect no lines and would fail if older ones stayed.
TEST_F(TrialBalanceRun, LinesForTheChosenPeriodsAndClasses)
{
    // Fatal on purpose, because the cases below index into this list.
    ASSERT_EQ(periods, (QStringList{" 00. Nyitó", " 01. Január", " 02. Február"}));
    // Amounts are in fillér. Account 311 has 175000 debit less 50000 credit, so 125000 T; without
    // the opening period its debit drops to 75000 and the balance to 25000 T. The 100000 between
    // them is the opening item amount, matched by 40000 on 454 and 60000 on 491. Credit closings
    // are negative in ZARO and positive in ZARO_K.
    const struct
    {
        const char* name;
        QStringList periods;
        QStringList classes;
        QStringList lines;
    } cases[] = {
        {"every period (none ticked), every class", {}, kAllClasses,
         {"311|Vevők|T||175000|50000|125000|T|125000|T|125000|",
          // Ten characters kept: the two accounts stay apart.
          "3110000101|Vevő egy|T||7000||7000|T|7000|T|7000|",
          "3110000102|Vevő kettő|T||3000||3000|T|3000|T|3000|",
          // Equal turnover: no balance, no closing side, a closing amount of 0 in the debit column.
          "384|Bank|T||50000|50000|||0||0|",
          "454|Szállítók|K|||40000|40000|K|-40000|K||40000",
          // The opening account carries the whole opening amount with its side, no turnover.
          "491|Nyitómérleg számla|K|-60000|||||-60000|K||60000",
          "911|Árbevétel|K|||35000|35000|K|-35000|K||35000"}},
        {"January and February, classes 3 and 9", {periods[1], periods[2]}, {"3", "9"},
         {"311|Vevők|T||75000|50000|25000|T|25000|T|25000|",
          "3110000101|Vevő egy|T||7000||7000|T|7000|T|7000|",
          "3110000102|Vevő kettő|T||3000||3000|T|3000|T|3000|",
          "384|Bank|T||50000|50000|||0||0|",
          "911|Árbevétel|K|||35000|35000|K|-35000|K||35000"}},
        {"the opening period, class 4", {periods[0]}, {"4"},
         {"454|Szállítók|K|||40000|40000|K|-40000|K||40000",
          "491|Nyitómérleg számla|K|-60000|||||-60000|K||60000"}},
        {"a class with no items", {}, {"6"}, {}},
        {"a period entry without a dot matches nothing", {" 01 Január"}, kAllClasses, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rows(run(c.periods, c.classes)), c.lines);
    }
}

// Compares the statements character by character, then looks at the two working tables that the
// run fills on the way to "lista.dbf".
TEST_F(TrialBalanceRun, TheQueriesAsTheyRun)
{
    // The code is the trimmed text before the dot, padded to ten characters: "01" gets eight
    // spaces and "0'9" seven, as the padding counts the code before its quote is doubled. The
    // invented period has no items, so only January adds rows.
    run({periods[1], " 0'9. Kitalált"}, {"3", "9"});
    const QString fokarton = program.file(QStringLiteral("Data\\XML\\fokarton.dbf"));
    const QString fokartd3 = program.file(QStringLiteral("Data\\fokartd3.dbf"));
    ASSERT_EQ(queries.size(), 2);
    // A quote in a code is doubled, so the statement stays whole.
    EXPECT_EQ(queries[0],
              "SELECT * FROM '" + fokarton + "' WHERE (IDOSZ_AZ = '01        ' or IDOSZ_AZ = '0''9       ' ) AND "
              "((SUBSTRING(TSZAMLA FROM 1 FOR 1) = '3') or (SUBSTRING(KSZAMLA FROM 1 FOR 1) = '3') or "
              "(SUBSTRING(TSZAMLA FROM 1 FOR 1) = '9') or (SUBSTRING(KSZAMLA FROM 1 FOR 1) = '9') )");
    // The first statement takes an item when either of its accounts is in a chosen class, so the
    // other side may belong to a class nobody asked for. Once the sides are separate rows, this
    // second one keeps only those whose own account fits.
    EXPECT_EQ(queries[1],
              "SELECT * FROM '" + fokartd3 + "' WHERE ((SUBSTRING(FOKSZAMLA FROM 1 FOR 1) = '3') or "
              "(SUBSTRING(FOKSZAMLA FROM 1 FOR 1) = '3') or (SUBSTRING(FOKSZAMLA FROM 1 FOR 1) = '9') or "
              "(SUBSTRING(FOKSZAMLA FROM 1 FOR 1) = '9') )");
    // One row per item of January in "fokart3.dbf", two per item in "fokartd3.dbf".
    DbfTable three, sides;
    three.setTableName(program.file(QStringLiteral("Data\\fokart3.dbf")));
    sides.setTableName(fokartd3);
    three.open();
    sides.open();
    EXPECT_EQ(three.recordCount(), 2);
    EXPECT_EQ(sides.recordCount(), 4);
    // The debit row of an item comes before its credit row: the first January item is 250,00 with
    // 311 on the T side and 911 on the K side.
    sides.first();
    EXPECT_EQ(sides.fieldByName("FOKSZAMLA").asString(), "311");
    EXPECT_EQ(sides.fieldByName("JELLEG").asString(), "T");
    EXPECT_EQ(sides.fieldByName("OSSZEG").asHundredths(), 25000);
    sides.next();
    EXPECT_EQ(sides.fieldByName("FOKSZAMLA").asString(), "911");
    EXPECT_EQ(sides.fieldByName("JELLEG").asString(), "K");
}

// With no class chosen the build must stop before any statement runs. The class 3 lines of the
// first run serve as the mark: if they come back unchanged, the table wasn't emptied or rebuilt.
TEST_F(TrialBalanceRun, NoClassRunsNothingAndLeavesTheTablesAsTheyWere)
{
    const QStringList before = rows(run({}, {"3"}));
    ASSERT_FALSE(before.isEmpty());
    // The first run has recorded its own statements, which would hide whether the second one ran
    // any.
    queries.clear();
    EXPECT_EQ(rows(run({}, {}, TrialBalance::Outcome::NoClass)), before);
    EXPECT_TRUE(queries.isEmpty());
}

TEST_F(TrialBalanceRun, ANarrowerListaFromAnOlderLayoutIsMadeAnew)
{
    LedgerTables::Table old = LedgerTables::byComponent(QStringLiteral("tblLista"));
    // Eight characters would cut both 3110000101 and 3110000102 to "31100001", so the two
    // customers could no longer be told apart. The run has to replace this table, not fill it.
    old.fields[0].length = 8;
    LedgerTables::create(old, program.file(QStringLiteral("lista.dbf")));
    const QStringList lines = rows(run({}, {"3"}));
    EXPECT_TRUE(lines.contains("3110000101|Vevő egy|T||7000||7000|T|7000|T|7000|"));
    EXPECT_TRUE(lines.contains("3110000102|Vevő kettő|T||3000||3000|T|3000|T|3000|"));
}

// Each case puts a different unusable "lista.dbf" or index in place and runs again. The lines must
// equal those of an undisturbed run, and the table and index on disk must have the expected layout
// once more, which also gives the next case a good start.
TEST_F(TrialBalanceRun, AListaOfAnyOtherLayoutIsMadeAnew)
{
    const QStringList expected = rows(run({}, {"3"}));
    ASSERT_FALSE(expected.isEmpty());
    const LedgerTables::Table good = LedgerTables::byComponent(QStringLiteral("tblLista"));
    const QString path = program.file(QStringLiteral("lista.dbf"));
    const QString index = program.file(QStringLiteral("lista.mdx"));
    // Looks fields up by name, so the cases don't depend on their position. A function that
    // returns a value can't use the fatal macros; an unknown name is therefore reported as a
    // failure and index 0 returned to keep the access in range.
    auto field = [&](const char* name) -> qsizetype {
        for (qsizetype i = 0; i < good.fields.size(); ++i)
            if (good.fields[i].name == QLatin1String(name))
                return i;
        ADD_FAILURE() << name;
        return 0;
    };
    // Returns an action and writes nothing yet; the table is made only when the loop calls it. The
    // change is captured by copy because the parameter refers to a temporary that is gone by then,
    // while the path and the good layout outlive the loop. It alters a copy of the field list, so
    // the cases don't affect each other.
    auto layout = [&](const std::function<void(QList<FieldDef>&)>& change) {
        return [&, change] {
            QList<FieldDef> fields = good.fields;
            change(fields);
            DbfTable::createTable(path, fields, good.tags);
        };
    };
    // File name and content are captured by value for the same reason: the content is often a
    // temporary. Only the table file is overwritten, so the index of the last good run stays
    // beside it.
    auto bytes = [&](const QString& file, const QByteArray& content) {
        return [file, content] {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(content);
        };
    };
    // Taken from the good table before any case spoils it. In a dBASE file the field descriptors
    // follow the first 32 bytes, so a file of just these announces a table but has no fields.
    QByteArray header;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        header = f.read(32);
    }
    // The cases cover one property of the layout at a time: number of fields, length, decimals,
    // type and order. The swapped case has the right fields in the wrong places, and in the last
    // one the table is right and only the index key differs, so comparing field names alone
    // wouldn't be enough.
    const struct
    {
        const char* name;
        std::function<void()> stale;
    } cases[] = {
        {"a field missing", layout([&](QList<FieldDef>& f) { f.removeAt(field("NYITO_J")); })},
        {"a field more", layout([](QList<FieldDef>& f) { f.append({"MEGJEGYZES", FieldType::Character, 20, 0}); })},
        {"a narrower amount", layout([&](QList<FieldDef>& f) { f[field("TARTOZIK")].length = 9; })},
        {"other decimals", layout([&](QList<FieldDef>& f) { f[field("KOVETEL")].decimals = 0; })},
        {"a numeric name field",
         layout([&](QList<FieldDef>& f) { f[field("MEGNEVEZES")] = {"MEGNEVEZES", FieldType::Numeric, 17, 2}; })},
        {"the fields in another order", layout([](QList<FieldDef>& f) { f.swapItemsAt(1, 2); })},
        {"garbage", bytes(path, QByteArray("Ez nem tabla, csak szoveg.\r\n").repeated(40))},
        {"only the start of a header", bytes(path, header)},
        {"no bytes at all", bytes(path, QByteArray())},
        {"an index on another field",
         [&] { DbfTable::createTable(path, good.fields, {IndexDef::fromExpression("iSZAMLASZAM", "MEGNEVEZES")}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.stale();
        EXPECT_EQ(rows(run({}, {"3"})), expected);
        // Opened afresh to read the layout from the file itself, and closed again before the next
        // case overwrites it.
        DbfTable t;
        t.setTableName(path);
        t.open();
        QList<FieldDef> have;
        for (int i = 0; i < t.fieldCount(); ++i)
            have.append({t.field(i).fieldName(), t.field(i).type(), t.field(i).size(), t.field(i).decimals()});
        t.close();
        // Must be fatal, since the loop below uses one index for both lists.
        ASSERT_EQ(have.size(), good.fields.size());
        for (qsizetype i = 0; i < have.size(); ++i) {
            EXPECT_EQ(have[i].name, good.fields[i].name);
            EXPECT_EQ(have[i].type, good.fields[i].type);
            EXPECT_EQ(have[i].length, good.fields[i].length);
            EXPECT_EQ(have[i].decimals, good.fields[i].decimals);
        }
        // The index is checked on its own, because a correct table says nothing about the key it
        // is sorted by.
        const auto tags = IndexCatalogue::read(index);
        ASSERT_TRUE(tags.has_value());
        ASSERT_EQ(tags->size(), 1);
        EXPECT_EQ(tags->first().fields, QStringList{"SZAMLASZAM"});
    }
}

// Adds up signed closing amounts, debit positive and credit negative. For classes 4 and 9 that is
// -60000 + 0 - 75000 = -135000, where an unsigned turnover difference would give 15000. With every
// class chosen the two sides of the ledger cancel out, and a sum of 0 has no side letter.
TEST_F(TrialBalanceRun, TheSummaryClosingIsTheLinesClosingAmountsAddedUp)
{
    // Classes 4 and 9: an opening credit and credit turnover only, so the closing sum is a
    // credit that differs from the opening sum plus the turnover difference taken unsigned.
    const struct
    {
        QStringList classes;
        qint64 closing;
        const char* side;
    } cases[] = {{{"4", "9"}, -135000, "K"}, {{"3"}, 135000, "T"}, {kAllClasses, 0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.classes.join(",").toStdString());
        TrialBalanceSums sums;
        for (const TrialBalanceLine& l : run({}, c.classes))
            sums.add(l);
        EXPECT_EQ(sums.closing, c.closing);
        EXPECT_EQ(sums.closing, sums.opening + sums.debit - sums.credit);
        EXPECT_EQ(sums.closingSide(), c.side);
    }
}

// Follows the lines of a real run to the printed page and reads the text back from the resulting
// PDF.
TEST_F(TrialBalanceRun, TheReportOnPaper)
{
    PaperJobs jobs;
    ScriptedDialogs dialogs;
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext missing";
    TrialBalanceReportData data;
    data.companyName = QStringLiteral("Minta Kft.");
    data.headerText = QStringLiteral("2026. év, Alfa Kft.");
    data.printDate = QDate(2027, 2, 3);
    // These classes give accounts 454, 491 and 911, which is enough for two classes and the groups
    // 45, 49 and 91, formed from the first two digits of the account.
    data.lines = run({}, {"4", "9"});
    ASSERT_TRUE(TrialBalanceReport::printOnPaper(data, nullptr));
    // Exactly one print job is expected, and the check is fatal because its file is opened next.
    ASSERT_EQ(jobs.files.size(), 1);
    const QString text = pdfText(jobs.files[0]);
    for (const char* expected :
         {"Minta Kft.", "Kestro", "2026. év, Alfa Kft.", "2027.02.03.", "1. oldal", "Szla.sz.", "megnevezés",
          "Nyitó", "Tartozik", "Követel", "Egyenleg", "Záró", "Nyitómérleg számla",
          "45 számla csoport összesen:", "4 számla osztály összesen:", "91 számla csoport összesen:",
          "9 számla osztály összesen:", "Mindösszesen:"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("TÉTELES FŐKÖNYVI KIVONAT"))) << text.toStdString();
    // The class footer of 4: opening 600,00 K, credit turnover 400,00, closing 1 000,00 K.
    const QString classFour = text.section(QStringLiteral("4 számla osztály összesen:"), 1).section('\n', 0, 0);
    EXPECT_EQ(classFour.simplified(), "600,00 K 0,00 400,00 400,00 K 1 000,00 K");
    // The summary: the opening with its sign, the closing as the lines' closing amounts.
    const QString summary = text.section(QStringLiteral("Mindösszesen:"), 1).section('\n', 0, 0);
    EXPECT_EQ(summary.simplified(), "-600,00 K 0,00 750,00 750,00 K -1 350,00 K");
}

// Prints lines made by hand, without an import, to control how many there are.
TEST(TrialBalanceReportPages, AGroupLongerThanAPageRepeatsItsHeaderAndTheEmptyReportStillPrints)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext missing";
    TempDir dir;
    TrialBalanceReportData data;
    data.companyName = QStringLiteral("Minta Kft.");
    data.printDate = QDate(2027, 2, 3);
    for (int i = 0; i < 120; ++i) {
        TrialBalanceLine l;
        // Padded to three digits, the accounts run from 3110000 to 3110119 in text order and all
        // fall into group 31, so the page break comes inside that group.
        l.account = QStringLiteral("3110%1").arg(i, 3, 10, QLatin1Char('0'));
        l.name = QStringLiteral("Vevő %1").arg(i);
        l.debit = 100;
        l.hasDebit = true;
        l.balance = 100;
        l.balanceSide = l.side = l.closingSide = QStringLiteral("T");
        l.closing = l.closingDebit = 100;
        data.lines << l;
    }
    const QString pdf = dir.file(QStringLiteral("r.pdf"));
    {
        QPdfWriter writer(pdf);
        EXPECT_EQ(TrialBalanceReport::print(data, &writer), 2);
    }
    QProcess p;
    p.start("pdftotext", {"-layout", "-f", "2", "-l", "2", pdf, "-"});
    p.waitForFinished(30000);
    const QString second = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(second.contains("2. oldal"));
    // The group "31" goes on: its header and column titles come again before its lines.
    const qsizetype header = second.indexOf(QRegularExpression("^\\s*31\\s*$", QRegularExpression::MultilineOption));
    ASSERT_GE(header, 0) << second.toStdString();
    // Together these two also cover missing text, for which indexOf gives -1: a missing last
    // account fails the first check, missing column titles the second.
    EXPECT_LT(second.indexOf("Szla.sz."), second.indexOf("3110119"));
    EXPECT_GT(second.indexOf("Szla.sz."), header);
    EXPECT_TRUE(second.contains("31 számla csoport összesen:"));
    // 120 lines of 1,00 each: the footer on the second page must include the lines printed on the
    // first.
    EXPECT_TRUE(second.contains(QRegularExpression("31 számla csoport összesen:\\s+0,00\\s+120,00\\s+0,00\\s+120,00\\s+T\\s+120,00\\s+T")))
        << second.toStdString();

    // Without lines there is no group and so no column titles, but the summary still makes up one
    // page. The same file is written over.
    data.lines.clear();
    {
        QPdfWriter writer(pdf);
        EXPECT_EQ(TrialBalanceReport::print(data, &writer), 1);
    }
    const QString empty = pdfText(pdf);
    EXPECT_TRUE(empty.contains("Mindösszesen:"));
    EXPECT_FALSE(empty.contains("Szla.sz."));
}

// Figures of fifteen digits in every kind of line and on both sides, negative sums in the
// summary: each prints whole, inside the page's right margin, in the PDF file and on the
// preview's printer alike.
TEST(TrialBalanceReportPages, FifteenDigitFiguresPrintWholeInsideTheMargins)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext missing";
    // Derives the dependent amounts from opening, debit and credit, so that each line agrees with
    // itself. Account 4540003 opens with -654 321 098 765 432,10, gets 123 456 789 012 345,67
    // credit and closes with 777 777 887 777 777,77 K.
    auto line = [](const char* account, qint64 opening, qint64 debit, qint64 credit) {
        TrialBalanceLine l;
        l.account = QString::fromLatin1(account);
        l.name = QStringLiteral("Számla ") + l.account;
        l.opening = opening;
        (opening >= 0 ? l.openingDebit : l.openingCredit) = opening < 0 ? -opening : opening;
        l.side = opening >= 0 ? QStringLiteral("T") : QStringLiteral("K");
        l.debit = debit;
        l.credit = credit;
        l.hasOpening = l.hasDebit = l.hasCredit = l.hasBalance = true;
        l.balance = debit > credit ? debit - credit : credit - debit;
        l.balanceSide = credit > debit ? QStringLiteral("K") : QStringLiteral("T");
        l.closing = opening + debit - credit;
        (l.closing >= 0 ? l.closingDebit : l.closingCredit) = l.closing < 0 ? -l.closing : l.closing;
        l.closingSide = l.closing >= 0 ? QStringLiteral("T") : QStringLiteral("K");
        return l;
    };
    TrialBalanceReportData data;
    data.companyName = QStringLiteral("Nagy Számok Zrt.");
    data.headerText = QStringLiteral("2026. év");
    data.printDate = QDate(2027, 2, 3);
    // Seventeen digits in fillér are beyond the roughly 9,0e15 up to which a double holds every
    // whole number, so an amount that passed through one could print with other last digits. In
    // qint64 even the sums have ample room.
    data.lines = {line("1110001", 12345678901234567, 30000000000000001, 11111111111111111),
                  line("1120002", -22222222222222222, 9999999999999999, 40000000000000000),
                  line("4540003", -65432109876543210, 0, 12345678901234567),
                  line("9110004", -99999999999999999, 99999999999999999, 0)};
    const QStringList figures = {
        // the detail lines
        "123 456 789 012 345,67", "300 000 000 000 000,01", "111 111 111 111 111,11",
        "188 888 888 888 888,90", "312 345 677 901 234,57", "222 222 222 222 222,22",
        "99 999 999 999 999,99", "400 000 000 000 000,00", "300 000 000 000 000,01",
        "522 222 222 222 222,23", "654 321 098 765 432,10", "123 456 789 012 345,67",
        "777 777 887 777 777,77", "999 999 999 999 999,99",
        // group and class 11 / 1
        "98 765 433 209 876,55", "511 111 111 111 111,11", "209 876 544 320 987,66",
        // the summary, signed
        "-1 753 086 531 975 308,64", "1 399 999 999 999 999,99", "634 567 900 123 456,78",
        "765 432 099 876 543,21", "-987 654 432 098 765,43"};

    TempDir dir;
    // Runs the same checks on either PDF: the figures in the text first, then the position of
    // every word on the page.
    auto check = [&](const QString& pdf, const char* device) {
        SCOPED_TRACE(device);
        const QString text = pdfText(pdf);
        // An ellipsis would mean that a text was shortened to fit its column.
        EXPECT_FALSE(text.contains(QChar(0x2026))) << text.toStdString();
        for (const QString& f : figures)
            EXPECT_TRUE(text.contains(f)) << f.toStdString() << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains(QRegularExpression("Mindösszesen:\\s+-1 753 086 531 975 308,64\\s+K\\s+"
                                                     "1 399 999 999 999 999,99\\s+634 567 900 123 456,78\\s+"
                                                     "765 432 099 876 543,21\\s+T\\s+-987 654 432 098 765,43\\s+K")))
            << text.toStdString();
        // Every word within the right margin of an A4 portrait page (10 mm of 210 mm).
        QProcess p;
        // In this mode pdftotext gives the page size and a box for each word, in points of 1/72
        // inch.
        p.start("pdftotext", {"-bbox", pdf, "-"});
        p.waitForFinished(30000);
        const QString boxes = QString::fromUtf8(p.readAllStandardOutput());
        const QRegularExpression page("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\"");
        const QRegularExpressionMatch pm = page.match(boxes);
        ASSERT_TRUE(pm.hasMatch()) << boxes.toStdString();
        const double width = pm.captured(1).toDouble();
        // 210 mm is 595,3 points; the greater height on the next line makes the page portrait.
        EXPECT_NEAR(width, 595.3, 1.0);
        EXPECT_GT(pm.captured(2).toDouble(), width);
        double right = 0;
        QRegularExpressionMatchIterator it =
            QRegularExpression("<word xMin=\"[0-9.]+\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"").globalMatch(boxes);
        while (it.hasNext())
            right = std::max(right, it.next().captured(1).toDouble());
        // If the pattern found no word at all, the right edge would stay 0 and pass the margin
        // check below unnoticed.
        EXPECT_GT(right, 0);
        // The 10 mm margin is about 28,3 points, so with half a point for rounding no word may end
        // beyond roughly 567,4.
        EXPECT_LE(right, width - 10 / 25.4 * 72 + 0.5);
    };
    const QString written = dir.file(QStringLiteral("writer.pdf"));
    {
        QPdfWriter writer(written);
        EXPECT_EQ(TrialBalanceReport::print(data, &writer), 1);
    }
    check(written, "PDF writer");
    const QString preview = dir.file(QStringLiteral("preview.pdf"));
    {
        // Set to write a PDF file, the printer yields something the same checks can read. It too
        // must be gone before the file is opened, hence the block.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(preview);
        EXPECT_EQ(TrialBalanceReport::print(data, &printer), 1);
    }
    check(preview, "printer of the preview");
}

// The workbooks the main window writes for Excel: the simplified statements for the
// notes, the indicators of four years, the chapter IV tables, the client evaluation.
#include "ExcelOutputFixture.h"

#include "continuity/ExcelOutputs.h"
#include "core/EarlierEdition.h"

#include <cmath>

using namespace excel_outputs;

namespace {

// Runs the main window's export commands on a prepared dossier and reads the written workbooks
// back cell by cell. Most tests follow one path: put known numbers into the pane or into a summary
// workbook, call the click handler, then compare the output with openpyxl's reading of it. The
// Desktop object decides whether a workbook can be opened and records what was. The current
// dossier, period and client are globals that the commands read when they run, so a test has to
// set them before the click.
const QString kBalanceNode = "28700";   // "Egyszerűsített mérleg", sheet 52
const QString kProfitNode = "28800";    // the simplified profit and loss, sheet 53

// One simplified statement: the tree node to click, the sheet it must show, the end of the copied
// range, the output file and the title quoted in the message. file and what are UTF-8 and have to
// be converted with fromUtf8 because of their accented letters.
struct StatementCase
{
    const char* node;
    int sheet;
    int lastRow;   // target rows 6 .. lastRow
    const char* file;
    const char* what;
};

class SimplifiedStatements : public ExcelOutputWindow,
                             public ::testing::WithParamInterface<StatementCase>
{
};

// Pane row r + 2 goes to row r of the template, columns C and E only: the other columns
// and the rows around the range keep the template's cells.
TEST_P(SimplifiedStatements, RowsOfColumnsCAndEGoIntoTheTemplate)
{
    const StatementCase& c = GetParam();
    Desktop desktop(false);
    openTree();
    click(c.node);
    SheetView& pane = *frmMain->pnlExcel;
    ASSERT_EQ(pane.Sheet(), c.sheet);
    // Cells of the pane are protected against entry, so protection is lifted for the filling. It
    // is switched on again before the click, so that the export has to work in that state.
    pane.SetEnableProtection(false);
    // All six columns are filled, and also rows outside the copied range: one before it and three
    // after it. A copy that reaches too far would therefore bring visible numbers into the
    // template instead of empty cells.
    for (int r = 5; r <= c.lastRow + 3; ++r)
        for (int col = 1; col <= 6; ++col)
            pane.SetCellNumber(c.sheet, r + 2, col, 1000 * r + col);
    pane.SetEnableProtection(true);

    frmMain->btnExcelClick();

    const QString out = docs + "/" + QString::fromUtf8(c.file);
    ASSERT_TRUE(QFileInfo(out).isFile()) << out.toStdString();
    // One message is expected although nothing can open the workbook: the file is written and
    // announced either way. Its text contains the full path in the platform's own notation, so the
    // output path is checked as well.
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Információ");
    EXPECT_EQ(dialogs.last().text,
              "Az Ok. gomb megnyomása után, a Kieg. melléklethez használható Excel dok. készül "
              "arról az aktuális dok.-ról,amelyiket a Tartalomjegyzéken kijelölt: " +
                  QString::fromUtf8(c.what) +
                  "\r\n\r\nEzen az útvonalon (helyen) található: " + QDir::toNativeSeparators(out) +
                  "\r\n\r\nAz adatok módosítása az Kestro szoftverben lehetséges!");
    EXPECT_TRUE(desktop.opened.isEmpty());   // nothing to open it with

    // The file is read by the program's own reader and by openpyxl. An error made in the same way
    // by the program's writer and reader would cancel out in the first reading, but not in the
    // second.
    const Workbook ours = ExcelFiles::readXlsx(out);
    const OpenpyxlBook theirs = readWithOpenpyxl(out);
    for (int r = 6; r <= c.lastRow; ++r) {
        SCOPED_TRACE(r);
        for (int col : {3, 5}) {
            EXPECT_EQ(ours.value(1, r, col).number, 1000 * r + col);
            // The cell name is built from the column number: 3 gives "C" and 5 gives "E". This
            // works for single-letter columns, which is enough here.
            EXPECT_EQ(theirs.value(1, QString("%1%2").arg(QChar('A' + col - 1)).arg(r)).toDouble(),
                      1000 * r + col);
        }
        EXPECT_FALSE(theirs.has(1, QString("D%1").arg(r)));
        EXPECT_FALSE(theirs.has(1, QString("F%1").arg(r)));
        // Column A has cells of its own in the template, so it cannot be tested for emptiness like
        // D and F. It is enough that it does not hold the pane's number, for instance 6001 in row
        // 6.
        EXPECT_NE(theirs.value(1, QString("A%1").arg(r)).toDouble(), 1000 * r + 1);
    }
    // The column heads above and the empty row below stay the template's.
    EXPECT_EQ(theirs.value(1, "C5").toString(), "c");
    EXPECT_EQ(theirs.value(1, "E5").toString(), "e");
    // The first row after the range, 32 for the balance sheet and 20 for profit and loss. The pane
    // had numbers for it, so an end row that is one too high would be caught here.
    EXPECT_FALSE(theirs.has(1, QString("C%1").arg(c.lastRow + 1)));
    EXPECT_FALSE(theirs.has(1, QString("E%1").arg(c.lastRow + 1)));
}

// The same test runs for both statements: rows 6 to 31 are 26 rows, rows 6 to 19 are 14. A further
// statement needs just another entry with its own node, sheet and last row.
INSTANTIATE_TEST_SUITE_P(
    BothStatements, SimplifiedStatements,
    ::testing::Values(
        StatementCase{"28700", 52, 31, "kestro_kieg_egyszerűsített_mérleg.xlsx", "Egyszerűsített Mérleg"},
        StatementCase{"28800", 53, 19, "kestro_kieg_egyszerűsített_eredmény.xlsx",
                      "Összköltség eljárással készített egyszerűsített eredménykimutatás"}));

using ExcelOutputs_ = ExcelOutputWindow;

// Checks the button's state and the handler separately. Calling btnExcelClick() directly goes
// round the disabled button, so the handler itself has to refuse a sheet that is not one of the
// statements.
TEST_F(ExcelOutputs_, SimplifiedStatementIsOfferedOnlyOnItsSheetsOfTheSmallEnterpriseMethod)
{
    Desktop desktop(true);
    openTree();
    click(kBalanceNode);
    EXPECT_TRUE(frmMain->btnExcel->isEnabled());
    frmMain->btnExcelClick();
    EXPECT_EQ(desktop.opened, QStringList{docs + "/kestro_kieg_egyszerűsített_mérleg.xlsx"});

    click("10600");
    EXPECT_FALSE(frmMain->btnExcel->isEnabled());
    dialogs.clear();
    frmMain->btnExcelClick();   // another sheet: nothing happens
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(docs + "/kestro_kieg_egyszerűsített_eredmény.xlsx"));
}

// The new-dossier dialog's "code. name" and the open dialog's name give one folder, also
// for a client whose name begins with its own code.
TEST_F(ExcelOutputs_, DocumentsFolderIsTheSameForTheClientTextOfEitherDialog)
{
    Desktop desktop(false);
    // The client code "KO" is also the start of the name. A check that looked for the code alone
    // at the beginning would take "KOVÁCS Kft." for a text that already has its prefix and would
    // leave "KO. " out of the folder name.
    setRow(program.file("Data\\partner.dbf"), {{"PA_AZON", "KO"}, {"PA_HNEV1", "KOVÁCS Kft."}}, true);
    openTree();
    click(kBalanceNode);
    const QString folder =
        program.documents() + "/Kestro26 dokumentumok/KO. KOVÁCS Kft. - (2026.01-2026.12)";
    for (const QString& clientText : {QString("KO. KOVÁCS Kft."), QString("KOVÁCS Kft.")}) {
        SCOPED_TRACE(clientText.toStdString());
        // The whole documents tree is removed in each round. Without that, the second client text
        // could pass by finding the folder and the workbook of the first.
        QDir(program.documents()).removeRecursively();
        OpenedClientId = "KO";
        OpenedClientText = clientText;
        EXPECT_EQ(OpenedDocumentsFolder(), folder);
        dialogs.clear();
        frmMain->btnExcelClick();   // the missing folder is made
        EXPECT_TRUE(QFileInfo(folder + "/kestro_kieg_egyszerűsített_mérleg.xlsx").isFile());
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.last().title, "Információ");
    }
}

// ---------------------------------------------------------------- indicators

// Figures of one year's summary workbook (sheet, row, column E) and the indicators they
// give, row by row.
const QList<std::tuple<int, int, int, double>> kFigures = {
    {45, 8, 5, 400},   {45, 17, 5, 100}, {46, 8, 5, 600},  {46, 9, 5, 150},  {46, 16, 5, 50},
    {46, 17, 5, 30},   {46, 39, 5, 1000}, {47, 8, 5, 500}, {47, 9, 5, 250},  {47, 18, 5, 125},
    {47, 23, 5, 40},   {48, 18, 5, 300}, {48, 23, 5, 60},  {48, 31, 5, 160}, {48, 35, 5, 800},
    {49, 10, 5, 2000}, {49, 25, 5, 7},   {49, 26, 5, 11},  {49, 29, 5, 80},  {50, 30, 5, 13},
    {50, 32, 5, 25},
};
// Pairs of output row and expected value, the same for each year column filled from kFigures.
// Values without a finite decimal form are written as quotients, and the comparisons allow a
// difference of 1e-9. Rows missing from the list, such as 15 and 16, are not checked.
const QList<std::pair<int, double>> kIndicators = {
    {7, 0.4},      {8, 1.5},       {9, 1.25},     {10, 2},        {11, 20},   {12, 2000.0 / 150},
    {13, 100.0 / 700}, {14, 0.6},  {17, 0.25},    {18, 0.625},    {19, 0.075}, {20, 500.0 / 300},
    {21, 2},       {22, 0.5},      {23, 4},       {24, 0.05},     {25, 1500}, {26, 2},
    {27, 550.0 / 300}, {28, 1.5},  {29, 50.0 / 300}, {30, 0.5},   {31, 0.08}, {32, 0.04},
    {35, 31},      {36, 0.04},     {37, 0.16},    {38, 0.08},
};
// The rows whose divisor is s46 E39.
const QList<int> kRowsOverTotalAssets = {7, 10, 14, 32, 38};

// Points the search for an earlier edition at an empty temporary folder, so that a real
// installation on the machine cannot supply figures. The search roots are shared by the process,
// so the destructor clears them. A test chooses which years exist by calling summaryIn() for them
// before run().
struct Indicators : ExcelOutputWindow
{
    TempDir earlier;   // an earlier edition's installation
    QString output;
    Indicators()
    {
        SetEarlierEditionSearchRoots({earlier.path()});
        output = docs + "/kestro_mutatószámok_dinamikája.xlsx";
    }
    ~Indicators() override { SetEarlierEditionSearchRoots({}); }

    // A dossier folder with the summary workbook of the templates and the given figures.
    QString summaryIn(const QString& dataFolder, const QString& key, const QString& name,
                      const QList<std::tuple<int, int, int, double>>& figures)
    {
        const QString dir = dataFolder + "/Save/" + key;
        QDir().mkpath(dir);
        const QString vts = dir + "/" + name;
        QFile::remove(vts);
        EXPECT_TRUE(QFile::copy(templates + "/osszes.vts", vts));
        setNumbers(vts, figures);
        return vts;
    }
    // Sets up the data folder of an earlier edition with a copy of the current register in it. The
    // returned path is meant as the first argument of summaryIn(), which then adds the dossier
    // folders.
    QString edition25()
    {
        const QString data = earlier.file("Programok/Kestro25/Data");
        QDir().mkpath(data);
        earlier.write("Programok/Kestro25/Data/save.dbf",
                      fileBytes(program.file("Data\\save.dbf")));
        return data;
    }
    // Opening the tree comes first, because the button belongs to a shown dossier. Globals such as
    // CurrentDossierFolder have to be set before this call.
    void run()
    {
        openTree();
        frmMain->ToolButton53Click();
    }
};

TEST_F(Indicators, OnlyTheCurrentYearFillsColumnFAndTheOtherYearsAreWrittenAsZero)
{
    Desktop desktop(false);
    setNumbers(folder + "/osszes.vts", kFigures);
    // Starts from a value other than the expected one, so that the 11 checked after the run must
    // have been set by the command and was not simply there before.
    CurrentWorkbookFileType = 12;
    run();

    ASSERT_TRUE(QFileInfo(output).isFile());
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().text,
              "Az Ok. gomb megnyomása után, a Mutatószámok dinamikája excel dokumentum készül "
              "\r\n\r\nEzen az útvonalon (helyen) található: " +
                  QDir::toNativeSeparators(output) +
                  "\r\n\r\nAz adatok módosítása az Kestro szoftverben lehetséges!");
    EXPECT_EQ(CurrentWorkbookFileType, 11);
    const OpenpyxlBook book = readWithOpenpyxl(output);
    for (const auto& [row, expected] : kIndicators) {
        SCOPED_TRACE(row);
        EXPECT_NEAR(book.value(1, QString("F%1").arg(row)).toDouble(), expected, 1e-9);
        // Columns C to F stand for 2023 to 2026. has() is asserted before the value is compared,
        // because a missing cell also converts to 0 and would pass the comparison unnoticed.
        for (const char* col : {"C", "D", "E"}) {
            // Written as a zero, not left empty.
            ASSERT_TRUE(book.has(1, QString("%1%2").arg(col).arg(row))) << col;
            EXPECT_EQ(book.value(1, QString("%1%2").arg(col).arg(row)).toDouble(), 0) << col;
        }
    }
    EXPECT_EQ(book.value(1, "A1").toString(), "Ügyfél neve: Alfa Kft.");
    EXPECT_EQ(book.value(1, "D1").toString(), "Dátum: 2027.03.15");
    EXPECT_EQ(book.value(1, "A2").toString(), "Fordulónap: 2026.12.31");
    EXPECT_EQ(book.value(1, "D2").toString(), "Készítette: Kovács Éva");
}

// Earlier years come from the dossier with both periods moved back: the earlier edition's
// installation first (names in any letter case), then this installation's own register
// folder; a year found nowhere stays zero.
TEST_F(Indicators, EarlierYearsComeFromTheEarlierEditionThenFromThisInstallation)
{
    Desktop desktop(false);
    setNumbers(folder + "/osszes.vts", kFigures);
    QList<std::tuple<int, int, int, double>> zeroAssets = kFigures;
    // Takes the elements by reference, so the copy of the figures is changed and kFigures is not.
    // With sheet 46 E39 at zero, rows 7, 10, 14, 32 and 38 have no valid divisor for 2025.
    for (auto& f : zeroAssets)
        if (std::get<0>(f) == 46 && std::get<1>(f) == 39)
            std::get<3>(f) = 0;
    // The folder key is in lower case and the file name in upper case, which differ on a
    // case-sensitive file system. Column E can be filled from here only if both are matched
    // without regard to case.
    summaryIn(edition25(), "ab_2025.01_2025.12_02", "OSSZES.VTS", zeroAssets);
    // A 2025 dossier of this installation loses against the earlier edition's.
    summaryIn(program.file("Data"), "AB_2025.01_2025.12_02", "osszes.vts", {{46, 39, 5, 7}});
    summaryIn(program.file("Data"), "AB_2024.01_2024.12_02", "osszes.vts", kFigures);
    // Another method's dossier of 2023 is not this client's year.
    summaryIn(program.file("Data"), "AB_2023.01_2023.12_05", "osszes.vts", kFigures);
    run();

    const OpenpyxlBook book = readWithOpenpyxl(output);
    for (const auto& [row, expected] : kIndicators) {
        SCOPED_TRACE(row);
        EXPECT_NEAR(book.value(1, QString("F%1").arg(row)).toDouble(), expected, 1e-9);
        EXPECT_NEAR(book.value(1, QString("D%1").arg(row)).toDouble(), expected, 1e-9);
        EXPECT_EQ(book.value(1, QString("C%1").arg(row)).toDouble(), 0);
        // The zero divisor leaves its quotients at zero and the rest is computed.
        const double e = book.value(1, QString("E%1").arg(row)).toDouble();
        // Where the divisor is zero the cell must hold an exact 0, not an error value, and the
        // other rows of the same year must be unaffected. Row 7 is therefore 0 in column E, while
        // row 8 is still 1.5.
        if (kRowsOverTotalAssets.contains(row))
            EXPECT_EQ(e, 0);
        else
            EXPECT_NEAR(e, expected, 1e-9);
    }
}

TEST_F(Indicators, YearCrossingDossierLooksForTheSameMonthsEarlier)
{
    Desktop desktop(false);
    const QString crossing = program.file("Data\\Save\\AB_2026.07_2027.06_02");
    // The dossier's files are copied under a key whose period runs from July to June, and the
    // three globals are then set to match. Folder name, CurrentPeriodFrom and CurrentPeriodTo must
    // agree, as the keys of the earlier years follow from them.
    QDir().mkpath(crossing);
    for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files))
        QFile::copy(fi.filePath(), crossing + "/" + fi.fileName());
    setNumbers(crossing + "/osszes.vts", kFigures);
    summaryIn(program.file("Data"), "AB_2025.07_2026.06_02", "osszes.vts", kFigures);
    // The calendar years of the period do not count.
    summaryIn(program.file("Data"), "AB_2025.01_2025.12_02", "osszes.vts", {{46, 39, 5, 5}});
    CurrentDossierFolder = crossing;
    CurrentPeriodFrom = "2026.07";
    CurrentPeriodTo = "2027.06";
    run();

    const OpenpyxlBook book = readWithOpenpyxl(output);
    // One year back from 2026.07 to 2027.06 is 2025.07 to 2026.06, which gives 400 / 1000 = 0.4 in
    // column E. The dossier for January to December 2025 has the divisor 5 and would give another
    // value. Nothing exists for 2024.07 to 2025.06, so D7 stays zero.
    EXPECT_NEAR(book.value(1, "E7").toDouble(), 0.4, 1e-9);
    EXPECT_NEAR(book.value(1, "F7").toDouble(), 0.4, 1e-9);
    EXPECT_EQ(book.value(1, "D7").toDouble(), 0);
}

// The hidden summary book keeps what it held: the previous-year takeover reads it.
TEST_F(Indicators, HiddenSummaryBookIsLeftAlone)
{
    Desktop desktop(false);
    // An earlier year is provided so that the command really has a second summary workbook to
    // load; without one, the hidden book would hardly be at risk.
    summaryIn(program.file("Data"), "AB_2025.01_2025.12_02", "osszes.vts", kFigures);
    openTree();
    if (!frmMain->pnlExcelPlus)
        frmMain->pnlExcelPlus = std::make_unique<SheetBook>();
    frmMain->pnlExcelPlus->SetCellNumber(1, 1, 1, 4242);
    // The revision is read after the marker cell is written, so that this write is not counted.
    // Comparing the revision also catches a command that changes the book and then restores its
    // cells, which the 4242 alone would miss.
    const quint64 revision = frmMain->pnlExcelPlus->book().revision();
    frmMain->ToolButton53Click();
    ASSERT_TRUE(QFileInfo(output).isFile());
    EXPECT_EQ(frmMain->pnlExcelPlus->book().revision(), revision);
    EXPECT_EQ(frmMain->pnlExcelPlus->CellNumber(1, 1, 1), 4242);
}

// Follows the button through its three states: before a dossier is open, while its tree is shown,
// and after HideWorkArea().
TEST_F(Indicators, ButtonIsEnabledWhileADossierIsShown)
{
    EXPECT_FALSE(frmMain->ToolButton53->isEnabled());
    openTree();
    EXPECT_TRUE(frmMain->ToolButton53->isEnabled());
    frmMain->HideWorkArea();
    EXPECT_FALSE(frmMain->ToolButton53->isEnabled());
    EXPECT_EQ(frmMain->ToolButton53->toolTip(), "Mutatószámok dinamikája");
}

// ---------------------------------------------------------------- missing templates

struct MissingTemplate
{
    const char* name;
    const char* templateFile;
    std::function<void()> command;
    const char* output;   // relative to the documents folder, or the dossier folder's file
};

TEST_F(ExcelOutputs_, MissingTemplateIsNamedAndNothingIsWritten)
{
    // Opening is made possible on purpose: an empty list of opened files then shows that the
    // command stopped because of the template and not for want of a program.
    Desktop desktop(true);
    openTree();
    const QList<MissingTemplate> cases = {
        {"balance sheet", "kestro_egyszerűsített_mérleg.xlsx",
         [this] { click(kBalanceNode); frmMain->btnExcelClick(); },
         "kestro_kieg_egyszerűsített_mérleg.xlsx"},
        {"profit and loss", "kestro_egyszerűsített_eredmény.xlsx",
         [this] { click(kProfitNode); frmMain->btnExcelClick(); },
         "kestro_kieg_egyszerűsített_eredmény.xlsx"},
        {"indicators", "kestro_mutatószámok_dinamikája.xlsx",
         [] { frmMain->ToolButton53Click(); }, "kestro_mutatószámok_dinamikája.xlsx"},
        {"client evaluation", "PMT Ügyfél- értékelő lap.xlsx",
         [] { frmMain->btnPenzmosasClick(); }, nullptr},
    };
    for (const MissingTemplate& c : cases) {
        SCOPED_TRACE(c.name);
        const QString tpl = templates + "/" + QString::fromUtf8(c.templateFile);
        const QString kept = tpl + ".kept";
        // The template is moved aside under another name and moved back at the end of the round,
        // so each case has exactly one template missing. Both renames are asserted, as a failed
        // one would make the following checks meaningless.
        ASSERT_TRUE(QFile::rename(tpl, kept));
        dialogs.clear();
        c.command();
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.last().title, "Hiba");
        EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Error);
        EXPECT_TRUE(dialogs.last().text.contains(QString::fromUtf8(c.templateFile)))
            << dialogs.last().text.toStdString();
        if (c.output)
            EXPECT_FALSE(QFileInfo::exists(docs + "/" + QString::fromUtf8(c.output)));
        else
            EXPECT_FALSE(QFileInfo::exists(folder + "/PMT Ügyfél- értékelő lap.xlsx"));
        EXPECT_TRUE(desktop.opened.isEmpty());
        ASSERT_TRUE(QFile::rename(kept, tpl));
    }
}

// ---------------------------------------------------------------- client evaluation

TEST_F(ExcelOutputs_, ClientEvaluationKeepsTheDossiersCopyAndOpensItOnlyWithExcel)
{
    // The copy lies in the dossier folder, unlike the other outputs, which go to the documents
    // folder. It is filled in by the user, so the command may create it but must not write it
    // again.
    const QString copy = folder + "/PMT Ügyfél- értékelő lap.xlsx";
    {
        // The first Desktop lives in a block of its own, so it is gone before the second one with
        // the opposite setting is made further down.
        Desktop desktop(false);
        frmMain->btnPenzmosasClick();
        EXPECT_TRUE(QFileInfo(copy).isFile());
        EXPECT_TRUE(dialogs.shown().isEmpty());
        EXPECT_TRUE(desktop.opened.isEmpty());
    }
    // The user's entries in the copy survive the next run.
    {
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The text is not a valid workbook, which does no harm: the copy is compared byte by byte
        // and the opening is merely recorded. A second copying of the template would replace it
        // and fail the comparison.
        f.write("user's workbook");
    }
    Desktop desktop(true);
    frmMain->btnPenzmosasClick();
    EXPECT_EQ(fileBytes(copy), "user's workbook");
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().kind, "notice");
    EXPECT_EQ(dialogs.last().title, "Figyelem");
    EXPECT_EQ(desktop.opened, QStringList{copy});
    EXPECT_FALSE(frmMain->btnPenzmosas->isVisible());
    EXPECT_FALSE(frmMain->btnPenzmosas->isEnabled());
}

} // namespace

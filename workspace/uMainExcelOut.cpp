// Workbooks the main window writes for Excel from the dossier's figures: the simplified
// balance sheet and profit and loss for the notes, the indicators of four years, the
// client evaluation workbook and the chapter IV tables of the financial methods. Each is
// built in a book of its own: the pane and the hidden summary book keep what they hold.
#include "uMain.h"
#include "QuietPanes.h"
#include "ToolButtons.h"

#include "continuity/ExcelOutputs.h"
#include "core/AppPaths.h"
#include "core/PreviousYearFile.h"
#include "core/SharedRoutines.h"
#include "platform/sheet/SheetBook.h"
#include "platform/sheet/SheetView.h"
#include "platform/shell/DesktopApps.h"
#include "platform/shell/Dialogs.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QToolBar>
#include <QSplitter>
#include <QToolButton>
#include <array>
#include <functional>

namespace {

// The edition's own year: the subject year of the indicators' last column.
constexpr int kEditionYear = 2026;

// Only builds the path. Callers test the file themselves, so that a missing template is reported
// before anything is written.
QString excelTemplate(const QString& name)
{
    return AppPaths::path(QStringLiteral("Data\\Orig\\K\\") + name);
}

// Opening is optional: without Excel the call does nothing, and the workbook the caller has saved
// simply stays where it is.
void openInExcel(const QString& path)
{
    if (IsExcelInstalled())
        DesktopApps::openFile(path);
}

// One year's figures: column E of a sheet of its summary workbook.
using Figure = std::function<double(int sheet, int row)>;

// A zero denominator gives 0, so a year with empty figures puts a plain zero in the cell instead
// of an infinity or a NaN. For example ratio(50, 200) is 0.25, while ratio(50, 0) is 0.
double ratio(double a, double b)
{
    return b != 0 ? a / b : 0;
}

// Pairs an output row with its formula. The lambdas in the table capture nothing, which is what
// lets them convert to a plain function pointer; everything they need has to come through the
// Figure argument.
struct Indicator
{
    // Row on the indicators template, the same for all four years. The table leaves out rows 15,
    // 16, 33 and 34, and the export loop writes no figure to them.
    int row;
    double (*value)(const Figure& e);
};

// The output row of each indicator and how it is computed from one year's figures.
const Indicator kIndicators[] = {
    {7, [](const Figure& e) { return ratio(e(45, 8), e(46, 39)); }},
    {8, [](const Figure& e) { return ratio(e(46, 8), e(45, 8)); }},
    {9, [](const Figure& e) { return ratio(e(47, 8), e(45, 8)); }},
    {10, [](const Figure& e) { return ratio(e(49, 10), e(46, 39)); }},
    {11, [](const Figure& e) { return ratio(e(49, 10), e(45, 17)); }},
    {12, [](const Figure& e) { return ratio(e(49, 10), e(46, 9)); }},
    {13, [](const Figure& e) { return ratio(e(45, 17), e(46, 8) + e(45, 17)); }},
    {14, [](const Figure& e) { return ratio(e(46, 8), e(46, 39)); }},
    {17, [](const Figure& e) { return ratio(e(48, 31) + e(47, 23), e(48, 35)); }},
    {18, [](const Figure& e) { return ratio(e(47, 8), e(48, 35)); }},
    {19, [](const Figure& e) { return ratio(e(48, 23), e(48, 35)); }},
    {20, [](const Figure& e) { return ratio(e(47, 8), e(48, 18)); }},
    {21, [](const Figure& e) { return ratio(e(47, 8), e(47, 9)); }},
    {22, [](const Figure& e) { return ratio(e(47, 18), e(47, 9)); }},
    {23, [](const Figure& e) { return ratio(e(49, 10), e(47, 8)); }},
    {24, [](const Figure& e) { return ratio(e(50, 32), e(47, 8)); }},
    {25, [](const Figure& e) { return ratio(e(46, 8), e(47, 23) / 100); }},
    {26, [](const Figure& e) { return ratio(e(46, 8), e(48, 18)); }},
    {27, [](const Figure& e) { return ratio(e(46, 8) - e(46, 16), e(48, 18)); }},
    {28, [](const Figure& e) { return ratio(e(46, 8) - e(46, 9), e(48, 18)); }},
    {29, [](const Figure& e) { return ratio(e(46, 16), e(48, 18)); }},
    {30, [](const Figure& e) { return ratio(e(46, 17), e(48, 23)); }},
    {31, [](const Figure& e) { return ratio(e(47, 23), e(47, 8)); }},
    {32, [](const Figure& e) { return ratio(e(47, 23), e(46, 39)); }},
    {35, [](const Figure& e) { return e(50, 30) + e(49, 26) + e(49, 25); }},
    {36, [](const Figure& e) { return ratio(e(49, 29), e(49, 10)); }},
    {37, [](const Figure& e) { return ratio(e(49, 29), e(47, 8)); }},
    {38, [](const Figure& e) { return ratio(e(49, 29), e(46, 39)); }},
};
// Taken from the table, so a new indicator also enlarges the array of values and lengthens both
// loops in ToolButton53Click.
constexpr int kIndicatorCount = int(std::size(kIndicators));

// The chapter IV workbooks of a method, in the order they are written.
QStringList chapterIvBooks(const QString& code)
{
    // The names serve twice: with .vts they find the source, with .xlsx they name the output.
    // Method 03 has its own .pui variants of IV.1 and IV.2 and no IV.6, so it yields five books.
    if (code == QLatin1String("03"))
        return {QStringLiteral("IV"), QStringLiteral("IV.1.pui"), QStringLiteral("IV.2.pui"),
                QStringLiteral("IV.4"), QStringLiteral("IV.5")};
    // Any code other than 03 ends up here. ToolButton25Click lets only 03 and 04 through, so in
    // practice this is the list of method 04, with six books.
    return {QStringLiteral("IV"), QStringLiteral("IV.1.08"), QStringLiteral("IV.2"),
            QStringLiteral("IV.4"), QStringLiteral("IV.5"), QStringLiteral("IV.6")};
}

// The workbook a chapter IV output is made from: the dossier's own, or the method's
// template while the dossier has none. Empty when neither exists.
QString chapterIvSource(const QString& book, const QString& letter)
{
    const QString own = AppPaths::resolveCase(CurrentDossierFolder + QLatin1Char('/') + book +
                                              QStringLiteral(".vts"));
    // The folder has to be tested as well as the file: with no current dossier the path above
    // shrinks to "/IV.vts" and the like, which must not be taken for a dossier's own workbook.
    if (!CurrentDossierFolder.isEmpty() && QFileInfo(own).isFile())
        return own;
    const QString tpl = AppPaths::path(QStringLiteral("Data\\Orig\\") + letter + QLatin1Char('\\') +
                                       book + QStringLiteral(".vts"));
    return QFileInfo(tpl).isFile() ? tpl : QString();
}

// Keeps a control enabled exactly while the work area is not hidden, whichever code
// shows or hides it.
class FollowWorkArea : public QObject
{
public:
    // The control becomes the parent, so this object is deleted together with it and the caller
    // keeps no pointer. The filter only reports later changes, hence the enabled state is also set
    // once here.
    FollowWorkArea(QWidget* area, QWidget* control) : QObject(control), m_area(area), m_control(control)
    {
        area->installEventFilter(this);
        m_control->setEnabled(!area->isHidden());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // These two events arrive when the area itself is shown or hidden within its parent.
        // Together with isHidden() they follow the area's own state, so a minimised or not yet
        // shown main window does not disable the control.
        if (watched == m_area &&
            (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
            m_control->setEnabled(!m_area->isHidden());
        // The base class lets the event pass, so the work area still handles its own showing and
        // hiding.
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_area;
    QWidget* m_control;
};

// Messages are built by appending to this text, so it carries no closing punctuation or trailing
// space.
const QString kChapterIvName =
    QStringLiteral("A IV.-es fejezet tábláinak kihelyezése Excel formátumba");

} // namespace

// Creates only ToolButton53. The other buttons, the toolbar and the menu action are used as they
// are, so they must exist before this runs.
void TfrmMain::BuildExcelOutControls()
{
    btnExcel->setToolTip(QStringLiteral(
        "EGYSZERŰSÍTETT Mérleg/Eredmény  készül Excel 97-ben, a KIEG. Melléklethez"));
    SetToolButtonVisible(btnExcel, true);
    btnExcel->setEnabled(false);
    ToolButton53 = new QToolButton(tbCommon);
    ToolButton53->setObjectName(QStringLiteral("ToolButton53"));
    ToolButton53->setToolTip(QStringLiteral("Mutatószámok dinamikája"));
    ToolButton53->setText(QStringLiteral("Mutatószámok"));
    ToolButton53->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolButton53->setAutoRaise(true);
    // Beside the simplified statements, before the client evaluation.
    QAction* before = nullptr;
    // The toolbar inserts before an action, not before a widget, so the action that carries
    // btnPenzmosas has to be looked up first. If the button is not on this toolbar, the new one
    // goes to the end.
    for (QAction* a : tbCommon->actions())
        if (tbCommon->widgetForAction(a) == btnPenzmosas)
            before = a;
    if (before)
        tbCommon->insertWidget(before, ToolButton53);
    else
        tbCommon->addWidget(ToolButton53);
    // Not a leak: the new object belongs to ToolButton53.
    new FollowWorkArea(panels, ToolButton53);
    btnPenzmosas->setToolTip(QStringLiteral("Ügyfél-értékelő lap..."));

    connect(btnExcel, &QToolButton::clicked, this, &TfrmMain::btnExcelClick);
    connect(ToolButton53, &QToolButton::clicked, this, &TfrmMain::ToolButton53Click);
    connect(btnPenzmosas, &QToolButton::clicked, this, &TfrmMain::btnPenzmosasClick);
    connect(ToolButton25, &QToolButton::clicked, this, &TfrmMain::ToolButton25Click);
    connect(mnuIVFejezet, &QAction::triggered, this,
            &TfrmMain::AIVesfejezettblinakkihelyezseExcelformtumba1Click);
}

void TfrmMain::RefreshWorkbookHeaderLines()
{
    // The guard is a named local so that it lasts until the function returns and covers the whole
    // update of the header lines.
    QuietPanes quiet(m_paneEventsQuiet);
    updateWorkbookHeaderLines();
}

void TfrmMain::RestorePaneBook(const Workbook& book, int sheet, int row, int col)
{
    QuietPanes quiet(m_paneEventsQuiet);
    pnlExcel->AssignBook(book);
    // A sheet number outside 1..NumSheets is passed over, and the book stays on the sheet it has
    // after the assignment. The sheet has to be chosen before the active cell, since the cell is
    // set on the current sheet. Row and column are not checked here.
    if (sheet >= 1 && sheet <= pnlExcel->NumSheets())
        pnlExcel->SetSheet(sheet);
    pnlExcel->SetActiveCell(row, col);
    pnlExcel->RepaintBook();
}

// ---------------------------------------------------------------- simplified statements

void TfrmMain::btnExcelClick()
{
    // Without a focused record, or under any method but 02, the click ends silently.
    const DossierTreeNode* rec = NodeRecord(FocusedNode());
    if (!rec || OpenedMethodCode != QLatin1String("02"))
        return;
    // Sheet 52 of the pane's book is the balance sheet and 53 the profit and loss; this one flag
    // then selects the template, the output name, the row count and the wording of the message.
    const bool balance = rec->SHEET == 52;
    if (!balance && rec->SHEET != 53)
        return;
    // Only the figures of that node's own workbook may go out under its name.
    if (LoadedNodeId != rec->ID)
        return;
    const int sheet = rec->SHEET;
    const QString templatePath = excelTemplate(
        balance ? QStringLiteral("kestro_egyszerűsített_mérleg.xlsx")
                : QStringLiteral("kestro_egyszerűsített_eredmény.xlsx"));
    if (!QFileInfo(templatePath).isFile()) {
        Dialogs::error(ExcelOutputs::MissingSourceText(templatePath), this);
        return;
    }
    const QString folder = OpenedDocumentsFolder();
    const QString output =
        folder + (balance ? QStringLiteral("/kestro_kieg_egyszerűsített_mérleg.xlsx")
                          : QStringLiteral("/kestro_kieg_egyszerűsített_eredmény.xlsx"));
    // Throughout these exports 11 accompanies the .xlsx files and 12 the .vts workbooks.
    short type = 11;
    CurrentWorkbookFileType = type;
    try {
        SheetBook pnlExcelExport;
        pnlExcelExport.LoadBookFile(templatePath, type);
        const int lastRow = balance ? 31 : 19;
        // The template's rows sit two above those of the pane: its row 6 takes row 8, and the last
        // one, 31 or 19, takes row 33 or 21. Only the numbers of columns C and E are carried over;
        // labels and layout come from the template.
        for (int r = 6; r <= lastRow; ++r)
            for (int col : {3, 5})
                pnlExcelExport.SetCellNumberAt(r, col, pnlExcel->CellNumber(sheet, r + 2, col));
        pnlExcelExport.PlaceActiveCell(1, 1);
        // Thrown rather than reported here, so that folder, load and save failures all reach the
        // user through the one handler below. The text travels as UTF-8, which the handler decodes
        // again, keeping the accented letters.
        if (!ExcelOutputs::MakeFolder(folder))
            throw std::runtime_error(
                QStringLiteral("A mappa nem hozható létre: %1").arg(QDir::toNativeSeparators(folder))
                    .toStdString());
        pnlExcelExport.SaveBookFile(output, 11);
    } catch (const std::exception& e) {
        Dialogs::error(ExcelOutputs::WorkbookFailureText(output, QString::fromUtf8(e.what())), this);
        return;
    }
    CurrentWorkbookFileType = 11;
    const QString what = balance
        ? QStringLiteral("Egyszerűsített Mérleg")
        : QStringLiteral("Összköltség eljárással készített egyszerűsített eredménykimutatás");
    Dialogs::information(
        QStringLiteral("Az Ok. gomb megnyomása után, a Kieg. melléklethez használható Excel dok. "
                       "készül arról az aktuális dok.-ról,amelyiket a Tartalomjegyzéken kijelölt: ") +
            what + QStringLiteral("\r\n\r\nEzen az útvonalon (helyen) található: ") +
            QDir::toNativeSeparators(output) +
            QStringLiteral("\r\n\r\nAz adatok módosítása az Kestro szoftverben lehetséges!"),
        this);
    // The workbook is already on disk at this point; only its opening waits for the message to be
    // closed.
    openInExcel(output);
}

// ---------------------------------------------------------------- indicators

void TfrmMain::ToolButton53Click()
{
    if (!DossierOpen())
        return;
    const QString templatePath = excelTemplate(QStringLiteral("kestro_mutatószámok_dinamikája.xlsx"));
    if (!QFileInfo(templatePath).isFile()) {
        Dialogs::error(ExcelOutputs::MissingSourceText(templatePath), this);
        return;
    }
    // values[i][k]: indicator i of the year kEditionYear - k; a year without a dossier
    // keeps its zeros.
    std::array<std::array<double, 4>, kIndicatorCount> values{};
    // The dossier's folder name, without its path, is the key by which the earlier years' files
    // are looked up.
    const QString key = QFileInfo(CurrentDossierFolder).fileName();
    for (int k = 0; k < 4; ++k) {
        const QString summary =
            k == 0 ? AppPaths::resolveCase(CurrentDossierFolder + QStringLiteral("/osszes.vts"))
                   : FindEarlierDossierFile(key, k, QStringLiteral("osszes.vts"));
        // A year that has no summary workbook is skipped and shows zeros. One that exists but
        // cannot be read stops the whole export below, before the output is touched.
        if (summary.isEmpty() || !QFileInfo(summary).isFile())
            continue;
        try {
            SheetBook year;
            short type = 12;
            year.LoadBookFile(summary, type);
            // Refers to the workbook of this pass only, so it must not outlive the loop body.
            // Column 5 is E.
            const Figure e = [&year](int sheet, int row) {
                return year.SheetCellNumberAt(sheet, row, 5);
            };
            // The formulas are evaluated while the year's book is loaded, and just the results are
            // kept. For k = 2 they land in values[i][2], which is later written to column 6 - 2 =
            // 4, that is D.
            for (int i = 0; i < kIndicatorCount; ++i)
                values[i][k] = kIndicators[i].value(e);
        } catch (const std::exception& ex) {
            Dialogs::error(ExcelOutputs::WorkbookFailureText(summary, QString::fromUtf8(ex.what())),
                           this);
            return;
        }
    }

    const QString folder = OpenedDocumentsFolder();
    const QString output = folder + QStringLiteral("/kestro_mutatószámok_dinamikája.xlsx");
    short type = 11;
    CurrentWorkbookFileType = type;
    try {
        const QList<Placeholder> markers = ExcelOutputs::Markers();
        SheetBook pnlExcelExport;
        pnlExcelExport.LoadBookFile(templatePath, type);
        // Protection comes off before the markers and figures are written and goes back on before
        // saving, so the finished workbook is protected again.
        pnlExcelExport.SetEnableProtection(false);
        pnlExcelExport.SetAutoRecalc(true);
        pnlExcelExport.SetMinimalRecalc(true);
        ExcelOutputs::FillMarkers(pnlExcelExport, pnlExcelExport.Sheet(), markers);
        for (int i = 0; i < kIndicatorCount; ++i)
            for (int k = 0; k < 4; ++k)   // column F is this year, C three years earlier
                pnlExcelExport.SetCellNumberAt(kIndicators[i].row, 6 - k, values[i][k]);
        // Leaves the cursor on C7, the first indicator of the earliest year.
        pnlExcelExport.PlaceActiveCell(7, 3);
        pnlExcelExport.SetEnableProtection(true);
        if (!ExcelOutputs::MakeFolder(folder))
            throw std::runtime_error(
                QStringLiteral("A mappa nem hozható létre: %1").arg(QDir::toNativeSeparators(folder))
                    .toStdString());
        pnlExcelExport.SaveBookFile(output, 11);
    } catch (const std::exception& e) {
        CurrentWorkbookFileType = 11;
        Dialogs::error(ExcelOutputs::WorkbookFailureText(output, QString::fromUtf8(e.what())), this);
        return;
    }
    // A later read that does not set the type itself passes this one.
    CurrentWorkbookFileType = 11;
    Dialogs::information(
        QStringLiteral("Az Ok. gomb megnyomása után, a Mutatószámok dinamikája excel dokumentum "
                       "készül \r\n\r\nEzen az útvonalon (helyen) található: ") +
            QDir::toNativeSeparators(output) +
            QStringLiteral("\r\n\r\nAz adatok módosítása az Kestro szoftverben lehetséges!"),
        this);
    openInExcel(output);
}

// ---------------------------------------------------------------- client evaluation

void TfrmMain::btnPenzmosasClick()
{
    const QString name = QStringLiteral("PMT Ügyfél- értékelő lap.xlsx");
    // Unlike the other exports, this workbook lives in the dossier's folder and is filled in by
    // hand. An existing one is therefore never replaced; the template is copied only the first
    // time.
    const QString target = AppPaths::resolveCase(CurrentDossierFolder + QLatin1Char('/') + name);
    if (!QFileInfo::exists(target)) {
        const QString templatePath = excelTemplate(name);
        if (!QFileInfo(templatePath).isFile()) {
            Dialogs::error(ExcelOutputs::MissingSourceText(templatePath), this);
            return;
        }
        // The copy routine tells the user itself when it fails.
        if (!CopyFileBlockwise(templatePath, target))
            return;
    }
    // Comes after the copying on purpose of order: even without Excel the dossier has its
    // evaluation sheet, and only the notice and the opening are left out.
    if (!IsExcelInstalled())
        return;
    Dialogs::notice(QStringLiteral("Figyelem"),
                    QStringLiteral("Az Ügyfél-értékelő lap alkalmazás (kitöltése, nyomtatása) és "
                                   "a szerkesztés utáni MENTÉS, EXCEL -ben történik!"),
                    2, this);
    DesktopApps::openFile(target);
}

// ---------------------------------------------------------------- chapter IV tables

void TfrmMain::AIVesfejezettblinakkihelyezseExcelformtumba1Click()
{
    // The menu item and the toolbar button share one routine, so the checks there hold for both.
    ToolButton25Click();
}

void TfrmMain::ToolButton25Click()
{
    if (InstallationRole == kRoleWorkstation) {
        Dialogs::warning(kChapterIvName +
                             QStringLiteral(" funkció munkahely üzemmódban nem használható..."),
                         this);
        return;
    }
    // Fetched once, before the dossier is closed, and kept for the template folder, the list of
    // books and the name of the target folder.
    const QString code = ExcelOutputs::TakeMethodCode();
    if (code != QLatin1String("03") && code != QLatin1String("04")) {
        Dialogs::warning(kChapterIvName +
                             QStringLiteral(" funkció csak Pénzügyi és Takarékszövetkezeti "
                                            "módszerek esetén alkalmazható..."),
                         this);
        return;
    }
    const QString letter = MethodLetter(code);
    const QStringList books = chapterIvBooks(code);
    // Every workbook must be at hand before the dossier is closed or a file is written.
    auto missingSource = [&]() -> QString {
        // Returns the first book that has neither source, or an empty text when all are there. The
        // path given is the template's, as that is the file whose absence the user is told about.
        for (const QString& b : books)
            if (chapterIvSource(b, letter).isEmpty())
                return AppPaths::path(QStringLiteral("Data\\Orig\\") + letter + QLatin1Char('\\') +
                                      b + QStringLiteral(".vts"));
        return {};
    };
    if (const QString missing = missingSource(); !missing.isEmpty()) {
        Dialogs::error(ExcelOutputs::MissingSourceText(missing), this);
        return;
    }

    // A refusal ends the command with nothing closed off by it and no file written.
    if (!CloseDossierPrompt(kChapterIvName + QStringLiteral(" funkció végrehajtása elött, ")))
        return;
    HideWorkArea();

    const QString root = Dialogs::folder(
        QStringLiteral("Táblázat típusú dokumentumok kihelyezése Excel-be... – Hova készüljön a "
                       "táblázat típusú dokumentumok kihelyezése ?"),
        AppPaths::documentsFolder(), this);
    // Cancelling the folder choice also ends without output, though the work area has been hidden
    // by then.
    if (root.isEmpty())
        return;
    // Closing the dossier may have stored a workbook that came from the template so far.
    if (const QString missing = missingSource(); !missing.isEmpty()) {
        Dialogs::error(ExcelOutputs::MissingSourceText(missing), this);
        return;
    }

    QList<Placeholder> markers;
    try {
        // Read once for all the books and ahead of the first save, so company data that cannot be
        // read leaves no half-finished set behind.
        markers = ExcelOutputs::Markers();
    } catch (const std::exception& e) {
        Dialogs::error(QStringLiteral("A cégadatok nem olvashatók:\r\n\r\n") +
                           QString::fromUtf8(e.what()),
                       this);
        return;
    }
    // The books go into a subfolder of the chosen folder, named after the dossier.
    const QString target = root + QLatin1Char('/') + ExcelOutputs::DossierKey(code);
    if (!ExcelOutputs::MakeFolder(target)) {
        Dialogs::error(QStringLiteral("A mappa nem hozható létre:\r\n\r\n") +
                           QDir::toNativeSeparators(target),
                       this);
        return;
    }

    for (const QString& b : books) {
        const QString source = chapterIvSource(b, letter);
        const QString output = target + QLatin1Char('/') + b + QStringLiteral(".xlsx");
        try {
            // A fresh book for each file, so nothing of the previous one carries over. Only the
            // output path is ever saved to; the dossier's own workbook or the template is just
            // read.
            SheetBook pnlExcelExport;
            short type = 12;
            pnlExcelExport.LoadBookFile(source, type);
            type = 11;
            pnlExcelExport.SaveBookFile(output, type);
            // The sheets are prepared on the book as it comes back from the Excel file, not on the
            // .vts original. That is why each output is saved twice: once to convert it, once with
            // the markers and preparation applied.
            pnlExcelExport.LoadBookFile(output, type);
            ExcelOutputs::PrepareSheetsForExcel(pnlExcelExport, markers);
            pnlExcelExport.SaveBookFile(output, type);
            CurrentWorkbookFileType = type;
        } catch (const std::exception& e) {
            Dialogs::error(ExcelOutputs::WorkbookFailureText(output, QString::fromUtf8(e.what())),
                           this);
            // The first failure ends the run. Books finished before it stay in the target folder,
            // and the closing success message is not shown.
            return;
        }
    }
    Dialogs::information(kChapterIvName + QStringLiteral(" sikeresen elkészült..."), this);
}

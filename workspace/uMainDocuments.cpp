// Opening a working paper: the document of the focused node into its pane.
#include "uMain.h"
#include "AuditProgrammeRows.h"
#include "KeptEdits.h"
#include "QuietPanes.h"
#include "ToolButtons.h"

#include "core/AppPaths.h"
#include "core/Formats.h"
#include "core/SharedRoutines.h"
#include "core/uDM.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfField.h"
#include "platform/sheet/SheetView.h"
#include "platform/shell/DesktopApps.h"
#include "platform/shell/Dialogs.h"
#include "platform/text/TextControl.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QSlider>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>

#include <algorithm>
#include <memory>

// Brings the paper of the clicked tree node into the text pane or the sheet pane. vstTreeClick
// drives it: pending work in the panes is flushed, the record of the loaded node is cleared, a
// loader is picked by the node's type code, and the new node is recorded once the loader has
// returned. The writable loaders choose between a side copy of kept edits, the file in the dossier
// and the template, and fill ~marker~ texts from the client and firm tables. Loading runs with
// pane events silenced, and DocumentJustLoaded tells the change handlers whether the next event
// belongs to a load or to an edit.
bool DocumentJustLoaded = false;
// Raised by pnlWordChange for an edit and by loadText when kept edits were opened; a plain load
// leaves it false.
bool TextModified = false;
bool SheetModified = false;
// Cleared by each loadWorkbook that gets past reading the file.
bool WorkbookSaveFailed = false;
int SheetEditCount = 0;

// ---------------------------------------------------------------- placeholders

namespace {

// Each part is trimmed, but an empty one still takes its place: "1011", "", "Street" gives "1011",
// two spaces, "Street".
QString joined(std::initializer_list<QString> parts)
{
    QStringList out;
    for (const QString& p : parts)
        out << p.trimmed();
    return out.join(QLatin1Char(' '));
}

QString dayText(const QDateTime& dt)
{
    return dt.date().toString(QStringLiteral("yyyy.MM.dd"));
}

// The year of the balance-sheet date; the conversion error names the text.
int balanceYear()
{
    // Takes the first four characters, so "2023.12.31" gives 2023. An empty or non-numeric date
    // throws instead of yielding year 0; on a click the exception ends the load in the catch of
    // vstTreeClick, which shows its text.
    bool ok = false;
    const int year = CurrentBalanceDate.left(4).toInt(&ok);
    if (!ok)
        throw std::runtime_error(
            QStringLiteral("'%1' nem érvényes egész szám").arg(CurrentBalanceDate.left(4))
                .toStdString());
    return year;
}

// A column the table does not have reads as an empty text instead of raising an error, so the
// marker fed from it is replaced by nothing.
QString field(DbfTable* t, const char* name)
{
    DbfField* f = t->findField(QString::fromLatin1(name));
    return f ? f->asString() : QString();
}

// Built at the first call and shared afterwards. The comparison in isAuditProgramme is exact and
// case-sensitive, apart from blanks around the node's name.
const QStringList& auditProgrammes()
{
    static const QStringList names = {
        QStringLiteral("III.A1.vts"),   QStringLiteral("III.A2.vts"),
        QStringLiteral("III.A3.vts"),   QStringLiteral("III.B1.vts"),
        QStringLiteral("III.B2.vts"),   QStringLiteral("III.B3.vts"),
        QStringLiteral("III.B4.vts"),   QStringLiteral("III.C.vts"),
        QStringLiteral("III.D.vts"),    QStringLiteral("III.E.vts"),
        QStringLiteral("III.F1-2.vts"), QStringLiteral("III.F3.vts"),
        QStringLiteral("III.G.vts"),    QStringLiteral("III.H1-7.vts"),
        QStringLiteral("III.H8-9.vts"), QStringLiteral("III.H12.vts")};
    return names;
}

bool isAuditProgramme(const DossierTreeNode& node)
{
    return auditProgrammes().contains(node.NAME.trimmed());
}

// Types 5 and 6 are the workbooks loadWorkbook opens for editing, 9 is the reference workbook that
// opens locked.
bool isWorkbookKind(const QString& type)
{
    return type == QLatin1String("5") || type == QLatin1String("6") || type == QLatin1String("9");
}

// The sheets with a detail table that may go to Excel and back.
bool detailTableSheet(const QString& method, int sheet)
{
    // The ranges include both ends. With method "01", sheet 22 qualifies, 23 and 24 do not, and 25
    // does again.
    if (method == QLatin1String("01") || method == QLatin1String("02") ||
        method == QLatin1String("05") || method == QLatin1String("06"))
        return (sheet >= 19 && sheet <= 22) || sheet == 25 || (sheet >= 27 && sheet <= 30) ||
               (sheet >= 32 && sheet <= 37) || (sheet >= 39 && sheet <= 44) ||
               (sheet >= 63 && sheet <= 65);
    // Here one range with two gaps: 55 and 57 qualify, 56 and 60 do not, 91 is the last.
    if (method == QLatin1String("03") || method == QLatin1String("04"))
        return sheet >= 55 && sheet <= 91 && sheet != 56 && sheet != 60;
    // Any other method code, the empty one included, has no such sheet.
    return false;
}

} // namespace

// Collects the raw texts from the first record of the work and ceg tables; trimming is left to the
// functions that build the placeholders. The partner table is left open or closed as it was found,
// while work and ceg are closed at the end in either case.
PlaceholderSource PlaceholderSource::read()
{
    PlaceholderSource s;
    // The settings record's client fields are look-ups into the client table.
    const bool partnerWasOpen = dm->tblPartner->active();
    if (!partnerWasOpen)
        Tdm::OpenTable(dm->tblPartner, QStringLiteral("Data\\partner.dbf"),
                       QStringLiteral("Data\\partner.mdx"), QStringLiteral("partner"));
    DbfTable* w = dm->tblWork;
    Tdm::OpenTable(w, QStringLiteral("Data\\work.dbf"));
    w->first();
    s.MEGNEVEZES = field(w, "MEGNEVEZES");
    s.U_IRSZAM = field(w, "U_IRSZAM");
    s.U_TELEP = field(w, "U_TELEP");
    s.U_UTCA = field(w, "U_UTCA");
    s.U_HAZSZAM = field(w, "U_HAZSZAM");
    s.U_CEGBEJ = field(w, "U_CEGBEJ");
    w->close();
    if (!partnerWasOpen)
        dm->tblPartner->close();

    DbfTable* c = dm->tblCeg;
    Tdm::OpenTable(c, QStringLiteral("Data\\ceg.dbf"));
    c->first();
    s.KV_NEV = field(c, "KV_NEV");
    s.KO_NEV = field(c, "KO_NEV");
    s.KV_IRSZAM = field(c, "KV_IRSZAM");
    s.KV_TELEP = field(c, "KV_TELEP");
    s.KV_UTCA = field(c, "KV_UTCA");
    s.KV_HAZSZAM = field(c, "KV_HAZSZAM");
    s.KV_KAMARA = field(c, "KV_KAMARA");
    s.NEV_H = field(c, "NEV_H");
    s.IRSZAM = field(c, "IRSZAM");
    s.TELEPULES = field(c, "TELEPULES");
    s.UTCA = field(c, "UTCA");
    s.HAZSZAM = field(c, "HAZSZAM");
    s.CEGBIRO = field(c, "CEGBIRO");
    s.KAMARA = field(c, "KAMARA");
    c->close();
    return s;
}

// The result has three cases: the auditor's name as passed in, the trimmed co-worker's name with a
// suffix, or no value for any other user kind. No value is not the same as an empty name: callers
// then leave the signer marker in the document instead of replacing it with nothing.
std::optional<QString> CurrentSignerName(const QString& auditorName, const QString& coworkerName)
{
    if (CurrentUserKind == QLatin1String("0"))
        return auditorName;
    if (CurrentUserKind == QLatin1String("1"))
        return coworkerName.trimmed() + QStringLiteral(" (közreműködő)");
    return std::nullopt;
}

QList<Placeholder> TextDocumentPlaceholders(const PlaceholderSource& src)
{
    // Worked out first, so that a bad balance date throws before a single marker is replaced. For
    // 2023 the previous-year marker becomes 2022 and both following-year markers become 2024.
    const int year = balanceYear();
    const std::optional<QString> name = CurrentSignerName(src.KV_NEV.trimmed(), src.KO_NEV);
    // The third member says whether the marker is to be replaced at all. Without a signer it is
    // false, and the marker stays in the text.
    const Placeholder signer{QStringLiteral("~FejKeszitette~"),
                             name ? QStringLiteral("Készítette: ") + *name : QString(),
                             name.has_value()};
    return {
        {QStringLiteral("~FejUgyfel~"), QStringLiteral("Ügyfél neve: ") + src.MEGNEVEZES.trimmed()},
        {QStringLiteral("~FejDatum~"), QStringLiteral("Dátum: ") + dayText(CurrentDate)},
        {QStringLiteral("~FejForduloNap~"), QStringLiteral("Fordulónap: ") + CurrentBalanceDate},
        {QStringLiteral("~Kv_AdóazonosítóJel~"), AuditorTaxId},
        signer,
        {QStringLiteral("~Kv_Nev~"), src.KV_NEV.trimmed()},
        {QStringLiteral("~Kv_Cim~"),
         joined({src.KV_IRSZAM, src.KV_TELEP, src.KV_UTCA, src.KV_HAZSZAM})},
        {QStringLiteral("~Kv_KamaraiBej~"), src.KV_KAMARA.trimmed()},
        {QStringLiteral("~Ugyfel_Nev~"), src.MEGNEVEZES.trimmed()},
        {QStringLiteral("~Ugyfel_Cim~"),
         joined({src.U_IRSZAM, src.U_TELEP, src.U_UTCA, src.U_HAZSZAM})},
        {QStringLiteral("~Ugyfel_CegBejSzam~"), src.U_CEGBEJ.trimmed()},
        {QStringLiteral("~KvCeg_Nev~"), src.NEV_H.trimmed()},
        {QStringLiteral("~KvCeg_Cim~"), joined({src.IRSZAM, src.TELEPULES, src.UTCA, src.HAZSZAM})},
        {QStringLiteral("~KvCeg_CegBej~"), src.CEGBIRO.trimmed()},
        {QStringLiteral("~KvCeg_Kamaraibej~"), src.KAMARA.trimmed()},
        {QStringLiteral("~Fordulonap_Datum~"), CurrentBalanceDate},
        {QStringLiteral("~Fordulonap_Ev~"), CurrentBalanceDate.left(4)},
        {QStringLiteral("~Fordulonap_ElozoEv~"), QString::number(year - 1)},
        {QStringLiteral("~Fordulonap_KovetoEv~"), QString::number(year + 1)},
        {QStringLiteral("~Fordulonap_KovEv~"), QString::number(year + 1)},
    };
}

// Needs no year arithmetic, so unlike the text version it does not throw on a malformed balance
// date. The client's name comes from CurrentClientName; src supplies only the signer.
QList<Placeholder> WorksheetPlaceholders(const PlaceholderSource& src)
{
    const std::optional<QString> name = CurrentSignerName(src.KV_NEV, src.KO_NEV);
    const Placeholder signer{QStringLiteral("~KESZITETTE~"), name.value_or(QString()),
                             name.has_value()};
    return {
        {QStringLiteral("~FORDULONAP~"), CurrentBalanceDate},
        {QStringLiteral("~FORDDATUM~"), CurrentBalanceDate},
        {QStringLiteral("~DATUM~"), dayText(CurrentDate)},
        {QStringLiteral("~UGYFELNEV~"), CurrentClientName},
        signer,
    };
}

// Selects the text fields one after another and recolours them, then puts the caret and the
// FormatSelection setting back. The length of an earlier selection is not restored. The loaders
// here call it under QuietPanes, so that the formatting is not counted as an edit.
void HighlightTextFields(TextControl* control, bool on)
{
    if (!control)
        return;
    const int caret = control->SelStart();
    const bool formatSelection = control->FormatSelection();
    control->setFormatSelection(true);
    // Identifier 0 both starts the walk and marks its end.
    for (int id = control->NextTextField(0, TextControl::AllTextFields); id != 0;
         id = control->NextTextField(id, TextControl::AllTextFields)) {
        control->setFieldCurrent(id);
        const int start = control->FieldStart();
        const int end = control->FieldEnd();
        // A field without text, or one whose position is not reported, has nothing to select. One
        // that runs from 10 to 14 gets a selection of 4 characters.
        if (start < 0 || end <= start)
            continue;
        control->setSelStart(start);
        control->setSelLength(end - start);
        // Switching off sets plain black without underline; a colour the field had before the
        // highlight is not brought back.
        control->setForeColor(on ? QColor(0, 0, 255) : QColor(0, 0, 0));
        control->setFontUnderline(on);
    }
    control->setFormatSelection(formatSelection);
    control->setSelStart(caret);
}

// ---------------------------------------------------------------- pane events

void TfrmMain::pnlWordChange()
{
    // The counter is above zero while a QuietPanes object lives. Such an event is dropped before
    // DocumentJustLoaded is looked at, so a silenced event neither uses up the flag nor marks an
    // edit.
    if (m_paneEventsQuiet > 0)
        return;
    // The first event heard after a template load stands for the load itself: it uses up the flag
    // and leaves the text unmodified with nothing to undo.
    if (DocumentJustLoaded) {
        DocumentJustLoaded = false;
        TextModified = false;
        btnUndo->setEnabled(false);
    } else {
        TextModified = true;
        // The pane counts as unsaved only if its document may be written back, so a reference
        // stays clean whatever the control reports.
        m_pane.unsaved = m_pane.writable;
    }
}

// The sheet counterpart of pnlWordChange. Any recalculation that is neither silenced nor announced
// as a load counts as an edit.
void TfrmMain::pnlExcelEndRecalc()
{
    if (m_paneEventsQuiet > 0)
        return;
    if (DocumentJustLoaded) {
        DocumentJustLoaded = false;
        SheetModified = false;
    } else {
        SheetModified = true;
        m_pane.unsaved = m_pane.writable;
    }
}

void TfrmMain::pnlWordViewClicked(int, const QString& contents)
{
    if (!pnlWord->EnableHyperlinks())
        return;
    // Only web and mail links leave the program; a document field must not start
    // whatever program a text names.
    const QUrl url(contents.trimmed());
    // A text without a scheme has an empty one here and is ignored like any scheme outside the
    // three allowed.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
                           scheme != QLatin1String("mailto")))
        return;
    DesktopApps::open(url);
}

// ---------------------------------------------------------------- pane layout

void TfrmMain::showTextPane()
{
    // The sheet controls go out of sight first, because both panes use the same work area. The
    // text loaders call this before and after loading; in loadText the second call brings back the
    // control hidden during the load.
    tbExcelControls->setVisible(false);
    pnlExcel->setVisible(false);
    pnlWork->setVisible(true);
    tbCommon->setVisible(true);
    pnlWord->setButtonBar(bbWord);
    pnlWord->setRuler(rulerWord);
    pnlWord->setStatusBar(statWord);
    for (QWidget* w : {static_cast<QWidget*>(bbWord), static_cast<QWidget*>(rulerWord),
                       static_cast<QWidget*>(pnlWord), static_cast<QWidget*>(statWord)})
        w->setVisible(true);
}

// Leaves pnlWork and tbCommon alone; the workbook loaders make those visible themselves at their
// end.
void TfrmMain::showSheetPane()
{
    for (QWidget* w : {static_cast<QWidget*>(bbWord), static_cast<QWidget*>(rulerWord),
                       static_cast<QWidget*>(pnlWord), static_cast<QWidget*>(statWord)})
        w->setVisible(false);
    tbExcelControls->setVisible(true);
    pnlExcel->setVisible(true);
}

// The unsaved mark goes together with the node and folder, so pending work has to be flushed
// before this is called.
void TfrmMain::forgetPaneDocument()
{
    m_pane = PaneDocument();
}

// ---------------------------------------------------------------- the click

void TfrmMain::setToolbarStates(const DossierTreeNode& node)
{
    // Runs on clicks that load nothing new as well, since vstTreeClick has switched several
    // buttons off before it gets here.
    const QString type = node.TYPE.trimmed();
    const bool text = type == QLatin1String("1");
    SetToolButtonVisible(btnAttachment, text);
    sepAttachment->setVisible(text);
    if (text || type == QLatin1String("8")) {
        // Text may be zoomed up to 1000, workbooks up to 400. The limit is set before vstTreeClick
        // puts the node's own zoom into the slider.
        setZoomMaximum(1000);
        btnElozoEvbol->setProperty("imageIndex", 56);
        btnElozoEvbol->setToolTip(QStringLiteral(
            "Az aktuális (word jellegű) dokumentum felülírása, az elöző évi dosszié aktuális "
            "dokumentumával."));
    }
    if (isWorkbookKind(type)) {
        btnElozoEvbol->setProperty("imageIndex", 57);
        btnElozoEvbol->setToolTip(QStringLiteral(
            "Az aktuális (excel jellegű) dokumentum felülírása, az elöző évi dosszié aktuális "
            "dokumentumával.\r\nIII. Munkaprogramok fejrovatában szereplő, számított értékek "
            "nem változnak!"));
        setZoomMaximum(400);
        btnPrintPreview->setEnabled(false);
        sbMainPanels.at(3)->setText(QString::number(node.SHEET));
        btnElozoEvbol->setEnabled(true);
        if (node.SHEET == 62) {
            // Protection goes back on with the two input cells of the sheet open.
            pnlExcel->SetEnableProtection(false);
            int row = 0, col = 0;
            pnlExcel->GetActiveCell(row, col);
            for (const auto& [r, c] : {std::pair{5, 2}, std::pair{25, 2}}) {
                pnlExcel->SetActiveCell(r, c);
                pnlExcel->SetCellProtection(false, false);
            }
            pnlExcel->SetActiveCell(row, col);
            pnlExcel->SetEnableProtection(true);
            // Unchecked before it is hidden, so that loadWorkbook does not freeze heading rows on
            // this sheet because of a button nobody can see.
            btn10->setChecked(false);
            SetToolButtonVisible(btn10, false);
            SetToolButtonVisible(btnVisszaAllitas, true);
        } else {
            SetToolButtonVisible(btn10, true);
            SetToolButtonVisible(btnVisszaAllitas, false);
        }
        // Available only for sheets 52 and 53 of method "02". For other kinds of node it keeps the
        // disabled state vstTreeClick gave it.
        btnExcel->setEnabled((node.SHEET == 52 || node.SHEET == 53) &&
                             OpenedMethodCode == QLatin1String("02"));
    } else {
        btnPrintPreview->setEnabled(true);
        sbMainPanels.at(3)->clear();
    }
}

void TfrmMain::openClientEvaluation(const DossierTreeNode& node)
{
    // This workbook is not shown in the sheet pane: it is edited in Excel, so the work area is
    // hidden and only the loaded node is recorded. The caller has flushed the panes already.
    pnlWork->setVisible(false);
    tbCommon->setVisible(false);
    LoadedNodeId = node.ID;
    LoadedNodeType = node.TYPE;
    m_loadedFolder = CurrentDossierFolder;
    const QString name = QStringLiteral("PMT Ügyfél- értékelő lap.xlsx");
    const QString target = CurrentDossierFolder + QLatin1Char('/') + name;
    // Copied from the template only when the dossier has none yet; an evaluation already filled in
    // is left as it is.
    if (!QFileInfo::exists(target))
        CopyFileBlockwise(AppPaths::path(QStringLiteral("Data\\Orig\\K\\") + name), target);
    // Without Excel nothing is opened and no message appears, but the focus still moves on below.
    if (IsExcelInstalled()) {
        Dialogs::notice(QStringLiteral("Figyelem"),
                        QStringLiteral("Az Ügyfél-értékelő lap alkalmazás (kitöltése, "
                                       "nyomtatása) és a szerkesztés utáni MENTÉS, EXCEL -ben "
                                       "történik!"),
                        4, this);
        DesktopApps::openFile(target);
    }
    // Moving on saves and stamps the evaluation node like any node that is left.
    for (QTreeWidgetItemIterator it(vstTree, QTreeWidgetItemIterator::NotHidden); *it; ++it) {
        // The iterator goes from the top down, so this is the first item that is not hidden, and
        // the loop ends with it.
        FocusNode(*it);
        break;
    }
}

void TfrmMain::focusShownPaper()
{
    // Gives the keyboard to a pane only if the focused node is the one whose paper is loaded.
    // After a failed load LoadedNodeId is empty, so the focus stays where it is.
    const DossierTreeNode* rec = NodeRecord(FocusedNode());
    if (!rec || pnlWork->isHidden() || rec->ID != LoadedNodeId)
        return;
    const QString type = rec->TYPE.trimmed();
    if ((type == QLatin1String("1") || type == QLatin1String("8")) && !pnlWord->isHidden())
        pnlWord->setFocus();
    else if (isWorkbookKind(type) && !pnlExcel->isHidden())
        pnlExcel->setFocus();
}

// The order of the exits matters. Batch mode returns before anything is flushed or loaded; a type
// 0 node and the evaluation sheet flush the panes and return without a paper in them; a node that
// is already loaded returns after its toolbar has been set. Only what remains reaches the loaders.
// An exception from any step ends in the message box, and the scope guard still runs.
void TfrmMain::vstTreeClick()
{
    QTreeWidgetItem* item = FocusedNode();
    const DossierTreeNode* rec = NodeRecord(item);
    if (!rec)
        return;
    const DossierTreeNode node = *rec;   // the record may go with a tree rebuilt meanwhile
    // Whichever way the click ends, a work area it shows gets its share of the width.
    const bool workHidden = pnlWork->isHidden();
    // Being a guard, it also covers the early returns below. It is given the visibility from
    // before the click, so it can tell whether the work area has just appeared.
    const auto inView = qScopeGuard([this, workHidden] { keepWorkAreaInView(workHidden); });
    try {
        // A non-numeric ID converts to 0 and falls outside the range. Both ends count: 12000 and
        // 12100 hide the work area, 12101 does not.
        const int idNumber = node.ID.trimmed().toInt();
        const bool hiddenWork = idNumber >= 12000 && idNumber <= 12100;
        pnlWork->setVisible(!hiddenWork);
        tbCommon->setVisible(!hiddenWork);

        const QString type = node.TYPE.trimmed();
        // A type 7 node switches batch mode on and its own click already ends at the test below.
        // While the mode lasts, a click changes the visibility of the work area but loads nothing.
        if (type == QLatin1String("7"))
            TreeBatchMode = true;
        if (TreeBatchMode)
            return;

        btnElozoEvbol->setEnabled(false);
        btnExcel->setEnabled(false);
        btnPenzmosas->setEnabled(false);
        dtpAktualisDatum->setDateTime(CurrentDate);
        pnlWork->setVisible(true);
        pnlWork->setEnabled(true);
        tbCommon->setEnabled(true);
        // The two panes share the work area: a text node keeps the sheet pane out of
        // sight, also when its document is loaded already and nothing below runs.
        pnlExcel->setVisible(type != QLatin1String("1") && type != QLatin1String("8"));
        pnlExcel->SetAllowResize(false);

        // Type 0 has no document to show. Pending work is flushed first, then the node is recorded
        // as loaded, so a click back on the previous paper reads it again instead of taking it for
        // the one still open.
        if (type == QLatin1String("0")) {
            flushPendingPane();
            pnlWork->setVisible(false);
            tbCommon->setVisible(false);
            LoadedNodeId = node.ID;
            LoadedNodeType = node.TYPE;
            m_loadedFolder = CurrentDossierFolder;
            return;
        }

        setToolbarStates(node);

        // Recognised by its short name, whatever its type. The test stands before the check for an
        // already loaded node, so each click on it opens the evaluation again.
        if (node.SHORT.trimmed() == QLatin1String("I/F.")) {
            flushPendingPane();
            openClientEvaluation(node);
            return;
        }
        btnPenzmosas->setEnabled(false);

        // The same node of the same dossier: its document is already in the pane. A new
        // tree of another dossier may reuse the ID, so the folder counts too.
        if (node.ID == LoadedNodeId && m_loadedFolder == CurrentDossierFolder)
            return;

        lblWorkCaption->setText(node.TEXT.trimmed());
        const QString templates = MethodTemplateFolder(OpenedMethodCode);
        // A method without a folder of its own keeps the one set before. The loaders append the
        // file name directly, so the folder has to end with a separator.
        if (!templates.isEmpty())
            CurrentTemplateFolder = templates;

        // Both buttons start disabled, and the reference types 8 and 9 leave them so. Type 6 gets
        // both, type 1 only the refresh, and type 5 the table export if its sheet has a detail
        // table.
        btnTableToXLS->setEnabled(false);
        btnWordRefresh->setEnabled(false);
        if (type == QLatin1String("6")) {
            btnTableToXLS->setEnabled(true);
            btnWordRefresh->setEnabled(true);
        } else if (type == QLatin1String("5")) {
            btnTableToXLS->setEnabled(detailTableSheet(OpenedMethodCode, node.SHEET));
        } else if (type == QLatin1String("1")) {
            btnWordRefresh->setEnabled(true);
        }

        // From here on the panes change: until the new document stands, nothing in them
        // may be written under any node.
        flushPendingPane();
        forgetPaneDocument();
        // If a loader throws, these cleared values remain. No node then counts as loaded, and
        // another click on the same one tries again instead of returning early.
        LoadedNodeId.clear();
        LoadedNodeType = QStringLiteral("0");
        m_loadedFolder.clear();

        bool writable = false;
        // Reset here because the two reference loaders do not set it; a value left from an earlier
        // paper would mark a reference as holding kept edits.
        m_loadedKeptEdits = false;
        if (type == QLatin1String("1")) {
            loadText(node);
            writable = true;
        } else if (type == QLatin1String("8")) {
            loadTextReference(node);
        }
        // Has to come before loadWorkbook, which sets it to true when kept edits were opened.
        SheetModified = false;
        if (type == QLatin1String("5") || type == QLatin1String("6")) {
            loadWorkbook(node);
            writable = true;
        } else if (type == QLatin1String("9")) {
            loadWorkbookReference(node);
        }

        // A stored zoom of 0 means none was chosen and shows as 100; 75 stays 75.
        trkZoom->setValue(node.ZOOM == 0 ? 100 : node.ZOOM);
        if (isWorkbookKind(type))
            sbMainPanels.at(3)->setText(QString::number(node.SHEET));
        else
            sbMainPanels.at(3)->clear();

        rebuildAttachmentTabs(node);

        LoadedNodeId = node.ID;
        LoadedNodeType = node.TYPE;
        m_loadedFolder = CurrentDossierFolder;
        // Filled in only after loading has succeeded, so m_pane does not describe a document that
        // failed to open.
        m_pane.node = node;
        m_pane.folder = CurrentDossierFolder;
        m_pane.writable = writable;
        // A freshly opened paper starts as saved. The exception is one opened from kept edits: its
        // contents are not in the dossier yet, so it is unsaved before the first keystroke.
        m_pane.unsaved = writable && m_loadedKeptEdits;
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromUtf8(e.what()), this);
    }
}

// ---------------------------------------------------------------- loading by kind

void TfrmMain::loadTextTemplate(const QString& templatePath)
{
    // The flag is raised for the direct pnlWordChange call at the end, which uses it up, clears
    // TextModified and disables undo. That call must stay outside the inner block: while events
    // are silenced it would return at once, and the flag left standing would make the user's first
    // edit pass for the load.
    DocumentJustLoaded = true;
    {
        QuietPanes quiet(m_paneEventsQuiet);
        pnlWord->LoadDocument(templatePath, WordDocumentFormat);
        const PlaceholderSource src = PlaceholderSource::read();
        // Markers are replaced only in a text taken from the template. A document opened from the
        // dossier or from kept edits keeps the values it was saved with.
        for (const Placeholder& p : TextDocumentPlaceholders(src))
            if (p.replace)
                pnlWord->ReplaceAll(p.marker, p.replacement);
    }
    // The control reports a load as one change, which is not an edit.
    pnlWordChange();
}

void TfrmMain::loadText(const DossierTreeNode& node)
{
    showTextPane();
    // The control is shared with the references, which leave it read-only.
    pnlWord->setReadOnly(false);
    pnlWord->setEnableHyperlinks(true);
    // Kept out of sight while the text is loaded and its fields are coloured; the second
    // showTextPane shows it again.
    pnlWord->setVisible(false);
    TextModified = false;

    const QString name = node.NAME.trimmed();
    const QString dossierFile = CurrentDossierFolder + QLatin1Char('/') + name;
    const QString templateFile = CurrentTemplateFolder + name;
    const QFileInfo dossierInfo(dossierFile);
    const QFileInfo templateInfo(templateFile);
    // A path that is not empty means the side copy is opened instead of the dossier's file. If it
    // is empty, the warning about a failed save at the end appears only when no side copy exists
    // either.
    const QString kept = offerKeptEdits(dossierFile, QStringLiteral("dokumentum"));
    m_loadedKeptEdits = !kept.isEmpty();
    if (m_loadedKeptEdits) {
        // The load is silenced, so no event would use up a flag left at true, and the first real
        // edit would be lost as a load.
        DocumentJustLoaded = false;
        QuietPanes quiet(m_paneEventsQuiet);
        pnlWord->LoadDocument(kept, WordDocumentFormat);
    } else if (dossierInfo.exists()) {
        // Without a template there is nothing newer to offer: the dossier's own text opens.
        bool takeTemplate = false;
        // Only a strictly newer template raises the question: 10:05 against 10:00 asks, equal
        // times do not. Since saving renews the time of the dossier's file, the question stops
        // once the paper has been saved after the template changed.
        if (templateInfo.exists() &&
            templateInfo.lastModified() > dossierInfo.lastModified()) {
            takeTemplate =
                Dialogs::message(
                    QStringLiteral("Figyelem"),
                    QStringLiteral("Ennek, a dokumentumnak újabb változata létezik! Az [ Ok ] "
                                   "gomb után, a jelenlegi dokumentum helyett, az új "
                                   "dokumentumot alkalmazhatja.\r\n\r\nAz eddigi módosítások, "
                                   "szerkesztések \"elvesznek\"."),
                    Dialogs::Icon::Warning, QMessageBox::Ok | QMessageBox::Cancel,
                    QMessageBox::Cancel, this) == QMessageBox::Ok;
        }
        // Accepting puts the template's text into the pane; the file in the dossier is not
        // overwritten at this point.
        if (takeTemplate) {
            loadTextTemplate(templateFile);
        } else {
            DocumentJustLoaded = false;
            QuietPanes quiet(m_paneEventsQuiet);
            pnlWord->LoadDocument(dossierFile, WordDocumentFormat);
        }
    } else {
        loadTextTemplate(templateFile);
    }

    eAttachment->setText(QDir::toNativeSeparators(dossierFile));
    {
        QuietPanes quiet(m_paneEventsQuiet);
        // Also done for a text just taken from the template, after its load has been settled, so
        // it has to be silenced separately.
        HighlightTextFields(pnlWord, true);
    }
    showTextPane();
    btnElozoEvbol->setEnabled(true);
    pnlWord->setFocus();
    // Work taken from the side copy is not in the dossier yet: leaving writes it.
    if (m_loadedKeptEdits)
        TextModified = true;
    else if (FailedWorkbookSaves.contains(dossierFile) && KeptEdits::existing(dossierFile).isEmpty())
        Dialogs::warning(
            QStringLiteral("A(z) \"%1\" dokumentum legutóbbi mentése nem sikerült.\r\n\r\nA "
                           "dossziéban lévő, utoljára mentett változat töltődött be.")
                .arg(name),
            this);
}

void TfrmMain::loadTextReference(const DossierTreeNode& node)
{
    showTextPane();
    pnlWord->setEnableHyperlinks(true);
    TextModified = false;
    DocumentJustLoaded = false;
    {
        QuietPanes quiet(m_paneEventsQuiet);
        // The name is appended directly, so MiscFolder has to end with a separator. No
        // placeholders are filled in a reference.
        pnlWord->LoadDocument(MiscFolder + node.NAME.trimmed(), WordDocumentFormat);
        HighlightTextFields(pnlWord, true);
    }
    // A reference is never written back: it takes no typing that would only be lost.
    pnlWord->setReadOnly(true);
    showTextPane();
    pnlWord->setFocus();
}

// "H.I-VII.A.": a cell of its sheet 14 that older templates shipped locked becomes an
// input cell with the format of the cell below.
void TfrmMain::runHeaderFix(const DossierTreeNode& node)
{
    Q_UNUSED(node);
    const int shown = pnlExcel->Sheet();
    pnlExcel->SetSheet(14);
    pnlExcel->SetActiveCell(14, 5);
    bool locked = false, hidden = false;
    pnlExcel->GetCellProtection(locked, hidden);
    // An unlocked cell has been converted already and may hold the user's input. Without this test
    // each load would set it back to 0.
    if (locked) {
        pnlExcel->SetEnableProtection(false);
        pnlExcel->CopyCells(14, 14, 5, 14, 5, pnlExcel->BookHandle(), 14, 15, 5, 15, 5);
        // The copy from row 15 is made for its format; the cell itself then starts at 0.
        pnlExcel->SetCellNumber(14, 14, 5, 0);
        pnlExcel->SetActiveCell(14, 5);
        pnlExcel->SetCellProtection(false, false);
        pnlExcel->SetEnableProtection(true);
    }
    pnlExcel->SetActiveCell(8, 5);
    pnlExcel->SetSheet(1);
    pnlExcel->SetSheet(shown);
}

void TfrmMain::writeHeaderValues(const DossierTreeNode& node)
{
    // Reads the dossier's osszes.vts into a second book, so the one in the pane is not disturbed,
    // and copies figures from its sheets 62 and 66 into sheet 1 of the open workbook. The
    // shorthands below take row and column in that order. A node that matches neither branch gets
    // no values.
    SheetBook& sum = *pnlExcelPlus;
    sum.SetAutoRecalc(true);
    sum.SetMinimalRecalc(true);
    short type = SheetBook::kTypeVts;
    CurrentWorkbookFileType = 12;
    sum.ReadWorkbook(CurrentDossierFolder + QStringLiteral("/osszes.vts"), type);
    auto s62 = [&](int row, int col) { return sum.CellNumber(62, row, col); };
    auto s66 = [&](int row, int col) { return sum.CellNumber(66, row, col); };
    constexpr int B = 2, C = 3, E = 5, F = 6;
    const QString shortName = node.SHORT.trimmed();
    if (shortName == QLatin1String("II/B5.1") || shortName == QLatin1String("II/B5.")) {
        pnlExcel->SetCellNumber(1, 4, E, s66(16, C));
        pnlExcel->SetCellNumber(1, 5, E, s62(18, E));
        pnlExcel->SetCellNumber(1, 6, E, s62(19, F));
        pnlExcel->SetCellNumber(1, 7, E, s62(23, E));
        // The position in the list gives the target row, 12 + i, and the entry gives the source
        // row on sheet 66. The first entry puts row 7 into row 12, the last puts row 33 into row
        // 27. The -1 at index 12 leaves row 24 untouched. The loop limit has to follow the length
        // of the list.
        const int sources[] = {7, 8, 9, 11, 12, 13, 14, 15, 18, 19, 20, 24, -1, 27, 29, 33};
        for (int i = 0; i < 16; ++i)
            if (sources[i] > 0)
                pnlExcel->SetCellNumber(1, 12 + i, B, s66(sources[i], C));
        // Three source rows are gathered in one target row, which is why it is not part of the
        // list above.
        pnlExcel->SetCellNumber(1, 28, B, s66(30, C) + s66(31, C) + s66(32, C));
        pnlExcel->SetCellNumber(1, 29, B, s66(37, C));
        pnlExcel->SetEnableProtection(true);
    } else if (isAuditProgramme(node)) {
        // A row number below zero is subtracted.
        auto sum66 = [&](int col) {
            // For rows 5 and -7 the result is row 5 minus row 7; an empty list gives 0.
            double v = 0;
            for (int r : AuditProgrammeRows(node.NAME))
                v += r > 0 ? s66(r, col) : -s66(-r, col);
            return v;
        };
        pnlExcel->SetEnableProtection(false);
        pnlExcel->SetCellNumber(1, 4, E, s62(18, E));
        pnlExcel->SetCellNumber(1, 5, E, s62(23, E));
        // The same rows are summed twice, once over column B and once over column C.
        pnlExcel->SetCellNumber(1, 6, E, sum66(B));
        pnlExcel->SetCellNumber(1, 7, E, sum66(C));
        pnlExcel->SetEnableProtection(true);
    }
}

void TfrmMain::loadWorkbook(const DossierTreeNode& node)
{
    btnElozoEvbol->setEnabled(false);
    if (isAuditProgramme(node)) {
        btnElozoEvbol->setEnabled(true);
        btnElozoEvbol->setProperty("imageIndex", 57);
    }
    showSheetPane();

    // Held by pointer so that the silence can end before the function does: pnlExcelEndRecalc near
    // the end has to be heard.
    auto quiet = std::make_unique<QuietPanes>(m_paneEventsQuiet);
    const QString name = node.NAME.trimmed();
    const QString dossierFile = CurrentDossierFolder + QLatin1Char('/') + name;
    CurrentWorkbookFileType = 12;
    short fileType = short(CurrentWorkbookFileType);
    // A workbook whose last save failed still opens from the dossier: its file holds the
    // last contents that were saved whole, and a template would only replace them.
    const bool lastSaveFailed = FailedWorkbookSaves.contains(dossierFile);
    // Settled before the file is chosen: kept edits come first, then the dossier's file, and the
    // template only if the dossier has none. Unlike a text, a workbook is not compared with its
    // template by date.
    const QString kept = offerKeptEdits(dossierFile, QStringLiteral("munkafüzet"));
    m_loadedKeptEdits = !kept.isEmpty();
    if (m_loadedKeptEdits) {
        DocumentJustLoaded = false;
        pnlExcel->ReadWorkbook(kept, fileType);
    } else if (!QFileInfo::exists(dossierFile)) {
        // True only for a workbook taken from the template; the direct pnlExcelEndRecalc call
        // below uses the flag up.
        DocumentJustLoaded = true;
        pnlExcel->ReadWorkbook(CurrentTemplateFolder + name, fileType);
    } else {
        DocumentJustLoaded = false;
        pnlExcel->ReadWorkbook(dossierFile, fileType);
    }
    // The type variable handed to ReadWorkbook is copied back, so the global follows the file that
    // was read.
    CurrentWorkbookFileType = fileType;

    if (node.SHORT.trimmed() == QLatin1String("H.I-VII.A."))
        runHeaderFix(node);

    pnlExcel->SetEnableProtection(false);
    pnlExcel->SetAutoRecalc(true);
    pnlExcel->SetMinimalRecalc(true);

    if (node.TYPE.trimmed() == QLatin1String("6"))
        writeHeaderValues(node);

    WorkbookSaveFailed = false;
    pnlExcel->SetCompressed(false);
    // Chosen before the rows are frozen and the markers replaced, because both work on the current
    // sheet. With SHEET 0 the sheet stays as the workbook opened.
    if (node.SHEET >= 1)
        pnlExcel->SetSheet(node.SHEET);
    btn10->setEnabled(node.PAGE_FROW > 0);
    // PAGE_FROW is the first row below the heading: 6 freezes rows 1 to 5. With the button
    // unchecked nothing is frozen.
    if (btn10->isChecked() && node.PAGE_FROW > 0) {
        pnlExcel->SetFixedRow(1);
        pnlExcel->SetFixedRows(node.PAGE_FROW - 1);
    } else if (!btn10->isChecked()) {
        pnlExcel->SetFixedRows(0);
    }

    const PlaceholderSource src = PlaceholderSource::read();
    // Runs at every load, also for files from the dossier. Markers replaced and saved earlier are
    // simply not found again, while a signer marker left standing can still be filled when the
    // user kind supplies a name. Only the first 100 rows and columns of the current sheet are
    // searched.
    for (const Placeholder& p : WorksheetPlaceholders(src)) {
        if (!p.replace)
            continue;
        int replaced = 0, found = 0;
        pnlExcel->ReplaceInRange(p.marker, p.replacement, pnlExcel->Sheet(), 1, 1, 100, 100, 32,
                                 replaced, found);
    }

    pnlExcel->SetShowEditBar(true);
    pnlExcel->SetShowTabs(0);
    // Typing into a locked cell brings no message here, in contrast to a reference workbook.
    pnlExcel->SetShowLockedCellsError(false);
    pnlExcel->SetShowZeroValues(false);
    pnlExcel->SetShowGridLines(false);
    pnlExcel->SetAllowAutoFill(false);
    pnlExcel->SetShowSelections(2);
    pnlWork->setVisible(true);
    tbCommon->setVisible(true);
    pnlExcel->setFocus();

    // Ends the silence; otherwise the call below would return without using up DocumentJustLoaded.
    quiet.reset();
    // The control reports a load as one recalculation, which is not an edit.
    if (DocumentJustLoaded)
        pnlExcelEndRecalc();
    // Work taken from the side copy is not in the dossier yet: leaving writes it.
    if (m_loadedKeptEdits)
        SheetModified = true;
    else if (lastSaveFailed && KeptEdits::existing(dossierFile).isEmpty())
        Dialogs::warning(
            QStringLiteral("A(z) \"%1\" munkafüzet legutóbbi mentése nem sikerült.\r\n\r\nA "
                           "dossziéban lévő, utoljára hibátlanul mentett változat töltődött "
                           "be.")
                .arg(name),
            this);
}

void TfrmMain::loadWorkbookReference(const DossierTreeNode& node)
{
    showSheetPane();
    DocumentJustLoaded = false;
    QuietPanes quiet(m_paneEventsQuiet);
    short fileType = short(CurrentWorkbookFileType);
    pnlExcel->ReadWorkbook(MiscFolder + node.NAME.trimmed(), fileType);
    CurrentWorkbookFileType = fileType;
    // A reference is never written back: every cell is locked, so that typing is refused
    // with the locked-cell message instead of being lost at the next click.
    pnlExcel->SetEnableProtection(false);
    // Locking works on the current sheet and selection, so each sheet is visited in turn while
    // protection is off.
    for (int sheet = 1; sheet <= pnlExcel->NumSheets(); ++sheet) {
        pnlExcel->SetSheet(sheet);
        // An empty sheet may report 0 as its last row or column; the lower bound of 1 keeps the
        // selection valid, at least cell 1,1.
        pnlExcel->SetSelection(1, 1, std::max(1, pnlExcel->LastRow()),
                               std::max(1, pnlExcel->LastCol()));
        pnlExcel->SetCellProtection(true, false);
    }
    pnlExcel->SetSelection(1, 1, 1, 1);
    pnlExcel->SetEnableProtection(true);
    // The locking loop ends on the last sheet, so the node's own sheet is chosen after it, or the
    // first when the node names none.
    pnlExcel->SetSheet(node.SHEET >= 1 ? node.SHEET : 1);
    pnlExcel->SetShowEditBar(true);
    pnlExcel->SetShowTabs(0);
    pnlExcel->SetShowLockedCellsError(true);
    pnlExcel->SetShowZeroValues(false);
    pnlWork->setVisible(true);
    tbCommon->setVisible(true);
    pnlExcel->setFocus();
}

// ---------------------------------------------------------------- attachment tabs

void TfrmMain::rebuildAttachmentTabs(const DossierTreeNode& node)
{
    while (tsLinks->count() > 0)
        tsLinks->removeTab(0);
    // Tab 0 stands for the paper itself; attachments follow from index 1.
    tsLinks->addTab(QStringLiteral(" ") + node.SHORT.trimmed() + QStringLiteral(" "));
    DbfTable* k = dm->tblKapcsol;
    const QString file = CurrentDossierFolder + QStringLiteral("/kapcsol.dbf");
    // A dossier without a link table shows just the paper's own tab.
    if (DbfTable::tableExists(file)) {
        Tdm::OpenTable(k, file);
        for (k->first(); !k->eof(); k->next()) {
            // The whole table is scanned, and rows of other nodes or of kinds other than 0 and 1
            // are passed over. IDs are compared without surrounding blanks.
            if (k->fieldByName(QStringLiteral("ID")).asString().trimmed() != node.ID.trimmed())
                continue;
            const QString kind = k->fieldByName(QStringLiteral("TYPE")).asString().trimmed();
            if (kind != QLatin1String("0") && kind != QLatin1String("1"))
                continue;
            const QString fileName =
                QFileInfo(AppPaths::native(k->fieldByName(QStringLiteral("NAME")).asString().trimmed()))
                    .fileName();
            // The first three characters of the stored file name are not shown: "abcReport.doc"
            // appears as "Report.doc".
            tsLinks->addTab(QStringLiteral(" ") + fileName.mid(3) + QStringLiteral(" "));
        }
        k->close();
    }
    mnuCsatolTorles->clear();
    // Starts at 1, so the paper itself is not offered for removal. Each entry carries the index of
    // its tab, which holds only until the tabs change; that is why the menu is rebuilt together
    // with them.
    for (int i = 1; i < tsLinks->count(); ++i) {
        QAction* a = mnuCsatolTorles->addAction(QStringLiteral(" ") + tsLinks->tabText(i).trimmed());
        a->setData(i);
    }
    mnuCsatolTorles->setEnabled(tsLinks->count() > 1);
    btnLinks->setMenu(popFulek);
    tsLinks->setCurrentIndex(0);
}

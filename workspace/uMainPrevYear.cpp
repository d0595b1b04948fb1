// The document toolbar's two replacements of the open working paper: its empty template
// and the same document of the client's dossier of the previous year.
#include "uMain.h"
#include "QuietPanes.h"
#include "ToolButtons.h"

#include "core/AppPaths.h"
#include "core/Formats.h"
#include "core/PreviousYearFile.h"
#include "platform/sheet/SheetView.h"
#include "platform/shell/Dialogs.h"
#include "platform/text/TextControl.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

const QString kRefreshQuestion = QStringLiteral(
    "Ha ezt a funkciót választja, a képernyőn látható dokumentum tartalma megszűnik és egy "
    "aktuális, de üres dokumentumot kap !");
const QString kTakeoverQuestion = QStringLiteral(
    "Ha ezt a funkciót választja, a képernyőn látható dokumentum tartalma megszűnik és az "
    "előző évi dokumentum töltödik be !");
const QString kNoPreviousYear = QStringLiteral(
    "Az előző évi dosszié, vagy dokumentum nem létezik, vagy nem volt éves nyitás!");
const QString kBalanceLabel = QStringLiteral("Fordulónap: ");

bool askReplace(const QString& question, QWidget* parent)
{
    return Dialogs::message(QStringLiteral("Figyelem"), question, Dialogs::Icon::Warning,
                            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel,
                            parent) == QMessageBox::Ok;
}

bool isWorkbookKind(const QString& type)
{
    return type == QLatin1String("5") || type == QLatin1String("6") || type == QLatin1String("9");
}

// The rows of the summary workbook's sheet 66 behind an audit programme's header; a row
// below zero is subtracted. Empty for any other workbook.
QList<int> auditProgrammeRows(const QString& name)
{
    static const QHash<QString, QList<int>> rows = {
        {QStringLiteral("III.A1.vts"), {7}},        {QStringLiteral("III.A2.vts"), {8}},
        {QStringLiteral("III.A3.vts"), {9}},        {QStringLiteral("III.B1.vts"), {11}},
        {QStringLiteral("III.B2.vts"), {12}},       {QStringLiteral("III.B3.vts"), {13}},
        {QStringLiteral("III.B4.vts"), {14}},       {QStringLiteral("III.C.vts"), {15}},
        {QStringLiteral("III.D.vts"), {18}},        {QStringLiteral("III.E.vts"), {19}},
        {QStringLiteral("III.F1-2.vts"), {21, 22}}, {QStringLiteral("III.F3.vts"), {23}},
        {QStringLiteral("III.G.vts"), {24}},        {QStringLiteral("III.H1-7.vts"), {34}},
        {QStringLiteral("III.H8-9.vts"), {37}},     {QStringLiteral("III.H12.vts"), {38, -39}},
    };
    return rows.value(name.trimmed());
}

// The four header figures of an audit programme, in the order of rows 4 to 7 of its
// sheet 1, column E.
struct HeaderFigures
{
    double values[4] = {0, 0, 0, 0};
};

// Read from the dossier's own summary workbook in a book of its own: the hidden summary
// book of the window may hold another dossier's or another year's figures by now.
HeaderFigures readHeaderFigures(const QString& dossierFolder, const QList<int>& rows)
{
    SheetBook sum;
    short type = SheetBook::kTypeVts;
    sum.ReadWorkbook(AppPaths::resolveCase(dossierFolder + QStringLiteral("/osszes.vts")), type);
    constexpr int B = 2, C = 3, E = 5;
    auto sum66 = [&](int col) {
        double v = 0;
        for (int r : rows)
            v += r > 0 ? sum.CellNumber(66, r, col) : -sum.CellNumber(66, -r, col);
        return v;
    };
    HeaderFigures h;
    h.values[0] = sum.CellNumber(62, 38, E);
    h.values[1] = sum.CellNumber(62, 43, E);
    h.values[2] = sum66(B);
    h.values[3] = sum66(C);
    return h;
}

// "~FORDULONAP~", "~FORDDATUM~", "~DATUM~" and "~UGYFELNEV~" on the book's current sheet;
// the signer's marker is left for the opening of the document.
void fillWorksheetMarkers(SheetBook& book)
{
    for (const Placeholder& p : WorksheetPlaceholders(PlaceholderSource())) {
        if (p.marker == QLatin1String("~KESZITETTE~"))
            continue;
        int replaced = 0, found = 0;
        book.ReplaceMarker(p.marker, p.replacement, book.Sheet(), 1, 1, 100, 100, 32, replaced,
                           found);
    }
}

void applyWorkbookView(SheetView* view)
{
    view->SetShowEditBar(true);
    view->SetShowTabs(0);
    view->SetShowLockedCellsError(false);
    view->SetShowZeroValues(false);
    view->SetShowGridLines(false);
    view->SetAllowAutoFill(false);
}

void fillTextMarkers(TextControl* word, const QList<Placeholder>& markers)
{
    for (const Placeholder& p : markers)
        if (p.replace)
            word->ReplaceAll(p.marker, p.replacement);
}

// The first "Fordulónap: " gets this year's balance-sheet date, when a date follows it.
// A label followed by anything else is part of the text: its neighbours are not cut.
void renewBalanceDate(TextControl* word)
{
    static const QRegularExpression dated(QStringLiteral("^Fordulónap: \\d{4}\\.\\d{2}\\.\\d{2}$"));
    const int pos = word->FindText(kBalanceLabel, 0, TextControl::FindNoMessage);
    if (pos < 0)
        return;
    word->setSelStart(pos);
    word->setSelLength(kBalanceLabel.size() + 10);
    if (dated.match(word->SelText()).hasMatch())
        word->setSelText(kBalanceLabel + CurrentBalanceDate);
    else
        word->setSelStart(pos);
}

} // namespace

void TfrmMain::BuildPrevYearControls()
{
    btnWordRefresh->setToolTip(
        QStringLiteral("Az aktuális dokumentum felülírása, az eredeti üres dokumentummal..."));
    // Shown first: showing a toolbar button's action enables the button again.
    SetToolButtonVisible(btnWordRefresh, true);
    SetToolButtonVisible(btnElozoEvbol, true);
    btnWordRefresh->setEnabled(false);
    btnElozoEvbol->setEnabled(false);
    connect(btnWordRefresh, &QToolButton::clicked, this, &TfrmMain::btnWordRefreshClick);
    connect(btnElozoEvbol, &QToolButton::clicked, this, &TfrmMain::btnElozoEvbolClick);
}

QTreeWidgetItem* TfrmMain::ShownDocumentNode() const
{
    // The buttons follow the document the panes show; a keyboard move leaves the focus
    // on another node without opening it.
    if (!LoadedNodeId.isEmpty() && m_loadedFolder == CurrentDossierFolder)
        if (QTreeWidgetItem* item = FindNode(LoadedNodeId))
            return item;
    return FocusedNode();
}

void TfrmMain::adoptPaneDocument(const DossierTreeNode& node, bool writable)
{
    // What the pane held before is gone; its pending edits went with the user's consent.
    LoadedNodeId = node.ID;
    LoadedNodeType = node.TYPE;
    m_loadedFolder = CurrentDossierFolder;
    m_pane.node = node;
    m_pane.folder = CurrentDossierFolder;
    m_pane.writable = writable;
    m_pane.unsaved = writable;
    m_loadedKeptEdits = false;
}

void TfrmMain::btnWordRefreshClick()
{
    // The toolbar stays on the screen after a dossier is closed.
    if (!DossierOpen())
        return;
    QTreeWidgetItem* item = ShownDocumentNode();
    const DossierTreeNode* rec = NodeRecord(item);
    if (!rec)
        return;
    if (!askReplace(kRefreshQuestion, this))
        return;
    const DossierTreeNode node = *rec;
    const QString type = node.TYPE.trimmed();
    if (type != QLatin1String("6") && type != QLatin1String("1"))
        return;
    const QString name = node.NAME.trimmed();
    const QString templateFile = AppPaths::resolveCase(CurrentTemplateFolder + name);
    if (name.isEmpty() || !QFileInfo(templateFile).isFile()) {
        Dialogs::error(QStringLiteral("A dokumentum üres sablonja nem található:\r\n\r\n%1\r\n\r\n"
                                      "A dokumentum nem változott.")
                           .arg(QDir::toNativeSeparators(templateFile)),
                       this);
        return;
    }
    try {
        if (type == QLatin1String("6"))
            refreshWorkbookFromTemplate(item, node, templateFile);
        else
            refreshTextFromTemplate(node, templateFile);
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromUtf8(e.what()), this);
    }
}

void TfrmMain::refreshTextFromTemplate(const DossierTreeNode& node, const QString& templateFile)
{
    // Everything that can fail is read before the pane changes.
    const QList<Placeholder> markers = TextDocumentPlaceholders(PlaceholderSource::read());
    DocumentJustLoaded = true;
    {
        QuietPanes quiet(m_paneEventsQuiet);
        pnlWord->LoadDocument(templateFile, WordDocumentFormat);
        fillTextMarkers(pnlWord, markers);
        HighlightTextFields(pnlWord, true);
    }
    DocumentJustLoaded = false;
    // The empty document replaces the dossier's when the node is left.
    TextModified = true;
    btnUndo->setEnabled(false);
    adoptPaneDocument(node, true);
}

void TfrmMain::refreshWorkbookFromTemplate(QTreeWidgetItem* item, const DossierTreeNode& node,
                                           const QString& templateFile)
{
    CurrentWorkbookFileType = 12;
    DocumentJustLoaded = false;
    {
        QuietPanes quiet(m_paneEventsQuiet);
        short fileType = short(CurrentWorkbookFileType);
        pnlExcel->LoadBookFile(templateFile, fileType);   // throws before the book changes
        pnlExcel->SetCompressed(false);
        fillWorksheetMarkers(*pnlExcel);
        applyWorkbookView(pnlExcel);
        pnlExcel->SetShowSelections(2);
    }
    SheetModified = true;
    SheetEditCount = 0;
    btnUndo->setEnabled(false);
    adoptPaneDocument(node, true);

    // Leaving the node writes the book into the dossier under its name; opening it again
    // sets the work area up for the stored document.
    if (QTreeWidgetItem* parent = item->parent()) {
        FocusNode(parent);
        vstTree->viewport()->update();
        vstTreeClick();
        FocusNode(item);
    } else {
        // A node at the top has no parent to step onto: it is saved where it stands.
        vstTreeFocusChanging(item, item);
        LoadedNodeId.clear();
        m_loadedFolder.clear();
    }
    vstTree->viewport()->update();
    pnlWork->setEnabled(false);
    tbCommon->setEnabled(false);
    vstTreeClick();
}

void TfrmMain::btnElozoEvbolClick()
{
    // The toolbar stays on the screen after a dossier is closed.
    if (!DossierOpen())
        return;
    QTreeWidgetItem* item = ShownDocumentNode();
    const DossierTreeNode* rec = NodeRecord(item);
    if (!rec)
        return;
    const DossierTreeNode node = *rec;
    const QString type = node.TYPE.trimmed();
    const QString name = node.NAME.trimmed();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString previous =
        FindEarlierDossierFile(QFileInfo(CurrentDossierFolder).fileName(), 1, name);
    QApplication::restoreOverrideCursor();
    if (previous.isEmpty()) {
        Dialogs::warning(kNoPreviousYear, this);
        return;
    }
    if (!askReplace(kTakeoverQuestion, this))
        return;
    try {
        if (isWorkbookKind(type))
            takeOverWorkbook(node, previous);
        else
            takeOverText(node, previous);
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromUtf8(e.what()), this);
    }
}

void TfrmMain::takeOverWorkbook(const DossierTreeNode& node, const QString& previous)
{
    const QList<int> rows = auditProgrammeRows(node.NAME);
    HeaderFigures header;
    if (!rows.isEmpty())
        header = readHeaderFigures(CurrentDossierFolder, rows);
    CurrentWorkbookFileType = 12;
    if (!QFileInfo::exists(previous))
        return;
    DocumentJustLoaded = true;
    {
        QuietPanes quiet(m_paneEventsQuiet);
        short fileType = short(CurrentWorkbookFileType);
        pnlExcel->LoadBookFile(previous, fileType);   // throws before the book changes
        applyWorkbookView(pnlExcel);
        pnlExcel->SetEnableProtection(false);
        pnlExcel->SetAutoRecalc(true);
        pnlExcel->SetMinimalRecalc(true);
        fillWorksheetMarkers(*pnlExcel);
        if (!rows.isEmpty()) {
            for (int i = 0; i < 4; ++i)
                pnlExcel->SetSheetCellNumberAt(1, 4 + i, 5, header.values[i]);
            pnlExcel->SetEnableProtection(true);
        }
    }
    DocumentJustLoaded = false;
    // Last year's book takes the place of the dossier's when the node is left.
    SheetModified = true;
    SheetEditCount = 0;
    btnUndo->setEnabled(false);
    // A reference workbook is shown, never written.
    adoptPaneDocument(node, node.TYPE.trimmed() != QLatin1String("9"));
}

void TfrmMain::takeOverText(const DossierTreeNode& node, const QString& previous)
{
    const QList<Placeholder> markers = TextDocumentPlaceholders(PlaceholderSource::read());
    DocumentJustLoaded = true;
    {
        QuietPanes quiet(m_paneEventsQuiet);
        pnlWord->LoadDocument(previous, WordDocumentFormat);
        fillTextMarkers(pnlWord, markers);
        renewBalanceDate(pnlWord);
        HighlightTextFields(pnlWord, true);
    }
    DocumentJustLoaded = false;
    TextModified = true;
    btnUndo->setEnabled(false);
    adoptPaneDocument(node, node.TYPE.trimmed() == QLatin1String("1"));
}

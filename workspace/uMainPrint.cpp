// The main window's printing commands: the PDF of the focused working paper, paper
// printing and the print preview, the batch PDF of the checked documents and the PDF of
// the table of contents. PDFs go straight to their file; nothing here writes into the
// dossier folder: texts are laid out from the pane's document in memory.
#include "uMain.h"
#include "ToolButtons.h"

#include "core/Formats.h"
#include "core/uDM.h"
#include "platform/dbf/DbfTable.h"
#include "platform/pdf/PdfOutput.h"
#include "platform/sheet/CellRef.h"
#include "platform/sheet/SheetView.h"
#include "platform/shell/Dialogs.h"
#include "platform/shell/Printers.h"
#include "platform/text/TextControl.h"
#include "platform/text/TextPages.h"
#include "workspace/KTreeView.h"
#include "workspace/PreviewFrm.h"
#include "workspace/PrintRoutines.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QScreen>
#include <QTreeWidgetItemIterator>

namespace {

// Expects a type that is already trimmed: the comparison is exact, so "1 " would be taken for no
// text at all. The callers trim node.TYPE first. Both kinds are printed from pnlWord.
bool isTextKind(const QString& type)
{
    return type == QLatin1String("1") || type == QLatin1String("8");
}

// The kinds printed from pnlExcel. For the PDF and the preview the three are equal;
// btnCommonPrintClick() lets only "6" reach the paper and sends "5" and "9" to the PDF.
bool isWorkbookKind(const QString& type)
{
    return type == QLatin1String("5") || type == QLatin1String("6") || type == QLatin1String("9");
}

// The printing commands work on files of their own; the data store's tables that may be
// open are closed first, as every command does that hands work to outside output.
void closeStoreTables()
{
    // A table that does not exist or is not open is passed over, so the call may be repeated. The
    // commands copy their node's record and use no table after this.
    for (DbfTable* t : {dm->tblCeg, dm->tblModszer, dm->tblPartner, dm->tblWork, dm->tblTree,
                        dm->tblKapcsol})
        if (t && t->active())
            t->close();
}

// Works on a copy of the pane's layout: the orientation comes from the node, the paper size and
// the pane's own layout are left as they are. The PDF and the paper both use it, so a text is laid
// out from the same settings on either.
QPageLayout textLayout(const TextControl* pane, bool landscape)
{
    QPageLayout layout = pane->pageLayout();
    layout.setOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    return layout;
}

// A PDF that was written but that no program on the desktop could open is still the
// user's output: say where it is.
void tellUnopened(const PdfResult& result, QWidget* parent)
{
    // A failed result is passed over silently, because the callers report errors themselves.
    if (result.ok() && !result.opened)
        Dialogs::information(QStringLiteral("A PDF fájl elkészült, de nincs program a megnyitásához:\n%1")
                                 .arg(QDir::toNativeSeparators(result.path)), parent);
}

} // namespace

// Needs the toolbars, btnPrintPreview, m_treeFoldButton and pnlTree to exist already, since the
// new controls are placed beside or inside them.
void TfrmMain::BuildPrintControls()
{
    btnPDFLetrehozas = new QToolButton(tbCommon);
    btnPDFLetrehozas->setObjectName(QStringLiteral("btnPDFLetrehozas"));
    btnPDFLetrehozas->setToolTip(QStringLiteral("PDF tipusú dokumentum létrehozása"));
    btnPDFLetrehozas->setText(QStringLiteral("PDF"));
    btnPDFLetrehozas->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnPDFLetrehozas->setAutoRaise(true);
    btnCommonPrint = new QToolButton(tbCommon);
    btnCommonPrint->setObjectName(QStringLiteral("btnCommonPrint"));
    btnCommonPrint->setToolTip(QStringLiteral("A dokumentum nyomtatása"));
    btnCommonPrint->setText(QStringLiteral("Nyomtatás"));
    btnCommonPrint->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnCommonPrint->setAutoRaise(true);
    // Beside the preview, where the printing commands stand together.
    QAction* before = nullptr;
    // A toolbar places a widget before an action, not before another widget, so the action that
    // carries btnPrintPreview has to be looked up.
    for (QAction* a : tbCommon->actions())
        if (tbCommon->widgetForAction(a) == btnPrintPreview)
            before = a;
    if (before) {
        // Both go in before the same action, so the second lands between the first and the
        // preview: printing, PDF, preview. Swapping the two calls would swap the buttons.
        tbCommon->insertWidget(before, btnCommonPrint);
        tbCommon->insertWidget(before, btnPDFLetrehozas);
    } else {
        tbCommon->addWidget(btnCommonPrint);
        tbCommon->addWidget(btnPDFLetrehozas);
    }
    // Has to follow the insertion: a widget on a QToolBar is shown and hidden through its action,
    // which exists only once the button has been added.
    SetToolButtonVisible(btnCommonPrint, false);
    connect(btnPDFLetrehozas, &QToolButton::clicked, this, &TfrmMain::btnPDFLetrehozasClick);
    connect(btnCommonPrint, &QToolButton::clicked, this, &TfrmMain::btnCommonPrintClick);
    connect(btnPrintPreview, &QToolButton::clicked, this, &TfrmMain::btnPrintPreviewClick);
    // The hidden batch button stands on the main toolbar, which is built before this.
    if (auto* batch = findChild<QToolButton*>(QStringLiteral("ToolButton61")))
        connect(batch, &QToolButton::clicked, this, &TfrmMain::ToolButton61Click);

    btnTreePrint = new QToolButton(ToolBar2);
    btnTreePrint->setObjectName(QStringLiteral("btnTreePrint"));
    btnTreePrint->setToolTip(QStringLiteral("A megjelenített tartalomjegyzék nyomtatása"));
    btnTreePrint->setText(QStringLiteral("PDF"));
    btnTreePrint->setAutoRaise(true);
    // The index of the fold button puts the new one directly in front of it. If the fold button
    // were not in this layout, indexOf() would give -1 and the button would go to the end.
    if (auto* bar = qobject_cast<QHBoxLayout*>(ToolBar2->layout()))
        bar->insertWidget(bar->indexOf(m_treeFoldButton), btnTreePrint);
    connect(btnTreePrint, &QToolButton::clicked, this, &TfrmMain::btnTreePrintClick);

    vstTreePrint = new TKTreeView(pnlTree);
    vstTreePrint->setObjectName(QStringLiteral("vstTreePrint"));
    vstTreePrint->setVisible(false);
}

// ---------------------------------------------------------------- the document PDF

void TfrmMain::btnPDFLetrehozasClick()
{
    // The command follows the focus, while the panes follow the last opened document. The two can
    // differ, which is why the IDs are compared before anything is printed.
    const DossierTreeNode* rec = NodeRecord(FocusedNode());
    if (!rec)
        return;
    // A copy, so that the fields stay the same whatever happens to the tree while the PDF is made
    // and the messages are shown.
    const DossierTreeNode node = *rec;
    const QString type = node.TYPE.trimmed();
    const PageSetup setup = PageSetupFor(node.PAGEORIENT);
    closeStoreTables();

    if (isTextKind(type) || isWorkbookKind(type)) {
        QString reason;
        QString folder = CurrentDocumentsFolder;
        // A batch run keeps its own folder; otherwise the PDF goes to the folder the
        // dossier's opening made.
        if (!PdfBatchMode) {
            // An empty folder means failure, with the cause in reason. CurrentDocumentsFolder is
            // then left alone, and the cause is shown by the common report below.
            folder = DossierDocumentsFolder(reason);
            if (!folder.isEmpty())
                CurrentDocumentsFolder = folder;
        }
        PdfResult result;
        if (folder.isEmpty()) {
            result.error = reason;
        } else if (LoadedNodeId != node.ID || m_pane.node.ID != node.ID) {
            // Both IDs must name the focused node: a keyboard move changes the focus without
            // loading, and printing then would put another document's content under this node's
            // name.
            result.error = QStringLiteral("A dokumentum nincs betöltve, a PDF nem készült el:\n%1")
                               .arg(node.TEXT.trimmed());
        } else {
            // Single PDFs get the time passed for their name. In a batch run the folder already
            // carries the time stamp, so the caption is enough.
            const QString output = PdfBatchMode ? BatchPdfPath(folder, node.TEXT)
                                                : DocumentPdfPath(folder, node.TEXT, Formats::now());
            const PdfPrintSettings settings = DossierPdfSettings(output, setup.landscape);
            if (isTextKind(type)) {
                // The pages are laid out before the file is written and are captured by reference,
                // so they have to outlive the WritePdf() call.
                const TextPages pages(*pnlWord->document(), textLayout(pnlWord, setup.landscape));
                result = WritePdf(settings, [&](QPagedPaintDevice& device, QString& why) {
                    return pages.paintAll(device, why);
                });
            } else {
                // The print settings are made on the pane's own book, not on a copy, so they stay
                // on it after the PDF is written.
                pnlExcel->SetActiveCell(1, 1);
                pnlExcel->SetPrintTitles(node.HEADLINE.trimmed());
                pnlExcel->SetShowGridLines(false);
                pnlExcel->SetPrintGridLines(false);
                pnlExcel->SetPrintLandscape(setup.landscape);
                pnlExcel->SetPrintScale(100);
                // The node's own last column wins; without one the last used column of the sheet
                // is taken. An empty sheet reporting 0 is raised to 1, so the range still has a
                // valid column.
                const QString lastCol = node.LAST_COL.trimmed().isEmpty()
                                            ? CellRef::columnName(std::max(1, pnlExcel->LastCol()))
                                            : node.LAST_COL.trimmed();
                pnlExcel->SetPrintArea(PrintAreaRanges(setup.rowsPerPage, pnlExcel->LastRow(), lastCol));
                result = WritePdf(settings, [&](QPagedPaintDevice& device, QString&) {
                    pnlExcel->PrintTo(device);
                    return true;
                });
                pnlExcel->WorkbookRefresh();
            }
        }
        // Set after a failure too, so it belongs to the latest attempt and not to an earlier
        // success.
        LastPdfFile = result.path;
        // Errors are shown in a batch run as well; only the note about a PDF that could not be
        // opened is left out there.
        if (!result.ok())
            Dialogs::errorWithDetails(result.error, result.details, this);
        else if (!PdfBatchMode)
            tellUnopened(result, this);
    }

    // The sheet keeps the orientation its node asks for.
    if (pnlExcel->NumSheets() > 0) {
        // Runs for a focused node of whatever type and after a failed PDF too, as long as the pane
        // holds a book.
        pnlExcel->SetPrintLandscape(setup.landscape);
        pnlExcel->WorkbookRefresh();
    }
}

// ---------------------------------------------------------------- paper and preview

void TfrmMain::btnCommonPrintClick()
{
    const DossierTreeNode* rec = NodeRecord(FocusedNode());
    if (!rec)
        return;
    const DossierTreeNode node = *rec;
    const QString type = node.TYPE.trimmed();
    // These workbooks are given out as PDF instead of paper. The PDF command closes the tables and
    // checks the loaded document itself, so nothing is done before the call.
    if (type == QLatin1String("5") || type == QLatin1String("9")) {
        btnPDFLetrehozasClick();
        return;
    }
    closeStoreTables();
    if (type != QLatin1String("6") && !isTextKind(type))
        return;
    // The same test as for the PDF, made before a printer is asked for, so a document that is not
    // loaded ends here.
    if (LoadedNodeId != node.ID || m_pane.node.ID != node.ID) {
        Dialogs::error(QStringLiteral("A dokumentum nincs betöltve, a nyomtatás elmaradt:\n%1")
                           .arg(node.TEXT.trimmed()), this);
        return;
    }
    const PageSetup setup = PageSetupFor(node.PAGEORIENT);
    QString reason;
    std::unique_ptr<QPagedPaintDevice> device = Printers::paperDevice(reason);
    // Without a device both printing branches are skipped and the message at the end shows the
    // reason, or a general text when the reason is empty.
    bool ok = device != nullptr;
    if (ok && isTextKind(type)) {
        const TextPages pages(*pnlWord->document(), textLayout(pnlWord, setup.landscape));
        ok = pages.paintAll(*device, reason);
    } else if (ok) {
        pnlExcel->SetActiveCell(1, 1);
        pnlExcel->SetPrintTitles(node.HEADLINE.trimmed());
        pnlExcel->SetShowGridLines(false);
        pnlExcel->SetPrintGridLines(false);
        pnlExcel->SetPrintLandscape(setup.landscape);
        const QString lastCol = node.LAST_COL.trimmed().isEmpty()
                                    ? CellRef::columnName(std::max(1, pnlExcel->LastCol()))
                                    : node.LAST_COL.trimmed();
        pnlExcel->SetPrintArea(PrintAreaRanges(setup.rowsPerPage, pnlExcel->LastRow(), lastCol));
        pnlExcel->SetPrintScale(100);
        pnlExcel->PrintTo(*device);
    }
    if (!ok)
        Dialogs::error(reason.isEmpty() ? QStringLiteral("A nyomtatás nem sikerült.") : reason, this);
}

void TfrmMain::btnPrintPreviewClick()
{
    const DossierTreeNode* rec = NodeRecord(FocusedNode());
    if (!rec)
        return;
    const DossierTreeNode node = *rec;
    const QString type = node.TYPE.trimmed();
    closeStoreTables();
    if (!isTextKind(type) && !isWorkbookKind(type))
        return;
    if (LoadedNodeId != node.ID || m_pane.node.ID != node.ID) {
        Dialogs::error(QStringLiteral("A dokumentum nincs betöltve:\n%1").arg(node.TEXT.trimmed()), this);
        return;
    }
    const PageSetup setup = PageSetupFor(node.PAGEORIENT);
    if (isTextKind(type)) {
        // Created at the first text preview and kept for later ones, so whatever depends on the
        // document has to be set again each time.
        if (!frmPreview)
            frmPreview = new TfrmPreview(this);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            // The height is set first because centring uses the new size. On a 1920 by 1080 screen
            // at the origin, a window 800 wide becomes 1016 high and moves to 560, 32.
            frmPreview->resize(frmPreview->width(), screen->geometry().height() - 64);
            frmPreview->move(screen->geometry().center() - frmPreview->rect().center());
        }
        frmPreview->setWindowTitle(QStringLiteral("Nyomtatási kép: ") + node.TEXT.trimmed());
        // Title and orientation are set before FormActivate(), since the reused window still holds
        // those of the previous document.
        frmPreview->Orientation = setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
        frmPreview->FormActivate();
        Dialogs::modal(frmPreview);
        return;
    }
    // A workbook is previewed by the pane itself, so title, orientation, area and scale must all
    // be on the book before WorkbookPrintPreview().
    pnlExcel->SetActiveCell(1, 1);
    pnlExcel->SetPrintTitles(node.HEADLINE.trimmed());
    pnlExcel->SetShowGridLines(false);
    pnlExcel->SetPrintGridLines(false);
    pnlExcel->SetPrintLandscape(setup.landscape);
    pnlExcel->WorkbookRefresh();
    const QString lastCol = node.LAST_COL.trimmed().isEmpty()
                                ? CellRef::columnName(std::max(1, pnlExcel->LastCol()))
                                : node.LAST_COL.trimmed();
    pnlExcel->SetPrintArea(PrintAreaRanges(setup.rowsPerPage, pnlExcel->LastRow(), lastCol));
    pnlExcel->SetPrintScale(100);
    pnlExcel->WorkbookPrintPreview();
}

// ---------------------------------------------------------------- batch PDF

void TfrmMain::ToolButton61Click()
{
    // Without an open dossier there is no tree and no folder to put PDFs in.
    if (!DossierOpen())
        return;
    // A refusal ends the command here, before a folder is made or the batch state is touched.
    if (!CloseDossierPrompt(QStringLiteral("A csoportos nyomtatás funkció elött, "), true))
        return;

    QString reason;
    const QString base = DossierDocumentsFolder(reason);
    // An empty base must stay empty: joined with the stamp it would become a path at the root of
    // the drive, and mkpath() would try to create it.
    const QString runFolder = base.isEmpty() ? QString()
                                             : base + QLatin1Char('/') + Formats::FileStamp(Formats::now());
    if (runFolder.isEmpty() || !QDir().mkpath(runFolder)) {
        // An empty reason means that the dossier's folder was found but the run's own could not be
        // created, so that one is named.
        Dialogs::error(reason.isEmpty() ? QStringLiteral("A mappa nem hozható létre:\n%1")
                                              .arg(QDir::toNativeSeparators(runFolder))
                                        : reason, this);
        return;
    }
    const QString rememberedFolder = CurrentDocumentsFolder;
    // The folder and PdfBatchMode belong together: with the mode on, btnPDFLetrehozasClick() takes
    // this folder as it is, while with it off it would replace it with the dossier's.
    CurrentDocumentsFolder = runFolder;
    PdfBatchMode = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);

    // The nodes are listed before the first is opened, so that opening one cannot disturb the
    // iterator. Children of folded nodes are included.
    QList<QTreeWidgetItem*> nodes;
    for (QTreeWidgetItemIterator it(vstTree); *it; ++it)
        nodes << *it;
    for (QTreeWidgetItem* item : nodes) {
        BeginTreeUpdate();
        QCoreApplication::processEvents();
        const DossierTreeNode* rec = NodeRecord(item);
        // A partly checked node counts like a checked one. Nodes without a record and those of
        // type "0" are passed over, though BeginTreeUpdate() and EndTreeUpdate() still run in
        // pairs for them.
        const int check = NodeCheck(item);
        if (rec && (check == csCheckedNormal || check == csMixedNormal || check == csMixedPressed) &&
            rec->TYPE.trimmed() != QLatin1String("0")) {
            const QString caption = rec->TEXT.trimmed();
            FocusNode(item);
            // Selecting a node ends what an attachment node's click started.
            vstTreeChange();
            // The click loads the document into its pane. It has to come before the PDF, which
            // refuses a node whose ID is not the loaded one.
            vstTreeClick();
            btnPDFLetrehozasClick();
            Dialogs::notice(QStringLiteral("Információ"), caption, 0, this);
        }
        EndTreeUpdate();
    }

    QApplication::restoreOverrideCursor();
    TreeBatchMode = false;
    // The folder from before the run goes back before the first node is opened again.
    CurrentDocumentsFolder = rememberedFolder;
    FocusFirstNode();
    vstTreeChange();
    vstTree->viewport()->update();
    vstTreeClick();
    PdfBatchMode = false;
}

// ---------------------------------------------------------------- table of contents

void TfrmMain::btnTreePrintClick()
{
    QString reason;
    const QString folder = DossierDocumentsFolder(reason);
    PdfResult result;
    if (folder.isEmpty()) {
        result.error = reason;
    } else {
        // The table of contents is drawn from the tree, not from a pane, so no loaded document is
        // needed. It is laid out in portrait.
        const PdfPrintSettings settings = DossierPdfSettings(TreePdfPath(folder, Formats::now()), false);
        // The tree as shown, at a resolution where 8-point text fits the 64-unit rows.
        result = WritePdf(settings, [&](QPagedPaintDevice& device, QString& why) {
            TreePrintJob job;
            job.mode = 3;
            job.date = Formats::now().date();
            // Measuring comes before the layout, which works from what the job holds. At 300 dots
            // per inch 8-point text is about 33 units high and fits a 64-unit row; at 600 it would
            // be about 67 and would not.
            MeasureOnDevice(job, device);
            if (!PlayTreeDrawOps(LayoutTreePrint(*vstTree, job), device)) {
                why = QStringLiteral("A tartalomjegyzék nem rajzolható ki.");
                return false;
            }
            return true;
        }, 300);
    }
    LastPdfFile = result.path;
    if (!result.ok())
        Dialogs::errorWithDetails(result.error, result.details, this);
    else
        tellUnopened(result, this);
}

#pragma once
// The main window: the dossier tree on the left, the document panes on the right (a
// workbook in pnlExcel, a text in pnlWord), the common toolbar and the status bar. The
// window is split by concern: uMain.cpp builds it, uMainStartup.cpp is its creation
// work, uMainTree.cpp the tree, uMainDocuments.cpp opening a working paper,
// uMainSave.cpp writing it back, uMainTreeCommands.cpp the tree commands.
#include "uMainState.h"
#include "workspace/DossierTree.h"

#include <QDateTime>
#include <QMainWindow>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCloseEvent;
class QKeyEvent;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressDialog;
class QSlider;
class QSplitter;
class QStatusBar;
class QTabBar;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class FtpClient;
class SheetBook;
class Workbook;
class SheetView;
class TextButtonBar;
class TextControl;
class TextRuler;
class TextStatusBar;
class TipOfDayDialog;
class QTimer;
class TKTreeView;

// ---- run-time globals of the main window's module (besides those of uMainState.h)
// Ledger analysis: the text of the last query of the ledger window's three queries.
extern QString LastLocalSql;
extern QString EArchiveLastDossierId;
extern bool PdfBatchMode;
extern bool StatImportRunning;
extern QString DefaultPrinterName;
extern QString FtpHost;
extern QString FtpUser;
extern QString FtpPassword;
extern bool AboutBoxMode;
extern bool NewsDocumentUpdated;
extern QString PrevYearDataFolder;   // program folder + "Data\", with a trailing separator
extern QString ThisYearDataFolder;
extern QString FirstUseStamp;        // work.dbf HASZNALAT, trimmed
extern QString LastBackupStamp;      // work.dbf UT_ARCH, trimmed
extern bool RowDeleteWarning;
extern int RowInsertMode;            // the worksheet row-insert mode, 0 normal
extern bool FirstActivationPending;
// While set, a focus change of the tree neither saves nor loads.
extern bool TreeBatchMode;
// The wait between two looks at a running server transfer, in milliseconds.
extern int TransferPollMs;

// ---- pane state
extern bool DocumentJustLoaded;  // the next change or recalculation is not an edit
extern bool TextModified;
extern bool SheetModified;
extern bool WorkbookSaveFailed;  // writing or reading back the last workbook failed
extern int SheetEditCount;       // the worksheet undo depth
// The captions of the two names the stamp menus offer, kept for the whole run.
extern QString StampAuditorName;
extern QString StampCoworkerName;

// The text placeholders and the worksheet placeholders, in the order they are replaced.
struct Placeholder
{
    QString marker;
    QString replacement;
    bool replace = true;   // false: the marker stays (a user kind with no signer)
};
// The record values a template is filled from.
struct PlaceholderSource
{
    // Settings record (Data\work.dbf).
    QString MEGNEVEZES, U_IRSZAM, U_TELEP, U_UTCA, U_HAZSZAM, U_CEGBEJ;
    // Firm record (Data\ceg.dbf).
    QString KV_NEV, KO_NEV, KV_IRSZAM, KV_TELEP, KV_UTCA, KV_HAZSZAM, KV_KAMARA;
    QString NEV_H, IRSZAM, TELEPULES, UTCA, HAZSZAM, CEGBIRO, KAMARA;
    // Read from the two records of the installation (throws DbfError).
    static PlaceholderSource read();
};
// Throws when the balance-sheet date's year is not a number.
QList<Placeholder> TextDocumentPlaceholders(const PlaceholderSource& src);
QList<Placeholder> WorksheetPlaceholders(const PlaceholderSource& src);

// The name the current user signs documents with: the auditor's, or the co-worker's
// marked as such; none for a user kind that signs nothing.
std::optional<QString> CurrentSignerName(const QString& auditorName, const QString& coworkerName);

// Marks every text field of a text control: blue and underlined (on) or black and plain.
void HighlightTextFields(TextControl* control, bool on);

// Fills a controller tree from "Data\\treeorig.dbf" (throws DbfError).
void LoadTemplateTreeInto(QTreeWidget* tree);

// The number of checked nodes of the dossier tree (states 2 and 5), over the whole tree.
int CountCheckedNodes();

// The function texts that CloseDossierPrompt's question begins with, one per command that
// closes the open dossier first.
namespace CloseDossierText {
inline const QString MasterData =
    QStringLiteral("Az ügyféltörzs és a könyvvizsgáló adatainak karbantartása funkció elött, ");
inline const QString Backup =
    QStringLiteral("Archivum készítéshez, vagy archivum visszatöltéshez ");
inline const QString YearlyOpening = QStringLiteral(
    "Nyitó adatok képzése az elöző időszak záró adataiból funkció elött, ");
inline const QString EArchive = QStringLiteral("Az e-Archiválás indítása elött, ");
inline const QString LedgerAnalysis = QStringLiteral("Főkönyvi forgalom elemzéséhez ");
inline const QString GroupPrinting = QStringLiteral("A csoportos nyomtatás funkció elött, ");
} // namespace CloseDossierText

// The updater program in the program folder and the folder of the service server it is
// fetched from when the program ends.
inline const QString UpdaterProgram = QStringLiteral("KestroUpdate.exe");
inline const QString UpdaterServerFolder =
    QStringLiteral("/web-server/Kestro/2026/Teszt/KestroUpdate");
// Fetches the updater from the service server into the program folder, keeping the
// previous one as "KestroUpdate.exe.old"; when nothing new arrives the previous one gets
// its name back. Reports nothing and never starts the program; with no server configured
// it does nothing.
void FetchUpdaterProgram();

// The web pages of the AI menu.
inline const QString ChatGptAddress = QStringLiteral("https://chatgpt.com/");
inline const QString GeminiAddress = QStringLiteral("https://gemini.google.com/app");
// The remote-support program in the program folder.
inline const QString RemoteSupportProgram = QStringLiteral("Data\\AnyDesk.exe");

class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // ---- the work area: the tree and the panes. Visible exactly while a dossier is open.
    QSplitter* panels = nullptr;
    QWidget* pnlTree = nullptr;          // caption "Tartalomjegyzék"
    QTreeWidget* vstTree = nullptr;
    QToolBar* tbTreeControls = nullptr;
    QToolButton* btnFullTree = nullptr;
    QToolButton* btnTreeSelectedSave = nullptr;
    QToolButton* btnSavedSelect = nullptr;
    QWidget* pnlWork = nullptr;          // the document's caption panel
    QLabel* lblWorkCaption = nullptr;    // its caption

    // ---- common toolbar
    QToolBar* tbCommon = nullptr;
    QToolButton* btnElozoEvbol = nullptr;
    QToolButton* btnWordRefresh = nullptr;
    QToolButton* btnTableToXLS = nullptr;
    QToolButton* btnExcel = nullptr;
    QToolButton* btnPenzmosas = nullptr;
    QToolButton* btnAttachment = nullptr;
    QAction* sepAttachment = nullptr;
    QToolButton* btnPrintPreview = nullptr;
    QToolButton* btnUndo = nullptr;
    QToolButton* btnZoomPlus10 = nullptr;
    QToolButton* btnZoomMinus10 = nullptr;
    QToolButton* btnZoom100 = nullptr;
    QLabel* lblZoom = nullptr;
    QToolButton* btnLinks = nullptr;
    QSlider* trkZoom = nullptr;
    // The working date ("Aktuális dátum").
    QDateTimeEdit* dtpAktualisDatum = nullptr;

    // ---- spreadsheet pane
    QToolBar* tbExcelControls = nullptr;
    QToolButton* btn10 = nullptr;            // keeps the header rows frozen
    QToolButton* btnVisszaAllitas = nullptr;
    SheetView* pnlExcel = nullptr;
    // Hidden book that holds "osszes.vts" while header values are taken from it.
    std::unique_ptr<SheetBook> pnlExcelPlus;

    // ---- text pane
    TextControl* pnlWord = nullptr;
    TextButtonBar* bbWord = nullptr;
    TextRuler* rulerWord = nullptr;
    TextStatusBar* statWord = nullptr;
    QLineEdit* eAttachment = nullptr;        // hidden: the shown text's dossier path

    // ---- attachments under the document (not shown in this edition)
    QTabBar* tsLinks = nullptr;
    QMenu* mnuCsatolTorles = nullptr;
    QMenu* popFulek = nullptr;
    // The attachment file dialog's initial folder.
    QString dlgCsatolasok;

    QStatusBar* sbMain = nullptr;
    QList<QLabel*> sbMainPanels;             // four panels
    QProgressDialog* progKestro = nullptr;   // start-up splash

    bool DossierOpen() const;
    void ShowWorkArea();
    void HideWorkArea();

    // ---- main toolbar, main menu, keys, first activation, leaving (uMainCommands.cpp)
    QToolBar* ToolBar1 = nullptr;
    QToolButton* btnNew = nullptr;
    QToolButton* btnOpen = nullptr;
    QToolButton* btnArchive = nullptr;
    QToolButton* ToolButton5 = nullptr;    // backup and restore
    QToolButton* ToolButton49 = nullptr;   // group printing (hidden)
    QToolButton* ToolButton1 = nullptr;    // yearly opening
    QToolButton* ToolButton25 = nullptr;   // chapter IV tables (hidden)
    QToolButton* btnImport = nullptr;
    QToolButton* btnExport = nullptr;
    QToolButton* gomb = nullptr;           // ledger analysis
    QToolButton* gomb2 = nullptr;          // hidden
    QToolButton* ToolButton43 = nullptr;   // lead-sheet controller
    QToolButton* ToolButton27 = nullptr;   // master data
    QToolButton* ToolButton61 = nullptr;   // PDF of the checked documents (hidden)
    QToolButton* ToolButton63 = nullptr;   // e-archive
    QToolButton* ToolButton21 = nullptr;   // help
    QToolButton* btn8 = nullptr;           // tips
    QToolButton* ToolButton66 = nullptr;   // AI pages
    QToolButton* ToolButton67 = nullptr;   // remote support
    QToolButton* ToolButton8 = nullptr;    // hidden
    QToolButton* btn3 = nullptr;           // hidden
    QToolButton* ToolButton23 = nullptr;   // exit
    QToolButton* ToolButton10 = nullptr;   // hidden, no command
    QToolButton* ToolButton32 = nullptr;   // hidden
    QToolButton* ToolButton44 = nullptr;   // hidden
    QToolButton* btn2 = nullptr;           // hidden
    QToolButton* ToolButton54 = nullptr;   // hidden
    QMenu* pmAI = nullptr;
    QAction* CHAT1 = nullptr;
    QAction* GoogleGeminiAT1 = nullptr;
    QMenu* mnuDosszie = nullptr;
    QAction* jdossziltrehozzsa1 = nullptr;
    QAction* Dosszinyitsa1 = nullptr;
    QAction* Dosszimentse1 = nullptr;
    QAction* Archivls1 = nullptr;
    QAction* Nyitadatokkpzseazelzidszakzradataibl1 = nullptr;
    QMenu* mnuEgyebek = nullptr;
    QAction* Dokumentumokexportja1 = nullptr;
    QAction* Dokumentumokimportja1 = nullptr;
    QAction* mnuIVFejezet = nullptr;       // hidden
    QAction* ippek1 = nullptr;
    QAction* mnuNevjegy = nullptr;
    QAction* mnuKilepes = nullptr;
    // The tip-of-the-day dialog; the tips are put into it at the first activation.
    TipOfDayDialog* JvTipOfDay1 = nullptr;
    // Created stopped; nothing starts it.
    QTimer* Timer1 = nullptr;
    // Creates the toolbar and the menu and connects them (called once, at creation).
    void BuildCommandControls();

    // Asks whether the open dossier may be closed for the function the text names and
    // closes it on Yes: the open document is written back, the caption reset and, unless
    // the command works on with the dossier, the work area hidden. True when the command
    // goes on (Yes, or no dossier was open).
    bool CloseDossierPrompt(const QString& functionText, bool keepWorkArea = false);

    void btnNewClick();
    void btnOpenClick();
    void btnArchiveClick();
    void ToolButton5Click();
    void ToolButton1Click();
    void gombClick();
    void ToolButton43Click();
    void ToolButton27Click();
    void ToolButton63Click();
    void ToolButton21Click();
    void btn8Click();
    void CHAT1Click();
    void GoogleGeminiAT1Click();
    void ToolButton67Click();
    void ToolButton49Click();
    void ToolButton23Click();
    void btnTableToXLSClick();
    void jdossziltrehozzsa1Click();
    void Dosszinyitsa1Click();
    void Dosszimentse1Click();
    void Archivls1Click();
    void Nyitadatokkpzseazelzidszakzradataibl1Click();
    void ippek1Click();
    void mnuNevjegyClick();
    void mnuKilepesClick();
    // The first activation: the start screen with the login, then the firm and settings
    // records and the tips. Later activations do nothing.
    void FormActivate();
    // Puts the twelve tips into the tip dialog.
    void SetTipsOfDay();
    // The closing of the window by any means other than the exit command; false when the
    // user keeps the program running.
    bool FormClose();
    // The keys the window takes before its controls; true when the key was used.
    bool FormKeyDown(QKeyEvent* event);
    // Ends the program; tests put a recorder in its place.
    std::function<void()> EndProgram;

    // ---- small handlers of the work area
    void pnlWordKeyUp();
    void pnlWordZoomed();
    void dtpAktualisDatumChange();
    void btnAttachmentClick();
    void ToolBar2Resize();
    void Timer1Timer();
    QWidget* ToolBar2 = nullptr;   // the tree's caption bar
    QWidget* Panel1 = nullptr;     // its caption, 140 px narrower than pnlTree

    // ---- creation (uMainStartup.cpp)
    void FormCreate();
    void progKestroShow();
    // The online part of the start-up that keeps the installation current: the outside
    // tool's package, the update packages with their dossier changes, the every-start
    // renames (uMainUpdates.cpp). Runs on the start-up's one connection.
    void ApplyUpdatePackages(FtpClient& ftp);

    // ---- the dossier tree (uMainTree.cpp)
    void LoadDossierTree();
    void LoadTemplateTree();
    void ShowCheckedNodesOnly();
    // The focused node (nullptr when none), and moving the focus as a user would:
    // the node being left is saved first unless TreeBatchMode is set.
    QTreeWidgetItem* FocusedNode() const;
    void FocusNode(QTreeWidgetItem* item);
    void FocusFirstNode();
    QTreeWidgetItem* FindNode(const QString& id) const;
    // Check states 0-5; setting one changes that node only.
    static int NodeCheck(const QTreeWidgetItem* item);
    static void SetNodeCheck(QTreeWidgetItem* item, int state);
    // The tree's update mode: no repaint, and focus moves made meanwhile raise no change.
    void BeginTreeUpdate();
    void EndTreeUpdate();
    QIcon TreeIcon(int index) const;
    QString vstTreeGetText(QTreeWidgetItem* item, int column = 0) const;
    int vstTreeGetImageIndex(QTreeWidgetItem* item) const;
    void vstTreeChange();
    void vstTreeExpanded() {}
    void pnlTreeButtonClick();
    // The split of tree and work area: taken only while both have room, given back when
    // the tree unfolds or the work area reappears with no width of its own.
    void rememberTreeSplit();
    void restoreTreeSplit(int total);
    void keepWorkAreaInView(bool wasHidden);
    int splitWidth() const;
    static constexpr int kMinimumWorkWidth = 120;
    // A click that shows a paper sends the keys to it, not to the tree's check boxes.
    void focusShownPaper();
    // Refreshes caption, icon and check box of a node from its record.
    void RefreshNode(QTreeWidgetItem* item);

    // ---- opening a working paper (uMainDocuments.cpp)
    void vstTreeClick();
    // For a window about to rewrite the dossier's files: a pending edit of the pane's
    // document is written now, and the pane lets its document go, so that nothing of it
    // is written over the new files later and the next click loads them afresh. False
    // when the edit could not be written (the user has been told; the pane keeps it).
    bool ReleasePaneDocument();
    void pnlWordChange();
    void pnlExcelEndRecalc();
    void pnlWordViewClicked(int fieldType, const QString& contents);
    void btnZoomPlus10Click();
    void btnZoomMinus10Click();
    void btnZoom100Click();
    // The pane of the focused node's kind takes the track bar's position.
    void trkZoomChange();

    // ---- writing it back (uMainSave.cpp)
    // False when the document on screen belonged to the node left and could not be
    // written into the dossier; the user has been told then.
    bool vstTreeFocusChanging(QTreeWidgetItem* oldNode, QTreeWidgetItem* newNode);

    // ---- tree commands (uMainTreeCommands.cpp)
    void btnFullTreeClick();
    // Creates the tree commands' controls and connects them (called once, at creation).
    void BuildTreeCommandControls();
    QToolButton* btnFilterTree = nullptr;
    QToolButton* btnTreeCheck = nullptr;
    QToolButton* btnTreeCheckEmpty = nullptr;
    QToolButton* btnTreeCheckChange = nullptr;
    QToolButton* btnTreeFullExpand = nullptr;
    QToolButton* btnTreeFullCollapse = nullptr;
    QToolButton* ToolButton37 = nullptr;   // hidden
    QToolButton* btn11 = nullptr;
    QToolButton* btnMarked = nullptr;      // hidden
    QToolButton* btnTreeSave = nullptr;
    QMenu* vstTreePopupMenu = nullptr;
    QMenu* mnuKeszulseg = nullptr;
    QAction* mnuAlap = nullptr;
    QAction* mnuElkeszult = nullptr;
    QAction* mnuFuggoben = nullptr;
    QAction* mnuCsatolTree = nullptr;
    QAction* Klsdokumentumcsatolsalinkeskapcsolattal1 = nullptr;
    QAction* cs_torles = nullptr;
    void btnFilterTreeClick();
    void btnTreeCheckClick();
    void btnTreeCheckEmptyClick();
    void btnTreeCheckChangeClick();
    void btnTreeFullExpandClick();
    void btnTreeFullCollapseClick();
    void btnTreeSaveClick();
    void btnSavedSelectClick();
    void btnTreeSelectedSaveClick();
    void btn11Click();
    void ToolButton37Click();
    void btnMarkedClick();
    // Prepares the popup menu for the node at a point of the tree's viewport; false when
    // the menu does not open there.
    bool vstTreeContextPopup(const QPoint& pos);
    void mnuAlapClick();
    void mnuElkeszultClick();
    void mnuFuggobenClick();
    // The workbook the last table-of-contents export wrote.
    QString LastTreeExportFile;

    // The dossier files (workbooks and texts) whose last save failed; they are not
    // replaced by their template, and their next open says so.
    QSet<QString> FailedWorkbookSaves;

    // Writes the open document back by moving the tree's focus to its first node and
    // clicking it, then anything the pane still holds unsaved (the document may be the
    // first node's own, which no focus change leaves).
    void leaveOpenDocument();

    // ---- printing, preview and PDF output (uMainPrint.cpp)
    QToolButton* btnPDFLetrehozas = nullptr;
    QToolButton* btnCommonPrint = nullptr;   // hidden
    QToolButton* btnTreePrint = nullptr;     // on the tree's caption bar
    TKTreeView* vstTreePrint = nullptr;      // hidden, nothing prints through it
    // Creates the printing controls and connects them (called once, at creation).
    void BuildPrintControls();
    void btnPDFLetrehozasClick();
    void btnCommonPrintClick();
    void btnPrintPreviewClick();
    void ToolButton61Click();
    void btnTreePrintClick();
    // The PDF the last document or table-of-contents command wrote (empty when none).
    QString LastPdfFile;
    // ---- attachments (uMainAttachments.cpp)
    // Creates the hidden tab form's menu items and connects the attachment commands
    // (called once, at creation).
    void BuildAttachmentControls();
    QAction* mnuCsatol = nullptr;       // popFulek, tag 1: copy
    QAction* mnuCsatolLink = nullptr;   // popFulek, tag 2: link
    // Both attach items of the tree popup: the sender's "tag" 3 copies, any other links.
    void Klsdokumentumcsatolsalinkeskapcsolattal1Click(QAction* sender);
    void vstTreeDblClick();
    void cs_torlesClick();
    void mnuCsatolClick(QAction* sender);
    void tsLinksClick(int index);
    void DeleteAttachmentMenuClick(QAction* sender);

    // ---- worksheet rules (uMainSheetRules.cpp)
    // Creates the row commands, the worksheet popup and the hidden common-toolbar
    // controls, and connects the spreadsheet pane's events (called once, at creation).
    void BuildSheetRuleControls();
    QToolButton* btnRowInsert = nullptr;
    QToolButton* btnRowDelete = nullptr;
    QToolButton* btnAutoFit = nullptr;
    QToolButton* ToolButton6 = nullptr;      // "Számológép": no calculator in this edition
    QToolButton* btnPrinterSetup = nullptr;  // hidden
    QToolButton* ToolButton52 = nullptr;     // hidden
    QDateTimeEdit* dtpAktualisDatum1 = nullptr;   // hidden
    QMenu* pmExcelTable = nullptr;
    QAction* mnuInsert = nullptr;
    QAction* N1 = nullptr;
    QAction* mnuDelete = nullptr;
    QAction* N10 = nullptr;
    QMenu* mnuMenu = nullptr;                // "Egyebek...", kept invisible
    // Whether the click rule enabled "Egyebek...": an invisible action always reads as
    // disabled, so its state is kept here.
    bool MnuMenuEnabled = false;
    // The last mouse position over the spreadsheet pane, in its own coordinates.
    int LastMouseX = 0;
    int LastMouseY = 0;
    // Row commands on the row of the active cell of the shown sheet; callers set the
    // active cell first and read the sheet again afterwards.
    void btnRowInsertClick();
    void btnRowDeleteClick();
    void mnuInsertClick() { btnRowInsertClick(); }
    void mnuDeleteClick() { btnRowDeleteClick(); }
    // Recomputes the states of the row commands for the active cell; moves nothing.
    void pnlExcelClick();
    void pnlExcelKeyUp();
    void pnlExcelMouseMove(int x, int y);
    void pnlExcelModified();
    void pnlExcelEndEdit();
    void pnlExcelSafeEndEdit();
    void pnlExcelBeforeReplace();
    void pnlExcelStartEdit() {}
    void btn10Click();
    void btnAutoFitClick();
    void btnPrinterSetupClick();
    void btnVisszaAllitasClick();
    void pnlExcelEnter();
    void ToolButton52Click();
    void dtpAktualisDatum1Change();
    void btnUndoClick();
    void ToolButton6Click() {}
    // Tests inject a failure here: it runs while a command has the protection off.
    std::function<void()> SheetCommandFault;

    // ---- maintenance commands on hidden buttons (uMainMaintenance.cpp)
    QToolButton* ToolButton65 = nullptr;   // tbCommon, hidden
    QToolButton* btn4 = nullptr;           // tbExcelControls, hidden
    QToolButton* btn5 = nullptr;           // tbExcelControls, hidden
    QToolButton* btn7 = nullptr;           // tbExcelControls, hidden, caption "bl:"
    // Creates the hidden buttons above and connects every maintenance command (once).
    void BuildMaintenanceControls();
    void ToolButton8Click();
    void ToolButton44Click();
    void btn2Click();
    void ToolButton54Click();
    void gomb2Click();
    void btn3Click();
    void ToolButton32Click();
    void ToolButton65Click();
    void btn4Click();
    void btn5Click();
    void btn7Click();

    // ---- stamps (uMainStamps.cpp)
    QMenu* pmStamp = nullptr;
    // Rebuilds the text pane's popup from the master tables and the summary workbook.
    void pmStampPopup();
    // Inserts the text an entry carries, into the text or into the active cell.
    void StampMenuItemClick(QAction* sender);
    void InsertTickMark();
    // Selects the cell and opens the worksheet popup at it.
    void pnlExcelRClick(int row, int col);
    // Fills "Egyebek..." with the worksheet's stamps (not shown in this edition).
    void pmExcelTablePopup();
    void mnuMenuClick();

    // ---- workbooks written for Excel (uMainExcelOut.cpp)
    QToolButton* ToolButton53 = nullptr;   // indicator dynamics; enabled while a dossier is shown
    // Shows and connects their buttons and the hidden chapter IV command (once, at creation).
    void BuildExcelOutControls();
    void btnExcelClick();
    void ToolButton53Click();
    void btnPenzmosasClick();
    void ToolButton25Click();
    void AIVesfejezettblinakkihelyezseExcelformtumba1Click();
    // Rewrites the header lines (rows 1 and 2) of the pane's shown sheet with the current
    // client, dates and signer, as the save of an edited workbook does.
    void RefreshWorkbookHeaderLines();
    // Restores the pane's book after a command that had to be taken back.
    void RestorePaneBook(const Workbook& book, int sheet, int row, int col);
    // ---- transfer of selected documents to and from the other machine (uMainTransfer.cpp)
    // Makes the two commands live and connects them (called once, at creation).
    void BuildTransferControls();
    void btnExportClick();
    void btnImportClick();

    // ---- the open document replaced by its empty template or by last year's copy
    // (uMainPrevYear.cpp). Neither writes a file: leaving the node stores the result.
    // Connects the two document buttons and shows them (called once, at creation).
    void BuildPrevYearControls();
    void btnWordRefreshClick();
    void btnElozoEvbolClick();
    // The node whose document the panes show; the focused node when none is shown.
    QTreeWidgetItem* ShownDocumentNode() const;

private:
    void refreshTextFromTemplate(const DossierTreeNode& node, const QString& templateFile);
    void refreshWorkbookFromTemplate(QTreeWidgetItem* item, const DossierTreeNode& node,
                                     const QString& templateFile);
    void takeOverWorkbook(const DossierTreeNode& node, const QString& previous);
    void takeOverText(const DossierTreeNode& node, const QString& previous);
    // The panes now hold this node's document, to be written when the node is left.
    void adoptPaneDocument(const DossierTreeNode& node, bool writable);

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void endProgram();
    bool m_ending = false;
    void buildWindow();
    void buildTree();
    void buildToolbars();
    void buildPanes();
    void onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    // After a leave the user made in the tree could not write the paper on screen: the
    // tree's focus and selection go back to that paper.
    void returnToShownPaper(QTreeWidgetItem* shown);
    void onItemChanged(QTreeWidgetItem* item, int column);
    void applyUserCheck(QTreeWidgetItem* item, int state);
    void showNodeLook(QTreeWidgetItem* item);
    // Document loads.
    void setToolbarStates(const DossierTreeNode& node);
    void openClientEvaluation(const DossierTreeNode& node);
    void loadText(const DossierTreeNode& node);
    void loadTextReference(const DossierTreeNode& node);
    void loadWorkbook(const DossierTreeNode& node);
    void loadWorkbookReference(const DossierTreeNode& node);
    void writeHeaderValues(const DossierTreeNode& node);
    void rebuildAttachmentTabs(const DossierTreeNode& node);
    void showTextPane();
    void showSheetPane();
    void setZoomMaximum(int maximum);
    void loadTextTemplate(const QString& templatePath);
    void runHeaderFix(const DossierTreeNode& node);
    // The pane no longer holds a document that may be written (a load under way or failed).
    void forgetPaneDocument();
    // Saving.
    // Each returns false when the document did not reach the dossier's file; the user
    // has been told then, and the edits wait in a side copy where one could be written.
    bool saveText(const DossierTreeNode& node, const QString& folder);
    bool saveWorkbook(const DossierTreeNode& node, const QString& folder, bool edited);
    bool writeThroughSideCopy(const QString& path, const QString& kindText,
                              const std::function<void(const QString&)>& write,
                              const std::function<void(const QString&)>& verify);
    // The side copy of a failed save, when there is one and the user takes it; empty
    // otherwise. kindText names the document ("munkafüzet", "dokumentum").
    QString offerKeptEdits(const QString& dossierFile, const QString& kindText);
    // Set by a loader that took a side copy: the pane holds work the dossier lacks.
    bool m_loadedKeptEdits = false;
    void updateWorkbookHeaderLines();
    void stampTreeRow(QTreeWidgetItem* item, const QString& id, const QString& folder,
                      bool paneDocument, bool edited);
    // Writes the pane's document under its own node when it was edited after its node
    // had lost the focus (keyboard moves), before anything else takes the pane.
    bool flushPendingPane();

    int m_treeUpdating = 0;
    bool m_rebuildingTree = false;
    bool m_focusByCode = false;        // FocusNode is moving the focus
    bool m_returningToPaper = false;   // the focus goes back after a refused leave
    bool m_settingChecks = false;
    QList<QIcon> m_treeIcons;
    int m_treeSplitPos = 0;
    bool m_treeFolded = false;
    QLabel* m_treeCaption = nullptr;
    QToolButton* m_treeFoldButton = nullptr;
    // The document the panes hold: a copy of its node and the dossier folder it
    // belongs to. Only a pane whose document is known is ever written.
    struct PaneDocument
    {
        DossierTreeNode node;
        QString folder;
        bool writable = false;   // loaded from the dossier or a template, intact
        bool unsaved = false;    // edited since the focus last left its node
        // Its last write was refused and nothing of it is only on screen: the edits wait
        // in a side copy, or there were none.
        bool keptAside = false;
    };
    PaneDocument m_pane;
    QString m_loadedFolder;      // the dossier folder LoadedNodeId belongs to
    // While set, the panes' change and recalculation events come from the program's own
    // filling of a document, not from the user.
    int m_paneEventsQuiet = 0;
};

extern TfrmMain* frmMain;

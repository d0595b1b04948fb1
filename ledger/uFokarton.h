#pragma once
// The ledger analysis window: the client and the hand-over file on top, the account-card
// criteria and the data pages on the first page, the notes document on the last.
#include <QDate>
#include <QDialog>
#include <QHash>
#include <QStringList>

class DbGrid;
class DbfTable;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class LedgerAmountEdit;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTableView;
class QToolButton;
class QWidget;
class TextControl;
struct LedgerImportOutput;

class TfrmXML : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmXML(QWidget* parent = nullptr);

    // The client area the window is designed for; a smaller screen scrolls it.
    static constexpr int DesignWidth = 1263;
    static constexpr int DesignHeight = 679;
    static QString NotesFile();   // "Data\\xml_ujdonsagok.doc"
    // For measurements only: the window holds its query results as it once did, open after
    // they were copied into the result tables and attached to the grids of every data page.
    static inline bool KeepResultsAsBefore = false;

    // ---- top strip
    QComboBox* cbUgyfel = nullptr;
    QLineEdit* xmlFileOpen = nullptr;
    QToolButton* xmlFileOpenButton = nullptr;   // the folder button of the file field
    QToolButton* btnXMLFileClear = nullptr;
    QString xmlFileOpenInitialDir;

    QScrollArea* scroller = nullptr;
    QTabWidget* pgc1 = nullptr;

    // ---- first page: criteria
    QGroupBox* gbKeresesiFeltetelek = nullptr;
    QCheckBox* chkFokonyviSzamlaszam = nullptr;
    QComboBox* cbFokonyviSzamlaszam = nullptr;
    QToolButton* btnFokonyviSzamlaszamX = nullptr;
    QToolButton* sbFokT = nullptr;
    QToolButton* sbFokK = nullptr;
    QToolButton* sbFokMind = nullptr;
    QCheckBox* chkFokonyviEllenszamlaszam = nullptr;
    QComboBox* cbFokonyviEllenszamlaszam = nullptr;
    QToolButton* btnFokonyviEllenszamlaszamX = nullptr;
    QToolButton* sbEllT = nullptr;
    QToolButton* sbEllK = nullptr;
    QToolButton* sbEllMind = nullptr;
    QCheckBox* chkNaplo = nullptr;
    QComboBox* cbNaplo = nullptr;
    QToolButton* btnNaploX = nullptr;
    QCheckBox* chkPartner = nullptr;
    QComboBox* cbPartner = nullptr;
    QToolButton* btnPartnerX = nullptr;
    QCheckBox* chkBizonylatszam = nullptr;
    QComboBox* cbBizonylatszam = nullptr;
    QToolButton* btnBizonylatszamX = nullptr;
    QGroupBox* gbTeljesitesiDatum = nullptr;
    QCheckBox* chkTeljesitesiDatum = nullptr;
    QDateEdit* deTeljesitesiDatumTol = nullptr;
    QDateEdit* deTeljesitesiDatumIg = nullptr;
    QToolButton* btnTeljesitesiDatumTolX = nullptr;
    QToolButton* btnTeljesitesiDatumIgX = nullptr;
    QToolButton* deTeljesitesiDatum_Menu = nullptr;   // "e": the date templates
    QGroupBox* gbFizetesiHatarido = nullptr;
    QCheckBox* chkFizetesiHatarido = nullptr;
    QDateEdit* deFizetesiHataridoTol = nullptr;
    QDateEdit* deFizetesiHataridoIg = nullptr;
    QToolButton* btnFizetesiHataridoTolX = nullptr;
    QToolButton* btnFizetesiHataridoIgX = nullptr;
    QToolButton* deFizetesiHatarido_Menu = nullptr;
    QGroupBox* gbBizonylatDatum = nullptr;
    QCheckBox* chkBizonylatDatum = nullptr;
    QDateEdit* deBizonylatDatumTol = nullptr;
    QDateEdit* deBizonylatDatumIg = nullptr;
    QToolButton* btnBizonylatDatumTolX = nullptr;
    QToolButton* btnBizonylatDatumIgX = nullptr;
    QToolButton* deBizonylatDatum_Menu = nullptr;
    QMenu* pmDatumSablonok = nullptr;   // the date templates of the three ranges
    QGroupBox* gbErtekhatar = nullptr;
    QCheckBox* chkErtekhatar = nullptr;
    LedgerAmountEdit* ceErtekhatarMin = nullptr;
    LedgerAmountEdit* ceErtekhatarMax = nullptr;
    QToolButton* JvgExtSpeedButton2 = nullptr;   // "="

    QPushButton* btnAlapallapot = nullptr;
    QPushButton* btnValogatas = nullptr;
    QPushButton* btnExcel = nullptr;
    QPushButton* btn1 = nullptr;

    // ---- first page: data
    QGroupBox* gbAdatok = nullptr;
    QTabWidget* pgcAdatok = nullptr;
    QTableView* dbgrd1 = nullptr;
    QTableView* dbgrdQuery = nullptr;
    QTableView* dbgrd2 = nullptr;
    QTableView* dbgrd3 = nullptr;
    DbGrid* dbgrid4 = nullptr;
    QWidget* pnlLevalogatas = nullptr;
    QLabel* lblSumT2 = nullptr;
    QLabel* lblSumK2 = nullptr;
    QLabel* lblSumE = nullptr;
    QLabel* lblTotalSQL = nullptr;
    QLabel* img1 = nullptr;

    // ---- the import's notice and progress
    QWidget* pnlEllenorzes = nullptr;   // "XML adatok ellenörzése..."
    QGroupBox* gbBeolvas = nullptr;
    QProgressBar* gauges[4] = {};

    // ---- trial balance, journal and outside-tool pages: what the import fills
    QListWidget* lbKivIdoszakok = nullptr;
    QListWidget* lbKivNaplo = nullptr;
    QListWidget* lbKivFokonyviszamok = nullptr;
    QPushButton* btnKivValogatas = nullptr;
    QPushButton* btnKivAlapallapot = nullptr;
    QListWidget* lbNaploN = nullptr;   // a check list
    QPushButton* btnValogatasN = nullptr;
    QPushButton* btnExcelN = nullptr;
    QCheckBox* chkDatumN = nullptr;
    QDateEdit* dtpBizTolN = nullptr;
    QDateEdit* dtpBizIgN = nullptr;
    QLabel* lblSumT2N = nullptr;
    QLabel* lblSumK2N = nullptr;
    QLabel* lblSumEN = nullptr;
    QTabWidget* pgcAdatokN = nullptr;
    QTableView* dbgrd1N = nullptr;
    QTableView* dbgrdQueryN = nullptr;
    QTableView* dbgrd2N = nullptr;
    QTableView* dbgrd3N = nullptr;
    DbGrid* DBGrid12 = nullptr;
    // The loupe pictures of the trial balance and journal pages, beside img1.
    QLabel* imgKiv = nullptr;
    QLabel* imgN = nullptr;
    QList<QPushButton*> exitButtons;   // "Kilépés" of every page
    QWidget* bgEgyebek = nullptr;      // the outside tool's buttons go here

    // ---- trial balance page
    QToolButton* SpeedButton1 = nullptr;   // every class
    QToolButton* SpeedButton2 = nullptr;   // the whole year without the opening period
    QLineEdit* eFejlec = nullptr;
    QPushButton* Button1 = nullptr;        // the page's "Kilépés"
    QGroupBox* gbKivonat = nullptr;
    QProgressBar* gSzamlalo = nullptr;
    DbfTable* tbl1 = nullptr;              // "lista.dbf" in account order, for the report
    void btnKivValogatasClick();
    void SpeedButton1Click();
    void SpeedButton2Click();

    // ---- outside tool page
    QStringList ToolMenuLines;             // the tool's menu file, in file order
    QLabel* imgLoupe = nullptr;
    // Shown under the buttons when the menu file holds more than the page takes.
    QLabel* lblToolMenuNote = nullptr;
    // The most buttons the page takes, and the most of the menu file read for them: the
    // window is made at start-up, which must not wait for a huge or damaged file.
    static constexpr int MaxToolButtons = 200;
    static constexpr qint64 MaxToolMenuBytes = 256 * 1024;
    // Reads the menu file and builds one button per line, up to the limits above (no
    // file: no buttons).
    void BuildToolButtons();
    // The buttons in their current order.
    QList<QPushButton*> ToolButtons() const;
    // Moves a button as dragging it does.
    void MoveToolButton(int from, int to);
    void bgEgyebekButtonClicked(int index);
    bool imgLoupeMouseDown(Qt::KeyboardModifiers modifiers);

    // ---- notes page
    TextControl* txNews = nullptr;
    QPushButton* btnNyomtatas = nullptr;
    QToolButton* btnNyomtatoBeallitas = nullptr;

    // The import's account list: non-empty once an import ended with Done.
    QStringList Accounts;
    // The voucher-date bounds of the last import; null without voucher dates.
    QDate VoucherDateFirst;
    QDate VoucherDateLast;
    // True while an import runs.
    bool ImportRunning = false;
    // Kept from the last import of the run that ended with Done, for the trial balance,
    // the outside tool's parameter file and the lead-sheet controller.
    qint64 ImportedItemCount = 0;   // the items actually read
    QString ImportedCompanyName;
    int ImportedYear = 0;           // the year of the period start; 0 before any import
    // Back to the state before any import of the run: lists, criteria, results and the
    // kept values above, so that no query mixes two ledgers (after the controller read one).
    void ResetImported();

    // ---- handlers
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormClose();
    bool FormKeyDown(QKeyEvent* event);
    void btn1Click();
    void btnXMLFileClearClick();
    void xmlFileOpenButtonClick();
    void xmlFileOpenChange();
    void btnAlapallapotClick();
    void btnExcelClick();
    void pgcAdatokChange();
    void pgc1Change();
    // A press on one of the loupe pictures (img1 when none is named).
    bool img1MouseDown(Qt::KeyboardModifiers modifiers, QWidget* picture = nullptr);
    void btnValogatasClick();
    // The date templates: the "e" buttons and the menu's items.
    void deTeljesitesiDatum_MenuClick();
    void deFizetesiHatarido_MenuClick();
    void deBizonylatDatum_MenuClick();
    // A template from the first day of startMonth to the last day of endMonth of the
    // subject year ("január" ... "1-9 hónap").
    void DateTemplateClick(int startMonth, int endMonth);
    void mainap1Click();
    // The journal page.
    void btnValogatasNClick();
    void btnExcelNClick();
    void pgcAdatokNChange();
    void chkFokonyviSzamlaszamClick();
    void chkFokonyviEllenszamlaszamClick();
    void chkNaploClick();
    void chkPartnerClick();
    void chkBizonylatszamClick();
    void chkTeljesitesiDatumClick();
    void chkFizetesiHataridoClick();
    void chkBizonylatDatumClick();
    void chkErtekhatarClick();
    void btnFokonyviSzamlaszamXClick() {}   // shared with "T" and "K" of the lists: no effect
    void btnFirstEntryClick(QComboBox* list);
    void btnTeljesitesiDatumTolXClick();
    void btnTeljesitesiDatumIgXClick();
    void btnFizetesiHataridoTolXClick();
    void btnFizetesiHataridoIgXClick();
    void btnBizonylatDatumTolXClick();
    void btnBizonylatDatumIgXClick();
    void JvgExtSpeedButton2Click();
    void cbFokonyviSzamlaszamSelect();
    void txNewsViewClicked(int fieldType, const QString& contents);
    void btnNyomtatasClick();
    void btnNyomtatoBeallitasClick();

    // Applies the rule of the "Excel" button.
    void ApplyExcelRule();
    // The page controls' whole set of commands on and off (off while an import runs).
    void SetCommandsEnabled(bool on);
    // The window's part after a successful import: lists, criteria, bounds, summary.
    void ShowImported(const LedgerImportOutput& output);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTopStrip(QWidget* host);
    QWidget* buildFirstPage();
    QWidget* buildCriteria(QWidget* parent);
    QWidget* buildDataGroup(QWidget* parent);
    QWidget* buildTrialBalancePage();
    QWidget* buildJournalPage();
    void buildDateTemplates();
    void attachJournalSources(bool on);
    void attachResultSources(bool on);
    // The grids of the card's data pages follow their tables only while their page is in
    // front; "szűrt adatok" in front runs a released query result again, and gives it back
    // when it goes to the back.
    void followDataPages();
    // Gives back the memory of a query result once it was copied into the result tables;
    // the query text is kept, so that the page "szűrt adatok" can show the result again.
    void releaseQueryResult();
    bool reopenReleasedQuery();
    // A page showing a released result went to the back: the result is given back again,
    // the query text kept for the page's next time in front.
    void releaseReopenedQuery();
    // Gives freed memory back to the system once the event loop is idle again, so that the
    // answer on screen does not wait for it.
    void trimFreedMemorySoon();
    void forgetReleasedQuery() { m_releasedSql.clear(); }
    QLabel* loupeLabel(const QString& name, QWidget* parent);
    // A caption and its right-aligned total ("0 ft") in a row of a grid.
    QLabel* totalRow(QGridLayout* grid, int row, int column, const QString& caption,
                     const QString& name, QWidget* parent);
    bool setTemplateDate(QDateEdit* picker, const QDate& date);
    void popUpDateTemplates();
    void closeResultTables();
    QWidget* buildToolPage();
    QWidget* buildNotesPage();
    QPushButton* exitButton(QWidget* parent);
    void loadNotes();
    void hideTabs();
    void fitToScreen();
    void attachDataSources(bool on);
    void setVoucherBounds(const QDate& first, const QDate& last);

    bool m_leaving = false;
    bool m_resultsDetached = false;   // while a query fills the result tables
    QString m_releasedSql;            // the released result's query text
    bool m_trimPending = false;
    bool m_activatePending = false;
    QHash<QWidget*, bool> m_enabledBefore;   // while an import runs
};

extern TfrmXML* frmXML;
// The name of the "e" button clicked last with the left button; empty until the first.
extern QString ActiveDateRange;

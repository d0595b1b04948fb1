/*
 * Builds and runs the ledger analysis window: search criteria and result grids on the first page,
 * then trial balance, journal, enlargement and notes pages. The constructor creates the widgets,
 * connects the page handlers and ends in FormCreate, which fills the client list, attaches the
 * grids and puts the criteria in their default state. Each showing then runs FormShow, and the
 * first activation after it runs FormActivate. A change of the file field starts
 * xmlFileOpenChange, while the enabling rules follow the shared state: the tables of dm, Accounts
 * and the two voucher dates. The window can be left only through the exit buttons, because
 * closeEvent and reject are both locked by m_leaving.
 */
#include "uFokarton.h"

#include "core/AppPaths.h"
#include "core/DbGrid.h"
#include "core/DialogKeys.h"
#include "core/SharedRoutines.h"
#include "core/uDM.h"
#include "ledger/LedgerAmountEdit.h"
#include "ledger/LedgerWidgets.h"
#include "platform/dbf/DbfError.h"
#include "platform/shell/DesktopApps.h"
#include "platform/shell/Dialogs.h"
#include "platform/shell/ExcelExport.h"
#include "platform/shell/Printers.h"
#include "platform/text/TextControl.h"
#include "platform/text/TextFileError.h"
#include "workspace/uMain.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

// Null until other code assigns it; the constructor does not register the window here.
TfrmXML* frmXML = nullptr;

namespace {

// The completion-date and due-date pickers fall back to these two days, both on a reset and
// through their x buttons. Voucher dates follow the bounds given to setVoucherBounds instead and
// use kYearEnd just when there are none.
const QDate kYearStart(2026, 1, 1);
const QDate kYearEnd(2026, 12, 31);
// The widest date the voucher-date pickers accept before an import sets their bounds.
const QDate kLatestDate(2028, 12, 23);

// Data pages of pgcAdatok.
enum DataPage { PageAlapadatok = 0, PageSzurt = 1, PageLeszedett = 2, PageDuplazott = 3,
                // These values are used as tab indexes, so they must match the order of the addTab
                // calls in buildDataGroup. Inserting a page there without renumbering would make
                // ApplyExcelRule and hideTabs act on the wrong tab.
                PageFokarton = 4 };
// Main pages of pgc1.
enum MainPage { PageFokartonMain = 0, PageKivonat = 1, PageNaplo = 2, PageNagyitas = 3,
                // Tab indexes again, here bound to the order of the pgc1->addTab calls in the
                // constructor.
                PageTudnivalok = 4 };

// One text for the exit buttons of the different pages, set by exitButton.
QString exitHint()
{
    return QStringLiteral("Kilépés a főkönyvi forgalom elemzéséböl");
}

// The object name doubles as the member's name at each call, so a button can be found by it with
// findChild. The fixed size keeps the x, T, K and * buttons in even columns.
QToolButton* smallButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setFixedSize(22, 22);
    return b;
}

// Returns an empty drop-down; the entries come later, through its model. The view, delegate and
// model settings are there for lists of very many entries and for entries containing a tab.
QComboBox* pickList(const QString& name, const QString& hint, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setToolTip(hint);
    // Narrow enough that the criteria and the data group share a 1024-pixel screen; the
    // list drops down as wide as its entries.
    c->setMinimumWidth(250);
    // A large ledger's voucher numbers are tens of thousands of entries.
    if (auto* view = qobject_cast<QListView*>(c->view()))
        view->setUniformItemSizes(true);
    c->setMaxVisibleItems(20);
    // The drop-down's own menu-like drawing takes the part after a tab ("11000. \tÁrbevétel")
    // for a shortcut and cuts it off at the right edge; the plain item drawing shows the
    // entry as the closed box does.
    c->setItemDelegate(new QStyledItemDelegate(c));
    // The combo owns this model. A string-list model takes a complete list in one call, which
    // avoids one insert and one repaint signal per entry.
    c->setModel(new QStringListModel(c));
    return c;
}

} // namespace

// Relative to the program's folder layout: loadNotes turns it into a full path with
// AppPaths::path.
QString TfrmXML::NotesFile()
{
    return QStringLiteral("Data\\xml_ujdonsagok.doc");
}

// The order matters here: all pages are built first, then the tab handlers are connected, and
// FormCreate runs last because it touches widgets of several pages.
TfrmXML::TfrmXML(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmXML"));
    setWindowTitle(QStringLiteral("Főkönyvi forgalom elemzése"));
    // No close box and no system menu: the "Kilépés" buttons are the way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("scroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    outer->addWidget(scroller);

    // Created without a parent on purpose of layout: setWidget below hands it to the scroll area,
    // which then owns and deletes it together with the pages.
    auto* client = new QWidget;
    client->setObjectName(QStringLiteral("clientArea"));
    // The designed height is kept; the width is what the pages need, so on a 1024-pixel
    // screen the client list and the file field with its buttons are seen without a
    // sideways scroll. A narrower screen still scrolls.
    client->setMinimumHeight(DesignHeight);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(4);
    auto* top = new QWidget(client);
    buildTopStrip(top);
    layout->addWidget(top);

    pgc1 = new QTabWidget(client);
    pgc1->setObjectName(QStringLiteral("pgc1"));
    pgc1->setDocumentMode(true);
    pgc1->addTab(buildFirstPage(), QStringLiteral("FŐKarton"));
    pgc1->addTab(buildTrialBalancePage(), QStringLiteral("Főkönyvi kivonat"));
    pgc1->addTab(buildJournalPage(), QStringLiteral("Napló"));
    pgc1->addTab(buildToolPage(), QStringLiteral("NAGYÍTÁS"));
    pgc1->addTab(buildNotesPage(), QStringLiteral("Tudnivalók"));
    layout->addWidget(pgc1, 1);
    scroller->setWidget(client);
    buildDateTemplates();

    // Connected only after the last page is built. Adding the first tab already emits
    // currentChanged, and the handlers use widgets from other pages, such as btnExcelN and txNews,
    // which would not exist yet.
    connect(pgc1, &QTabWidget::currentChanged, this, [this] { pgc1Change(); });
    connect(pgcAdatok, &QTabWidget::currentChanged, this, [this] { pgcAdatokChange(); });

    FormCreate();
}

// Lays out the strip above the tabs: captions in row 0, the client list, file field and its two
// buttons in row 1. The file field's column alone stretches, so extra width goes to the path.
void TfrmXML::buildTopStrip(QWidget* host)
{
    auto* grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("ügyfél választása"), host), 0, 0);
    grid->addWidget(
        new QLabel(QStringLiteral("a tárgy évi, főkönyvi adatokat tartalmazó xml állomány kiválasztása"),
                   host),
        0, 1, 1, 3);
    cbUgyfel = new QComboBox(host);
    cbUgyfel->setObjectName(QStringLiteral("cbUgyfel"));
    cbUgyfel->setToolTip(QStringLiteral("Legördülő nyíllal választani az Ügyféltörzsből."));
    cbUgyfel->setMinimumWidth(420);
    grid->addWidget(cbUgyfel, 1, 0);
    xmlFileOpen = new QLineEdit(host);
    xmlFileOpen->setObjectName(QStringLiteral("xmlFileOpen"));
    xmlFileOpen->setToolTip(
        QStringLiteral("A rovat végén látható mappa jellel kiválasztható, az aktuális xml állomány."));
    grid->addWidget(xmlFileOpen, 1, 1);
    xmlFileOpenButton = smallButton(QStringLiteral("…"), QStringLiteral("xmlFileOpenButton"), host);
    xmlFileOpenButton->setToolTip(xmlFileOpen->toolTip());
    grid->addWidget(xmlFileOpenButton, 1, 2);
    btnXMLFileClear = smallButton(QStringLiteral("x"), QStringLiteral("btnXMLFileClear"), host);
    grid->addWidget(btnXMLFileClear, 1, 3);
    grid->setColumnStretch(1, 1);

    // textChanged fires for typing as well as for setText, so picking a file in the dialog needs
    // no call of its own. Code that must not start this handler has to block the field's signals,
    // as btnXMLFileClearClick does.
    connect(xmlFileOpen, &QLineEdit::textChanged, this, [this] { xmlFileOpenChange(); });
    connect(xmlFileOpenButton, &QToolButton::clicked, this, &TfrmXML::xmlFileOpenButtonClick);
    connect(btnXMLFileClear, &QToolButton::clicked, this, &TfrmXML::btnXMLFileClearClick);
}

// Creates one exit button and records it in exitButtons, so that SetCommandsEnabled can lock them
// together. The name depends on the order of creation: the first is "btn1", the second, with one
// already in the list, is "btnKilepes2". buildFirstPage must therefore stay the first page built
// if btn1 is to keep its name.
QPushButton* TfrmXML::exitButton(QWidget* parent)
{
    auto* b = new QPushButton(QStringLiteral("Kilépés"), parent);
    b->setObjectName(exitButtons.isEmpty() ? QStringLiteral("btn1")
                                           : QStringLiteral("btnKilepes%1").arg(exitButtons.size() + 1));
    b->setToolTip(exitHint());
    connect(b, &QPushButton::clicked, this, &TfrmXML::btn1Click);
    exitButtons << b;
    return b;
}

// The left column holds the criteria, the four command buttons and the hidden import notice; the
// data group on the right takes the spare width through its stretch factor.
QWidget* TfrmXML::buildFirstPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsFokarton"));
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(2, 4, 2, 2);

    auto* left = new QVBoxLayout;
    left->addWidget(buildCriteria(page));
    auto* buttons = new QGridLayout;
    btnAlapallapot = new QPushButton(QStringLiteral("Alapállapot"), page);
    btnAlapallapot->setObjectName(QStringLiteral("btnAlapallapot"));
    btnValogatas = new QPushButton(QStringLiteral("Válogatás"), page);
    btnValogatas->setObjectName(QStringLiteral("btnValogatas"));
    btnExcel = new QPushButton(QStringLiteral("Excel"), page);
    btnExcel->setObjectName(QStringLiteral("btnExcel"));
    btnExcel->setToolTip(QStringLiteral("A főkarton eredményének áthelyezése Excel-be..."));
    btn1 = exitButton(page);
    buttons->addWidget(btnAlapallapot, 0, 0);
    buttons->addWidget(btnValogatas, 0, 1);
    buttons->addWidget(btnExcel, 1, 0);
    buttons->addWidget(btn1, 1, 1);
    left->addLayout(buttons);

    // The import's notice and progress, shown over the left column while it runs.
    pnlEllenorzes = new QLabel(QStringLiteral("XML adatok ellenörzése..."), page);
    pnlEllenorzes->setObjectName(QStringLiteral("pnlEllenorzes"));
    static_cast<QLabel*>(pnlEllenorzes)->setAlignment(Qt::AlignCenter);
    pnlEllenorzes->setStyleSheet(QStringLiteral("QLabel { background: #ffffe0; border: 1px solid gray; "
                                                "font-weight: bold; padding: 8px; }"));
    pnlEllenorzes->setVisible(false);
    left->addWidget(pnlEllenorzes);
    gbBeolvas = new QGroupBox(
        QStringLiteral(" A főkönyvi adatokat tartalmazó (.xml) állomány beolvasása... "), page);
    gbBeolvas->setObjectName(QStringLiteral("gbBeolvas"));
    auto* g = new QVBoxLayout(gbBeolvas);
    g->addWidget(new QLabel(QStringLiteral("Türelmet kérek, dolgozom..."), gbBeolvas));
    // The order of these labels is the order of gauges[0] to gauges[3], so a new step has to be
    // added in both places. The bytes are UTF-8 and are decoded with fromUtf8 below.
    const char* const gaugeLabels[4] = {"xml adattárak létrehozása",
                                        "xml adatok beolvasása és ellenőrzése",
                                        "adatok feldolgozása", "keresési paraméterek létrehozása"};
    for (int i = 0; i < 4; ++i) {
        g->addWidget(new QLabel(QString::fromUtf8(gaugeLabels[i]), gbBeolvas));
        gauges[i] = new QProgressBar(gbBeolvas);
        gauges[i]->setObjectName(QStringLiteral("gauge%1").arg(i + 1));
        // The first gauge runs from 0 to 10, the other three from 0 to 100; code that advances
        // them must count on the same scale.
        gauges[i]->setRange(0, i == 0 ? 10 : 100);
        gauges[i]->setValue(0);
        g->addWidget(gauges[i]);
    }
    gbBeolvas->setVisible(false);
    left->addWidget(gbBeolvas);
    left->addStretch(1);

    layout->addLayout(left);
    layout->addWidget(buildDataGroup(page), 1);

    connect(btnAlapallapot, &QPushButton::clicked, this, &TfrmXML::btnAlapallapotClick);
    connect(btnValogatas, &QPushButton::clicked, this, &TfrmXML::btnValogatasClick);
    connect(btnExcel, &QPushButton::clicked, this, &TfrmXML::btnExcelClick);
    return page;
}

// Fills a four-column grid: tick, list, x button and side buttons. The lambdas write the new
// widgets straight into the members passed by reference, and the shared counter row gives the
// place: lists take rows 0 to 4, date groups 5 to 7, the amount limits row 8.
QWidget* TfrmXML::buildCriteria(QWidget* parent)
{
    gbKeresesiFeltetelek = new QGroupBox(
        QStringLiteral(" keresési feltételek bejelölése és kiválasztása, megadása "), parent);
    gbKeresesiFeltetelek->setObjectName(QStringLiteral("gbKeresesiFeltetelek"));
    auto* grid = new QGridLayout(gbKeresesiFeltetelek);
    grid->setVerticalSpacing(3);
    int row = 0;

    // Makes three checkable buttons in an exclusive group, so checking one releases the others.
    // The names come from the prefix: "sbFok" gives sbFokT, sbFokK and sbFokMind. The returned
    // layout has no parent until addLayout takes it.
    auto sideButtons = [&](const QString& prefix, QToolButton*& t, QToolButton*& k,
                           QToolButton*& all) {
        auto* group = new QButtonGroup(gbKeresesiFeltetelek);
        group->setExclusive(true);
        t = smallButton(QStringLiteral("T"), prefix + QStringLiteral("T"), gbKeresesiFeltetelek);
        k = smallButton(QStringLiteral("K"), prefix + QStringLiteral("K"), gbKeresesiFeltetelek);
        all = smallButton(QStringLiteral("*"), prefix + QStringLiteral("Mind"), gbKeresesiFeltetelek);
        for (QToolButton* b : {t, k, all}) {
            b->setCheckable(true);
            group->addButton(b);
        }
        auto* box = new QHBoxLayout;
        box->setSpacing(1);
        box->addWidget(t);
        box->addWidget(k);
        box->addWidget(all);
        return box;
    };
    // Adds tick, list and x button to the current row but does not advance row, because the two
    // account rows still receive their side buttons in column 3. The caller increments it.
    auto listRow = [&](QCheckBox*& tick, const QString& caption, const QString& tickName,
                       QComboBox*& list, const QString& listName, const QString& hint,
                       QToolButton*& x, const QString& xName) {
        tick = new QCheckBox(caption, gbKeresesiFeltetelek);
        tick->setObjectName(tickName);
        list = pickList(listName, hint, gbKeresesiFeltetelek);
        x = smallButton(QStringLiteral("x"), xName, gbKeresesiFeltetelek);
        grid->addWidget(tick, row, 0);
        grid->addWidget(list, row, 1);
        grid->addWidget(x, row, 2);
    };

    listRow(chkFokonyviSzamlaszam, QStringLiteral("főkönyvi számlaszám: "),
            QStringLiteral("chkFokonyviSzamlaszam"), cbFokonyviSzamlaszam,
            QStringLiteral("cbFokonyviSzamlaszam"),
            QStringLiteral("Alapesetben, az első létező számlaszámot mutatja. A keresés szűkíthető "
                           "T/K szerint.\r\n\r\nA keresett számlaszám első pozícióinak gyors "
                           "rögzítése ajánlott!\r\n"),
            btnFokonyviSzamlaszamX, QStringLiteral("btnFokonyviSzamlaszamX"));
    // The increment happens in the argument, so the buttons land in the row listRow has just
    // filled and the next listRow starts one lower.
    grid->addLayout(sideButtons(QStringLiteral("sbFok"), sbFokT, sbFokK, sbFokMind), row++, 3);
    listRow(chkFokonyviEllenszamlaszam, QStringLiteral("főkönyvi ellenszámlaszám:"),
            QStringLiteral("chkFokonyviEllenszamlaszam"), cbFokonyviEllenszamlaszam,
            QStringLiteral("cbFokonyviEllenszamlaszam"),
            QStringLiteral("a Főkönyvi számlaszámmal együtt alkalmazható."),
            btnFokonyviEllenszamlaszamX, QStringLiteral("btnFokonyviEllenszamlaszamX"));
    grid->addLayout(sideButtons(QStringLiteral("sbEll"), sbEllT, sbEllK, sbEllMind), row++, 3);
    listRow(chkNaplo, QStringLiteral("napló:"), QStringLiteral("chkNaplo"), cbNaplo,
            QStringLiteral("cbNaplo"), QString(), btnNaploX, QStringLiteral("btnNaploX"));
    ++row;
    listRow(chkPartner, QStringLiteral("partner:"), QStringLiteral("chkPartner"), cbPartner,
            QStringLiteral("cbPartner"),
            QStringLiteral("Név szerinti sorrendből lehet választani. Az első betű(k) gyors "
                           "rögzítése ajánlott!"),
            btnPartnerX, QStringLiteral("btnPartnerX"));
    ++row;
    listRow(chkBizonylatszam, QStringLiteral("bizonylatszám:"), QStringLiteral("chkBizonylatszam"),
            cbBizonylatszam, QStringLiteral("cbBizonylatszam"),
            QStringLiteral("Egyedi bizonylatszám kereshető, amelynek minden tétele látható. "
                           "\r\n\r\nFigyelem! Tartalmazhat szóközt és jeleket is!"),
            btnBizonylatszamX, QStringLiteral("btnBizonylatszamX"));
    ++row;
    // An exclusive group starts with no button down. Checking "*" gives both groups a defined side
    // from the beginning.
    sbFokMind->setChecked(true);
    sbEllMind->setChecked(true);

    // Date ranges: an unlabelled tick in the frame of a group whose caption is its label.
    auto dateGroup = [&](QGroupBox*& box, const QString& caption, const QString& name,
                         QCheckBox*& tick, const QString& tickName, QDateEdit*& from,
                         const QString& fromName, QToolButton*& fromX, QDateEdit*& to,
                         const QString& toName, QToolButton*& toX, QToolButton*& menu,
                         const QString& menuName) {
        // Builds one whole date range and stores its eight widgets in the caller's members, then
        // takes a full row of the grid.
        box = new QGroupBox(caption, gbKeresesiFeltetelek);
        box->setObjectName(name);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(4, 2, 4, 2);
        tick = new QCheckBox(box);
        tick->setObjectName(tickName);
        from = LedgerDatePicker(fromName, box);
        // The x button's name is derived from the picker's: mid(2) drops the leading "de", so
        // "deTeljesitesiDatumTol" becomes "btnTeljesitesiDatumTolX". Picker names passed in must
        // keep that two-letter prefix.
        fromX = smallButton(QStringLiteral("x"), QStringLiteral("btn") + fromName.mid(2) + "X", box);
        to = LedgerDatePicker(toName, box);
        toX = smallButton(QStringLiteral("x"), QStringLiteral("btn") + toName.mid(2) + "X", box);
        h->addWidget(tick);
        h->addWidget(new QLabel(QStringLiteral("tól:"), box));
        h->addWidget(from);
        h->addWidget(fromX);
        h->addWidget(new QLabel(QStringLiteral("ig:"), box));
        h->addWidget(to);
        h->addWidget(toX);
        menu = smallButton(QStringLiteral("e"), menuName, box);
        h->addWidget(menu);
        h->addStretch(1);
        // Spans all four columns, since a range does not fit under the tick and list columns.
        grid->addWidget(box, row++, 0, 1, 4);
    };
    dateGroup(gbTeljesitesiDatum, QStringLiteral("     teljesítési dátum "),
              QStringLiteral("gbTeljesitesiDatum"), chkTeljesitesiDatum,
              QStringLiteral("chkTeljesitesiDatum"), deTeljesitesiDatumTol,
              QStringLiteral("deTeljesitesiDatumTol"), btnTeljesitesiDatumTolX,
              deTeljesitesiDatumIg, QStringLiteral("deTeljesitesiDatumIg"), btnTeljesitesiDatumIgX,
              deTeljesitesiDatum_Menu, QStringLiteral("deTeljesitesiDatum_Menu"));
    dateGroup(gbFizetesiHatarido, QStringLiteral("     fizetési határidő "),
              QStringLiteral("gbFizetesiHatarido"), chkFizetesiHatarido,
              QStringLiteral("chkFizetesiHatarido"), deFizetesiHataridoTol,
              QStringLiteral("deFizetesiHataridoTol"), btnFizetesiHataridoTolX,
              deFizetesiHataridoIg, QStringLiteral("deFizetesiHataridoIg"), btnFizetesiHataridoIgX,
              deFizetesiHatarido_Menu, QStringLiteral("deFizetesiHatarido_Menu"));
    dateGroup(gbBizonylatDatum, QStringLiteral("     bizonylat dátum "),
              QStringLiteral("gbBizonylatDatum"), chkBizonylatDatum,
              QStringLiteral("chkBizonylatDatum"), deBizonylatDatumTol,
              QStringLiteral("deBizonylatDatumTol"), btnBizonylatDatumTolX, deBizonylatDatumIg,
              QStringLiteral("deBizonylatDatumIg"), btnBizonylatDatumIgX, deBizonylatDatum_Menu,
              QStringLiteral("deBizonylatDatum_Menu"));

    // Built by hand because it holds amount fields and an "=" button where the date groups hold
    // pickers; it takes the last row.
    gbErtekhatar = new QGroupBox(QStringLiteral("     értékhatár "), gbKeresesiFeltetelek);
    gbErtekhatar->setObjectName(QStringLiteral("gbErtekhatar"));
    auto* h = new QHBoxLayout(gbErtekhatar);
    h->setContentsMargins(4, 2, 4, 2);
    chkErtekhatar = new QCheckBox(gbErtekhatar);
    chkErtekhatar->setObjectName(QStringLiteral("chkErtekhatar"));
    auto amount = [&](const QString& name) {
        auto* e = new LedgerAmountEdit(gbErtekhatar);
        e->setObjectName(name);
        // "-99 999 999 999 999,99" whole, in the width the criteria group has.
        e->setMinimumWidth(160);
        return e;
    };
    ceErtekhatarMin = amount(QStringLiteral("ceErtekhatarMin"));
    ceErtekhatarMax = amount(QStringLiteral("ceErtekhatarMax"));
    JvgExtSpeedButton2 = smallButton(QStringLiteral("="), QStringLiteral("JvgExtSpeedButton2"), gbErtekhatar);
    JvgExtSpeedButton2->setToolTip(
        QStringLiteral("az értékhatár maximum értéke egyenlő lesz a minimum értékkel..."));
    h->addWidget(chkErtekhatar);
    h->addWidget(new QLabel(QStringLiteral("min:"), gbErtekhatar));
    h->addWidget(ceErtekhatarMin);
    h->addWidget(JvgExtSpeedButton2);
    h->addWidget(new QLabel(QStringLiteral("max:"), gbErtekhatar));
    h->addWidget(ceErtekhatarMax);
    h->addStretch(1);
    grid->addWidget(gbErtekhatar, row++, 0, 1, 4);

    // Changing a tick brings its controls in line.
    connect(chkFokonyviSzamlaszam, &QCheckBox::toggled, this, &TfrmXML::chkFokonyviSzamlaszamClick);
    connect(chkFokonyviEllenszamlaszam, &QCheckBox::toggled, this,
            &TfrmXML::chkFokonyviEllenszamlaszamClick);
    connect(chkNaplo, &QCheckBox::toggled, this, &TfrmXML::chkNaploClick);
    connect(chkPartner, &QCheckBox::toggled, this, &TfrmXML::chkPartnerClick);
    connect(chkBizonylatszam, &QCheckBox::toggled, this, &TfrmXML::chkBizonylatszamClick);
    connect(chkTeljesitesiDatum, &QCheckBox::toggled, this, &TfrmXML::chkTeljesitesiDatumClick);
    connect(chkFizetesiHatarido, &QCheckBox::toggled, this, &TfrmXML::chkFizetesiHataridoClick);
    connect(chkBizonylatDatum, &QCheckBox::toggled, this, &TfrmXML::chkBizonylatDatumClick);
    connect(chkErtekhatar, &QCheckBox::toggled, this, &TfrmXML::chkErtekhatarClick);

    // The x buttons of the lists share btnFirstEntryClick, which needs to know the list, hence the
    // lambdas; the date buttons have a method each because their default dates differ.
    connect(btnFokonyviSzamlaszamX, &QToolButton::clicked, this,
            [this] { btnFirstEntryClick(cbFokonyviSzamlaszam); });
    connect(btnFokonyviEllenszamlaszamX, &QToolButton::clicked, this,
            [this] { btnFirstEntryClick(cbFokonyviEllenszamlaszam); });
    connect(btnNaploX, &QToolButton::clicked, this, [this] { btnFirstEntryClick(cbNaplo); });
    connect(btnPartnerX, &QToolButton::clicked, this, [this] { btnFirstEntryClick(cbPartner); });
    connect(btnBizonylatszamX, &QToolButton::clicked, this,
            [this] { btnFirstEntryClick(cbBizonylatszam); });
    connect(btnTeljesitesiDatumTolX, &QToolButton::clicked, this, &TfrmXML::btnTeljesitesiDatumTolXClick);
    connect(btnTeljesitesiDatumIgX, &QToolButton::clicked, this, &TfrmXML::btnTeljesitesiDatumIgXClick);
    connect(btnFizetesiHataridoTolX, &QToolButton::clicked, this, &TfrmXML::btnFizetesiHataridoTolXClick);
    connect(btnFizetesiHataridoIgX, &QToolButton::clicked, this, &TfrmXML::btnFizetesiHataridoIgXClick);
    connect(btnBizonylatDatumTolX, &QToolButton::clicked, this, &TfrmXML::btnBizonylatDatumTolXClick);
    connect(btnBizonylatDatumIgX, &QToolButton::clicked, this, &TfrmXML::btnBizonylatDatumIgXClick);
    connect(JvgExtSpeedButton2, &QToolButton::clicked, this, &TfrmXML::JvgExtSpeedButton2Click);
    // activated is emitted for a choice made by the user, not for setCurrentIndex. A reset or the
    // x button therefore does not pass through cbFokonyviSzamlaszamSelect.
    connect(cbFokonyviSzamlaszam, &QComboBox::activated, this, [this] { cbFokonyviSzamlaszamSelect(); });
    return gbKeresesiFeltetelek;
}

// Adds the five result pages in the order of DataPage, then the item count and the three sums
// below them. The pages are created without a parent or inside one that addTab takes over, so the
// tab widget ends up owning them.
QWidget* TfrmXML::buildDataGroup(QWidget* parent)
{
    gbAdatok = new QGroupBox(QStringLiteral(" adatok "), parent);
    gbAdatok->setObjectName(QStringLiteral("gbAdatok"));
    auto* v = new QVBoxLayout(gbAdatok);
    pgcAdatok = new QTabWidget(gbAdatok);
    pgcAdatok->setObjectName(QStringLiteral("pgcAdatok"));
    pgcAdatok->setTabPosition(QTabWidget::South);

    auto* first = new QWidget;
    auto* fl = new QVBoxLayout(first);
    fl->setContentsMargins(0, 0, 0, 0);
    dbgrd1 = LedgerPlainGrid(QStringLiteral("dbgrd1"), first);
    fl->addWidget(dbgrd1);
    // Notice line under the first grid, hidden until code that runs a selection shows it.
    pnlLevalogatas = new QLabel(QStringLiteral("leválogatás"), first);
    pnlLevalogatas->setObjectName(QStringLiteral("pnlLevalogatas"));
    static_cast<QLabel*>(pnlLevalogatas)->setAlignment(Qt::AlignCenter);
    pnlLevalogatas->setVisible(false);
    fl->addWidget(pnlLevalogatas);
    pgcAdatok->addTab(first, QStringLiteral("alapadatok"));
    dbgrdQuery = LedgerPlainGrid(QStringLiteral("dbgrdQuery"), nullptr);
    pgcAdatok->addTab(dbgrdQuery, QStringLiteral("szűrt adatok"));
    dbgrd2 = LedgerPlainGrid(QStringLiteral("dbgrd2"), nullptr);
    pgcAdatok->addTab(dbgrd2, QStringLiteral("leszedett"));
    dbgrd3 = LedgerPlainGrid(QStringLiteral("dbgrd3"), nullptr);
    pgcAdatok->addTab(dbgrd3, QStringLiteral("duplázott"));
    dbgrid4 = new DbGrid;
    dbgrid4->setObjectName(QStringLiteral("dbgrid4"));
    // Field name, heading, width and, where needed, alignment. The order counts:
    // setFittedColumns(6) below relies on the six columns up to OSSZEG_K standing first, so a new
    // column belongs after them.
    dbgrid4->setColumns({{QStringLiteral("BIZONYSZAM"), QStringLiteral("Biz.szám"), 90},
                         {QStringLiteral("GE_DATUM"), QStringLiteral("Dátum"), 80, Qt::AlignHCenter},
                         {QStringLiteral("T_SZAMLA"), QStringLiteral("Fők.számlaszám"), 90},
                         {QStringLiteral("K_SZAMLA"), QStringLiteral("Ellenszámla"), 90},
                         {QStringLiteral("OSSZEG_T"), QStringLiteral("T.érték"), 100, Qt::AlignRight},
                         {QStringLiteral("OSSZEG_K"), QStringLiteral("K.érték"), 100, Qt::AlignRight},
                         {QStringLiteral("SZOVEG"), QStringLiteral("Szöveg"), 180},
                         {QStringLiteral("PARTN_MNEV"), QStringLiteral("Partner"), 140},
                         {QStringLiteral("NAPLO"), QStringLiteral("Napló"), 90},
                         {QStringLiteral("IDOSZAK"), QStringLiteral("Időszak"), 70},
                         {QStringLiteral("TELJ_DATUM"), QStringLiteral("Telj.Dátum"), 80},
                         {QStringLiteral("FIZHAT_IDO"), QStringLiteral("Fiz.Határidő"), 80},
                         {QStringLiteral("ROGZ_KOD"), QStringLiteral("Rögz.kód"), 60},
                         {QStringLiteral("ROGZITVE"), QStringLiteral("Rögz.ideje"), 110}});
    // At 1024 pixels the grid is narrow: the voucher, date, accounts and both amounts
    // stay in sight.
    dbgrid4->setFittedColumns(6);
    pgcAdatok->addTab(dbgrid4, QStringLiteral("FŐKarton"));
    v->addWidget(pgcAdatok, 1);

    // The count of items has a line of its own above the sums: side by side they made the
    // group too wide for a 1024-pixel screen.
    auto* count = new QHBoxLayout;
    // Pressing this picture with Ctrl and Alt held shows the last local SQL; the way goes through
    // eventFilter to img1MouseDown.
    img1 = loupeLabel(QStringLiteral("img1"), gbAdatok);
    count->addWidget(img1);
    count->addWidget(new QLabel(QStringLiteral("a lekérdezett tételek száma:"), gbAdatok));
    lblTotalSQL = new QLabel(QStringLiteral("0"), gbAdatok);
    lblTotalSQL->setObjectName(QStringLiteral("lblTotalSQL"));
    count->addWidget(lblTotalSQL);
    count->addStretch(1);
    v->addLayout(count);
    auto* totals = new QGridLayout;
    // Column 0 stays empty and takes the spare width, which pushes captions and sums to the right
    // edge.
    totals->setColumnStretch(0, 1);
    lblSumT2 = totalRow(totals, 0, 1, QStringLiteral("tartozik összesen:"),
                        QStringLiteral("lblSumT2"), gbAdatok);
    lblSumK2 = totalRow(totals, 1, 1, QStringLiteral("követel összesen:"),
                        QStringLiteral("lblSumK2"), gbAdatok);
    lblSumE = totalRow(totals, 2, 1, QStringLiteral("egyenleg összesen:"),
                        QStringLiteral("lblSumE"), gbAdatok);
    v->addLayout(totals);
    return gbAdatok;
}

// Takes two grid cells: the caption at column and the value at column + 1. The value label is
// returned so that the caller can keep it and update it. It starts with "0 ft", the same text
// btnAlapallapotClick writes.
QLabel* TfrmXML::totalRow(QGridLayout* grid, int row, int column, const QString& caption,
                          const QString& name, QWidget* parent)
{
    grid->addWidget(new QLabel(caption, parent), row, column, Qt::AlignRight);
    auto* value = new QLabel(QStringLiteral("0 ft"), parent);
    value->setObjectName(name);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setMinimumWidth(150);
    grid->addWidget(value, row, column + 1);
    return value;
}

// A read-only text with its print commands and an exit button. The text itself is loaded by
// loadNotes, not here.
QWidget* TfrmXML::buildNotesPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsTudnivalok"));
    auto* v = new QVBoxLayout(page);
    txNews = new TextControl(page);
    txNews->setObjectName(QStringLiteral("txNews"));
    txNews->setReadOnly(true);
    v->addWidget(txNews, 1);
    auto* h = new QHBoxLayout;
    btnNyomtatas = new QPushButton(QStringLiteral("Nyomtatás"), page);
    btnNyomtatas->setObjectName(QStringLiteral("btnNyomtatas"));
    btnNyomtatas->setToolTip(QStringLiteral("A tudnivalók nyomtatása"));
    btnNyomtatoBeallitas = new QToolButton(page);
    btnNyomtatoBeallitas->setObjectName(QStringLiteral("btnNyomtatoBeallitas"));
    btnNyomtatoBeallitas->setText(QStringLiteral("..."));
    btnNyomtatoBeallitas->setToolTip(QStringLiteral("A nyomtató beállítása"));
    h->addWidget(btnNyomtatas);
    h->addWidget(btnNyomtatoBeallitas);
    h->addStretch(1);
    h->addWidget(exitButton(page));
    v->addLayout(h);
    // A click on a link in the notes arrives with the link's text, which txNewsViewClicked opens.
    connect(txNews, &TextControl::ViewClicked, this, &TfrmXML::txNewsViewClicked);
    connect(btnNyomtatas, &QPushButton::clicked, this, &TfrmXML::btnNyomtatasClick);
    connect(btnNyomtatoBeallitas, &QToolButton::clicked, this, &TfrmXML::btnNyomtatoBeallitasClick);
    return page;
}

// ---------------------------------------------------------------- life cycle

void TfrmXML::hideTabs()
{
    // The journal page is not offered; the two work-table pages serve no user path.
    pgc1->setTabVisible(PageNaplo, false);
    // A hidden tab keeps its index, so PageFokarton stays 4 although just three data tabs can be
    // seen.
    pgcAdatok->setTabVisible(PageLeszedett, false);
    pgcAdatok->setTabVisible(PageDuplazott, false);
}

// Called on creation, on the first activation after each showing and on each change of the main
// page, so a notes file replaced in the meantime is picked up. A missing file clears the text just
// as an unreadable one does, without a message.
void TfrmXML::loadNotes()
{
    const QString path = AppPaths::path(NotesFile());
    try {
        if (QFileInfo(path).isFile())
            txNews->LoadDocument(path, WordDocumentFormat);
        else
            txNews->document()->clear();
    } catch (const TextFileError&) {
        // The notes are a help text: an unreadable one leaves the page empty.
        txNews->document()->clear();
    }
    // Applied after each load or clear, so the link settings cover the text that is now in the
    // control.
    txNews->setEnableHyperlinks(true);
    HighlightTextFields(txNews, true);
}

// One-time setup at the end of the constructor. It also works without dm: the client list then
// stays empty and the rest still runs.
void TfrmXML::FormCreate()
{
    hideTabs();
    gbKeresesiFeltetelek->setEnabled(false);
    gbAdatok->setEnabled(false);

    cbUgyfel->clear();
    if (dm) {
        try {
            // The table may be closed at this point, so it is opened before it is walked. A
            // DbfError here or in the loop ends in a message; entries added until then remain and
            // the window still comes up.
            Tdm::OpenTable(dm->tblPartner, QStringLiteral("Data\\partner.dbf"),
                           QStringLiteral("Data\\partner.mdx"), QStringLiteral("partner"));
            DbfTable* t = dm->tblPartner;
            for (t->first(); !t->eof(); t->next()) {
                const QString code = t->fieldByName(QStringLiteral("PA_AZON")).asString();
                // The record with code "00" is not offered as a client.
                if (code == QLatin1String("00"))
                    continue;
                // The entry ends with "~" and the code, pushed out of sight by 200 spaces. Code
                // "07" with name "Minta" gives "07. Minta", the spaces, then "~07", so the code
                // can be taken from the end without parsing the name. Changing this format affects
                // whatever reads the entry.
                cbUgyfel->addItem(code + QStringLiteral(". ") +
                                  t->fieldByName(QStringLiteral("PA_HNEV1")).asString() +
                                  QString(200, QLatin1Char(' ')) + QLatin1Char('~') + code);
            }
            // The loop leaves the table past its last record; this puts the shared cursor back on
            // a real one.
            t->first();
        } catch (const DbfError& e) {
            Dialogs::error(QString::fromUtf8(e.what()), this);
        }
    }
    if (cbUgyfel->count() > 0)
        cbUgyfel->setCurrentIndex(0);
    loadNotes();
    attachDataSources(true);
    // Brings file field, groups and criteria to the empty state by the same path as the clear
    // button. The field's signals are blocked there, so no import handler runs during
    // construction.
    btnXMLFileClearClick();
    // Last, so that nothing above depends on the outside tool's menu file.
    BuildToolButtons();
}

// Runs on each showing, unlike FormCreate, so it repeats what may have changed while the window
// was hidden: the partner table, the enabled buttons and the file dialog's folder.
void TfrmXML::FormShow()
{
    hideTabs();
    if (dm) {
        try {
            Tdm::OpenTable(dm->tblPartner, QStringLiteral("Data\\partner.dbf"),
                           QStringLiteral("Data\\partner.mdx"), QStringLiteral("partner"));
            dm->tblPartner->first();
        } catch (const DbfError& e) {
            Dialogs::error(QString::fromUtf8(e.what()), this);
        }
    }
    // A selection made earlier is kept; the first client is chosen only when nothing is selected.
    if (cbUgyfel->currentIndex() < 0 && cbUgyfel->count() > 0)
        cbUgyfel->setCurrentIndex(0);
    ApplyExcelRule();
    // Without accounts there is nothing to select from. This step only switches the two buttons
    // off; with accounts present it leaves them as they are.
    if (Accounts.isEmpty()) {
        btnValogatas->setEnabled(false);
        btnAlapallapot->setEnabled(false);
    }
    // The journal and trial-balance commands follow their own lists: an empty list means no
    // selection can be started.
    btnValogatasN->setEnabled(lbNaploN->count() > 0);
    btnKivValogatas->setEnabled(lbKivFokonyviszamok->count() > 0);
    xmlFileOpenInitialDir = AppPaths::path(QStringLiteral("Data\\"));
    // The page handlers are called directly because showing the window does not emit
    // currentChanged, yet the buttons must match the pages in front.
    pgcAdatokChange();
    pgcAdatokNChange();
}

// Reached through changeEvent once per showing. The table is reopened only if it was closed, so an
// open table keeps its current record.
void TfrmXML::FormActivate()
{
    loadNotes();
    if (dm && !dm->tblPartner->active()) {
        try {
            Tdm::OpenTable(dm->tblPartner, QStringLiteral("Data\\partner.dbf"),
                           QStringLiteral("Data\\partner.mdx"), QStringLiteral("partner"));
        } catch (const DbfError& e) {
            Dialogs::error(QString::fromUtf8(e.what()), this);
        }
    }
}

// Hands control back to the main window. It is called from closeEvent and from btn1Click, the two
// ways the window can go.
void TfrmXML::FormClose()
{
    if (frmMain)
        frmMain->progKestroShow();
}

void TfrmXML::fitToScreen()
{
    // The designed client area, or the screen's available area when that is smaller:
    // the pages then scroll and every control stays reachable.
    QSize want(DesignWidth, DesignHeight);
    // The window's own screen is preferred; the primary one is the fallback. With neither, the
    // designed size is used and the position is left alone.
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect avail = s->availableGeometry();
        // The frame's borders are measured from the difference between outer and inner geometry.
        // Before the frame is known the two are equal and an estimate is used: on an available
        // area of 1024 by 728 it leaves 1024 - 4 - 4 = 1016 by 728 - 28 - 4 = 696 for the content.
        const QMargins frame = frameGeometry().isValid() && frameGeometry() != geometry()
                                   ? QMargins(geometry().left() - frameGeometry().left(),
                                              geometry().top() - frameGeometry().top(),
                                              frameGeometry().right() - geometry().right(),
                                              frameGeometry().bottom() - geometry().bottom())
                                   : QMargins(4, 28, 4, 4);
        want = want.boundedTo(QSize(avail.width() - frame.left() - frame.right(),
                                    avail.height() - frame.top() - frame.bottom()));
        // A fixed size means the user cannot resize the window; on a small screen the scroll area
        // makes up for it.
        setFixedSize(want);
        // center() includes the screen's own offset, so on a second monitor the window is centred
        // there and not on the first.
        move(avail.center() - QPoint(want.width() / 2, want.height() / 2));
    } else {
        setFixedSize(want);
    }
}

// The size is set before the base class handles the event. The flag is raised on each showing so
// that the next activation runs FormActivate again.
void TfrmXML::showEvent(QShowEvent* event)
{
    fitToScreen();
    QDialog::showEvent(event);
    m_activatePending = true;
    FormShow();
}

void TfrmXML::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Activation also changes whenever a message box or another program comes to the front and
    // goes away. The flag limits FormActivate to the first activation after a showing, and it is
    // cleared before the call so that a message box opened inside cannot start it twice.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_activatePending) {
        m_activatePending = false;
        FormActivate();
    }
}

bool TfrmXML::FormKeyDown(QKeyEvent* event)
{
    return DialogHelpKeys(event);
}

void TfrmXML::keyPressEvent(QKeyEvent* event)
{
    // Help keys come first. A key reported as handled goes no further, and Escape is swallowed
    // before QDialog would turn it into reject().
    if (FormKeyDown(event))
        return;
    // Escape does not leave the window either.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

// A close request from outside, such as Alt+F4, is ignored unless an exit is under way.
void TfrmXML::closeEvent(QCloseEvent* event)
{
    if (!m_leaving) {
        event->ignore();
        return;
    }
    FormClose();
    QDialog::closeEvent(event);
}

// QDialog calls this for Escape and for its own close handling; without m_leaving it does nothing,
// so the dialog stays open.
void TfrmXML::reject()
{
    if (m_leaving)
        QDialog::reject();
}

// The one way out, used by each exit button. It refuses while an import runs, because the import
// still uses the window and its tables.
void TfrmXML::btn1Click()
{
    if (ImportRunning)
        return;
    m_leaving = true;
    // Called explicitly because QDialog::reject hides the dialog without delivering a close event
    // to closeEvent.
    FormClose();
    QDialog::reject();
    // The lock is restored, so the same window object can be shown again and is protected as
    // before.
    m_leaving = false;
}

// Routes mouse presses on the loupe pictures. The result of the handler decides: true consumes the
// press, false lets it reach the picture.
bool TfrmXML::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == img1 || watched == imgKiv || watched == imgN) &&
        event->type() == QEvent::MouseButtonPress)
        return img1MouseDown(static_cast<QMouseEvent*>(event)->modifiers(),
                             static_cast<QWidget*>(watched));
    if (watched == imgLoupe && event->type() == QEvent::MouseButtonPress)
        return imgLoupeMouseDown(static_cast<QMouseEvent*>(event)->modifiers());
    return QDialog::eventFilter(watched, event);
}

// Serves the pictures of three pages; a null picture stands for img1. Both Ctrl and Alt must be
// held, otherwise the press is passed on.
bool TfrmXML::img1MouseDown(Qt::KeyboardModifiers modifiers, QWidget* picture)
{
    // Inside the disabled data group the picture takes no clicks.
    if (!(picture ? picture : img1)->isEnabled())
        return false;
    if ((modifiers & Qt::ControlModifier) && (modifiers & Qt::AltModifier)) {
        Dialogs::message(QStringLiteral("Local SQL"), LastLocalSql, Dialogs::Icon::Information,
                         QMessageBox::Ok, QMessageBox::NoButton, this);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- file field

void TfrmXML::xmlFileOpenButtonClick()
{
    // FormShow sets the initial folder; the Data folder is used as long as it has not done so.
    const QString dir = xmlFileOpenInitialDir.isEmpty() ? AppPaths::path(QStringLiteral("Data\\"))
                                                        : xmlFileOpenInitialDir;
    const QString file = Dialogs::openFile(QString(), dir,
                                           QStringLiteral("import főkönyvi adatok (.xml) (*.xml)"), this);
    // A cancelled dialog returns an empty name and the field keeps its content. Setting a new text
    // emits textChanged, which starts the handling of the file.
    if (!file.isEmpty())
        xmlFileOpen->setText(QDir::toNativeSeparators(file));
}

void TfrmXML::btnXMLFileClearClick()
{
    {
        // Without the blocker, clearing would run xmlFileOpenChange in the middle of this reset.
        // The inner block ends its life, so the signals work again before the rest runs.
        const QSignalBlocker quiet(xmlFileOpen);
        xmlFileOpen->clear();
    }
    gbKeresesiFeltetelek->setEnabled(false);
    gbAdatok->setEnabled(false);
    btnAlapallapotClick();
}

// ---------------------------------------------------------------- criteria

void TfrmXML::chkFokonyviSzamlaszamClick()
{
    // The "*" button is not in the list below and keeps its state, while T and K follow the tick.
    const bool on = chkFokonyviSzamlaszam->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(cbFokonyviSzamlaszam), static_cast<QWidget*>(btnFokonyviSzamlaszamX),
                       static_cast<QWidget*>(sbFokT), static_cast<QWidget*>(sbFokK)})
        w->setEnabled(on);
}

void TfrmXML::chkFokonyviEllenszamlaszamClick()
{
    // The same rule for the contra account: list, x button, T and K follow the tick, "*" does not.
    const bool on = chkFokonyviEllenszamlaszam->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(cbFokonyviEllenszamlaszam),
                       static_cast<QWidget*>(btnFokonyviEllenszamlaszamX), static_cast<QWidget*>(sbEllT),
                       static_cast<QWidget*>(sbEllK)})
        w->setEnabled(on);
}

void TfrmXML::chkNaploClick()
{
    cbNaplo->setEnabled(chkNaplo->isChecked());
    btnNaploX->setEnabled(chkNaplo->isChecked());
}

void TfrmXML::chkPartnerClick()
{
    cbPartner->setEnabled(chkPartner->isChecked());
    btnPartnerX->setEnabled(chkPartner->isChecked());
}

void TfrmXML::chkBizonylatszamClick()
{
    cbBizonylatszam->setEnabled(chkBizonylatszam->isChecked());
    btnBizonylatszamX->setEnabled(chkBizonylatszam->isChecked());
}

void TfrmXML::chkTeljesitesiDatumClick()
{
    // The small menu button goes with the two pickers and their x buttons, so no date can be
    // changed while the criterion is off. The other two date handlers follow this pattern.
    const bool on = chkTeljesitesiDatum->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(deTeljesitesiDatumTol), static_cast<QWidget*>(deTeljesitesiDatumIg),
                       static_cast<QWidget*>(btnTeljesitesiDatumTolX),
                       static_cast<QWidget*>(btnTeljesitesiDatumIgX),
                       static_cast<QWidget*>(deTeljesitesiDatum_Menu)})
        w->setEnabled(on);
}

void TfrmXML::chkFizetesiHataridoClick()
{
    const bool on = chkFizetesiHatarido->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(deFizetesiHataridoTol), static_cast<QWidget*>(deFizetesiHataridoIg),
                       static_cast<QWidget*>(btnFizetesiHataridoTolX),
                       static_cast<QWidget*>(btnFizetesiHataridoIgX),
                       static_cast<QWidget*>(deFizetesiHatarido_Menu)})
        w->setEnabled(on);
}

void TfrmXML::chkBizonylatDatumClick()
{
    const bool on = chkBizonylatDatum->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(deBizonylatDatumTol), static_cast<QWidget*>(deBizonylatDatumIg),
                       static_cast<QWidget*>(btnBizonylatDatumTolX),
                       static_cast<QWidget*>(btnBizonylatDatumIgX),
                       static_cast<QWidget*>(deBizonylatDatum_Menu)})
        w->setEnabled(on);
}

void TfrmXML::chkErtekhatarClick()
{
    ceErtekhatarMin->setEnabled(chkErtekhatar->isChecked());
    ceErtekhatarMax->setEnabled(chkErtekhatar->isChecked());
}

void TfrmXML::btnFirstEntryClick(QComboBox* list)
{
    // An empty list has no entry to go to and keeps index -1.
    if (list->count() > 0)
        list->setCurrentIndex(0);
}

void TfrmXML::btnTeljesitesiDatumTolXClick()
{
    deTeljesitesiDatumTol->setDate(kYearStart);
}

void TfrmXML::btnTeljesitesiDatumIgXClick()
{
    deTeljesitesiDatumIg->setDate(kYearEnd);
}

void TfrmXML::btnFizetesiHataridoTolXClick()
{
    deFizetesiHataridoTol->setDate(kYearStart);
}

void TfrmXML::btnFizetesiHataridoIgXClick()
{
    deFizetesiHataridoIg->setDate(kYearEnd);
}

void TfrmXML::btnBizonylatDatumTolXClick()
{
    // Before any voucher dates are known the picker is left as it is. The same holds for the upper
    // end below.
    if (VoucherDateFirst.isValid())
        deBizonylatDatumTol->setDate(VoucherDateFirst);
}

void TfrmXML::btnBizonylatDatumIgXClick()
{
    if (VoucherDateLast.isValid())
        deBizonylatDatumIg->setDate(VoucherDateLast);
}

void TfrmXML::JvgExtSpeedButton2Click()
{
    // The text itself: a minimum that does not fit goes across as typed, marked the same.
    ceErtekhatarMax->setText(ceErtekhatarMin->text());
}

void TfrmXML::cbFokonyviSzamlaszamSelect()
{
    // Choosing another account lifts a T or K narrowing made for the previous one; the exclusive
    // group releases that button.
    sbFokMind->setChecked(true);
}

// Takes the first and last voucher date and keeps them for the x buttons and the reset. If either
// date is invalid, both count as missing and the criterion is switched off.
void TfrmXML::setVoucherBounds(const QDate& first, const QDate& last)
{
    VoucherDateFirst = first;
    VoucherDateLast = last;
    if (first.isValid() && last.isValid()) {
        for (QDateEdit* d : {deBizonylatDatumTol, deBizonylatDatumIg})
            d->setDateRange(first, last);
        // The range has to be set before the dates, because a date edit forces its value into its
        // range. A new first date would otherwise be pulled into the previous bounds.
        deBizonylatDatumTol->setDate(first);
        deBizonylatDatumIg->setDate(last);
        gbBizonylatDatum->setEnabled(true);
        // The journal page's pickers start with the same dates but get no limits here.
        dtpBizTolN->setDate(first);
        dtpBizIgN->setDate(last);
    } else {
        // No voucher dates: the criterion has nothing to offer.
        for (QDateEdit* d : {deBizonylatDatumTol, deBizonylatDatumIg}) {
            // The range is widened first, so that 2026-12-31 is accepted whatever narrow bounds
            // stood before.
            d->setDateRange(QDate(1900, 1, 1), kLatestDate);
            d->setDate(kYearEnd);
        }
        chkBizonylatDatum->setChecked(false);
        gbBizonylatDatum->setEnabled(false);
    }
}

// Puts the criteria, sums and data page back to their defaults. It runs from its button and from
// btnXMLFileClearClick, hence also at the end of creation. The voucher dates are not rewritten
// here; the pickers keep what they hold.
void TfrmXML::btnAlapallapotClick()
{
    lblTotalSQL->clear();
    deTeljesitesiDatumTol->setDate(kYearStart);
    deTeljesitesiDatumIg->setDate(kYearEnd);
    deFizetesiHataridoTol->setDate(kYearStart);
    deFizetesiHataridoIg->setDate(kYearEnd);
    chkTeljesitesiDatum->setChecked(false);
    chkFizetesiHatarido->setChecked(false);
    // Without voucher dates the voucher-date criterion stays unticked and disabled.
    const bool haveVoucherDates = VoucherDateFirst.isValid() && VoucherDateLast.isValid();
    chkBizonylatDatum->setChecked(haveVoucherDates);
    gbBizonylatDatum->setEnabled(haveVoucherDates);
    // The account criterion is the one that is ticked in the default state regardless of data.
    chkFokonyviSzamlaszam->setChecked(true);
    chkFokonyviEllenszamlaszam->setChecked(false);
    chkNaplo->setChecked(false);
    chkPartner->setChecked(false);
    chkBizonylatszam->setChecked(false);
    sbFokMind->setChecked(true);
    sbEllMind->setChecked(true);
    for (QComboBox* c : {cbFokonyviSzamlaszam, cbFokonyviEllenszamlaszam, cbNaplo, cbPartner,
                         cbBizonylatszam})
        btnFirstEntryClick(c);
    chkErtekhatar->setChecked(false);
    ceErtekhatarMin->setFiller(0);
    ceErtekhatarMax->setFiller(0);
    // Called directly as well: toggled is not emitted when the tick was already on, but the
    // account list and its buttons must be enabled either way.
    chkFokonyviSzamlaszamClick();
    ceErtekhatarMin->setFiller(0);
    ceErtekhatarMax->setFiller(0);
    for (QLabel* l : {lblSumT2, lblSumK2, lblSumE})
        l->setText(QStringLiteral("0 ft"));
    pgcAdatok->setCurrentIndex(PageAlapadatok);
    // Going to the first page emits nothing if it is already in front, so the Excel button is
    // brought up to date here.
    ApplyExcelRule();
    chkFokonyviSzamlaszamClick();
}

// ---------------------------------------------------------------- pages

void TfrmXML::ApplyExcelRule()
{
    // A missing data module gives a null card, which the next line treats like a closed table or
    // one without records.
    const Dataset* card = dm ? dm->tblFokartonD2 : nullptr;
    const bool cardLines = card && card->active() && card->recordCount() > 0;
    // Four conditions together: Excel is present, accounts are loaded, the FŐKarton page is in
    // front and it has lines. Call this after anything that changes one of them.
    btnExcel->setEnabled(IsExcelInstalled() && !Accounts.isEmpty() &&
                         pgcAdatok->currentIndex() == PageFokarton && cardLines);
}

// Runs on a change of the data page and from FormShow. With the card table closed both Excel
// buttons go off; ApplyExcelRule then decides anew about btnExcel alone.
void TfrmXML::pgcAdatokChange()
{
    followDataPages();
    if (!dm || !dm->tblFokartonD2->active()) {
        btnExcel->setEnabled(false);
        btnExcelN->setEnabled(false);
    }
    ApplyExcelRule();
}

// Leaving a main page drops its results: the query and card tables are closed, both sets of data
// pages return to their first tab, and a selection has to be run again afterwards.
void TfrmXML::pgc1Change()
{
    forgetReleasedQuery();
    if (dm) {
        dm->tblQuery->close();
        dm->tblFokartonD2->close();
    }
    pgcAdatok->setCurrentIndex(PageAlapadatok);
    pgcAdatokN->setCurrentIndex(0);
    attachJournalSources(true);
    // Set explicitly, since setCurrentIndex triggers no handler when the first data page was
    // already in front.
    btnExcel->setEnabled(false);
    btnExcelN->setEnabled(false);
    loadNotes();
}

void TfrmXML::btnExcelClick()
{
    // Exports the card grid; ApplyExcelRule enables the button only while that grid's page is in
    // front and the card has lines.
    ExcelExport::ExportGridsToExcel({ExcelGridOf(*dbgrid4)});
}

// Locks the window's commands with false and releases them with true. The calls belong in pairs:
// the first stores each widget's state, the second restores it. If btnExcel was disabled before
// the lock, it is disabled after it too.
void TfrmXML::SetCommandsEnabled(bool on)
{
    // The tab bar is listed rather than pgc1 itself, because disabling pgc1 would also grey out
    // the import notice and gauges on its page. A new command that must rest during long work has
    // to be added here.
    const QList<QWidget*> commands = {
        cbUgyfel, xmlFileOpen, xmlFileOpenButton, btnXMLFileClear, pgc1->tabBar(),
        gbKeresesiFeltetelek, gbAdatok, btnAlapallapot, btnValogatas, btnExcel,
        btnKivValogatas, btnKivAlapallapot, btnValogatasN, btnExcelN, btnNyomtatas,
        btnNyomtatoBeallitas, bgEgyebek, SpeedButton1, SpeedButton2, eFejlec, lbNaploN,
        chkDatumN, dtpBizTolN, dtpBizIgN, pgcAdatokN};
    if (!on) {
        // What was enabled comes back as it was.
        if (m_enabledBefore.isEmpty())
            for (QWidget* w : commands)
                m_enabledBefore.insert(w, w->isEnabled());
        // A separate pass after the recording: disabling a container makes widgets inside it
        // report disabled, which would spoil the stored states. A repeated call with false finds
        // the map filled and keeps the first record.
        for (QWidget* w : commands)
            w->setEnabled(false);
        for (QPushButton* b : exitButtons)
            b->setEnabled(false);
        return;
    }
    // A widget without a record is enabled. Clearing the map afterwards lets the next lock record
    // afresh.
    for (QWidget* w : commands)
        w->setEnabled(m_enabledBefore.value(w, true));
    m_enabledBefore.clear();
    // The exit buttons have no stored state; they are simply enabled again.
    for (QPushButton* b : exitButtons)
        b->setEnabled(true);
}

// With false the grids lose their model and stop following the tables; with true they are
// connected again. Without dm there is nothing to attach.
void TfrmXML::attachDataSources(bool on)
{
    if (!dm)
        return;
    dbgrd1->setModel(on ? dm->dsrFokarton : nullptr);
    attachResultSources(on);
}

// ---------------------------------------------------------------- notes page

void TfrmXML::txNewsViewClicked(int, const QString& contents)
{
    // A blank link is ignored. fromUserInput completes text typed without a scheme into a full
    // URL.
    if (!contents.trimmed().isEmpty())
        DesktopApps::open(QUrl::fromUserInput(contents.trimmed()));
}

// Prints the notes page by page on the program's printer. A null device comes with a reason where
// one is known, otherwise the general message is shown.
void TfrmXML::btnNyomtatasClick()
{
    QString reason;
    std::unique_ptr<QPagedPaintDevice> device = Printers::paperDevice(reason);
    if (!device) {
        Dialogs::error(reason.isEmpty() ? QStringLiteral("A nyomtatás nem indítható.") : reason, this);
        return;
    }
    // Has to come before begin(), so that the first page already has this orientation.
    device->setPageOrientation(QPageLayout::Portrait);
    QPainter painter;
    // Starting the painter opens the print job and fails if the printer cannot be used. It stays
    // active until the end because newPage() works on a printer only between begin() and end().
    if (!painter.begin(device.get())) {
        Dialogs::error(QStringLiteral("A nyomtatás nem indítható."), this);
        return;
    }
    const int pages = txNews->CurrentPages();
    // From here PrintPage draws on this device. The page count was taken before the switch.
    txNews->setPrintDevice(device.get());
    for (int page = 1; page <= pages; ++page) {
        txNews->PrintPage(page);
        // Called only between pages, so that no empty sheet follows the last: three pages give two
        // calls.
        if (page < pages)
            device->newPage();
    }
    // The text control must let go of the device, which is destroyed when this method returns.
    txNews->setPrintDevice(nullptr);
    painter.end();
}

// Uses the system print dialog merely to choose a printer; nothing is printed. The current default
// is preselected, and the choice is stored only when the dialog is accepted.
void TfrmXML::btnNyomtatoBeallitasClick()
{
    QPrinter printer;
    const QString name = Printers::defaultPrinterName();
    if (!name.isEmpty())
        printer.setPrinterName(name);
    // The dialog works on the printer object above, so the printer must be declared first and
    // thereby outlive it.
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrinterSetupDialog1"));
    if (Dialogs::modal(&dialog) == QDialog::Accepted)
        Printers::setDefaultPrinter(printer.printerName());
}

/*
 * Lets the user maintain the client table and the audit firm's record on two tab pages of one
 * reusable dialog. The constructor builds both pages and then ties their edits, grid and
 * navigators to the tables held by dm, so dm has to exist by then for the window to show data.
 * Each showing opens the tables again and resets what is enabled. The window registers itself as
 * dm's PartnerControls, which gives dm access to the small enable and focus methods at the end.
 * Leaving goes through done() or closeEvent(), which share m_closing so that the question about
 * unsaved changes is put once.
 */
#include "uTorzsek.h"

#include "DbGrid.h"
#include "DbNavigator.h"
#include "DialogKeys.h"
#include "uDM.h"
#include "uUgyfelImport.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfFieldBinder.h"
#include "platform/shell/Dialogs.h"
#include "platform/shell/ExcelExport.h"
#include "workspace/uMainState.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TfrmTorzsek* frmTorzsek = nullptr;

namespace {

const QString kLeaveQuestion =
    QStringLiteral("Biztosan kilép mielőtt elmentené a változásokat ?");

// The whole list goes to all three navigators, including the two on the firm page that show only
// three buttons.
const QStringList kNavigatorHints = {
    QStringLiteral("Ugrás az első sorra"),   QStringLiteral("Ugrás az elöző sorra"),
    QStringLiteral("Ugrás a következő sorra"), QStringLiteral("Ugrás az utolsó sorra"),
    QStringLiteral("Új sor beszúrása"),      QStringLiteral("Sor törlése"),
    QStringLiteral("Az adatok szerkesztése"), QStringLiteral("Rendben"),
    QStringLiteral("Mégsem"),                QStringLiteral("Frissítés")};

// One bit per navigator button. The firm page gets edit, post and cancel only, so it offers no
// moving between rows, inserting or deleting.
constexpr int kFirmNavigatorSet = (1 << DbNavigator::Edit) | (1 << DbNavigator::Post) |
                                  (1 << DbNavigator::Cancel);
constexpr int kFormWidth = 900;
constexpr int kInfoBandHeight = 125;

// True while a row is being changed or newly inserted. A null or closed dataset counts as not
// editing, so callers need no check of their own.
bool editing(const Dataset* ds)
{
    return ds && ds->active() &&
           (ds->state() == Dataset::State::Edit || ds->state() == Dataset::State::Insert);
}

// The star is display only: it puts no rule on the edit beside it.
QLabel* requiredMark(QWidget* parent)
{
    auto* l = new QLabel(QStringLiteral("*"), parent);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    l->setPalette(p);
    return l;
}

QLineEdit* makeEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

// Hands the new tab widget back twice: through `pages`, which fills the form's member, and as the
// return value, which the caller puts straight into its layout. The label needs no parent here
// because addTab takes it over.
QWidget* infoBand(QTabWidget*& pages, const char* name, const QString& text, QWidget* parent)
{
    pages = new QTabWidget(parent);
    pages->setObjectName(QLatin1String(name));
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    label->setMargin(6);
    pages->addTab(label, QStringLiteral("Fontos tudnivalók"));
    pages->setFixedHeight(kInfoBandHeight);
    return pages;
}

} // namespace

// The order matters: the pages are built first, since the connections and the data binding below
// use the widgets they create.
TfrmTorzsek::TfrmTorzsek(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTorzsek"));
    setWindowTitle(QStringLiteral("Törzsadatok karbantartása"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    // The pages keep the full height; the shorter form cuts the info bands off below the
    // check boxes and the exit button.
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("content"));
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    const int statusHeight = 22;
    // Sized from the taller form height and never resized by the check box handlers, which change
    // only the form around it.
    content->setGeometry(0, 0, kFormWidth, kHeightWithInfo - statusHeight);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(6, 6, 6, 6);
    PageControl1 = new QTabWidget(content);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);
    auto* clients = new QWidget;
    clients->setObjectName(QStringLiteral("tsUgyfelek"));
    auto* firm = new QWidget;
    firm->setObjectName(QStringLiteral("tsKonyvvizsgalo"));
    PageControl1->addTab(clients, QStringLiteral("Ügyfelek"));
    PageControl1->addTab(firm, QStringLiteral("Könyvvizsgáló"));
    buildClientsPage(clients);
    buildFirmPage(firm);

    BitBtn1 = new QPushButton(QStringLiteral("&Kilépés"), content);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setToolTip(QStringLiteral("Kilépés a törzsadatok karbantartásából"));
    BitBtn1->setAutoDefault(false);
    // Placed by hand from the shorter form height, so it stays in view with the info bands shown
    // or cut off. Its left edge is 900 - 140 = 760 and it is 120 wide, which leaves 20 pixels at
    // the right.
    BitBtn1->setGeometry(kFormWidth - 140, kHeightWithoutInfo - statusHeight - 44, 120, 30);
    // The button overlaps the tab pages and has to lie above them to be seen and clicked.
    BitBtn1->raise();

    setFixedSize(kFormWidth, kHeightWithInfo);
    // The status bar is in no layout, so its place is worked out from the height just fixed; the
    // check box handlers move it again whenever that height changes.
    StatusBar1->setGeometry(0, height() - statusHeight, kFormWidth, statusHeight);

    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmTorzsek::BitBtn1Click);
    connect(btnPartnerImport, &QPushButton::clicked, this, &TfrmTorzsek::btnPartnerImportClick);
    connect(btn1, &QToolButton::clicked, this, &TfrmTorzsek::btn1Click);
    connect(chkInfoBand_U, &QCheckBox::toggled, this, [this] { chkInfoBand_UClick(); });
    connect(chkInfoBand_K, &QCheckBox::toggled, this, [this] { chkInfoBand_KClick(); });
    connect(grdUgyfel, &DbGrid::CellClick, this, &TfrmTorzsek::grdUgyfelCellClick);
    connect(grdUgyfel, &DbGrid::KeyUp, this, [this] { grdUgyfelKeyUp(); });
    // Lets eventFilter see the grid's key presses before the grid acts on them.
    grdUgyfel->installEventFilter(this);

    // Without dm the window is still built, but nothing in it is bound to data.
    if (dm) {
        grdUgyfel->setDataSource(dm->dsrPartner);
        DBNavigator1->setDataSource(dm->dsrPartner);
        DBNavigator4->setDataSource(dm->dsrCeg);
        DBNavigator2->setDataSource(dm->dsrCeg);
        m_partnerBinder = new DbfFieldBinder(dm->tblPartner, this);
        m_partnerBinder->bind(eID, QStringLiteral("PA_AZON"));
        // Paired by position with clientFieldEdits(), so both lists must keep the same length and
        // order. Index 0 joins PA_RNEV to eR_NEV, and index 9 joins PA_E1 to the first of the six
        // extra edits. A field added to one list alone would shift or break the pairs after it.
        const QStringList fields = {"PA_RNEV",    "PA_HNEV1",   "PA_ADOSZAM", "CEGBEJSZAM",
                                    "STATJELZSZ", "PA_IRSZAM",  "PA_HELYSEG", "PA_UTCA",
                                    "PA_HAZSZAM", "PA_E1",      "PA_E2",      "PA_E3",
                                    "PA_E4",      "PA_E5",      "PA_E6"};
        const QList<QLineEdit*> edits = clientFieldEdits();
        eID->setProperty("dataField", QStringLiteral("PA_AZON"));
        for (int i = 0; i < edits.size(); ++i) {
            m_partnerBinder->bind(edits[i], fields[i]);
            edits[i]->setProperty("dataField", fields[i]);   // the focus highlight knows it
        }
        m_cegBinder = new DbfFieldBinder(dm->tblCeg, this);
        for (QLineEdit* e : firmEdits) {
            // The field name was stored on the edit by buildFirmPage, so this list needs no
            // matching order.
            m_cegBinder->bind(e, e->property("field").toString());
            e->setProperty("dataField", e->property("field"));
        }
        dm->PartnerControls = this;
    }
    // The identifier is kept apart from the other client edits and opened only through
    // setClientIdEnabled.
    eID->setEnabled(false);
}

TfrmTorzsek::~TfrmTorzsek()
{
    // Clears the pointer so that dm is not left with a destroyed window, but only if it still
    // points here; another owner registered since then is kept.
    if (dm && dm->PartnerControls == this)
        dm->PartnerControls = nullptr;
}

void TfrmTorzsek::buildClientsPage(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    DBNavigator1 = new DbNavigator(page);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setHints(kNavigatorHints);
    // The handler is not told which button was pressed, so it runs the same way before each
    // action.
    DBNavigator1->beforeAction = [this](DbNavigator::Button) { DBNavigator1BeforeAction(); };
    bar->addWidget(DBNavigator1);
    btn1 = new QToolButton(page);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setText(QStringLiteral("XLS"));
    btn1->setAutoRaise(true);
    btn1->setToolTip(QStringLiteral("Ügyféltörzs exportálása Excelbe..."));
    bar->addWidget(btn1);
    bar->addStretch(1);
    btnPartnerImport = new QPushButton(QStringLiteral("Ügyfél import"), page);
    btnPartnerImport->setObjectName(QStringLiteral("btnPartnerImport"));
    btnPartnerImport->setAutoDefault(false);
    bar->addWidget(btnPartnerImport);
    v->addLayout(bar);

    grdUgyfel = new DbGrid(page);
    grdUgyfel->setObjectName(QStringLiteral("grdUgyfel"));
    grdUgyfel->setColumns({
        {QStringLiteral("PA_AZON"), QStringLiteral("##"), 25, Qt::AlignHCenter},
        {QStringLiteral("PA_HNEV1"), QStringLiteral("Megnevezés"), 336, Qt::AlignLeft},
        {QStringLiteral("PA_IRSZAM"), QStringLiteral("Irszám"), 42, Qt::AlignHCenter},
        {QStringLiteral("PA_HELYSEG"), QStringLiteral("Település"), 201, Qt::AlignLeft},
        {QStringLiteral("PA_UTCA"), QStringLiteral("Utca"), 151, Qt::AlignLeft},
        {QStringLiteral("PA_HAZSZAM"), QStringLiteral("Házszám"), 65, Qt::AlignLeft},
    });
    v->addWidget(grdUgyfel, 1);

    auto* edits = new QGroupBox(QStringLiteral("Az adatok karbantartása"), page);
    auto* g = new QGridLayout(edits);
    eID = makeEdit(edits, "eID");
    // Client codes have at most two characters.
    eID->setMaxLength(2);
    eID->setFixedWidth(40);
    eR_NEV = makeEdit(edits, "eR_NEV");
    eH_NEV = makeEdit(edits, "eH_NEV");
    eADOSZAM = makeEdit(edits, "eADOSZAM");
    eCEGBEJSZAM = makeEdit(edits, "eCEGBEJSZAM");
    eSTATJELZSZ = makeEdit(edits, "eSTATJELZSZ");
    eIRSZAM = makeEdit(edits, "eIRSZAM");
    eHELYSEG = makeEdit(edits, "eHELYSEG");
    eUtca = makeEdit(edits, "eUtca");
    eHazszam = makeEdit(edits, "eHazszam");
    int row = 0;
    // Adds one row per call and advances `row`, so the order of the calls is the order on screen.
    // The caption takes column 0, the edit starts in column 1, and the star goes to column 5; the
    // default span of 4 fills columns 1 to 4 and just leaves the star free.
    auto line = [&](const QString& caption, QWidget* w, bool required, int span = 4) {
        g->addWidget(new QLabel(caption, edits), row, 0);
        g->addWidget(w, row, 1, 1, span);
        if (required)
            g->addWidget(requiredMark(edits), row, 5);
        ++row;
    };
    line(QStringLiteral("Azonosító:"), eID, true, 1);
    line(QStringLiteral("Megnevezés (rövid):"), eR_NEV, true);
    line(QStringLiteral("Megnevezés (teljes):"), eH_NEV, true);
    line(QStringLiteral("Adószám:"), eADOSZAM, false, 2);
    line(QStringLiteral("Cégbejegyzés száma:"), eCEGBEJSZAM, false, 2);
    line(QStringLiteral("Statisztikai jelzőszám:"), eSTATJELZSZ, false, 2);
    // The address puts four edits side by side in columns 1 to 4, which the helper above cannot
    // do, so this row is laid out and counted by hand.
    g->addWidget(new QLabel(QStringLiteral("Cim:"), edits), row, 0);
    eIRSZAM->setFixedWidth(60);
    g->addWidget(eIRSZAM, row, 1);
    g->addWidget(eHELYSEG, row, 2);
    g->addWidget(eUtca, row, 3);
    eHazszam->setFixedWidth(70);
    g->addWidget(eHazszam, row, 4);
    ++row;
    auto* legend = new QHBoxLayout;
    legend->addWidget(requiredMark(edits));
    legend->addWidget(new QLabel(QStringLiteral("Kötelező kitöltésü mezők"), edits));
    legend->addStretch(1);
    g->addLayout(legend, row, 0, 1, 6);

    auto* other = new QGroupBox(QStringLiteral("Egyéb adatok"), page);
    auto* og = new QGridLayout(other);
    for (int i = 0; i < 6; ++i) {
        // Object names run from eEGYEB1 to eEGYEB6 while the array index runs from 0 to 5. The
        // temporary Latin-1 text lives until the call ends, and makeEdit has copied it into the
        // object name by then.
        eEGYEB[i] = makeEdit(other, QStringLiteral("eEGYEB%1").arg(i + 1).toLatin1().constData());
        og->addWidget(new QLabel(QStringLiteral("Egyéb %1:").arg(i + 1), other), i, 0);
        og->addWidget(eEGYEB[i], i, 1);
    }
    auto* lower = new QHBoxLayout;
    lower->addWidget(edits, 3);
    lower->addWidget(other, 2);
    v->addLayout(lower);

    auto* checkRow = new QHBoxLayout;
    chkInfoBand_U = new QCheckBox(QStringLiteral("A fontos tudnivalók megjelenítése"), page);
    chkInfoBand_U->setObjectName(QStringLiteral("chkInfoBand_U"));
    // Set before the constructor connects the toggled signal, so the resize handler does not run
    // while the page is still being built.
    chkInfoBand_U->setChecked(true);
    checkRow->addWidget(chkInfoBand_U);
    checkRow->addStretch(1);
    checkRow->addSpacing(150);   // room for the exit button that lies over the pages
    v->addLayout(checkRow);
    v->addWidget(infoBand(
        PageControl2, "PageControl2",
        QStringLiteral(
            "Első lépésként a főgépen az elöző év ügyfeleit az „Ügyfél import” gombbal hozhatja "
            "át.\n"
            "Új ügyfelet a navigátor beszúrás gombjával vehet fel. Azonosító lehet, bármilyen 2 "
            "pozíciós szám, vagy betű.\n"
            "A teljes megnevezés és a cím a fontos; az adatokat a pipa gombbal fogadja el.\n"
            "Karbantartás a beszúrás, törlés és pipa gombokkal; a kilépés a „Kilépés” gombbal "
            "történik."),
        page));
}

// Fills firmEdits as it goes; the constructor then binds exactly the edits in that list. Both
// navigators made here are later tied to the same data source.
void TfrmTorzsek::buildFirmPage(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    // Creates an edit, notes its table field in a property and adds it to firmEdits. An edit made
    // this way is bound, enabled at each showing and counted by dataEditFocused without further
    // code.
    auto edit = [&](QWidget* parent, const char* name, const char* field) {
        QLineEdit* e = makeEdit(parent, name);
        e->setProperty("field", QLatin1String(field));
        firmEdits << e;
        return e;
    };
    auto* auditor = new QGroupBox(QStringLiteral("A könyvvizsgáló és a közremüködő adatai"), page);
    auto* ag = new QGridLayout(auditor);
    ag->addWidget(new QLabel(QStringLiteral("Könyvvizsgáló neve:"), auditor), 0, 0);
    ag->addWidget(edit(auditor, "eKV_NEV", "KV_NEV"), 0, 1, 1, 4);
    ag->addWidget(requiredMark(auditor), 0, 5);
    ag->addWidget(new QLabel(QStringLiteral("Kamarai azonosítója:"), auditor), 1, 0);
    ag->addWidget(edit(auditor, "eKV_KAMARA", "KV_KAMARA"), 1, 1);
    ag->addWidget(requiredMark(auditor), 1, 5);
    ag->addWidget(new QLabel(QStringLiteral("Cime:"), auditor), 2, 0);
    ag->addWidget(edit(auditor, "eKV_IRSZAM", "KV_IRSZAM"), 2, 1);
    ag->addWidget(edit(auditor, "eKV_TELEP", "KV_TELEP"), 2, 2);
    ag->addWidget(edit(auditor, "eKV_UTCA", "KV_UTCA"), 2, 3);
    ag->addWidget(edit(auditor, "eKV_HAZSZAM", "KV_HAZSZAM"), 2, 4);
    ag->addWidget(new QLabel(QStringLiteral("Közremüködő neve:"), auditor), 3, 0);
    ag->addWidget(edit(auditor, "eKO_NEV", "KO_NEV"), 3, 1, 1, 4);
    ag->addWidget(new QLabel(QStringLiteral("Adószám/adó azonosító:"), auditor), 4, 0);
    QLineEdit* tax = edit(auditor, "eADO", "ADOSZAM");
    tax->setToolTip(QStringLiteral(
        "Az adószámot xxxxxxxx-y-zz formátumban, vagy kötőjelek nélkül várjuk"));
    ag->addWidget(tax, 4, 1, 1, 2);
    ag->addWidget(requiredMark(auditor), 4, 5);
    auto* legend = new QHBoxLayout;
    legend->addWidget(requiredMark(auditor));
    legend->addWidget(new QLabel(QStringLiteral("kötelező kitöltésü mezők"), auditor));
    legend->addStretch(1);
    DBNavigator4 = new DbNavigator(auditor);
    DBNavigator4->setObjectName(QStringLiteral("DBNavigator4"));
    DBNavigator4->setHints(kNavigatorHints);
    DBNavigator4->setVisibleButtons(kFirmNavigatorSet);
    legend->addWidget(DBNavigator4);
    ag->addLayout(legend, 5, 0, 1, 6);
    v->addWidget(auditor);

    auto* company = new QGroupBox(QStringLiteral("A könyvvizsgáló cég / egyéni vállalkozó adatai"), page);
    auto* cg = new QGridLayout(company);
    cg->addWidget(new QLabel(QStringLiteral("Megnevezés (rövid):"), company), 0, 0);
    cg->addWidget(edit(company, "eNEV_R", "NEV_R"), 0, 1, 1, 5);
    cg->addWidget(new QLabel(QStringLiteral("Megnevezés (teljes):"), company), 1, 0);
    cg->addWidget(edit(company, "eNEV_H", "NEV_H"), 1, 1, 1, 5);
    // The firm's own address: edits that are never shown, so the window does not edit it.
    for (const char* name : {"eIrsz", "eTelep", "eUtcaKV", "eHazszamKV"}) {
        // Made with makeEdit and not with the helper above, so these stay out of firmEdits and are
        // never bound to a field.
        QLineEdit* hidden = makeEdit(company, name);
        hidden->setVisible(false);
    }
    cg->addWidget(new QLabel(QStringLiteral("Telefon:"), company), 2, 0);
    cg->addWidget(edit(company, "eTelefonKV", "TELEFON"), 2, 1);
    cg->addWidget(new QLabel(QStringLiteral("Fax:"), company), 2, 2);
    cg->addWidget(edit(company, "eFaxKV", "FAX"), 2, 3);
    cg->addWidget(new QLabel(QStringLiteral("Mobil:"), company), 2, 4);
    cg->addWidget(edit(company, "eMobilKV", "MOBIL"), 2, 5);
    v->addWidget(company);

    auto* otherBox = new QGroupBox(QStringLiteral("Egyéb adatok"), page);
    auto* og = new QGridLayout(otherBox);
    // The rows carry caption, object name and table field; the loop below places them in this
    // order.
    const struct { const char* caption; const char* name; const char* field; } others[] = {
        {"Vállalkozó ig. száma:", "eV_IG_SZAM", "V_IG_SZAM"},
        {"Önkormányzati engedély száma:", "eONKORM", "ONKORM"},
        {"Cégbirósági bejegyzés száma:", "eCegbiro", "CEGBIRO"},
        {"KSH azonosító:", "eKSH", "KSH"},
        {"Kamarai bejegyzés száma:", "eKamara", "KAMARA"},
        {"Bankszámlaszám:", "eBANKSZAM", "BANKSZAM"},
    };
    int r = 0;
    for (const auto& o : others) {
        // Two caption and edit pairs share a grid row. For r = 3 the row is 3 / 2 = 1, the caption
        // column (3 % 2) * 2 = 2 and the edit column 3. The captions are decoded as UTF-8 because
        // they hold accented letters.
        og->addWidget(new QLabel(QString::fromUtf8(o.caption), otherBox), r / 2, (r % 2) * 2);
        og->addWidget(edit(otherBox, o.name, o.field), r / 2, (r % 2) * 2 + 1);
        ++r;
    }
    v->addWidget(otherBox);

    auto* web = new QGroupBox(QStringLiteral("Internet"), page);
    auto* wg = new QGridLayout(web);
    wg->addWidget(new QLabel(QStringLiteral("Internet cim:"), web), 0, 0);
    wg->addWidget(edit(web, "eWEB", "WEB"), 0, 1);
    wg->addWidget(new QLabel(QStringLiteral("email cim:"), web), 0, 2);
    wg->addWidget(edit(web, "eEMail", "EMAIL"), 0, 3);
    v->addWidget(web);

    v->addStretch(1);

    // The navigator shares the row of the check box, and the groups keep their rows close:
    // the page fits a 768 pixel high screen with its info band.
    auto* checkRow = new QHBoxLayout;
    chkInfoBand_K = new QCheckBox(QStringLiteral("A fontos tudnivalók megjelenítése"), page);
    chkInfoBand_K->setObjectName(QStringLiteral("chkInfoBand_K"));
    chkInfoBand_K->setChecked(true);
    checkRow->addWidget(chkInfoBand_K);
    checkRow->addStretch(1);
    DBNavigator2 = new DbNavigator(page);
    DBNavigator2->setObjectName(QStringLiteral("DBNavigator2"));
    DBNavigator2->setHints(kNavigatorHints);
    DBNavigator2->setVisibleButtons(kFirmNavigatorSet);
    checkRow->addWidget(DBNavigator2);
    checkRow->addSpacing(150);
    v->addLayout(checkRow);
    v->setSpacing(4);
    for (QGridLayout* grid : {ag, cg, og, wg}) {
        grid->setVerticalSpacing(3);
        grid->setContentsMargins(8, 4, 8, 4);
    }
    v->addWidget(infoBand(
        pgInfoPage_K, "pgInfoPage_K",
        QStringLiteral(
            "Töltse ki a könyvvizsgáló nevét és kamarai azonosítóját, a közremüködő nevét (ha "
            "van ilyen), valamint az adószámot vagy adóazonosítót.\n"
            "A dokumentumok ezekkel az adatokkal készülnek; a bevitt adatokat a pipa gombbal "
            "fogadja el."),
        page));
}

// The order is part of the contract, as the constructor pairs these edits with field names by
// index. eID is left out because it is bound and enabled separately.
QList<QLineEdit*> TfrmTorzsek::clientFieldEdits() const
{
    QList<QLineEdit*> list = {eR_NEV,  eH_NEV,   eADOSZAM, eCEGBEJSZAM, eSTATJELZSZ,
                              eIRSZAM, eHELYSEG, eUtca,    eHazszam};
    for (QLineEdit* e : eEGYEB)
        list << e;
    return list;
}

// Returns null for an unknown name. The hidden address edits are not found either, since they are
// not in firmEdits.
QLineEdit* TfrmTorzsek::firmEdit(const QString& objectName) const
{
    for (QLineEdit* e : firmEdits)
        if (e->objectName() == objectName)
            return e;
    return nullptr;
}

// ---------------------------------------------------------------- showing

int TfrmTorzsek::ShowMasterData()
{
    // With no window created yet the caller gets the same answer as for a cancelled dialog.
    if (!frmTorzsek)
        return QDialog::Rejected;
    frmTorzsek->PageControl1->setCurrentIndex(0);
    return Dialogs::modal(frmTorzsek);
}

// Runs at every showing and brings the reused window back to a known state: tables opened, edits
// and navigators enabled, first page in front. A DbfError raised on the way skips the remaining
// steps and is reported by showEvent.
void TfrmTorzsek::FormShow()
{
    if (!dm)
        return;
    // Claimed again at each showing, because the pointer may have been given to another owner
    // since the constructor ran.
    dm->PartnerControls = this;
    DbfTable* partner = dm->tblPartner;
    Tdm::OpenTable(partner, QStringLiteral("Data\\partner.dbf"), QStringLiteral("Data\\partner.mdx"),
                   QStringLiteral("partner"));
    partner->first();
    // Import is off on an installation that is not the main one. On the main one, if the first row
    // is the sample client, import is on only when no row follows it: the sample alone gives eof
    // after next(), so it is enabled, while the sample plus one client disables it. An empty
    // table, or a first row that is another client, leaves the button as it was.
    if (InstallationRole.trimmed() != kRoleMain) {
        btnPartnerImport->setEnabled(false);
    } else if (!partner->isEmpty() &&
               partner->fieldByName(QStringLiteral("PA_AZON")).asString().trimmed() ==
                   kSampleClientCode) {
        partner->next();
        btnPartnerImport->setEnabled(partner->eof());
    }
    Tdm::OpenTable(dm->tblCeg, QStringLiteral("Data\\ceg.dbf"));
    dm->tblCeg->enableControls();
    Tdm::OpenTable(dm->tblWork, QStringLiteral("Data\\work.dbf"));
    dm->tblWork->enableControls();
    setClientFieldEditsEnabled(true);
    for (QLineEdit* e : firmEdits)
        e->setEnabled(true);
    setClientNavigatorButtons(kNavigatorFullSet);
    DBNavigator4->setEnabled(true);
    DBNavigator2->setEnabled(true);
    // setClientFieldEditsEnabled does not touch the identifier, so it is switched off here in case
    // the last run left it open.
    eID->setEnabled(false);
    PageControl1->setCurrentIndex(0);
    grdUgyfel->setFocus();
    // Comes last so that whatever the lock sets is not overwritten by the enabling above.
    dm->ApplySampleClientLock();
}

void TfrmTorzsek::PageControl1Change()
{
    // Only a return to the clients page needs work: focus goes to the grid and the lock is applied
    // again.
    if (PageControl1->currentIndex() != 0 || !dm)
        return;
    grdUgyfel->setFocus();
    dm->ApplySampleClientLock();
}

void TfrmTorzsek::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The same window object is shown again and again. Without this reset the flag from the last
    // closing would let the next run end without asking about pending changes.
    m_closing = false;
    try {
        FormShow();
    } catch (const DbfError& e) {
        // The error is reported here because an exception must not travel out of a Qt event
        // handler. The window stays open afterwards.
        Dialogs::error(QString::fromUtf8(e.what()), this);
    }
}

// ---------------------------------------------------------------- leaving

bool TfrmTorzsek::resolvePendingChanges()
{
    // Returns true when leaving may go on: nothing is pending, or the user agreed to drop the
    // changes. False means the user wants to stay, and every pending change is left untouched.
    if (!dm)
        return true;
    DbfTable* tables[] = {dm->tblPartner, dm->tblWork, dm->tblCeg};
    bool pending = false;
    // Gathers the state of all three tables first, so the user gets one question however many of
    // them are being edited.
    for (DbfTable* t : tables)
        pending = pending || editing(t);
    if (!pending)
        return true;
    if (!Dialogs::confirm(kLeaveQuestion, this))
        return false;
    // Both pages are settled here: a change left pending on the other page would be lost
    // without a word the next time the table is opened.
    for (DbfTable* t : tables) {
        // Only tables in edit or insert state are cancelled; the others are left as they are.
        if (!editing(t))
            continue;
        try {
            // Agreeing to leave discards the changes and does not store them. A DbfAbort from one
            // table is swallowed so that the loop still reaches the tables after it.
            t->cancel();
        } catch (const DbfAbort&) {
        }
    }
    return true;
}

void TfrmTorzsek::BitBtn1Click()
{
    // Leads to done(), so the question about pending changes comes up there and this handler needs
    // none.
    accept();
}

// Every way out of the modal run (the exit button, Escape, the title bar, a close by code)
// comes through here, so pending changes are settled the same way whichever it was.
void TfrmTorzsek::done(int result)
{
    // Returning without the base call keeps the modal run going when the user chooses to stay.
    if (!m_closing && !resolvePendingChanges())
        return;
    // Set before the base call, so that a close event reaching the window from here on does not
    // ask a second time.
    m_closing = true;
    QDialog::done(result);
}

void TfrmTorzsek::closeEvent(QCloseEvent* event)
{
    // A window that is already hidden closes without a question. When the user stays, the event
    // has to be ignored, or the window would close anyway.
    if (!m_closing && isVisible() && !resolvePendingChanges()) {
        event->ignore();
        return;
    }
    // For a visible dialog the base closeEvent calls reject(), which comes back into done(). The
    // flag set here makes done() pass without repeating the question.
    m_closing = true;
    FormClose();
    QDialog::closeEvent(event);
}

void TfrmTorzsek::FormClose() {}

// ---------------------------------------------------------------- commands

void TfrmTorzsek::btnPartnerImportClick()
{
    if (frmPartnerImport)
        Dialogs::modal(frmPartnerImport);
}

void TfrmTorzsek::btn1Click()
{
    // A closed client table gives nothing to export, so the command ends quietly.
    if (!dm || !dm->tblPartner->active())
        return;
    ExcelExport::ExportGridsToExcel({ExcelGridOf(*grdUgyfel)});
}

// The two check boxes mirror each other, as the form height is common to both pages. Clearing this
// one shrinks the form and clears the other, whose handler sets the same height, finds both boxes
// equal and stops; the comparison is what ends the chain.
void TfrmTorzsek::chkInfoBand_UClick()
{
    const bool on = chkInfoBand_U->isChecked();
    setFixedHeight(on ? kHeightWithInfo : kHeightWithoutInfo);
    // Has to follow the height change, because the new position is computed from it.
    StatusBar1->move(0, height() - StatusBar1->height());
    if (chkInfoBand_K->isChecked() != on)
        chkInfoBand_K->setChecked(on);
}

void TfrmTorzsek::chkInfoBand_KClick()
{
    const bool on = chkInfoBand_K->isChecked();
    setFixedHeight(on ? kHeightWithInfo : kHeightWithoutInfo);
    StatusBar1->move(0, height() - StatusBar1->height());
    // Same guard as in the other handler: only a differing box is changed, so the two cannot keep
    // calling each other.
    if (chkInfoBand_U->isChecked() != on)
        chkInfoBand_U->setChecked(on);
}

void TfrmTorzsek::grdUgyfelCellClick()
{
    // The click may have moved to another client, so the lock is applied afresh for the row now
    // current.
    if (dm)
        dm->ApplySampleClientLock();
}

void TfrmTorzsek::grdUgyfelKeyUp()
{
    // Moving through the grid by keyboard changes the row just as a click does.
    if (dm)
        dm->ApplySampleClientLock();
}

bool TfrmTorzsek::grdUgyfelKeyDown(QKeyEvent* event)
{
    // The grid's own delete shortcut never deletes a client: only the navigator does,
    // through the delete guard.
    return event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier);
}

bool TfrmTorzsek::FormKeyDown(QKeyEvent* event)
{
    return DialogHelpKeys(event);
}

void TfrmTorzsek::keyPressEvent(QKeyEvent* event)
{
    // A key handled here is not passed on to QDialog, which has its own meaning for keys such as
    // Escape and Enter.
    if (FormKeyDown(event))
        return;
    QDialog::keyPressEvent(event);
}

bool TfrmTorzsek::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grdUgyfel && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The form's keys are tried first, then the blocked delete shortcut. Returning true keeps
        // the key from the grid; other keys reach it as usual.
        if (FormKeyDown(key) || grdUgyfelKeyDown(key))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- ClientControls

void TfrmTorzsek::setClientNavigatorButtons(int buttons)
{
    // Also enables the navigator, so callers need only pass the set of visible buttons, one bit
    // each as in kFirmNavigatorSet.
    DBNavigator1->setEnabled(true);
    DBNavigator1->setVisibleButtons(buttons);
}

void TfrmTorzsek::setClientFieldEditsEnabled(bool on)
{
    // Covers the client edits except the identifier, which has its own switch below.
    for (QLineEdit* e : clientFieldEdits())
        e->setEnabled(on);
}

void TfrmTorzsek::setClientIdEnabled(bool on)
{
    eID->setEnabled(on);
}

void TfrmTorzsek::setClientImportEnabled(bool on)
{
    btnPartnerImport->setEnabled(on);
}

void TfrmTorzsek::focusClientId()
{
    // Qt ignores a focus request on a disabled widget, so the identifier must be enabled before
    // this call.
    eID->setFocus();
}

void TfrmTorzsek::focusClientShortName()
{
    eR_NEV->setFocus();
}

void TfrmTorzsek::focusClientGrid()
{
    grdUgyfel->setFocus();
}

bool TfrmTorzsek::dataEditFocused() const
{
    // The cast gives null when nothing has focus or the focused widget is no line edit, and the
    // result is then false. Edits of both pages count, but line edits of other windows do not.
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    return edit && (edit == eID || clientFieldEdits().contains(edit) || firmEdits.contains(edit));
}

bool TfrmTorzsek::dataGridFocused() const
{
    // Compares with the grid itself, so focus on a child widget inside it does not count.
    return QApplication::focusWidget() == grdUgyfel;
}

bool TfrmTorzsek::clientsPageShown() const
{
    // The current page index stays 0 while the window is hidden, so visibility has to be checked
    // too.
    return isVisible() && PageControl1->currentIndex() == 0;
}

void TfrmTorzsek::pressTab()
{
    // Only into this window: a change of the client table made elsewhere by code must
    // not move the focus of whatever window the user is in.
    if (!isVisible())
        return;
    // Waits until the running event is finished, so focus changes made by the caller take effect
    // first; the focused widget is looked up only then. Passing `this` as context drops the call
    // if the window is destroyed in the meantime.
    QTimer::singleShot(0, this, [] {
        if (QWidget* w = QApplication::focusWidget()) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            // sendEvent delivers at once, so the event may live on the stack. The focused widget
            // handles it like a real Tab key, and focus moves on in the usual tab order.
            QApplication::sendEvent(w, &press);
        }
    });
}

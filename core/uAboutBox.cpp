/*
 * Runs one dialog in two roles, login at start-up and about box later, told apart by AboutBoxMode.
 * The constructor builds the widgets and then fills the user list and the system lines; after
 * that, each showing runs FormShow, and the first activation that follows runs FormActivate, which
 * reads the tables, fills the data page and loads the news. The position in the user list is
 * carried over into CurrentUserKind as "0" or "1". During the login, closing and rejecting are
 * refused unless m_leaving is set, which the two buttons do around their own exit. ShowStartScreen
 * hands the outcome to its caller as a bool.
 */
#include "uAboutBox.h"

#include "AppPaths.h"
#include "DialogKeys.h"
#include "InstallSettings.h"
#include "LnkLabel.h"
#include "SystemInfo.h"
#include "uDM.h"
#include "platform/dbf/DbfError.h"
#include "platform/shell/DesktopApps.h"
#include "platform/shell/Dialogs.h"
#include "platform/shell/Printers.h"
#include "platform/text/TextControl.h"
#include "platform/text/TextFileError.h"
#include "workspace/uMain.h"
#include "workspace/uMainState.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

// Both static entry points test this for null: ShowStartScreen then reports true so that the start
// goes on, and ShowAboutBox does nothing.
TfrmNevjegy* frmNevjegy = nullptr;

// Asks for the settings at every call and keeps no copy here, so Button1Click compares with what
// load() returns at that moment.
QString LoginPassword()
{
    return InstallSettings::load().loginPassword;
}

namespace {

const QString kWrongPassword = QStringLiteral(
    "Az ön által megadott jelszó helytelen...\r\n\r\nTovábbi sikertelen próbálkozások utáni "
    "lépések, a Felhasználói útmutató> Egyéb szolgáltatások> Elfelejtett jelszó részében "
    "találhatók.");

// The publisher's data of the contact blocks and the map pictures.
struct Place
{
    // UTF-8 text, shown in the tool tip of the map picture.
    const char* address;
    // Already percent-encoded, with "+" for a space, because mapAddress appends it unchanged as
    // Latin-1. "á" has to be written as %C3%A1 here.
    const char* query;
};
// Addressed by position: 0 belongs to Image4, 1 to Image5 and 2 to Image6. The numbers are
// repeated in buildUi and in the click handlers, so a change of order has to be made in those
// places too.
const Place kPlaces[3] = {
    {"1111 Budapest, Minta utca 1.", "1111+Budapest+Minta+utca+1"},
    {"6720 Szeged, Példa tér 2.", "6720+Szeged+P%C3%A9lda+t%C3%A9r+2"},
    {"1014 Budapest, Szentháromság tér 6.", "1014+Budapest+Szenth%C3%A1roms%C3%A1g+t%C3%A9r+6"},
};

// The index is not checked; it must be 0 to 2.
QString mapAddress(int i)
{
    return QStringLiteral("https://www.google.com/maps/search/?api=1&query=") +
           QLatin1String(kPlaces[i].query);
}

// Draws a small badge in place of an image file. The rectangle is inset by one pixel so that its
// smoothed edge is not cut off, and the letters are half as high as the picture: 48 pixels for the
// 96-pixel logo, 12 for the 24-pixel key.
QPixmap drawPicture(int w, int h, const QColor& colour, const QString& text)
{
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), 6, 6);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(h / 2);
    p.setFont(f);
    p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, text);
    return pm;
}

bool isShownLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                             scheme == QLatin1String("mailto"));
}

} // namespace

TfrmNevjegy::TfrmNevjegy(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNevjegy"));
    setWindowTitle(QStringLiteral("Audit Vandrel 2026 névjegy"));
    // No title-bar buttons: the login is left only through its own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Has to come before FormCreate, which writes into the widgets made here.
    buildUi();
    // A table error is reported and the window still comes into being. FormCreate breaks off at
    // the throw, so the system lines and the hyperlink setting are then not made.
    try {
        FormCreate();
    } catch (const DbfError& e) {
        Dialogs::error(QString::fromUtf8(e.what()));
    }
}

// Runs once, from the constructor. The value labels stay empty here; FormCreate, FormShow and
// FormActivate fill them. The signals are connected last, when the widgets they name exist.
void TfrmNevjegy::buildUi()
{
    auto* root = new QVBoxLayout(this);

    auto* top = new QGridLayout;
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(drawPicture(96, 96, QColor(20, 70, 140), QStringLiteral("K26")));
    // Spans rows 0 to 3, so the three title lines and the contact grid in row 3 stand to its
    // right.
    top->addWidget(Image1, 0, 0, 4, 1);
    auto* shortName = new QLabel(QStringLiteral("Kestro26"), this);
    QFont big = shortName->font();
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);
    shortName->setFont(big);
    top->addWidget(shortName, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Audit Vandrel 2026"), this), 1, 1);
    top->addWidget(new QLabel(QStringLiteral(
                       "Kestro Könyvvizsgálói tevékenyég dokumentálását segítő szoftver"),
                              this),
                   2, 1);

    // A QLabel has no click signal, so the dialog watches the picture through eventFilter, which
    // recognises it by its pointer. The place number chooses only the tool tip; the address opened
    // comes from the click handler.
    auto makeMap = [this](const char* name, int place) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setPixmap(drawPicture(28, 28, QColor(200, 60, 40), QStringLiteral("◉")));
        l->setCursor(Qt::PointingHandCursor);
        l->setToolTip(QString::fromUtf8(kPlaces[place].address) +
                      QStringLiteral("\r\n\r\nMegtekintés a Google térképén..."));
        l->installEventFilter(this);
        return l;
    };
    auto makeLink = [this](const char* name, const QString& text, const QString& url) {
        auto* l = new TLnkLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setText(text);
        l->URL = url;
        return l;
    };
    auto* contacts = new QGridLayout;
    contacts->addWidget(new QLabel(QStringLiteral("Fejlesztő és alkalmazási tanácsadó "), this), 0, 0);
    contacts->addWidget(new QLabel(QStringLiteral("Kestro Szoftverház Kft.\nTelefon: +36 1 000 0000"), this), 1, 0);
    LnkLabel1 = makeLink("LnkLabel1", QStringLiteral("www.kestro.hu"), QStringLiteral("https://www.kestro.hu"));
    contacts->addWidget(LnkLabel1, 2, 0);
    EMailLabel1 = makeLink("EMailLabel1", QStringLiteral("info@kestro.hu"), QStringLiteral("mailto:info@kestro.hu"));
    contacts->addWidget(EMailLabel1, 3, 0);
    Image4 = makeMap("Image4", 0);
    contacts->addWidget(Image4, 1, 1);
    contacts->addWidget(new QLabel(QStringLiteral("Szakmai tanácsadó "), this), 0, 2);
    contacts->addWidget(new QLabel(QStringLiteral("Szakmai Tanácsadó Bt.\nTelefon: +36 62 000 000"), this), 1, 2);
    EMailLabel2 = makeLink("EMailLabel2", QStringLiteral("tanacsado@kestro.hu"),
                           QStringLiteral("mailto:tanacsado@kestro.hu"));
    contacts->addWidget(EMailLabel2, 3, 2);
    Image5 = makeMap("Image5", 1);
    contacts->addWidget(Image5, 1, 3);
    top->addLayout(contacts, 3, 1);
    root->addLayout(top);

    // The order of the pages matters: "Adatok" is 0, "Újdonságok" 1 and "Egyebek" 2, and
    // FormActivate and ShowStartScreen select the news by the number 1.
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Page "Adatok".
    auto* adatok = new QWidget;
    auto* g = new QGridLayout(adatok);
    int row = 0;
    // Adds one caption and value line. The new label is stored through the reference into the
    // member passed in, and row moves on for the next call. The value spans columns 1 and 2
    // because the web page line above uses column 2 for its map picture.
    auto label = [&](const QString& caption, QLabel*& value, const char* name) {
        g->addWidget(new QLabel(caption, adatok), row, 0);
        value = new QLabel(adatok);
        value->setObjectName(QLatin1String(name));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        g->addWidget(value, row, 1, 1, 2);
        ++row;
    };
    g->addWidget(new QLabel(QStringLiteral("Az alkalmazott dokumentumok:"), adatok), row, 0);
    g->addWidget(new QLabel(QStringLiteral("Magyar Nemzeti Könyvvizsgálati Standard dokumentumai"), adatok), row, 1, 1, 2);
    ++row;
    g->addWidget(new QLabel(QStringLiteral("weblap:"), adatok), row, 0);
    LnkLabel2 = makeLink("LnkLabel2", QStringLiteral("www.mkvk.hu"), QStringLiteral("https://www.mkvk.hu"));
    // The helper makes its label a child of the dialog; this one belongs to the page.
    LnkLabel2->setParent(adatok);
    g->addWidget(LnkLabel2, row, 1);
    Image6 = makeMap("Image6", 2);
    Image6->setParent(adatok);
    g->addWidget(Image6, row, 2);
    ++row;
    label(QStringLiteral("Operációs rendszer:"), lblOS, "lblOS");
    label(QStringLiteral("Processzor:"), lblCPU, "lblCPU");
    label(QStringLiteral("Telepített memória:"), lblMem, "lblMem");
    label(QStringLiteral("Szervizcsomag:"), lblVerzio, "lblVerzio");
    label(QStringLiteral("- alkalmazásának.dátuma:"), lblHasznalat, "lblHasznalat");
    label(QStringLiteral("- az utolsó archiválás ideje: "), lblUtolsoArchivalasIdeje,
          "lblUtolsoArchivalasIdeje");
    QPalette red = lblUtolsoArchivalasIdeje->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblUtolsoArchivalasIdeje->setPalette(red);
    label(QStringLiteral("Kamarai azonosító és név:"), lblKamaraiAzonositoNev, "lblKamaraiAzonositoNev");
    label(QStringLiteral("Alkalmazás minősége:"), lblAlkalmazasMinosege, "lblAlkalmazasMinosege");
    // Two lines placed by hand and eight by the helper make row 10 here. This empty row takes the
    // spare height, which keeps the lines together at the top.
    g->setRowStretch(row, 1);
    // The page was made without a parent; addTab gives it to the tab widget, which then deletes
    // it.
    PageControl1->addTab(adatok, QStringLiteral("Adatok"));
    // Page "Újdonságok".
    auto* news = new QWidget;
    auto* nl = new QVBoxLayout(news);
    txNews = new TextControl(news);
    txNews->setObjectName(QStringLiteral("txNews"));
    txNews->setReadOnly(true);
    nl->addWidget(txNews);
    btn2 = new QPushButton(QStringLiteral("Nyomtatás"), news);
    btn2->setObjectName(QStringLiteral("btn2"));
    btn2->setVisible(false);   // hidden in this edition
    nl->addWidget(btn2, 0, Qt::AlignRight);
    PageControl1->addTab(news, QStringLiteral("Újdonságok"));
    // Page "Egyebek".
    auto* other = new QTextEdit;
    other->setReadOnly(true);
    other->setPlainText(QStringLiteral(
        "Felhasználási feltételek\n\n"
        "A program a telepítéskor elfogadott licencszerződés szerint használható. A program "
        "által előállított dokumentumok tartalmáért a könyvvizsgáló felel; a program a "
        "könyvvizsgálói munka dokumentálását segíti, szakmai megítélést nem helyettesít.\n\n"
        "Az adatok rendszeres biztonsági mentése (archiválás) a felhasználó feladata."));
    PageControl1->addTab(other, QStringLiteral("Egyebek"));
    root->addWidget(PageControl1, 1);

    auto* login = new QHBoxLayout;
    lblUser = new QLabel(QStringLiteral("Felhasználó neve:"), this);
    login->addWidget(lblUser);
    cbUsers = new QComboBox(this);
    cbUsers->setObjectName(QStringLiteral("cbUsers"));
    cbUsers->setMinimumWidth(220);
    login->addWidget(cbUsers);
    lblJelszo = new QLabel(QStringLiteral("jelszava:"), this);
    login->addWidget(lblJelszo);
    e_jelszo = new QLineEdit(this);
    e_jelszo->setObjectName(QStringLiteral("e_jelszo"));
    e_jelszo->setEchoMode(QLineEdit::Password);
    login->addWidget(e_jelszo);
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(drawPicture(24, 24, QColor(200, 160, 20), QStringLiteral("⚷")));
    login->addWidget(Image2);
    login->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("Rendben"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Enter in the password field presses this button.
    Button1->setDefault(true);
    Button1->setAutoDefault(true);
    login->addWidget(Button1);
    Button2 = new QPushButton(QStringLiteral("Kilépés"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // An auto-default button becomes the default while it has the focus, so with this left on,
    // Enter on "Kilépés" would leave the program.
    Button2->setAutoDefault(false);
    login->addWidget(Button2);
    root->addLayout(login);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    const int widths[4] = {120, 50, 50, 50};
    const Qt::Alignment aligns[4] = {Qt::AlignCenter, Qt::AlignCenter, Qt::AlignLeft | Qt::AlignVCenter,
                                     Qt::AlignRight | Qt::AlignVCenter};
    // The widths are minimums, so a longer text widens its panel.
    for (int i = 0; i < 4; ++i) {
        StatusPanel[i] = new QLabel(StatusBar1);
        StatusPanel[i]->setMinimumWidth(widths[i]);
        StatusPanel[i]->setAlignment(aligns[i]);
        StatusBar1->addWidget(StatusPanel[i]);
    }
    root->addWidget(StatusBar1);
    resize(720, 640);

    connect(Button1, &QPushButton::clicked, this, &TfrmNevjegy::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmNevjegy::Button2Click);
    // The activated signal comes only from a choice by the user, so the setCurrentIndex calls in
    // FormCreate and FormShow do not change CurrentUserKind through this connection.
    connect(cbUsers, &QComboBox::activated, this, [this] { cbUsersChange(); });
    connect(txNews, &TextControl::ViewClicked, this, &TfrmNevjegy::txNewsViewClicked);
    connect(btn2, &QPushButton::clicked, this, &TfrmNevjegy::btn2Click);
}

// Takes what follows the last " v" of the main title: "Audit Vandrel 2026 v3.12" gives "3.12". The
// search is case-sensitive, so the capital of "Vandrel" does not match. A later word beginning
// with a small "v" would be taken instead. A title without " v" gives "1.01".
QString TfrmNevjegy::VersionNumber()
{
    const qsizetype at = MainTitle.lastIndexOf(QStringLiteral(" v"));
    return at < 0 ? QStringLiteral("1.01") : MainTitle.mid(at + 2).trimmed();
}

// Without the data module the user list stays empty, and its current index is then -1.
void TfrmNevjegy::FormCreate()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cbUsers->clear();
    if (dm) {
        try {
            Tdm::OpenTable(dm->tblCeg, QStringLiteral("Data\\ceg.dbf"));
            // KV_NEV must be added first and KO_NEV second: list position 0 becomes user kind "0"
            // and position 1 becomes "1" in FormActivate and cbUsersChange.
            cbUsers->addItem(dm->tblCeg->fieldByName(QStringLiteral("KV_NEV")).asString());
            cbUsers->addItem(dm->tblCeg->fieldByName(QStringLiteral("KO_NEV")).asString());
            dm->tblCeg->close();
        } catch (...) {
            // Override cursors are stacked, so this one has to be taken off before the error
            // travels on to the constructor, or the wait cursor would remain.
            QApplication::restoreOverrideCursor();
            throw;
        }
    }
    cbUsers->setCurrentIndex(0);
    QApplication::restoreOverrideCursor();
    cmRefresh();
    txNews->setEnableHyperlinks(true);
    HighlightTextFields(txNews, true);
}

void TfrmNevjegy::cmRefresh()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RefreshSystemInfo();
    QApplication::restoreOverrideCursor();
}

// An empty processor line leaves the label as it was. The memory line is not set here but in
// FormShow, so it is asked for again at each showing.
void TfrmNevjegy::RefreshSystemInfo()
{
    lblOS->setText(SystemInfo::OsLine());
    const QString cpu = SystemInfo::CpuLine();
    if (!cpu.isEmpty())
        lblCPU->setText(cpu);
}

// Writes a panel of the main window's status bar. The MainStatus hook, when set, takes the whole
// job. Otherwise the panel label is written directly, and nothing happens while the main window
// does not exist or has no such panel. A width of zero or less leaves the minimum width alone. The
// panel number must not be negative.
void TfrmNevjegy::setMainStatus(int panel, const QString& text, int width)
{
    if (MainStatus) {
        MainStatus(panel, text, width);
        return;
    }
    if (!frmMain || panel >= frmMain->sbMainPanels.size())
        return;
    QLabel* label = frmMain->sbMainPanels[panel];
    label->setText(text);
    if (width > 0)
        label->setMinimumWidth(width);
}

// Puts the same text into this window's bar and the main window's, where the panel numbers differ:
// 0 here goes to 3 there, and 1 goes to 2. The first number must be 0 to 3, the size of
// StatusPanel.
void TfrmNevjegy::setStatus(int panel, const QString& text, int mainPanel)
{
    StatusPanel[panel]->setText(text);
    setMainStatus(mainPanel, text, -1);
}

void TfrmNevjegy::FormShow()
{
    lblMem->setText(SystemInfo::MemLine());
    // FormActivate derives CurrentUserKind from the list position, so the about box first has to
    // put the list on the current user. With kind "1" the list goes to position 1, and
    // FormActivate then writes "1" again.
    if (AboutBoxMode)
        cbUsers->setCurrentIndex(CurrentUserKind.trimmed() == QLatin1String("1") ? 1 : 0);
    setStatus(0, SystemInfo::IsProcessAdmin() ? QStringLiteral("rendszergazda")
                                              : QStringLiteral("nem rendszergazda"),
              3);
    // The system's width, which is what the user asks about; a 64-bit program on a 64-bit
    // system is not a "32-bit" installation.
    setStatus(1, SystemInfo::SystemIs64Bit() ? QStringLiteral("64-bit") : QStringLiteral("32-bit"),
              2);
    // In the about box the password field is disabled, so it gets no focus there.
    if (!AboutBoxMode)
        e_jelszo->setFocus();
}

// Only a TextFileError is absorbed here. The highlighting is repeated after each load because the
// loaded document replaces the content it was applied to.
void TfrmNevjegy::LoadNews()
{
    const QString path = AppPaths::path(QStringLiteral("Data\\ujdonságok.doc"));
    try {
        txNews->LoadDocument(path, WordDocumentFormat);
    } catch (const TextFileError&) {
        // The rest of the screen and the login work without the news.
        txNews->document()->setPlainText(QStringLiteral("Az újdonságok jelenleg nem érhetők el."));
    }
    HighlightTextFields(txNews, true);
}

// Reached through changeEvent, once for each showing. A DbfError from any of the tables ends it
// early and is reported there.
void TfrmNevjegy::FormActivate()
{
    // Done already here as well as at the end, because a table error below would skip the second
    // time and the about box must not offer the login controls.
    if (AboutBoxMode) {
        Button2->setVisible(false);
        cbUsers->setEnabled(false);
        e_jelszo->setEnabled(false);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor takes the wait cursor off on every way out, including a DbfError from the
    // tables.
    struct Restore
    {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    e_jelszo->setVisible(true);
    lblJelszo->setVisible(true);
    Image2->setVisible(true);
    // The pages are hidden while their content changes and come back once the news is loaded.
    PageControl1->setVisible(false);
    lblHasznalat->setText(FirstUseStamp);
    // Shows the stamp known so far; it is replaced below by the one stored in the work table when
    // the data module exists.
    lblUtolsoArchivalasIdeje->setText(LastBackupStamp);

    const QString version = VersionNumber();
    if (dm) {
        // Opened with its index file and the order "partner". This method closes none of the
        // tables it opens.
        Tdm::OpenTable(dm->tblPartner, QStringLiteral("Data\\partner.dbf"),
                       QStringLiteral("Data\\partner.mdx"), QStringLiteral("partner"));
        Tdm::OpenTable(dm->tblModszer, QStringLiteral("Data\\modszer.dbf"));
        Tdm::OpenTable(dm->tblWork, QStringLiteral("Data\\work.dbf"));
        LastBackupStamp = dm->tblWork->fieldByName(QStringLiteral("UT_ARCH")).asString().trimmed();
        lblUtolsoArchivalasIdeje->setText(LastBackupStamp);
        // The stored text is trimmed because DBF character fields are padded with blanks. A stored
        // "3.11" against a title version "3.12" writes "3.12" and empties HASZNALAT; equal
        // versions leave the record untouched, so the first-use date lasts through later starts.
        if (dm->tblWork->fieldByName(QStringLiteral("VERZIO")).asString().trimmed() != version) {
            // A new service pack: the next start stamps its first use.
            dm->tblWork->edit();
            dm->tblWork->fieldByName(QStringLiteral("VERZIO")).setAsString(version);
            dm->tblWork->fieldByName(QStringLiteral("HASZNALAT")).setAsString(QString());
            dm->tblWork->post();
        }
    }
    // Outside the test for the data module, since the version comes from the title and not from a
    // table.
    lblVerzio->setText(version);
    if (dm) {
        Tdm::OpenTable(dm->tblCeg, QStringLiteral("Data\\ceg.dbf"));
        lblKamaraiAzonositoNev->setText(
            dm->tblCeg->fieldByName(QStringLiteral("KV_KAMARA")).asString().trimmed() +
            QLatin1Char(' ') + dm->tblCeg->fieldByName(QStringLiteral("KV_NEV")).asString().trimmed());
    }
    // Tested with "greater than zero", so an empty list with index -1 gives "0" like the first
    // name.
    CurrentUserKind = cbUsers->currentIndex() > 0 ? QStringLiteral("1") : QStringLiteral("0");
    cbUsers->setEnabled(true);
    e_jelszo->setEnabled(true);
    lblAlkalmazasMinosege->setText(InstallationRole.trimmed());
    setMainStatus(0, InstallationRole, 68);
    LoadNews();
    // The news page is the one in front at each showing.
    PageControl1->setCurrentIndex(1);
    PageControl1->setVisible(true);
    // The lines above have just enabled the list and the password field for the login, so the
    // about box has to switch them off again.
    if (AboutBoxMode) {
        Button2->setVisible(false);
        cbUsers->setEnabled(false);
        e_jelszo->setEnabled(false);
    }
}

// Runs only on a choice in the list, so the index is a real position here: 0 gives "0", the other
// name "1".
void TfrmNevjegy::cbUsersChange()
{
    CurrentUserKind = cbUsers->currentIndex() == 0 ? QStringLiteral("0") : QStringLiteral("1");
}

void TfrmNevjegy::Button1Click()
{
    // The about box closes without asking for a password.
    if (AboutBoxMode) {
        m_leaving = true;
        accept();
        m_leaving = false;
        return;
    }
    // A failure to open the table is reported but does not stop the login; the password check
    // follows in either case.
    if (dm) {
        try {
            Tdm::OpenTable(dm->tblCeg, QStringLiteral("Data\\ceg.dbf"));
        } catch (const DbfError& e) {
            Dialogs::error(QString::fromUtf8(e.what()), this);
        }
    }
    // The typed text is trimmed and then compared exactly, letter case included.
    if (e_jelszo->text().trimmed() != LoginPassword()) {
        Dialogs::message(QStringLiteral("Hiba"), kWrongPassword, Dialogs::Icon::Error,
                         QMessageBox::Ok, QMessageBox::NoButton, this);
        // The dialog stays open with an empty field, ready for the next try.
        e_jelszo->clear();
        e_jelszo->setFocus();
        return;
    }
    // Lowered again after accept(), because the same window object can be shown later and must
    // then refuse foreign ways out again.
    m_leaving = true;
    accept();
    m_leaving = false;
}

// Calls done() directly, so the override of reject() is not involved. quit() ends only event loops
// that are already running; ExitChosen and the rejected result are what make ShowStartScreen
// return false to a caller that has not started the main loop yet.
void TfrmNevjegy::Button2Click()
{
    ExitChosen = true;
    m_leaving = true;
    done(QDialog::Rejected);
    m_leaving = false;
    QCoreApplication::quit();
}

// True means the key was used up, and keyPressEvent then goes no further.
bool TfrmNevjegy::FormKeyDown(QKeyEvent* event)
{
    return DialogHelpKeys(event);
}

// The content of the clicked field is itself the address. Strict parsing makes a malformed address
// invalid instead of repairing it, and isShownLink then refuses it. A "file:" address is refused
// by its scheme.
void TfrmNevjegy::txNewsViewClicked(int, const QString& contents)
{
    if (!txNews->EnableHyperlinks())
        return;
    // Only web and mail addresses: a field of the news never starts a program or opens a
    // local file.
    const QUrl url(contents.trimmed(), QUrl::StrictMode);
    if (isShownLink(url))
        DesktopApps::open(url);
}

// The index here and in the next two handlers must agree with the place given to makeMap for the
// same picture, or the tool tip would name one address and the map show another.
void TfrmNevjegy::Image4Click()
{
    DesktopApps::open(QUrl(mapAddress(0)));
}

void TfrmNevjegy::Image5Click()
{
    DesktopApps::open(QUrl(mapAddress(1)));
}

void TfrmNevjegy::Image6Click()
{
    DesktopApps::open(QUrl(mapAddress(2)));
}

// Prints the news on the default printer; with no default name, QPrinter keeps its own choice. If
// printing cannot be started, the method returns before the text control has been touched.
void TfrmNevjegy::btn2Click()
{
    QPrinter printer;
    const QString name = Printers::defaultPrinterName();
    if (!name.isEmpty())
        printer.setPrinterName(name);
    printer.setPageOrientation(QPageLayout::Portrait);
    // Keeps the print job open: newPage works only while a painter is active on the printer.
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    const int pages = txNews->CurrentPages();
    txNews->setPrintDevice(&printer);
    // Pages count from 1, and a new sheet is asked for only between pages. Three pages give two
    // newPage calls, so no blank sheet follows the last one.
    for (int page = 1; page <= pages; ++page) {
        txNews->PrintPage(page);
        if (page < pages)
            printer.newPage();
    }
    // The printer is a local object, so the control must let go of it before the method ends.
    txNews->setPrintDevice(nullptr);
    painter.end();
}

void TfrmNevjegy::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Arms changeEvent for this showing, and does so before FormShow so that an error there does
    // not prevent the activation step.
    m_activatePending = true;
    // The error is caught here because exceptions must not pass through Qt's event delivery;
    // changeEvent does the same.
    try {
        FormShow();
    } catch (const DbfError& e) {
        Dialogs::error(QString::fromUtf8(e.what()), this);
    }
}

void TfrmNevjegy::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Once per showing: a message box closing over the window activates it again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_activatePending) {
        // Cleared before the call: an error box shown below hands the activation back when it
        // closes, which would otherwise start FormActivate again.
        m_activatePending = false;
        try {
            FormActivate();
        } catch (const DbfError& e) {
            Dialogs::error(QString::fromUtf8(e.what()), this);
        }
    }
}

void TfrmNevjegy::keyPressEvent(QKeyEvent* event)
{
    if (FormKeyDown(event))
        return;
    // QDialog turns Escape into reject(). During the login the key is swallowed here; in the about
    // box it goes on and closes the window.
    if (event->key() == Qt::Key_Escape && !AboutBoxMode)
        return;
    QDialog::keyPressEvent(event);
}

// The title bar has no close button, but the system can still ask for closing, for example by
// Alt+F4. During the login that request is ignored.
void TfrmNevjegy::closeEvent(QCloseEvent* event)
{
    if (!AboutBoxMode && !m_leaving) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmNevjegy::reject()
{
    if (!AboutBoxMode && !m_leaving)
        return;   // the login is left only by "Rendben" or "Kilépés"
    QDialog::reject();
}

// Only looks on: the event is passed to the base class in every case, so the pictures keep their
// normal behaviour. The release of any mouse button counts as a click.
bool TfrmNevjegy::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == Image4)
            Image4Click();
        else if (watched == Image5)
            Image5Click();
        else if (watched == Image6)
            Image6Click();
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrmNevjegy::ShowStartScreen()
{
    if (!frmNevjegy)
        return true;
    // The window object is reused, so an earlier choice of "Kilépés" must not count for this
    // showing.
    frmNevjegy->ExitChosen = false;
    frmNevjegy->PageControl1->setCurrentIndex(1);
    frmNevjegy->LoadNews();
    const int result = Dialogs::modal(frmNevjegy);
    // True needs both an accepted dialog and no choice of "Kilépés".
    return result == QDialog::Accepted && !frmNevjegy->ExitChosen;
}

void TfrmNevjegy::ShowAboutBox()
{
    if (!frmNevjegy)
        return;
    // Set before the window is shown, because FormShow, FormActivate and the key and close
    // handlers read it during the showing.
    AboutBoxMode = true;
    Dialogs::modal(frmNevjegy);
}

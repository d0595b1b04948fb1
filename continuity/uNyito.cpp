/*
 * Runs the yearly opening in two steps: a search lists closing dossiers from the registers of up
 * to two data folders, and a takeover builds the open dossier's summary workbook from the chosen
 * one. The search fills m_candidates, the table zaro.dbf and the grid in the same order, and the
 * grid row serves as the index into m_candidates. It has to come first because it also sets
 * OpeningMethodCodes, which the takeover reads. The enabled states of the buttons double as the
 * dialog's state: closeEvent and the blinking timer read them. Both steps let events through while
 * they work, so the buttons are disabled beforehand.
 */
#include "uNyito.h"

#include "OpeningTakeover.h"
#include "core/AppPaths.h"
#include "core/DialogKeys.h"
#include "core/EarlierEdition.h"
#include "core/TableLayouts.h"
#include "core/uDM.h"
#include "platform/shell/Dialogs.h"
#include "platform/sheet/SheetBook.h"
#include "workspace/uMain.h"
#include "workspace/uMainState.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

TfrmNyito* frmNyito = nullptr;
QStringList OpeningMethodCodes;

namespace {

const QString kSearchLabel = QStringLiteral("Záró adatok dossziéjának keresése...");
const QString kNoDossier = QStringLiteral(
    "A nyitó adatok képzése az elöző időszak záró adataiból müvelethez elöször nyisson meg egy "
    "létező dossziét, vagy hozzon létre egy újat...");
const QString kNoCandidate = QStringLiteral(
    "Sajnálom, de nem találtam az adatok között nyitóképzésre alkalmas dossziét...\r\n\r\n"
    "Az előző év, ezen a gépen volt?  Ügyfélkód azonos?\r\n"
    "2012. időszaktól, a kisvállalkozás összköltséges új módszerével, adatbevitel a főlapokra "
    "történhet!\r\n"
    "Ha tévesen választotta, akkor lomtárazás, törlés után, új dossziét nyithat, a részletező "
    "táblák \r\nrögzítéséhez szükséges kisvállalkozási módszerrel.");
const QString kUnreadable = QStringLiteral(
    "Sajnálom, de a kiválasztott dosszié adatai nem olvashatóak, próbálja meg az archivált "
    "adatokból helyreállítani a sérült dossziét...");
const QString kOldLayout = QStringLiteral(
    "Ismeretlen adathiba miatt, az éves nyitás (záró adatok átvétele) végrehajtása nem "
    "sikerült!\r\n\r\nKézi adatbevitel szükséges.\r\n\r\nvagy\r\n\r\nEnnek az Ügyfélnek, az "
    "éves nyitás biztosítása céljából, az alábbi lépések végrehajtása szükséges:\r\n\r\n"
    "a. Az ügyfél korábbi dossziéjáról készítsen dosszié exportot, a tartalomjegyzék II. és "
    "III. részének kijelölésével, és az export file-t levélmellékletként küldje el javításra "
    "a támogatási címre (info@kestro.hu).\r\n\r\n"
    "b. a szintén levélmellékletként visszakapott javított file-t, a 2017. évi változat, "
    "azonos dossziéba történő belépés után, dosszié importtal beolvasni. Ezután indítható a "
    "2018. évi nyitás!");
const QString kDone = QStringLiteral(
    "Nyitó adatok képzése az elöző időszak záró adataiból sikeresen befejezödött...");

// Resolved anew on each call, because the spelling returned depends on whether the file exists at
// that moment.
QString zaroPath()
{
    return AppPaths::path(QStringLiteral("Data\\zaro.dbf"));
}

// path() gives "Data" no trailing slash, so one is added here: program folder /p/ yields /p/Data/.
// The search writes this text to work.dbf and keeps it in ThisYearDataFolder.
QString ownDataFolder()
{
    QString d = AppPaths::path(QStringLiteral("Data"));
    if (!d.endsWith(QLatin1Char('/')))
        d += QLatin1Char('/');
    return d;
}

// The entry of `folder` named `name` in any letter case, as it stands on disk; the name
// itself appended when there is none.
QString entryOnDisk(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    // Hidden entries count as matches too. If two names differ only in letter case, the first one
    // listed wins.
    for (const QString& e : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    // A folder that does not exist lists nothing and also ends here, so a returned path is no
    // proof that the entry exists.
    return dir.filePath(name);
}

QLabel* makeLed(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setFixedSize(14, 14);
    return l;
}

QProgressBar* makeBar(QWidget* parent, const char* name)
{
    auto* b = new QProgressBar(parent);
    b->setObjectName(QLatin1String(name));
    // Holds only until the first takeover, which gives both bars their own ranges before counting.
    b->setRange(0, 25);
    b->setValue(0);
    return b;
}

// Records both data folders in the first row of work.dbf. A table without rows stays as it is; no
// row is added.
void writeSettingsFolders(const QString& thisYear, const QString& prevYear)
{
    DbfTable* w = dm->tblWork;
    Tdm::OpenTable(w, QStringLiteral("Data\\work.dbf"));
    w->first();
    if (!w->eof()) {
        w->edit();
        w->fieldByName(QStringLiteral("UTVONAL_26")).setAsString(thisYear);
        w->fieldByName(QStringLiteral("UTVONAL_25")).setAsString(prevYear);
        w->post();
    }
    w->close();
}

} // namespace

TfrmNyito::TfrmNyito(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNyito"));
    setWindowTitle(QStringLiteral("Nyitó adatok képzése az elöző időszak záró adataiból"));
    // CustomizeWindowHint turns off the default title bar buttons, so only the hints listed here
    // are asked for.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto* root = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    ledKereses = makeLed(this, "ledKereses");
    lblKereses = new QLabel(kSearchLabel, this);
    lblKereses->setObjectName(QStringLiteral("lblKereses"));
    top->addWidget(ledKereses);
    top->addWidget(lblKereses, 1);
    root->addLayout(top);

    auto* group = new QGroupBox(QStringLiteral("A záró adatok lehetséges dossziéi "), this);
    auto* gl = new QVBoxLayout(group);
    // The column order must match the cells array in fillGrid, which fills the columns by
    // position.
    grdZaro = new QTableWidget(0, 5, group);
    grdZaro->setObjectName(QStringLiteral("grdZaro"));
    grdZaro->setHorizontalHeaderLabels({QStringLiteral("##"), QStringLiteral("ügyfél"),
                                        QStringLiteral("tól"), QStringLiteral("ig"),
                                        QStringLiteral("módszer")});
    grdZaro->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdZaro->setSelectionMode(QAbstractItemView::SingleSelection);
    grdZaro->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdZaro->verticalHeader()->setVisible(false);
    grdZaro->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grdZaro->setColumnWidth(0, 36);
    grdZaro->setColumnWidth(2, 64);
    grdZaro->setColumnWidth(3, 64);
    grdZaro->setColumnWidth(4, 170);
    gl->addWidget(grdZaro);
    auto* searchRow = new QHBoxLayout;
    chkEgyebNyitas = new QCheckBox(QStringLiteral("Egyéb nyító adat képzése"), group);
    chkEgyebNyitas->setObjectName(QStringLiteral("chkEgyebNyitas"));
    btnInditas = new QPushButton(QStringLiteral("Keresés"), group);
    btnInditas->setObjectName(QStringLiteral("btnInditas"));
    searchRow->addWidget(chkEgyebNyitas);
    searchRow->addStretch(1);
    searchRow->addWidget(btnInditas);
    gl->addLayout(searchRow);
    root->addWidget(group, 1);

    auto* g = new QGridLayout;
    ledAtvetel = makeLed(this, "ledAtvetel");
    pbAtvetel = makeBar(this, "pbAtvetel");
    ledEllenorzes = makeLed(this, "ledEllenorzes");
    pbEllenorzes = makeBar(this, "pbEllenorzes");
    g->addWidget(ledAtvetel, 0, 0);
    g->addWidget(new QLabel(QStringLiteral("Táblák konverziója és átvétele"), this), 0, 1);
    g->addWidget(pbAtvetel, 0, 2);
    g->addWidget(ledEllenorzes, 1, 0);
    g->addWidget(new QLabel(QStringLiteral("Ellenörzés"), this), 1, 1);
    g->addWidget(pbEllenorzes, 1, 2);
    g->setColumnStretch(2, 1);
    root->addLayout(g);

    auto* buttons = new QHBoxLayout;
    chkInfoBand = new QCheckBox(QStringLiteral("A fontos tudnivalók megjelenítése"), this);
    chkInfoBand->setObjectName(QStringLiteral("chkInfoBand"));
    // Set before the signal is connected, so chkInfoBandClick does not run here. The starting
    // height below must therefore be the one that goes with a ticked box.
    chkInfoBand->setChecked(true);
    btnAtvetel = new QPushButton(QStringLiteral("Átvétel"), this);
    btnAtvetel->setObjectName(QStringLiteral("btnAtvetel"));
    btnKilepes = new QPushButton(QStringLiteral("Kilépés"), this);
    btnKilepes->setObjectName(QStringLiteral("btnKilepes"));
    buttons->addWidget(chkInfoBand);
    buttons->addStretch(1);
    buttons->addWidget(btnAtvetel);
    buttons->addWidget(btnKilepes);
    root->addLayout(buttons);

    pgInfo = new QTabWidget(this);
    pgInfo->setObjectName(QStringLiteral("pgInfo"));
    auto* info = new QLabel(QStringLiteral(
        "A művelet az elöző időszak záró adatait a már létrehozott új dossziéba, nyitó "
        "adatként hozza át.\n"
        "Csak a „FŐGÉP”-en használható.\n"
        "Forrása ezen a gépen lévő, azonos ügyfélkódú dosszié lehet, amelynek utolsó "
        "időszaka eggyel kisebb az új dosszié első időszakánál.\n"
        "A program két lépésben dolgozik: „Keresés”, majd „Átvétel”.\n"
        "Az „Egyéb nyító adat képzése” választás megváltozott ügyfélkód vagy évközi nyitás "
        "esetére való.\n"
        "Az átvétel után az egyszerűsített mérleget és eredménykimutatást össze kell vetni, a "
        "hiányzó vagy eltérő adatokat a részletező táblákban és a H.XII. főlapon javítsa."),
        pgInfo);
    info->setWordWrap(true);
    info->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    info->setMargin(6);
    pgInfo->addTab(info, QStringLiteral("Fontos tudnivalók"));
    root->addWidget(pgInfo, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    root->addWidget(StatusBar1);
    setFixedSize(620, kHeightWithInfo);

    // Runs from construction on, every 300 ms. tmr1Timer decides at each tick whether the label
    // blinks or stands still.
    tmr1 = new QTimer(this);
    tmr1->setInterval(300);
    connect(tmr1, &QTimer::timeout, this, [this] { tmr1Timer(); });
    tmr1->start();

    connect(btnInditas, &QPushButton::clicked, this, [this] { btnInditasClick(); });
    connect(btnAtvetel, &QPushButton::clicked, this, [this] { btnAtvetelClick(); });
    connect(btnKilepes, &QPushButton::clicked, this, [this] { btnKilepesClick(); });
    connect(chkInfoBand, &QCheckBox::toggled, this, [this] { chkInfoBandClick(); });
    // Gives the controls their starting state even before the dialog is first shown; showEvent
    // repeats both calls at each showing.
    FormShow();
    FormActivate();
}

// The state is kept as a dynamic property next to the style, so ledOn can read it back without
// looking at colours.
void TfrmNyito::setLed(QLabel* led, bool on)
{
    led->setProperty("on", on);
    led->setStyleSheet(on ? QStringLiteral("background:#20c020; border-radius:7px; border:1px solid #105010;")
                          : QStringLiteral("background:#3a4a3a; border-radius:7px; border:1px solid #202020;"));
}

bool TfrmNyito::ledOn(const QLabel* led)
{
    return led->property("on").toBool();
}

// Takeover stays disabled until a search has found something. The candidate list and the grid are
// not touched here.
void TfrmNyito::FormShow()
{
    btnAtvetel->setEnabled(false);
    chkEgyebNyitas->setEnabled(true);
    chkEgyebNyitas->setChecked(false);
}

// Clears the lamps and bars and allows a new search. The zero in pbEllenorzes matters beyond its
// look: tmr1Timer takes it as a sign that no takeover has finished yet.
void TfrmNyito::FormActivate()
{
    setLed(ledKereses, false);
    setLed(ledAtvetel, false);
    setLed(ledEllenorzes, false);
    pbAtvetel->setValue(0);
    pbEllenorzes->setValue(0);
    btnInditas->setEnabled(true);
}

void TfrmNyito::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
    FormActivate();
}

void TfrmNyito::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Coming back to the window after a search or takeover keeps what it shows.
}

// DialogHelpKeys sees the key first, and a true result means it has been used up. Other keys get
// the normal dialog handling.
void TfrmNyito::keyPressEvent(QKeyEvent* event)
{
    if (DialogHelpKeys(event))
        return;
    QDialog::keyPressEvent(event);
}

// btnAtvetelClick is the one place that disables btnKilepes, so the button's state serves as the
// flag for a running takeover.
void TfrmNyito::closeEvent(QCloseEvent* event)
{
    // No way out while a takeover runs.
    if (!btnKilepes->isEnabled()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmNyito::chkInfoBandClick()
{
    const bool on = chkInfoBand->isChecked();
    pgInfo->setVisible(on);
    // The window has a fixed size and would not shrink by itself when the tab is hidden, so the
    // height is switched as well: 577 with the tab, 329 without.
    setFixedHeight(on ? kHeightWithInfo : kHeightWithoutInfo);
}

void TfrmNyito::tmr1Timer()
{
    // True during a search: Keresés is disabled, Kilépés is enabled and the check bar is at 0.
    // During the takeover's work all three buttons are disabled, so it is false. After a completed
    // takeover Kilépés is enabled again, but the bar stands at 51, so it stays false.
    const bool waiting = !btnInditas->isEnabled() &&
                         (btnAtvetel->isEnabled() || btnKilepes->isEnabled()) &&
                         pbEllenorzes->value() == 0;
    if (waiting) {
        lblKereses->setStyleSheet(QStringLiteral("color: red;"));
        m_labelShown = !m_labelShown;
    } else {
        lblKereses->setStyleSheet(QString());
        // Brings the text back if the wait ended during the blank half of a blink.
        m_labelShown = true;
    }
    // The label keeps its place in the layout while it blinks.
    lblKereses->setText(m_labelShown ? kSearchLabel : QString());
}

// Ends the dialog for the exit button and also for takeOver, which calls it after success and
// after a workbook it cannot use. The table is closed first so that its file can be deleted.
void TfrmNyito::btnKilepesClick()
{
    if (dm->tblZaro->active())
        dm->tblZaro->close();
    try {
        if (DbfTable::tableExists(zaroPath()))
            DbfTable::deleteTable(zaroPath());
    } catch (const std::exception&) {
        // A list that cannot be removed now is made anew by the next search.
    }
    // takeOver receives a reference into this list, so it must not use its parameter once it has
    // called this method.
    m_candidates.clear();
    grdZaro->setRowCount(0);
    // The dialog result is Rejected even after a completed takeover, so a caller cannot tell the
    // outcome from it.
    reject();
}

// Adds the matching dossiers of one data folder to m_candidates and to tblZaro. Needs tblZaro open
// and OpeningMethodCodes set. The search calls it once or twice, and the results add up.
void TfrmNyito::scanRegister(const QString& dataFolder, const QString& periodEnd)
{
    const QString registerPath = entryOnDisk(dataFolder, QStringLiteral("save.dbf"));
    // A folder without a register is not an error; it just contributes no candidates.
    if (!QFileInfo::exists(registerPath))
        return;
    const QString saveFolder = entryOnDisk(dataFolder, QStringLiteral("Save"));
    DbfTable* t = dm->tblRegiSave;
    Tdm::OpenTable(t, registerPath);
    t->setFilter(QStringLiteral("HOL_VAN = 'N'"));
    t->setFiltered(true);
    const bool allClients = chkEgyebNyitas->isChecked();
    for (t->first(); !t->eof(); t->next()) {
        // Keeps the window alive and the label blinking during a long register. The search button
        // is disabled by now, so a click cannot start a second search inside this loop.
        QApplication::processEvents();
        const QString id = t->fieldByName(QStringLiteral("ID")).asString().trimmed();
        const QString to = t->fieldByName(QStringLiteral("IG")).asString().trimmed();
        const QString method = t->fieldByName(QStringLiteral("MODSZER")).asString().trimmed();
        // A row must end exactly on the wanted period end, compared as text, and carry one of the
        // two method codes. It must also belong to the open dossier's client, unless the box for
        // other openings is ticked.
        if (to != periodEnd || !OpeningMethodCodes.contains(method) ||
            (!allClients && id != CurrentClientId))
            continue;
        OpeningCandidate c;
        c.id = id;
        c.clientName = t->fieldByName(QStringLiteral("PARTNER_NEVE")).asString().trimmed();
        c.from = t->fieldByName(QStringLiteral("TOL")).asString().trimmed();
        c.to = to;
        c.methodName = MethodName(method);
        // The folder name is built from the raw register values, with the method code and not its
        // display name. If the fields held A1, 201701, 201712 and 3, the workbook would be
        // Save/A1_201701_201712_3/osszes.vts. Each level is matched by itself because each may be
        // spelled differently on disk. Existence is not checked here; takeOver reports a workbook
        // it cannot read.
        const QString dossier =
            entryOnDisk(saveFolder, id + '_' + c.from + '_' + to + '_' + method);
        c.workbook = entryOnDisk(dossier, QStringLiteral("osszes.vts"));
        m_candidates << c;
        dm->tblZaro->append();
        dm->tblZaro->fieldByName(QStringLiteral("KOD")).setAsString(c.id);
        dm->tblZaro->fieldByName(QStringLiteral("MEGNEVEZES")).setAsString(c.clientName);
        dm->tblZaro->fieldByName(QStringLiteral("TOL")).setAsString(c.from);
        dm->tblZaro->fieldByName(QStringLiteral("IG")).setAsString(c.to);
        dm->tblZaro->fieldByName(QStringLiteral("MODSZER")).setAsString(c.methodName);
        dm->tblZaro->fieldByName(QStringLiteral("UTVONAL")).setAsString(c.workbook);
        dm->tblZaro->post();
    }
    // The same table object reads the other register in the next call, so it is released here.
    t->close();
}

// Row i shows m_candidates[i], and btnAtvetelClick relies on that. Sorting the grid would break
// the link. The table takes ownership of the items.
void TfrmNyito::fillGrid()
{
    grdZaro->setRowCount(int(m_candidates.size()));
    for (int i = 0; i < m_candidates.size(); ++i) {
        const OpeningCandidate& c = m_candidates[i];
        const QString cells[] = {c.id, c.clientName, c.from, c.to, c.methodName};
        for (int k = 0; k < 5; ++k)
            grdZaro->setItem(i, k, new QTableWidgetItem(cells[k]));
    }
    // Also makes row 0 the current row, so Átvétel works without a click in the grid.
    if (!m_candidates.isEmpty())
        grdZaro->selectRow(0);
}

// Prepares the folders, the period end and the method codes, rebuilds zaro.dbf, scans the
// registers and only then fills the grid. Takeover is enabled only if at least one candidate was
// found.
void TfrmNyito::btnInditasClick()
{
    setLed(ledKereses, false);
    chkEgyebNyitas->setEnabled(false);
    btnInditas->setEnabled(false);
    btnAtvetel->setEnabled(false);
    m_candidates.clear();
    grdZaro->setRowCount(0);
    try {
        // Both tables stay open for the length of the search and are closed on each way out: no
        // client, success and failure.
        Tdm::OpenTable(dm->tblPartner, QStringLiteral("Data\\partner.dbf"),
                       QStringLiteral("Data\\partner.mdx"), QStringLiteral("partner"));
        Tdm::OpenTable(dm->tblModszer, QStringLiteral("Data\\modszer.dbf"));
        const QString thisYear = ownDataFolder();
        QApplication::processEvents();
        const QString prevYear = EarlierEditionDataFolder(25);
        // Done before the client check, so the folders are recorded even when no dossier is open.
        writeSettingsFolders(thisYear, prevYear);
        ThisYearDataFolder = thisYear;
        PrevYearDataFolder = prevYear;

        // On this way out the search button and the check box stay disabled until the dialog is
        // shown again.
        if (CurrentClientId.trimmed().isEmpty()) {
            dm->tblPartner->close();
            dm->tblModszer->close();
            Dialogs::warning(kNoDossier, this);
            return;
        }
        const QString periodEnd = PreviousPeriodEnd(CurrentPeriodFrom);
        OpeningMethodCodes = OpeningPairFor(CurrentMethod);

        // A list left by an earlier search would mix with the new one, so the table is closed, its
        // file deleted and an empty one created, in that order.
        if (dm->tblZaro->active())
            dm->tblZaro->close();
        if (DbfTable::tableExists(zaroPath()))
            DbfTable::deleteTable(zaroPath());
        DbfTable::createTable(zaroPath(), TableLayouts::zaro());
        Tdm::OpenTable(dm->tblZaro, QStringLiteral("Data\\zaro.dbf"));

        // A dash means there is no earlier data folder, and only the own register is read.
        // Otherwise the earlier folder goes first, so its dossiers head the list and the first of
        // them is preselected.
        if (prevYear != QLatin1String("-"))
            scanRegister(prevYear, periodEnd);
        scanRegister(thisYear, periodEnd);
        dm->tblZaro->close();
        Tdm::OpenTable(dm->tblZaro, QStringLiteral("Data\\zaro.dbf"));
        dm->tblPartner->close();
        dm->tblModszer->close();
    } catch (const std::exception& e) {
        // tblZaro may still be open here; the next search closes it before deleting its file.
        // Candidates gathered before the failure stay in m_candidates, but the grid is empty and
        // Átvétel disabled, and the next search clears them.
        dm->tblRegiSave->close();
        dm->tblPartner->close();
        dm->tblModszer->close();
        Dialogs::error(QStringLiteral("A záró adatok dossziéinak keresése nem sikerült:\r\n") +
                           QString::fromUtf8(e.what()),
                       this);
        btnInditas->setEnabled(true);
        chkEgyebNyitas->setEnabled(true);
        return;
    }
    fillGrid();
    btnInditas->setEnabled(true);
    chkEgyebNyitas->setEnabled(true);
    // The lamp means that the search ran to its end, so it is lit even when nothing was found.
    setLed(ledKereses, true);
    if (m_candidates.isEmpty()) {
        Dialogs::warning(kNoCandidate, this);
        return;
    }
    btnAtvetel->setEnabled(true);
    grdZaro->setFocus();
}

void TfrmNyito::btnAtvetelClick()
{
    const int row = grdZaro->currentRow();
    // With no current row the index is -1, and the click does nothing.
    if (row < 0 || row >= m_candidates.size())
        return;
    // Disabling all three buttons blocks a second start, makes closeEvent refuse and stops the
    // blinking while takeOver lets events through.
    btnAtvetel->setEnabled(false);
    btnInditas->setEnabled(false);
    btnKilepes->setEnabled(false);
    const bool done = takeOver(m_candidates[row]);
    btnKilepes->setEnabled(true);
    // After a false result the user can try again or search anew. After a true one the dialog has
    // already been closed, so the two buttons stay disabled until it is next shown.
    if (!done) {
        btnInditas->setEnabled(true);
        btnAtvetel->setEnabled(true);
    }
}

// Returns true when the dialog is finished, which is not the same as success: an unreadable
// workbook or an old layout also closes it and gives true. False means the dialog stays open for
// another try. The closing workbook is changed in memory and then written under the open dossier's
// path, never back to its own.
bool TfrmNyito::takeOver(const OpeningCandidate& c)
{
    SheetBook book;
    try {
        short type = 12;
        book.ReadWorkbook(c.workbook, type);
    } catch (const std::exception&) {
        Dialogs::warning(kUnreadable, this);
        btnKilepesClick();
        return true;
    }
    bool oldLayout = false;
    try {
        // A workbook that loads but cannot be examined is treated like an unreadable one.
        oldLayout = HasOldOpeningLayout(book);
    } catch (const std::exception&) {
        Dialogs::warning(kUnreadable, this);
        btnKilepesClick();
        return true;
    }
    if (oldLayout) {
        Dialogs::error(kOldLayout, this);
        btnKilepesClick();
        return true;
    }
    // The pane may hold the summary or an audit programme with an edit not yet written;
    // written later, it would replace what the opening makes of them.
    if (frmMain && !frmMain->ReleasePaneDocument())
        return false;
    // Keeps the slash at the end: for /d/Save/X/osszes.vts the result is /d/Save/X/. It later goes
    // into OpenedSavePath and the register.
    const QString closingFolder = QFileInfo(c.workbook).absolutePath() + QLatin1Char('/');
    const QString summary = QDir(CurrentDossierFolder).filePath(QStringLiteral("osszes.vts"));
    // Taken once, so that the map, the bar's range and ApplyOpening all work with the same pair
    // although events run in between.
    const QStringList pair = OpeningMethodCodes;

    // Names the current phase for the error message, so it has to be updated before each phase
    // begins.
    QString step = QStringLiteral("az átvételi térkép olvasása");
    try {
        QString auditor, coworker;
        DbfTable* ceg = dm->tblCeg;
        Tdm::OpenTable(ceg, QStringLiteral("Data\\ceg.dbf"));
        ceg->first();
        // Without a row both names stay empty, and the opening goes on.
        if (!ceg->eof()) {
            auditor = ceg->fieldByName(QStringLiteral("KV_NEV")).asString().trimmed();
            coworker = ceg->fieldByName(QStringLiteral("KO_NEV")).asString().trimmed();
        }
        ceg->close();
        const QList<OpeningMapRecord> map =
            ReadOpeningMap(AppPaths::path(QStringLiteral("Data\\tablafel.dbf")), pair);
        // No map records for this pair would mean nothing to take over, so this counts as a
        // failure and is reported under the map reading step.
        if (map.isEmpty())
            throw std::runtime_error("az átvételi térkép üres");
        pbAtvetel->setRange(0, OpeningBarMaximum(pair));
        pbAtvetel->setValue(0);

        step = QStringLiteral("a táblák konverziója");
        OpeningHeader h;
        h.balanceDate = CurrentBalanceDate;
        h.clientName = CurrentClientName;
        h.date = CurrentDate.date();
        h.auditorName = auditor;
        // User kind 1 gives the KO_NEV name with the suffix added; any other value gives the
        // KV_NEV name alone.
        h.preparedBy = CurrentUserKind == QLatin1String("1")
                           ? coworker + QStringLiteral(" (közreműködő)")
                           : auditor;
        // The callback moves the bar by one and stops at the maximum: with a maximum of 40, 39
        // becomes 40 and 40 stays 40.
        ApplyOpening(book, map, pair, h, [this] {
            pbAtvetel->setValue(qMin(pbAtvetel->maximum(), pbAtvetel->value() + 1));
            QApplication::processEvents();
        });

        step = QStringLiteral("az összesítő munkafüzet írása");
        // Comes last in this block, so an error in reading the map or converting the tables leaves
        // the summary file unwritten.
        book.WriteWorkbook(summary, 12);
    } catch (const std::exception& e) {
        if (dm->tblCeg->active())
            dm->tblCeg->close();
        Dialogs::error(QStringLiteral("Az éves nyitás nem sikerült (%1), a dosszié nem "
                                      "változott:\r\n%2")
                           .arg(step, QString::fromUtf8(e.what())),
                       this);
        return false;
    }
    // The callback may have run fewer times than the maximum, so the bar is filled up here.
    pbAtvetel->setValue(pbAtvetel->maximum());
    setLed(ledAtvetel, true);
    OpenedSavePath = closingFolder;

    // The register counts the opening; the dossier's method may be stored as its code,
    // its name or another name of it.
    try {
        // The workbook is already written at this point, so a failure in this block is reported
        // but does not stop the steps after it.
        DbfTable* t = dm->tblSave;
        Tdm::OpenTable(t, QStringLiteral("Data\\save.dbf"), QStringLiteral("Data\\save.mdx"),
                       QStringLiteral("SAVE_1"));
        t->setFilter(QStringLiteral("HOL_VAN = 'N'"));
        t->setFiltered(true);
        const QString method = MethodCodeOf(CurrentMethod);
        // Only the first row that matches client, period and method is updated. If none does, the
        // register stays as it is.
        for (t->first(); !t->eof(); t->next()) {
            if (t->fieldByName(QStringLiteral("ID")).asString().trimmed() != CurrentClientId ||
                t->fieldByName(QStringLiteral("TOL")).asString().trimmed() != CurrentPeriodFrom ||
                t->fieldByName(QStringLiteral("IG")).asString().trimmed() != CurrentPeriodTo ||
                t->fieldByName(QStringLiteral("MODSZER")).asString().trimmed() != method)
                continue;
            // An empty or non-numeric value converts to 0, so the first opening stores 1; a stored
            // 3 becomes 4.
            const int count =
                t->fieldByName(QStringLiteral("NYITOKEPZ")).asString().trimmed().toInt();
            t->edit();
            t->fieldByName(QStringLiteral("NYITOKEPZ")).setAsString(QString::number(count + 1));
            t->fieldByName(QStringLiteral("UTVONAL")).setAsString(closingFolder.trimmed());
            t->fieldByName(QStringLiteral("STATUS")).setAsString(QStringLiteral("2"));
            t->post();
            break;
        }
        // tblSave belongs to the shared data store, so the filter is taken off before the table is
        // handed back.
        t->setFiltered(false);
        t->close();
    } catch (const std::exception& e) {
        if (dm->tblSave->active())
            dm->tblSave->close();
        Dialogs::error(QStringLiteral("A nyitó adatok elkészültek, de a dossziényilvántartás "
                                      "frissítése nem sikerült:\r\n") +
                           QString::fromUtf8(e.what()),
                       this);
    }

    // Programmes that could not be updated are listed for the user, but the opening still counts
    // as done.
    const QStringList failed = WriteAuditProgrammeLines(CurrentDossierFolder);
    if (!failed.isEmpty())
        Dialogs::error(QStringLiteral("Az alábbi munkaprogramok nem frissíthetők:\r\n") +
                           failed.join(QStringLiteral("\r\n")),
                       this);

    // Leaves the bar at 51. A value other than 0 keeps tmr1Timer from blinking the label once
    // Kilépés is enabled again.
    pbEllenorzes->setRange(0, 51);
    for (int i = 0; i < 51; ++i) {
        QApplication::processEvents();
        pbEllenorzes->setValue(i + 1);
    }
    setLed(ledEllenorzes, true);

    if (frmMain && !CurrentDossierFolder.isEmpty())
        frmMain->btnFullTreeClick();
    // Enabled before the message appears, so that closeEvent no longer refuses.
    btnKilepes->setEnabled(true);
    Dialogs::information(kDone, this);
    btnKilepesClick();
    return true;
}

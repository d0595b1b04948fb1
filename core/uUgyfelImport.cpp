/*
 * Copies client rows from another installation's partner.dbf into the program's own partner table,
 * under the control of one dialog. A start click walks the disk for a marker folder, derives the
 * table path from it, copies the rows, then fills the progress bars and reports. ImportedCount and
 * RefusedCount carry the outcome from the copy loop to the closing message, and the three lamps
 * light as the stages end. The work runs on the GUI thread, so the long steps pump events
 * themselves to keep the window painted.
 */
#include "uUgyfelImport.h"

#include "AppPaths.h"
#include "ClientRules.h"
#include "DialogKeys.h"
#include "uDM.h"
#include "uTorzsek.h"
#include "platform/dbf/DbfError.h"
#include "platform/shell/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>
#include <functional>

TfrmPartnerImport* frmPartnerImport = nullptr;

namespace {

const QString kMarkerName = QStringLiteral("Kestro START");
// Must stay in upper case: it is searched for, case-sensitively, in paths that were upper-cased
// first.
const QString kEditionFolder = QStringLiteral("KESTRO25");
const QString kNotFoundQuestion = QStringLiteral(
    "A 2025-ös (Kestro25) adatok nem találhatóak.\r\n\r\nMegpróbálja a szükséges könyvtárat "
    "saját maga megtalálni ?");
// The browser names the edition the import reads.
const QString kBrowseTitle = QStringLiteral("A 2025-ös (Kestro25) adatok keresése...");
const QString kDoneText = QStringLiteral("A partnertörzs importálása sikeresen befejezödött...");

// Fields carried over by name. A name missing from either table is skipped for that row, so the
// two layouts need not match exactly.
const char* const kCopiedFields[] = {
    "PA_AZON", "PA_HNEV1", "PA_HNEV2", "PA_RNEV", "PA_IRSZAM", "PA_HELYSEG",
    "PA_UTCA", "PA_HAZSZAM", "STDAZON", "STATJELZSZ", "CEGBEJSZAM", "PA_ADOSZAM",
    "PA_E1", "PA_E2", "PA_E3", "PA_E4", "PA_E5", "PA_E6"};

QLabel* makeLed(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setFixedSize(14, 14);
    return l;
}

} // namespace

TfrmPartnerImport::TfrmPartnerImport(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPartnerImport"));
    setWindowTitle(QStringLiteral("Ügyfél adatok importja"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto* root = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    ledKereses = makeLed(this, "ledKereses");
    ledAtvetel = makeLed(this, "ledAtvetel");
    ledEllenorzes = makeLed(this, "ledEllenorzes");
    waitProgress = new QProgressBar(this);
    waitProgress->setObjectName(QStringLiteral("waitProgress"));
    waitProgress->setTextVisible(false);
    pbAtvetel = new QProgressBar(this);
    pbAtvetel->setObjectName(QStringLiteral("pbAtvetel"));
    pbAtvetel->setRange(0, 100);
    pbEllenorzes = new QProgressBar(this);
    pbEllenorzes->setObjectName(QStringLiteral("pbEllenorzes"));
    pbEllenorzes->setRange(0, 25);
    g->addWidget(ledKereses, 0, 0);
    g->addWidget(new QLabel(QStringLiteral("Ügyfél adatok dossziéjának keresése..."), this), 0, 1);
    g->addWidget(waitProgress, 0, 2);
    g->addWidget(ledAtvetel, 1, 0);
    g->addWidget(new QLabel(QStringLiteral("Ügyfél adatok átvétele"), this), 1, 1);
    g->addWidget(pbAtvetel, 1, 2);
    g->addWidget(ledEllenorzes, 2, 0);
    g->addWidget(new QLabel(QStringLiteral("Ellenörzés"), this), 2, 1);
    g->addWidget(pbEllenorzes, 2, 2);
    g->setColumnStretch(2, 1);
    root->addLayout(g);

    auto* buttons = new QHBoxLayout;
    chkUgyfelImport = new QCheckBox(QStringLiteral("A fontos tudnivalók megjelenítése"), this);
    chkUgyfelImport->setObjectName(QStringLiteral("chkUgyfelImport"));
    // Set before toggled is connected, so the handler does not run while pgUgyfelImportInfo is
    // still null. The checked state matches the kHeightWithInfo used for the first size.
    chkUgyfelImport->setChecked(true);
    buttons->addWidget(chkUgyfelImport);
    buttons->addStretch(1);
    btnInditas = new QPushButton(QStringLiteral("Indítás"), this);
    btnInditas->setObjectName(QStringLiteral("btnInditas"));
    btnKilepes = new QPushButton(QStringLiteral("Kilépés"), this);
    btnKilepes->setObjectName(QStringLiteral("btnKilepes"));
    buttons->addWidget(btnInditas);
    buttons->addWidget(btnKilepes);
    root->addLayout(buttons);

    pgUgyfelImportInfo = new QTabWidget(this);
    pgUgyfelImportInfo->setObjectName(QStringLiteral("pgUgyfelImportInfo"));
    auto* info = new QLabel(QStringLiteral(
        "Azok a könyvvizsgálók, akik az elöző időszakban is ezt a szoftvert használták, az "
        "elöző időszak ügyféladatait egyszer, az „Indítás” gomb megnyomásával átvehetik, ha az "
        "elöző (2025-ös) változat ezen a gépen, a program által választott helyre volt "
        "telepítve.\n"
        "A művelet nem arra való, hogy az ügyfelek felvitele után használják, és lefutása után "
        "nem ismételhető meg.\n"
        "A két karakternél rövidebb azonosítóval rendelkező ügyfelek nem kerülnek átemelésre !!!\n"
        "Ezután az ügyfél- és könyvvizsgálói adatok ellenőrzése és karbantartása következik; "
        "minden bevitelt a pipa gombbal fogadjon el, mielőtt kilép."));
    info->setWordWrap(true);
    info->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    info->setMargin(6);
    pgUgyfelImportInfo->addTab(info, QStringLiteral("Fontos tudnivalók"));
    root->addWidget(pgUgyfelImportInfo, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    for (int i = 0; i < 4; ++i) {
        StatusPanel[i] = new QLabel(StatusBar1);
        StatusPanel[i]->setMinimumWidth(i == 0 ? 160 : 60);
        StatusBar1->addWidget(StatusPanel[i]);
    }
    root->addWidget(StatusBar1);
    setFixedSize(520, kHeightWithInfo);

    // accept() follows however btnInditasClick returns, a cancelled search or a failed open
    // included. The OK result therefore means only that a run was started; the two counts tell
    // what it did.
    connect(btnInditas, &QPushButton::clicked, this, [this] {
        btnInditasClick();
        accept();   // the start button carries the result OK
    });
    connect(btnKilepes, &QPushButton::clicked, this, &QDialog::reject);
    connect(chkUgyfelImport, &QCheckBox::toggled, this, [this] { chkUgyfelImportClick(); });
    FormActivate();
}

// The state is kept in a dynamic property beside the colours, so ledOn can read it back without
// parsing the style sheet.
void TfrmPartnerImport::setLed(QLabel* led, bool on)
{
    led->setProperty("on", on);
    led->setStyleSheet(on ? QStringLiteral("background:#20c020; border-radius:7px; border:1px solid #105010;")
                          : QStringLiteral("background:#3a4a3a; border-radius:7px; border:1px solid #202020;"));
}

bool TfrmPartnerImport::ledOn(QLabel* led) const
{
    return led->property("on").toBool();
}

// Puts the lamps, bars and start button back to their idle state. It runs at construction and
// again on each show, so a reused dialog can start another run. The counts are left alone here;
// btnInditasClick clears them.
void TfrmPartnerImport::FormActivate()
{
    setLed(ledKereses, false);
    setLed(ledAtvetel, false);
    setLed(ledEllenorzes, false);
    pbAtvetel->setValue(0);
    pbEllenorzes->setValue(0);
    waitProgress->setRange(0, 1);
    waitProgress->setValue(0);
    waitProgress->setVisible(false);
    btnInditas->setEnabled(true);
}

void TfrmPartnerImport::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TfrmPartnerImport::chkUgyfelImportClick()
{
    const bool on = chkUgyfelImport->isChecked();
    pgUgyfelImportInfo->setVisible(on);
    // The height is fixed, so it has to change together with the panel's visibility: 409 with the
    // information shown, 166 without.
    setFixedHeight(on ? kHeightWithInfo : kHeightWithoutInfo);
}

void TfrmPartnerImport::searchDirProgress()
{
    // Lets the busy bar move during the walk. Clicks are delivered here too, which is why the
    // start button is disabled before the search begins.
    QApplication::processEvents();
}

bool TfrmPartnerImport::FormKeyDown(QKeyEvent* event)
{
    return DialogHelpKeys(event);
}

void TfrmPartnerImport::keyPressEvent(QKeyEvent* event)
{
    if (FormKeyDown(event))
        return;
    QDialog::keyPressEvent(event);
}

// Depth-first search that tests a folder before its subfolders and takes siblings in alphabetical
// order, so with several matches the first in that order wins. Both conditions must hold:
// "/home/u/Kestro25/Kestro START" is found, while "/home/u/Kestro24/Kestro START" is walked
// through and the search goes on. An empty root, or one that is not a folder, gives an empty
// result.
QString TfrmPartnerImport::FindMarkerFolder(const QString& root)
{
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return QString();
    int visited = 0;
    QString found;
    const std::function<bool(const QString&)> walk = [&](const QString& folder) {
        const QFileInfo fi(folder);
        if (fi.fileName().compare(kMarkerName, Qt::CaseInsensitive) == 0 &&
            fi.absoluteFilePath().toUpper().contains(kEditionFolder)) {
            found = fi.absoluteFilePath();
            return true;
        }
        // Events are pumped once per 64 folders, so a large tree stays responsive without paying
        // for it at each folder.
        if (++visited % 64 == 0)
            searchDirProgress();
        QDir dir(folder);
        // Symbolic links are left out because a link to a parent folder would make the recursion
        // endless. Hidden folders are searched as well.
        QStringList subs = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden |
                                         QDir::NoSymLinks);
        subs.sort(Qt::CaseInsensitive);
        for (const QString& s : subs)
            if (walk(dir.filePath(s)))
                return true;
        return false;
    };
    // cleanPath drops a trailing slash; with one, fileName() would be empty and a root that is
    // itself the marker folder would not match.
    walk(QDir::cleanPath(root));
    return found;
}

// Cuts the path just after the first "KESTRO25" and appends the table's relative path. For
// "/home/u/Kestro25/Kestro START" the name starts at index 8 and is 8 long, so the first 16
// characters, "/home/u/Kestro25", remain. A path without the name gives an empty string.
QString TfrmPartnerImport::SourcePathFor(const QString& markerFolder)
{
    const QString upper = markerFolder.toUpper();
    const qsizetype at = upper.indexOf(kEditionFolder);
    if (at < 0)
        return QString();
    // Upper-casing may change the length of a few letters; then the upper-cased path is
    // cut, and the case-insensitive lookup finds the folders all the same.
    const QString base = upper.size() == markerFolder.size()
                             ? markerFolder.left(at + kEditionFolder.size())
                             : upper.left(at + kEditionFolder.size());
    return AppPaths::resolveCase(base + QStringLiteral("/Data/partner.dbf"));
}

// Display only: the work is already done when this runs. With PacingRounds at 10 a call pumps
// events 1000 times and sleeps at least 300 ms; at 0 it neither pumps nor sleeps.
void TfrmPartnerImport::pace(QProgressBar* bar)
{
    for (int step = 0; step < 100; ++step) {
        for (int i = 0; i < PacingRounds; ++i)
            QApplication::processEvents();
        if (PacingRounds > 0)
            QThread::msleep(3);
        // The clamp matters for pbEllenorzes, whose maximum is 25: it is full after 25 steps and
        // the other 75 leave it there.
        bar->setValue(std::min(bar->value() + 1, bar->maximum()));
    }
}

// Needs a non-null dm. False means only that a table could not be opened, which has been reported
// by then; refused rows are counted and the result is still true.
bool TfrmPartnerImport::copyClients(const QString& source)
{
    DbfTable* target = dm->tblPartner;
    DbfTable* src = dm->tblPartnerImport;
    try {
        Tdm::OpenTable(target, QStringLiteral("Data\\partner.dbf"),
                       QStringLiteral("Data\\partner.mdx"), QStringLiteral("partner"));
        target->first();
        Tdm::OpenTable(src, source);
        src->first();
    } catch (const DbfError& e) {
        Dialogs::error(QString::fromUtf8(e.what()), this);
        return false;
    }
    while (!src->eof()) {
        const QString raw = src->fieldByName(QStringLiteral("PA_AZON")).asString();
        const QString code = raw.trimmed();
        // Only codes of exactly two characters after trimming pass: " A1 " does, "A" and "ABC" do
        // not. Rows passed over here, the sample client among them, enter neither count.
        if (code != kSampleClientCode && code.size() == 2) {
            try {
                target->append();
                for (const char* name : kCopiedFields) {
                    const QString field = QLatin1String(name);
                    if (DbfField* from = src->findField(field))
                        if (DbfField* to = target->findField(field))
                            to->setAsString(from->asString());
                }
                target->post();
                // Counted only after post() returned, so a row refused at any point since append()
                // is not taken for imported.
                ++ImportedCount;
            } catch (const DbfAbort&) {
                // Refused by the client rules, which said why: the half-made row goes,
                // and the clients after it still come over.
                target->cancel();
                ++RefusedCount;
            } catch (const DbfError& e) {
                target->cancel();
                ++RefusedCount;
                Dialogs::error(QString::fromUtf8(e.what()), this);
            }
        }
        // Outside the condition and the try block, so skipped and refused rows advance too;
        // otherwise the loop would never end.
        src->next();
    }
    return true;
}

void TfrmPartnerImport::btnInditasClick()
{
    ImportedCount = 0;
    RefusedCount = 0;
    btnInditas->setEnabled(false);
    waitProgress->setRange(0, 0);   // runs until stopped
    waitProgress->setVisible(true);
    auto stopWaiting = [this] {
        waitProgress->setRange(0, 1);
        waitProgress->setVisible(false);
    };
    QString root = SearchRoot.isEmpty() ? QDir::homePath() : SearchRoot;
    QString source;
    // Repeats until a source path is known or the user declines. A path derived from the marker is
    // accepted as it comes, whereas one built from the root itself counts only if the file exists,
    // so a mere name match still leads to the question.
    for (;;) {
        StatusPanel[0]->setText(QStringLiteral("Linux"));
        const QString marker = FindMarkerFolder(root);
        if (!marker.isEmpty())
            source = SourcePathFor(marker);
        // A folder the user picked may be the installation itself, without the marker.
        if (source.isEmpty() && root.toUpper().contains(kEditionFolder) &&
            QFileInfo::exists(SourcePathFor(root)))
            source = SourcePathFor(root);
        if (!source.isEmpty())
            break;
        if (Dialogs::confirmCancel(kNotFoundQuestion, this) != QMessageBox::Yes) {
            stopWaiting();
            return;
        }
        // A cancelled folder dialog leaves root unchanged, so the same search runs again and the
        // question returns.
        const QString picked = Dialogs::folder(kBrowseTitle, root, this);
        if (!picked.isEmpty())
            root = picked;
    }
    stopWaiting();
    setLed(ledKereses, true);
    // dm is tested first because copyClients dereferences it at once. On failure only the search
    // lamp stays lit.
    if (!dm || !copyClients(source))
        return;
    pace(pbAtvetel);
    // The appends moved the target's current row, so it is set back to the first.
    dm->tblPartner->first();
    setLed(ledAtvetel, true);
    pace(pbEllenorzes);
    setLed(ledEllenorzes, true);
    // The master data window may not exist. Its import button is disabled even when some clients
    // were refused, since the accepted ones are already in the table.
    if (frmTorzsek)
        frmTorzsek->btnPartnerImport->setEnabled(false);
    // The success text only when every client came over; otherwise the user learns how
    // many are missing, so that none is taken for imported.
    if (RefusedCount == 0) {
        Dialogs::information(kDoneText, this);
        return;
    }
    // Each arg() fills the lowest-numbered marker left, so the order counts: 40 imported and 2
    // refused puts 40 in %1 and 2 in %2.
    Dialogs::warning(QStringLiteral("A partnertörzs importálása befejeződött, de nem minden "
                                    "ügyfél került át.\r\n\r\nÁtvett ügyfelek száma: %1\r\n"
                                    "Át nem vett ügyfelek száma: %2")
                         .arg(ImportedCount)
                         .arg(RefusedCount),
                     this);
}

/*
 * Runs the window that packs the data folder into a 7z archive, restores the folder from one, or
 * uploads an existing archive by FTP. btnInditasClick() picks one of the three by the radio
 * buttons. Backup and restore each create a SevenZip for the run and wire its signals to the bar
 * and the message box, with the start button disabled meanwhile. Backup locks the file sets,
 * settles what killed runs left behind, packs, and only then records the time and the folder. That
 * folder, kept in progress.dbf, later becomes the restore chooser's starting place. All three runs
 * share m_barScale, which fits byte counts into the bar's int range.
 */
#include "uArchive.h"

#include "DataRestore.h"
#include "RunLeftovers.h"
#include "StartStrip.h"

#include "core/AppPaths.h"
#include "core/DialogKeys.h"
#include "core/Formats.h"
#include "core/SharedRoutines.h"
#include "core/TableLayouts.h"
#include "core/uDM.h"
#include "ledger/LedgerImport.h"
#include "ledger/uFokarton.h"
#include "platform/archive/ArchiveListing.h"
#include "platform/archive/ServiceArchive.h"
#include "platform/archive/SevenZip.h"
#include "platform/archive/SevenZipErrors.h"
#include "platform/dbf/DbfTable.h"
#include "platform/dbf/RowUndo.h"
#include "platform/dbf/TableImage.h"
#include "platform/files/FileSet.h"
#include "platform/ftp/ServiceFtp.h"
#include "platform/shell/Dialogs.h"
#include "workspace/uMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>
#include <cstdio>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

TfrmArchive* frmArchive = nullptr;

namespace {

const QString kWrongFolder = QStringLiteral("A megadott elérési út helytelen...");
const QString kNoArchive = QStringLiteral("A megadott archivumnév nem található...");
const QString kBackupDone = QStringLiteral("Az adatok archiválása, sikeresen befejezödött...");
const QString kBackupFailedHead = QStringLiteral("Az adatok archiválása nem sikerült !!!\r\n\r\n");
// Built from kBackupFailedHead, so it must stay below it: constants of one source file are
// initialized in the order they are written.
const QString kBackupFailed = kBackupFailedHead + QStringLiteral(
    "Lehetséges, hogy nincs elég hely az archiválásra kiválasztott helyen...");
const QString kUploadDone =
    QStringLiteral("Az archivum feltöltése, a felhőbe sikeresen befejezödött...");
const QString kUploadFailed =
    QStringLiteral("Az archivum feltöltése, a felhőbe sajnos nem sikerült...");
const QString kCloudFolder = QStringLiteral("web-server/Kestro/2026/Cloud");
const QString kArchiveFilter = QStringLiteral("Kestro archivumok (*.7z)");

// Neighbouring literals join into one entry and only a comma ends it, so a lost comma would merge
// two labels. The constructor reads the entries as UTF-8 and makes one label of each.
const char* const kInfoLines[] = {
    "Minden dosszié, minden adatát menti, az Ön által választott – lehetőleg külső – eszközre, "
    "biztonsági céllal. Minden mentés egyedi -",
    "a mentés dátumát tartalmazó - programozott nevet kap, így Önnek, csak a mentés helyét "
    "kell megjegyezni. ",
    "Visszatöltés nem csak az eredeti helyre lehetséges. Tehát, másik gépre is vissza lehet "
    "tölteni az adatokat !",
    "A művelet nagyon gyors, ezért a belső szabályzattól függetlenül, olyan gyakran érdemes "
    "futtatni, hogy a frissen bevitt adatok,",
    "esetleg szükséges pótlása, ne okozzon bosszúságot !",
};

// Strips every trailing slash or backslash but never the last character: "/a//" becomes "/a", and
// "/" stays "/". The callers append their own separator to the result.
QString withoutTrailingSeparator(QString path)
{
    while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        path.chop(1);
    return path;
}

QString dataFolder()
{
    return withoutTrailingSeparator(AppPaths::path(QStringLiteral("Data")));
}

// Compares cleaned absolute paths as text. The slash added to the folder keeps a neighbour out:
// "/x/Data2/a.7z" does not count as inside "/x/Data". The folder itself does not count as inside
// either.
bool isInside(const QString& path, const QString& folder)
{
    const QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + QLatin1Char('/');
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(f);
}

// "progress.dbf" as the backup needs it: the wide folder field and one record. An older
// file (or the one start-up downloads) has a 19-character field that cuts every longer
// folder; it is rewritten with the wider field, its rows kept.
void prepareProgressTable()
{
    const QString path = AppPaths::path(QStringLiteral("Data\\progress.dbf"));
    const QList<FieldDef> layout = TableLayouts::progress();
    // The width comes from the program's own layout, so a wider ARCH_UT there makes existing
    // tables get rewritten at the next backup.
    int wanted = 0;
    for (const FieldDef& f : layout)
        if (f.name == QLatin1String("ARCH_UT"))
            wanted = f.length;

    if (!QFileInfo::exists(path)) {
        DbfTable::createTable(path, layout);
    } else {
        DbfTable t;
        t.setTableName(path);
        t.open();
        // Starts as true so that a table without any ARCH_UT field is rewritten too; only a field
        // that is found and wide enough clears it.
        bool narrow = true;
        for (const FieldDef& f : t.fieldDefs())
            if (f.name.compare(QLatin1String("ARCH_UT"), Qt::CaseInsensitive) == 0)
                narrow = f.length < wanted;
        if (narrow) {
            // The rows are read into memory and the table is closed before the new one is built. A
            // field the old table lacks gives an empty text instead of an error.
            QList<QPair<QString, QString>> rows;
            const DbfField* progress = t.findField(QStringLiteral("PROGRESS"));
            const DbfField* folder = t.findField(QStringLiteral("ARCH_UT"));
            for (t.first(); !t.eof(); t.next())
                rows.append({progress ? progress->asString() : QString(),
                             folder ? folder->asString() : QString()});
            t.close();
            // Built beside the table and put in its place in one step.
            const QString fresh = QFileInfo(path).absolutePath() + QStringLiteral("/progress_uj.dbf");
            DbfTable::createTable(fresh, layout);
            {
                // The inner block ends the new table's life before the rename, so no open handle
                // is left on the file that is moved.
                DbfTable n;
                n.setTableName(fresh);
                n.open();
                for (const auto& r : rows) {
                    n.append();
                    n.fieldByName(QStringLiteral("PROGRESS")).setAsString(r.first);
                    n.fieldByName(QStringLiteral("ARCH_UT")).setAsString(r.second);
                    n.post();
                }
                n.close();
            }
            // Both names lie in the same folder, so the rename stays within one file system. When
            // it fails, the half-finished swap leaves nothing behind: the new file is removed, the
            // old table keeps its name, and the exception reaches backup().
            if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) != 0) {
                QFile::remove(fresh);
                throw std::runtime_error("a progress.dbf nem cserélhető le");
            }
        } else {
            t.close();
        }
    }
}

// Called by backup() after the archive is known to exist, so a failed packing leaves the previous
// time and folder in place. Both tables are used as one-record stores: the first row is edited,
// and a row is appended only when the table is empty.
void writeBackupRecords(const QDateTime& when, const QString& folder)
{
    DbfTable* work = dm->tblWork;
    Tdm::OpenTable(work, QStringLiteral("Data\\work.dbf"));
    work->first();
    if (work->eof())
        work->append();
    else
        work->edit();
    work->fieldByName(QStringLiteral("UT_ARCH")).setAsString(Formats::RecordStamp(when));
    work->post();
    work->close();

    // Must come before the table is opened below: it may create the file or put another one in its
    // place, and it makes the folder field wide enough for the path written next.
    prepareProgressTable();
    DbfTable* progress = dm->tblProgress;
    Tdm::OpenTable(progress, QStringLiteral("Data\\progress.dbf"));
    progress->first();
    if (progress->eof())
        progress->append();
    else
        progress->edit();
    progress->fieldByName(QStringLiteral("ARCH_UT")).setAsString(folder.trimmed());
    progress->post();
    progress->close();
}

// Settles and takes the sets of files that are replaced as a whole, so that nothing packs
// one half-way through its replacement by another process: the data folder itself, the
// ledger's and the controller's tables (taken even before anyone made their lock, so that
// no import begins while the backup packs), and every other set under the data folder
// (a dossier's re-sort, an update), found by its own lock or journal file. A set another
// process is replacing now is waited for up to `waitMs`; then its Hungarian message is
// returned (nothing held).
QString holdSets(std::vector<std::unique_ptr<FileSet>>& held, const QString& data, int waitMs)
{
    // The three fixed sets come first, whether or not they have left a file on disk. A set that
    // the search finds again is not added twice, since a second FileSet for the same place would
    // have to compete with the first one's lock.
    QList<FileSet::Place> sets = {{data, QStringLiteral("ledger")},
                                  {data, QStringLiteral("controller")},
                                  {DataSetFolder(), QStringLiteral("data")}};
    for (const FileSet::Place& found : FileSet::setsUnder(data))
        if (!sets.contains(found))
            sets.append(found);
    // One deadline covers the whole list, not each set: if the first set uses up 3 seconds of a 5
    // second limit, the others share the remaining 2. Each set still gets at least one attempt,
    // because the deadline is looked at only after a failed lock.
    const QDeadlineTimer deadline(waitMs);
    for (const auto& [folder, name] : sets) {
        auto set = std::make_unique<FileSet>(folder, name);
        for (;;) {
            try {
                set->lock();
                break;
            } catch (const FileSetError& e) {
                if (deadline.hasExpired()) {
                    // Gives up the sets already taken, so that a refused backup does not go on
                    // blocking other processes while its message is shown.
                    held.clear();
                    return e.message();
                }
                // Keeps the window painted during the wait; the pause after it keeps the retries
                // from running the processor at full load.
                QApplication::processEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        held.push_back(std::move(set));
    }
    return {};
}

QLabel* makeHeader(const QString& text, const char* name, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setFrameShape(QFrame::NoFrame);
    l->setStyleSheet(QStringLiteral("QLabel { border-bottom: 1px solid palette(mid); }"));
    return l;
}

} // namespace

bool DeleteFolderTree(const QString& folder)
{
    return RemoveFolderRecursive(folder);
}

// ---------------------------------------------------------------- PathChooser

PathChooser::PathChooser(Kind kind, const QString& caption, const QString& filter,
                         QWidget* parent)
    : QWidget(parent), m_kind(kind), m_caption(caption), m_filter(filter)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    edit = new QLineEdit(this);
    button = new QToolButton(this);
    button->setText(QStringLiteral("..."));
    // The button leaves the keyboard focus where it is; together with the focus proxy below, focus
    // given to the chooser lands in the edit field.
    button->setFocusPolicy(Qt::NoFocus);
    row->addWidget(edit, 1);
    row->addWidget(button);
    setFocusProxy(edit);
    edit->installEventFilter(this);
    connect(button, &QToolButton::clicked, this, &PathChooser::browse);
}

QString PathChooser::text() const
{
    return edit->text();
}

void PathChooser::setText(const QString& text)
{
    edit->setText(text);
}

void PathChooser::clear()
{
    edit->clear();
}

// Watches the edit for gaining focus and reports it as entered(), then passes the event on, so the
// edit still handles it normally. The restore chooser uses the signal to look up its starting
// folder before browsing.
bool PathChooser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit && event->type() == QEvent::FocusIn)
        emit entered();
    return QWidget::eventFilter(watched, event);
}

void PathChooser::browse()
{
    // InitialDir wins over the typed text. Without it a folder chooser starts in the typed folder
    // and a file chooser in the folder of the typed file: "/b/x.7z" starts in "/b". A cancelled
    // dialog returns an empty path, and the text stays as it was.
    QString start = InitialDir;
    if (start.isEmpty() && !text().trimmed().isEmpty())
        start = m_kind == Kind::Folder ? text().trimmed()
                                       : QFileInfo(text().trimmed()).absolutePath();
    const QString chosen = m_kind == Kind::Folder
                               ? Dialogs::folder(m_caption, start, this)
                               : Dialogs::openFile(m_caption, start, m_filter, this);
    if (chosen.isEmpty())
        return;
    setText(QDir::toNativeSeparators(chosen));
}

// ---------------------------------------------------------------- TfrmArchive

TfrmArchive::TfrmArchive(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmArchive"));
    setWindowTitle(QStringLiteral("Biztonsági mentés"));
    // No system menu and so no close box: "Kilépés" is the way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 0);
    root->setSpacing(4);

    auto* modes = new QGridLayout;
    modes->setHorizontalSpacing(6);
    modes->setVerticalSpacing(3);
    modes->setColumnStretch(2, 1);
    // Builds one mode as two grid rows, the radio button with its header and below them the label
    // with its chooser, which is why the calls use rows 0, 2 and 4. The pointers are taken by
    // reference so that the lambda fills the form's own members.
    auto addMode = [&](int row, QRadioButton*& rb, const char* rbName, QLabel*& header,
                       const QString& headerText, const char* headerName, QLabel*& label,
                       const char* labelName, PathChooser*& chooser, PathChooser::Kind kind,
                       const char* chooserName) {
        // The three radio buttons share this parent, and Qt keeps buttons of one parent exclusive,
        // so no button group is needed.
        rb = new QRadioButton(this);
        rb->setObjectName(QLatin1String(rbName));
        header = makeHeader(headerText, headerName, this);
        label = new QLabel(QStringLiteral("Honnan:"), this);
        label->setObjectName(QLatin1String(labelName));
        chooser = new PathChooser(kind,
                                  kind == PathChooser::Kind::Folder
                                      ? QStringLiteral("Hova készüljön a biztonsági mentés ?")
                                      : QStringLiteral("Kestro archivum kiválasztása"),
                                  kArchiveFilter, this);
        chooser->setObjectName(QLatin1String(chooserName));
        label->setBuddy(chooser->edit);
        modes->addWidget(rb, row, 0);
        modes->addWidget(header, row, 1, 1, 2);
        modes->addWidget(label, row + 1, 1);
        modes->addWidget(chooser, row + 1, 2);
    };
    addMode(0, rbZip, "rbZip", ghHova, QStringLiteral("Mentés"), "ghHova", lblHova, "lblHova",
            brwHova, PathChooser::Kind::Folder, "brwHova");
    // The lambda labels each mode "Honnan:"; only the backup asks for a target, so its label is
    // replaced here.
    lblHova->setText(QStringLiteral("Hova:"));
    addMode(2, rbUnZip, "rbUnZip", ghHonnan, QStringLiteral("Visszaállítás"), "ghHonnan",
            lblHonnan, "lblHonnan", brwHonnan, PathChooser::Kind::OpenFile, "brwHonnan");
    addMode(4, rbCloud, "rbCloud", ghHonnanCloud,
            QStringLiteral("Mentett adatok feltöltése, a felhőbe"), "ghHonnanCloud",
            lblHonnanCloud, "lblHonnanCloud", brwHonnanCloud, PathChooser::Kind::OpenFile,
            "brwHonnanCloud");
    rbZip->setChecked(true);
    root->addLayout(modes);

    const StartStrip strip = BuildStartStrip(this, QStringLiteral("Indítás"));
    chkInfoBand = strip.chkInfoBand;
    btnInditas = strip.btnInditas;
    btnKilepes = strip.btnKilepes;
    root->addLayout(strip.layout);

    pgArchiveInfo = new QTabWidget(this);
    pgArchiveInfo->setObjectName(QStringLiteral("pgArchiveInfo"));
    auto* page = new QWidget(pgArchiveInfo);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(6, 4, 6, 4);
    pageLayout->setSpacing(1);
    auto* title = new QLabel(QStringLiteral("Biztonsági mentés:"), page);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    pageLayout->addWidget(title);
    for (const char* line : kInfoLines) {
        auto* l = new QLabel(QString::fromUtf8(line), page);
        l->setWordWrap(true);
        pageLayout->addWidget(l);
    }
    pageLayout->addStretch(1);
    pgArchiveInfo->addTab(page, QStringLiteral("Fontos tudnivalók"));
    root->addWidget(pgArchiveInfo, 1);
    root->addStretch(0);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    pbZip = new QProgressBar(StatusBar1);
    pbZip->setObjectName(QStringLiteral("pbZip"));
    pbZip->setRange(0, 100);
    pbZip->setValue(0);
    pbZip->setTextVisible(true);
    pbZip->setFormat(QStringLiteral("%p%"));
    pbZip->setAlignment(Qt::AlignCenter);
    StatusBar1->addWidget(pbZip, 1);
    root->addWidget(StatusBar1);

    setFixedWidth(620);
    setFixedHeight(kHeightWithInfo);

    connect(rbZip, &QRadioButton::clicked, this, [this] { rbZipClick(); });
    connect(rbUnZip, &QRadioButton::clicked, this, [this] { rbUnZipClick(); });
    connect(rbCloud, &QRadioButton::clicked, this, [this] { rbCloudClick(); });
    connect(btnInditas, &QPushButton::clicked, this, [this] { btnInditasClick(); });
    connect(btnKilepes, &QPushButton::clicked, this, [this] { btnKilepesClick(); });
    connect(chkInfoBand, &QCheckBox::toggled, this, [this] { chkInfoBandClick(); });
    connect(brwHonnan, &PathChooser::entered, this, [this] { brwHonnanEnter(); });
    // setChecked() above does not emit clicked(), so the choosers have to be matched to the
    // checked mode by hand.
    modeChanged();
}

void TfrmArchive::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

// Runs at every showing through showEvent(), so nothing typed or chosen earlier carries over: the
// mode goes back to backup, the paths are emptied and the bar returns to 0. Clearing InitialDir
// makes the restore chooser depend on what progress.dbf says this time.
void TfrmArchive::FormActivate()
{
    rbZip->setChecked(true);
    rbZipClick();
    if (dm)
        dm->CloseAll();
    m_root = dataFolder();
    m_barScale = 1;
    pbZip->setRange(0, 100);
    pbZip->setValue(0);
    brwHova->clear();
    brwHonnan->clear();
    brwHonnanCloud->clear();
    brwHonnan->InitialDir.clear();
}

// Leaves only the checked mode's header, label and chooser enabled. setRunning() relies on it
// after a run, when it has enabled widgets regardless of the mode.
void TfrmArchive::modeChanged()
{
    const bool zip = rbZip->isChecked();
    const bool unzip = rbUnZip->isChecked();
    const bool cloud = rbCloud->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(ghHova), static_cast<QWidget*>(lblHova),
                       static_cast<QWidget*>(brwHova)})
        w->setEnabled(zip);
    for (QWidget* w : {static_cast<QWidget*>(ghHonnan), static_cast<QWidget*>(lblHonnan),
                       static_cast<QWidget*>(brwHonnan)})
        w->setEnabled(unzip);
    for (QWidget* w : {static_cast<QWidget*>(ghHonnanCloud), static_cast<QWidget*>(lblHonnanCloud),
                       static_cast<QWidget*>(brwHonnanCloud)})
        w->setEnabled(cloud);
}

void TfrmArchive::rbZipClick()
{
    modeChanged();
}

void TfrmArchive::rbUnZipClick()
{
    modeChanged();
}

void TfrmArchive::rbCloudClick()
{
    modeChanged();
}

void TfrmArchive::chkInfoBandClick()
{
    const bool on = chkInfoBand->isChecked();
    pgArchiveInfo->setVisible(on);
    setFixedHeight(on ? kHeightWithInfo : kHeightWithoutInfo);
}

// Offers the last backup's folder as the place to browse from. The folder is taken only if it
// still exists as a directory, so with a removed drive InitialDir keeps its former value.
void TfrmArchive::brwHonnanEnter()
{
    try {
        DbfTable t;
        t.setTableName(AppPaths::path(QStringLiteral("Data\\progress.dbf")));
        t.open();
        t.first();
        const QString folder =
            t.eof() ? QString() : t.fieldByName(QStringLiteral("ARCH_UT")).asString().trimmed();
        t.close();
        if (!folder.isEmpty() && QFileInfo(AppPaths::native(folder)).isDir())
            brwHonnan->InitialDir = AppPaths::native(folder);
    } catch (const std::exception&) {
        // No record of the last backup folder: the chooser starts where it would anyway.
    }
}

void TfrmArchive::btnKilepesClick()
{
    if (frmXML)
        frmXML->FormCreate();
    // The flag is up only while done() runs: closeEvent() and reject() let the window go during
    // that time and refuse at any other. It is lowered again because the form can be shown once
    // more.
    m_leaving = true;
    done(QDialog::Accepted);
    m_leaving = false;
}

void TfrmArchive::keyPressEvent(QKeyEvent* event)
{
    if (DialogHelpKeys(event))
        return;
    QDialog::keyPressEvent(event);
}

void TfrmArchive::closeEvent(QCloseEvent* event)
{
    if (!m_leaving) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmArchive::reject()
{
    // Escape does not leave either.
    if (m_leaving)
        QDialog::reject();
}

// Calls must come in pairs: Qt stacks override cursors, so each true pushes a wait cursor that one
// false has to pop. A missing false would also leave the start and exit buttons disabled.
void TfrmArchive::setRunning(bool running)
{
    for (QWidget* w : {static_cast<QWidget*>(ghHova), static_cast<QWidget*>(ghHonnan),
                       static_cast<QWidget*>(brwHova), static_cast<QWidget*>(brwHonnan),
                       static_cast<QWidget*>(rbZip), static_cast<QWidget*>(rbUnZip),
                       static_cast<QWidget*>(chkInfoBand), static_cast<QWidget*>(btnInditas),
                       static_cast<QWidget*>(btnKilepes)})
        w->setEnabled(!running);
    if (running) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
        // The two choosers are enabled by the mode again, not left all enabled.
        modeChanged();
    }
}

void TfrmArchive::resetBar()
{
    m_barScale = 1;
    pbZip->setRange(0, 100);
    pbZip->setValue(0);
}

// Takes a position in bytes and divides it by the scale chosen at the start of the run. The cap at
// the maximum absorbs a remainder or a position past the announced total.
void TfrmArchive::setBar(qint64 position)
{
    const qint64 v = position / m_barScale;
    pbZip->setValue(int(std::min<qint64>(v, pbZip->maximum())));
}

void TfrmArchive::SevenZipPreProgress(qint64 total)
{
    if (total <= 0)
        return;
    // The bar counts in int, so larger totals are scaled down. For 5,000,000,000 bytes the
    // division gives 2 and the scale is 3, making the range 0 to 1,666,666,666; position
    // 3,000,000,000 then shows as 1,000,000,000. Below INT_MAX the scale is 1 and the bar counts
    // single bytes.
    m_barScale = total / INT_MAX + 1;
    pbZip->setRange(0, int(total / m_barScale));
    pbZip->setValue(0);
}

void TfrmArchive::SevenZipProgress(qint64 position)
{
    setBar(position);
    // Lets the bar repaint and the window answer while the component is at work.
    QApplication::processEvents();
}

void TfrmArchive::SevenZipMessage(const QString& text)
{
    Dialogs::message(QStringLiteral("Kestro 26"), text, Dialogs::Icon::None, QMessageBox::Ok,
                     QMessageBox::NoButton, this);
}

// Called once for each new SevenZip. The connections end with that object, so repeated runs do not
// pile up handlers.
void TfrmArchive::connectComponent(SevenZip& zip)
{
    connect(&zip, &SevenZip::OnPreProgress, this, &TfrmArchive::SevenZipPreProgress);
    connect(&zip, &SevenZip::OnProgress, this,
            [this](const QString&, qint64 position) { SevenZipProgress(position); });
    connect(&zip, &SevenZip::OnMessage, this,
            [this](int, const QString& text) { SevenZipMessage(text); });
}

void TfrmArchive::btnInditasClick()
{
    if (rbCloud->isChecked())
        upload();
    else if (rbZip->isChecked())
        backup();
    else
        restore();
}

void TfrmArchive::backup()
{
    // The path is kept in two forms: the native one without a trailing separator is used for the
    // files, while the text as typed is what gets recorded in progress.dbf.
    const QString folder = brwHova->text().trimmed();
    const QString nativeFolder = withoutTrailingSeparator(AppPaths::native(folder));
    if (folder.isEmpty() || !QFileInfo(nativeFolder).isDir()) {
        Dialogs::warning(kWrongFolder, this);
        return;
    }
    setRunning(true);
    bool done = false;
    QString reason;  // the component's sentence when it is not the full disk
    QString detail;  // the archiver's own words, behind the box's details
    try {
        if (dm)
            dm->CloseAll();
        const QDateTime when = Formats::now();
        // In the pattern MM is the month and mm the minute: a backup on 14 March 2026 at 9:05 is
        // named "kestro26_mentés_2026.03.14_09.05.7z". Two backups started within the same minute
        // get the same name.
        const QString archive = QDir(nativeFolder).filePath(
            QStringLiteral("kestro26_mentés_") + when.toString(QStringLiteral("yyyy.MM.dd_hh.mm")) +
            QStringLiteral(".7z"));
        m_root = dataFolder();
        // a killed backup's work in the target folder goes at the next start
        const BackupTargetMark mark(nativeFolder);
        // Lives until the end of the try block, so the sets stay held through the repairs, the
        // packing and the writing of the records, and are let go before any message box opens.
        std::vector<std::unique_ptr<FileSet>> held;
        const QString busy = holdSets(held, m_root, SetWaitMs);
        // A set still busy after the wait ends the run like any other failure: the text travels as
        // UTF-8 in the exception and becomes the reason shown below.
        if (!busy.isEmpty())
            throw std::runtime_error(busy.toStdString());
        // a re-sort killed in a dossier, and rows a killed writer left half written,
        // are put right first: the archive takes whole tables
        SettleJournalsBelow(m_root);
        if (const QStringList torn = RowUndo::replayLeftOverUnder(m_root); !torn.isEmpty())
            throw std::runtime_error(torn.join(QStringLiteral("\r\n")).toStdString());
        // a table switch killed between its two renames would be packed as a mixed pair
        if (const QStringList halfway = TableImage::recoverSwitchesUnder(m_root); !halfway.isEmpty())
            throw std::runtime_error(halfway.join(QStringLiteral("\r\n")).toStdString());

        SevenZip zip(this);
        connectComponent(zip);
        zip.SZFileName = archive;
        zip.Password = FixedArchivePassword;
        zip.AddOptions = SevenZip::AddRecurseDirs;
        zip.LZMACompressStrength = SevenZip::CompressStrength::ULTRA;
        zip.LZMACompressType = SevenZip::CompressType::PPMD;
        zip.AddRootDir = m_root;
        // The exclusion list is assigned first and then appended to; the other way round, a backup
        // kept inside the data folder would lose the staging folder's entry.
        zip.Files = {m_root + QStringLiteral("\\*.*")};
        // A backup kept inside the data folder must not carry its own earlier copy.
        if (isInside(archive, m_root))
            zip.ExcludeFiles = {archive};
        // an import running in another program holds its staging folder here
        zip.ExcludeFiles << m_root + QLatin1Char('/') + LedgerImport::stagingFolder();
        zip.add();
        QApplication::processEvents();

        // The component's result decides, not the bar: the bar reaches its end only
        // for a finished archive, but it says nothing for a folder over 2 GB.
        if (zip.errCode() == 0 && QFileInfo(archive).isFile()) {
            writeBackupRecords(when, folder);
            LastBackupStamp = Formats::RecordStamp(when);
            // Set last, so that an exception while the records are written still counts as a
            // failed run.
            done = true;
        } else if (zip.errCode() != SevenZipError::DiskFull) {
            // A full disk leaves the reason empty on purpose: the message below then falls back to
            // kBackupFailed, which speaks of missing space.
            reason = zip.errText();
        }
        detail = zip.errDetail();
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
    }
    // Reached after a failure as well, where an exception may have left tables open between their
    // opening and closing.
    if (dm)
        dm->CloseAll();
    // Comes before the message boxes, so they appear with the normal cursor.
    setRunning(false);
    // A full bar stays while success is told; a run that failed must not look nearly done.
    if (!done)
        resetBar();
    if (done)
        Dialogs::information(kBackupDone, this);
    else if (reason.isEmpty())
        Dialogs::errorWithDetails(kBackupFailed, detail, this);
    else
        Dialogs::errorWithDetails(kBackupFailedHead + reason, detail, this);
    resetBar();
}

void TfrmArchive::restore()
{
    const QString archive = AppPaths::native(brwHonnan->text().trimmed());
    if (archive.isEmpty() || !QFileInfo(archive).isFile()) {
        Dialogs::warning(kNoArchive, this);
        return;
    }
    setRunning(true);
    // restoreFrom() turns standard exceptions into an outcome, so the line that ends the running
    // state is reached after such a failure too.
    const DataRestoreOutcome outcome = restoreFrom(archive);
    setRunning(false);
    if (!outcome.done)
        resetBar();
    if (outcome.done)
        Dialogs::information(outcome.message, this);
    else
        Dialogs::errorWithDetails(outcome.message, outcome.details, this);
    resetBar();
}

DataRestoreOutcome TfrmArchive::restoreFrom(const QString& archive)
{
    try {
        SevenZip zip(this);
        connectComponent(zip);
        zip.SZFileName = archive;
        zip.Password = FixedArchivePassword;
        // The closing of the tables is handed over as a callback, so the restore itself decides
        // when to do it.
        return RestoreDataFolder(zip, [] {
            if (dm)
                dm->CloseAll();
        });
    } catch (const std::exception& e) {
        // The thrown text goes into the message itself, so the details stay empty.
        return {false, QStringLiteral("Az adatok helyreállítása a kiválasztott archivumból nem sikerült !!!\r\n\r\n")
                           + QString::fromUtf8(e.what()),
                {}};
    }
}

void TfrmArchive::upload()
{
    const QString local = AppPaths::native(brwHonnanCloud->text().trimmed());
    if (local.isEmpty() || !QFileInfo(local).isFile()) {
        Dialogs::warning(kNoArchive, this);
        return;
    }
    // Nothing else may start while the upload is polled.
    setEnabled(false);
    std::unique_ptr<FtpClient> ftp = ConnectServiceFtp();
    // A folder that cannot be entered is a failed upload, never one into the login folder.
    bool ok = ftp->isConnected() && ftp->changeRemoteDir(kCloudFolder);
    if (ok) {
        const qint64 size = QFileInfo(local).size();
        // The same scaling as in SevenZipPreProgress(), done here because an upload has no
        // component to announce its total.
        m_barScale = size / INT_MAX + 1;
        pbZip->setRange(0, int(size / m_barScale));
        pbZip->setValue(0);
        // Only the bare file name goes to the server: "/b/x.7z" arrives as "x.7z" in the folder
        // entered above.
        ok = ftp->startUpload(local, QFileInfo(local).fileName());
        if (ok) {
            // The transfer runs on its own while this loop moves the bar and keeps the window
            // painted. Its end says nothing about success, which is asked for separately
            // afterwards.
            while (!ftp->asyncFinished()) {
                setBar(ftp->asyncBytesSent());
                FtpClient::sleepMs(UploadPollMs);
                QApplication::processEvents();
            }
            ok = ftp->asyncSuccess();
        }
    }
    if (ok) {
        // The last poll may have come before the final bytes, so the bar is filled by hand.
        pbZip->setValue(pbZip->maximum());
        Dialogs::information(kUploadDone, this);
    } else {
        resetBar();
        Dialogs::error(kUploadFailed, this);
    }
    // Runs after success and failure alike, and the window is enabled again only once the
    // connection has been closed.
    ftp->disconnect();
    FtpClient::sleepMs(UploadPollMs);
    setEnabled(true);
}

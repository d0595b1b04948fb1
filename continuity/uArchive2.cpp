/*
 * Takes the dossier selected in a grid through two steps: gathering copies of its files in an
 * eArchive folder, then packing them into a password-protected 7z with a PDF register beside it
 * and setting the dossier's STATUS to 5. The grid handler and the button handlers fill m_state
 * from the current row, and both long steps work on their own copy of it because they process
 * events while running. Archiving needs the folder that preparation creates. The file routines
 * report problems by exception or dialog, and the button handlers turn exceptions into messages.
 */
#include "uArchive2.h"

#include "core/AppPaths.h"
#include "core/DbGrid.h"
#include "core/DialogKeys.h"
#include "core/DossierRegister.h"
#include "core/Formats.h"
#include "core/uDM.h"
#include "platform/archive/SevenZip.h"
#include "platform/dbf/DbfTable.h"
#include "platform/ftp/FileHash.h"
#include "platform/shell/DesktopApps.h"
#include "platform/shell/Dialogs.h"
#include "platform/text/TextControl.h"
#include "platform/text/TextPages.h"
#include "workspace/uMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

TfrmEArchive* frmEArchive = nullptr;

namespace {

const QString kGuide = QStringLiteral("Data\\kestro_earchiválás_útmutató.doc");
const QString kPrepared = QStringLiteral(
    "A dokumentumok áthelyezése az eArchive könyvtárba sikeresen befejeződött.");
const QString kPrepareFirst = QStringLiteral("Elöször használja az áthelyezés funciót...");
const QString kNoPassword = QStringLiteral(
    "Sajnálom, de a jelszó megadása nélkül, nem hajtható végre az archiválás...");
const QString kArchiveFailed = QStringLiteral("Az e-Archiválás nem sikerült !!!");

// Copies of the dossier folder that the archive does not keep: tables, workbooks and the
// program's own working copies.
const char* const kLeftOutMasks[] = {"ddd.rtf",  "*.dbf",      "*.dbt",
                                     "demo.doc", "Osszes_*.*", "*.vts",
                                     "cs_kestro_nyomtatvany.pdf"};

// DBF character fields are padded with blanks to a fixed width. The trim keeps that padding out of
// the ID comparisons and out of the folder and file names built from these values.
QString field(DbfTable* t, const char* name)
{
    return t->fieldByName(QString::fromLatin1(name)).asString().trimmed();
}

// The client's name as a part of the archive's and the register's file name: the first
// 30 characters, without double quotes, with the characters a file name cannot hold
// turned into "_". A trailing blank of the cut stays, as the register's name line shows it.
QString NamePart(const QString& clientName)
{
    // The trim comes before the cut, so leading blanks do not use up the 30 characters. The loop
    // below replaces slashes and control characters one for one, so the length stays the same:
    // "A/B Kft" becomes "A_B Kft".
    QString n = clientName.trimmed().left(30);
    n.remove(QLatin1Char('"'));
    for (QChar& c : n)
        if (c == QLatin1Char('/') || c.unicode() < 32)
            c = QLatin1Char('_');
    return n;
}

// A slash would be read as a folder separator in a file name, so a caption or reference such as
// "B/3" becomes "B.3".
QString ToFileNameText(QString s)
{
    return s.replace(QLatin1Char('/'), QLatin1Char('.'));
}

// One row of the dossier's table of contents. The name is what a copied file is matched against,
// the text is the caption it is renamed to, and the id and shortRef give attachments their prefix.
struct TreeRow
{
    QString id, shortRef, text, name;
};

// Reads the whole table into memory and closes it, so the rename loops hold no open table or
// cursor. A dossier without a table gives an empty list, and then no file is renamed.
QList<TreeRow> ReadTreeRows(const QString& dossierFolder)
{
    QList<TreeRow> rows;
    const QString path = DossierRegister::TreeTableOf(dossierFolder);
    if (path.isEmpty())
        return rows;
    DbfTable t;
    t.setTableName(path);
    t.open();
    for (t.first(); !t.eof(); t.next())
        rows.append({field(&t, "ID"), field(&t, "SHORT"), field(&t, "TEXT"), field(&t, "NAME")});
    t.close();
    return rows;
}

// Pairs of ID and file name from kapcsol.dbf. The file name's case is resolved first because the
// table may be stored in other letter case on a case-sensitive file system. No such table means no
// attachments, not an error.
QList<QPair<QString, QString>> ReadAttachmentRows(const QString& dossierFolder)
{
    QList<QPair<QString, QString>> rows;
    const QString path = AppPaths::resolveCase(dossierFolder + QStringLiteral("/kapcsol.dbf"));
    if (!QFileInfo::exists(path))
        return rows;
    DbfTable t;
    t.setTableName(path);
    t.open();
    for (t.first(); !t.eof(); t.next())
        rows.append({field(&t, "ID"), field(&t, "NAME")});
    t.close();
    return rows;
}

// Renames inside a folder; a refused name or an existing target leaves the file as it is.
void RenameQuietly(const QString& folder, const QString& from, const QString& to)
{
    // A leading dot means that nothing usable stood before the extension, or that the caption
    // began with a slash, since ToFileNameText turns that into a dot. Such a name would make a
    // hidden file on Unix systems.
    if (to.isEmpty() || to == from || to.startsWith(QLatin1Char('.')))
        return;
    const QDir dir(folder);
    // The first file to claim a name keeps it: when two documents share a caption, the second
    // stays under its original name instead of replacing the first.
    if (QFileInfo::exists(dir.filePath(to)))
        return;
    QFile::rename(dir.filePath(from), dir.filePath(to));
}

} // namespace

// ---------------------------------------------------------------- file routines

namespace EArchiveFiles {

// The text is stored as UTF-8 by toStdString, and the handlers in the window read what() back with
// fromUtf8. Both ends must stay the same or the accented letters break.
MissingFolderError::MissingFolderError(const QString& folder)
    : std::runtime_error(
          (QStringLiteral("A forrás könyvtár nem létezik: ") + QDir::toNativeSeparators(folder))
              .toStdString())
{
}

// Matches without regard to case and against the whole name, so "*.doc" takes "A.DOC" but not
// "a.docx". The two catch-all masks are answered first because, as a plain wildcard, "*.*" would
// demand a dot and miss names without an extension.
bool MatchesMask(const QString& name, const QString& mask)
{
    if (mask == QLatin1String("*.*") || mask == QLatin1String("*"))
        return true;
    const QRegularExpression re(
        QRegularExpression::wildcardToRegularExpression(mask),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

namespace {
// Returns files and folders alike, hidden and system ones included, sorted by name. Callers must
// tell the two kinds apart themselves, and NewestSubfolder relies on the order to settle equal
// times.
QFileInfoList Entries(const QString& folder, const QString& mask)
{
    QFileInfoList out;
    const QFileInfoList all = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& e : all)
        if (MatchesMask(e.fileName(), mask))
            out.append(e);
    return out;
}
} // namespace

// Copies one level only: folders among the entries are passed over but still move the bar, which
// counts entries. That is what lets the documents folder be copied into its own eArchive subfolder
// without recursion. Throws MissingFolderError when the source is not a folder. The target is
// created only if its parent exists, because mkdir makes a single level.
void CopyFilesByMask(const QString& source, const QString& target, const QString& mask,
                     QProgressBar* bar)
{
    if (!QFileInfo(source).isDir())
        throw MissingFolderError(source);
    if (!QFileInfo(target).isDir())
        QDir().mkdir(target);
    const QFileInfoList entries = Entries(source, mask);
    if (bar) {
        // At least 1, because a QProgressBar with the range 0 to 0 shows an endless busy
        // animation. An empty source therefore gives a bar standing at 0 of 1.
        bar->setRange(0, std::max<int>(1, int(entries.size())));
        bar->setValue(0);
    }
    const QDir to(target);
    for (const QFileInfo& e : entries) {
        if (e.isFile()) {
            const QString destination = to.filePath(e.fileName());
            // QFile::copy refuses to overwrite, so an older file of the same name has to go first.
            // The later of two copies into the same folder wins.
            if (QFileInfo::exists(destination))
                QFile::remove(destination);
            QFile::copy(e.absoluteFilePath(), destination);
        }
        if (bar)
            bar->setValue(bar->value() + 1);
        // Keeps the window painted during a long copy. It also delivers clicks and keys, so
        // handlers of the window can run between two files, and callers must not count on m_state
        // staying the same.
        QApplication::processEvents();
    }
}

// A mask that matches nothing passes silently. A matching folder is not deleted but reported like
// a failed removal, and the loop goes on with the next entry after each message.
void DeleteFilesByMask(const QString& folder, const QString& mask)
{
    if (!QFileInfo(folder).isDir()) {
        Dialogs::error(QStringLiteral("A megadott könyvtár nem létezik: ") +
                       QDir::toNativeSeparators(folder));
        return;
    }
    for (const QFileInfo& e : Entries(folder, mask)) {
        if (e.isDir() || !QFile::remove(e.absoluteFilePath()))
            Dialogs::error(QStringLiteral("Hiba a törlés során: ") + e.fileName());
    }
}

// Empties the folder of plain files before a new preparation. Subfolders are not listed, so the
// earlier archive folders inside eArchive survive. Hidden and read-only files are left where they
// are without a message.
void DeleteFolderFiles(const QString& folder)
{
    if (!QFileInfo(folder).isDir()) {
        Dialogs::error(QStringLiteral("A megadott könyvtár nem létezik: ") +
                       QDir::toNativeSeparators(folder));
        return;
    }
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& f : files)
        if (f.isWritable())
            QFile::remove(f.absoluteFilePath());
}

QStringList ListFolder(const QString& folder, const QString& mask, bool withFolders,
                       bool withFiles)
{
    QStringList names;
    for (const QFileInfo& e : Entries(folder, mask)) {
        // The entry's kind picks which of the two flags decides, so (true, false) lists folders
        // only and (false, true) files only.
        if (e.isDir() ? withFolders : withFiles)
            names << e.fileName();
    }
    return names;
}

// Returns the absolute path of the subfolder modified last, or an empty string when there is none,
// which openFolder ignores.
QString NewestSubfolder(const QString& folder, const QString& mask)
{
    QString newest;
    QDateTime newestTime;
    for (const QFileInfo& e : Entries(folder, mask)) {
        if (!e.isDir())
            continue;
        // With equal times the later entry wins because of ">=", and entries come sorted by name.
        // Of two folders with the same time and the names "a" and "b", the result is "b".
        if (newest.isEmpty() || e.lastModified() >= newestTime) {
            newest = e.absoluteFilePath();
            newestTime = e.lastModified();
        }
    }
    return newest;
}

// Returns true only with a non-empty password. On cancel or an empty entry the caller's string is
// left untouched, and the empty entry also brings up a warning instead of asking again.
bool AskArchivePassword(QString& password)
{
    QDialog dlg;
    dlg.setObjectName(QStringLiteral("dlgJelszo"));
    dlg.setWindowTitle(QStringLiteral("Kérem adja meg a jelszót..."));
    dlg.setFixedSize(400, 150);
    auto* edit = new QLineEdit(&dlg);
    edit->setObjectName(QStringLiteral("edtJelszo"));
    edit->setGeometry(50, 30, 300, edit->sizeHint().height());
    auto* ok = new QPushButton(QStringLiteral("Rendben"), &dlg);
    ok->setGeometry(50, 70, 90, 27);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Mégsem"), &dlg);
    cancel->setGeometry(150, 70, 90, 27);
    QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    // Centres the dialog on the free area of the primary screen: 200 and 75 are half of the fixed
    // size 400 by 150, so they must change together with it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        dlg.move(screen->availableGeometry().center() - QPoint(200, 75));

    if (Dialogs::modal(&dlg) != QDialog::Accepted)
        return false;
    if (edit->text().isEmpty()) {
        Dialogs::message(QStringLiteral("Információ"), kNoPassword, Dialogs::Icon::Warning);
        return false;
    }
    password = edit->text();
    return true;
}

} // namespace EArchiveFiles

using namespace EArchiveFiles;

// ---------------------------------------------------------------- the window

TfrmEArchive::TfrmEArchive(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEArchive"));
    setWindowTitle(QStringLiteral("e-Archiválás"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(763, 608);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);

    ghDossziek = new QLabel(QStringLiteral("Választható dossziék "), this);
    ghDossziek->setObjectName(QStringLiteral("ghDossziek"));
    ghDossziek->setStyleSheet(QStringLiteral("QLabel { border-bottom: 1px solid palette(mid); }"));
    ghDossziek->setGeometry(8, 6, 747, 20);

    grdOpen = new DbGrid(this);
    grdOpen->setObjectName(QStringLiteral("grdOpen"));
    grdOpen->setGeometry(8, 30, 747, 250);
    // The grid shows the shared dm->tblSave through this data source, so its selected row is that
    // table's cursor. Moving the cursor in code moves the selection, and the other way round.
    if (dm)
        grdOpen->setDataSource(dm->dsrSave);
    grdOpen->setColumns({{QStringLiteral("ID"), QStringLiteral("##"), 30, Qt::AlignLeft},
                         {QStringLiteral("MEGNEVEZES"), QStringLiteral("ügyfél"), 300, Qt::AlignLeft},
                         {QStringLiteral("TOL"), QStringLiteral("tól"), 70, Qt::AlignCenter},
                         {QStringLiteral("IG"), QStringLiteral("ig"), 70, Qt::AlignCenter},
                         {QStringLiteral("FORDNAP"), QStringLiteral("fordulónap"), 90, Qt::AlignCenter},
                         {QStringLiteral("MODSZERNEV"), QStringLiteral("módszer"), 160, Qt::AlignLeft}});

    auto makeButton = [this](const QString& text, const char* name, const QString& hint,
                             const QRect& at) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        b->setGeometry(at);
        // Push buttons in a QDialog are auto-default otherwise, and Enter pressed in the grid
        // could then start a preparation or an archiving run.
        b->setAutoDefault(false);
        return b;
    };
    btnAthelyez = makeButton(QStringLiteral("Előkészítés"), "btnAthelyez",
                             QStringLiteral("Az dokumentumok előkészítés az e-Achiválás végrehajtása elött..."),
                             QRect(8, 290, 110, 28));
    btnArchivalas = makeButton(QStringLiteral("Archiválás"), "btnArchivalas",
                               QStringLiteral("Az előkészített dokumentumok achiválása..."),
                               QRect(124, 290, 110, 28));
    btnE = makeButton(QStringLiteral("E"), "btnE",
                      QStringLiteral("Az előkészítö könyvtár megnyítása..."), QRect(244, 290, 28, 28));
    btnA = makeButton(QStringLiteral("A"), "btnA", QStringLiteral("Az archiv köbyvtár megnyítása..."),
                      QRect(276, 290, 28, 28));
    btnKilepes = makeButton(QStringLiteral("Kilépés"), "btnKilepes",
                            QStringLiteral("Kilépés az e-Archiválásból..."), QRect(645, 290, 110, 28));
    btnE->setEnabled(false);
    btnA->setEnabled(false);
    sbtnUgras = new QToolButton(this);
    sbtnUgras->setObjectName(QStringLiteral("sbtnUgras"));
    sbtnUgras->setText(QStringLiteral("e"));
    sbtnUgras->setToolTip(btnA->toolTip());
    sbtnUgras->setAutoRaise(true);
    sbtnUgras->setGeometry(308, 290, 20, 28);
    sbtnUgras->setVisible(false);

    gbAthelyezes = new QGroupBox(QStringLiteral(" Türelmet kérek, dolgozom... "), this);
    gbAthelyezes->setObjectName(QStringLiteral("gbAthelyezes"));
    gbAthelyezes->setStyleSheet(QStringLiteral("QGroupBox { color: red; font-weight: bold; }"));
    gbAthelyezes->setGeometry(336, 280, 300, 44);
    auto* gbLayout = new QVBoxLayout(gbAthelyezes);
    gbLayout->setContentsMargins(6, 2, 6, 4);
    pgAthelyezes = new QProgressBar(gbAthelyezes);
    pgAthelyezes->setObjectName(QStringLiteral("pgAthelyezes"));
    pgAthelyezes->setTextVisible(false);
    gbLayout->addWidget(pgAthelyezes);
    gbAthelyezes->setVisible(false);

    pgInfoPage = new QTabWidget(this);
    pgInfoPage->setObjectName(QStringLiteral("pgInfoPage"));
    pgInfoPage->setGeometry(8, 330, 747, 270);
    txNews = new TextControl(pgInfoPage);
    txNews->setObjectName(QStringLiteral("txNews"));
    txNews->setReadOnly(true);
    // The window's font was set to bold above and child widgets inherit it. Setting the
    // application font here keeps the guide's text in normal weight.
    txNews->setFont(QApplication::font());
    pgInfoPage->addTab(txNews, QStringLiteral("Fontos tudnivalók"));

    // Only turns the register into a PDF; never shown.
    txeArchive = new TextControl(this);
    txeArchive->setObjectName(QStringLiteral("txeArchive"));
    txeArchive->setGeometry(-2000, -2000, 100, 100);
    txeArchive->setVisible(false);

    connect(btnAthelyez, &QPushButton::clicked, this, [this] { btnAthelyezClick(); });
    connect(btnArchivalas, &QPushButton::clicked, this, [this] { btnArchivalasClick(); });
    connect(btnKilepes, &QPushButton::clicked, this, [this] { btnKilepesClick(); });
    connect(btnE, &QPushButton::clicked, this, [this] { btnEClick(); });
    connect(btnA, &QPushButton::clicked, this, [this] { btnAClick(); });
    connect(sbtnUgras, &QToolButton::clicked, this, [this] { sbtnUgrasClick(); });
    // Clicks and key releases share one handler, so moving through the rows with the arrow keys
    // also refreshes m_state and the two folder buttons.
    connect(grdOpen, &DbGrid::CellClick, this, [this] { grdOpenCellClick(); });
    connect(grdOpen, &DbGrid::KeyUp, this, [this] { grdOpenCellClick(); });
}

void TfrmEArchive::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Runs at every show: reopens the tables, filters the dossier list, returns to the dossier used
// last and loads the guide. A table error is shown but does not stop the rest, so the window still
// opens and the grid handler then leaves the folder buttons disabled if no row can be read.
void TfrmEArchive::FormShow()
{
    try {
        dm->tblPartner->close();
        Tdm::OpenTable(dm->tblPartner, QStringLiteral("Data\\partner.dbf"),
                       QStringLiteral("Data\\partner.mdx"), QStringLiteral("partner"));
        Tdm::OpenTable(dm->tblCeg, QStringLiteral("Data\\ceg.dbf"));
        dm->tblCeg->first();
        if (!dm->tblCeg->eof()) {
            // Filled only when ceg.dbf has a row. The chamber ID read with the names is kept in a
            // member because archive() prints it in the register.
            StampAuditorName = field(dm->tblCeg, "KV_NEV") + QStringLiteral(" (könyvvizsgáló neve)");
            StampCoworkerName = field(dm->tblCeg, "KO_NEV") + QStringLiteral(" (közremüködő neve)");
            m_auditorChamberId = field(dm->tblCeg, "KV_KAMARA");
        }
        Tdm::OpenTable(dm->tblModszer, QStringLiteral("Data\\modszer.dbf"));
        Tdm::OpenTable(dm->tblStatus, QStringLiteral("Data\\status.dbf"));
        Tdm::OpenTable(dm->tblSave, QStringLiteral("Data\\save.dbf"), QStringLiteral("Data\\save.mdx"),
                       QStringLiteral("SAVE_1"));
        dm->tblSave->setFilter(DossierRegister::kFilterListed);
        dm->tblSave->setFiltered(true);
        dm->tblSave->first();
        // Walks the filtered list to the first row with the remembered ID. Only the ID is
        // compared, so with several periods of one client the first of them is selected. If the ID
        // is no longer listed, the cursor goes back from the end to the last row.
        if (!EArchiveLastDossierId.isEmpty()) {
            while (!dm->tblSave->eof() && field(dm->tblSave, "ID") != EArchiveLastDossierId)
                dm->tblSave->next();
            if (dm->tblSave->eof())
                dm->tblSave->last();
        }
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromUtf8(e.what()), this);
    }

    // The guide is installed with the program; without it the page stays empty.
    txNews->document()->clear();
    const QString guide = AppPaths::path(kGuide);
    if (QFileInfo(guide).isFile()) {
        try {
            txNews->LoadDocument(guide, WordDocumentFormat);
        } catch (const std::exception&) {
            // A load that fails halfway may leave part of the text in the control, so it is
            // cleared again. The guide is optional and its failure brings no message.
            txNews->document()->clear();
        }
    }
    grdOpen->setFocus();
    grdOpenCellClick();
}

// Builds the dossier's whole state from the current row and returns false when there is none. The
// state is assembled in a local and assigned at the end, so a false result leaves the previous
// m_state in place. The folder name joins four fields: ID 17, TOL a, IG b and MODSZER 2 give
// Data\Save\17_a_b_2.
bool TfrmEArchive::readSelectedRow()
{
    DbfTable* t = dm ? dm->tblSave : nullptr;
    // A cursor on the last row stands at the end as well: the row number tells.
    if (!t || !t->active() || t->isEmpty() || t->recNo() == 0)
        return false;
    DossierState s;
    s.id = field(t, "ID");
    s.from = field(t, "TOL");
    s.to = field(t, "IG");
    s.methodCode = field(t, "MODSZER");
    s.balanceDate = t->fieldByName(QStringLiteral("FORDNAP")).asString();
    s.clientName = DossierRegister::ClientName(s.id);
    s.dossierFolder = AppPaths::path(QStringLiteral("Data\\Save\\") + s.id + '_' + s.from + '_' +
                                     s.to + '_' + s.methodCode);
    // The documents folder the dossier got when it was made, "/" and all.
    s.documentsFolder = DossierRegister::DocumentsFolderFor(s.id, s.clientName, s.from, s.to);
    s.eArchiveFolder = s.documentsFolder + QStringLiteral("/eArchive");
    m_state = s;
    return true;
}

// Stores the ID that FormShow looks for at the next opening. With no valid row the earlier value
// stays.
void TfrmEArchive::rememberSelectedRow()
{
    if (dm && dm->tblSave->active() && !dm->tblSave->isEmpty() && dm->tblSave->recNo() > 0)
        EArchiveLastDossierId = field(dm->tblSave, "ID");
}

// Both buttons start disabled, so a row that cannot be read leaves nothing to open. "E" needs the
// prepared folder, while "A" also needs at least one subfolder in it, since each archiving run
// writes into a subfolder of its own.
void TfrmEArchive::grdOpenCellClick()
{
    btnE->setEnabled(false);
    btnA->setEnabled(false);
    if (!readSelectedRow())
        return;
    if (QFileInfo(m_state.eArchiveFolder).isDir()) {
        btnE->setEnabled(true);
        btnA->setEnabled(!ListFolder(m_state.eArchiveFolder, QStringLiteral("*"), true, false).isEmpty());
    }
}

// The enabled state of btnKilepes doubles as the busy flag: closeEvent and keyPressEvent read it
// to refuse leaving during a run. Enabling that button anywhere else would let the window close
// under a running archive() call.
void TfrmEArchive::setWorking(bool working)
{
    btnAthelyez->setEnabled(!working);
    btnArchivalas->setEnabled(!working);
    btnKilepes->setEnabled(!working);
    gbAthelyezes->setVisible(working);
    if (working)
        pgAthelyezes->setValue(0);
}

void TfrmEArchive::btnAthelyezClick()
{
    if (!readSelectedRow())
        return;
    try {
        prepare();
    } catch (const std::exception& e) {
        // prepare() shows the progress box and may leave by an exception before hiding it, for
        // instance when the dossier folder is missing.
        gbAthelyezes->setVisible(false);
        Dialogs::error(QString::fromUtf8(e.what()), this);
        return;
    }
    btnE->setEnabled(true);
    Dialogs::information(kPrepared, this);
}

// The order matters. Old files go first, so nothing from an earlier preparation is archived. The
// left-out masks run between the two copies, so they strip only what came from the dossier folder,
// and a *.dbf in the documents folder is kept. The renames come last because they look files up by
// their original names.
void TfrmEArchive::prepare()
{
    // A copy, because the event processing inside CopyFilesByMask can deliver a grid click that
    // replaces m_state in the middle of the work.
    const DossierState row = m_state;
    const QString eArchive = row.eArchiveFolder;
    QDir().mkpath(eArchive);
    pgAthelyezes->setValue(0);
    gbAthelyezes->setVisible(true);
    DeleteFolderFiles(eArchive);
    CopyFilesByMask(row.dossierFolder, eArchive, QStringLiteral("*.*"), pgAthelyezes);
    for (const char* mask : kLeftOutMasks)
        DeleteFilesByMask(eArchive, QString::fromLatin1(mask));
    gbAthelyezes->setVisible(false);
    CopyFilesByMask(row.documentsFolder, eArchive, QStringLiteral("*.*"), pgAthelyezes);
    renameTextDocuments(row);
    renameAttachmentCopies(row);
}

// Text documents take their caption in the table of contents as their name.
void TfrmEArchive::renameTextDocuments(const DossierState& row)
{
    const QList<TreeRow> rows = ReadTreeRows(row.dossierFolder);
    const QString eArchive = row.eArchiveFolder;
    // The list is taken before the loop starts, so a file that has just been renamed is not
    // visited again under its new name. A file without a matching row, or whose row has an empty
    // caption, keeps its name.
    for (const QString& name : ListFolder(eArchive, QStringLiteral("*.doc"), false, true)) {
        for (const TreeRow& r : rows) {
            if (r.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
                if (!r.text.isEmpty())
                    RenameQuietly(eArchive, name, ToFileNameText(r.text + QStringLiteral(".doc")));
                break;
            }
        }
    }
}

// An attachment copy takes its document's reference code in front of its name. Every
// document owns a whole hundred of IDs and its attachments follow it there, so the
// document is the row of the attachment's first three digits and "00".
void TfrmEArchive::renameAttachmentCopies(const DossierState& row)
{
    const QList<TreeRow> tree = ReadTreeRows(row.dossierFolder);
    const QList<QPair<QString, QString>> attachments = ReadAttachmentRows(row.dossierFolder);
    const QString eArchive = row.eArchiveFolder;
    for (const QString& name : ListFolder(eArchive, QStringLiteral("cs_*.*"), false, true)) {
        for (const auto& a : attachments) {
            if (a.second.compare(name.trimmed(), Qt::CaseInsensitive) != 0)
                continue;
            // Attachment ID 31204 gives "312" + "00" = 31200. If that row's reference is "B/3",
            // the file cs_x.pdf becomes B.3_cs_x.pdf. Without such a row the file keeps its name.
            const QString documentId = a.first.left(3) + QStringLiteral("00");
            for (const TreeRow& r : tree) {
                if (r.id == documentId) {
                    RenameQuietly(eArchive, name,
                                  ToFileNameText(r.shortRef) + QLatin1Char('_') + name);
                    break;
                }
            }
        }
    }
}

// Checks for the prepared folder, then asks for the password, and only then locks the buttons, so
// a refusal at either point needs no clean-up. Success alone sets m_lastArchiveFolder.
void TfrmEArchive::btnArchivalasClick()
{
    if (!readSelectedRow())
        return;
    if (!QFileInfo(m_state.eArchiveFolder).isDir()) {
        Dialogs::message(QStringLiteral("Információ"), kPrepareFirst, Dialogs::Icon::Warning,
                         QMessageBox::Ok, QMessageBox::NoButton, this);
        return;
    }
    QString password;
    if (!AskArchivePassword(password))
        return;
    // Taken once for the whole run: the folder name, both file names and the date printed in the
    // register come from this one moment and so agree with each other.
    const QDateTime when = Formats::now();

    setWorking(true);
    QString folder;
    // The exception is turned into text instead of being reported at once, so that the buttons are
    // unlocked on both paths before a message box opens.
    QString failure;
    try {
        folder = archive(password, when);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    setWorking(false);
    QApplication::processEvents();
    if (!failure.isEmpty()) {
        Dialogs::error(kArchiveFailed + QStringLiteral("\r\n\r\n") + failure, this);
        return;
    }
    m_lastArchiveFolder = folder;
    Dialogs::information(QStringLiteral("Az adatok archiválása sikeresen befejezödött\r\n\r\n"
                                        "az archivum a ") +
                             QDir::toNativeSeparators(folder) +
                             QStringLiteral(" könyvtárban található..."),
                         this);
    btnA->setEnabled(true);
}

// Writes the archive and its register into a new archive folder and marks the dossier
// archived. Returns the archive folder; throws with the message to show.
QString TfrmEArchive::archive(const QString& password, const QDateTime& when)
{
    // The grid stays usable while the archive is written; the run keeps the row it began
    // with whatever the user selects meanwhile.
    const DossierState row = m_state;
    const QString stamp = Formats::FileStamp(when);
    const QString eArchive = row.eArchiveFolder;
    // Each run gets its own subfolder named by its time stamp. Being a folder, it stays out of the
    // plain files that are packed and listed, so a later run does not pack earlier archives.
    const QString folder = eArchive + QLatin1Char('/') + stamp;

    const QString clientName = DossierRegister::ClientName(row.id);
    // Read through a table object of its own, which leaves the cursor of the shared dm->tblCeg
    // alone. The name stays empty when the table has no row.
    QString auditorName;
    {
        DbfTable ceg;
        ceg.setTableName(AppPaths::path(QStringLiteral("Data\\ceg.dbf")));
        ceg.open();
        ceg.first();
        if (!ceg.eof())
            auditorName = ceg.fieldByName(QStringLiteral("KV_NEV")).asString();
        ceg.close();
    }

    // Shared by both files so that they can be paired by name. ID 17, client "A/B", balance date d
    // and stamp s give "_17_A_B_d_s", with the prefix and the extension added below.
    const QString namePart = QLatin1Char('_') + row.id + QLatin1Char('_') +
                             NamePart(clientName) + QLatin1Char('_') + row.balanceDate +
                             QLatin1Char('_') + stamp;
    QString archiveName = QStringLiteral("KestroArchiv26") + namePart + QStringLiteral(".7z");
    QString registerName = QStringLiteral("KestroArchiv26 Jegyzék") + namePart + QStringLiteral(".pdf");
    archiveName.remove(QLatin1Char('"'));
    registerName.remove(QLatin1Char('"'));
    const QString archivePath = folder + QLatin1Char('/') + archiveName;

    // Noted before mkpath, which also succeeds for an existing folder. The clean-up below then
    // removes only a folder made by this run, and since rmdir refuses a folder with content, a
    // partly written archive is not deleted.
    const bool folderIsNew = !QFileInfo::exists(folder);
    if (!QDir().mkpath(folder))
        throw std::runtime_error(
            (QStringLiteral("A könyvtár nem hozható létre: ") + QDir::toNativeSeparators(folder))
                .toStdString());
    auto dropEmptyFolder = [&] {
        if (folderIsNew)
            QDir().rmdir(folder);
    };

    // Only the plain files of the prepared folder; the earlier archive folders stay out.
    SevenZip zip(this);
    connect(&zip, &SevenZip::OnPreProgress, this, [this](qint64 total) {
        if (total > 0) {
            // QProgressBar counts in int, while the total is a 64-bit byte count. A total of
            // 5,000,000,000 gives 2 + 1 = 3 bytes per step and a maximum of 1,666,666,666. Totals
            // below INT_MAX get the scale 1. The scale is kept as a property of the bar for the
            // progress handler.
            const qint64 scale = total / INT_MAX + 1;
            pgAthelyezes->setProperty("scale", scale);
            pgAthelyezes->setRange(0, int(total / scale));
        }
    });
    connect(&zip, &SevenZip::OnProgress, this, [this](const QString&, qint64 position) {
        // The property is missing until a positive total has been reported and then reads as 0.
        // The lower limit of 1 prevents a division by zero, and the cap in the next line keeps the
        // value within the bar's range.
        const qint64 scale = std::max<qint64>(1, pgAthelyezes->property("scale").toLongLong());
        pgAthelyezes->setValue(int(std::min<qint64>(position / scale, pgAthelyezes->maximum())));
        QApplication::processEvents();
    });
    zip.SZFileName = archivePath;
    zip.Password = password;
    zip.PasswordOnStdin = true;
    zip.AddOptions = SevenZip::AddStoreOnlyFilename;
    zip.LZMACompressStrength = SevenZip::CompressStrength::ULTRA;
    zip.LZMACompressType = SevenZip::CompressType::PPMD;
    zip.AddRootDir = eArchive;
    zip.Files = {eArchive + QStringLiteral("/*.*")};
    if (!zip.add()) {
        dropEmptyFolder();
        throw std::runtime_error(zip.errText().toStdString());
    }
    QApplication::processEvents();

    // Must come after add() has finished, because the register prints this digest as proof of the
    // finished file. Anything that rewrites the archive afterwards would make the printed value
    // wrong.
    const QString digest = Sha512HexOfFile(archivePath);
    // Files only, so the stamp folders do not appear. Nothing here writes into eArchive itself
    // between packing and listing, and the register goes into the subfolder, so it is not in its
    // own list.
    const QStringList documents = ListFolder(eArchive, QStringLiteral("*.*"), false, true);

    const QString tab = QStringLiteral("\t");
    QStringList lines;
    lines << QString() << tab.repeated(3) + QStringLiteral("    Archiválási jegyzék ")
          << tab.repeated(2) + QStringLiteral("             készült: ") +
                 when.toString(QStringLiteral("yyyy.MM.dd. hh:mm:ss"))
          << QString() << QString() << QStringLiteral("ügyfél neve: ") + clientName << QString()
          << QStringLiteral("időszak: ") + row.from + QLatin1Char('-') + row.to +
                 tab.repeated(4) + QStringLiteral("fordulónap: ") + row.balanceDate
          << QString()
          << QStringLiteral("készítette: (") + m_auditorChamberId + QStringLiteral(") ") + auditorName
          << QString()
          << QStringLiteral("Az KestroArchív fájl, a fenti ügyfél azon dokumentumait tartalmazza, "
                            "amelyeket az „Kestro")
          << QStringLiteral("Könyvvizsgálói tevékenység„ dokumentálását segítő szoftver” "
                            "alkalmazása során")
          << QString() << QStringLiteral("  - megtekintett, szerkesztett, (szöveges dokumentumok)")
          << QStringLiteral("  - pdf. formában nyomtatott, (számszaki dokumentumok), vagy")
          << QStringLiteral("  - valamelyik dokumentumhoz, áthelyezéssel csatolt,")
          << QStringLiteral("  - továbbá, a jelen Archiválási jegyzéket")
          << QStringLiteral("  - opcióként, tartalmazhatja az Kestro szoftver teljes, vagy "
                            "részleges tartalomjegyzékét.")
          << QString() << QStringLiteral("Figyelem!")
          << QStringLiteral("A könyvvizsgáló feladata és kötelezettsége 8 évig megőrizni, minden "
                            "lezárt dossziéról készített")
          << QStringLiteral("  - KestroArchiv mappát és a jelen Archiválási jegyzéket,")
          << QStringLiteral("  - az archiváláskor alkalmazott jelszót!") << QString()
          << QStringLiteral("Az archiválás nem helyettesíti a külső, biztonsági mentést!") << QString()
          << QStringLiteral("Az archiválás dátumának hivatalos bizonyítéka, a könyvvizsgáló által "
                            "készített alábbi,")
          << QStringLiteral("elektronikus aláírás:");
    // Leaves blank room under the signature heading before the file details begin.
    for (int i = 0; i < 8; ++i)
        lines << QString();
    // A SHA-512 digest is 128 hexadecimal characters, printed here as a line of 80 and a line of
    // 48. To check a file, the two lines have to be joined again.
    lines << QStringLiteral("Archív fájl megnevezése:") << archiveName << QString()
          << QStringLiteral("Az archív fájl, ezen az útvonalon található:")
          << QDir::toNativeSeparators(folder) << QString()
          << QStringLiteral("az archív fájl SHA-512 lenyomata:") << digest.left(80) << digest.mid(80)
          << QString() << QStringLiteral("Az archív fájlban szereplő dokumentumok:")
          << QString(40, QLatin1Char('-'));
    lines << documents;

    // A fixed-pitch face: the digest must come out of the PDF as the characters it is, and
    // proportional faces join "ff" or "fi" into one ligature glyph. Small enough for the
    // digest's first 80 characters to stay on one line.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(9);
    txeArchive->document()->setDefaultFont(font);
    txeArchive->document()->setPlainText(lines.join(QLatin1Char('\n')));
    QPageLayout page = txeArchive->pageLayout();
    page.setMargins(QMarginsF(15, 15, 15, 15));
    TextPages(*txeArchive->document(), page).writePdf(folder + QLatin1Char('/') + registerName);

    // Archived only once the register stands beside the archive.
    DbfTable* save = dm->tblSave;
    // The shared table may have been closed, and locate and edit need it open.
    if (!save->active())
        Tdm::OpenTable(save, QStringLiteral("Data\\save.dbf"), QStringLiteral("Data\\save.mdx"),
                       QStringLiteral("SAVE_1"));
    // Searches by all four key fields of the row the run began with, because the grid's cursor may
    // have moved meanwhile and an ID alone can belong to several dossiers. If the row is not
    // found, the exception reports a failure although the archive and register files stay on disk.
    if (!save->locate(QStringList{QStringLiteral("ID"), QStringLiteral("TOL"), QStringLiteral("IG"),
                                  QStringLiteral("MODSZER")},
                      QVariantList{row.id, row.from, row.to, row.methodCode}))
        throw std::runtime_error("A dosszié nem található a nyilvántartásban.");
    // The edit goes to the row locate has just moved to, so nothing that can move the cursor may
    // be put between the search and post().
    save->edit();
    save->fieldByName(QStringLiteral("STATUS")).setAsString(QStringLiteral("5"));
    save->post();
    return folder;
}

// Ignores an empty or vanished folder silently. Callers can pass the result of NewestSubfolder
// without checking it.
void TfrmEArchive::openFolder(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    DesktopApps::open(QUrl::fromLocalFile(folder));
}

void TfrmEArchive::btnEClick()
{
    if (readSelectedRow())
        openFolder(m_state.eArchiveFolder);
}

// Uses m_state as last filled, without reading the row again. The button is enabled only after a
// successful readSelectedRow, so a state is there by then.
void TfrmEArchive::btnAClick()
{
    openFolder(NewestSubfolder(m_state.eArchiveFolder, QStringLiteral("*")));
}

void TfrmEArchive::sbtnUgrasClick()
{
    // The folder carries no double quotes to keep, so this is the "E" button's way.
    btnEClick();
}

void TfrmEArchive::btnKilepesClick()
{
    rememberSelectedRow();
    accept();
}

// Progress handling processes events, so a click on the close box can arrive while archive() is
// still on the call stack. It is refused as long as the busy flag is set.
void TfrmEArchive::closeEvent(QCloseEvent* event)
{
    if (!btnKilepes->isEnabled()) {
        event->ignore();
        return;
    }
    rememberSelectedRow();
    QDialog::closeEvent(event);
}

void TfrmEArchive::keyPressEvent(QKeyEvent* event)
{
    // Alt+F1 is not taken for help and goes on to the base class.
    if (event->key() == Qt::Key_F1 && !(event->modifiers() & Qt::AltModifier)) {
        OpenUserGuide(this);
        return;
    }
    // Handled here and not by QDialog, whose own Escape would reject the window even during a run.
    // While busy the key is swallowed, and otherwise the selected dossier is remembered first.
    if (event->key() == Qt::Key_Escape) {
        // Escape leaves like the close box.
        if (btnKilepes->isEnabled()) {
            rememberSelectedRow();
            reject();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

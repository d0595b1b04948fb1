// The transfer of selected documents between the main machine and a workstation: the
// export of the ticked documents into a transfer archive (a folder, or the chamber's
// folder on the maker's server) and the import of such an archive into this machine's
// Data folder.
#include "uMain.h"

#include "continuity/TransferArchive.h"
#include "continuity/Unit1.h"
#include "continuity/uExpImpProg.h"
#include "continuity/uImportType.h"
#include "core/AppPaths.h"
#include "core/DossierRegister.h"
#include "core/Formats.h"
#include "core/SharedRoutines.h"
#include "core/uDM.h"
#include "platform/archive/SevenZip.h"
#include "platform/archive/SevenZipErrors.h"
#include "platform/ftp/ServiceFtp.h"
#include "platform/shell/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

// Milliseconds between two looks at a running transfer in waitForTransfer, and also the pause
// after the export's last disconnect. It is a plain global rather than a constant, so the pace can
// be changed at run time; a larger value makes the bar move in coarser steps and delays noticing
// the end by up to one interval.
int TransferPollMs = 1000;

namespace {

using TransferArchive::ArchiveName;

const QString kNothingTicked = QStringLiteral(
    "Exportálás céljára jelölje be a tartalomjegyzékben azokat a fejezeteket> dokumentumokat, "
    "csatolt dokumentumokat, amelyekkel a másik gépen fog dolgozni!");
const QString kExportNotice = QStringLiteral(
    "Fontos tudnivalók: Dosszié export\r\n\r\n"
    "Az exportálás a tartalomjegyzékben megjelölt dokumentumokból, illetve "
    "dokumentumcsoportokból készít adatállományt, amellyel egy másik gépen lehet tovább "
    "dolgozni.\r\n\r\n"
    "Az adatállomány külső adathordozóra (egy kiválasztott mappába), vagy a tárterületre "
    "(felhőbe) kerül.\r\n\r\n"
    "A főgép munkahelyre, vagy egy másik főgépre exportál, ahol a könyvvizsgáló, vagy a "
    "könyvvizsgáló kamarai azonosítójával dolgozó munkatárs dolgozik.\r\n\r\n"
    "A munkahely a főgépre exportál vissza, abba a dossziéba, amelyből a dokumentumok "
    "származnak.\r\n\r\n"
    "Az exportálás elött, le kell zárni az aktuális dossziét.\r\n\r\n"
    "A dosszié mentése automatikusan megtörténik.\r\n\r\n"
    "Indulhat a folyamat ?");
// Opening sentence of the export errors. The cause is appended after a blank line, either the
// disk-full hint or the archive's own error text.
const QString kExportFailed =
    QStringLiteral("A dosszié, kiválasztott dokumentumainak exportálása nem sikerült !!!");
// Opening sentence of the import errors, used when the archive cannot be listed and again when
// unpacking or moving in fails. The cause follows after a blank line.
const QString kImportFailed =
    QStringLiteral("A dosszié, kiválasztott dokumentumainak importálása nem sikerült !!!");
// Shown both when the chamber's folder cannot be entered and when the upload itself breaks off, so
// the text alone does not tell the two apart.
const QString kUploadFailed = QStringLiteral("Az archivum feltöltése, a felhőbe sajnos nem sikerült...");
// Covers three cases of the server import: the folder cannot be entered, it holds no pending
// entry, or the entry was exported by the same kind of machine that now wants to import.
const QString kNothingToDownload =
    QStringLiteral("A tárterületen (felhőben), nem található letölthető import adat...");

// The bar of the transfer progress window, created when a test or an early command
// needs it before start-up made it.
TfrmExpImpProgress* progressWindow(QWidget* owner)
{
    // The window is created once and kept in the shared pointer. Later calls get the same window
    // whatever owner they pass, so the first owner stays its parent.
    if (!frmExpImpProgress)
        frmExpImpProgress = new TfrmExpImpProgress(owner);
    return frmExpImpProgress;
}

// Shows the progress window with a caption for the life of the object; the hourglass
// while an archive is packed or unpacked. Every way out hides both again.
class ProgressShown
{
public:
    ProgressShown(QWidget* owner, const QString& caption) : m_window(progressWindow(owner))
    {
        // The window is shared by consecutive runs, so caption, minimum and value are set afresh
        // each time. The maximum is left to the caller, who knows what is being measured.
        m_window->setWindowTitle(caption);
        m_window->pbTurelem->setMinimum(0);
        m_window->pbTurelem->setValue(0);
        m_window->show();
        // Lets the window paint before the caller starts work that blocks the event loop;
        // otherwise it could stay blank for the whole packing.
        QCoreApplication::processEvents();
    }
    ~ProgressShown()
    {
        // Early returns leave the hourglass to this call. It does nothing if the caller has
        // already switched it off, so an explicit setBusy(false) before a message box does no
        // harm.
        setBusy(false);
        m_window->hide();
    }
    void setBusy(bool on)
    {
        // Qt keeps override cursors on a stack, so each set needs exactly one restore. Ignoring a
        // repeated state keeps them paired: on, on, off sets once and restores once.
        if (on == m_busy)
            return;
        m_busy = on;
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
    QProgressBar* bar() const { return m_window->pbTurelem; }
    TfrmExpImpProgress* window() const { return m_window; }
    // Jumps to the end, because the last poll or progress signal need not have landed exactly on
    // the maximum.
    void fill() { bar()->setValue(bar()->maximum()); }

private:
    // Not owned: the destructor only hides the window, which lives on in frmExpImpProgress for the
    // next run.
    TfrmExpImpProgress* m_window;
    bool m_busy = false;
};

// Must be called before the archive starts working, or its first signal is lost. The archive
// object is also the context of both connections, so they end with it and a local SevenZip leaves
// nothing connected behind.
void attachProgress(SevenZip& zip)
{
    QObject::connect(&zip, &SevenZip::OnPreProgress, &zip, [](qint64 total) { ExpImpPreProgress(total); });
    QObject::connect(&zip, &SevenZip::OnProgress, &zip,
                     [](const QString&, qint64 position) { ExpImpProgress(position); });
}

// The installation's server account, put into the shared strings right before it is used.
std::unique_ptr<FtpClient> connectInstallationServer()
{
    // Asked for anew at each connection, so the export, the download and the later deletion each
    // use the account as it stands at that moment. The shared host, user and password strings are
    // overwritten every time.
    const FtpSettings account = ServiceFtpServer();
    FtpHost = account.host;
    FtpUser = account.user;
    FtpPassword = account.password;
    return ConnectServiceFtp(account);
}

// Into the chamber's folder on the server, making the folders that are missing. False
// when the folder cannot be reached (no connection, or it cannot be made).
bool enterChamberFolder(FtpClient& ftp, const QString& chamberId)
{
    const QString folder = TransferArchive::kServerFolder + chamberId;
    // The usual case is one step: the folder already exists and is entered by its full path. Only
    // when that fails does the walk from the root begin.
    if (ftp.changeRemoteDir(folder))
        return true;
    if (!ftp.changeRemoteDir(QStringLiteral("/")))
        return false;
    // Walks down one name at a time, since each change is relative to the folder just entered.
    // With a base of "/x/" and the id 123456 the parts are "x" and "123456": each is tried first,
    // and created only if it cannot be entered.
    for (const QString& part : folder.split('/', Qt::SkipEmptyParts)) {
        if (ftp.changeRemoteDir(part))
            continue;
        // The result of the creation is not looked at; the change into the folder right after it
        // decides, which also covers a folder that came into being in the meantime.
        ftp.createRemoteDir(part);
        if (!ftp.changeRemoteDir(part))
            return false;
    }
    return true;
}

// The pending archive of the folder: the first entry that does not begin with ".".
QString pendingEntry(FtpClient& ftp)
{
    // The loop has no upper bound because an empty name marks the end of the listing. With the
    // entries ".", ".." and "a.7z" the first two are skipped and "a.7z" is returned; with only the
    // first two the result is empty, which callers read as nothing pending.
    for (int i = 0;; ++i) {
        const QString name = ftp.listEntry(i);
        if (name.isEmpty())
            return {};
        if (!name.startsWith('.'))
            return name;
    }
}

// Polls the running transfer into the bar until it ended; true when it succeeded.
bool waitForTransfer(FtpClient& ftp, QProgressBar* bar, bool upload)
{
    // The start of the transfer belongs to the caller, who must also have set the bar's maximum to
    // the size in bytes. The loop ends on success and failure alike, so only asyncSuccess tells
    // them apart.
    while (!ftp.asyncFinished()) {
        const qint64 done = upload ? ftp.asyncBytesSent() : ftp.asyncBytesReceived();
        // The byte count is 64 bits wide and the bar takes an int. Capping it at the maximum first
        // keeps the conversion in range: 3,000,000,000 bytes done against a maximum of INT_MAX
        // sets INT_MAX.
        bar->setValue(int(std::min<qint64>(done, bar->maximum())));
        FtpClient::sleepMs(TransferPollMs);
    }
    return ftp.asyncSuccess();
}

QString readChamberId()
{
    // Reads the first record only and closes the table again before returning. An empty table
    // gives an empty id, which the callers then refuse or find unequal to the archive's id.
    Tdm::OpenTable(dm->tblCeg, QStringLiteral("Data\\ceg.dbf"));
    dm->tblCeg->first();
    const QString id = dm->tblCeg->eof()
                           ? QString()
                           : dm->tblCeg->fieldByName(QStringLiteral("KV_KAMARA")).asString().trimmed();
    dm->tblCeg->close();
    return id;
}

// The chamber id names the archive and the server folder: anything but six digits would
// make another name or another folder of it.
QString chamberIdRefusedText(const QString& chamberId, const QString& what)
{
    // The second argument is the action that is refused, worded to fit in front of "nem
    // lehetséges", so export and server import share one text.
    return QStringLiteral("A könyvvizsgáló kamarai azonosítója (\"%1\") nem hat számjegyből áll, "
                          "%2 nem lehetséges.\r\n\r\nKérem, javítsa a Törzsadatok ablakban a "
                          "könyvvizsgáló \"Kamarai azonosítója:\" adatát!")
        .arg(chamberId, what);
}

QString malformedNameText(const QString& name)
{
    return QStringLiteral("A fájl neve nem egy dosszié export archívum neve:\r\n\r\n%1\r\n\r\n"
                          "Az importálás nem lehetséges.")
        .arg(name);
}

// The listed dossier of the register (HOL_VAN "N") with the archive's key.
std::optional<DossierRegister::RegisterRow> listedDossier(const ArchiveName& n)
{
    // All four parts of the key must agree, as one client can have several dossiers that differ
    // only in period or method. The first match is returned as a copy; rows with another location
    // do not count.
    for (const DossierRegister::RegisterRow& r : DossierRegister::AllRows())
        if (r.location == QLatin1String("N") && r.id == n.id && r.from == n.from &&
            r.to == n.to && r.methodCode == n.methodCode)
            return r;
    return std::nullopt;
}

QString importSummary(const QString& clientName, const ArchiveName& n, const QString& created,
                      const QString& closing)
{
    // Used for two questions, before the download and before the import itself; only the time and
    // the closing sentence differ. The leading blanks in the labels line the colons up roughly
    // under each other.
    return QStringLiteral("Az import adatok fontosabb jellemzői:\r\n\r\n     a partner megnevezése: ") +
           clientName + QStringLiteral("\r\n\r\n") + QStringLiteral(" a könyvvizsgálati módszer: ") +
           MethodName(n.methodCode) + QStringLiteral("\r\n\r\n") +
           QStringLiteral("                               időszak: ") + n.from +
           QStringLiteral(" - ") + n.to + QStringLiteral("\r\n\r\n") +
           QStringLiteral("                  a készítés ideje: ") + created +
           QStringLiteral("\r\n\r\n") + closing;
}

} // namespace

// ---------------------------------------------------------------- connecting

void TfrmMain::BuildTransferControls()
{
    // The button and the menu item of each direction lead to the same slot, so both ways run
    // identical checks. To be called once per window: these are plain connections, and a second
    // call would run every click twice.
    btnImport->setEnabled(true);
    btnExport->setEnabled(true);
    Dokumentumokexportja1->setEnabled(true);
    Dokumentumokimportja1->setEnabled(true);
    connect(btnExport, &QToolButton::clicked, this, &TfrmMain::btnExportClick);
    connect(btnImport, &QToolButton::clicked, this, &TfrmMain::btnImportClick);
    connect(Dokumentumokexportja1, &QAction::triggered, this, &TfrmMain::btnExportClick);
    connect(Dokumentumokimportja1, &QAction::triggered, this, &TfrmMain::btnImportClick);
}

// ---------------------------------------------------------------- export

void TfrmMain::btnExportClick()
{
    // 1. Something must be ticked.
    const int checkedCount = CountCheckedNodes();
    // The count is taken before any question is asked and is used again later for the length of
    // the progress bar. A chapter that is only partly ticked does not count, but its ticked
    // documents do, so zero really means nothing to export.
    if (checkedCount == 0) {
        Dialogs::warning(kNothingTicked, this);
        return;
    }
    // 2. The open document is written back first.
    if (DossierOpen()) {
        // Asked only while a dossier is open. Anything but Yes leaves before the document is
        // written back, so a refusal changes nothing.
        if (Dialogs::confirmCancel(kExportNotice, this) != QMessageBox::Yes)
            return;
        leaveOpenDocument();
    }
    // 3.
    HideWorkArea();
    btnTreeSaveClick();

    // 4.
    if (!frmExportTipusa)
        frmExportTipusa = new TfrmExportTipusa(this);
    // Closing the dialog in any other way than accepting it must not leave an earlier choice in
    // force, as TransferKind is shared with the import. "0" matches neither target, so the next
    // test ends the export.
    if (Dialogs::modal(frmExportTipusa) != QDialog::Accepted)
        TransferKind = QStringLiteral("0");
    if (TransferKind != QLatin1String("1") && TransferKind != QLatin1String("2"))
        return;
    // "1" means a folder and "2" the server, in the export and the import alike.
    const bool toServer = TransferKind == QLatin1String("2");

    // 5.
    const bool withAttachments =
        Dialogs::message(QStringLiteral("Kérdés"),
                         QStringLiteral("A csatolt dokumentumokat is exportálni kivánja ?"),
                         Dialogs::Icon::Question, QMessageBox::Yes | QMessageBox::No,
                         QMessageBox::No, this) == QMessageBox::Yes;

    // 6. From here on every way out hides the progress window again.
    ProgressShown progress(this, QStringLiteral(" Dosszié, kiválasztott dokumentumainak exportja..."));

    // 7. The chamber id goes into the archive's name and the server folder's name.
    const QString chamberId = readChamberId();
    // The dossier's key comes from the settings, not from the tree. It names the archive and later
    // also the dossier folder the members are taken from.
    const DossierRegister::SettingsKey key = DossierRegister::ReadSettingsKey();
    dm->tblKapcsol->close();
    // Checked before a folder is asked for or anything is written, since the id becomes part of
    // both the archive name and the server path.
    if (!TransferArchive::IsChamberId(chamberId)) {
        Dialogs::error(chamberIdRefusedText(chamberId, QStringLiteral("az exportálás")), this);
        return;
    }
    ArchiveName name;
    name.id = key.id;
    name.from = key.from;
    name.to = key.to;
    name.methodCode = key.methodCode;
    name.chamberId = chamberId;
    // The role tells the importing side who made the archive. A main machine writes "0" and
    // refuses "0" when it fetches from the server, so it never takes its own export back; a
    // workstation does the same with "1".
    name.role = InstallationRole == kRoleWorkstation ? QStringLiteral("1") : QStringLiteral("0");

    // 8.
    QString targetFolder;
    if (!toServer) {
        // The chooser is offered a start derived from the dossier's documents folder, but the user
        // may pick another place. Cancelling gives an empty path and ends the export with nothing
        // written.
        const QString start = DossierRegister::ChooserStartFolder(DossierRegister::DocumentsFolderFor(
            key.id, DossierRegister::ClientName(key.id), key.from, key.to));
        targetFolder = Dialogs::folder(QStringLiteral("Hova készüljön az exportálás ?"), start, this);
        if (targetFolder.isEmpty())
            return;
    } else {
        // Even a server export is first packed into a local file. The documents folder in use has
        // precedence; the one worked out from the key serves only when none is set, and mkpath
        // makes whichever was chosen if it does not exist.
        targetFolder = CurrentDocumentsFolder;
        if (targetFolder.isEmpty())
            targetFolder = DossierRegister::DocumentsFolderFor(
                key.id, DossierRegister::ClientName(key.id), key.from, key.to);
        QDir().mkpath(targetFolder);
    }

    // 9. A folder export's name carries the time; the server folder holds one archive.
    if (!toServer) {
        // The stamp is cut by position: characters 0 to 9 are the date, 11 and 12 the hour, 14 and
        // 15 the minute. The separators at 10 and 13 are dropped, so a change of the stamp's
        // layout must be followed here.
        const QString stamp = TransferArchive::ArchiveStamp(Formats::now());
        name.stampDate = stamp.left(10);
        name.stampHour = stamp.mid(11, 2);
        name.stampMinute = stamp.mid(14, 2);
    }
    const QString fileName = name.fileName();
    // The finished name is read back with the same parser the import uses. A key that yields a
    // name the other machine could not take apart is stopped here, before any packing.
    if (!TransferArchive::ParseName(fileName)) {
        Dialogs::error(QStringLiteral("A dosszié adataiból nem képezhető export archívum név: "
                                      "%1\r\n\r\nAz exportálás nem készíthető el.")
                           .arg(fileName),
                       this);
        return;
    }
    const QString archivePath = QDir(targetFolder).filePath(fileName);

    SevenZip zip;
    progress.setBusy(true);
    // Only a first length for the bar, set before the archive's progress signals are connected;
    // from then on they drive it through ExpImpPreProgress and ExpImpProgress.
    progress.bar()->setMaximum(checkedCount + 34);
    progress.bar()->setValue(0);
    attachProgress(zip);
    zip.SZFileName = archivePath;
    zip.Password = TransferArchive::kPassword;
    zip.LZMACompressType = SevenZip::CompressType::PPMD;
    zip.LZMACompressStrength = SevenZip::CompressStrength::ULTRA;
    zip.AddOptions = {};
    // The members are looked up relative to the Data folder, so this must be set before
    // ExportMembers, which is handed the same root.
    zip.AddRootDir = AppPaths::path(QStringLiteral("Data"));

    QList<TransferArchive::ExportNode> nodes;
    // Every dossier node goes into the list in tree order, ticked or not, with the tick as a flag.
    // Only the full check mark sets it: a partly ticked chapter is passed on as not ticked, while
    // its ticked documents carry their own flag.
    for (QTreeWidgetItemIterator it(vstTree); *it; ++it) {
        const DossierTreeNode* rec = NodeRecord(*it);
        if (!rec)
            continue;
        nodes.append({rec->ID, rec->TYPE, rec->NAME, NodeCheck(*it) == csCheckedNormal});
    }
    // The last argument is true on a main machine only, so the choice of members can depend on the
    // role as well as on the ticks and the answer about attachments.
    zip.Files = TransferArchive::ExportMembers(
        nodes, zip.AddRootDir,
        DossierFolder(key.id, key.from, key.to, key.methodCode), withAttachments,
        name.role == QLatin1String("0"));
    QCoreApplication::processEvents();

    // 10. Any failure stops the export: nothing goes to the server.
    if (!zip.add()) {
        // The hourglass and the progress window go before the message box opens, so that the box
        // is not shown under a wait cursor.
        progress.setBusy(false);
        progress.window()->hide();
        // A full disk is the one cause the user can cure by choosing another place, so it gets a
        // hint of its own; the rest show the archive's error text.
        if (zip.errCode() == SevenZipError::DiskFull)
            Dialogs::error(kExportFailed + QStringLiteral("\r\n\r\nLehetséges, hogy nincs elég hely az "
                                                          "exportálásra kiválasztott helyen..."),
                           this);
        else
            Dialogs::error(kExportFailed + QStringLiteral("\r\n\r\n") + zip.errText(), this);
        return;
    }
    progress.setBusy(false);

    // 11.
    if (!toServer) {
        progress.fill();
        Dialogs::information(
            QStringLiteral("A dosszié, kiválasztott dokumentumainak exportálása, sikeresen befejezödött..."),
            this);
        return;
    }

    // 12. Into the chamber's folder on the server.
    std::unique_ptr<FtpClient> ftp = connectInstallationServer();
    // The archive already lies in the local documents folder at this point and stays there,
    // whether the server can be reached or not.
    if (!enterChamberFolder(*ftp, chamberId)) {
        progress.window()->hide();
        Dialogs::error(kUploadFailed, this);
        ftp->disconnect();
        return;
    }
    // Looked up before the upload, because afterwards the new archive would be in the listing too
    // and the two could not be told apart.
    const QString pending = pendingEntry(*ftp);
    if (!pending.isEmpty()) {
        const QString otherRole = InstallationRole == kRoleWorkstation ? kRoleMain : kRoleWorkstation;
        const QString question =
            QStringLiteral("A tárterületen (felhőben), már van egy feltöltött export file (") + pending +
            QStringLiteral("), amit még a ") + otherRole + QStringLiteral(" nem töltött le.") +
            QStringLiteral("\r\n\r\n") +
            QStringLiteral("Ha a [Nem] gombot választja, akkor a tárterületre (felhőbe) feltöltött "
                           "export file változatlan formában megmarad, de az exportálási folyamat "
                           "leáll.") +
            QStringLiteral("\r\n\r\n") + QStringLiteral("Felülirjam ?");
        // With No, the server's archive is left untouched and the export ends. The freshly packed
        // local file is not removed.
        if (!Dialogs::confirm(question, this)) {
            ftp->disconnect();
            return;
        }
    }
    // The pending archive goes only once the new one is safely on the server.
    progress.bar()->setMinimum(0);
    // From here the bar counts bytes instead of archive progress. Sizes above INT_MAX are capped,
    // matching the cap in waitForTransfer.
    progress.bar()->setMaximum(int(std::min<qint64>(QFileInfo(archivePath).size(), INT_MAX)));
    progress.bar()->setValue(0);
    progress.window()->setWindowTitle(QStringLiteral("Az export adatok feltöltése, a felhőbe..."));
    ftp->startUpload(archivePath, fileName);
    const bool uploaded = waitForTransfer(*ftp, progress.bar(), true);
    progress.window()->hide();
    if (uploaded) {
        // A server export carries no time stamp, so a repeated export of the same dossier by the
        // same role has the very same name. The upload has then replaced the pending archive, and
        // deleting that name would remove the new one. Only an archive of another name is deleted.
        if (!pending.isEmpty() && pending != fileName)
            ftp->deleteRemoteFile(pending);
        progress.fill();
        Dialogs::information(
            QStringLiteral("Az archivum feltöltése, a felhőbe sikeresen befejezödött.\r\n\r\n"
                           "Figyelem! A következő export akkor lehetséges, ha a másik gépen az "
                           "importálást végrehajtotta!"),
            this);
    } else {
        // A broken-off upload must not be taken for an archive by the other machine.
        if (pending != fileName)
            ftp->deleteRemoteFile(fileName);
        Dialogs::error(kUploadFailed, this);
    }
    ftp->disconnect();
    FtpClient::sleepMs(TransferPollMs);
}

// ---------------------------------------------------------------- import

void TfrmMain::btnImportClick()
{
    // 1.
    if (!CloseDossierPrompt(QStringLiteral("A dosszié, kiválasztott dokumentumainak importálása elött, ")))
        return;
    // 2.
    HideWorkArea();
    // Read again at every import, so a correction made in the master data counts at once. Both
    // ways of importing compare the archive's chamber id with it.
    AuditorChamberId = readChamberId();

    // 3.
    if (!frmImportTipusa)
        frmImportTipusa = new TfrmImportTipusa(this);
    // As in the export, a cancelled dialog is turned into "0" so that no earlier choice is acted
    // on.
    if (Dialogs::modal(frmImportTipusa) != QDialog::Accepted)
        TransferKind = QStringLiteral("0");
    if (TransferKind != QLatin1String("1") && TransferKind != QLatin1String("2"))
        return;
    const bool fromServer = TransferKind == QLatin1String("2");
    const bool mainMachine = InstallationRole != kRoleWorkstation;

    QString archivePath;
    QString created;
    // Stays empty for an import from a folder, and that alone keeps the deletion at the end from
    // running there.
    QString serverName;   // the server's copy, deleted once the import succeeded
    std::optional<ArchiveName> name;

    if (!fromServer) {
        // 4.
        archivePath = Dialogs::openFile(QString(), QString(), QStringLiteral("Import adatok (*.7z)"), this);
        if (archivePath.isEmpty())
            return;
        const QString fileName = QFileInfo(archivePath).fileName();
        // The name is the only source of client, period, method, chamber id and role for the
        // checks below, so a renamed archive is refused here before it is opened.
        name = TransferArchive::ParseName(fileName);
        if (!name) {
            Dialogs::error(malformedNameText(fileName), this);
            return;
        }
        // A cloud export's name carries no time stamp; its characters at the stamp's places
        // would read "7z :", so the file's own time stands in for it.
        created = name->stampDate.isEmpty()
                      ? Formats::dateTimeToText(QFileInfo(archivePath).lastModified())
                      : name->stampDate + ' ' + name->stampHour + ':' + name->stampMinute;
    } else {
        // 5. The server's copy stays there until the import has succeeded.
        if (!TransferArchive::IsChamberId(AuditorChamberId)) {
            // The id becomes the folder name on the server, so it is checked before connecting.
            // The import from a folder needs no such test, because it only compares ids.
            Dialogs::error(chamberIdRefusedText(AuditorChamberId, QStringLiteral("az importálás a felhőből")),
                           this);
            return;
        }
        std::unique_ptr<FtpClient> ftp = connectInstallationServer();
        const bool entered = enterChamberFolder(*ftp, AuditorChamberId);
        // Failure to enter the folder and an empty folder both end as an empty name, and the user
        // gets the same message for them.
        const QString remote = entered ? pendingEntry(*ftp) : QString();
        if (remote.isEmpty()) {
            Dialogs::warning(kNothingToDownload, this);
            ftp->disconnect();
            return;
        }
        name = TransferArchive::ParseName(remote);
        if (!name) {
            Dialogs::error(malformedNameText(remote), this);
            ftp->disconnect();
            return;
        }
        // An archive of this machine's own role is its own export still waiting for the other
        // side. A main machine finding role "0" reports that there is nothing to download and
        // leaves the archive where it is.
        if (name->role == (mainMachine ? QLatin1String("0") : QLatin1String("1"))) {
            Dialogs::warning(kNothingToDownload, this);
            ftp->disconnect();
            return;
        }
        // The question before the download is built from the name and the server's file time
        // alone, so a refusal costs no transfer.
        const QString clientName = DossierRegister::ClientName(name->id);
        const QDateTime remoteTime = ftp->remoteTime(remote);
        if (Dialogs::message(QStringLiteral("Információ"),
                             importSummary(clientName, *name, Formats::dateTimeToText(remoteTime),
                                           QStringLiteral(" Indulhat az adatok letöltése ?")),
                             Dialogs::Icon::Information, QMessageBox::Ok | QMessageBox::Cancel,
                             QMessageBox::Cancel, this) != QMessageBox::Ok) {
            ftp->disconnect();
            return;
        }
        // The shared folder is switched to the archive's dossier and stays so after the import; a
        // later server export packs into it as well.
        CurrentDocumentsFolder =
            DossierRegister::DocumentsFolderFor(name->id, clientName, name->from, name->to);
        QDir().mkpath(CurrentDocumentsFolder);
        archivePath = QDir(CurrentDocumentsFolder).filePath(remote);

        ProgressShown progress(this, QStringLiteral("Az import adatok letöltése, a felhőből..."));
        // The size is clamped at both ends: a negative answer becomes 0 and anything above INT_MAX
        // becomes INT_MAX. With minimum and maximum both 0, Qt shows a busy indicator instead of a
        // percentage.
        progress.bar()->setMaximum(int(std::clamp<qint64>(ftp->remoteSize(remote), 0, INT_MAX)));
        progress.bar()->setValue(0);
        ftp->startDownload(remote, archivePath);
        const bool downloaded = waitForTransfer(*ftp, progress.bar(), false);
        progress.window()->hide();
        // On failure the server's copy is untouched, since serverName is set only after success,
        // and the import can simply be started again.
        if (!downloaded) {
            Dialogs::error(QStringLiteral("Az import adatok letöltése, a felhőből sajnos nem sikerült..."),
                           this);
            ftp->disconnect();
            return;
        }
        progress.fill();
        Dialogs::information(
            QStringLiteral("Az import adatok letöltése, a felhőből sikeresen befejezödött..."), this);
        // The connection is closed now and not held through the questions and the unpacking; the
        // deletion at the end opens a new one.
        ftp->disconnect();
        serverName = remote;
        created = Formats::dateTimeToText(QFileInfo(archivePath).lastModified());
    }

    // 6. and 8.
    QString clientName = DossierRegister::ClientName(name->id);
    const std::optional<DossierRegister::RegisterRow> listed = listedDossier(*name);

    // 7.
    if (name->chamberId != AuditorChamberId.trimmed()) {
        Dialogs::error(QStringLiteral("Ezzel a dossziéval, az importálás nem lehetséges !\r\n\r\n"
                                      "A dossziéban szereplő kamarai azonosító (%1) eltér a "
                                      "könyvvizsgáló saját kamarai azonosítójától (%2).")
                           .arg(name->chamberId, AuditorChamberId.trimmed()),
                       this);
        return;
    }
    // 9.
    if (mainMachine &&
        (!listed || !QFileInfo(DossierFolder(name->id, name->from, name->to, name->methodCode)).isDir())) {
        // A main machine takes back only documents of a dossier it still has, both in the register
        // and as a folder on disk. A workstation skips this test, as it may receive a dossier for
        // the first time and rebuilds its register afterwards.
        Dialogs::error(
            QStringLiteral("A főgépen ilyen dosszié nem található, a dosszié, kiválasztott "
                           "dokumentumai az eredeti dossziéhoz képest, eltérő ügyfélkódot, "
                           "időszakot vagy módszert tartalmaznak !\r\n\r\nEsetleg, időközben "
                           "törölte a dossziét ??" "?!!!"),   // split: no trigraph
            this);
        return;
    }

    // Only what belongs to this dossier may come out of the archive: it is read before
    // anything is unpacked.
    SevenZip zip;
    zip.SZFileName = archivePath;
    zip.Password = TransferArchive::kPassword;
    std::vector<ArchiveMember> members;
    // Only the list of members is read here; nothing is written to disk. The same list is later
    // handed to ImportIntoData.
    const bool readable = zip.listMembers(members);
    // a member the program never lets in belongs to no dossier either
    const QString refused = !readable ? (SevenZipError::refusesMember(zip.errCode()) ? zip.errDetail() : QString())
                                      : TransferArchive::RefusedMember(members, *name);
    // Two kinds of failure part here. An archive that cannot be read gets the general error, while
    // one whose listing stopped at a forbidden member carries that member's name in refused and
    // gets the message below.
    if (!readable && refused.isEmpty()) {
        Dialogs::error(kImportFailed + QStringLiteral("\r\n\r\n") + zip.errText(), this);
        return;
    }
    if (!refused.isEmpty()) {
        Dialogs::error(QStringLiteral("Az import archívum (%1) olyan elemet tartalmaz, amely nem "
                                      "ehhez a dossziéhoz tartozik: %2\r\n\r\nAz importálás nem "
                                      "lehetséges, az adatok nem változtak.")
                           .arg(QDir::toNativeSeparators(archivePath), refused),
                       this);
        return;
    }

    // 10.
    if (Dialogs::message(QStringLiteral("Információ"),
                         importSummary(clientName, *name, created,
                                       QStringLiteral(" Indulhat az adatok importálása ?")),
                         Dialogs::Icon::Information, QMessageBox::Ok | QMessageBox::Cancel,
                         QMessageBox::Cancel, this) != QMessageBox::Ok)
        return;

    // 11. The tables that may be replaced are closed first.
    dm->CloseAll();
    ProgressShown progress(this, QStringLiteral(" Dosszié, kiválasztott dokumentumainak importja..."));
    // The progress signals are connected only now, after the listing, so the bar shows nothing but
    // the unpacking.
    progress.setBusy(true);
    attachProgress(zip);
    // Unpacked into a work folder inside Data and judged there first; what it brings then
    // moves in as one set.
    const TransferArchive::ImportOutcome brought = TransferArchive::ImportIntoData(zip, members);
    if (brought.kind != TransferArchive::ImportOutcome::Kind::Done) {
        progress.setBusy(false);
        progress.window()->hide();
        using Kind = TransferArchive::ImportOutcome::Kind;
        // The first two outcomes state that the data did not change. The last branch makes no such
        // promise and shows the reason and details it was given instead.
        if (brought.kind == Kind::ArchiveFailed)
            Dialogs::errorWithDetails(kImportFailed + QStringLiteral("\r\n\r\n") + zip.errText() +
                                          QStringLiteral("\r\n\r\nAz adatok nem változtak."),
                                      zip.errDetail(), this);
        else if (brought.kind == Kind::Refused)
            Dialogs::error(brought.reason + QStringLiteral("\r\n\r\nAz importálás nem lehetséges, az adatok nem "
                                                           "változtak."),
                           this);
        else
            Dialogs::errorWithDetails(kImportFailed + QStringLiteral("\r\n\r\n") + brought.reason,
                                      brought.details, this);
        return;
    }

    // 12. A workstation's register is what its dossier folders hold.
    QStringList skipped;
    if (!mainMachine) {
        // The files are already in Data when the rebuild starts. If it throws, the method returns
        // before the deletion further down, so the server's copy survives for another attempt.
        try {
            skipped = TransferArchive::RebuildWorkstationRegister(Formats::now());
        } catch (const std::exception& e) {
            progress.setBusy(false);
            progress.window()->hide();
            Dialogs::error(QStringLiteral("A dossziék nyilvántartásának (save.dbf) újraépítése nem "
                                          "sikerült, a nyilvántartás változatlan maradt:\r\n\r\n") +
                               QString::fromUtf8(e.what()),
                           this);
            return;
        }
    }

    // 13.
    progress.setBusy(false);
    progress.fill();
    QString done =
        QStringLiteral("A dosszié, kiválasztott dokumentumainak importálása, sikeresen befejezödött...");
    // Skipped folders do not make the import fail; their names are added to the success message so
    // the user can see why they are not in the register.
    if (!skipped.isEmpty())
        done += QStringLiteral("\r\n\r\nNem dosszié mappa, a nyilvántartásba nem került: ") +
                skipped.join(QStringLiteral(", "));
    Dialogs::information(done, this);
    progress.window()->hide();

    // Only now is the server's copy no longer needed.
    if (!serverName.isEmpty()) {
        std::unique_ptr<FtpClient> ftp = connectInstallationServer();
        // The deletion is tried only if the folder was entered. If either step fails the import
        // still stands, and the user is told not to import the archive again.
        const bool removed = enterChamberFolder(*ftp, AuditorChamberId) && ftp->deleteRemoteFile(serverName);
        ftp->disconnect();
        if (!removed)
            Dialogs::error(QStringLiteral("Az import archívum (%1) a tárterületről (felhőből) nem "
                                          "törölhető, kérem, ne importálja újra!")
                               .arg(serverName),
                           this);
    }

    // A "Save" folder in the program folder is never one of ours: nothing is unpacked
    // there, so nothing there is removed.
    TreeBatchMode = false;
}

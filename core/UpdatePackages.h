#pragma once
// Keeping an installation current from the service server: the fixed list of update
// packages, their one-off changes of the method "02" dossiers, the insert packs merged
// into dossier trees, the files refreshed by their server time, and the conversion of
// old-style attachment rows into tree nodes. No window here; the main window's
// creation runs these in order and shows what they report.
#include "platform/archive/ServiceArchive.h"

#include <QList>
#include <QString>
#include <QStringList>

class FtpClient;

enum class DossierMigration { None, M1, M2, M3, M4, M5, M6, M7 };

struct UpdatePackage
{
    QString name;        // "upd_20190725.7z"
    QString yearFolder;  // "2019": the folder the maker published it in
    DossierMigration migration = DossierMigration::None;
};

// In the order of application.
const QList<UpdatePackage>& UpdatePackageList();
// The number of packages applied before the sample client gets its name back.
inline constexpr int kPackagesBeforeSampleClientName = 36;
// From this package on, the data store's tables are closed after each package.
inline const QString kFirstPackageClosingTables = QStringLiteral("upd_20250223.7z");

// "/web-server/Kestro/<year>/Help".
QString UpdatePackageServerFolder(const QString& yearFolder);
// The server folder of this edition's help, news, templates and outside tool.
QString ServiceHelpFolder();

// The packer of the makers: every file under sourceFolder, recursively, with paths
// relative to it, into a new archive (PPMd, ultra, the fixed archive password).
ArchiveResult PackUpdatePackage(const QString& sourceFolder, const QString& packagePath);

// Unpacks every member of the archive into targetFolder. A member whose path names an
// existing file or folder in another letter case takes that one, so a package spelling
// "Orig" never makes a second folder beside "orig". The members take their places as one
// file set ("update", journal in targetFolder): a kill or a failure leaves the old files
// or all the new ones. Unpacked over "Data", a package holding a known table that the
// program could not use (or something other than a file in its place) moves nothing.
// Returns an empty text on success, else what went wrong.
QString UnpackOverFolder(const QString& archive, const QString& targetFolder,
                         const QString& password = FixedArchivePassword);

// The folders of the register's method "02" dossiers, in the register's stored order;
// rows whose folder is missing on disk are left out.
QStringList MethodTwoDossierFolders();

// ---- workbook patches
struct CellChange
{
    enum Kind { Text, Formula, Active, NumberFormat } kind;
    int row = 0;
    int col = 0;
    QString value;
};
struct SheetPatch
{
    int sheet = 1;
    QList<CellChange> changes;   // in this order
    int activeRow = 1;           // the active cell the sheet is left at
    int activeCol = 1;
};
// Applies the patches, one sheet after the other, with the protection off while the
// cells change and on again afterwards; the book is recalculated and written back
// through a temporary file. False (and nothing done) when the workbook does not exist.
// Throws on a file that cannot be read or written.
bool WorkbookPatch(const QString& workbookPath, const QList<SheetPatch>& patches);

// The sixteen audit-programme workbooks, in the order they are patched.
QStringList AuditProgrammeWorkbooks();

// One dossier's share of a migration (throws on an error).
void MigrateDossier(DossierMigration migration, const QString& dossierFolder);
// Every method "02" dossier. Each error names its dossier folder; the dossiers after a
// failing one are still migrated. Empty when all went well.
QStringList MigrateDossiers(DossierMigration migration);

// Appends the rows of the insert pack "Data\<name>" to the tree of every method "02"
// dossier, after a time-stamped copy of the tree (a copy of the same second gets a
// number, none is written over), skipping rows whose ID the tree
// already holds, and rewrites each tree in ID order.
struct InsertPackResult
{
    bool packFound = false;
    QStringList errors;   // one per failing dossier, naming its folder
};
InsertPackResult ApplyTreeInsertPack(const QString& name);

// The shipped sample client "00"'s name: the start-up makes the sample's documents folder
// under it, so the sample's PDFs find that one folder.
QString SampleClientName();
// The sample client's names, when the client table's first stored row is client "00".
void RestoreSampleClientName();
// The three tree captions renamed at every online start; errors name their dossier.
QStringList ApplyEveryStartTreeCaptions();

// Old-style attachment rows (keyed by their document's ID) become attachment nodes of
// the tree. Runs when the first character of PROGRESS in "Data\progress.dbf" is not "1"
// and sets it when every dossier went well. A dossier whose rows cannot all be placed is
// left unchanged and the conversion ends there with the message of the window; false
// then, so that it runs again at the next start.
bool AttachmentNodeSync();
inline const QString kAttachmentSyncError =
    QStringLiteral("Hiba a tartalomjegyzék kapcsolatainak szinkronizálásánál !!!");

// ---- the server
enum class PackageFetch {
    AlreadyApplied,   // its marker is in "Data\"
    NotOnServer,      // nothing to fetch: skipped, tried again at the next start
    Unpacked,         // downloaded and unpacked; waits for CommitUpdatePackage
    Failed,           // downloaded incompletely or could not be unpacked
};
struct PackageFetchResult
{
    PackageFetch outcome = PackageFetch::NotOnServer;
    QString error;    // for Failed
};
// Fetches one package when its marker is missing: downloaded under a temporary name,
// unpacked over "Data\". The marker appears only through CommitUpdatePackage.
PackageFetchResult ApplyUpdatePackage(FtpClient& ftp, const QString& serverFolder,
                                      const QString& name);
// Gives the downloaded package its marker name, or drops it.
bool CommitUpdatePackage(const QString& name);
void DiscardUpdatePackage(const QString& name);
// The local path of a package's marker.
QString UpdatePackageMarker(const QString& name);

// Downloads the server file of the current server folder when the local file is missing
// or older than the server's (both times in UTC). True when it was downloaded.
bool RefreshServerFile(FtpClient& ftp, const QString& remoteName, const QString& localRelative);

// The outside analysis tool: the local test package "Data\dorva_teszt.7z" or the
// server's "dorva.7z", unpacked over "Data\" at every online start. Empty on success.
QString ApplyOutsideToolPackage(FtpClient& ftp);
// Carries the previous edition's tool data ("XML/Dorva/KESTRO" of its data folder) over
// through "Data\dorva_kestro_2021.7z" when this installation has none yet. Empty on
// success or when there is nothing to carry.
QString CarryOverPreviousToolData();

#pragma once
// The lead-sheet controller's working tables in "Data\" and their archives: the empty
// template "Data\Save\orig_sema.7z" and the saved controllers (".zs"). The tables are
// replaced only as a whole set, through the file-set routine, from a folder beside
// "Data" that holds every member: a damaged archive never costs the tables in use.
#include "platform/dbf/DbfTypes.h"
#include "platform/files/RunLock.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace ControllerFiles {

// The members of a saved controller, in the order they are packed.
const QStringList& Members();
// The members of the empty template: the seven and an empty "treeures.dbf".
const QStringList& TemplateMembers();
// Program-folder relative path of the template.
QString TemplateArchive(); // "Data\\Save\\orig_sema.7z"

// The workbook import's ledger lines carry a tag on the partner code ("iP_KOD"); the
// layouts themselves are the data store's (TableLayouts).
QList<IndexDef> fokadatTags();

// The members among `members` in `folder` that the controller cannot use (judged by what
// the controller reads of each, as the program's list of tables holds it), one line each:
// the member's name and, in brackets, what is wrong. Empty when every one serves.
QStringList DamagedMembers(const QString& folder, const QStringList& members);

// One row of the controller tree as it is written.
struct TreeRow
{
    int level = 0;
    QString text;
    int sheet = 0;
    int row = 0;
};

// The ID is five digits (10000 to 99990 in steps of ten), so a tree holds at most this
// many nodes.
constexpr int MaxTreeNodes = 9000;
QString TooManyNodesMessage(int nodes);

// Writes the rows into a new tree table at `nativePath` with IDs 10000, 10010 ... in
// their order. Throws DbfError; refuses more than MaxTreeNodes rows before it writes.
void WriteTree(const QString& nativePath, const QList<TreeRow>& rows);
// The rows of a tree table in table order. Throws DbfError.
QList<TreeRow> ReadTree(const QString& nativePath);

// The file of that name in `folder`, found ignoring case; empty when absent.
QString FindIgnoringCase(const QString& folder, const QString& name);

// A work folder beside "Data" (same file system, outside what a backup packs) holding
// an archive's members.
struct Unpacked
{
    std::unique_ptr<RunWorkFolder> dir;
    QString error; // Hungarian; empty when every required member is there
    // The member's path in the work folder, found ignoring case; empty when absent.
    QString file(const QString& member) const;
};
// Unpacks `archive` (fixed password) into a new work folder and checks that every one
// of `required` came out and that each table among them opens with what the controller
// reads of it (DamagedMembers). On failure `error` starts with `failure` and names what
// is missing or damaged, or what the archive component said.
Unpacked Unpack(const QString& archiveNative, const QStringList& required,
                const QString& failure);
// A new empty work folder beside "Data" (".controller-XXXXXX"), removed with the object
// and held by its run until then. Work folders of killed runs go first.
std::unique_ptr<RunWorkFolder> WorkFolder();
// Removes the work folders of killed runs (start-up does it too); a live run's stay.
void RemoveLeftWorkFolders();

// Replaces the named tables of "Data\" by the files of the same names in `folder`, all
// at once (set "controller"), and removes the tables named in `removed`. A table of
// another case of the same name goes with them. Throws FileSetError.
void ReplaceTables(const QString& folder, const QStringList& names,
                   const QStringList& removed = {});

// Unpack, check, replace: returns the Hungarian error, empty on success.
QString ReplaceFromArchive(const QString& archiveNative, const QStringList& members,
                           const QString& failure);

// The template's tables in "Data\" ("treeures.dbf" included); empty or the error.
QString ResetFromTemplate();

// Packs the seven members of "Data\" into `targetNative`. The archive is built under
// another name and takes the place of an older one only when it is complete, so a
// failure leaves the old file as it was. Returns the Hungarian error, empty on success.
// `details`, when given, receives 7zz's or the system's own words for a failure.
QString Pack(const QString& targetNative, QString* details = nullptr);
// Packs the named files of `folder`, in this order, into `targetNative` the same way.
QString PackFolder(const QString& targetNative, const QString& folder, const QStringList& members,
                   QString* details = nullptr);

// Deletes the working tables of "Data\" that exist (the seven, not "treeures.dbf").
void DeleteWorkingTables();

// The ledger lines of a workbook (.xls or .xlsx) into a new "fokadat.dbf" at
// `linesNative`: sheet 1 carries the markers, sheet 2 one line per row from row 2, column
// c giving the c-th field. Returns the Hungarian error (the workbook cannot be opened, or
// lacks the markers), empty on success; a refused workbook creates nothing.
QString ReadWorkbookLines(const QString& workbookNative, const QString& linesNative);

} // namespace ControllerFiles

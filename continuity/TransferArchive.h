#pragma once
// The transfer archive that carries ticked documents of a dossier between the main
// machine and a workstation: its file name, what the export packs, what an import may
// unpack, and the workstation's register rebuilt from its dossier folders. No widgets:
// the main window's two commands call these and turn the results into messages.
#include "platform/archive/ArchiveListing.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class SevenZip;

namespace TransferArchive {

// The installation's fixed archive password.
inline const QString kPassword = QStringLiteral("bodzak");
// The chamber folders on the maker's server lie under this one.
inline const QString kServerFolder = QStringLiteral("/web-server/Kestro/2026/Export/");

// "yyyy.mm.dd_hh.nn" of a folder export's name.
QString ArchiveStamp(const QDateTime& when);

// The parts of a transfer archive's file name,
// <ID>_<TOL>_<IG>_<MODSZER>_E_<chamber id>_<role>[_<stamp>].7z
struct ArchiveName
{
    QString id, from, to, methodCode;
    QString chamberId;   // six digits
    QString role;        // "0" from the main machine, "1" from a workstation
    // Only in a folder export's name: "yyyy.mm.dd", "hh", "nn".
    QString stampDate, stampHour, stampMinute;

    // <ID>_<TOL>_<IG>_<MODSZER>: the dossier folder's name under "Data\Save\".
    QString dossierKey() const;
    // The file name these parts make.
    QString fileName() const;
};

// Reads a file name (without its folder). Nothing unless the whole name has
// the shape above: a client code of two characters without separators, blanks or
// control characters, two "yyyy.mm" months, a method "01" to "06", "_E_", six digits,
// role "0" or "1", the optional time stamp, ".7z".
std::optional<ArchiveName> ParseName(const QString& fileName);

// Whether a text is a chamber id the archive name can carry: exactly six digits.
bool IsChamberId(const QString& text);
// Whether a folder name has the dossier key's shape: two characters, "_", "yyyy.mm",
// "_", "yyyy.mm", "_", two digits.
bool IsDossierKey(const QString& folderName);

// One node of the dossier tree as the export sees it.
struct ExportNode
{
    QString id;
    QString type;
    QString name;
    bool fullyChecked = false;   // ticked, not in the mixed state
};

// The files to pack, full paths in packing order: from the main machine the client
// table with its index; the dossier's "tree.dbf", "kapcsol.dbf", "kapcsol.dbt"; for
// every fully ticked node that is not a chapter its file when it exists ("osszes.vts"
// once), and with attachments right after it the files copied into the dossier for it.
// A file that does not exist is left out. Throws DbfError when "kapcsol.dbf" cannot be
// read.
QStringList ExportMembers(const QList<ExportNode>& nodes, const QString& dataFolder,
                          const QString& dossierFolder, bool withAttachments,
                          bool fromMainMachine);

// The first member an import of this archive may not unpack into "Data\", empty when
// every member is allowed: "partner.dbf" and "partner.mdx" at the root of a main
// machine's archive, and plain files directly in the folder of the name's own dossier.
QString RefusedMember(const std::vector<ArchiveMember>& members, const ArchiveName& name);

// Rebuilds a workstation's register ("Data\save.dbf") from the dossier folders under
// "Data\Save\", one row per folder with the dossier key's shape, in name order. The
// new register is written beside the old one and replaces it in one step, then its
// index is rebuilt; on any failure (DbfError, std::exception) the old one stays.
// Returns the names of the folders that were skipped.
QStringList RebuildWorkstationRegister(const QDateTime& now);

// What bringing an archive's members into "Data" came to.
struct ImportOutcome
{
    enum class Kind {
        Done,
        ArchiveFailed, // the archive could not be unpacked; the archive component says why
        Refused,       // what it holds may not come in; `reason` names the member and why
        Failed,        // the data folder could not take it in; `reason` says why
    };
    Kind kind = Kind::Done;
    QString reason;  // Hungarian
    QString details; // the system's own words, for the box's details (may be empty)
};

// Brings in what the archive `zip` names (its password set, its `members` as listed and
// judged by RefusedMember) all or nothing. It is unpacked into a work folder of ours inside
// "Data" and judged there before anything of "Data" changes: what came out must be just
// what the listing promised, and every table whose layout the program knows must be one it
// can use. Each file (or a folder "Data" lacks, whole) then replaces its place in one file
// set ("transfer", journal in "Data"), so a kill leaves "Data" wholly old or wholly new;
// files the archive does not bring stay as they are. A place on another file system (a
// dossier folder or "Save" linked to another disk) gets its new entry staged beside it.
ImportOutcome ImportIntoData(SevenZip& zip, const std::vector<ArchiveMember>& members);

// Test seam: called at the import's stages (1: the unpacking has started, 2: what came out
// is checked and staged, the set's moves come next). A test's child kills itself there.
void SetImportStageHookForTests(void (*hook)(int stage));

} // namespace TransferArchive

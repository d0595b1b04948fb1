#include "continuity/RunLeftovers.h"

#include "core/AppPaths.h"
#include "ledger/ControllerFiles.h"
#include "platform/archive/SevenZip.h"
#include "platform/dbf/RowUndo.h"
#include "platform/dbf/TableImage.h"
#include "platform/files/FileSet.h"
#include "platform/files/FolderEntries.h"
#include "platform/files/OwnWorkNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// how a backup of the earlier kind marked its target folder: the same text as an
// OutsideWorkMark's
const QString kEarlierBackupMarkPrefix = QStringLiteral(".kestro-backup-");

QString dataFolder()
{
    return QDir::cleanPath(AppPaths::path(QStringLiteral("Data")));
}

QString programFolder()
{
    return QFileInfo(dataFolder()).absolutePath();
}

// One walk over a folder tree: each folder is read once, and its entries go to the rule
// that owns their names. Within a folder the journals come first (a killed swap's new
// files may still wait in a work folder, and its tables are settled before anything reads
// them), then the dead runs' work, then the rows and table switches killed writers left.
// A folder comes before the folders in it, so a journal that names entries below its own
// folder is settled before those are looked at.
struct Walk
{
    QStringList said;    // one line per set settled
    QStringList torn;    // rows that could not be put back
    QStringList halfway; // table switches that could not be put right
    bool settle = true;
    bool clean = true;
    bool tables = false;

    void folder(const QString& path, FolderEntries& entries, bool top)
    {
        bool sets = false, archiveWork = false, ownWork = false, temporaries = false;
        for (const FolderEntry& e : entries) {
            const QString& name = e.name;
            if (!name.startsWith(QLatin1Char('.')))
                continue; // every name below is a hidden one
            sets = sets || FileSet::isSetFile(name);
            archiveWork = archiveWork || SevenZip::isWorkFolderName(name);
            ownWork = ownWork || name.startsWith(QLatin1String(kOwnWorkPrefix));
            temporaries = temporaries || (!e.isFolder() && IsReplacementTemporary(name));
        }
        bool changed = false;
        if (settle && sets && !top) {
            said += FileSet::settle(path);
            changed = true;
        }
        if (clean) {
            if (archiveWork)
                SevenZip::removeLeftWorkFolders(path);
            if (ownWork)
                RunWorkFolder::removeDead(path, QLatin1String(kOwnWorkPrefix));
            if (temporaries)
                RemoveDeadTemporaries(path);
            changed = changed || archiveWork || ownWork || temporaries;
        }
        // what the rules above moved or removed is not what was read
        if (changed)
            entries = ReadFolderEntries(path);
        if (tables) {
            torn += RowUndo::replayLeftOverIn(path, entries);
            halfway += TableImage::recoverSwitchesIn(path, entries);
        }
    }

    // `tree` and every folder below it (our own work folders are never walked into: they
    // may be large, and they go whole; links are never walked into)
    void under(const QString& tree)
    {
        bool top = true;
        WalkFolders(tree, [&](const QString& path, FolderEntries& entries) {
            folder(path, entries, top);
            top = false;
        });
    }

    QStringList lines() const { return said + torn + halfway; }
};

// What dead runs left in a folder outside the data folder, not below it.
void cleanMarkedFolder(const QString& folder)
{
    Walk walk;
    walk.settle = false;
    FolderEntries entries = ReadFolderEntries(folder);
    walk.folder(folder, entries, true);
}

// Work of killed runs outside the data folder: where their marks lead, in the program
// folder, and the controller's.
void removeOutsideLeftovers()
{
    const QString program = programFolder();
    ControllerFiles::RemoveLeftWorkFolders();

    // killed runs' work outside the data folder, where their marks lead
    OutsideWorkMark::followDead(program, &cleanMarkedFolder);
    const QDir dir(program);
    for (const QString& name : dir.entryList({kEarlierBackupMarkPrefix + QLatin1Char('*')},
                                             QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive)) {
        RunLock mark;
        if (!mark.takeExisting(dir.filePath(name)))
            continue; // a backup running now
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly) && f.size() <= 64 * 1024) {
            const QString target = QString::fromUtf8(f.readAll()).trimmed();
            if (QDir::isAbsolutePath(target) && QFileInfo(target).isDir())
                cleanMarkedFolder(target);
        }
        mark.releaseAndRemove();
    }
}

} // namespace

QStringList SettleJournalsBelow(const QString& folder)
{
    Walk walk;
    walk.clean = false;
    if (QFileInfo(folder).isDir())
        walk.under(folder);
    return walk.said;
}

QStringList RemoveRunLeftovers()
{
    removeOutsideLeftovers();
    Walk walk;
    const QString data = dataFolder();
    if (QFileInfo(data).isDir())
        walk.under(data);
    return walk.said;
}

QStringList SettleDataTree()
{
    removeOutsideLeftovers();
    Walk walk;
    walk.tables = true;
    const QString data = dataFolder();
    if (QFileInfo(data).isDir())
        walk.under(data);
    return walk.lines();
}

#include "continuity/RunLeftovers.h"

#include "core/AppPaths.h"
#include "ledger/ControllerFiles.h"
#include "platform/archive/SevenZip.h"
#include "platform/files/FileSet.h"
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

struct Walk
{
    QStringList said;
    bool settle = true;
    bool clean = true;
    bool recurse = true;

    void folder(const QString& path, bool top)
    {
        const QDir dir(path);
        const QFileInfoList entries =
            dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        bool sets = false, archiveWork = false, ownWork = false, temporaries = false;
        for (const QFileInfo& e : entries) {
            const QString name = e.fileName();
            sets = sets || FileSet::isSetFile(name);
            archiveWork = archiveWork || SevenZip::isWorkFolderName(name);
            ownWork = ownWork || name.startsWith(QLatin1String(kOwnWorkPrefix));
            temporaries = temporaries || (e.isFile() && IsReplacementTemporary(name));
        }
        // the journal first: a killed swap's new files may still wait in a work folder
        if (settle && sets && !top)
            said += FileSet::settle(path);
        if (clean) {
            if (archiveWork)
                SevenZip::removeLeftWorkFolders(path);
            if (ownWork)
                RunWorkFolder::removeDead(path, QLatin1String(kOwnWorkPrefix));
            if (temporaries)
                RemoveDeadTemporaries(path);
        }
        if (!recurse)
            return;
        // our own work folders are never walked into: they may be large, and they go whole
        for (const QFileInfo& e : entries)
            if (e.isDir() && !e.isSymLink() && !IsOwnWorkName(e.fileName()))
                folder(e.filePath(), false);
    }
};

// What dead runs left in a folder outside the data folder, not below it.
void cleanMarkedFolder(const QString& folder)
{
    Walk walk;
    walk.settle = false;
    walk.recurse = false;
    walk.folder(folder, true);
}

} // namespace

QStringList SettleJournalsBelow(const QString& folder)
{
    Walk walk;
    walk.clean = false;
    if (QFileInfo(folder).isDir())
        walk.folder(folder, true);
    return walk.said;
}

QStringList RemoveRunLeftovers()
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

    Walk walk;
    const QString data = dataFolder();
    if (QFileInfo(data).isDir())
        walk.folder(data, true);
    return walk.said;
}

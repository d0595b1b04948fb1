#include "continuity/RunLeftovers.h"

#include "core/AppPaths.h"
#include "ledger/ControllerFiles.h"
#include "platform/archive/SevenZip.h"
#include "platform/files/FileSet.h"
#include "platform/sheet/VtsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

const QString kBackupMarkPrefix = QStringLiteral(".kestro-backup-");
// an update's staging folder of the earlier kind
const QString kUpdateStagingPrefix = QStringLiteral(".kibontas-");

QString dataFolder()
{
    return QDir::cleanPath(AppPaths::path(QStringLiteral("Data")));
}

QString programFolder()
{
    return QFileInfo(dataFolder()).absolutePath();
}

// A work folder of ours: never walked into (it may be large, and it goes whole).
bool isWorkFolder(const QString& name)
{
    return SevenZip::isWorkFolderName(name) || name.startsWith(kUpdateStagingPrefix)
        || name.startsWith(QLatin1String(kOwnWorkPrefix))
        || name.startsWith(QLatin1String(".kestro-restore-")) || FileSet::isOwnFile(name);
}

struct Walk
{
    QStringList said;
    bool settle = true;
    bool clean = true;

    void folder(const QString& path, bool top)
    {
        const QDir dir(path);
        const QFileInfoList entries =
            dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        bool journals = false, archiveWork = false, updateWork = false, ownWork = false;
        QStringList temporaries;
        for (const QFileInfo& e : entries) {
            const QString name = e.fileName();
            journals = journals || FileSet::isJournalFile(name);
            archiveWork = archiveWork || SevenZip::isWorkFolderName(name);
            updateWork = updateWork || name.startsWith(kUpdateStagingPrefix);
            ownWork = ownWork || name.startsWith(QLatin1String(kOwnWorkPrefix));
            if (e.isFile() && VtsFile::isTemporary(name))
                temporaries << name.chopped(7);
        }
        // the journal first: a killed swap's new files may still wait in a work folder
        if (settle && journals && !top)
            said += FileSet::settle(path);
        if (clean) {
            if (archiveWork)
                SevenZip::removeLeftWorkFolders(path);
            if (updateWork)
                RunWorkFolder::removeDead(path, kUpdateStagingPrefix);
            if (ownWork)
                RunWorkFolder::removeDead(path, QLatin1String(kOwnWorkPrefix));
            temporaries.removeDuplicates();
            for (const QString& workbook : temporaries)
                RemoveDeadTemporaries(dir.filePath(workbook));
        }
        for (const QFileInfo& e : entries)
            if (e.isDir() && !e.isSymLink() && !isWorkFolder(e.fileName()))
                folder(e.filePath(), false);
    }
};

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

    // a killed backup's work in its target folder, outside the data folder
    const QDir dir(program);
    for (const QString& name :
         dir.entryList({kBackupMarkPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System)) {
        RunLock mark;
        if (!mark.takeExisting(dir.filePath(name)))
            continue; // a backup running now
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly)) {
            const QString target = QString::fromUtf8(f.readAll()).trimmed();
            if (!target.isEmpty() && QFileInfo(target).isDir())
                SevenZip::removeLeftWorkFolders(target);
        }
        mark.releaseAndRemove();
    }

    Walk walk;
    const QString data = dataFolder();
    if (QFileInfo(data).isDir())
        walk.folder(data, true);
    return walk.said;
}

BackupTargetMark::BackupTargetMark(const QString& targetFolder)
{
    const QString path = programFolder() + QLatin1Char('/') + kBackupMarkPrefix + QString::number(::getpid());
    // a dead run of the same number left it: ours now
    if (!m_lock.create(path) && !m_lock.takeExisting(path))
        return;
    const QByteArray text = QFileInfo(targetFolder).absoluteFilePath().toUtf8();
    if (::ftruncate(m_lock.fd(), 0) != 0 || ::pwrite(m_lock.fd(), text.constData(), size_t(text.size()), 0) != text.size())
        m_lock.releaseAndRemove();
}

BackupTargetMark::~BackupTargetMark()
{
    m_lock.releaseAndRemove();
}

#include "platform/files/FolderEntries.h"

#include "platform/files/OwnWorkNames.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

FolderEntry::Kind kindOf(const struct stat& st)
{
    if (S_ISLNK(st.st_mode))
        return FolderEntry::Kind::Link;
    if (S_ISDIR(st.st_mode))
        return FolderEntry::Kind::Folder;
    if (S_ISREG(st.st_mode))
        return FolderEntry::Kind::File;
    return FolderEntry::Kind::Other;
}

struct Walk
{
    const std::function<void(const QString&, FolderEntries&)>& visit;
    QString topReal;       // with a trailing separator
    QSet<QString> linked;  // the real folders walked through a link

    // A folder kept elsewhere by a link (Save, XML or a dossier on another disk) is part of
    // the installation: it is walked once, never one inside the tree (walked anyway) nor
    // one above it (it would lead round again).
    bool followLink(const QString& path)
    {
        const QFileInfo info(path);
        const QString real = info.canonicalFilePath();
        if (real.isEmpty() || !info.isDir())
            return false;
        const QString withSlash = real + QLatin1Char('/');
        if (withSlash.startsWith(topReal) || topReal.startsWith(withSlash) || linked.contains(real))
            return false;
        linked.insert(real);
        return true;
    }

    void folder(const QString& path)
    {
        FolderEntries entries = ReadFolderEntries(path);
        visit(path, entries);
        for (const FolderEntry& e : entries) {
            if (IsOwnWorkName(e.name))
                continue; // ours go whole, and one that is a link is never walked
            const QString child = path + QLatin1Char('/') + e.name;
            if (e.isFolder() || (e.isLink() && followLink(child)))
                folder(child);
        }
    }
};

} // namespace

FolderEntries ReadFolderEntries(const QString& folder)
{
    FolderEntries entries;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return entries;
    const int fd = ::dirfd(dir);
    while (const dirent* d = ::readdir(dir)) {
        const char* n = d->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        FolderEntry e;
        e.name = QFile::decodeName(QByteArray::fromRawData(n, qsizetype(std::strlen(n))));
        switch (d->d_type) {
        case DT_REG:
            e.kind = FolderEntry::Kind::File;
            break;
        case DT_DIR:
            e.kind = FolderEntry::Kind::Folder;
            break;
        case DT_LNK:
            e.kind = FolderEntry::Kind::Link;
            break;
        case DT_UNKNOWN: {
            // some file systems do not say: ask, without following a link
            struct stat st {};
            if (::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone meanwhile
            e.kind = kindOf(st);
            break;
        }
        default:
            e.kind = FolderEntry::Kind::Other;
        }
        entries.push_back(std::move(e));
    }
    ::closedir(dir);
    return entries;
}

bool IsFileOrLinkToFile(const QString& folder, const FolderEntry& entry)
{
    if (entry.isFile())
        return true;
    return entry.isLink() && QFileInfo(folder + QLatin1Char('/') + entry.name).isFile();
}

void WalkFolders(const QString& top, const std::function<void(const QString&, FolderEntries&)>& visit)
{
    Walk walk{visit, QFileInfo(top).canonicalFilePath() + QLatin1Char('/'), {}};
    walk.folder(top);
}

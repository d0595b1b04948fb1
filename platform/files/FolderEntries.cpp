#include "platform/files/FolderEntries.h"

#include "platform/files/OwnWorkNames.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <cstring>
#include <utility>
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
    QString topReal;                     // with a trailing separator
    QSet<std::pair<dev_t, ino_t>> seen;  // every folder walked, however it was reached
    QStringList links;                   // found on the way, walked after the tree itself

    void folder(const QString& path)
    {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode)
            || seen.contains({st.st_dev, st.st_ino}))
            return;
        seen.insert({st.st_dev, st.st_ino});
        FolderEntries entries = ReadFolderEntries(path);
        visit(path, entries);
        // ours go whole, and one that is a link is never walked; this folder's links are
        // noted before its folders are walked, so the shallower link takes a folder reached twice
        for (const FolderEntry& e : entries)
            if (e.isLink() && !IsOwnWorkName(e.name))
                links << path + QLatin1Char('/') + e.name;
        for (const FolderEntry& e : entries)
            if (e.isFolder() && !IsOwnWorkName(e.name))
                folder(path + QLatin1Char('/') + e.name);
    }

    // A folder kept elsewhere by a link (Save, XML or a dossier on another disk) is part of
    // the installation: it is walked once, after the tree, so that a folder reached both
    // ways is taken by its own path; never one above the tree (it would lead round again).
    void run(const QString& top)
    {
        folder(top);
        for (qsizetype i = 0; i < links.size(); ++i) { // grows while linked folders are walked
            const QString real = QFileInfo(links[i]).canonicalFilePath();
            if (!real.isEmpty() && !topReal.startsWith(real + QLatin1Char('/')))
                folder(links[i]);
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
    Walk walk{visit, QFileInfo(top).canonicalFilePath() + QLatin1Char('/'), {}, {}};
    walk.run(top);
}

#include "platform/archive/PackList.h"

#include "platform/files/OwnWorkNames.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

namespace {

QString normalise(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(path);
}

bool hasWildcard(const QString& name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

class Collector
{
public:
    Collector(const QString& root, bool bareNames, const QSet<QString>& excluded)
        : m_root(root), m_bare(bareNames), m_excluded(excluded) {}

    // under: the folder whose contents are being walked (empty for a file named on its own)
    void addFile(const QFileInfo& info, PackList& list, const QString& under = QString())
    {
        const QString source = info.absoluteFilePath();
        // Our own work belongs to the moment, never to an archive; only the one list of
        // our names decides, so a user's file whose name merely looks like a copy of
        // something ("osszes.vts.backup") is packed like any other.
        if (m_seen.contains(source) || m_excluded.contains(source) || IsOwnWorkName(info.fileName()))
            return;
        if (!under.isEmpty()) {
            // a file inside an excluded folder, or inside a work folder of ours, stays out
            QString parent = info.absolutePath();
            const QString top = QFileInfo(under).absoluteFilePath();
            while (parent.size() > top.size()) {
                if (m_excluded.contains(parent) || IsOwnWorkName(QFileInfo(parent).fileName()))
                    return;
                parent = QFileInfo(parent).absolutePath();
            }
        }
        QString stored;
        if (m_bare || m_root.isEmpty()) {
            stored = info.fileName();
        } else {
            stored = QDir(m_root).relativeFilePath(source);
            if (stored.startsWith(QLatin1String("../")) || stored == QLatin1String("..")
                || QDir::isAbsolutePath(stored)) {
                if (list.outsideRoot.isEmpty())
                    list.outsideRoot = source;
                return;
            }
        }
        m_seen.insert(source);
        list.items.push_back({source, stored, info.isDir()});
        if (!info.isDir())
            list.totalBytes += info.size();
    }

    // Every file of folder matching mask; with recurse also below it, and the empty
    // folders on the way (bare names carry no folders).
    void addFolder(const QString& folder, const QString& mask, bool recurse, PackList& list)
    {
        const QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::System
                                      | QDir::NoDotAndDotDot;
        // A folder below that is a link (Save or XML kept on another disk) is the user's own
        // set-up and its files are theirs: they are packed as the files they are.
        const QDirIterator::IteratorFlags walk =
            recurse ? QDirIterator::Subdirectories | QDirIterator::FollowSymlinks : QDirIterator::NoIteratorFlags;
        QDirIterator files(folder, {mask}, filters, walk);
        QStringList found;
        while (files.hasNext())
            found << files.next();
        found.sort();
        for (const QString& f : found)
            addFile(QFileInfo(f), list, folder);

        if (!recurse || m_bare)
            return;
        QDirIterator dirs(folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        QStringList empty;
        while (dirs.hasNext()) {
            const QString d = dirs.next();
            if (QDir(d).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System
                                | QDir::NoDotAndDotDot))
                empty << d;
        }
        empty.sort();
        for (const QString& d : empty)
            addFile(QFileInfo(d), list, folder);
    }

private:
    QString m_root;
    bool m_bare;
    QSet<QString> m_seen;
    QSet<QString> m_excluded;
};

}  // namespace

PackList collectPackList(const QStringList& entries, const QString& root, bool recurse,
                         bool bareNames, const QStringList& exclude)
{
    PackList list;
    const QString rootPath = root.isEmpty() ? QString() : QFileInfo(normalise(root)).absoluteFilePath();
    QSet<QString> excluded;
    for (const QString& e : exclude)
        excluded.insert(QFileInfo(normalise(e)).absoluteFilePath());
    Collector collector(rootPath, bareNames, excluded);
    for (const QString& raw : entries) {
        const QString entry = normalise(raw);
        const QFileInfo info(entry);
        if (hasWildcard(info.fileName())) {
            const QString folder = info.path();
            if (!QFileInfo(folder).isDir()) {
                if (list.missing.isEmpty())
                    list.missing = folder;
                continue;
            }
            // Windows reads "*.*" as every file, dotted or not.
            QString mask = info.fileName();
            if (mask == QLatin1String("*.*"))
                mask = QStringLiteral("*");
            collector.addFolder(folder, mask, recurse, list);
        } else if (info.isDir()) {
            collector.addFolder(entry, QStringLiteral("*"), true, list);
        } else if (info.exists()) {
            collector.addFile(info, list);
        } else if (list.missing.isEmpty()) {
            list.missing = entry;
        }
    }
    return list;
}

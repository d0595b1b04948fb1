#include "EarlierEdition.h"

#include "AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <functional>

namespace {

QStringList g_roots;

constexpr int kMaxDepth = 4;

// The entry of `folder` whose name equals `name` ignoring case; empty when none.
QString childIgnoringCase(const QString& folder, const QString& name, QDir::Filters filters)
{
    const QDir dir(folder);
    for (const QString& entry : dir.entryList(filters | QDir::NoDotAndDotDot | QDir::Hidden))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return QString();
}

// The installation's data folder when `folder` holds a register, else empty.
QString dataFolderOf(const QString& folder)
{
    const QString data = childIgnoringCase(folder, QStringLiteral("Data"), QDir::Dirs | QDir::NoSymLinks);
    if (data.isEmpty())
        return QString();
    if (childIgnoringCase(data, QStringLiteral("save.dbf"), QDir::Files).isEmpty())
        return QString();
    return data + QLatin1Char('/');
}

} // namespace

QStringList EarlierEditionSearchRoots()
{
    if (!g_roots.isEmpty())
        return g_roots;
    QDir parent(AppPaths::programFolder());
    parent.cdUp();
    return {parent.absolutePath(), QDir::homePath()};
}

void SetEarlierEditionSearchRoots(const QStringList& roots)
{
    g_roots = roots;
}

QString EarlierEditionDataFolder(int editionDigits)
{
    const QString marker = QStringLiteral("kestro%1").arg(editionDigits, 2, 10, QLatin1Char('0'));
    // A folder reached from two roots (the home folder inside the program's parent) is
    // searched once.
    QSet<QString> seen;
    QString found;
    const std::function<bool(const QString&, int)> walk = [&](const QString& folder, int depth) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonical.isEmpty() || seen.contains(canonical))
            return false;
        seen.insert(canonical);
        const QDir dir(folder);
        // An unreadable folder lists nothing and the search goes on with its neighbours.
        const QStringList subs = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden |
                                                   QDir::NoSymLinks,
                                               QDir::Name);
        for (const QString& name : subs) {
            const QString path = dir.filePath(name);
            if (name.contains(marker, Qt::CaseInsensitive)) {
                const QString data = dataFolderOf(path);
                if (!data.isEmpty()) {
                    found = data;
                    return true;
                }
            }
            if (depth < kMaxDepth && walk(path, depth + 1))
                return true;
        }
        return false;
    };
    for (const QString& root : EarlierEditionSearchRoots()) {
        if (root.isEmpty() || !QFileInfo(root).isDir())
            continue;
        if (walk(QDir::cleanPath(root), 1))
            return found;
    }
    return QStringLiteral("-");
}

/*
 * Resolves a path against the current folder into a list of plain names and builds FTP URLs from
 * that list. changedBy() returns a new value and leaves its own object alone, so a caller can try
 * a folder before adopting it. Names stay unescaped in the list and are escaped when a URL is
 * built.
 */
#include "platform/ftp/RemotePath.h"

#include <QUrl>

namespace {

QByteArray encodePart(const QString& part)
{
    // Everything outside the unreserved characters is escaped, "/" included, so a
    // name can never reach into another folder.
    return QUrl::toPercentEncoding(part);
}

QByteArray hostPart(const QString& host, int port)
{
    QByteArray h = host.toUtf8();
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        h = '[' + h + ']';   // an IPv6 address
    return "ftp://" + h + ':' + QByteArray::number(port) + '/';
}

}  // namespace

RemotePath RemotePath::changedBy(const QString& path) const
{
    RemotePath result;
    if (!path.startsWith(QLatin1Char('/')))
        result.m_parts = m_parts;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            // A ".." at the login folder is dropped: "/a/../../b" gives "/b".
            if (!result.m_parts.isEmpty())
                result.m_parts.removeLast();
            continue;
        }
        result.m_parts << part;
    }
    return result;
}

QString RemotePath::text() const
{
    return QLatin1Char('/') + m_parts.join(QLatin1Char('/'));
}

QByteArray RemotePath::folderUrl(const QString& host, int port) const
{
    QByteArray url = hostPart(host, port);
    for (const QString& part : m_parts)
        url += encodePart(part) + '/';
    return url;
}

QByteArray RemotePath::fileUrl(const QString& host, int port, const QString& name) const
{
    return folderUrl(host, port) + encodePart(name);
}

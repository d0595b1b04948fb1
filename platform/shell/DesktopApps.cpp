/*
 * Answers whether a program is registered for a MIME type by scanning the .desktop files itself,
 * and opens addresses through QDesktopServices or a replacement. openFile goes through open, so
 * one function set by setOpener catches both. That function is shared by the whole program.
 */
#include "DesktopApps.h"

#include <QDesktopServices>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>

namespace DesktopApps {

QString xlsxMimeType()
{
    return QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
}

bool hasHandlerFor(const QString& mimeType)
{
    const QStringList dirs =
        QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (const QString& dir : dirs) {
        QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            while (!f.atEnd()) {
                const QByteArray line = f.readLine().trimmed();
                if (!line.startsWith("MimeType="))
                    continue;
                // The prefix "MimeType=" is nine characters long. A list closed by a semicolon
                // gives an empty last item, which matches no real type.
                const QList<QByteArray> types = line.mid(9).split(';');
                if (types.contains(mimeType.toUtf8()))
                    return true;
            }
        }
    }
    return false;
}

namespace {
std::function<bool(const QUrl&)>& opener()
{
    // Built on first use, so it does not depend on the order in which globals are initialised.
    static std::function<bool(const QUrl&)> f;
    return f;
}
} // namespace

bool open(const QUrl& url)
{
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

bool openFile(const QString& path)
{
    return open(QUrl::fromLocalFile(path));
}

void setOpener(std::function<bool(const QUrl&)> f)
{
    opener() = std::move(f);
}

} // namespace DesktopApps

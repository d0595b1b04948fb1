/*
 * Turns names written the Windows way into native paths, matching letter case against what is on
 * disk. path() joins the program folder and the name, and resolveCase corrects the result one
 * component at a time. The program folder is worked out on first use and cached, and setting it
 * also moves the marks for outside work.
 */
#include "AppPaths.h"

#include "platform/files/RunLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace AppPaths {
namespace {
QString g_programFolder;
QString g_documentsFolder;

QString withSlash(QString s)
{
    if (!s.endsWith('/'))
        s += '/';
    return s;
}

// Work a command leaves outside the data folder is marked in the program folder, where
// start-up finds it after a kill.
void markOutsideWorkIn(const QString& program)
{
    if (program.isEmpty())
        SetOutsideWorkMarks({}, {});
    else
        SetOutsideWorkMarks(program, program + QStringLiteral("Data"));
}
} // namespace

QString programFolder()
{
    if (g_programFolder.isEmpty()) {
        g_programFolder = withSlash(QCoreApplication::applicationDirPath());
        markOutsideWorkIn(g_programFolder);
    }
    return g_programFolder;
}

void setProgramFolder(const QString& folder)
{
    // An empty folder is kept empty, since withSlash would turn it into "/". The next
    // programFolder() call then works it out again.
    g_programFolder = folder.isEmpty() ? QString() : withSlash(QDir::cleanPath(folder));
    markOutsideWorkIn(g_programFolder);
}

QString native(const QString& windowsPath)
{
    QString p = windowsPath;
    p.replace('\\', '/');
    return p;
}

// If only /p/Data exists, /p/data/New.dbf becomes /p/Data/New.dbf: the folder takes its spelling
// on disk, the missing file keeps its own.
QString resolveCase(const QString& nativePath)
{
    // The exact spelling is tried first, so folders are listed only when it fails.
    if (nativePath.isEmpty() || QFileInfo::exists(nativePath))
        return nativePath;
    const bool absolute = nativePath.startsWith('/');
    const QStringList parts = nativePath.split('/', Qt::SkipEmptyParts);
    QString built = absolute ? QStringLiteral("/") : QString();
    auto join = [](const QString& a, const QString& b) {
        return a.isEmpty() ? b : (a.endsWith('/') ? a + b : a + '/' + b);
    };
    bool found = true;
    for (const QString& part : parts) {
        QString next = join(built, part);
        if (found && !QFileInfo::exists(next)) {
            const QDir dir(built.isEmpty() ? QStringLiteral(".") : built);
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                      QDir::Hidden | QDir::System);
            auto it = std::find_if(entries.begin(), entries.end(), [&](const QString& e) {
                return e.compare(part, Qt::CaseInsensitive) == 0;
            });
            // Below the first component that is not there, keep the spelling asked for.
            if (it == entries.end())
                found = false;
            else
                next = join(built, *it);
        }
        built = next;
    }
    // Splitting drops a trailing slash, so it is put back.
    if (nativePath.endsWith('/') && !built.endsWith('/'))
        built += '/';
    return built;
}

QString path(const QString& relative)
{
    return resolveCase(programFolder() + native(relative));
}

QString documentsFolder()
{
    // Not cached, so the system is asked each time until a folder is set.
    if (g_documentsFolder.isEmpty())
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return g_documentsFolder;
}

void setDocumentsFolder(const QString& folder)
{
    g_documentsFolder = folder;
}

} // namespace AppPaths

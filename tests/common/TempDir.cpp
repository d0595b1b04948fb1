/*
 * Gives a test its own uniquely named folder under the system's temporary path, removed by
 * QTemporaryDir on destruction, and copies whole folder trees into place as fixtures.
 */
#include "TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

TempDir::TempDir() : m_dir(QDir::tempPath() + "/kestro-test-XXXXXX") {}

QString TempDir::file(const QString& relative) const
{
    return m_dir.path() + "/" + relative;
}

QString TempDir::write(const QString& relative, const QByteArray& bytes) const
{
    const QString p = file(relative);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return p;
}

// A copy keeps its source's modification time: the program compares a dossier text's time
// with its template's, and a copied Data folder must keep their order.
static bool copyFileKeepingTime(const QString& from, const QString& to)
{
    // QFile::copy does not overwrite, so a target that already exists counts as a failure.
    if (!QFile::copy(from, to))
        return false;
    QFile f(to);
    return f.open(QIODevice::ReadWrite)
           && f.setFileTime(QFileInfo(from).lastModified(), QFileDevice::FileModificationTime);
}

bool copyTree(const QString& from, const QString& to)
{
    QDir src(from);
    if (!src.exists() || !QDir().mkpath(to))
        return false;
    bool ok = true;
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString rel = src.relativeFilePath(it.filePath());
        const QString target = to + "/" + rel;
        // `ok` stands last so that the copying still runs after an earlier failure: the rest of
        // the tree is copied, and a single failure is enough to make the result false.
        if (it.fileInfo().isDir())
            ok = QDir().mkpath(target) && ok;
        else
            ok = copyFileKeepingTime(it.filePath(), target) && ok;
    }
    return ok;
}

/*
 * Answers from the probe when one is set, otherwise climbs from the path until something exists
 * and asks the file system there.
 */
#include "platform/files/FreeSpace.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace FreeSpace {

namespace {

std::function<qint64(const QString&)>& probe()
{
    static std::function<qint64(const QString&)> p;
    return p;
}

} // namespace

qint64 available(const QString& path)
{
    if (probe())
        return probe()(path);
    QString folder = QFileInfo(path).absoluteFilePath();
    while (!QFileInfo::exists(folder)) {
        const QString up = QFileInfo(folder).absolutePath();
        // The root is its own parent, so climbing ends here instead of looping forever.
        if (up == folder)
            return -1;
        folder = up;
    }
    const QStorageInfo storage(folder);
    if (!storage.isValid())
        return -1;
    return storage.bytesAvailable();
}

void setForTesting(std::function<qint64(const QString&)> p)
{
    probe() = std::move(p);
}

} // namespace FreeSpace

#pragma once
// The free space of the file system a folder lies on, through one seam so that a test
// can pretend a nearly full disk.
#include <QString>
#include <functional>

namespace FreeSpace {

// Bytes this user may still write on the file system of `path` (the nearest folder
// that exists, when `path` does not yet); -1 when it cannot be told.
qint64 available(const QString& path);

// Test seam: the given function answers instead of the file system; an empty function
// puts the file system back.
void setForTesting(std::function<qint64(const QString& path)> probe);

} // namespace FreeSpace

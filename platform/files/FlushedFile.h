#pragma once
#include <QByteArray>
#include <QString>

// Writes a whole file and flushes it to the disk, so that it can be renamed into place;
// on failure the partial file is removed. A link, FIFO or device under the name is never
// written through (ELOOP, EINVAL). Returns 0, or the system error number.
int WriteFlushedFile(const QString& path, const QByteArray& bytes);

// Flushes a folder's entries (renames, removals) to the disk; failures are ignored.
void FlushFolder(const QString& folder);

#pragma once
// Damage done to a table's bytes the way a broken copy or another writer leaves it, for
// the tests that show such a table is refused rather than half read.
#include "common/FileBytes.h"

#include <QString>

// The header's record length set to `length`; fields and rows stay as they were.
inline void statedRecordLength(const QString& path, int length)
{
    QByteArray b = readFile(path);
    b[10] = char(length & 0xFF);
    b[11] = char(length >> 8);
    writeFile(path, b);
}

// The last `bytes` bytes of the file gone.
inline void cutBy(const QString& path, int bytes)
{
    writeFile(path, readFile(path).chopped(bytes));
}

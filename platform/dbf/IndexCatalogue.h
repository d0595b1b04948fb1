#pragma once
#include "platform/dbf/DbfTypes.h"

#include <optional>

// Our index catalogue: the tag definitions of a table, kept in a small text
// file under the index file name the program uses (e.g. "partner.mdx").
// The ordered views themselves are built in memory when a table opens.
namespace IndexCatalogue {
// nullopt when the file is missing or damaged.
std::optional<QList<IndexDef>> read(const QString& path);
void write(const QString& path, const QList<IndexDef>& tags); // DbfError on failure
QString defaultPathFor(const QString& dbfPath);                // same name, ".mdx"

void registerDefaults(const QString& fileName, const QList<IndexDef>& tags);
QList<IndexDef> defaultsFor(const QString& path); // by file name, case ignored
// Tags of b replace those of a with the same name; the rest of a stays.
QList<IndexDef> merged(const QList<IndexDef>& a, const QList<IndexDef>& b);
} // namespace IndexCatalogue

#pragma once
// Workbooks written as readable JSON and built into the program's own workbook model.
// The format is described in data/README.md.
#include "platform/sheet/Workbook.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace WorkbookSource {

// One workbook a source describes: a source with "each" describes one per entry.
struct Item
{
    QString file;        // the file name it is installed under
    QJsonObject source;  // with the entry's variables put in and the includes merged
};

// Reads a source (with its "include" files from the same folder) and splits it into
// its workbooks. GenError names the source when it is malformed.
QList<Item> read(const QString& path);

// Whether the source is installed for the method letter (no "methods": every letter).
bool appliesTo(const QJsonObject& source, QChar letter);
// Builds the book for the method letter, calculated and with its protection switch as
// the source says. GenError names the source when a cell, range or formula is wrong.
Workbook build(const QJsonObject& source, QChar letter, const QString& sourceName);

} // namespace WorkbookSource

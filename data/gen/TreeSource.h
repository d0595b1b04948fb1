#pragma once
// The table of contents of the method templates, written as one text outline shared by
// every method (format in data/README.md), and its "tree.dbf".
#include <QList>
#include <QMap>
#include <QString>

namespace TreeSource {

// One row of "tree.dbf": field name -> value as text.
using Row = QMap<QString, QString>;

// The rows of the outline that belong to the method letter, in file order.
// GenError names the file and line of a malformed row.
QList<Row> read(const QString& path, QChar letter);
// Writes the rows as a new "tree.dbf" (layout of the dossier's table of contents).
void write(const QList<Row>& rows, const QString& dbfPath);

} // namespace TreeSource

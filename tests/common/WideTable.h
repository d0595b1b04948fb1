#pragma once
// A dBase table of wide rows (3,001 bytes), most of which cross a 4 KiB page of the file:
// the rows whose rewrite a kill can tear.
#include <QChar>
#include <QString>
#include <QStringList>

class DbfTable;

namespace WideTable {

constexpr int kFields = 12;
constexpr int kWidth = 250;
constexpr int kRows = 8;

// Eight rows, the first all 'a', the next all 'b' and so on.
void fill(const QString& path);
// Row `recNo` (1-based) of an open table rewritten with `letter` in every field.
void setRow(DbfTable& t, int recNo, QChar letter);
// Every field of every row, one string per row.
QStringList rows(const QString& path, bool readOnly = true);
// The first row (1-based) whose bytes cross a page boundary, and its offset; 0 if none.
int crossingRow(const QString& path, qint64* offset);

} // namespace WideTable

#pragma once
// A dBase table of wide rows (3,001 bytes), most of which cross a 4 KiB page of the file:
// the rows whose rewrite a kill can tear.
#include <QChar>
#include <QString>
#include <QStringList>
#include <functional>
#include <sys/types.h>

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

// A writer in a child process rewriting row `recNo` of the table at `path` with 'Z';
// `atStep` runs in the child at each step of the rewrite (the rollback record's hook). The
// child exits 0 when the rewrite ends, 3 when it throws.
pid_t forkWriter(const QString& path, int recNo, std::function<void(int step)> atStep);
// The first 4 KiB page of the row at `offset` (all but its deletion flag) overwritten with
// 'Z': what a kernel stopped between the pages of the rewrite leaves.
void tearFirstPage(const QString& path, qint64 offset);
// A writer killed once the row's first page is new (its rollback record written); the
// child's wait status.
int killedWriter(const QString& path, int recNo, qint64 offset);
// A writer stopped alive (paused) at the same point; the caller kills it and waits for it.
// A test failure when it does not get there.
pid_t pausedWriter(const QString& path, int recNo, qint64 offset);

} // namespace WideTable

#pragma once
// Posting a controller's ledger sums into a dossier's lead sheets, without a window:
// one signed sum per assigned account, one total per lead-sheet row, the totals written
// into the fourth column of a private copy of "osszes.vts", recalculated once and
// written once through a whole-file replacement. Sums are 64-bit whole units.
#include "ControllerFiles.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>

namespace ControllerPosting {

// a / b rounded to a whole number, halves to the even neighbour.
qint64 RoundHalfEven(qint64 a, qint64 b);

// What the debit and the credit side of a line add for an account of this first
// character: +1, -1 or 0 (classes "1" "2" "3" "5" "8" debit +, "4" "9" debit −, the rest
// nothing).
int DebitSign(QChar first);

// One assigned account's state: its marks record says "1", and its sum.
struct Account
{
    bool marked = false;
    qint64 sum = 0;
};

// Reads the marks of "fokjel.dbf" and adds every line of "fokadat.dbf" (amount rounded
// to whole units) to the marked accounts on each side; writes each account's sum into
// OSSZEG of its (first) marks record, every other record 0. `step` is called now and
// then with the lines done. Throws DbfError.
QHash<QString, Account> SumAccounts(const QString& dataFolder,
                                    const std::function<void(qint64 done, qint64 total)>& step = {});

// One cell to write: sheet (1-based), row, value.
struct Cell
{
    int sheet = 0;
    int row = 0;
    qint64 value = 0;
    bool operator==(const Cell&) const = default;
};

// The cells the tree's rows give, in the order written (a later cell of the same place
// wins): a heading or lead-sheet row with a row number starts its total at 0, each
// account row after it adds its marked account's sum and writes the running total,
// divided by 1000 when `thousands`.
QList<Cell> RowCells(const QList<ControllerFiles::TreeRow>& tree,
                     const QHash<QString, Account>& accounts, bool thousands);

// Writes the cells into the workbook at `vtsPath`: the book is read into memory, the
// cells set, recalculated once and written back whole. Returns the Hungarian error
// (nothing written then), empty on success; `details`, when given, receives the system's
// own words for a file's failure.
QString PostIntoWorkbook(const QString& vtsPath, const QList<Cell>& cells, QString* details = nullptr);

} // namespace ControllerPosting

#pragma once
// The itemised trial balance without a window: the items of the ticked periods and the
// selected account classes go into "fokart3.dbf" (one row per item) and "fokartd3.dbf"
// (one row per side), and the side rows are added up into one line per account in
// "lista.dbf". Amounts are whole fillér in 64-bit integers throughout.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class DbfTable;
class Tdm;

// One line of "lista.dbf". A field the run leaves empty is 0 here with its flag false.
struct TrialBalanceLine
{
    QString account;      // SZAMLASZAM
    QString name;         // MEGNEVEZES
    QString side;         // JELLEG
    qint64 opening = 0;   // NYITO, signed (debit positive)
    qint64 openingDebit = 0;
    qint64 openingCredit = 0;
    qint64 debit = 0;     // TARTOZIK
    qint64 credit = 0;    // KOVETEL
    qint64 balance = 0;   // EGYENLEG, never negative
    QString balanceSide;  // EGYENLEG_J
    qint64 closing = 0;   // ZARO, signed (credit negative)
    QString closingSide;  // ZARO_J
    qint64 closingDebit = 0;
    qint64 closingCredit = 0;

    bool hasOpening = false, hasOpeningDebit = false, hasOpeningCredit = false;
    bool hasDebit = false, hasCredit = false, hasBalance = false;
    bool hasClosingDebit = false, hasClosingCredit = false;
};

namespace TrialBalance {

// The class digit of an entry of the class list: the first character of the trimmed entry.
QString classDigit(const QString& entry);
// The period code of an entry of the period list: the trimmed entry up to its first ".",
// empty when it has none.
QString periodCode(const QString& entry);
// True for the opening period: a code made only of zeros, or a name beginning with "nyitó"
// in any letter case.
bool isOpeningPeriod(const QString& entry);

// "(IDOSZ_AZ = '01        ' or ... )"; empty without entries.
QString periodCondition(const QStringList& periodEntries);
// The item's condition on the debit and credit account's first character; empty without classes.
QString itemClassCondition(const QStringList& classDigits);
// The side row's condition on FOKSZAMLA's first character; empty without classes.
QString sideClassCondition(const QStringList& classDigits);
// The two queries' texts, over the tables' full paths.
QString itemQuery(const QString& condition);
QString sideQuery(const QString& condition);

struct Request
{
    QStringList periodEntries;   // the ticked entries of the period list, as shown
    QStringList classDigits;     // the selected classes' digits
    Tdm* store = nullptr;        // its work-table components and query are used when given
    // Each query text just before it runs.
    std::function<void(const QString& sql)> queryRun;
    // The side rows added so far of the total; called every few thousand rows and at the end.
    std::function<void(qint64 done, qint64 total)> progress;
};

enum class Outcome {
    Done,
    NoClass   // no class selected: nothing was run, the work tables are unchanged
};

// Builds the trial balance into the three work tables. Raises DbfError when a table or
// query fails; the work tables and the query are closed either way.
Outcome build(const Request& request);

// The lines of "lista.dbf" in account-number order, read through the table given (pointed
// at the file with its index, opened, read and closed again).
QList<TrialBalanceLine> readLines(DbfTable& table);

} // namespace TrialBalance

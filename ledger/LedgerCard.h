#pragma once
// The ledger window's two item queries without a window: the query texts of the account
// card and of the journal, and the copying of a query's rows into the three result tables
// (the rows, each row from both sides, the card's lines) with the totals to the fillér.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

class RecordStore;
class Tdm;

namespace LedgerCard {

enum class Side { Debit, Credit, Both };

// What the account card's criteria say; an unticked criterion's values are not read.
struct Criteria
{
    bool journal = false;
    QString journalEntry;     // "code. name"
    bool partner = false;
    QString partnerEntry;     // "name<blanks>[code]"
    bool account = false;
    QString accountEntry;     // "number. \tname"
    Side accountSide = Side::Both;
    bool counterAccount = false;
    QString counterEntry;     // as the account
    Side counterSide = Side::Both;
    bool voucherNumber = false;
    QString voucherNumberEntry;
    bool voucherDate = false;
    QDate voucherFrom, voucherTo;
    bool fulfilmentDate = false;
    QDate fulfilmentFrom, fulfilmentTo;
    bool paymentDeadline = false;
    QDate deadlineFrom, deadlineTo;
    bool valueRange = false;
    qint64 valueMin = 0, valueMax = 0;   // whole fillér: an item's amount has 16 digits
};

// A value between single quotation marks, with any quotation mark inside doubled.
QString Quoted(const QString& value);
// The code of a list entry: the entry trimmed, up to its first ".".
QString EntryCode(const QString& entry);
// The partner code of a partner entry: the text between the entry's last "[" and the "]"
// after it, so that a "[" inside the partner's name does not cut it; empty without one.
QString PartnerCode(const QString& entry);
// An amount in fillér bound as the query language reads it: a point, every digit, no
// grouping, no exponent (1000.5, 1234567.89, -20). Made from whole fillér, not a double:
// a double has no room for the last fillér of 16 digits.
QString NumberText(qint64 filler);
// A text padded with blanks to ten characters (longer texts stay whole).
QString Padded10(const QString& text);

// The account card's query over the items table at itemsPath.
QString CardQueryText(const QString& itemsPath, const Criteria& criteria);
// The journal query: the ticked journal entries (" code. name") and the voucher-date range.
QString JournalQueryText(const QString& itemsPath, const QStringList& tickedJournals,
                         bool dateRange, const QDate& from, const QDate& to);

// Which lines of the rows seen from both sides go into the card table.
struct LineFilter
{
    enum class Lines {
        All,                  // the journal: every line
        CustomersSuppliers,   // no account chosen: lines on accounts beginning "311" or "45"
        Account               // the chosen account's lines
    };
    Lines lines = Lines::All;
    QString account;           // the account's code (Lines::Account)
    bool counterAccount = false;
    QString counterCode;
    Side counterSide = Side::Both;
    // The card reads the account numbers and copies the dates and the recorder; the
    // journal reads the account keys and leaves those fields empty.
    bool cardFields = true;
};

struct ResultTables
{
    QString rows;    // "fokart2.dbf"
    QString sides;   // "fokartd.dbf"
    QString lines;   // "fokartd2.dbf"
};

struct Totals
{
    qint64 rows = 0;    // rows of the query
    qint64 lines = 0;   // lines of the card table
    qint64 debit = 0;   // fillér
    qint64 credit = 0;  // fillér
};

// Empties the three result tables (files and index files stay) and fills them from the
// query's rows of the items table: the rows, then each row's debit and credit view, then
// the lines the filter keeps, all in the order of the tables' index (voucher date, then
// voucher number, ties in the query's order). The tables must not be open. DbfError on
// any failure of the tables.
Totals FillResultTables(const RecordStore& items, const std::vector<int>& rows,
                        const ResultTables& tables, const LineFilter& filter);

// The full paths of the items table and of the three result tables.
QString ItemsPath();
ResultTables ResultTablePaths();
// Opens the store's three result-table components on their index "iBIZSZAM".
void OpenResultTables(Tdm& store);

// "1 234 567,89 ft"; "0 ft" for zero.
QString ForintText(qint64 filler);
// The larger sum less the smaller, without sign or side.
QString BalanceText(qint64 debit, qint64 credit);

} // namespace LedgerCard

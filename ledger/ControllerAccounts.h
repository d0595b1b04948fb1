#pragma once
// The lead-sheet controller's accounts without a window: the account texts, their order,
// the list built from the ledger lines and the chart, and the layout of the account menu.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace ControllerAccounts {

// The account number of a text: the trimmed text up to its first "*" when it has one,
// otherwise up to its first blank.
QString AccountNumber(const QString& text);
// An account with postings ("311*Vevők") and an account of the chart ("311 Vevők").
QString PostingsEntry(const QString& number, const QString& name);
QString ChartEntry(const QString& number, const QString& name);

// The order of the list: the account numbers character by character (a number that
// is a prefix of another first), then a blank before "*", then the names by the
// Hungarian collation, case ignored. The commands rely on its two properties: the
// sub-accounts of an account follow it in one unbroken run, and the chart's entry of
// a number sorts directly before the entries with postings of the same number.
// Returns <0, 0 or >0.
int Compare(const QString& a, const QString& b);

// Collects entries (duplicates ignored, the first one added kept) and sorts them once.
class ListBuilder
{
public:
    void add(const QString& entry);
    // The sorted list, then every chart entry that an entry with postings of the same
    // number follows is dropped.
    QStringList finish();

private:
    QStringList m_entries;
    QSet<QString> m_seen;
};

// The sorted list without the chart entries that have postings beside them (the walk
// from the second entry: an entry with "*" removes the entry before it when that one's
// text up to its first blank is the same number).
void RemoveChartDuplicates(QStringList& list);

// One group of the account menu: a class of the chart, or the group of the accounts
// that come before the first class.
struct MenuGroup
{
    int classEntry = -1;  // list position of the class entry; -1 for the catch-all group
    QList<int> accounts;  // list positions of its account items, in list order
};

// The caption of the group of accounts that no class precedes.
QString CatchAllCaption();

// The menu's groups in list order. An entry whose second character is not a blank is an
// account item of the current group; any other entry is a class. Classes "6" and "7"
// get no group unless `everyClass` (the workbook import), so their accounts join the
// class before them. Accounts before the first class open the catch-all group at the top.
QList<MenuGroup> MenuLayout(const QStringList& list, bool everyClass = false);

// A row of an account menu: an account item (`entry`, its list position) or a sub-menu
// of further rows with its caption.
struct MenuRow
{
    int entry = -1;
    QString caption;
    QList<MenuRow> rows;
};

// The most rows one menu of the account menu holds: that many rows of the owner-drawn
// height (22 pixels or more) stay inside a 768-pixel-high screen.
constexpr int MaxMenuRows = 28;

// The rows of a group's menu. A group of at most `maxRows` accounts is one plain menu;
// a larger one is split by account-number prefix into sub-menus ("31… Vevők" holds every
// number starting with 31; a prefix that is no account shows the first and last number it
// holds, "385… (3851 – 3859)"), deeper where a prefix still has too many, so that no menu
// has more than `maxRows` rows and every account stays in list order. A run that no
// prefix can split (the same number many times) is cut into consecutive pieces.
QList<MenuRow> MenuRows(const QStringList& list, const QList<int>& accounts,
                        int maxRows = MaxMenuRows);

// True for a list position that gets a menu item (an account, not a class).
bool IsAccountItem(const QString& entry);

// The numbers that the rows of a tree's texts place under a row ("311 " of
// "311 Vevők"): for each text, its first characters up to and including the first blank
// of the trimmed text.
QSet<QString> TreeNumberPrefixes(const QStringList& treeTexts);

} // namespace ControllerAccounts

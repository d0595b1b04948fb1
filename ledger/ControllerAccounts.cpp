#include "ControllerAccounts.h"

#include <QCollator>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace ControllerAccounts {

namespace {

// The number, the separator's rank (none 0, blank 1, "*" 2) and the name of an entry.
struct Parts
{
    QStringView number;
    int separator = 0;
    QStringView name;
};

Parts split(QStringView text)
{
    text = text.trimmed();
    const qsizetype star = text.indexOf(u'*');
    const qsizetype at = star >= 0 ? star : text.indexOf(u' ');
    if (at < 0)
        return {text, 0, {}};
    return {text.left(at), star >= 0 ? 2 : 1, text.mid(at + 1)};
}

const QCollator& collator()
{
    static const QCollator c = [] {
        QCollator k(QLocale(QLocale::Hungarian, QLocale::Hungary));
        k.setCaseSensitivity(Qt::CaseInsensitive);
        return k;
    }();
    return c;
}

} // namespace

QString AccountNumber(const QString& text)
{
    return split(text).number.trimmed().toString();
}

QString PostingsEntry(const QString& number, const QString& name)
{
    return number.trimmed() + u'*' + name.trimmed();
}

QString ChartEntry(const QString& number, const QString& name)
{
    return number.trimmed() + u' ' + name.trimmed();
}

int Compare(const QString& a, const QString& b)
{
    const Parts pa = split(a);
    const Parts pb = split(b);
    // Character by character; of two numbers one of which begins the other, the
    // shorter comes first, which keeps an account's sub-accounts right behind it.
    if (const int c = pa.number.compare(pb.number, Qt::CaseInsensitive))
        return c;
    if (pa.separator != pb.separator)
        return pa.separator - pb.separator;
    return collator().compare(pa.name, pb.name);
}

void ListBuilder::add(const QString& entry)
{
    if (!m_seen.contains(entry)) {
        m_seen.insert(entry);
        m_entries << entry;
    }
}

QStringList ListBuilder::finish()
{
    QStringList list = std::move(m_entries);
    m_entries.clear();
    m_seen.clear();
    std::stable_sort(list.begin(), list.end(),
                     [](const QString& a, const QString& b) { return Compare(a, b) < 0; });
    // Entries the order holds equal (the same account in another case) stand once.
    list.erase(std::unique(list.begin(), list.end(),
                           [](const QString& a, const QString& b) { return Compare(a, b) == 0; }),
               list.end());
    RemoveChartDuplicates(list);
    return list;
}

void RemoveChartDuplicates(QStringList& list)
{
    for (qsizetype i = 1; i < list.size(); ++i) {
        const QString& entry = list[i];
        if (!entry.contains(u'*'))
            continue;
        const QString& before = list[i - 1];
        const qsizetype blank = before.indexOf(u' ');
        const QString chartNumber = blank >= 0 ? before.left(blank) : before;
        if (AccountNumber(entry) == chartNumber)
            list.removeAt(i - 1);
        // The entry that moved into position i is not looked at again.
    }
}

QString CatchAllCaption()
{
    return QStringLiteral("Osztályba nem sorolt főkönyvi számok");
}

bool IsAccountItem(const QString& entry)
{
    const QString t = entry.trimmed();
    return t.size() >= 2 && t[1] != u' ';
}

QList<MenuGroup> MenuLayout(const QStringList& list, bool everyClass)
{
    QList<MenuGroup> groups;
    int current = -1;
    for (int j = 0; j < list.size(); ++j) {
        const QString t = list[j].trimmed();
        if (IsAccountItem(t)) {
            if (current < 0) {
                // An account before the first class: the catch-all group at the top.
                groups.prepend(MenuGroup{});
                current = 0;
            }
            groups[current].accounts << j;
            continue;
        }
        const QChar c = t.isEmpty() ? QChar() : t[0];
        if (everyClass || (c != u'6' && c != u'7')) {
            groups << MenuGroup{j, {}};
            current = int(groups.size()) - 1;
        }
    }
    return groups;
}

namespace {

QString numberOf(const QStringList& list, int entry)
{
    return split(list[entry]).number.trimmed().toString();
}

MenuRow itemRow(int entry)
{
    MenuRow r;
    r.entry = entry;
    return r;
}

// The first account of a row, for the caption of a piece of rows.
int firstEntry(const MenuRow& row)
{
    return row.entry >= 0 || row.rows.isEmpty() ? row.entry : firstEntry(row.rows.first());
}
int lastEntry(const MenuRow& row)
{
    return row.entry >= 0 || row.rows.isEmpty() ? row.entry : lastEntry(row.rows.last());
}

// Rows beyond the limit put into consecutive sub-menus "first – last".
QList<MenuRow> cutIntoPieces(const QStringList& list, QList<MenuRow> rows, int maxRows)
{
    while (rows.size() > maxRows) {
        QList<MenuRow> pieces;
        for (qsizetype at = 0; at < rows.size(); at += maxRows) {
            if (at + 1 == rows.size()) {
                pieces << rows[at];   // a last row alone needs no menu of its own
                continue;
            }
            MenuRow piece;
            piece.rows = rows.mid(at, maxRows);
            piece.caption = numberOf(list, firstEntry(piece.rows.first())) + QStringLiteral(" – ") +
                numberOf(list, lastEntry(piece.rows.last()));
            pieces << piece;
        }
        rows = pieces;
    }
    return rows;
}

QList<MenuRow> splitRows(const QStringList& list, const QList<int>& accounts, int maxRows)
{
    QList<MenuRow> rows;
    if (accounts.size() <= maxRows) {
        for (int j : accounts)
            rows << itemRow(j);
        return rows;
    }
    QStringList numbers;
    for (int j : accounts)
        numbers << numberOf(list, j);
    // The prefix every number shares, one character more splits them.
    qsizetype common = numbers.first().size();
    for (const QString& n : numbers) {
        qsizetype k = 0;
        while (k < common && k < n.size() && n[k] == numbers.first()[k])
            ++k;
        common = k;
    }
    const qsizetype width = common + 1;
    for (qsizetype i = 0; i < accounts.size();) {
        if (numbers[i].size() < width) {
            rows << itemRow(accounts[i++]);
            continue;
        }
        const QString prefix = numbers[i].left(width);
        QList<int> run;
        for (; i < accounts.size() && numbers[i].size() >= width && numbers[i].startsWith(prefix); ++i)
            run << accounts[i];
        if (run.size() == 1) {
            rows << itemRow(run.first());
            continue;
        }
        MenuRow sub;
        sub.caption = prefix + QStringLiteral("…");
        // The account of the prefix's own number names the sub-menu; without one, the
        // accounts it holds do, as the pieces of a long run are named.
        QString name;
        for (int j : run) {
            if (numberOf(list, j) == prefix) {
                name = split(list[j]).name.trimmed().toString();
                break;
            }
        }
        if (name.isEmpty())
            name = QStringLiteral("(") + numberOf(list, run.first()) + QStringLiteral(" – ") +
                numberOf(list, run.last()) + QLatin1Char(')');
        sub.caption += u' ' + name;
        sub.rows = splitRows(list, run, maxRows);
        rows << sub;
    }
    return cutIntoPieces(list, rows, maxRows);
}

} // namespace

QList<MenuRow> MenuRows(const QStringList& list, const QList<int>& accounts, int maxRows)
{
    return splitRows(list, accounts, std::max(2, maxRows));
}

QSet<QString> TreeNumberPrefixes(const QStringList& treeTexts)
{
    QSet<QString> prefixes;
    for (const QString& text : treeTexts) {
        const QString trimmed = text.trimmed();
        const qsizetype blank = trimmed.indexOf(u' ');
        if (blank < 0)
            continue;
        prefixes.insert(text.left(blank + 1));
    }
    return prefixes;
}

} // namespace ControllerAccounts

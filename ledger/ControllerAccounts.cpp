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

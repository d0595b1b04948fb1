/*
 * Converts cell references between text and numbers in both directions. Column letters work as
 * base 26 without a zero digit (A is 1, Z is 26), which shapes columnName() and columnNumber().
 * parse() reads one reference and demands that the whole text is used up; parseRange() puts two of
 * them in order.
 */
#include "platform/sheet/CellRef.h"

#include <QList>
#include <QStringList>

namespace CellRef {

QString columnName(int col)
{
    QString name;
    while (col > 0) {
        // The "- 1" makes up for the missing zero digit: 28 gives rem 1, "B", then col 1 gives
        // "A", so "AB".
        const int rem = (col - 1) % 26;
        name.prepend(QChar('A' + rem));
        col = (col - 1) / 26;
    }
    return name;
}

int columnNumber(const QString& letters)
{
    // Three letters reach 18278 ("ZZZ"), which is past kMaxCol; inGrid() is the test for that.
    if (letters.isEmpty() || letters.size() > 3)
        return 0;
    int n = 0;
    for (QChar ch : letters) {
        const char c = ch.toUpper().toLatin1();
        if (c < 'A' || c > 'Z')
            return 0;
        n = n * 26 + (c - 'A' + 1);
    }
    return n;
}

QString a1(int row, int col, bool absRow, bool absCol)
{
    return (absCol ? "$" : "") + columnName(col) + (absRow ? "$" : "") + QString::number(row);
}

bool parse(const QString& text, Parsed& out)
{
    int i = 0;
    const int n = text.size();
    Parsed p;
    if (i < n && text[i] == '$') {
        p.absCol = true;
        ++i;
    }
    const int letterStart = i;
    while (i < n && text[i].isLetter() && text[i].unicode() < 128)
        ++i;
    p.col = columnNumber(text.mid(letterStart, i - letterStart));
    if (p.col == 0)
        return false;
    if (i < n && text[i] == '$') {
        p.absRow = true;
        ++i;
    }
    const int digitStart = i;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128)
        ++i;
    // Seven digits hold kMaxRow and keep toInt() from overflowing.
    if (i != n || i == digitStart || i - digitStart > 7)
        return false;
    p.row = text.mid(digitStart).toInt();
    if (p.row < 1)
        return false;
    out = p;
    return true;
}

bool parseRange(const QString& text, Range& out)
{
    const QString t = text.trimmed();
    const int colon = t.indexOf(':');
    Parsed a, b;
    if (colon < 0) {
        if (!parse(t, a))
            return false;
        b = a;
    } else if (!parse(t.left(colon), a) || !parse(t.mid(colon + 1), b)) {
        return false;
    }
    // The corners may come in either order: "C5:A1" gives rows 1 to 5 and columns 1 to 3.
    out.row1 = qMin(a.row, b.row);
    out.row2 = qMax(a.row, b.row);
    out.col1 = qMin(a.col, b.col);
    out.col2 = qMax(a.col, b.col);
    return true;
}

QList<Range> parseRangeList(const QString& text)
{
    QList<Range> ranges;
    for (const QString& part : text.split(';', Qt::SkipEmptyParts)) {
        Range r;
        if (parseRange(part, r))
            ranges.append(r);
    }
    return ranges;
}

} // namespace CellRef

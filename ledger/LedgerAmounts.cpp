/*
 * Formats fillér amounts as text: the magnitude is split into forints and hundredths, the forints
 * are grouped, and the sign is put back last, so -50 still shows its minus although its forint
 * part is 0.
 */
#include "ledger/LedgerAmounts.h"

namespace {

QString groupedForints(quint64 forints)
{
    QString digits = QString::number(forints);
    // Works from the right so that each insertion leaves the positions still to come unchanged:
    // 1234567 becomes 1234 567, then 1 234 567.
    for (int at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(' '));
    return digits;
}

// The magnitude as unsigned, so the most negative value does not overflow.
quint64 magnitude(qint64 filler)
{
    return filler < 0 ? quint64(0) - quint64(filler) : quint64(filler);
}

QString withSign(qint64 filler, const QString& text)
{
    return filler < 0 ? QLatin1Char('-') + text : text;
}

} // namespace

QString LedgerAmountText(qint64 filler)
{
    const quint64 abs = magnitude(filler);
    QString text = groupedForints(abs / 100);
    const int cents = int(abs % 100);
    if (cents != 0) {
        QString decimals = QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
        if (decimals.endsWith(QLatin1Char('0')))
            decimals.chop(1);
        text += QLatin1Char(',') + decimals;
    }
    return withSign(filler, text);
}

QString ReportAmountText(qint64 filler)
{
    const quint64 abs = magnitude(filler);
    const QString text = groupedForints(abs / 100) + QLatin1Char(',')
        + QStringLiteral("%1").arg(int(abs % 100), 2, 10, QLatin1Char('0'));
    return withSign(filler, text);
}

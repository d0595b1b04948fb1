/*
 * Brings both written forms down to eleven digits and tests them from length to checksum, so that
 * each later test can rely on what the earlier ones established.
 */
#include "TaxNumber.h"

int CheckTaxNumber(const QString& taxNumber)
{
    const qsizetype n = taxNumber.size();
    if (n != 11 && n != 13)
        return -1;
    // In the 13-character form the 9th and 11th characters are separators; whatever
    // stands there is not examined.
    const QString digits = n == 11 ? taxNumber
                                   : taxNumber.left(8) + taxNumber.mid(9, 1) + taxNumber.mid(11, 2);
    int d[11];
    for (int i = 0; i < 11; ++i) {
        const QChar c = digits.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -2;
        d[i] = c.unicode() - '0';
    }
    if (d[8] < 1 || d[8] > 5)
        return -3;
    const int county = d[9] * 10 + d[10];
    const bool knownCounty =
        (county >= 2 && county <= 20) || (county >= 22 && county <= 44) || county == 51;
    if (!knownCounty)
        return -4;
    static const int weights[7] = {9, 7, 3, 1, 9, 7, 3};
    int sum = 0;
    for (int i = 0; i < 7; ++i)
        sum += d[i] * weights[i];
    // The weighted sum's last digit is completed to ten: 1234567 sums to 144, so the check digit
    // is 6. The outer modulo turns 10 into 0.
    if (d[7] != (10 - sum % 10) % 10)
        return -5;
    return 0;
}

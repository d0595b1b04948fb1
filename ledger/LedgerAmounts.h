#pragma once
#include <QString>
#include <QtGlobal>

// Ledger amounts are added up as whole fillér (1/100 forint) in 64-bit integers;
// these turn such a sum into the text the ledger window and its report show.

// "# ### ### ###.##": thousands grouped by a blank, decimal comma, the decimals
// only when they are not zero and without a trailing zero, a leading zero below
// one forint: 1 234 567,89 / 1 000 000 / 0,5 / -20.
QString LedgerAmountText(qint64 filler);

// "###,###,###.00;;0.00": as above, but always two decimals, and zero as 0,00:
// 1 234 567,50 / 0,50 / -3,00.
QString ReportAmountText(qint64 filler);

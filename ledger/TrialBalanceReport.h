#pragma once
// The printed "Tételes főkönyvi kivonat": A4 portrait pages drawn with QPainter on any paged
// device (printer, preview, PDF writer). Bands: page header; per class (first digit) a header
// and a footer; per group (first two digits) a header with the column titles, repeated on
// every page the group continues on, and a footer; one detail line per account; the summary.
#include "ledger/TrialBalance.h"

#include <QDate>
#include <QList>
#include <QString>

class QPagedPaintDevice;
class QWidget;

// The running sums of a group, a class or the whole report, in fillér.
struct TrialBalanceSums
{
    qint64 opening = 0, openingDebit = 0, openingCredit = 0;
    qint64 debit = 0, credit = 0;
    qint64 closing = 0, closingDebit = 0, closingCredit = 0;

    void add(const TrialBalanceLine& line);
    // The footers' side letters and the turnover difference without sign.
    QString openingSide() const;   // "T" / "K", blank when the opening sum is 0
    qint64 balance() const;        // |credit - debit|
    QString balanceSide() const;   // "K" / "T", blank without turnover
    QString closingSide() const;   // "T" / "K", blank when the closing sum is 0
};

struct TrialBalanceReportData
{
    QString companyName;
    QString headerText;
    QDate printDate;
    QList<TrialBalanceLine> lines;   // in account-number order
};

namespace TrialBalanceReport {

QString title(); // "Tételes főkönyvi kivonat"

// Draws the whole report on the device (it is set to A4 portrait first); returns the pages
// drawn, 0 when the device cannot be painted on.
int print(const TrialBalanceReportData& data, QPagedPaintDevice* device);

// The modal preview (a print preview run through the Dialogs seam); its print command
// sends the report to the program's default printer. A printer that cannot be used is
// reported in a "Hiba" box.
void preview(const TrialBalanceReportData& data, QWidget* parent);
// Sends the report to the program's default printer; false after a "Hiba" box.
bool printOnPaper(const TrialBalanceReportData& data, QWidget* parent);

} // namespace TrialBalanceReport

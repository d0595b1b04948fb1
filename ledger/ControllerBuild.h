#pragma once
// Building a new lead-sheet controller without a window: from the ledger that the
// controller's reader left in "Data\XML\" and the empty template's tables unpacked into a
// work folder, the controller's header, ledger lines, account list, marks and tree; then
// the set replaces the working tables of "Data\" at once. The window's "Új vezérlő" and
// the data generator's sample controller go through the same code.
#include "ControllerAccounts.h"
#include "ControllerFiles.h"
#include "platform/dbf/DbfTable.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace ControllerBuild {

// The one record of "xml_info.dbf".
struct Header
{
    QString idopont, cegnev, adoszam, tol, ig;
};

// The accounts of the ledger lines of a "fokadat.dbf" into the list: each line's debit and
// credit account with "*".
void AddLedgerAccounts(DbfTable& lines, ControllerAccounts::ListBuilder& list);
// The chart's accounts of `folder` in the order of its tag, number and name with a blank.
void AddChartAccounts(const QString& folder, ControllerAccounts::ListBuilder& list);
// The account list of the controller tables in `folder`: its ledger lines, then its chart.
QStringList AccountsOf(const QString& folder);

// The new tree from the template's rows: headings and lead-sheet rows copied, each
// template account row replaced by every account of `list` that begins with its number
// (dropped when a row already placed begins with it). `placed` gets the list positions
// hung in the tree.
QList<ControllerFiles::TreeRow> PlaceAccounts(const QList<ControllerFiles::TreeRow>& templateRows,
                                              const QStringList& list, QSet<int>* placed);

struct Built
{
    Header header;
    QStringList list;                           // AccountList
    QList<ControllerAccounts::MenuGroup> groups; // the account menu's layout
    QSet<int> disabled;                         // list positions hung in the tree
};

// Builds the controller in `stage` (the template's members, unpacked) from the ledger's
// "fokarton.dbf" and "Cegadatok.dbf" in "Data\XML" and the reader's creation stamp, company name and tax
// number, then replaces the working tables with it. Every account hung in the tree is
// marked as assigned in "fokjel.dbf", and no other. `progress` gets (step, 5) as the build
// goes on. Throws DbfError or FileSetError; the working tables are unchanged then.
Built NewController(const QString& stage, const QString& createdText, const QString& companyName,
                    const QString& taxNumber,
                    const std::function<void(qint64 position, qint64 maximum)>& progress = {});

// The template's members unpacked beside "Data", or the Hungarian error naming what is
// missing (`failure` first).
ControllerFiles::Unpacked UnpackTemplate(const QString& failure);

} // namespace ControllerBuild

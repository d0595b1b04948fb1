#pragma once
// The lead-sheet controller's empty template "Save/orig_sema.7z": the chart of accounts
// from its text source, and the tree of lead sheets read from the summary workbook of the
// two controlled methods, with the chart's accounts hung under the rows they feed.
#include "ledger/ControllerFiles.h"

#include <QList>
#include <QString>
#include <QStringList>

class Workbook;

namespace ControllerTemplate {

// One account of the chart source; sheet and row 0 when it feeds no lead-sheet row.
struct Account
{
    QString number;
    QString name;
    int sheet = 0;
    int row = 0;
};

// One row of a controller tree: level 1 a lead sheet, 2 one of its rows, 3 an account.
using TreeRow = ControllerFiles::TreeRow;

// The chart source "number | name | sheet.row". GenError names the line of a malformed
// entry, a name the table would cut, a repeated number, and an account with a row whose
// number begins with another such account's (a new controller would hang the longer one
// under the shorter one's row).
QList<Account> readChart(const QString& path);

// The lead sheets 1-18 of a summary workbook as tree rows: each sheet's heading (ROW 0),
// then every row between the caption row and the total whose column D takes the ledger
// figure (a caption in A, D open for entry and no formula).
QList<TreeRow> leadSheets(const Workbook& book);

// The template tree: the lead sheets with the chart's accounts under their rows, each
// followed by its sub-accounts, in chart order. GenError for an account whose row is not
// a lead-sheet row.
QList<TreeRow> templateTree(const QList<TreeRow>& leadSheets, const QList<Account>& chart);

// Writes the controller's eight template tables into folder: the chart, the tree and
// the empty ledger, marks, header and build tables.
void writeTables(const QString& folder, const QList<Account>& chart, const QList<TreeRow>& tree);

// Builds dataDir/Save/orig_sema.7z from sourceDir/controller/foktorzs.txt and the
// summary workbooks already built under dataDir/Orig/O and Orig/F, which must agree on
// their lead sheets.
void build(const QString& sourceDir, const QString& dataDir);

} // namespace ControllerTemplate

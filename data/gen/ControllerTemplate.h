#pragma once
// The lead-sheet controller's empty template "Save/orig_sema.7z": the chart of accounts
// from its text source, and the tree of lead sheets read from the summary workbook of the
// two controlled methods, with the chart's accounts hung under the rows they feed.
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
struct TreeRow
{
    int level = 0;
    QString text;
    int sheet = 0;
    int row = 0;
};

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

// Writes the tree as "treeorig.dbf" into folder, numbering the rows 10000, 10010 … in
// order, USER left empty.
void writeTree(const QString& dbfPath, const QList<TreeRow>& tree);

// Packs the files of folder into a new 7-Zip archive with the fixed password, members in
// the given order (7zz sorts the members of one run by name, so each goes in by its own).
void packInOrder(const QString& archive, const QString& folder, const QStringList& members);

// Builds dataDir/Save/orig_sema.7z from sourceDir/controller/foktorzs.txt and the
// summary workbooks already built under dataDir/Orig/O and Orig/F, which must agree on
// their lead sheets.
void build(const QString& sourceDir, const QString& dataDir);

} // namespace ControllerTemplate

#pragma once
#include "platform/dbf/DbfTypes.h"

#include <QString>
#include <memory>
#include <vector>

class RecordStore;

// One local SQL statement of the kinds the windows build, parsed once:
//   SELECT * FROM "<path>" [WHERE <condition>] [ORDER BY f [ASC|DESC], ...]
//   SELECT f, SUM(g) AS s, COUNT(*) ... FROM "<path>" [WHERE ...] [GROUP BY f, ...] [ORDER BY ...]
//   ALTER TABLE "<path>" ADD f CHAR(n) [, ADD g NUMERIC(n,d) ...]
// A condition combines comparisons (= <> < > <= >=, [NOT] BETWEEN a AND b) of
// fields, SUBSTRING(x FROM a [FOR b]) and literals with AND, OR, NOT and
// parentheses. Text in single or double quotes is a literal; against a date
// field it is read as a date. Character values compare with trailing blanks
// ignored, byte by byte in code page 1250; an empty number or date is unknown
// (SQL's three-valued logic), so no comparison with it holds.
//
// Every refusal is a DbfError with a Hungarian message naming the statement.
class SqlStatement
{
public:
    enum class Kind { Select, AlterTable };

    explicit SqlStatement(const QString& text);
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    Kind kind() const;
    QString text() const;
    // The table as the statement names it: a path, or a bare name meaning <name>.dbf.
    QString table() const;

    // ALTER TABLE: the fields to add, in order.
    QList<FieldDef> addedFields() const;

    // SELECT * without grouping: the result is rows of the table itself.
    bool selectsWholeRows() const;
    bool hasOrder() const;

    // SELECT * : the live rows of the store that meet the condition, in the
    // statement's order (record order without ORDER BY). One pass over the store.
    std::vector<int> matchingRows(const RecordStore& store) const;

    // A column list or grouping: a new store of result rows, and the order of
    // its rows in rowsOut.
    std::shared_ptr<RecordStore> buildResult(const RecordStore& store, std::vector<int>& rowsOut) const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

#pragma once
#include "platform/dbf/Dataset.h"

#include <vector>

// Local SQL over dBase files named by full path in quotes, as callers build it:
//   SELECT * FROM "C:\...\partner.dbf" WHERE PA_AZON = 'AB'
//   ... WHERE (GE_DATUM BETWEEN "2026-01-01" AND "2026-01-31") ORDER BY GE_DATUM
//   ... WHERE (SUBSTRING(TSZAMLA FROM 1 FOR 1) = '3')
//   ALTER TABLE "…\tree.dbf" ADD FLTR CHAR(2)
// The statement is parsed once (SqlStatement), its condition checked by one
// pass over the table's rows and ORDER BY sorts the row numbers. A SELECT *
// result is a read-only cursor over the table's own rows (no copy): it holds
// the table open, shared, like a table cursor does, until it is closed. A
// column list or GROUP BY builds its (small) rows in memory. Character values
// compare with trailing blanks ignored. ALTER TABLE changes the .dbf file itself.
// Failures raise DbfError with a Hungarian message naming the statement.
class LocalSql : public Dataset
{
    Q_OBJECT
public:
    explicit LocalSql(QObject* parent = nullptr);
    ~LocalSql() override;

    void setSql(const QString& statement); // closes the result first
    QString sql() const { return m_sql; }  // as it was set

    void open() override;   // runs a SELECT; DbfError on failure
    void execSql();         // runs a statement with no result (ALTER TABLE)
    void close() override;

    // The result as rows of its store in the result's order, for a caller that copies a
    // large result record by record: a record() pointer of the store is read at once.
    // Valid while the result is open.
    const RecordStore* resultStore() const { return store(); }
    const std::vector<int>& resultRows() const { return visibleRows(); }

protected:
    void checkWritable() const override;
    QString objectLabel() const override;
    void collectRows(std::vector<int>& rows) const override;
    bool naturalOrder() const override { return m_naturalOrder; }

private:
    QString m_sql;
    mutable std::vector<int> m_rows;      // the result's rows of the store, in order
    mutable quint64 m_rowsGeneration = 0; // the store's generation they are up to date with
    bool m_naturalOrder = true;
};

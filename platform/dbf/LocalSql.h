#pragma once
#include "platform/dbf/Dataset.h"

// Local SQL over dBase files named by full path in quotes, as callers build it:
//   SELECT * FROM "C:\...\partner.dbf" WHERE PA_AZON = 'AB'
//   ... WHERE (GE_DATUM BETWEEN "2026-01-01" AND "2026-01-31") ORDER BY GE_DATUM
//   ... WHERE (SUBSTRING(TSZAMLA FROM 1 FOR 1) = '3')
//   ALTER TABLE "…\tree.dbf" ADD FLTR CHAR(2)
// The named tables are loaded into an in-memory SQLite database, the statement
// is translated and run there; a SELECT result is a read-only dataset with the
// same navigation and field interface. Character values compare with trailing
// blanks ignored. ALTER TABLE changes the .dbf file itself.
class LocalSql : public Dataset
{
    Q_OBJECT
public:
    explicit LocalSql(QObject* parent = nullptr);
    ~LocalSql() override;

    void setSql(const QString& statement); // closes the result first
    QString sql() const { return m_sql; }

    void open() override;   // runs a SELECT; DbfError on failure
    void execSql();         // runs a statement with no result (ALTER TABLE)
    void close() override;

    // The statement as it went to SQLite (for diagnostics and tests).
    QString translatedSql() const { return m_translated; }

protected:
    void checkWritable() const override;
    QString objectLabel() const override;

private:
    QString m_sql;
    QString m_translated;
};

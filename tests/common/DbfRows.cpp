/*
 * Builds and reads table fixtures through a DbfTable that each function opens and closes within
 * its own call, leaving no table open between calls.
 */
#include "DbfRows.h"

#include "platform/dbf/DbfTable.h"

void appendRow(const QString& table, const QList<QPair<const char*, QString>>& values,
               const QString& index)
{
    DbfTable t;
    t.setTableName(table);
    // Named before open() so that the index takes part in the append below.
    if (!index.isEmpty())
        t.addIndexFile(index);
    t.open();
    t.append();
    for (const auto& v : values)
        t.fieldByName(QString::fromLatin1(v.first)).setAsString(v.second);
    t.post();
    t.close();
}

QStringList fieldValues(const QString& table, const char* field)
{
    DbfTable t;
    t.setTableName(table);
    t.open();
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        out << t.fieldByName(QString::fromLatin1(field)).asString().trimmed();
    t.close();
    return out;
}

/*
 * Finds one row of a dossier's tree.dbf by its ID and reads or changes one field, opening and
 * closing the table within the call.
 */
#include "TreeRows.h"

#include "platform/dbf/DbfTable.h"

QString treeValue(const QString& dossierFolder, const QString& id, const QString& field)
{
    DbfTable t;
    t.setTableName(dossierFolder + QStringLiteral("/tree.dbf"));
    t.open();
    QString v;
    if (t.locate(QStringLiteral("ID"), id))
        v = t.fieldByName(field).asString().trimmed();
    t.close();
    return v;
}

void setTreeValue(const QString& dossierFolder, const QString& id, const QString& field,
                  const QString& value)
{
    DbfTable t;
    t.setTableName(dossierFolder + QStringLiteral("/tree.dbf"));
    t.open();
    // With no such row nothing is written, and the caller is not told.
    if (t.locate(QStringLiteral("ID"), id)) {
        t.edit();
        t.fieldByName(field).setAsString(value);
        t.post();
    }
    t.close();
}

#pragma once
// Reading and writing one field of a dossier's "tree.dbf" row, found by the node's ID.
#include <QString>

// The trimmed field of the first row with that ID; empty when there is none.
QString treeValue(const QString& dossierFolder, const QString& id, const QString& field);
void setTreeValue(const QString& dossierFolder, const QString& id, const QString& field,
                  const QString& value);

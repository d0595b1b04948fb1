#pragma once
// Appending one row to a table, field by field, for building test fixtures.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Opens the table (with the index file, when one is named so that it is kept up to date),
// appends one row with the given field values and closes it.
void appendRow(const QString& table, const QList<QPair<const char*, QString>>& values,
               const QString& index = QString());

// One field of every row in stored order, trimmed.
QStringList fieldValues(const QString& table, const char* field);

#pragma once
#include "platform/dbf/DbfTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Small helpers shared by the dBase tests.
namespace DbfTest {
FieldDef field(const char* name, FieldType type, int length = 0, int decimals = 0);
// Runs /usr/bin/python3 -c script with args; returns stdout (UTF-8). exitCode receives the status.
QString python(const QString& script, const QStringList& args = {}, int* exitCode = nullptr);
bool haveDbfread();
QByteArray readAll(const QString& path);
void writeAll(const QString& path, const QByteArray& bytes);
} // namespace DbfTest

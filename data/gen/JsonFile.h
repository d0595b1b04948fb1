#pragma once
#include <QJsonObject>
#include <QString>

// Reads a JSON source whose top level is an object; GenError names the file and the
// place of a syntax error.
QJsonObject readJsonObject(const QString& path);

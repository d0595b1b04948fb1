/*
 * Loads a JSON file whole and returns its top-level object, turning an unreadable file, a syntax
 * error or another top level into a GenError that begins with or contains the path.
 */
#include "data/gen/JsonFile.h"
#include "data/gen/GenError.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

QJsonObject readJsonObject(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw GenError(QStringLiteral("cannot read ") + path);
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    // The offset counts from the start of the file, not of a line.
    if (err.error != QJsonParseError::NoError)
        throw GenError(path + QStringLiteral(": ") + err.errorString()
                       + QStringLiteral(" at offset ") + QString::number(err.offset));
    if (!doc.isObject())
        throw GenError(path + QStringLiteral(": the top level is not an object"));
    return doc.object();
}

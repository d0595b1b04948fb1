#include "platform/files/OwnWorkNames.h"

#include <QRegularExpression>
#include <QStringList>

bool IsOwnWorkName(const QString& fileName)
{
    static const QRegularExpression separators(QStringLiteral(R"([/\\])"));
    const QString name = fileName.section(separators, -1);
    if (name.startsWith(QLatin1String(".kestro"), Qt::CaseInsensitive))
        return true;
    if (name.contains(QLatin1String(".kestro-old-"), Qt::CaseInsensitive))
        return true;
    if (name.startsWith(QLatin1String(".controller-"), Qt::CaseInsensitive))
        return true;
    // the update's staging folder of the earlier kind: never packed nor let in
    if (name.startsWith(QLatin1String(".kibontas-"), Qt::CaseInsensitive))
        return true;
    // The workbook writer's temporary folder, and the switch marker an earlier version
    // wrote beside a table: the table's next open acts on what such a marker names, so one
    // that came from elsewhere would steer it.
    static const QRegularExpression workShapes(QStringLiteral(R"(^\.xlsx-[A-Za-z0-9]{6}$|\.dbf\.switch$)"),
                                               QRegularExpression::CaseInsensitiveOption);
    if (workShapes.match(name).hasMatch())
        return true;
    return name.endsWith(QLatin1String(".undo"), Qt::CaseInsensitive)
        && name.contains(QLatin1String(".dbf."), Qt::CaseInsensitive);
}

bool HasOwnWorkPart(const QString& relativePath)
{
    static const QRegularExpression separators(QStringLiteral(R"([/\\])"));
    const QStringList parts = relativePath.split(separators, Qt::SkipEmptyParts);
    for (const QString& part : parts)
        if (IsOwnWorkName(part))
            return true;
    return false;
}

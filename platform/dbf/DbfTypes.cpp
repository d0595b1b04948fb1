/*
 * Turns the text form of an index key into an IndexDef and back, and holds the one date format
 * shared by the whole process.
 */
#include "platform/dbf/DbfTypes.h"

#include <QRegularExpression>

IndexDef IndexDef::fromExpression(const QString& name, const QString& expression, Options options)
{
    IndexDef def;
    def.name = name;
    def.options = options;
    QString expr = expression.trimmed();
    static const QRegularExpression upperCall(QStringLiteral("^UPPER\\s*\\((.*)\\)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const auto m = upperCall.match(expr);
    if (m.hasMatch()) {
        expr = m.captured(1);
        def.options |= CaseInsensitive;
    }
    // Empty parts are skipped and the rest upper-cased: "UPPER(pa_azon)" gives the single field
    // PA_AZON plus CaseInsensitive, which expression() writes back as "UPPER(PA_AZON)".
    for (const QString& part : expr.split(QLatin1Char('+'), Qt::SkipEmptyParts))
        def.fields << part.trimmed().toUpper();
    return def;
}

QString IndexDef::expression() const
{
    const QString key = fields.join(QLatin1Char('+'));
    return options.testFlag(CaseInsensitive) ? QStringLiteral("UPPER(%1)").arg(key) : key;
}

namespace {
// Built on first use, so the format is ready even if another file's static initialiser asks for
// it.
QString& dateFormatSetting()
{
    static QString format = QStringLiteral("yyyy.MM.dd.");
    return format;
}
} // namespace

void DbfFormats::setDateFormat(const QString& format)
{
    dateFormatSetting() = format;
}

QString DbfFormats::dateFormat()
{
    return dateFormatSetting();
}

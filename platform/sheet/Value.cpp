#include "platform/sheet/Value.h"

namespace {
struct ErrorName
{
    ErrorCode code;
    const char* text;
};
const ErrorName kErrorNames[] = {
    {ErrorCode::Div0, "#DIV/0!"}, {ErrorCode::Ref, "#REF!"},   {ErrorCode::Value, "#VALUE!"},
    {ErrorCode::Name, "#NAME?"},  {ErrorCode::NA, "#N/A"},     {ErrorCode::Num, "#NUM!"},
    {ErrorCode::Circular, "#CIRC!"},
};
} // namespace

QString errorText(ErrorCode e)
{
    for (const auto& n : kErrorNames)
        if (n.code == e)
            return QString::fromLatin1(n.text);
    return {};
}

ErrorCode errorFromText(const QString& text)
{
    for (const auto& n : kErrorNames)
        if (text.compare(QLatin1String(n.text), Qt::CaseInsensitive) == 0)
            return n.code;
    return ErrorCode::None;
}

/*
 * Translates error codes to and from their cell texts through one shared table, and cuts doubles
 * to bounded ints.
 */
#include "platform/sheet/Value.h"

#include <cmath>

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

int wholeNumber(double d, int lo, int hi)
{
    if (std::isnan(d))
        return lo;
    const double t = std::trunc(d);
    // The bounds are tested before the cast, so int(t) cannot overflow: with 0..255, 2.9 gives 2,
    // -3 gives 0 and 1E10 gives 255.
    return t <= lo ? lo : (t >= hi ? hi : int(t));
}

#pragma once
#include "platform/files/ErrorDetails.h"

#include <QString>
#include <stdexcept>

// A failure of the workbook engine: a file that cannot be read or written, a formula
// that cannot be parsed. what() is UTF-8 and names the file when one is involved; the
// system's own words for a file's failure are its details.
class SheetError : public std::runtime_error, public ErrorDetails
{
public:
    explicit SheetError(const QString& message, const QString& details = {})
        : std::runtime_error(message.toUtf8().toStdString())
    {
        setDetails(details);
    }
    QString message() const { return QString::fromUtf8(what()); }
};

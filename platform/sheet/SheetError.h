#pragma once
#include <QString>
#include <stdexcept>

// A failure of the workbook engine: a file that cannot be read or written, a formula
// that cannot be parsed. what() is UTF-8 and names the file when one is involved.
class SheetError : public std::runtime_error
{
public:
    explicit SheetError(const QString& message)
        : std::runtime_error(message.toUtf8().toStdString())
    {
    }
    QString message() const { return QString::fromUtf8(what()); }
};

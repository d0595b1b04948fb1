#pragma once
#include "platform/files/ErrorDetails.h"

#include <QString>
#include <stdexcept>

// A text document that could not be read or written. what() is UTF-8 and names the file;
// the system's own words for the reason are its details.
class TextFileError : public std::runtime_error, public ErrorDetails
{
public:
    TextFileError(const QString& path, const QString& reason, const QString& details = {})
        : std::runtime_error(QStringLiteral("%1: %2").arg(path, reason).toStdString())
        , m_path(path)
    {
        setDetails(details);
    }
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

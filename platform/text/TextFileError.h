#pragma once
#include <QString>
#include <stdexcept>

// A text document that could not be read or written. what() is UTF-8 and names the file.
class TextFileError : public std::runtime_error
{
public:
    TextFileError(const QString& path, const QString& reason)
        : std::runtime_error(QStringLiteral("%1: %2").arg(path, reason).toStdString())
        , m_path(path)
    {
    }
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

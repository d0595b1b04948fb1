#pragma once
#include <QString>
#include <stdexcept>

// A template source that cannot be turned into installed data. what() is UTF-8 and
// names the source file.
class GenError : public std::runtime_error
{
public:
    explicit GenError(const QString& message)
        : std::runtime_error(message.toUtf8().toStdString())
    {
    }
};

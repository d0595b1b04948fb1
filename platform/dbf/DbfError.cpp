/*
 * Builds the what() text once, at construction, from the message and the file, while message(),
 * file() and the details stay readable apart.
 */
#include "platform/dbf/DbfError.h"
#include "platform/files/SystemError.h"

#include <cerrno>
#include <cstring>

namespace {
std::string composeWhat(const QString& message, const QString& file)
{
    // A message that already holds the path does not get it a second time in brackets.
    if (file.isEmpty() || message.contains(file))
        return message.toStdString();
    return (message + QStringLiteral(" (") + file + QStringLiteral(")")).toStdString();
}
} // namespace

DbfError::DbfError(const QString& message, const QString& file, const QString& details)
    : std::runtime_error(composeWhat(message, file)), m_message(message), m_file(file)
{
    setDetails(details);
}

QString dbfSystemError(int err)
{
    return SystemErrorText(err);
}

void dbfAbort()
{
    throw DbfAbort();
}

#include "platform/dbf/DbfError.h"

namespace {
std::string composeWhat(const QString& message, const QString& file)
{
    if (file.isEmpty() || message.contains(file))
        return message.toStdString();
    return (message + QStringLiteral(" (") + file + QStringLiteral(")")).toStdString();
}
} // namespace

DbfError::DbfError(const QString& message, const QString& file)
    : std::runtime_error(composeWhat(message, file)), m_message(message), m_file(file)
{
}

void dbfAbort()
{
    throw DbfAbort();
}

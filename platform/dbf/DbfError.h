#pragma once
#include "platform/files/ErrorDetails.h"

#include <QString>
#include <stdexcept>

// Every failure of the table engine: missing or damaged file, lock held,
// unknown field, failed write. what() is UTF-8 and names the file involved; the system's
// own words for a file's failure, when there are any, are its details.
class DbfError : public std::runtime_error, public ErrorDetails
{
public:
    DbfError(const QString& message, const QString& file = QString(), const QString& details = {});
    QString message() const { return m_message; }
    QString file() const { return m_file; }

private:
    QString m_message;
    QString m_file;
};

// The silent refusal a table hook raises (like Delphi's Abort): the post,
// delete or edit is called off and the row keeps its state. Callers that
// show no message catch it and carry on.
class DbfAbort : public std::exception
{
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// The reason of a failed system call in words a user reads (Hungarian).
QString dbfSystemError(int err);

// Raises DbfAbort.
[[noreturn]] void dbfAbort();

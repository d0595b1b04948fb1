#pragma once
// The raw words behind a Hungarian error message: the system's or Qt's own reason, a
// tool's output. An error that carries them has them shown behind the message box's
// details button, out of the text the user reads.
#include <QString>

#include <exception>

class ErrorDetails
{
public:
    virtual ~ErrorDetails() = default;
    const QString& details() const { return m_details; }
    void setDetails(const QString& details) { m_details = details; }

private:
    QString m_details;
};

// The details an exception carries; empty for one without.
inline QString detailsOf(const std::exception& e)
{
    const auto* d = dynamic_cast<const ErrorDetails*>(&e);
    return d ? d->details() : QString();
}

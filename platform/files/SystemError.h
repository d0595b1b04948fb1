#pragma once
#include <QFileDevice>
#include <QString>

#include <system_error>

// Why a file operation failed, as a short Hungarian phrase for the text of a message
// ("betelt a lemez"). The system's and Qt's own words are English on most systems: they
// go only into a message box's details (see ErrorDetails.h), never into its text.

// A system error number.
QString SystemErrorText(int err);
// The system's own words for an error number (strerror), for a message box's details.
QString SystemWords(int err);
// A failure reported by the standard library (std::filesystem).
QString SystemErrorText(const std::error_code& ec);
// A Qt file's failure, from its kind and Qt's own text (errorString()): the system reason
// that text names when it is one we know, else the kind of failure. QSaveFile's own texts
// ("Existing file … is not writable", "Filename refers to a directory") count as the
// reasons they stand for.
QString FileErrorText(QFileDevice::FileError error, const QString& qtText);
QString FileErrorText(const QFileDevice& file);
// Any other Qt or tool text that may name a system reason (QTemporaryDir, QProcess);
// `otherwise` when it names none we know.
QString SystemReasonText(const QString& text, const QString& otherwise);

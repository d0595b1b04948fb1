#pragma once
// The process-wide date and time formats. Until start-up installs the program's own
// formats, conversions follow the system's regional formats; afterwards every conversion
// that names no format of its own goes through the ones set here.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace Formats {

struct Settings
{
    QString shortDateFormat;   // "yyyy.MM.dd."
    QString longDateFormat;    // "yyyy. MMMM d."
    QChar dateSeparator;       // '.'
    QChar timeSeparator;       // ':'
    QString shortTimeFormat;   // "h:mm"
    QString longTimeFormat;    // "h:mm:ss"
};

// The program's own formats, as start-up sets them.
Settings programSettings();
// The system's regional formats (what is in force before start-up sets the program's).
Settings regionalSettings();

const Settings& current();
void set(const Settings& s);
// Installs the program's formats (start-up step).
void installProgramFormats();

QString dateToText(const QDate& d);          // short date format
QString longDateToText(const QDate& d);      // long date format, Hungarian month names
QString timeToText(const QTime& t);          // short time format
QString longTimeToText(const QTime& t);      // long time format
QString dateTimeToText(const QDateTime& dt); // short date + blank + long time
// Reads a text written with the short date format (the trailing point is optional).
QDate textToDate(const QString& s);

// "yyyy.mm.dd hh:mm:ss" stamps in text fields of tables.
QString RecordStamp(const QDateTime& dt);
// "yyyy_mm_dd_-_hh_mm_ss" stamps in file names.
QString FileStamp(const QDateTime& dt);

// "Now" comes from one place so that tests can fix it.
QDateTime now();
void setNowForTesting(const QDateTime& dt);   // invalid = the real clock again

} // namespace Formats

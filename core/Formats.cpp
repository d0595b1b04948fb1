/*
 * Turns dates and times into text and back through one process-wide set of formats, which starts
 * as the system's regional one and is replaced as a whole by set(). Conversions run in the
 * Hungarian locale whatever the system's language. The record and file stamps use fixed patterns
 * instead, so a change of formats leaves them alone.
 */
#include "Formats.h"

#include "platform/dbf/DbfTypes.h"

#include <QLocale>

namespace Formats {
namespace {

const QLocale& hungarian()
{
    static const QLocale loc(QLocale::Hungarian, QLocale::Hungary);
    return loc;
}

Settings& state()
{
    // Filled on the first call, so the regional formats hold until set() overwrites them.
    static Settings s = regionalSettings();
    return s;
}

QDateTime g_fixedNow;

} // namespace

Settings programSettings()
{
    return {QStringLiteral("yyyy.MM.dd."), QStringLiteral("yyyy. MMMM d."), QChar('.'),
            QChar(':'), QStringLiteral("h:mm"), QStringLiteral("h:mm:ss")};
}

Settings regionalSettings()
{
    const QLocale sys = QLocale::system();
    return {sys.dateFormat(QLocale::ShortFormat), sys.dateFormat(QLocale::LongFormat),
            QChar('.'), QChar(':'), sys.timeFormat(QLocale::ShortFormat),
            sys.timeFormat(QLocale::LongFormat)};
}

const Settings& current()
{
    return state();
}

void set(const Settings& s)
{
    state() = s;
    // Date fields of tables read and write their text in the same short format.
    DbfFormats::setDateFormat(s.shortDateFormat);
}

void installProgramFormats()
{
    set(programSettings());
}

QString dateToText(const QDate& d)
{
    return d.isValid() ? hungarian().toString(d, current().shortDateFormat) : QString();
}

QString longDateToText(const QDate& d)
{
    return d.isValid() ? hungarian().toString(d, current().longDateFormat) : QString();
}

QString timeToText(const QTime& t)
{
    return t.isValid() ? hungarian().toString(t, current().shortTimeFormat) : QString();
}

QString longTimeToText(const QTime& t)
{
    return t.isValid() ? hungarian().toString(t, current().longTimeFormat) : QString();
}

QString dateTimeToText(const QDateTime& dt)
{
    // An invalid value gives a lone blank, since both halves come out empty.
    return dateToText(dt.date()) + ' ' + longTimeToText(dt.time());
}

QDate textToDate(const QString& s)
{
    const QString t = s.trimmed();
    QString fmt = current().shortDateFormat;
    QDate d = hungarian().toDate(t, fmt);
    // With "yyyy.MM.dd." in force, "2024.03.05" fails the first attempt and is read here as
    // "yyyy.MM.dd"; the step below does the reverse for a format without the final point. When no
    // attempt fits, the returned date is invalid.
    if (!d.isValid() && fmt.endsWith('.'))
        d = hungarian().toDate(t, fmt.chopped(1));
    if (!d.isValid() && !fmt.endsWith('.'))
        d = hungarian().toDate(t, fmt + '.');
    return d;
}

QString RecordStamp(const QDateTime& dt)
{
    return dt.toString(QStringLiteral("yyyy.MM.dd HH:mm:ss"));
}

QString FileStamp(const QDateTime& dt)
{
    return dt.toString(QStringLiteral("yyyy_MM_dd_-_HH_mm_ss"));
}

QDateTime now()
{
    return g_fixedNow.isValid() ? g_fixedNow : QDateTime::currentDateTime();
}

void setNowForTesting(const QDateTime& dt)
{
    g_fixedNow = dt;
}

} // namespace Formats

/*
 * Shows numbers and date serials as text by a local format string, reads typed numbers back, and
 * translates format codes to and from Excel's form. format() splits the string into sections and
 * lets the first decide between date and number. Dates go through dateParts() and a scan of the
 * date codes; for numbers the section fitting the sign is analysed into a Layout, the magnitude is
 * rounded and padded by it, and the sign is added last. plain() serves wherever no digit layout
 * applies. The functions share no mutable state, so they can be called in any order.
 */
#include "platform/sheet/NumberFormat.h"

#include <QDate>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace NumberFormat {
namespace {

bool isPlaceholder(QChar c) { return c == '0' || c == '#' || c == '?'; }
bool isBlank(QChar c) { return c == ' ' || c == QChar(0x00A0); }

// Splits at ';' outside quotes.
QStringList sections(const QString& fmt)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt[i];
        if (c == '"')
            quoted = !quoted;
        // An escaped character is copied unseen, so "\;" does not split and "\"" does not open a
        // quote. The backslash stays in the section for the later scans to interpret.
        if (c == '\\' && i + 1 < fmt.size() && !quoted) {
            cur += c;
            cur += fmt[++i];
            continue;
        }
        if (c == ';' && !quoted) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    // The last section is added even when empty, so the result has at least one entry and callers
    // may read index 0 unchecked. "0;" gives "0" and "".
    out << cur;
    return out;
}

// What one section asks for. "# ##0,0#" yields intMin 1, decMin 1, decMax 2 and grouping: one
// integer digit at least, one decimal at least, two at most.
struct Layout
{
    QString prefix, suffix;
    int intMin = 0;
    int decMin = 0;
    int decMax = 0;
    bool grouping = false;
    bool percent = false;
    bool hasPlaceholder = false;
    bool general = false;
};

Layout analyse(const QString& section)
{
    Layout l;
    bool seenDecimal = false;
    bool pastNumber = false; // a literal after placeholders: the rest is suffix
    auto literal = [&](const QString& s) {
        if (!l.hasPlaceholder)
            l.prefix += s;
        else {
            l.suffix += s;
            pastNumber = true;
        }
    };
    const int n = section.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = section[i];
        if (c == '"') {
            const int end = section.indexOf('"', i + 1);
            literal(section.mid(i + 1, (end < 0 ? n : end) - i - 1));
            // Leaves i on the closing quote, which the loop step then passes. With no closing
            // quote the rest of the section is literal.
            i = end < 0 ? n : end;
        } else if (c == '\\' && i + 1 < n) {
            literal(QString(section[++i]));
        } else if (c == '_' && i + 1 < n) {
            // In format codes "_x" leaves a gap as wide as x; in plain text one blank stands for
            // it.
            literal(QStringLiteral(" "));
            ++i;
        } else if (c == '*' && i + 1 < n) {
            // "*x" fills the cell's width with x. A string has no width to fill, so both
            // characters are dropped.
            ++i;
        } else if (c == '[') {
            const int end = section.indexOf(']', i);
            i = end < 0 ? n : end;
        } else if (isPlaceholder(c) && !pastNumber) {
            l.hasPlaceholder = true;
            if (seenDecimal) {
                // '#' and '?' raise just the maximum, so their zeros can be trimmed; '0' raises
                // the minimum as well.
                ++l.decMax;
                if (c == '0')
                    ++l.decMin;
            } else if (c == '0') {
                ++l.intMin;
            }
        } else if (c == ',' && !seenDecimal && !pastNumber && i + 1 < n
                   && isPlaceholder(section[i + 1])) {
            // A comma is the decimal mark just when a placeholder follows; otherwise it falls
            // through to the literals.
            seenDecimal = true;
            l.hasPlaceholder = true;
        } else if (isBlank(c) && l.hasPlaceholder && !seenDecimal && !pastNumber && i + 1 < n
                   && isPlaceholder(section[i + 1])) {
            l.grouping = true;
        } else if (c == '%') {
            // The sign does two jobs: it scales the value by 100 and is printed where it stands. A
            // quoted "%" is plain text and does not scale.
            l.percent = true;
            literal(QStringLiteral("%"));
        } else if (section.mid(i, 7).compare(QLatin1String("General"), Qt::CaseInsensitive) == 0
                   || section.mid(i, 8).compare(QLatin1String("Általános"), Qt::CaseInsensitive) == 0) {
            l.general = true;
            l.hasPlaceholder = true;
            i += section[i].toLower() == 'g' ? 6 : 8;
        } else if (c == '@') {
            // Counts as a placeholder so that text before it becomes prefix and text after it
            // suffix, around the output of plain().
            l.general = true;
            l.hasPlaceholder = true;
        } else {
            literal(QString(c));
        }
    }
    return l;
}

// Expects digits without a sign. A blank goes in wherever a multiple of three digits remains:
// "1234567" gives "1 234 567".
QString group(const QString& digits)
{
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += ' ';
        out += digits[i];
    }
    return out;
}

// Formats a non-negative value by the layout.
QString body(double v, const Layout& l)
{
    if (l.general)
        return plain(v);
    // Scaled before rounding, so 0.125 under "0%" is rounded as 12.5 and shows 13.
    if (l.percent)
        v *= 100;
    // Round in decimal: scale, cut to 15 significant digits, then round half up, so
    // 2.675 shows as 2,68 the way the user reads the number.
    const double scaled = QString::number(v * std::pow(10.0, l.decMax), 'g', 15).toDouble();
    QString digits = QString::number(std::round(scaled), 'f', 0);
    // Keeps at least one digit left of the decimal mark. 0.05 with two decimals arrives as "5", is
    // padded to "005" and splits into "0" and "05".
    while (digits.size() <= l.decMax)
        digits.prepend('0');
    QString intPart = digits.left(digits.size() - l.decMax);
    QString frac = digits.right(l.decMax);
    while (frac.size() > l.decMin && frac.endsWith('0'))
        frac.chop(1);
    // Without a '0' in the integer part a lone zero is dropped: 0.5 under "#,00" shows ",50".
    if (intPart == QLatin1String("0") && l.intMin == 0)
        intPart.clear();
    while (intPart.size() < l.intMin)
        intPart.prepend('0');
    // Grouped after padding, so that filled-in zeros are grouped too: 1234 under "000 000" gives
    // "001 234".
    if (l.grouping)
        intPart = group(intPart);
    return intPart + (frac.isEmpty() ? QString() : ',' + frac);
}

} // namespace

QString plain(double value)
{
    if (value == 0 || !std::isfinite(value))
        return QStringLiteral("0");
    // 15 significant digits, as a spreadsheet keeps them; plain digits from 1E-9 up to
    // the 15-digit integers, the exponent form only beyond.
    char buf[40];
    // The exponent is taken from the rounded text, not from a logarithm: a value just under 10
    // that rounds up to 10 at 15 digits already reports exponent 1.
    std::snprintf(buf, sizeof buf, "%.14e", value);
    const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    QString s;
    if (exponent >= -9 && exponent < 15) {
        // 14 - exponent decimals make 15 significant digits: 1234.5 has exponent 3, so 11
        // decimals, trimmed below to "1234.5".
        s = QString::number(value, 'f', qMax(0, 14 - exponent));
        // Without this test a whole number printed with no decimals, such as 100000000000000,
        // would lose its own zeros.
        if (s.contains('.')) {
            while (s.endsWith('0'))
                s.chop(1);
            if (s.endsWith('.'))
                s.chop(1);
        }
    } else {
        QString mantissa = QString::fromLatin1(buf, int(std::strchr(buf, 'e') - buf));
        while (mantissa.endsWith('0'))
            mantissa.chop(1);
        if (mantissa.endsWith('.'))
            mantissa.chop(1);
        s = mantissa + QStringLiteral("E%1%2").arg(exponent < 0 ? '-' : '+')
                           .arg(std::abs(exponent), 2, 10, QChar('0'));
    }
    if (s == QLatin1String("-0"))
        return QStringLiteral("0");
    // The comma comes last because the trimming above looks for a dot.
    s.replace('.', ',');
    return s;
}

namespace {

const char* const kMonths[] = {"január", "február", "március", "április", "május", "június",
                               "július", "augusztus", "szeptember", "október", "november", "december"};
// Starts on Monday to match the weekday index in formatDate().
const char* const kDays[] = {"hétfő", "kedd", "szerda", "csütörtök", "péntek", "szombat", "vasárnap"};

// A section showing the number as a date or time: 46022 as "2025.12.31".
QString formatDate(double value, const QString& section)
{
    int y = 0, mo = 0, d = 0;
    // The result is not checked here: the caller must have made sure that dateParts() accepts the
    // value.
    dateParts(value, y, mo, d);
    const double dayFraction = value - std::floor(value);
    int seconds = int(std::lround(dayFraction * 86400));
    // A time that rounds up to midnight would belong to the next day, but the date is already
    // fixed by the whole part. 0.999999 of a day rounds to 86400 seconds and shows as 23:59:59.
    if (seconds >= 86400)
        seconds = 86399;
    const int hh = seconds / 3600, mi = seconds / 60 % 60, ss = seconds % 60;
    // 46022 gives 46027 % 7 = 2, a Wednesday, which 2025.12.31 is.
    const int weekday = (int(std::floor(value)) + 5) % 7; // 0 Monday; serial 1 was a Sunday
    QString out;
    // Tells minutes from months. It survives colons, blanks, and quoted or escaped text, so the
    // "mm" in h" óra "mm is still minutes.
    bool lastWasHour = false;
    const int n = section.size();
    for (int i = 0; i < n;) {
        const QChar c = section[i];
        if (c == '"') {
            const int end = section.indexOf('"', i + 1);
            out += section.mid(i + 1, (end < 0 ? n : end) - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (c == '\\' && i + 1 < n) {
            out += section[i + 1];
            i += 2;
            continue;
        }
        if (c == '[') {
            const int end = section.indexOf(']', i);
            i = end < 0 ? n : end + 1;
            continue;
        }
        const QChar l = c.toLower();
        int run = 1;
        // A run of the same letter, in either case, is one code, and its length picks the form:
        // "d" 5, "dd" 05, "ddd" the first three letters of the day name, "dddd" the full name.
        while (i + run < n && section[i + run].toLower() == l)
            ++run;
        auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QChar('0')); };
        if (l == 'y') {
            out += run <= 2 ? two(y % 100) : QString::number(y);
        } else if (l == 'd') {
            if (run >= 4)
                out += QString::fromUtf8(kDays[weekday]);
            else if (run == 3)
                out += QString::fromUtf8(kDays[weekday]).left(3);
            else
                out += run == 2 ? two(d) : QString::number(d);
        } else if (l == 'm') {
            // "mm" after an hour or before seconds is minutes.
            QString rest = section.mid(i + run).trimmed();
            const bool minutes = lastWasHour || rest.startsWith(':') || rest.startsWith('s', Qt::CaseInsensitive);
            if (minutes)
                out += run >= 2 ? two(mi) : QString::number(mi);
            else if (run >= 4)
                out += QString::fromUtf8(kMonths[qBound(1, mo, 12) - 1]);
            else if (run == 3)
                out += QString::fromUtf8(kMonths[qBound(1, mo, 12) - 1]).left(3);
            else
                out += run == 2 ? two(mo) : QString::number(mo);
        } else if (l == 'h') {
            out += run >= 2 ? two(hh) : QString::number(hh);
            lastWasHour = true;
            // Steps on by itself to skip the reset at the end of the loop, which would clear the
            // flag just set.
            i += run;
            continue;
        } else if (l == 's') {
            out += run >= 2 ? two(ss) : QString::number(ss);
        } else {
            // Copied from the section, not from the lowered letter, so literal text keeps its
            // case.
            out += section.mid(i, run);
        }
        if (l != ':' && l != ' ')
            lastWasHour = false;
        i += run;
    }
    return out;
}

} // namespace

bool isDateFormat(const QString& localFormat)
{
    bool quoted = false, codes = false;
    const int n = localFormat.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = localFormat[i];
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == '[') {
            const int end = localFormat.indexOf(']', i);
            if (end < 0)
                return false;
            i = end;
            continue;
        }
        if (c == ';')
            break; // only the first section decides
        const QChar l = c.toLower();
        if (l == 'g' && localFormat.mid(i, 7).compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
            return false;
        if (isPlaceholder(c))
            return false; // "# ##0 db": a number with a unit
        if (l == 'y' || l == 'd' || l == 'm' || l == 'h' || l == 's')
            codes = true;
    }
    return codes;
}

bool dateParts(double serial, int& year, int& month, int& day)
{
    // 2958465 is 9999-12-31, the last day accepted. On false the outputs are left unwritten.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return false;
    const qint64 whole = qint64(std::floor(serial));
    if (whole == 0) { // "1900.01.00", as the spreadsheets show it
        year = 1900, month = 1, day = 0;
        return true;
    }
    if (whole == 60) { // the 29 February 1900 the 1900 date system counts
        year = 1900, month = 2, day = 29;
        return true;
    }
    // From 61 on, serials run one ahead of the real calendar because of the counted 29 February:
    // 59 is 28 February 1900 and 61 is 1 March, 60 real days after the base.
    const QDate date = QDate(1899, 12, 31).addDays(whole < 60 ? whole : whole - 1);
    year = date.year(), month = date.month(), day = date.day();
    return true;
}

double dateSerial(int year, int month, int day)
{
    // Months and days outside their range roll over, as DATE does.
    const int m0 = month - 1;
    // Division truncates toward zero, so months below 1 need their own branch: month 0 has m0 = -1
    // and gives -(12 / 12), December of the year before. Month 13 gives January of the next.
    const int yy = year + (m0 >= 0 ? m0 / 12 : -((11 - m0) / 12));
    const int mm = ((m0 % 12) + 12) % 12 + 1;
    const QDate first(yy, mm, 1);
    if (!first.isValid())
        return -1;
    // The day is added as a plain count from the first of the month, so day 0 is the last day of
    // the month before and 32 January is 1 February.
    const qint64 days = QDate(1899, 12, 31).daysTo(first) + day - 1; // 1900-01-01 is 1
    return double(days >= 60 ? days + 1 : days);
}

QString format(double value, const QString& localFormat)
{
    const QString fmt = localFormat.trimmed();
    if (fmt.isEmpty() || fmt == QLatin1String("@"))
        return plain(value);
    const QStringList secs = sections(fmt);
    if (isDateFormat(secs[0])) {
        int y, m, d;
        if (dateParts(value, y, m, d))
            return formatDate(value, secs[0]);
        return QString(8, '#'); // no date for a negative or too large number
    }
    QString section = secs[0];
    bool explicitSign = false;
    // The negative section brings its own sign, so none is added later: -1234 under "# ##0;(#
    // ##0)" shows "(1 234)". An empty second section falls back to the first, with a minus.
    if (value < 0 && secs.size() >= 2 && !secs[1].isEmpty()) {
        section = secs[1];
        explicitSign = true;
    } else if (value == 0 && secs.size() >= 3) {
        // An empty third section has no placeholder, so "0;-0;" shows a zero as nothing.
        section = secs[2];
    }
    const Layout l = analyse(section);
    if (!l.hasPlaceholder)
        return l.prefix + l.suffix;
    const double magnitude = std::fabs(value);
    QString text = body(magnitude, l);
    QString result = l.prefix + text + l.suffix;
    if (value < 0 && !explicitSign) {
        // No sign for a value that rounds to zero, as a spreadsheet shows it.
        bool allZero = true;
        // Looks at the number's own text, without prefix and suffix, so a digit in a unit such as
        // "m2" does not count. -0.4 under "0" shows "0".
        for (QChar c : text)
            if (c.isDigit() && c != '0')
                allZero = false;
        if (!allZero)
            result.prepend('-');
    }
    return result;
}

bool parseLocal(const QString& text, double& out)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool percent = false;
    // The percent sign comes off before the brackets are tested, so "(12)%" reads as -0.12.
    if (t.endsWith('%')) {
        percent = true;
        t.chop(1);
    }
    bool negative = false;
    if (t.startsWith('(') && t.endsWith(')')) {
        negative = true;
        t = t.mid(1, t.size() - 2);
    }
    t.remove(' ');
    t.remove(QChar(0x00A0));
    if (t.contains('.'))
        return false; // dates like "2026.12.31" stay texts
    t.replace(',', '.');
    bool ok = false;
    double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    if (negative)
        d = -d;
    if (percent)
        d /= 100;
    out = d;
    return true;
}

namespace {
// Swaps the marks one character at a time and copies quoted or escaped text unchanged. Toward
// Excel a blank becomes a comma just between two placeholders, so the one in "0 db" stays, and a
// literal dot is escaped because Excel would take it for the decimal mark.
QString convert(const QString& fmt, bool toExcel)
{
    QString out;
    bool quoted = false;
    const int n = fmt.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = fmt[i];
        if (c == '"')
            quoted = !quoted;
        if (quoted || c == '"') {
            out += c;
            continue;
        }
        if (c == '\\' && i + 1 < n) {
            out += c;
            out += fmt[++i];
            continue;
        }
        if (toExcel) {
            if (c == ',')
                out += '.';
            else if (isBlank(c) && i > 0 && i + 1 < n && isPlaceholder(fmt[i - 1])
                     && isPlaceholder(fmt[i + 1]))
                out += ',';
            else if (c == '.')
                out += "\\.";
            else
                out += c;
        } else {
            if (c == '.')
                out += ',';
            else if (c == ',')
                out += ' ';
            else
                out += c;
        }
    }
    return out;
}
} // namespace

QString localToExcel(const QString& localFormat)
{
    // The empty format and "General" stand for each other; excelToLocal() maps back to empty.
    if (localFormat.isEmpty())
        return QStringLiteral("General");
    return convert(localFormat, true);
}

QString excelToLocal(const QString& excelFormat)
{
    if (excelFormat.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return {};
    // Must come before convert(), which would turn "yyyy.mm.dd" into "yyyy,mm,dd". Dropping the
    // backslashes undoes the escaping that localToExcel() puts before dots.
    if (isDateFormat(excelFormat)) { // its dots and commas are literal
        QString local = excelFormat;
        local.replace(QLatin1String("\\."), QLatin1String("."));
        return local;
    }
    return convert(excelFormat, false);
}

} // namespace NumberFormat

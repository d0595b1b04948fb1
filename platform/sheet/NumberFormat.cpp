#include "platform/sheet/NumberFormat.h"

#include <QStringList>
#include <cmath>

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
    out << cur;
    return out;
}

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
            i = end < 0 ? n : end;
        } else if (c == '\\' && i + 1 < n) {
            literal(QString(section[++i]));
        } else if (c == '_' && i + 1 < n) {
            literal(QStringLiteral(" "));
            ++i;
        } else if (c == '*' && i + 1 < n) {
            ++i;
        } else if (c == '[') {
            const int end = section.indexOf(']', i);
            i = end < 0 ? n : end;
        } else if (isPlaceholder(c) && !pastNumber) {
            l.hasPlaceholder = true;
            if (seenDecimal) {
                ++l.decMax;
                if (c == '0')
                    ++l.decMin;
            } else if (c == '0') {
                ++l.intMin;
            }
        } else if (c == ',' && !seenDecimal && !pastNumber && i + 1 < n
                   && isPlaceholder(section[i + 1])) {
            seenDecimal = true;
            l.hasPlaceholder = true;
        } else if (isBlank(c) && l.hasPlaceholder && !seenDecimal && !pastNumber && i + 1 < n
                   && isPlaceholder(section[i + 1])) {
            l.grouping = true;
        } else if (c == '%') {
            l.percent = true;
            literal(QStringLiteral("%"));
        } else if (section.mid(i, 7).compare(QLatin1String("General"), Qt::CaseInsensitive) == 0
                   || section.mid(i, 8).compare(QLatin1String("Általános"), Qt::CaseInsensitive) == 0) {
            l.general = true;
            l.hasPlaceholder = true;
            i += section[i].toLower() == 'g' ? 6 : 8;
        } else if (c == '@') {
            l.general = true;
            l.hasPlaceholder = true;
        } else {
            literal(QString(c));
        }
    }
    return l;
}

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
    if (l.percent)
        v *= 100;
    // Round in decimal: scale, cut to 15 significant digits, then round half up, so
    // 2.675 shows as 2,68 the way the user reads the number.
    const double scaled = QString::number(v * std::pow(10.0, l.decMax), 'g', 15).toDouble();
    QString digits = QString::number(std::round(scaled), 'f', 0);
    while (digits.size() <= l.decMax)
        digits.prepend('0');
    QString intPart = digits.left(digits.size() - l.decMax);
    QString frac = digits.right(l.decMax);
    while (frac.size() > l.decMin && frac.endsWith('0'))
        frac.chop(1);
    if (intPart == QLatin1String("0") && l.intMin == 0)
        intPart.clear();
    while (intPart.size() < l.intMin)
        intPart.prepend('0');
    if (l.grouping)
        intPart = group(intPart);
    return intPart + (frac.isEmpty() ? QString() : ',' + frac);
}

} // namespace

QString plain(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    QString s = QString::number(value, 'g', 15);
    if (s.contains('e')) {
        s = QString::number(value, 'E', 8);
    }
    s.replace('.', ',');
    return s;
}

QString format(double value, const QString& localFormat)
{
    const QString fmt = localFormat.trimmed();
    if (fmt.isEmpty() || fmt == QLatin1String("@"))
        return plain(value);
    const QStringList secs = sections(fmt);
    QString section = secs[0];
    bool explicitSign = false;
    if (value < 0 && secs.size() >= 2 && !secs[1].isEmpty()) {
        section = secs[1];
        explicitSign = true;
    } else if (value == 0 && secs.size() >= 3) {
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
    if (localFormat.isEmpty())
        return QStringLiteral("General");
    return convert(localFormat, true);
}

QString excelToLocal(const QString& excelFormat)
{
    if (excelFormat.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return {};
    return convert(excelFormat, false);
}

} // namespace NumberFormat

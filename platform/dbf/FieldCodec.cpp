/*
 * Converts between the fixed-width bytes of record fields and C++ values, and parses typed text
 * into numbers, dates and logicals. Callers pass a pointer to the field's first byte, and the full
 * field width must be accessible there, because fields have no terminator. The readers accept
 * padding and mostly fall back to an empty or zero value, while the number writers throw DbfError
 * when a value does not fit. normalized() settles the widths of a new column, and value() joins
 * the null test with the reader for the field's type.
 */
#include "platform/dbf/FieldCodec.h"

#include "platform/dbf/Cp1250.h"
#include "platform/dbf/DbfError.h"

#include <QRegularExpression>
#include <cmath>
#include <cstring>

namespace FieldCodec {

FieldDef normalized(const FieldDef& in, const QString& file)
{
    FieldDef def = in;
    def.name = def.name.trimmed().toUpper();
    static const QRegularExpression validName(QStringLiteral("^[A-Z_][A-Z0-9_]*$"));
    if (def.name.isEmpty() || def.name.size() > 10 || !validName.match(def.name).hasMatch())
        throw DbfError(QStringLiteral("Érvénytelen mezőnév: \"%1\" (legfeljebb 10 betű, számjegy vagy _)")
                           .arg(in.name),
                       file);
    // Types with a fixed width override whatever the caller gave; only text and number columns
    // have their declared width checked.
    switch (def.type) {
    case FieldType::Date: def.length = 8; def.decimals = 0; break;
    case FieldType::Logical: def.length = 1; def.decimals = 0; break;
    case FieldType::Memo: def.length = 10; def.decimals = 0; break;
    case FieldType::Integer: def.length = 4; def.decimals = 0; break;
    case FieldType::Character:
        def.decimals = 0;
        if (def.length < 1 || def.length > 254)
            throw DbfError(QStringLiteral("A(z) %2 karakteres mező szélessége (%1) érvénytelen").arg(in.length).arg(def.name), file);
        break;
    case FieldType::Numeric:
    case FieldType::Float:
        // The decimal point takes a character of its own, so decimals must stay below the width:
        // 5,4 passes and 5,5 throws.
        if (def.length < 1 || def.length > 20 || def.decimals < 0
            || (def.decimals > 0 && def.decimals >= def.length))
            throw DbfError(QStringLiteral("A(z) %3 numerikus mező szélessége (%1,%2) érvénytelen")
                               .arg(in.length).arg(in.decimals).arg(def.name),
                           file);
        break;
    default:
        throw DbfError(QStringLiteral("A(z) %1 mező típusa ismeretlen").arg(def.name), file);
    }
    return def;
}

bool isBlank(const char* p, int len)
{
    for (int i = 0; i < len; ++i)
        if (p[i] != ' ' && p[i] != '\0')
            return false;
    return true;
}

bool isNull(const FieldDef& def, const char* p)
{
    switch (def.type) {
    // Every 4-byte pattern is a valid integer, so there is no pattern left to mean empty.
    case FieldType::Integer: return false;
    case FieldType::Logical: return *p == ' ' || *p == '?' || *p == '\0';
    case FieldType::Date: return isBlank(p, 8) || std::memcmp(p, "00000000", 8) == 0; // other writers' empty date
    default: return isBlank(p, def.length);
    }
}

// Only the padding at the end is dropped; leading spaces belong to the text.
QString text(const char* p, int len)
{
    while (len > 0 && (p[len - 1] == ' ' || p[len - 1] == '\0'))
        --len;
    return Cp1250::decode(p, len);
}

double number(const FieldDef& def, const char* p)
{
    if (def.type == FieldType::Integer)
        return double(integer(def, p));
    char buf[64];
    int n = 0;
    // The digits are copied out because strtod needs a terminator and the field runs straight into
    // the next one. Padding is skipped and a decimal comma becomes a point, so "  12,5" is parsed
    // as "12.5".
    for (int i = 0; i < def.length && n < 63; ++i) {
        const char c = p[i];
        if (c == ' ' || c == '\0')
            continue;
        buf[n++] = c == ',' ? '.' : c;
    }
    if (n == 0)
        return 0.0;
    buf[n] = '\0';
    char* end = nullptr;
    const double v = std::strtod(buf, &end);
    return end == buf ? 0.0 : v;
}

qint64 integer(const FieldDef& def, const char* p)
{
    if (def.type == FieldType::Integer) {
        qint32 v;
        std::memcpy(&v, p, 4); // little-endian on disk, as on every host we build for
        return v;
    }
    return qint64(std::llround(number(def, p)));
}

// Any non-digit, blanks included, gives an invalid QDate, and so does an impossible day such as
// 20230230.
QDate date(const char* p)
{
    int y = 0, m = 0, d = 0;
    for (int i = 0; i < 8; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return QDate();
        const int digit = p[i] - '0';
        if (i < 4) y = y * 10 + digit;
        else if (i < 6) m = m * 10 + digit;
        else d = d * 10 + digit;
    }
    return QDate(y, m, d);
}

// Blank and '?' read as false here; isNull() is what tells them apart from a stored F.
bool boolean(const char* p)
{
    const char c = *p;
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

qint64 memoBlock(const char* p, int len)
{
    if (len == 4) { // the 4-byte binary reference some writers use
        quint32 v;
        std::memcpy(&v, p, 4);
        return v;
    }
    // Characters other than digits are skipped, so right-aligned "        12" gives 12, and a
    // blank reference gives 0, which DbtFile::read answers with an empty text.
    qint64 v = 0;
    bool any = false;
    for (int i = 0; i < len; ++i) {
        if (p[i] >= '0' && p[i] <= '9') {
            v = v * 10 + (p[i] - '0');
            any = true;
        }
    }
    return any ? v : 0;
}

// Reads the field as a whole number of 10^-scale units without passing through double, so decimal
// amounts stay exact: "12.34" at scale 2 gives 1234. On false, for a blank field, a stray
// character or too many digits, *out is left untouched.
bool scaled(const FieldDef& def, const char* p, int scale, qint64* out)
{
    if (def.type == FieldType::Integer) {
        qint64 v = integer(def, p);
        for (int i = 0; i < scale; ++i)
            v *= 10;
        *out = v;
        return true;
    }
    int i = 0;
    const int len = def.length;
    while (i < len && (p[i] == ' ' || p[i] == '\0'))
        ++i;
    if (i == len)
        return false;
    bool negative = false;
    if (p[i] == '-' || p[i] == '+') {
        negative = p[i] == '-';
        ++i;
    }
    quint64 v = 0;
    int digits = 0, fraction = -1;
    bool roundUp = false;
    for (; i < len; ++i) {
        const char c = p[i];
        if (c >= '0' && c <= '9') {
            // "12.345" at scale 2 collects 1234, and the dropped 5 sets roundUp, giving 1235.
            // Later digits are still checked but no longer count.
            if (fraction >= scale) {
                // beyond the scale: only the first dropped digit decides
                if (fraction == scale)
                    roundUp = c >= '5';
                ++fraction;
                continue;
            }
            // Eighteen digits keep the value within qint64 for the final cast; leading zeros count
            // towards the limit too.
            if (++digits > 18)
                return false;
            v = v * 10 + quint64(c - '0');
            if (fraction >= 0)
                ++fraction;
        } else if ((c == '.' || c == ',') && fraction < 0) {
            fraction = 0;
        } else if (c == ' ' || c == '\0') {
            break;
        } else {
            return false;
        }
    }
    // Once a blank ends the number only padding may follow, so "12 3" is refused instead of read
    // as 12.
    for (; i < len; ++i)
        if (p[i] != ' ' && p[i] != '\0')
            return false;
    // Fills up missing decimals: "12.5" at scale 2 goes from 125 to 1250. Without a point fraction
    // is still -1, which max() turns into 0, so "12" becomes 1200.
    for (int f = std::max(fraction, 0); f < scale; ++f) {
        if (++digits > 18)
            return false;
        v *= 10;
    }
    // Rounding the magnitude before the sign is applied takes halves away from zero: "-12.345"
    // gives -1235.
    if (roundUp)
        ++v;
    *out = negative ? -qint64(v) : qint64(v);
    return true;
}

// The result points into the record itself, so it is valid only as long as those bytes are alive
// and unchanged.
QByteArrayView rawText(const char* p, int len)
{
    while (len > 0 && (p[len - 1] == ' ' || p[len - 1] == '\0'))
        --len;
    return QByteArrayView(p, len);
}

void putText(const FieldDef& def, char* p, const QString& v)
{
    const int n = Cp1250::encodeInto(v, p, def.length);
    // Filling the tail with spaces also wipes what is left of a longer earlier value.
    std::memset(p + n, ' ', def.length - n);
}

QString numberText(double v, int decimals)
{
    QString s = QString::number(v, 'f', std::max(decimals, 0));
    // Zeros are trimmed only behind a decimal point: 12.50 becomes "12.5" and 3.00 becomes "3",
    // while 100 without decimals keeps its zeros.
    if (decimals > 0 && s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    // A tiny negative such as -0.001 with 2 decimals is formatted as "-0.00" and trimmed to "-0",
    // so the sign has to go.
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

void putNumber(const FieldDef& def, char* p, double v, const QString& file)
{
    if (def.type == FieldType::Integer) {
        putInteger(def, p, qint64(std::llround(v)), file);
        return;
    }
    if (!std::isfinite(v))
        throw DbfError(QStringLiteral("Érvénytelen szám a(z) %1 mezőben").arg(def.name), file);
    QByteArray s = QByteArray::number(v, 'f', def.decimals);
    // Drops the sign of a value that rounded to zero. In "-0.00" everything but the sign and the
    // point is a zero: 3 zeros in 5 characters.
    if (s == "-0" || (s.startsWith("-0.") && s.count('0') == s.size() - 2))
        s.remove(0, 1);
    // Cutting digits would store a different amount, so it throws: 1000 in an N 6,2 field needs
    // the 7 characters of "1000.00".
    if (s.size() > def.length)
        throw DbfError(QStringLiteral("A(z) %1 érték nem fér el a(z) %2 mezőben (N %3,%4)")
                           .arg(QString::fromLatin1(s)).arg(def.name).arg(def.length).arg(def.decimals),
                       file);
    // Numbers are right-aligned, with spaces in front.
    std::memset(p, ' ', def.length - s.size());
    std::memcpy(p + def.length - s.size(), s.constData(), s.size());
}

void putInteger(const FieldDef& def, char* p, qint64 v, const QString& file)
{
    // putNumber() and putInteger() call each other, but each passes on only the types the other
    // handles itself, so the calls can't loop.
    if (def.type != FieldType::Integer) {
        putNumber(def, p, double(v), file);
        return;
    }
    if (v < INT32_MIN || v > INT32_MAX)
        throw DbfError(QStringLiteral("A(z) %1 érték nem fér el a(z) %2 egész mezőben").arg(v).arg(def.name), file);
    const qint32 i = qint32(v);
    std::memcpy(p, &i, 4);
}

// Writes an amount given in hundredths using integers alone, so no binary rounding can creep in:
// 12345 goes into an N 10,2 field as "123.45".
void putHundredths(const FieldDef& def, char* p, qint64 hundredths, const QString& file)
{
    if (def.type != FieldType::Numeric && def.type != FieldType::Float && def.type != FieldType::Integer)
        throw DbfError(QStringLiteral("A(z) %1 mező nem szám mező").arg(def.name), file);
    // Work on the magnitude as unsigned so the smallest qint64 has a magnitude too.
    const bool negative = hundredths < 0;
    quint64 magnitude = negative ? quint64(0) - quint64(hundredths) : quint64(hundredths);
    const int decimals = def.type == FieldType::Integer ? 0 : def.decimals;
    int scaleDigits = 2; // digits of the value below the field's scale
    if (decimals < 2) {
        // rounded half away from zero to the field's scale
        const quint64 div = decimals == 1 ? 10 : 100;
        // With one decimal, 12345 splits into 1234 and a rest of 5, which rounds up to 1235 and is
        // written as "123.5". With none, the rest of 45 is below half of 100 and 123 remains.
        const quint64 rest = magnitude % div;
        magnitude = magnitude / div + (rest * 2 >= div ? 1 : 0);
        scaleDigits = decimals;
    }
    if (def.type == FieldType::Integer) {
        // The negative side reaches one further, so -2147483648 still fits.
        if (magnitude > quint64(INT32_MAX) + (negative ? 1 : 0))
            throw DbfError(QStringLiteral("A(z) %1%2 érték nem fér el a(z) %3 egész mezőben")
                               .arg(negative ? QStringLiteral("-") : QString())
                               .arg(magnitude).arg(def.name),
                           file);
        const qint32 i = negative ? qint32(-qint64(magnitude)) : qint32(magnitude);
        std::memcpy(p, &i, 4);
        return;
    }
    // The text from its last character backwards, in a buffer on the stack: this runs
    // for every amount of a ledger import.
    char buf[64];
    char* end = buf + sizeof buf;
    char* q = end;
    // Decimals finer than hundredths are zeros: with four decimals 12345 ends up as "123.4500".
    for (int k = scaleDigits; k < decimals; ++k)
        *--q = '0';
    int fraction = std::min(scaleDigits, decimals);
    quint64 m = magnitude;
    for (int k = 0; k < fraction; ++k) {
        *--q = char('0' + m % 10);
        m /= 10;
    }
    if (decimals > 0)
        *--q = '.';
    // The loop runs at least once, which puts the zero before the point: 5 hundredths become
    // "0.05".
    do {
        *--q = char('0' + m % 10);
        m /= 10;
    } while (m > 0);
    // An amount that rounded to zero gets no sign: -4 hundredths with one decimal is written as
    // "0.0".
    if (negative && magnitude != 0)
        *--q = '-';
    const int len = int(end - q);
    if (len > def.length)
        throw DbfError(QStringLiteral("A(z) %1 érték nem fér el a(z) %2 mezőben (N %3,%4)")
                           .arg(QString::fromLatin1(q, len)).arg(def.name).arg(def.length).arg(def.decimals),
                       file);
    std::memset(p, ' ', size_t(def.length - len));
    std::memcpy(p + def.length - len, q, size_t(len));
}

void putDate(char* p, const QDate& d)
{
    // An invalid date is stored as blanks, which isNull() recognises. Years outside 1 to 9999 are
    // treated the same way, as they don't fit the four year digits.
    if (!d.isValid() || d.year() < 1 || d.year() > 9999) {
        std::memset(p, ' ', 8);
        return;
    }
    const QByteArray s = d.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    std::memcpy(p, s.constData(), 8);
}

void putBoolean(char* p, bool v)
{
    *p = v ? 'T' : 'F';
}

void putMemoBlock(char* p, int len, qint64 block)
{
    if (len == 4) {
        const quint32 v = quint32(block);
        std::memcpy(p, &v, 4);
        return;
    }
    // Blanks stand for "no memo"; memoBlock() reads them back as 0.
    if (block <= 0) {
        std::memset(p, ' ', len);
        return;
    }
    const QByteArray s = QByteArray::number(block);
    std::memset(p, ' ', len - s.size());
    std::memcpy(p + len - s.size(), s.constData(), s.size());
}

bool isBinary(const FieldDef& def)
{
    return def.type == FieldType::Integer || (def.type == FieldType::Memo && def.length == 4);
}

// Binary fields are cleared with zero bytes, because four spaces would read back as the number
// 538976288.
void putBlank(const FieldDef& def, char* p)
{
    std::memset(p, isBinary(def) ? 0 : ' ', size_t(def.length));
}

// Accepts a decimal comma and spaces between digit groups: "1 234,5" gives 1234.5. "1.234,5" ends
// up with two points and fails, and on failure *out keeps its value.
bool parseNumber(const QString& text, double* out)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    t.remove(QLatin1Char(' '));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok)
        *out = v;
    return ok;
}

QDate parseDate(const QString& text)
{
    const QString t = text.trimmed();
    // The program's own format is tried first, so it decides how ambiguous text is read. The list
    // is built on every call and so follows a later setDateFormat().
    const QString formats[] = {DbfFormats::dateFormat(), QStringLiteral("yyyy.MM.dd."),
                               QStringLiteral("yyyy.MM.dd"), QStringLiteral("yyyy-MM-dd"),
                               QStringLiteral("yyyyMMdd")};
    for (const QString& f : formats) {
        const QDate d = QDate::fromString(t, f);
        if (d.isValid())
            return d;
    }
    return QDate();
}

// Takes the Hungarian I/IGAZ and H/HAMIS beside the English forms. Other text, including an empty
// one, returns false and leaves *out alone, so the result must be checked before *out is used.
bool parseBoolean(const QString& text, bool* out)
{
    const QString t = text.trimmed().toUpper();
    if (t == QLatin1String("T") || t == QLatin1String("TRUE") || t == QLatin1String("Y")
        || t == QLatin1String("1") || t == QLatin1String("I") || t == QLatin1String("IGAZ")) {
        *out = true;
        return true;
    }
    if (t == QLatin1String("F") || t == QLatin1String("FALSE") || t == QLatin1String("N")
        || t == QLatin1String("0") || t == QLatin1String("H") || t == QLatin1String("HAMIS")) {
        *out = false;
        return true;
    }
    return false;
}

QVariant value(const FieldDef& def, const char* p)
{
    // Has to come before the readers, since number() would turn a blank field into 0 and boolean()
    // into false.
    if (isNull(def, p))
        return QVariant();
    switch (def.type) {
    case FieldType::Character: return text(p, def.length);
    case FieldType::Numeric:
    case FieldType::Float: return number(def, p);
    case FieldType::Integer: return integer(def, p);
    case FieldType::Date: return date(p);
    case FieldType::Logical: return boolean(p);
    // The record holds only a block number; the text itself lies in the memo file, out of reach
    // from here.
    case FieldType::Memo: return QVariant();
    }
    return QVariant();
}

} // namespace FieldCodec

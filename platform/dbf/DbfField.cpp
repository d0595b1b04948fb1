/*
 * Turns the bytes of one column in the dataset's current row into C++ values and back. Readers
 * take the row from currentBuffer(), either through value() and a conversion by column type, or
 * straight from the bytes through rowBytes(). Setters call checkEditing(), encode into a buffer as
 * wide as the column or hand over to another setter, and end in storeBytes() or storeMemo(), where
 * the hooks run; plain text without a validator takes a shortcut. Text that cannot be converted
 * raises DbfError through notA() before the edit buffer is touched.
 */
#include "platform/dbf/DbfField.h"

#include "platform/dbf/Dataset.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/FieldCodec.h"
#include "platform/dbf/RecordStore.h"

#include <cmath>
#include <cstring>

DbfField::DbfField(Dataset* dataset, int index, const FieldDef& def)
    : m_dataset(dataset), m_index(index), m_def(def)
{
}

QVariant DbfField::value() const
{
    return m_dataset->valueOf(m_dataset->currentBuffer(), m_index, true);
}

bool DbfField::isNull() const
{
    return !value().isValid();
}

QString DbfField::asString() const
{
    return m_dataset->textOf(m_dataset->currentBuffer(), m_index, true);
}

const char* DbfField::rowBytes() const
{
    // A lookup field has no bytes of its own in the row, so the byte readers get nullptr here and
    // return 0, an invalid date or an empty view.
    if (m_lookup)
        return nullptr;
    const char* rec = m_dataset->currentBuffer();
    return rec ? rec + m_dataset->store()->fieldOffset(m_index) : nullptr;
}

qint64 DbfField::asInt64() const
{
    const char* p = rowBytes();
    qint64 v = 0;
    return p && FieldCodec::scaled(m_def, p, 0, &v) ? v : 0;
}

qint64 DbfField::asHundredths() const
{
    const char* p = rowBytes();
    qint64 v = 0;
    // The value stays an integer from the stored digits on, so 12.5 comes out as 1250 and sums
    // over many rows gather no binary rounding error.
    return p && FieldCodec::scaled(m_def, p, 2, &v) ? v : 0;
}

QDate DbfField::dateValue() const
{
    const char* p = rowBytes();
    // FieldCodec::date() gets a bare pointer without type or width, so this test is what keeps it
    // away from columns that are not dates.
    if (!p || m_def.type != FieldType::Date || FieldCodec::isNull(m_def, p))
        return QDate();
    return FieldCodec::date(p);
}

QByteArrayView DbfField::rawBytes() const
{
    const char* p = rowBytes();
    return p ? FieldCodec::rawText(p, m_def.length) : QByteArrayView();
}

namespace {
[[noreturn]] void notA(const DbfField& f, const QString& file, const QString& text, const char* what)
{
    // The three texts go into one arg() call, which fills all places in one pass: a "%2" inside
    // the user's own text is not mistaken for a place to fill.
    throw DbfError(QStringLiteral("'%1' nem érvényes %2 (%3 mező)")
                       .arg(text, QLatin1String(what), f.fieldName()),
                   file);
}
} // namespace

double DbfField::asFloat() const
{
    const QVariant v = value();
    if (!v.isValid())
        return 0.0;
    switch (m_def.type) {
    case FieldType::Numeric:
    case FieldType::Float:
    case FieldType::Integer:
        return v.toDouble();
    case FieldType::Logical:
        return v.toBool() ? 1.0 : 0.0;
    case FieldType::Date:
        // Dates count in days from 30 December 1899, as in a Delphi TDateTime: that day is 0 and 1
        // January 1900 is 2. setAsFloat() uses the same day zero.
        return double(QDate(1899, 12, 30).daysTo(v.toDate()));
    default: {
        double d = 0;
        const QString s = v.toString();
        if (s.trimmed().isEmpty())
            return 0.0;
        if (!FieldCodec::parseNumber(s, &d))
            notA(*this, fileLabel(), s, "floating point value");
        return d;
    }
    }
}

qint64 DbfField::asInteger() const
{
    const QVariant v = value();
    if (!v.isValid())
        return 0;
    if (m_def.type == FieldType::Integer)
        return v.toLongLong();
    if (m_def.type == FieldType::Character || m_def.type == FieldType::Memo) {
        bool ok = false;
        const QString s = v.toString().trimmed();
        // Text has to be a whole number as it stands: "12" gives 12, while "12.5" raises the error
        // instead of being rounded.
        const qint64 i = s.toLongLong(&ok);
        if (!ok)
            notA(*this, fileLabel(), s, "integer value");
        return i;
    }
    // Other types go through asFloat() and round half away from zero: 2.5 gives 3 and -2.5 gives
    // -3.
    return qint64(std::llround(asFloat()));
}

QDate DbfField::asDate() const
{
    const QVariant v = value();
    if (!v.isValid())
        return QDate();
    if (m_def.type == FieldType::Date)
        return v.toDate();
    const QString s = v.toString();
    const QDate d = FieldCodec::parseDate(s);
    // Blank text means no date and returns an invalid QDate; other text that does not parse is an
    // error.
    if (!d.isValid() && !s.trimmed().isEmpty())
        notA(*this, fileLabel(), s, "date");
    return d;
}

bool DbfField::asBoolean() const
{
    const QVariant v = value();
    if (!v.isValid())
        return false;
    if (m_def.type == FieldType::Logical)
        return v.toBool();
    if (m_def.type == FieldType::Numeric || m_def.type == FieldType::Float || m_def.type == FieldType::Integer)
        return v.toDouble() != 0;
    bool b = false;
    if (!FieldCodec::parseBoolean(v.toString(), &b))
        notA(*this, fileLabel(), v.toString(), "boolean value");
    return b;
}

// Stores new field bytes in the edit buffer, runs onValidate with the new
// value in place (a refusal puts the old value back), then onChange.
void DbfField::storeBytes(const QByteArray& bytes)
{
    char* buffer = m_dataset->editBuffer();
    const int offset = m_dataset->store()->fieldOffset(m_index);
    // bytes must be no longer than the column, because the copy below would otherwise run into the
    // next one. The old bytes are saved just when a validator exists, since nothing else can
    // refuse the value.
    if (onValidate) {
        const QByteArray old(buffer + offset, bytes.size());
        std::memcpy(buffer + offset, bytes.constData(), bytes.size());
        try {
            onValidate(*this);
        } catch (...) {
            std::memcpy(buffer + offset, old.constData(), old.size());
            throw;
        }
    } else {
        std::memcpy(buffer + offset, bytes.constData(), bytes.size());
    }
    // A refused value has already left by the rethrow, so neither fieldChanged() nor onChange sees
    // it. An exception from onChange itself no longer brings the old value back.
    m_dataset->fieldChanged(*this);
    if (onChange)
        onChange(*this);
}

void DbfField::storeMemo(const QString& text)
{
    // Memo text is not held in the row's bytes, so the old text is fetched first and setMemoText()
    // serves both for storing and for undoing.
    const QString old = asString();
    m_dataset->setMemoText(m_index, text);
    try {
        if (onValidate)
            onValidate(*this);
    } catch (...) {
        m_dataset->setMemoText(m_index, old);
        throw;
    }
    m_dataset->fieldChanged(*this);
    if (onChange)
        onChange(*this);
}

QString DbfField::fileLabel() const
{
    return m_dataset->objectLabel();
}

void DbfField::setAsString(const QString& text)
{
    m_dataset->checkEditing(*this);
    if (m_def.type == FieldType::Memo) {
        storeMemo(text);
        return;
    }
    // This path keeps no copy of the old bytes and could not undo a refusal, so a field with a
    // validator takes the longer way through storeBytes().
    if (m_def.type == FieldType::Character && !onValidate) {
        // the common case, written straight into the edit buffer
        FieldCodec::putText(m_def, m_dataset->editBuffer() + m_dataset->store()->fieldOffset(m_index), text);
        m_dataset->fieldChanged(*this);
        if (onChange)
            onChange(*this);
        return;
    }
    QByteArray bytes(m_def.length, ' ');
    char* p = bytes.data();
    // The trimmed text serves the number, date and logical cases; a character field gets the text
    // untrimmed, so its leading blanks are kept.
    const QString t = text.trimmed();
    switch (m_def.type) {
    case FieldType::Character:
        FieldCodec::putText(m_def, p, text);
        break;
    case FieldType::Numeric:
    case FieldType::Float:
    case FieldType::Integer: {
        // Empty text stores a blank, which reads back as null, and not a zero.
        if (t.isEmpty()) {
            FieldCodec::putBlank(m_def, p);
            break;
        }
        double d = 0;
        if (!FieldCodec::parseNumber(t, &d))
            notA(*this, fileLabel(), text, "floating point value");
        FieldCodec::putNumber(m_def, p, d, fileLabel());
        break;
    }
    case FieldType::Date: {
        if (t.isEmpty()) {
            FieldCodec::putBlank(m_def, p);
            break;
        }
        const QDate d = FieldCodec::parseDate(t);
        if (!d.isValid())
            notA(*this, fileLabel(), text, "date");
        FieldCodec::putDate(p, d);
        break;
    }
    case FieldType::Logical: {
        bool b = false;
        if (t.isEmpty())
            *p = ' ';
        else if (FieldCodec::parseBoolean(t, &b))
            FieldCodec::putBoolean(p, b);
        else
            notA(*this, fileLabel(), text, "boolean value");
        break;
    }
    case FieldType::Memo:
        break;
    }
    storeBytes(bytes);
}

void DbfField::setAsFloat(double v)
{
    m_dataset->checkEditing(*this);
    switch (m_def.type) {
    case FieldType::Numeric:
    case FieldType::Float:
    case FieldType::Integer: {
        QByteArray bytes(m_def.length, ' ');
        FieldCodec::putNumber(m_def, bytes.data(), v, fileLabel());
        storeBytes(bytes);
        break;
    }
    case FieldType::Date:
        // floor() drops the time of day towards the earlier day for negative values too: 2.75
        // becomes day 2 and -0.25 becomes day -1.
        setAsDate(QDate(1899, 12, 30).addDays(qint64(std::floor(v))));
        break;
    case FieldType::Logical:
        setAsBoolean(v != 0);
        break;
    default:
        // Fifteen significant digits hide the binary tail of a double: 0.1 + 0.2 is stored as
        // "0.3".
        setAsString(QString::number(v, 'g', 15));
    }
}

void DbfField::setAsInteger(qint64 v)
{
    m_dataset->checkEditing(*this);
    if (m_def.type == FieldType::Integer) {
        // An integer column is four binary bytes; DbfFile::load() refuses a table where it has
        // another width, so the buffer matches the field.
        QByteArray bytes(4, '\0');
        FieldCodec::putInteger(m_def, bytes.data(), v, fileLabel());
        storeBytes(bytes);
    } else if (m_def.type == FieldType::Character || m_def.type == FieldType::Memo) {
        setAsString(QString::number(v));
    } else {
        // The way through double is exact up to 2^53; a date column takes v as its day number.
        setAsFloat(double(v));
    }
}

void DbfField::setAsHundredths(qint64 hundredths)
{
    m_dataset->checkEditing(*this);
    if (m_def.type != FieldType::Numeric && m_def.type != FieldType::Float
        && m_def.type != FieldType::Integer) {
        // a text field gets the same exact text an N 20,2 field would hold
        const FieldDef wide{m_def.name, FieldType::Numeric, 20, 2};
        QByteArray text(20, ' ');
        FieldCodec::putHundredths(wide, text.data(), hundredths, fileLabel());
        // The number stands right-aligned in its 20 places, so the leading blanks are cut: 123456
        // is handed on as "1234.56".
        setAsString(QString::fromLatin1(text).trimmed());
        return;
    }
    QByteArray bytes(m_def.length, ' ');
    FieldCodec::putHundredths(m_def, bytes.data(), hundredths, fileLabel());
    storeBytes(bytes);
}

void DbfField::setAsDate(const QDate& d)
{
    m_dataset->checkEditing(*this);
    if (m_def.type == FieldType::Date) {
        QByteArray bytes(8, ' ');
        FieldCodec::putDate(bytes.data(), d);
        storeBytes(bytes);
    } else {
        // An invalid date becomes empty text, which blanks the field instead of failing to parse.
        setAsString(d.isValid() ? d.toString(DbfFormats::dateFormat()) : QString());
    }
}

void DbfField::setAsBoolean(bool v)
{
    m_dataset->checkEditing(*this);
    if (m_def.type == FieldType::Logical) {
        QByteArray bytes(1, ' ');
        FieldCodec::putBoolean(bytes.data(), v);
        storeBytes(bytes);
    } else if (m_def.type == FieldType::Character || m_def.type == FieldType::Memo) {
        setAsString(v ? QStringLiteral("T") : QStringLiteral("F"));
    } else {
        setAsFloat(v ? 1 : 0);
    }
}

void DbfField::setValue(const QVariant& v)
{
    // Null has to be caught before the switch: a null variant can still carry a type such as
    // Double, and would be stored as 0.
    if (!v.isValid() || v.isNull()) {
        clear();
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        setAsFloat(v.toDouble());
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        setAsInteger(v.toLongLong());
        break;
    case QMetaType::QDate:
        setAsDate(v.toDate());
        break;
    case QMetaType::Bool:
        setAsBoolean(v.toBool());
        break;
    default:
        setAsString(v.toString());
    }
}

void DbfField::clear()
{
    m_dataset->checkEditing(*this);
    if (m_def.type == FieldType::Memo) {
        storeMemo(QString());
        return;
    }
    QByteArray bytes(m_def.length, ' ');
    // putBlank() writes the empty form that belongs to the column's type, so the blanks in the
    // buffer are just a starting value.
    FieldCodec::putBlank(m_def, bytes.data());
    storeBytes(bytes);
}

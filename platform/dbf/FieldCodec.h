#pragma once
#include "platform/dbf/DbfTypes.h"

#include <QDate>
#include <QString>
#include <QVariant>

// Conversion between field bytes in a record and values.
namespace FieldCodec {
// Fills in the fixed widths (D 8, L 1, M 10, I 4) and checks a definition;
// DbfError naming the file on a bad one.
FieldDef normalized(const FieldDef& def, const QString& file);

bool isBlank(const char* p, int len);
bool isNull(const FieldDef& def, const char* p);
QString text(const char* p, int len); // cp1250, trailing blanks dropped
double number(const FieldDef& def, const char* p);
qint64 integer(const FieldDef& def, const char* p);
QDate date(const char* p);
bool boolean(const char* p);
qint64 memoBlock(const char* p, int len);

// Hot-path readers straight from the record bytes (no QVariant, no QString).
// A numeric text scaled to 10^scale exactly (half away from zero beyond it);
// false when the field is blank or not a number that fits 64 bits.
bool scaled(const FieldDef& def, const char* p, int scale, qint64* out);
QByteArrayView rawText(const char* p, int len); // cp1250 bytes, trailing blanks dropped

// Writers; they throw DbfError when the value does not fit the field.
void putText(const FieldDef& def, char* p, const QString& v);
void putNumber(const FieldDef& def, char* p, double v, const QString& file);
void putInteger(const FieldDef& def, char* p, qint64 v, const QString& file);
// An exact amount in hundredths (123456 -> "1234.56" in an N 12,2 field), with no trip
// through binary floating point, so 17-digit amounts keep every fillér. Integer fields
// and fields of other decimals get the value rounded half away from zero to their scale.
void putHundredths(const FieldDef& def, char* p, qint64 hundredths, const QString& file);
void putDate(char* p, const QDate& d);
void putBoolean(char* p, bool v);
void putMemoBlock(char* p, int len, qint64 block);
// A field stored as binary bytes rather than text: its empty value is zero bytes, since
// blanks there read as 538 976 288 in every other reader.
bool isBinary(const FieldDef& def);
void putBlank(const FieldDef& def, char* p);

// Text forms used by asString and the filter.
QString numberText(double v, int decimals);
bool parseNumber(const QString& text, double* out);
QDate parseDate(const QString& text); // the process date format, then yyyy.MM.dd, yyyy-MM-dd, yyyyMMdd
bool parseBoolean(const QString& text, bool* out);

// Value of a field as a variant (null when empty); memo fields are not handled here.
QVariant value(const FieldDef& def, const char* p);
} // namespace FieldCodec

#pragma once
#include "platform/dbf/DbfTypes.h"

#include <QDate>
#include <QVariant>
#include <functional>

class Dataset;
class DbfField;

using FieldHook = std::function<void(DbfField&)>;

// A column of the current row of a dataset, read and written by name like a
// Delphi TField. Values are read from the row under the cursor (or from the
// edit buffer while the dataset is in Edit/Insert); setters need Edit/Insert.
//
// Text conventions: a character field reads back without its trailing blanks
// and is cut to its width when set; a date field reads and parses text in the
// process-wide date format (DbfFormats); an empty field is null and reads as
// "", 0, false or an invalid date.
class DbfField
{
public:
    DbfField(Dataset* dataset, int index, const FieldDef& def);
    virtual ~DbfField() = default;
    DbfField(const DbfField&) = delete;
    DbfField& operator=(const DbfField&) = delete;

    QString fieldName() const { return m_def.name; }
    FieldType type() const { return m_def.type; }
    int size() const { return m_def.length; } // declared width (lookup: its declared length)
    int decimals() const { return m_def.decimals; }
    int index() const { return m_index; }
    const FieldDef& def() const { return m_def; }
    Dataset* dataset() const { return m_dataset; }
    bool isLookup() const { return m_lookup; }

    bool isNull() const;
    QString asString() const;
    double asFloat() const;
    qint64 asInteger() const;
    QDate asDate() const;
    bool asBoolean() const;
    QVariant value() const; // QString, double, qint64, QDate or bool; null QVariant when empty

    // Readers for loops over many rows: straight from the row's bytes, no
    // QVariant or QString. Empty (or unreadable) values read as 0 / invalid.
    qint64 asInt64() const;      // N, F, I fields rounded half away from zero; C fields holding digits
    qint64 asHundredths() const; // exact decimal in hundredths (N 12,2: 1234.56 -> 123456)
    QDate dateValue() const;     // D fields
    QByteArrayView rawBytes() const; // the stored cp1250 bytes without trailing blanks

    void setAsString(const QString& text);
    void setAsFloat(double v);
    void setAsInteger(qint64 v);
    // Exact decimal in hundredths for N fields (123456 -> 1234.56); DbfError when it
    // does not fit the field.
    void setAsHundredths(qint64 hundredths);
    void setAsDate(const QDate& d);
    void setAsBoolean(bool v);
    void setValue(const QVariant& v); // by the variant's type; null clears
    void clear();

    // Hooks: onValidate runs with the new value already readable through this
    // field and may refuse it by throwing (DbfAbort or DbfError) - the old value
    // comes back. onChange runs after a value was stored.
    FieldHook onValidate;
    FieldHook onChange;
    // A mark the program's own code reads; 9 makes an exported column text throughout.
    int Tag = 0;

protected:
    friend class Dataset;
    void storeBytes(const QByteArray& bytes);
    void storeMemo(const QString& text);
    QString fileLabel() const;
    const char* rowBytes() const; // this field in the current row, nullptr when none
    Dataset* m_dataset;
    int m_index;
    FieldDef m_def;
    bool m_lookup = false;
};

// Lookup (calculated) field: shows ResultField of the row of another open
// dataset whose LookupKeyFields equal this dataset's KeyFields; empty while
// that dataset is closed or has no such row; cut to the declared length.
struct LookupFieldDef
{
    QString name;
    int length = 0;
    QStringList keyFields;       // fields of this dataset
    Dataset* lookupDataset = nullptr;
    QStringList lookupKeyFields; // fields of the looked-up dataset
    QString resultField;         // field of the looked-up dataset
};

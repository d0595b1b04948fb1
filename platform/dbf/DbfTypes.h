#pragma once
#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>

// Field types of a dBase table, by their type letter in the file header.
enum class FieldType : char {
    Character = 'C',
    Numeric = 'N',
    Float = 'F',
    Date = 'D',
    Logical = 'L',
    Memo = 'M',
    Integer = 'I', // 4-byte binary integer
};

// One column of a table as it is created or read from the header.
// length/decimals are the declared width (Date 8, Logical 1, Memo 10, Integer 4
// are fixed and filled in by the engine when left 0).
struct FieldDef
{
    QString name; // at most 10 characters, stored upper-case
    FieldType type = FieldType::Character;
    int length = 0;
    int decimals = 0;
};

// One index tag: the ordered view of a table by a key made of whole fields.
struct IndexDef
{
    enum Option {
        NoOption = 0,
        Descending = 1,
        Unique = 2,          // only the first row of each key value is shown
        CaseInsensitive = 4, // text keys compared upper-case
    };
    Q_DECLARE_FLAGS(Options, Option)

    QString name;       // tag name; compared without regard to case
    QStringList fields; // key = these fields one after the other
    Options options = NoOption;

    // Builds a definition from a key expression such as "GE_DATUM+BIZONYSZAM"
    // or "UPPER(PA_AZON)" (UPPER makes the tag case-insensitive).
    static IndexDef fromExpression(const QString& name, const QString& expression,
                                   Options options = NoOption);
    QString expression() const;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(IndexDef::Options)

// Options of Dataset::locate.
enum class LocateOption { CaseInsensitive = 1, PartialKey = 2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(LocateOptions)

// Process-wide text formats of the engine, set once by the program at start-up.
namespace DbfFormats {
// Format of a date field as text (asString / setAsString), QDate syntax.
void setDateFormat(const QString& format);
QString dateFormat(); // default "yyyy.MM.dd."
} // namespace DbfFormats

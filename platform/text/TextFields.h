#pragma once
// Text fields are marked ranges of a document, each with a number of its own. In the
// document each character of a field carries the field's number as a character format
// property, and a link: a plain text field to "#kfield_<number>" (how it is written to
// file), a hyperlink field to its target.
#include <QList>
#include <QString>
#include <QTextFormat>
#include <optional>

class QTextCursor;
class QTextDocument;

namespace TextFields {

// Character format property holding the field number (0 or absent: no field).
constexpr int FieldIdProperty = QTextFormat::UserProperty + 0x4b10;
// The link of a plain text field: this prefix and the number.
inline QString textFieldLink(int id)
{
    return QStringLiteral("#kfield_") + QString::number(id);
}
bool isTextFieldLink(const QString& href);

// What the link-click event reports as the field type.
enum FieldType { TextField = 1, HyperlinkField = 2 };

struct Field
{
    int id = 0;
    int start = 0;   // position of the first character
    int end = 0;     // position just after the last character
    QString href;    // link target; empty for a plain text field
    FieldType type() const { return href.isEmpty() ? TextField : HyperlinkField; }
    int length() const { return end - start; }
};

// Every field, in document order. Characters of one number that follow each other
// (also across a paragraph end) form one field; a number met again further on is not a
// field there, so that walking the fields always ends.
QList<Field> list(const QTextDocument* doc);
std::optional<Field> find(const QTextDocument* doc, int id);
std::optional<Field> find(const QList<Field>& fields, int id);
// The field that holds the character at pos, or the one that ends at pos.
std::optional<Field> at(const QTextDocument* doc, int pos);
std::optional<Field> at(const QList<Field>& fields, int pos);
// A number no field of the document uses yet.
int unusedId(const QTextDocument* doc);

// Inserts text at the cursor as a new field; returns its number.
int insert(QTextCursor& cursor, const QString& text, const QString& href = {});
// Marks an existing range as a field with the given number (and link target).
void mark(QTextDocument* doc, int start, int end, int id, const QString& href = {});

} // namespace TextFields

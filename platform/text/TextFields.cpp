/*
 * Keeps no table of fields: list rebuilds them from the character formats at each call, and lookup
 * and numbering work on its result. The overloads taking a document scan it once per call, while
 * those taking a list let a caller reuse one scan for several lookups. Returned positions are a
 * snapshot, so they hold only until the text is next edited. Both mark and insert write the same
 * number and link properties that list reads back.
 */
#include "platform/text/TextFields.h"

#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace TextFields {

bool isTextFieldLink(const QString& href)
{
    return href.startsWith(QLatin1String("#kfield_"));
}

QList<Field> list(const QTextDocument* doc)
{
    QList<Field> fields;
    QSet<int> seen;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        // A fragment is a run of one character format, so a field with a bold word in it arrives
        // in several pieces.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            const int id = format.intProperty(FieldIdProperty);
            if (id <= 0)
                continue;
            const int start = fragment.position();
            const int end = start + fragment.length();
            // A fragment that continues the previous field: directly after it, or after
            // the paragraph end that closes it.
            if (!fields.isEmpty() && fields.last().id == id
                && (fields.last().end == start || fields.last().end + 1 == start)) {
                fields.last().end = end;
                continue;
            }
            if (seen.contains(id))
                continue;
            seen.insert(id);
            const QString href = format.anchorHref();
            fields.append(Field{id, start, end, isTextFieldLink(href) ? QString() : href});
        }
    }
    return fields;
}

std::optional<Field> find(const QTextDocument* doc, int id)
{
    if (id <= 0)
        return std::nullopt;
    return find(list(doc), id);
}

std::optional<Field> find(const QList<Field>& fields, int id)
{
    if (id <= 0)
        return std::nullopt;
    for (const Field& f : fields)
        if (f.id == id)
            return f;
    return std::nullopt;
}

std::optional<Field> at(const QTextDocument* doc, int pos)
{
    return at(list(doc), pos);
}

std::optional<Field> at(const QList<Field>& fields, int pos)
{
    // Where fields 3-6 and 6-9 touch, position 6 belongs to the second; position 9 falls back to
    // the field ending there.
    std::optional<Field> endingHere;
    for (const Field& f : fields) {
        if (f.start <= pos && pos < f.end)
            return f;
        if (f.end == pos)
            endingHere = f;
    }
    return endingHere;
}

int unusedId(const QTextDocument* doc)
{
    int highest = 0;
    for (const Field& f : list(doc))
        highest = std::max(highest, f.id);
    // Gaps are not reused: numbers 2 and 7 give 8, and a document without fields gives 1.
    return highest + 1;
}

void mark(QTextDocument* doc, int start, int end, int id, const QString& href)
{
    QTextCursor c(doc);
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    QTextCharFormat f;
    f.setProperty(FieldIdProperty, id);
    f.setAnchor(true);
    f.setAnchorHref(href.isEmpty() ? textFieldLink(id) : href);
    // Merging changes only the properties set in f, so fonts and colours in the range stay.
    c.mergeCharFormat(f);
}

int insert(QTextCursor& cursor, const QString& text, const QString& href)
{
    // The number is taken before insertText, which also replaces any selection the cursor has.
    const int id = unusedId(cursor.document());
    QTextCharFormat f = cursor.charFormat();
    f.setProperty(FieldIdProperty, id);
    f.setAnchor(true);
    f.setAnchorHref(href.isEmpty() ? textFieldLink(id) : href);
    // An anchor name inherited from the text at the cursor would otherwise be repeated on the new
    // field.
    f.clearProperty(QTextFormat::AnchorName);
    // A link read from file has its colour stated; so has a new one.
    if (!f.hasProperty(QTextFormat::ForegroundBrush))
        f.setForeground(QColor(Qt::black));
    cursor.insertText(text, f);
    return id;
}

} // namespace TextFields

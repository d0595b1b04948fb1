/*
 * Reads and writes a QTextDocument as HTML, also reads plain text, and leaves PDF output to
 * TextPages. HTML has no place for field numbers, so link targets and anchor names carry them in
 * the file, and reading turns them back into the FieldIdProperty of the characters. Saving runs
 * from save through toHtml to writeFile; loading runs from load through readFile and a decoder to
 * fromHtml or setPlainText. What encodeFields writes and what decodeFields recognises belong
 * together, so a change to one needs the same change in the other. The errors that load raises
 * itself, as TextFileError with the path, come before it changes the document.
 */
#include "platform/text/TextDocumentFile.h"

#include "platform/text/TextFields.h"
#include "platform/text/TextFileError.h"
#include "platform/files/SystemError.h"
#include "platform/text/TextPages.h"
#include "platform/text/TextStreamFormat.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <memory>

namespace TextDocumentFile {
namespace {

// The pattern in decodeFields spells this prefix out again; if the two differ, hyperlink fields
// lose their numbers on reading.
const QString FieldAnchorPrefix = QStringLiteral("kfield_");

// Field 7 with 12 characters gives "kfield_7_12". The length has to be in the name because the
// anchor sits on the first character only and would not tell where the field ends.
QString fieldAnchorName(const TextFields::Field& f)
{
    return FieldAnchorPrefix + QString::number(f.id) + u'_' + QString::number(f.length());
}

// Calls change(format) for the format of every character in [start, end).
template<typename Change>
void rewriteFormats(QTextDocument& doc, int start, int end, Change change)
{
    // The pieces are gathered first and changed afterwards, because setting a format can split or
    // join fragments and so upset a walk that is still under way. Positions stay valid meanwhile,
    // since formats do not move text.
    struct Piece { int start; int end; QTextCharFormat format; };
    QList<Piece> pieces;
    for (QTextBlock block = doc.findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Clips the fragment to the range: for [5, 9) and fragments 3 to 7 and 7 to 12, the
            // pieces are 5 to 7 and 7 to 9. Each keeps its own format, so bold and plain parts of
            // one field stay different.
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (from < to)
                pieces.append({from, to, fragment.charFormat()});
        }
    }
    for (Piece& piece : pieces) {
        change(piece.format);
        QTextCursor c(&doc);
        c.setPosition(piece.start);
        c.setPosition(piece.end, QTextCursor::KeepAnchor);
        // Sets the whole format instead of merging it, since a merge could not remove a property
        // that change has cleared.
        c.setCharFormat(piece.format);
    }
}

// What writing needs beyond QTextDocument::toHtml: a plain text field is written as its
// link "#kfield_<number>", which QTextDocument reads back quickly and office programs
// show as text; a hyperlink field keeps its target and gets a named anchor
// "kfield_<number>_<length>" before its first character (named anchors are slow to read
// in bulk, and hyperlinks are few); every link states its colour, because QTextDocument
// paints an imported link in the palette's link colour otherwise; pictures are embedded.
// Most documents need none of it, and are written without a copy.
bool needsPreparing(const QTextDocument& doc)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // A picture counts only by its name: one with a "data:" name already holds its bytes.
            // The link and field checks below are skipped for it, as encodeFields gives pictures
            // no colour either.
            if (format.isImageFormat()) {
                if (!format.toImageFormat().name().startsWith(QLatin1String("data:")))
                    return true;
                continue;
            }
            const int id = format.intProperty(TextFields::FieldIdProperty);
            const QString href = format.anchorHref();
            if (id > 0 && href != TextFields::textFieldLink(id))
                return true;   // a hyperlink field, or a field without its link
            if (id <= 0 && TextFields::isTextFieldLink(href))
                return true;   // a copied field link that is no field
            if (!href.isEmpty() && !format.hasProperty(QTextFormat::ForegroundBrush))
                return true;
        }
    }
    return false;
}

// Works on the clone that toHtml makes, so the links, anchors and colours added here do not show
// up in the document being edited. The field list is read once at the start and stays right
// because only formats change.
void encodeFields(QTextDocument& doc)
{
    QList<TextFields::Field> fields = TextFields::list(&doc);
    QSet<int> fieldStarts;
    for (const TextFields::Field& f : fields)
        fieldStarts.insert(f.start);
    // Field links only where there is a field.
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // Text that has such a link but no field number would come back from the file as a
            // field, so the link is taken off.
            if (format.intProperty(TextFields::FieldIdProperty) <= 0
                && TextFields::isTextFieldLink(format.anchorHref()))
                rewriteFormats(doc, fragment.position(),
                               fragment.position() + fragment.length(),
                               [](QTextCharFormat& f) {
                                   f.clearProperty(QTextFormat::AnchorHref);
                                   f.clearProperty(QTextFormat::IsAnchor);
                               });
        }
    }
    for (const TextFields::Field& f : fields) {
        // A text field has the link on all its characters, so its extent can be read from the link
        // itself. A hyperlink field already uses the link for its target and gets the name on one
        // character.
        if (f.type() == TextFields::TextField) {
            rewriteFormats(doc, f.start, f.end, [&](QTextCharFormat& format) {
                format.setAnchor(true);
                format.setAnchorHref(TextFields::textFieldLink(f.id));
            });
        } else {
            rewriteFormats(doc, f.start, f.start + 1, [&](QTextCharFormat& format) {
                format.setAnchor(true);
                format.setAnchorNames({fieldAnchorName(f)});
            });
        }
    }
    // Comes after the field links are set, so that these get a colour as well.
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.anchorHref().isEmpty() || format.isImageFormat()
                || format.hasProperty(QTextFormat::ForegroundBrush))
                continue;
            QTextCursor c(&doc);
            c.setPosition(fragment.position());
            c.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            QTextCharFormat colour;
            colour.setForeground(QColor(Qt::black));
            // Merging adds the colour and leaves the link, the anchor name and the font of the
            // fragment as they are.
            c.mergeCharFormat(colour);
        }
    }
}

// Accepts the forms a picture resource can have, an image, a pixmap or the raw bytes of a picture
// file, and writes each as PNG. The result is empty when none of them gives a picture.
QByteArray imageBytes(const QVariant& resource)
{
    QImage image;
    if (resource.canConvert<QImage>())
        image = resource.value<QImage>();
    if (image.isNull() && resource.canConvert<QPixmap>())
        image = resource.value<QPixmap>().toImage();
    if (image.isNull() && resource.typeId() == QMetaType::QByteArray)
        image.loadFromData(resource.toByteArray());
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Pictures that live as document resources or beside the file go into the HTML itself.
void embedImages(QTextDocument& doc)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            if (image.name().startsWith(QLatin1String("data:")))
                continue;
            const QByteArray png =
                imageBytes(doc.resource(QTextDocument::ImageResource, QUrl(image.name())));
            // A picture that cannot be found or read keeps its old name, and saving goes on
            // without it being embedded.
            if (png.isEmpty())
                continue;
            image.setName(QStringLiteral("data:image/png;base64,")
                          + QString::fromLatin1(png.toBase64()));
            QTextCursor c(&doc);
            c.setPosition(fragment.position());
            c.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(image);
        }
    }
}

// QTextDocument writes no "text-decoration" for a character that is not underlined, and
// reads a link without one as underlined; say "none" in the file.
QString spellOutLinkUnderline(QString html)
{
    // Group 2 is the style text, and groups 1 and 3 are put back unchanged around it. The pattern
    // expects the span directly after the link tag.
    static const QRegularExpression linkSpan(
        QStringLiteral(R"((<a href="[^"]*"><span style=")([^"]*)(">))"));
    QString out;
    out.reserve(html.size() + 256);
    qsizetype last = 0;
    auto it = linkSpan.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(html).mid(last, m.capturedStart() - last);
        QString style = m.captured(2);
        // A link that is underlined already states its decoration and is left alone; a second one
        // would override it.
        if (!style.contains(QLatin1String("text-decoration")))
            style += QStringLiteral(" text-decoration: none;");
        out += m.captured(1) + style + m.captured(3);
        last = m.capturedEnd();
    }
    out += QStringView(html).mid(last);
    return out;
}

// A stretch [start, end) that will become one field. Marks are collected in document order before
// any format is changed.
struct FieldMark
{
    int start;
    int end;
    int id;       // 0: give it a new number
    QString href; // empty for a text field
};

// Turns the links and anchors of a freshly read document back into fields.
void decodeFields(QTextDocument& doc)
{
    static const QRegularExpression nameRx(QStringLiteral("^kfield_(\\d+)_(\\d+)$"));
    // Leaves out the paragraph end that closes each document, so that a length from the file
    // cannot reach past the text.
    const int docEnd = doc.characterCount() - 1;
    QList<FieldMark> marks;
    int namedEnd = -1;   // end of the last hyperlink field that a named anchor gave

    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const int start = fragment.position();
            const int end = start + fragment.length();
            for (const QString& name : format.anchorNames()) {
                const QRegularExpressionMatch m = nameRx.match(name);
                const int length = m.hasMatch() ? m.captured(2).toInt() : 0;
                // A name counts only with a positive length, on a link, and outside the field
                // found before it. A number too large for an int reads as 0 and is refused here
                // too.
                if (length <= 0 || start < namedEnd || format.anchorHref().isEmpty())
                    continue;
                // "kfield_3_10" at position 20 gives the field [20, 30). Later fragments that
                // start before 30 belong to it and are passed over, even where the format changes.
                namedEnd = std::min(start + length, docEnd);
                marks.append({start, namedEnd, m.captured(1).toInt(), format.anchorHref()});
                break;
            }
            const QString href = format.anchorHref();
            if (href.isEmpty() || start < namedEnd)
                continue;
            FieldMark mark{start, end, 0, href};
            if (TextFields::isTextFieldLink(href)) {
                // The prefix has 8 characters, so "#kfield_12" gives 12. A result of 0 leads to a
                // new number below.
                mark.id = QStringView(href).mid(8).toInt();   // after "#kfield_"
                mark.href.clear();
            }
            // One run of one link is one field, also where its format changes.
            if (!marks.isEmpty() && marks.last().end == start && marks.last().href == mark.href
                && (!mark.href.isEmpty() || marks.last().id == mark.id)) {
                marks.last().end = end;
                continue;
            }
            marks.append(mark);
        }
    }

    // A number met twice (a copied link) and a link without one get new numbers.
    QSet<int> seen;
    // New numbers start above the highest one in the file. Marks with 4, 0 and 4 become 4, 5 and
    // 6: the first holder keeps its number.
    int nextId = 1;
    for (const FieldMark& m : marks)
        nextId = std::max(nextId, m.id + 1);
    for (FieldMark& m : marks) {
        if (m.id <= 0 || seen.contains(m.id))
            m.id = nextId++;
        seen.insert(m.id);
    }

    // The anchor name has done its work and is removed. A text field gets its link anew because
    // its number may have changed, while a hyperlink keeps its target.
    for (const FieldMark& m : marks) {
        rewriteFormats(doc, m.start, m.end, [&](QTextCharFormat& format) {
            format.setProperty(TextFields::FieldIdProperty, m.id);
            format.clearProperty(QTextFormat::AnchorName);
            if (m.href.isEmpty())
                format.setAnchorHref(TextFields::textFieldLink(m.id));
        });
    }
}

// A missing file is checked for separately so that the message can tell it from one that cannot be
// opened.
QByteArray readFile(const QString& path)
{
    QFileInfo info(path);
    if (!info.exists())
        throw TextFileError(path, QStringLiteral("a fájl nem található"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TextFileError(path, QStringLiteral("a fájl nem olvasható (%1)").arg(FileErrorText(file)), file.errorString());
    return file.readAll();
}

// QSaveFile writes to a temporary file and puts it in place at commit. When an error is thrown
// before that, the old file stays as it was.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw TextFileError(path, QStringLiteral("a fájl nem írható (%1)").arg(FileErrorText(file)), file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw TextFileError(path, QStringLiteral("a fájl nem írható (%1)").arg(FileErrorText(file)), file.errorString());
}

// Loading must not leave an undo step behind or count as an edit of the document.
class LoadScope
{
public:
    // Switching undo off also drops the steps collected so far, so undo cannot lead back into the
    // text that was there before the load.
    explicit LoadScope(QTextDocument& doc) : m_doc(doc) { m_doc.setUndoRedoEnabled(false); }
    // Runs on an exception too. It leaves undo switched on, whatever the setting was before.
    ~LoadScope()
    {
        m_doc.setUndoRedoEnabled(true);
        m_doc.setModified(false);
    }

private:
    QTextDocument& m_doc;
};

} // namespace

QString toHtml(const QTextDocument& doc)
{
    if (!needsPreparing(doc))
        return spellOutLinkUnderline(doc.toHtml());
    // The document is const and may be on screen, so the preparation happens on a copy. clone
    // hands over ownership, hence the unique_ptr.
    std::unique_ptr<QTextDocument> copy(doc.clone());
    encodeFields(*copy);
    embedImages(*copy);
    return spellOutLinkUnderline(copy->toHtml());
}

// The scope covers decodeFields as well, so turning links into fields is not an edit either.
void fromHtml(QTextDocument& doc, const QString& html)
{
    LoadScope scope(doc);
    doc.setHtml(html);
    decodeFields(doc);
}

// A byte order mark settles it as UTF-8 and is cut off. Otherwise UTF-8 is tried first, because
// text in another encoding seldom passes as valid UTF-8; plain ASCII reads the same either way.
QString decodePlainText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // Stateless makes a sequence cut off at the end an error instead of waiting for more bytes. A
    // windows-1250 text ending in "é" (byte E9) is recognised that way.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1250("windows-1250");
    return cp1250(bytes);
}

void load(QTextDocument& doc, const QString& path, int format)
{
    switch (format) {
    case WordDocumentFormat: {
        const QByteArray bytes = readFile(path);
        if (bytes.startsWith("\xD0\xCF\x11\xE0"))
            throw TextFileError(path, QStringLiteral("bináris Word dokumentum, nem olvasható"));
        QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
        if (!decoder.isValid())
            decoder = QStringDecoder(QStringDecoder::Utf8);
        const QString html = decoder(bytes);
        // Gives the folder as the base for relative picture names. The closing slash matters:
        // without it, resolving a name would replace the last folder instead of going into it.
        doc.setMetaInformation(QTextDocument::DocumentUrl,
                               QUrl::fromLocalFile(QFileInfo(path).absolutePath() + u'/')
                                   .toString());
        // A file without markup is taken as plain text, which keeps its line breaks; HTML would
        // fold them into spaces.
        if (Qt::mightBeRichText(html))
            fromHtml(doc, html);
        else {
            LoadScope scope(doc);
            doc.setPlainText(html);
        }
        return;
    }
    case PlainTextFormat: {
        const QByteArray bytes = readFile(path);
        LoadScope scope(doc);
        doc.setPlainText(decodePlainText(bytes));
        return;
    }
    default:
        throw TextFileError(path, QStringLiteral("ez a formátum nem olvasható (%1)").arg(format));
    }
}

// The page layout matters for PDF only. PlainTextFormat can be loaded but not saved, and ends in
// the error below.
void save(const QTextDocument& doc, const QString& path, int format,
          const QPageLayout& pageLayout)
{
    switch (format) {
    case WordDocumentFormat:
        writeFile(path, toHtml(doc).toUtf8());
        return;
    case PdfFormat:
        TextPages(doc, pageLayout).writePdf(path);
        return;
    default:
        throw TextFileError(path, QStringLiteral("ebben a formátumban nem menthető (%1)").arg(format));
    }
}

} // namespace TextDocumentFile

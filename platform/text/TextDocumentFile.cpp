#include "platform/text/TextDocumentFile.h"

#include "platform/text/TextFields.h"
#include "platform/text/TextFileError.h"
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

const QString FieldAnchorPrefix = QStringLiteral("kfield_");

QString fieldAnchorName(const TextFields::Field& f)
{
    return FieldAnchorPrefix + QString::number(f.id) + u'_' + QString::number(f.length());
}

// Marks each field's first character with the named anchor that carries its number and
// length; hyperlink characters get an explicit colour, because QTextDocument paints an
// imported link in the palette's link colour unless the file says otherwise.
void encodeFields(QTextDocument& doc)
{
    for (const TextFields::Field& f : TextFields::list(&doc)) {
        QTextCursor c(&doc);
        c.setPosition(f.start);
        c.setPosition(f.start + 1, QTextCursor::KeepAnchor);
        QTextCharFormat names;
        names.setAnchor(true);
        names.setAnchorNames({fieldAnchorName(f)});
        c.mergeCharFormat(names);
    }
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
            c.mergeCharFormat(colour);
        }
    }
}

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
        if (!style.contains(QLatin1String("text-decoration")))
            style += QStringLiteral(" text-decoration: none;");
        out += m.captured(1) + style + m.captured(3);
        last = m.capturedEnd();
    }
    out += QStringView(html).mid(last);
    return out;
}

struct FieldMark
{
    int start;
    int end;
    int id;
};

// Turns the anchors of a freshly read document back into fields: named field anchors
// give number and length, other links become hyperlink fields with new numbers.
void decodeFields(QTextDocument& doc)
{
    static const QRegularExpression nameRx(QStringLiteral("^kfield_(\\d+)_(\\d+)$"));
    const int docEnd = doc.characterCount() - 1;
    QList<FieldMark> marks;
    QList<QPair<int, int>> namedAnchorChars;   // characters whose names must go
    QSet<int> usedIds;

    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.anchorNames().isEmpty())
                continue;
            namedAnchorChars.append({fragment.position(), fragment.length()});
            for (const QString& name : format.anchorNames()) {
                const QRegularExpressionMatch m = nameRx.match(name);
                if (!m.hasMatch())
                    continue;
                const int id = m.captured(1).toInt();
                const int length = m.captured(2).toInt();
                const int start = fragment.position();
                const int end = std::min(start + length, docEnd);
                if (id <= 0 || end <= start)
                    continue;
                if (!marks.isEmpty() && start < marks.last().end)
                    continue;   // overlaps the field before: not ours to trust
                // A number met twice (a copied anchor) gets a new one below.
                marks.append({start, end, usedIds.contains(id) ? 0 : id});
                usedIds.insert(id);
                break;
            }
        }
    }

    // Links outside every field anchor: one hyperlink field per run of one target.
    struct Run { int start; int end; };
    QList<Run> links;
    int markIndex = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString href = fragment.charFormat().anchorHref();
            if (href.isEmpty())
                continue;
            const int start = fragment.position();
            const int end = start + fragment.length();
            while (markIndex < marks.size() && marks[markIndex].end <= start)
                ++markIndex;
            if (markIndex < marks.size() && marks[markIndex].start < end)
                continue;
            bool joined = false;
            if (!links.isEmpty() && links.last().end == start) {
                QTextCursor prev(&doc);
                prev.setPosition(start);
                if (prev.charFormat().anchorHref() == href) {
                    links.last().end = end;
                    joined = true;
                }
            }
            if (!joined)
                links.append({start, end});
        }
    }

    int nextId = 1;
    for (int id : usedIds)
        nextId = std::max(nextId, id + 1);
    for (FieldMark& m : marks)
        if (m.id == 0)
            m.id = nextId++;
    for (const Run& r : links)
        marks.append({r.start, r.end, nextId++});

    for (const auto& [start, length] : namedAnchorChars) {
        QTextCursor c(&doc);
        c.setPosition(start);
        c.setPosition(start + length, QTextCursor::KeepAnchor);
        QTextCharFormat clear;
        clear.setAnchorNames({});
        clear.setAnchor(!c.charFormat().anchorHref().isEmpty());
        c.mergeCharFormat(clear);
    }
    for (const FieldMark& m : marks) {
        QTextCursor first(&doc);
        first.setPosition(m.start);
        first.setPosition(m.start + 1, QTextCursor::KeepAnchor);
        TextFields::mark(&doc, m.start, m.end, m.id, first.charFormat().anchorHref());
    }
}

QByteArray readFile(const QString& path)
{
    QFileInfo info(path);
    if (!info.exists())
        throw TextFileError(path, QStringLiteral("a fájl nem található"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TextFileError(path, QStringLiteral("a fájl nem olvasható (%1)").arg(file.errorString()));
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw TextFileError(path, QStringLiteral("a fájl nem írható (%1)").arg(file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw TextFileError(path, QStringLiteral("a fájl nem írható (%1)").arg(file.errorString()));
}

// Loading must not leave an undo step behind or count as an edit of the document.
class LoadScope
{
public:
    explicit LoadScope(QTextDocument& doc) : m_doc(doc) { m_doc.setUndoRedoEnabled(false); }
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
    std::unique_ptr<QTextDocument> copy(doc.clone());
    encodeFields(*copy);
    embedImages(*copy);
    return spellOutLinkUnderline(copy->toHtml());
}

void fromHtml(QTextDocument& doc, const QString& html)
{
    LoadScope scope(doc);
    doc.setHtml(html);
    decodeFields(doc);
}

QString decodePlainText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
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
        doc.setMetaInformation(QTextDocument::DocumentUrl,
                               QUrl::fromLocalFile(QFileInfo(path).absolutePath() + u'/')
                                   .toString());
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

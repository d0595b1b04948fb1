/*
 * Paginates a private copy of the document once in the constructor; the other methods only read
 * that layout. Page n is a horizontal band of the laid-out text, and drawing it means scaling to
 * the device, shifting the band to the origin and clipping to it. The single-page, whole-job and
 * PDF routes all end in the same paint method, so they break pages at the same places. Lengths in
 * the layout are reference pixels, converted only when painting.
 */
#include "platform/text/TextPages.h"

#include "platform/text/TextFileError.h"
#include "platform/files/SystemError.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>

namespace {
constexpr qreal ReferenceDpi = 96.0;
}

// The image is declared before the document in the class, so it is destroyed after the layout that
// points to it.
TextPages::TextPages(const QTextDocument& doc, const QPageLayout& pageLayout)
    : m_pageLayout(pageLayout)
    , m_reference(1, 1, QImage::Format_ARGB32)
    , m_doc(doc.clone())
{
    // Images store resolution per metre: 96 / 0.0254 rounds to 3780, which reads back as 96 dpi.
    const int dotsPerMeter = qRound(ReferenceDpi / 0.0254);
    m_reference.setDotsPerMeterX(dotsPerMeter);
    m_reference.setDotsPerMeterY(dotsPerMeter);

    const QRectF area = m_pageLayout.paintRect(QPageLayout::Point);
    // Points are 1/72 inch, so a text area 450 points wide becomes 600 pixels.
    m_textArea = QSizeF(area.width() * ReferenceDpi / 72.0, area.height() * ReferenceDpi / 72.0);

    m_doc->documentLayout()->setPaintDevice(&m_reference);
    m_doc->setUseDesignMetrics(true);
    // The page layout's paint area already leaves out the page margins; a document margin would
    // indent the text a second time.
    m_doc->setDocumentMargin(0);
    m_doc->setPageSize(m_textArea);
}

// Defined here because the header only declares QTextDocument, and unique_ptr needs the full type
// to delete it.
TextPages::~TextPages() = default;

int TextPages::count() const
{
    return std::max(1, m_doc->pageCount());
}

int TextPages::pageOf(int position) const
{
    const QTextBlock block = m_doc->findBlock(position);
    // A position outside the document counts as being on the last page.
    if (!block.isValid())
        return count();
    qreal y = m_doc->documentLayout()->blockBoundingRect(block).top();
    if (const QTextLayout* layout = block.layout()) {
        const QTextLine line = layout->lineForTextPosition(position - block.position());
        // A paragraph can run over a page end, so the line's own offset decides, not the
        // paragraph's top.
        if (line.isValid())
            y += line.y();
    }
    // With pages 900 high, y 1850 gives floor(2.05) + 1 = page 3.
    const int page = int(std::floor(y / m_textArea.height())) + 1;
    return std::clamp(page, 1, count());
}

void TextPages::paint(QPainter& painter, int page, qreal dpiX, qreal dpiY) const
{
    const QRectF view(0, (page - 1) * m_textArea.height(), m_textArea.width(),
                      m_textArea.height());
    painter.save();
    // Scaling comes first so that the shift and the clip can be given in reference pixels. At 1200
    // dpi the factor is 12.5.
    painter.scale(dpiX / ReferenceDpi, dpiY / ReferenceDpi);
    painter.translate(0, -view.top());
    painter.setClipRect(view, Qt::IntersectClip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view;
    // The default palette follows the application's colours, and a dark theme would print light
    // text.
    context.palette.setColor(QPalette::Text, Qt::black);
    m_doc->documentLayout()->draw(&painter, context);
    painter.restore();
}

bool TextPages::paint(QPaintDevice& device, int page) const
{
    if (page < 1 || page > count())
        return false;
    // A device takes one painter at a time, so a job under way must be drawn with its own painter.
    if (device.paintingActive()) {
        QPainter* active = device.paintEngine() ? device.paintEngine()->painter() : nullptr;
        if (!active)
            return false;
        paint(*active, page, device.logicalDpiX(), device.logicalDpiY());
        return true;
    }
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    paint(painter, page, device.logicalDpiX(), device.logicalDpiY());
    return painter.end();
}

bool TextPages::paintAll(QPagedPaintDevice& device, QString& reason) const
{
    // Set before begin, so that the first page already has this layout.
    device.setPageLayout(m_pageLayout);
    QPainter painter;
    if (!painter.begin(&device)) {
        reason = QStringLiteral("A nyomtatás nem indítható.");
        return false;
    }
    for (int page = 1; page <= count(); ++page) {
        // begin has already opened the first page; an extra newPage would leave a blank sheet in
        // front.
        if (page > 1)
            device.newPage();
        paint(painter, page, device.logicalDpiX(), device.logicalDpiY());
    }
    return painter.end();
}

void TextPages::writePdf(const QString& path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw TextFileError(path, QStringLiteral("a fájl nem írható (%1)").arg(FileErrorText(file)), file.errorString());
    {
        QPdfWriter writer(&file);
        writer.setPageLayout(m_pageLayout);
        writer.setCreator(QStringLiteral("Kestro 26"));
        writer.setTitle(m_doc->metaInformation(QTextDocument::DocumentTitle));
        QPainter painter;
        if (!painter.begin(&writer))
            throw TextFileError(path, QStringLiteral("a PDF nem hozható létre"));
        const int pages = count();
        for (int page = 1; page <= pages; ++page) {
            if (page > 1)
                writer.newPage();
            paint(painter, page, writer.logicalDpiX(), writer.logicalDpiY());
        }
        painter.end();
    }
    // The writer and painter are gone by now, so the PDF is complete before the rename. A throw
    // before this point leaves any existing file at the path as it was.
    if (!file.commit())
        throw TextFileError(path, QStringLiteral("a fájl nem írható (%1)").arg(FileErrorText(file)), file.errorString());
}

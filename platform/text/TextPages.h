#pragma once
#include <QPagedPaintDevice>
// A text document laid out on pages. The layout is made once, at a fixed reference
// resolution and with design metrics, so the page count does not depend on the screen or
// on the device a page is printed on: every device gets the same pages, scaled.
#include <QImage>
#include <QPageLayout>
#include <QSizeF>
#include <memory>

class QPainter;
class QPaintDevice;
class QTextDocument;

class TextPages
{
public:
    // Pages of a copy of doc; later edits of doc do not change them.
    TextPages(const QTextDocument& doc, const QPageLayout& pageLayout);
    ~TextPages();

    int count() const;
    // Page (1..count) of the character at a document position.
    int pageOf(int position) const;
    // Draws one page (1..count) with the top-left corner of its text area at the
    // painter's origin, at the real size for a device of the given resolution.
    void paint(QPainter& painter, int page, qreal dpiX, qreal dpiY) const;
    // Draws one page on a device: on the painter already active on it (a print job under
    // way), or else on a painter of its own. False when nothing could be drawn.
    bool paint(QPaintDevice& device, int page) const;
    // Every page on a device in one job (a print job, a PDF writer), the device taking
    // the text's page layout. False with a reason when the job could not be drawn.
    bool paintAll(QPagedPaintDevice& device, QString& reason) const;
    // Every page into a PDF file, through a temporary file and a rename.
    // Throws TextFileError naming the file.
    void writePdf(const QString& path) const;

    const QPageLayout& pageLayout() const { return m_pageLayout; }

private:
    QPageLayout m_pageLayout;
    QImage m_reference;   // the layout's paint device: a fixed 96 dpi
    std::unique_ptr<QTextDocument> m_doc;
    QSizeF m_textArea;    // pixels at 96 dpi
};

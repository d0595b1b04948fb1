/*
 * Splits a sheet into pages and draws them on a paged device; the cell sizes and text drawing used
 * for that also serve the grid on screen. Lengths are in points until print() scales its painter
 * to device pixels. print() first fixes orientation and scale, has paginate() cut the cells into
 * pages for the resulting area, and draws each page row by row through drawRows() and
 * drawCellText().
 */
#include "platform/sheet/SheetPrinter.h"

#include <QPagedPaintDevice>
#include <QPainter>

namespace SheetPrinter {

double colPoints(const Sheet& sheet, int col)
{
    // A character of the standard font is 7 pixels wide at 96 dpi, plus 5 pixels of
    // padding: the usual spreadsheet rule, in points.
    const double chars = sheet.colWidth(col);
    // Padding is added only to a column that has a width, so a hidden one takes no room. Ten
    // characters give (70 + 5) * 0.75 = 56.25 points.
    return chars <= 0 ? 0 : (chars * 7 + 5) * 0.75;
}

double rowPoints(const Sheet& sheet, int row)
{
    return sheet.rowHeight(row);
}

namespace {

// Splits first..last into runs whose sizes fit into room (at least one per run).
template <typename Size>
QList<QPair<int, int>> runs(int first, int last, double room, Size size)
{
    // Greedy: with sizes 40, 40, 40 and a room of 100, items 1 to 3 become 1..2 and 3..3. The test
    // i > start lets an item larger than the room have a run of its own. If last is before first,
    // the list is empty.
    QList<QPair<int, int>> out;
    int start = first;
    double used = 0;
    for (int i = first; i <= last; ++i) {
        const double s = size(i);
        if (i > start && used + s > room) {
            out.append({start, i - 1});
            start = i;
            used = 0;
        }
        used += s;
    }
    if (start <= last)
        out.append({start, last});
    return out;
}

} // namespace

QList<Page> paginate(const Workbook& book, int sheetNo, QSizeF printable)
{
    const Sheet& sheet = book.sheet(sheetNo);
    QList<CellRef::Range> areas = CellRef::parseRangeList(sheet.printArea);
    if (areas.isEmpty()) {
        // An empty sheet without a print area still yields one page, which print() leaves blank.
        if (sheet.lastRow() == 0)
            return {Page{}};
        areas.append({1, 1, sheet.lastRow(), sheet.lastCol()});
    }
    CellRef::Range titles;
    const bool hasTitles = CellRef::parseRange(sheet.printTitles, titles);
    double titleHeight = 0;
    if (hasTitles)
        for (int r = titles.row1; r <= titles.row2; ++r)
            titleHeight += rowPoints(sheet, r);

    QList<Page> pages;
    for (CellRef::Range area : areas) {
        // Cuts an area that reaches past the data: columns 2 to 16384 become 2 to 5 if 5 is the
        // last used one. At least col1 remains, so the range does not turn round.
        area.col2 = qMin(area.col2, qMax(area.col1, sheet.lastCol()));
        // Rows: the first run may start with the titles themselves.
        QList<QPair<int, int>> rowRuns;
        int start = area.row1;
        while (start <= area.row2) {
            // The room differs between pages, so only the first run is taken each time and the
            // rest is measured again. With titles in rows 1 and 2 of 20 points each and a height
            // of 800, the page starting at row 1 has 800 and later ones 760. A run holds at least
            // one row, so start advances and the loop ends.
            const bool repeat = hasTitles && start > titles.row2;
            const double room = printable.height() - (repeat ? titleHeight : 0);
            const auto run = runs(start, area.row2, room, [&](int r) { return rowPoints(sheet, r); });
            rowRuns.append(run.first());
            start = run.first().second + 1;
        }
        const auto colRuns = runs(area.col1, area.col2, printable.width(),
                                  [&](int c) { return colPoints(sheet, c); });
        // Pages go down through the rows first, then on to the next block of columns.
        for (const auto& cols : colRuns) {
            for (const auto& rows : rowRuns) {
                Page p;
                p.cells = {rows.first, cols.first, rows.second, cols.second};
                // Must be the same condition as for repeat above, or title height would be
                // reserved without titles being drawn, or the reverse.
                if (hasTitles && rows.first > titles.row2) {
                    p.titleRow1 = titles.row1;
                    p.titleRow2 = titles.row2;
                }
                pages.append(p);
            }
        }
    }
    return pages;
}

void drawCellText(QPainter& painter, const Workbook& book, int sheetNo, int row, int col,
                  const QRectF& rect, const QRectF& clip)
{
    const Cell* cell = book.sheet(sheetNo).find(row, col);
    if (!cell || cell->value.isEmpty())
        return;
    if (cell->value.kind == ValueKind::Number && cell->value.number == 0 && !book.showZeroValues)
        return;
    const QString text = book.displayText(sheetNo, row, col);
    const QRectF inner = rect.adjusted(2, 0, -2, 0);
    int align = Qt::AlignVCenter;
    QRectF target = inner;
    switch (cell->value.kind) {
    case ValueKind::Number:
        align |= Qt::AlignRight;
        break;
    case ValueKind::Bool:
    case ValueKind::Error:
        align |= Qt::AlignHCenter;
        break;
    default:
        align |= Qt::AlignLeft;
        // Text may extend to the clip's edge: for a cell from 0 to 50 and a clip ending at 150,
        // the target starts at 2 and is 146 wide.
        target = QRectF(inner.topLeft(), QSizeF(qMax(inner.width(), clip.right() - inner.left() - 2), inner.height()));
        break;
    }
    painter.save();
    // Only text may leave its cell; numbers are cut off at its border. The surrounding save() and
    // restore() give the caller its own clip back.
    painter.setClipRect(cell->value.kind == ValueKind::Text ? clip : rect);
    painter.drawText(target, align | Qt::TextSingleLine, text);
    painter.restore();
}

namespace {

// Draws rows r1..r2 of the page's columns from top y (points); returns the new y.
double drawRows(QPainter& p, const Workbook& book, int sheetNo, int r1, int r2,
                const CellRef::Range& cols, double y)
{
    const Sheet& sheet = book.sheet(sheetNo);
    for (int r = r1; r <= r2; ++r) {
        const double h = rowPoints(sheet, r);
        if (h <= 0)
            continue;
        double x = 0;
        for (int c = cols.col1; c <= cols.col2; ++c) {
            const double w = colPoints(sheet, c);
            if (w <= 0)
                continue;
            const QRectF rect(x, y, w, h);
            if (sheet.printGridLines) {
                // The grey pen must not remain set, since the cell's text is drawn with the
                // painter's current pen.
                p.save();
                p.setPen(QPen(Qt::gray, 0.5));
                p.drawRect(rect);
                p.restore();
            }
            // A text may run on over empty neighbours to the page's edge.
            double right = x + w;
            for (int n = c + 1; n <= cols.col2; ++n) {
                const Cell* next = sheet.find(r, n);
                if (next && !next->value.isEmpty())
                    break;
                right += colPoints(sheet, n);
            }
            drawCellText(p, book, sheetNo, r, c, rect, QRectF(x, y, right - x, h));
            x += w;
        }
        y += h;
    }
    return y;
}

} // namespace

int print(const Workbook& book, int sheetNo, QPagedPaintDevice& device)
{
    const Sheet& sheet = book.sheet(sheetNo);
    // Set before the paint area is read and before the painter starts, as both depend on the page
    // layout.
    device.setPageOrientation(sheet.printLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    const double scale = qBound(10, sheet.printScale, 400) / 100.0;
    const QSizeF paper = device.pageLayout().paintRect(QPageLayout::Point).size();
    // Dividing by the scale gives the room in unscaled points: at 50%, a width of 500 points holds
    // 1000 points of columns.
    const QList<Page> pages = paginate(book, sheetNo, paper / scale);

    QPainter painter(&device);
    const double unit = device.logicalDpiX() / 72.0 * scale; // points -> device pixels
    QFont font(QStringLiteral("Arial"));
    // Pixel size on purpose: the painter is scaled to points, so 10 pixels come out as 10 points
    // at 100%. A point size would be converted by the device's resolution and then scaled again.
    font.setPixelSize(10);
    for (int i = 0; i < pages.size(); ++i) {
        // The painter already starts on the first page, so a new one is needed only between pages.
        if (i > 0)
            device.newPage();
        // Without save() and restore() the scale of each page would multiply that of the one
        // before.
        painter.save();
        painter.scale(unit, unit);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const Page& page = pages[i];
        if (page.cells.isValid()) {
            double y = 0;
            // Title rows use the page's own columns, so they line up with the cells, which
            // continue at the y returned here.
            if (page.titleRow1 > 0)
                y = drawRows(painter, book, sheetNo, page.titleRow1, page.titleRow2, page.cells, y);
            drawRows(painter, book, sheetNo, page.cells.row1, page.cells.row2, page.cells, y);
        }
        painter.restore();
    }
    painter.end();
    return int(pages.size());
}

} // namespace SheetPrinter

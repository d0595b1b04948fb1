#pragma once
#include "platform/sheet/Workbook.h"

#include <QList>
#include <QSizeF>

class QPagedPaintDevice;
class QPainter;
class QRectF;

// Puts a sheet on paper: the ranges of its print area (the used block when it has
// none), each split into pages that fit at the print scale, the title rows repeated
// at the top of every page that does not begin with them, in the orientation and
// with the grid lines the sheet asks for.
namespace SheetPrinter {

struct Page
{
    CellRef::Range cells;
    int titleRow1 = 0; // 0: no title rows on this page
    int titleRow2 = 0;
};

// Cell geometry in points at 100 %: the view and the printout share it.
double colPoints(const Sheet& sheet, int col);
double rowPoints(const Sheet& sheet, int row);

// Pages for a printable area of the given size in points (before scaling).
QList<Page> paginate(const Workbook& book, int sheet, QSizeF printable);

// Sets the device's orientation, then draws every page. Returns the pages drawn.
int print(const Workbook& book, int sheet, QPagedPaintDevice& device);

// Draws one cell's text into rect (points), aligned as its value asks; clip is the
// room a left-aligned text may overflow into.
void drawCellText(QPainter& painter, const Workbook& book, int sheet, int row, int col,
                  const QRectF& rect, const QRectF& clip);

} // namespace SheetPrinter

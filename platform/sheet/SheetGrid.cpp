/*
 * Paints a spreadsheet into a scrolling viewport and turns mouse and key input into moves,
 * selections, column resizing and cell entries. The active cell, selection, scale and frozen rows
 * live in m_view and are read again when needed; the grid itself holds drag state, the editor and
 * the measured extent. Scroll bars count rows and columns, not pixels, and positions come from
 * adding up sizes from the headers on, in the same way for painting, cellRect() and cellAt(). An
 * entry runs from startEditing() to commitEditing() or cancelEditing(), and a refused commit
 * leaves it open.
 */
#include "platform/sheet/SheetGrid.h"

#include "platform/sheet/SheetPrinter.h"
#include "platform/sheet/SheetView.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>

namespace {
constexpr double kPixelsPerPoint = 96.0 / 72.0;
constexpr int kMaxRows = 1048576;
const QColor kHeaderFill(0xEE, 0xEE, 0xEE);
const QColor kGridLine(0xD0, 0xD0, 0xD0);
const QColor kSelectionFill(0xCC, 0xE0, 0xFF);
} // namespace

SheetGrid::SheetGrid(SheetView* view) : QAbstractScrollArea(view), m_view(view)
{
    setObjectName(QStringLiteral("grid"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves arrive only while a button is down, and neither the resize cursor
    // nor the MouseMove signal would follow the pointer.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // A child of the viewport, so the rectangles from cellRect() can be used as its geometry
    // without mapping.
    m_editor = new QLineEdit(viewport());
    m_editor->setObjectName(QStringLiteral("cellEditor"));
    m_editor->setFrame(false);
    m_editor->hide();
    m_editor->installEventFilter(this);
    // textEdited reports the user's typing but not setText(), so text set by program does not come
    // back through here; startEditing() fills the edit bar itself.
    connect(m_editor, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_view->m_editBar->setText(t);
    });
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(1);
}

// ---------------------------------------------------------------- geometry

double SheetGrid::zoom() const
{
    return m_view->ViewScale() / 100.0;
}

int SheetGrid::headerHeight() const
{
    return qMax(6, qRound(Sheet::kDefaultRowHeight * kPixelsPerPoint * zoom()));
}

int SheetGrid::headerWidth() const
{
    return qMax(12, qRound(46 * zoom()));
}

int SheetGrid::colWidth(int col) const
{
    const double points = SheetPrinter::colPoints(m_view->book().sheet(m_view->Sheet()), col);
    // Zero means hidden. A column with some width keeps at least 2 pixels, so that zooming out
    // cannot make it look hidden.
    return points <= 0 ? 0 : qMax(2, qRound(points * kPixelsPerPoint * zoom()));
}

int SheetGrid::rowHeight(int row) const
{
    const double points = SheetPrinter::rowPoints(m_view->book().sheet(m_view->Sheet()), row);
    return points <= 0 ? 0 : qMax(2, qRound(points * kPixelsPerPoint * zoom()));
}

int SheetGrid::frozenFirst() const
{
    return m_view->FixedRow();
}

int SheetGrid::frozenLast() const
{
    // The 0 makes loops from frozenFirst() to frozenLast() run no times when nothing is frozen,
    // provided FixedRow() is at least 1.
    return m_view->FixedRows() > 0 ? m_view->FixedRow() + m_view->FixedRows() - 1 : 0;
}

int SheetGrid::firstScrollRow() const
{
    // Scrolling starts below the frozen block. With FixedRow() 3 and FixedRows() 2, rows 3 and 4
    // are frozen and row 5 comes first; rows 1 and 2 are then not shown at all.
    return m_view->FixedRows() > 0 ? frozenLast() + 1 : 1;
}

int SheetGrid::topRow() const
{
    return firstScrollRow() + verticalScrollBar()->value();
}

int SheetGrid::leftCol() const
{
    return 1 + horizontalScrollBar()->value();
}

int SheetGrid::visibleRows() const
{
    // An estimate that takes row 1 as typical and does not deduct frozen rows. The inner qMax
    // avoids a division by zero when row 1 is hidden.
    return qMax(1, (viewport()->height() - headerHeight()) / qMax(1, rowHeight(1)));
}

const SheetGrid::Extent& SheetGrid::extent() const
{
    const Workbook& book = m_view->book();
    // The cache is keyed by book address, sheet and revision. A change to the cells that left
    // revision() as it was would keep the old bounds in use.
    if (m_extent.book != &book || m_extent.sheet != m_view->Sheet() || m_extent.revision != book.revision()) {
        // Finding the last column walks every cell: not on each key press of a big sheet.
        const Sheet& s = book.sheet(m_view->Sheet());
        m_extent = {&book, m_view->Sheet(), book.revision(), s.lastRow(), s.lastCol()};
    }
    return m_extent;
}

void SheetGrid::syncScrollBars()
{
    // Leaves space to scroll past the data: with the last row at 100, the active row at 5 and 30
    // rows visible, rows is 150. The active row counts too, so moving beyond the data extends the
    // range.
    const int rows = qMin(kMaxRows, qMax(extent().lastRow, m_view->Row()) + visibleRows() + 20);
    verticalScrollBar()->setRange(0, qMax(0, rows - firstScrollRow()));
    verticalScrollBar()->setPageStep(visibleRows());
    const int cols = qMax(extent().lastCol, m_view->Col()) + 10;
    horizontalScrollBar()->setRange(0, qMax(0, cols - 1));
    horizontalScrollBar()->setPageStep(5);
    // A new size or zoom can shift the cell without changing a scroll value, in which case
    // scrollContentsBy() would not move the editor.
    placeEditor();
}

QRect SheetGrid::cellRect(int row, int col) const
{
    // An invalid rectangle means the cell cannot be seen: scrolled off, past the edge or, having
    // no width or height, hidden. Callers test isValid() before using it.
    if (row < 1 || col < 1 || col < leftCol())
        return {};
    const int width = viewport()->width(), height = viewport()->height();
    int x = headerWidth();
    for (int c = leftCol(); c < col; ++c) {
        x += colWidth(c);
        if (x > width)
            return {};
    }
    // Rows are added up only as far as the screen reaches: a frozen pane of a million
    // tall rows holds more pixels than an int counts.
    int y = headerHeight();
    // Frozen rows come first because they stay on screen whatever the scroll value. Other rows
    // start below the whole frozen block and are counted from topRow().
    if (row >= frozenFirst() && row <= frozenLast()) {
        for (int r = frozenFirst(); r < row; ++r) {
            y += rowHeight(r);
            if (y > height)
                return {};
        }
    } else {
        if (row < topRow())
            return {};
        for (int r = frozenFirst(); r <= frozenLast(); ++r) {
            y += rowHeight(r);
            if (y > height)
                return {};
        }
        for (int r = topRow(); r < row; ++r) {
            y += rowHeight(r);
            if (y > height)
                return {};
        }
    }
    return QRect(x, y, colWidth(col), rowHeight(row));
}

QPoint SheetGrid::cellAt(const QPoint& pos) const
{
    // The inverse of cellRect(), with the row in x() and the column in y(). At 100% the header is
    // 46 pixels wide; with columns of 75 pixels, x = 130 lies past the first border at 121 and
    // before the next at 196, so it hits leftCol() + 1. Hidden columns add nothing to x and are
    // never hit.
    int row = 0, col = 0;
    if (pos.x() >= headerWidth()) {
        int x = headerWidth();
        for (int c = leftCol(); x <= viewport()->width(); ++c) {
            x += colWidth(c);
            if (pos.x() < x) {
                col = c;
                break;
            }
        }
    }
    if (pos.y() >= headerHeight()) {
        int y = headerHeight();
        // The test for row == 0 ends the search at the first hit, and also keeps the loop over the
        // scrolled rows from running after a hit in the frozen ones.
        for (int r = frozenFirst(); r <= frozenLast() && row == 0 && y <= viewport()->height(); ++r) {
            y += rowHeight(r);
            if (pos.y() < y)
                row = r;
        }
        for (int r = topRow(); row == 0 && y <= viewport()->height() && r <= kMaxRows; ++r) {
            y += rowHeight(r);
            if (pos.y() < y)
                row = r;
        }
    }
    return QPoint(row, col);
}

void SheetGrid::ensureVisible(int row, int col)
{
    // Frozen rows need no vertical scrolling. For the others only the height left under the frozen
    // block counts as room.
    if (row > frozenLast() || row < frozenFirst()) {
        int room = viewport()->height() - headerHeight();
        for (int r = frozenFirst(); r <= frozenLast() && room >= 0; ++r)
            room -= rowHeight(r);
        if (row < topRow()) {
            // A row above the view becomes the top row. The qMax covers rows before the frozen
            // block, where the difference is negative.
            verticalScrollBar()->setValue(qMax(0, row - firstScrollRow()));
        } else {
            // Adding stops as soon as the room is exceeded, so a jump to a distant row does not
            // measure the rows in between.
            int used = 0;
            for (int r = topRow(); r <= row && used <= room; ++r)
                used += rowHeight(r);
            if (used > room) {
                // Scroll so that row is the last whole row on screen.
                int top = row, h = rowHeight(row);
                while (top > firstScrollRow() && h + rowHeight(top - 1) <= room)
                    h += rowHeight(--top);
                // setValue() is limited to the current maximum, so that is raised first. An
                // extended selection needs this: its far corner may lie beyond the range that
                // syncScrollBars() worked out from the data and the active cell. With rows of 20
                // pixels, a room of 100 and row 50 as target, top ends at 46 and the value, with
                // nothing frozen, at 45.
                if (verticalScrollBar()->maximum() < top - firstScrollRow())
                    verticalScrollBar()->setMaximum(top - firstScrollRow());
                verticalScrollBar()->setValue(top - firstScrollRow());
            }
        }
    }
    const int room = viewport()->width() - headerWidth();
    if (col < leftCol()) {
        // Column 1 corresponds to scroll value 0, hence the shift by one.
        horizontalScrollBar()->setValue(col - 1);
    } else {
        int used = 0;
        for (int c = leftCol(); c <= col; ++c)
            used += colWidth(c);
        if (used > room) {
            int left = col, w = colWidth(col);
            while (left > 1 && w + colWidth(left - 1) <= room)
                w += colWidth(--left);
            if (horizontalScrollBar()->maximum() < left - 1)
                horizontalScrollBar()->setMaximum(left - 1);
            horizontalScrollBar()->setValue(left - 1);
        }
    }
    // Repaints even if no scroll bar moved, since scrollContentsBy() is called only for an actual
    // change of value.
    viewport()->update();
}

// ---------------------------------------------------------------- painting

void SheetGrid::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const Workbook& book = m_view->book();
    const int sheetNo = m_view->Sheet();
    const Sheet& sheet = book.sheet(sheetNo);
    const int width = viewport()->width(), height = viewport()->height();
    const int hw = headerWidth(), hh = headerHeight();
    p.fillRect(viewport()->rect(), Qt::white);

    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(qMax(1, qRound(10 * kPixelsPerPoint * zoom())));
    p.setFont(font);

    // The visible columns and rows are measured once here and used for cells and headers alike.
    // Hidden ones stay in the lists with size 0, so each user of a span must allow for that.
    struct Span { int index, pos, size; };
    QList<Span> cols, rows;
    for (int c = leftCol(), x = hw; x < width && c <= 16384; ++c) {
        const int w = colWidth(c);
        cols.append({c, x, w});
        x += w;
    }
    int y = hh;
    for (int r = frozenFirst(); r <= frozenLast() && y < height; ++r) {
        rows.append({r, y, rowHeight(r)});
        y += rowHeight(r);
    }
    // Taken before the scrolled rows are added: this is where the dividing line under the frozen
    // block goes.
    const int frozenBottom = y;
    for (int r = topRow(); y < height && r <= kMaxRows; ++r) {
        rows.append({r, y, rowHeight(r)});
        y += rowHeight(r);
    }

    int s1, c1, s2, c2;
    m_view->GetSelection(s1, c1, s2, c2);
    const bool showSelection = m_view->ShowSelections() != 0;
    for (const Span& row : rows) {
        if (row.size <= 0)
            continue;
        for (int i = 0; i < cols.size(); ++i) {
            const Span& col = cols[i];
            if (col.size <= 0)
                continue;
            const QRect rect(col.pos, row.pos, col.size, row.size);
            // The active cell is left unfilled, so it stands out from the rest of the selection.
            if (showSelection && row.index >= s1 && row.index <= s2 && col.index >= c1 && col.index <= c2
                && !(row.index == m_view->Row() && col.index == m_view->Col()))
                p.fillRect(rect, kSelectionFill);
            if (book.showGridLines) {
                p.setPen(kGridLine);
                p.drawLine(rect.topRight(), rect.bottomRight());
                p.drawLine(rect.bottomLeft(), rect.bottomRight());
            }
            // Finds how far a text may run over empty neighbours. QRect::right() is left + width -
            // 1, so the 1 makes this the edge where the next column starts. Only columns on screen
            // are looked at, so a text whose own cell is scrolled off to the left is not drawn.
            int right = rect.right() + 1;
            for (int n = i + 1; n < cols.size(); ++n) {
                const Cell* next = sheet.find(row.index, cols[n].index);
                if (next && !next->value.isEmpty())
                    break;
                right += cols[n].size;
            }
            p.setPen(Qt::black);
            SheetPrinter::drawCellText(p, book, sheetNo, row.index, col.index, rect,
                                       QRect(rect.left(), rect.top(), right - rect.left(), rect.height()));
        }
    }
    if (frozenLast() >= frozenFirst()) {
        p.setPen(QPen(Qt::darkGray, 1));
        p.drawLine(hw, frozenBottom - 1, width, frozenBottom - 1);
    }
    // Drawn after the cells, because the fill and grid lines of neighbouring cells would otherwise
    // paint over the thick frame.
    const QRect active = cellRect(m_view->Row(), m_view->Col());
    if (active.isValid() && showSelection) {
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(active.adjusted(0, 0, -1, -1));
    }

    // Headers last, over anything that ran into them.
    p.setPen(Qt::NoPen);
    p.fillRect(QRect(0, 0, width, hh), kHeaderFill);
    p.fillRect(QRect(0, 0, hw, height), kHeaderFill);
    p.setPen(Qt::darkGray);
    for (const Span& col : cols) {
        const QRect r(col.pos, 0, col.size, hh);
        p.drawLine(r.topRight(), r.bottomRight());
        p.drawText(r, Qt::AlignCenter, CellRef::columnName(col.index));
    }
    for (const Span& row : rows) {
        const QRect r(0, row.pos, hw, row.size);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawText(r, Qt::AlignCenter, QString::number(row.index));
    }
    p.drawLine(0, hh - 1, width, hh - 1);
    p.drawLine(hw - 1, 0, hw - 1, height);
}

void SheetGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    syncScrollBars();
}

void SheetGrid::scrollContentsBy(int, int)
{
    // The deltas are rows and columns, not pixels, so the picture cannot simply be shifted by
    // them; it is painted anew.
    placeEditor();
    viewport()->update();
}

// ---------------------------------------------------------------- editing

bool SheetGrid::isEditing() const
{
    // The editor's visibility is the only record of a running entry: hiding it ends the entry.
    return m_editor->isVisible();
}

QString SheetGrid::editorText() const
{
    return m_editor->text();
}

void SheetGrid::setEditorText(const QString& text)
{
    m_editor->setText(text);
}

void SheetGrid::placeEditor()
{
    if (!isEditing())
        return;
    const QRect r = cellRect(m_view->Row(), m_view->Col());
    if (!r.isValid()) {
        // Moved far out of view instead of hidden, because isEditing() tests visibility. The entry
        // survives scrolling its cell away and reappears when the cell does.
        m_editor->move(-10000, -10000);
        return;
    }
    // Narrow cells get a wider editor: for a cell of 75 pixels the right edge moves out by 45,
    // giving 75 + 45 - 1 = 119. From 120 on it keeps to the cell.
    m_editor->setGeometry(r.adjusted(1, 1, qMax(0, 120 - r.width()), -1));
}

void SheetGrid::startEditing(const QString& initial, bool replace)
{
    // With replace the entry starts from initial, as when a character is typed on a cell; without
    // it initial is ignored and the cell's present text is edited.
    if (isEditing() || !m_view->mayEdit())
        return;
    // Must come before placeEditor(), which would put the editor out of view if the active cell
    // were scrolled off.
    ensureVisible(m_view->Row(), m_view->Col());
    QFont font = m_editor->font();
    font.setPixelSize(qMax(6, qRound(10 * kPixelsPerPoint * zoom())));
    m_editor->setFont(font);
    m_editor->setText(replace ? initial : m_view->Text());
    // Shown before it is placed, since placeEditor() returns at once while the editor is
    // invisible.
    m_editor->show();
    placeEditor();
    m_editor->setFocus();
    // Puts the cursor at the end without selecting, so that further typing follows the first
    // character and does not overwrite it.
    m_editor->end(false);
    m_view->m_editBar->setText(m_editor->text());
    emit m_view->StartEdit();
}

bool SheetGrid::commitEditing()
{
    // Without an entry there is nothing to refuse, so the answer is true and callers may go on.
    if (!isEditing())
        return true;
    // On refusal the editor stays open with its text. Callers must then leave the active cell
    // where it is, because the entry belongs to it.
    if (!m_view->commitEntry(m_editor->text()))
        return false;
    m_editor->hide();
    setFocus();
    m_view->syncEditBar();
    return true;
}

void SheetGrid::cancelEditing()
{
    m_editor->hide();
    setFocus();
    m_view->syncEditBar();
}

bool SheetGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // These keys end the entry and, except for Escape, move on only if it was accepted. They
        // are consumed either way. Left and Right are not listed, so they move the cursor within
        // the text.
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down:
            if (commitEditing())
                moveActive(1, 0, false);
            return true;
        case Qt::Key_Up:
            if (commitEditing())
                moveActive(-1, 0, false);
            return true;
        case Qt::Key_Tab:
            if (commitEditing())
                moveActive(0, 1, false);
            return true;
        case Qt::Key_Backtab:
            if (commitEditing())
                moveActive(0, -1, false);
            return true;
        case Qt::Key_Escape:
            cancelEditing();
            return true;
        default:
            break;
        }
        // Every other key ends in the editor, used or not. A key it leaves unused (Shift
        // or Ctrl alone, Page Up) would otherwise travel on to the grid, which hands keys
        // to the editor: the two would pass it back and forth until the stack runs out.
        m_editor->event(event);
        // Returning true is not enough for a key: Qt passes a key event that is still marked as
        // ignored on to the parent widget.
        event->accept();
        return true;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// ---------------------------------------------------------------- navigation

void SheetGrid::moveActive(int dRow, int dCol, bool extend)
{
    // Extending keeps the active cell and moves the opposite corner. With row 5 active in rows 5
    // to 8, Shift+Up takes endRow from 8 to 7; with row 5 active in rows 3 to 5, it goes from 3 to
    // 2. This relies on GetSelection() giving the smaller row and column first.
    if (extend) {
        int r1, c1, r2, c2;
        m_view->GetSelection(r1, c1, r2, c2);
        // The moving corner is the one opposite the active cell.
        int endRow = (m_view->Row() == r1) ? r2 : r1;
        int endCol = (m_view->Col() == c1) ? c2 : c1;
        endRow = qBound(1, endRow + dRow, kMaxRows);
        endCol = qBound(1, endCol + dCol, 16384);
        m_view->SetSelection(m_view->Row(), m_view->Col(), endRow, endCol);
        ensureVisible(endRow, endCol);
        emit m_view->SelChange();
        return;
    }
    const int row = qBound(1, m_view->Row() + dRow, kMaxRows);
    const int col = qBound(1, m_view->Col() + dCol, 16384);
    // The order matters: syncScrollBars() reads the active cell to size its range, and
    // ensureVisible() then scrolls within that range.
    m_view->SetActiveCell(row, col);
    syncScrollBars();
    ensureVisible(row, col);
}

int SheetGrid::columnBorderAt(const QPoint& pos) const
{
    // Only the header strip offers borders, and 0 means none. A border at 121 is caught from 118
    // to 124. A hidden column shares the border of its left neighbour, which is met first and
    // returned.
    if (!m_view->AllowResize() || pos.y() >= headerHeight())
        return 0;
    int x = headerWidth();
    for (int c = leftCol(); x <= viewport()->width(); ++c) {
        x += colWidth(c);
        if (qAbs(pos.x() - x) <= 3)
            return c;
    }
    return 0;
}

void SheetGrid::mousePressEvent(QMouseEvent* event)
{
    // A click elsewhere first commits the entry; if that is refused the click is dropped, so the
    // active cell does not change under the open editor.
    if (isEditing() && !commitEditing())
        return;
    setFocus();
    const QPoint pos = event->position().toPoint();
    // Checked before cellAt(), which reports row 0 anywhere in the header and would end the method
    // below.
    if (const int c = columnBorderAt(pos)) {
        m_resizeCol = c;
        m_resizeStartX = pos.x();
        m_resizeStartWidth = colWidth(c);
        return;
    }
    const QPoint cell = cellAt(pos);
    if (cell.x() == 0 || cell.y() == 0)
        return;
    const int row = cell.x(), col = cell.y();
    if (event->button() == Qt::RightButton) {
        int r1, c1, r2, c2;
        m_view->GetSelection(r1, c1, r2, c2);
        // A right click inside the selection keeps it, so that a handler of RClick can act on the
        // whole block.
        if (row < r1 || row > r2 || col < c1 || col > c2)
            m_view->SetActiveCell(row, col);
        emit m_view->RClick(row, col);
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        m_view->SetSelection(m_view->Row(), m_view->Col(), row, col);
    } else {
        m_view->SetActiveCell(row, col);
        // The anchor stays fixed during the drag, while mouseMoveEvent() moves the other corner.
        m_anchorRow = row;
        m_anchorCol = col;
        m_dragging = true;
    }
    emit m_view->SelChange();
    emit m_view->Click(row, col);
}

void SheetGrid::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    emit m_view->MouseMove(viewport()->mapTo(m_view, pos).x(), viewport()->mapTo(m_view, pos).y());
    if (m_resizeCol) {
        // Measured from the press and not from the previous move, so rounding errors do not add up
        // during a drag.
        const double px = qMax(0.0, m_resizeStartWidth + pos.x() - m_resizeStartX);
        const double points = px / kPixelsPerPoint / zoom();
        // Reverses colPoints(). At 100%, 75 pixels dragged out by 14 give 89 pixels or 66.75
        // points, then (89 - 5) / 7 = 12 characters, passed on as 12 * 256 = 3072. At 5 pixels or
        // less the result is 0, the width that colPoints() treats as hidden.
        const double chars = qMax(0.0, (points / 0.75 - 5) / 7);
        m_view->SetColWidth(m_resizeCol, qRound(chars * 256));
        return;
    }
    viewport()->setCursor(columnBorderAt(pos) ? Qt::SplitHCursor : Qt::ArrowCursor);
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        const QPoint cell = cellAt(pos);
        // Positions over the headers are ignored, so the selection stays as it was until the
        // pointer is over a cell again.
        if (cell.x() > 0 && cell.y() > 0) {
            const int row = m_view->Row(), col = m_view->Col();
            m_view->SetSelection(m_anchorRow, m_anchorCol, cell.x(), cell.y());
            Q_UNUSED(row);
            Q_UNUSED(col);
        }
    }
}

void SheetGrid::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
    m_resizeCol = 0;
}

void SheetGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint cell = cellAt(event->position().toPoint());
    if (cell.x() == 0 || cell.y() == 0)
        return;
    emit m_view->DblClick(cell.x(), cell.y());
    // Edits the active cell, not the coordinates found above; the two agree because a plain press
    // has already made the clicked cell active.
    startEditing(QString(), false);
}

void SheetGrid::keyPressEvent(QKeyEvent* event)
{
    if (isEditing()) {
        // Keys reach the grid during an entry only when the focus was moved off the
        // editor; they are handed over once. The editor's own keys never come back here
        // (see eventFilter), so a key cannot bounce between the two.
        if (!m_forwardingKey) {
            m_forwardingKey = true;
            m_editor->setFocus();
            QCoreApplication::sendEvent(m_editor, event);
            m_forwardingKey = false;
        }
        event->accept();
        return;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Up: moveActive(-1, 0, shift); return;
    case Qt::Key_Down: moveActive(1, 0, shift); return;
    case Qt::Key_Left: moveActive(0, -1, shift); return;
    case Qt::Key_Right: moveActive(0, 1, shift); return;
    case Qt::Key_PageUp: moveActive(-visibleRows(), 0, shift); return;
    case Qt::Key_PageDown: moveActive(visibleRows(), 0, shift); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: moveActive(1, 0, false); return;
    case Qt::Key_Tab: moveActive(0, 1, false); return;
    case Qt::Key_Backtab: moveActive(0, -1, false); return;
    case Qt::Key_Home:
        // moveActive() takes distances, so 1 - Row() leads to row 1: from row 7 it is -6. Home
        // alone keeps the row.
        if (event->modifiers() & Qt::ControlModifier)
            moveActive(1 - m_view->Row(), 1 - m_view->Col(), false);
        else
            moveActive(0, 1 - m_view->Col(), false);
        return;
    case Qt::Key_F2:
        startEditing(QString(), false);
        return;
    case Qt::Key_Delete: {
        if (!m_view->mayEdit())
            return;
        int r1, c1, r2, c2;
        m_view->GetSelection(r1, c1, r2, c2);
        // Called before the first cell is cleared, and also when it turns out that nothing
        // changes.
        m_view->beforeEdit();
        // The loop below passes over cells that are not stored. clearContents() must stay to the
        // left of ||: with the operands swapped, the first success would keep later cells from
        // being cleared.
        bool changed = false;
        for (int r = r1; r <= r2; ++r)
            for (int c = c1; c <= c2; ++c)
                if (m_view->book().sheet(m_view->Sheet()).find(r, c))
                    changed = m_view->book().clearContents(m_view->Sheet(), r, c) || changed;
        if (changed) {
            emit m_view->BeforeReplace();
            m_view->afterEdit();
            emit m_view->EndEdit();
            emit m_view->Modified();
        }
        return;
    }
    default:
        break;
    }
    const QString text = event->text();
    // Typing a printable character starts an entry that replaces the cell's content. isPrint()
    // rejects control characters, such as the one Backspace delivers, and Ctrl combinations go to
    // the base class.
    if (!text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & Qt::ControlModifier)) {
        startEditing(text, true);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void SheetGrid::keyReleaseEvent(QKeyEvent* event)
{
    emit m_view->KeyUp(event->key());
    QAbstractScrollArea::keyReleaseEvent(event);
}

// Structural edits and the reference fix-ups that go with them. References hold the
// position they point at, so moving cells means rewriting the references to them.
#include "platform/sheet/Evaluator.h"
#include "platform/sheet/Workbook.h"

#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/SheetError.h"

#include <cmath>
#include <optional>

namespace {
// Moves, removes, copies and rewrites blocks of cells, and keeps the formulas that read moved
// cells pointing at them. insertRows and deleteCellsShiftUp first make the checks that refuse the
// edit, then mark the formulas as changed, rewrite the references through adjustReferences and
// last rebuild the sheet's cell map under the new keys. copyCells instead shifts the references
// inside each copied formula and leaves the formulas that read the target alone. The calls that
// change cells record it for the next calculation, which is the caller's to start.
constexpr int kAllColumns = 16384; // the widest grid of our files: a block this wide is whole rows
}

// Visits the formulas of every sheet, because a formula on one sheet may read another. A reference
// without a sheet name counts as one to the sheet its formula stands on; one that names a sheet
// the book does not have is left as it is.
void Workbook::adjustReferences(const std::function<void(FormulaNode&, int)>& f)
{
    for (int s = 1; s <= sheetCount(); ++s) {
        for (auto& [key, cell] : m_sheets[size_t(s - 1)].cells) {
            if (!cell.isFormula())
                continue;
            // Formula trees are const and may be shared with a copied cell, so the change is made
            // on a copy that replaces the pointer; other holders keep their own tree.
            FormulaNode copy = *cell.formula;
            Formula::forEachReference(copy, [&](FormulaNode& ref) {
                const int target = ref.sheet.isEmpty() ? s : sheetIndex(ref.sheet);
                if (target)
                    f(ref, target);
            });
            cell.formula = std::make_shared<const FormulaNode>(std::move(copy));
        }
    }
}

// With 2 rows inserted before row 5, A4 stays, A5 becomes A7 and the range A3:A6 becomes A3:A8.
// The checks come before the first change, so a refused call leaves the book as it was.
bool Workbook::insertRows(int sheetNo, int row, int count, InsertFixup fixup)
{
    Sheet& s = sheet(sheetNo);
    if (protection || row < 1 || count < 1)
        return false;
    // Cells pushed off the bottom of the grid would be lost: refused, as a spreadsheet does.
    if (s.lastRow() + qint64(count) > CellRef::kMaxRow || row > CellRef::kMaxRow)
        return false;
    noteFormulasChanged();
    adjustReferences([&](FormulaNode& ref, int target) {
        if (target != sheetNo || ref.span == FormulaNode::Columns)
            return;
        if (ref.kind == FormulaNode::Ref) {
            if (ref.a.row >= row)
                ref.a.row += count;
            // The check on lastRow covers only stored cells; a reference to an empty cell near the
            // bottom can still be pushed off the grid.
            if (ref.a.row > CellRef::kMaxRow)
                Formula::makeRefError(ref);
            return;
        }
        // With 2 rows before row 5, A5:A9 becomes A7:A11, or A5:A11 under GrowFromStart. A1:A4
        // stays, or becomes A1:A6 under GrowAtEnd.
        const bool growTop = fixup == InsertFixup::GrowFromStart && ref.a.row == row;
        const bool growBottom = fixup == InsertFixup::GrowAtEnd && ref.b.row == row - 1;
        if (ref.a.row >= row && !growTop)
            ref.a.row += count;
        if (ref.b.row >= row || growBottom)
            ref.b.row += count;
        // A range that starts off the grid has nothing left to read, while one that only ends
        // there is cut at the last row.
        if (ref.a.row > CellRef::kMaxRow)
            Formula::makeRefError(ref);
        else
            ref.b.row = qMin(ref.b.row, CellRef::kMaxRow);
    });
    // Map keys cannot be changed in place, so the cells go into a new map. Rows from the insertion
    // on all move by the same count, so no two cells meet on one key.
    std::map<quint64, Cell> moved;
    for (auto& [key, cell] : s.cells) {
        const int r = CellRef::rowOf(key);
        moved.emplace(r >= row ? CellRef::key(r + count, CellRef::colOf(key)) : key, std::move(cell));
    }
    s.cells = std::move(moved);
    std::map<int, double> heights;
    for (const auto& [r, h] : s.rowHeights)
        heights[r >= row ? r + count : r] = h;
    s.rowHeights = std::move(heights);
    return true;
}

bool Workbook::deleteCellsShiftUp(int sheetNo, int row1, int col1, int row2, int col2)
{
    Sheet& s = sheet(sheetNo);
    if (row1 > row2)
        std::swap(row1, row2);
    if (col1 > col2)
        std::swap(col1, col2);
    if (protection || row1 < 1 || col1 < 1)
        return false;
    noteFormulasChanged();
    const int n = row2 - row1 + 1;
    // With A5:A7 deleted (n = 3), A4 stays, A6 becomes a reference error and A10 becomes A7.
    adjustReferences([&](FormulaNode& ref, int target) {
        if (target != sheetNo || ref.span == FormulaNode::Columns)
            return;
        if (ref.kind == FormulaNode::Ref) {
            if (ref.a.col < col1 || ref.a.col > col2)
                return;
            if (ref.a.row >= row1 && ref.a.row <= row2)
                Formula::makeRefError(ref);
            else if (ref.a.row > row2)
                ref.a.row -= n;
            return;
        }
        // Ranges are fixed up only when their columns all move together.
        if (ref.a.col < col1 || ref.b.col > col2)
            return;
        if (ref.a.row >= row1 && ref.b.row <= row2) {
            Formula::makeRefError(ref);
            return;
        }
        // With rows 5 to 7 deleted, a top inside the block goes to row 5 and a bottom inside it to
        // row 4: A3:A6 becomes A3:A4, A6:A10 becomes A5:A7 and A1:A10 becomes A1:A7.
        const int top = ref.a.row > row2 ? ref.a.row - n : (ref.a.row >= row1 ? row1 : ref.a.row);
        const int bottom = ref.b.row > row2 ? ref.b.row - n : (ref.b.row >= row1 ? row1 - 1 : ref.b.row);
        ref.a.row = top;
        ref.b.row = bottom;
    });
    std::map<quint64, Cell> moved;
    for (auto& [key, cell] : s.cells) {
        const int r = CellRef::rowOf(key), c = CellRef::colOf(key);
        // Cells inside the block match neither branch and are dropped with the old map.
        if (c < col1 || c > col2 || r < row1) {
            moved.emplace(key, std::move(cell));
        } else if (r > row2) {
            moved.emplace(CellRef::key(r - n, c), std::move(cell));
        }
    }
    s.cells = std::move(moved);
    if (col1 <= 1 && col2 >= kAllColumns) {
        // Whole rows went: their heights go with them and the rows below keep theirs.
        std::map<int, double> heights;
        for (const auto& [r, h] : s.rowHeights) {
            if (r < row1)
                heights[r] = h;
            else if (r > row2)
                heights[r - n] = h;
        }
        s.rowHeights = std::move(heights);
    }
    return true;
}

bool Workbook::copyCells(int sheetNo, int row1, int col1, int row2, int col2,
                         const Workbook& source, int sourceSheet, int srow1, int scol1,
                         int srow2, int scol2)
{
    Sheet& target = sheet(sheetNo);
    const Sheet& from = source.sheet(sourceSheet);
    if (row1 > row2) std::swap(row1, row2);
    if (col1 > col2) std::swap(col1, col2);
    if (srow1 > srow2) std::swap(srow1, srow2);
    if (scol1 > scol2) std::swap(scol1, scol2);
    if (!CellRef::inGrid(row1, col1) || !CellRef::inGrid(row2, col2) || !CellRef::inGrid(srow1, scol1)
        || !CellRef::inGrid(srow2, scol2))
        throw SheetError(QStringLiteral("Érvénytelen tartomány a másolásban."));
    // The whole target is tested before anything is written, so a refusal never leaves a half-made
    // copy.
    if (protection)
        for (int r = row1; r <= row2; ++r)
            for (int c = col1; c <= col2; ++c)
                if (protectedCell(target, r, c))
                    return false;
    noteFormulasChanged();
    const int h = srow2 - srow1 + 1, w = scol2 - scol1 + 1;
    // Take the source first: it may overlap the target.
    std::vector<std::optional<Cell>> block(size_t(h) * size_t(w));
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (const Cell* cell = from.find(srow1 + r, scol1 + c))
                block[size_t(r) * size_t(w) + size_t(c)] = *cell;
    for (int r = row1; r <= row2; ++r) {
        for (int c = col1; c <= col2; ++c) {
            // The remainder repeats the source: with a source of 2 rows, target rows 10, 11, 12
            // and 13 take source rows 0, 1, 0 and 1 of the block. A target smaller than the source
            // takes its top left corner.
            const int sr = (r - row1) % h, sc = (c - col1) % w;
            const auto& src = block[size_t(sr) * size_t(w) + size_t(sc)];
            if (!src) {
                // A missing source cell also removes the target's format and flags, which leaves
                // it locked by default.
                target.cells.erase(CellRef::key(r, c));
                continue;
            }
            Cell copy = *src;
            if (copy.formula) {
                FormulaNode node = *copy.formula;
                // The shift is counted from the very cell copied, not from the block's corner:
                // source row 1 repeated into row 12 shifts by 11.
                const int dr = r - (srow1 + sr), dc = c - (scol1 + sc);
                Formula::shiftRelative(node, dr, dc);
                copy.formula = std::make_shared<const FormulaNode>(std::move(node));
                // A kept result belongs to the cells the original reads.
                copy.keepsValue = copy.keepsValue && dr == 0 && dc == 0;
            }
            target.at(r, c) = std::move(copy);
        }
    }
    return true;
}

int Workbook::replaceInRange(const QString& find, const QString& replacement, int sheetNo,
                             int row1, int col1, int row2, int col2)
{
    Sheet& s = sheet(sheetNo);
    // An empty search text is found in every string, so it would match each text cell.
    if (find.isEmpty())
        return 0;
    row1 = qMax(1, row1);
    col1 = qMax(1, col1);
    int changed = 0;
    for (auto& [key, cell] : s.cells) {
        const int r = CellRef::rowOf(key), c = CellRef::colOf(key);
        if (r < row1 || r > row2 || c < col1 || c > col2)
            continue;
        // Not subject to protection: the program fills its placeholders with it at every
        // load and export, also in header cells of sheets that are protected by then.
        if (cell.isFormula() || cell.value.kind != ValueKind::Text || !cell.value.text.contains(find))
            continue;
        // All occurrences in the cell are replaced, but the cell counts once. Formulas were
        // skipped above, hence the false passed on the next line.
        cell.value.text.replace(find, replacement);
        noteValueChange(sheetNo, r, c, false);
        ++changed;
    }
    return changed;
}

void Workbook::fitColumnWidths(int sheetNo, int row1, int col1, int row2, int col2)
{
    Sheet& s = sheet(sheetNo);
    for (int c = qMax(1, col1); c <= col2; ++c) {
        // -1 means no content was met, and such a column keeps its width. Otherwise the longest
        // text in characters plus one is used, so 6 characters give a width of 7.
        int widest = -1;
        for (int r = qMax(1, row1); r <= row2; ++r) {
            const Cell* cell = s.find(r, c);
            if (cell && !cell->value.isEmpty())
                widest = qMax(widest, int(displayText(sheetNo, r, c).size()));
        }
        if (widest >= 0)
            s.colWidths[c] = qMax(1.0, widest + 1.0);
    }
}

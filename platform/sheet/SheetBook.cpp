/*
 * Keeps one workbook together with its shown sheet, block selections and a single undo copy, and
 * passes the calls on cells, rows and files to it. A content edit calls beforeEdit, which may save
 * the undo copy, then changes the workbook, then calls afterEdit if something changed, which
 * recalculates and redraws. Changes that cannot alter results, such as formats and sizes, call
 * refreshView alone. Books register under integer handles, so one book can copy cells from
 * another. Calls that move cells, switch sheets or read and write files first end an open cell
 * entry.
 */
#include "platform/sheet/SheetBook.h"

#include "platform/sheet/ExcelFiles.h"
#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/SheetError.h"
#include "platform/files/SystemError.h"
#include "platform/sheet/SheetPrinter.h"
#include "platform/sheet/VtsFile.h"
#include "platform/shell/Printers.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>

namespace {
// The map is created on first use and is complete before the first SheetBook constructor ends, so
// it also outlives books with static lifetime.
QHash<int, SheetBook*>& registry()
{
    static QHash<int, SheetBook*> books;
    return books;
}
// Handles count up from 1 and are not handed out again, so the handle of a destroyed book finds
// nothing rather than a newer book.
int nextHandle = 1;
SheetBook::PrintDeviceProvider& provider()
{
    static SheetBook::PrintDeviceProvider p;
    return p;
}
} // namespace

SheetBook::SheetBook() : m_handle(nextHandle++)
{
    registry().insert(m_handle, this);
}

SheetBook::~SheetBook()
{
    // The registry holds plain pointers and owns no book; without this removal fromHandle would
    // return a dangling one.
    registry().remove(m_handle);
}

SheetBook* SheetBook::fromHandle(int handle)
{
    return registry().value(handle, nullptr);
}

// Everything that described the old book goes: a kept undo copy would let TransactRollback bring
// back the previous book, and the selections belong to its sheets. The view scale and the
// recalculation switches are not part of the book and stay as they were. No calculation happens
// here, so the caller hands over a book with its results in place.
void SheetBook::replaceBook(Workbook book)
{
    m_book = std::move(book);
    m_undo.reset();
    m_undoPending = false;
    m_selection.clear();
    m_sheet = 1;
    refreshView();
}

// Called after a change has succeeded. With AutoRecalc off the results stay as they are until
// Recalc is called, but the view is still redrawn to show the new entry.
void SheetBook::afterEdit()
{
    if (m_autoRecalc) {
        if (m_minimalRecalc)
            m_book.recalcChanged();
        else
            m_book.recalc();
        onEndRecalc();
    }
    refreshView();
}

// ---------------------------------------------------------------- files

void SheetBook::ReadWorkbook(const QString& path, short& fileType)
{
    EndCellEditing(); // nothing typed may land in the book that comes next
    // A book written as "x.xls" went to "x.xlsx": the same name reads it back.
    QString file = path;
    if (!QFile::exists(file) && QFileInfo(path).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0
        && QFile::exists(ExcelFiles::xlsxName(path)))
        file = ExcelFiles::xlsxName(path);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw SheetError(QStringLiteral("A(z) \"%1\" munkafüzet nem nyitható meg: %2").arg(path, FileErrorText(f)),
                         f.errorString());
    // A file shorter than four bytes gives a shorter array, which does not match the mark and goes
    // on to the other reader.
    const QByteArray head = f.peek(4);
    f.close();
    // The file's own first bytes decide, whatever type the caller expected.
    if (head == "KVTS") {
        // The file is read into a local book first, so if the reader throws, the current book and
        // fileType are untouched.
        Workbook book = VtsFile::read(file);
        fileType = kTypeVts;
        replaceBook(std::move(book));
        return;
    }
    Workbook book = ExcelFiles::readExcel(file);
    book.recalc(); // files from other programs may carry no results
    // An .xlsx file is a zip archive, and those begin with "PK"; other content is reported as the
    // older type.
    fileType = head.startsWith("PK") ? kTypeExcel97 : kTypeExcel5;
    replaceBook(std::move(book));
}

// The open entry is ended first so that it gets into the file. Both spreadsheet types give the
// same .xlsx output, under the name xlsxName derives from the path, so the file written may not
// have the name passed in.
void SheetBook::WriteWorkbook(const QString& path, short fileType)
{
    EndCellEditing();
    switch (fileType) {
    case kTypeVts:
        VtsFile::write(m_book, path);
        return;
    case kTypeExcel97:
    case kTypeExcel5:
        ExcelFiles::writeXlsx(m_book, ExcelFiles::xlsxName(path));
        return;
    default:
        throw SheetError(QStringLiteral("A(z) \"%1\" nem írható: ismeretlen fájltípus (%2)").arg(path).arg(fileType));
    }
}

// ---------------------------------------------------------------- properties

void SheetBook::SetSheet(int sheet)
{
    // Checked before anything else, so a wrong number leaves the open entry and the shown sheet
    // alone.
    m_book.sheet(sheet); // throws when out of range
    EndCellEditing();    // an open entry belongs to the sheet it was typed on
    m_sheet = sheet;
    refreshView();
}

void SheetBook::SetNumSheets(int count)
{
    EndCellEditing(); // the sheet of an open entry may go
    beforeEdit();
    m_book.setSheetCount(count);
    // If sheet 5 is shown and the count drops to 3, sheet 3 becomes the shown one.
    m_sheet = qMin(m_sheet, m_book.sheetCount());
    refreshView();
}

void SheetBook::SetFixedRow(int row)
{
    current().fixedRow = qBound(1, row, CellRef::kMaxRow);
    refreshView();
}

void SheetBook::SetFixedRows(int rows)
{
    // Zero is allowed here because this is a count, while SetFixedRow takes a row number and
    // starts at 1.
    current().fixedRows = qBound(0, rows, CellRef::kMaxRow);
    refreshView();
}

void SheetBook::SetViewScale(int percent)
{
    m_viewScale = qBound(10, percent, 400);
    refreshView();
}

QString SheetBook::NumberFormatLocal() const
{
    // find gives null for a position with no stored cell, which is reported as an empty format.
    const Cell* c = current().find(Row(), Col());
    return c ? c->format : QString();
}

// Formats every position of the selected block, or the active cell when no block is selected.
// Values do not change, so there is no recalculation.
void SheetBook::SetNumberFormatLocal(const QString& format)
{
    beforeEdit();
    int r1, c1, r2, c2;
    GetSelection(r1, c1, r2, c2);
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c)
            m_book.setFormat(m_sheet, r, c, format);
    refreshView();
}

QString SheetBook::Text() const
{
    return m_book.entryText(m_sheet, Row(), Col());
}

void SheetBook::SetText(const QString& text)
{
    beforeEdit();
    // With formulas switched off, an entry such as "=A1+1" is stored as those characters instead
    // of being calculated; other text is still interpreted by setEntry.
    if (!m_allowFormulas && text.startsWith('=')) {
        if (m_book.setText(m_sheet, Row(), Col(), text))
            afterEdit();
        return;
    }
    if (m_book.setEntry(m_sheet, Row(), Col(), text))
        afterEdit();
}

int SheetBook::RowHeight(int row) const
{
    // The sheet stores points: a height of 12.75 is returned as 255, and SetRowHeight(row, 255)
    // stores 12.75 again.
    return qRound(current().rowHeight(row) * 20);
}

void SheetBook::SetRowHeight(int row, int twips)
{
    // The row is checked before beforeEdit, so a rejected call does not use up a waiting undo
    // point.
    if (!CellRef::inGrid(row, 1))
        throw SheetError(QStringLiteral("Érvénytelen sor: %1.").arg(row));
    beforeEdit();
    current().rowHeights[row] = qMax(0, twips) / 20.0;
    refreshView();
}

int SheetBook::ColWidth(int col) const
{
    // The sheet stores widths in characters: 8.5 is returned as 2176.
    return qRound(current().colWidth(col) * 256);
}

void SheetBook::SetColWidth(int col, int width)
{
    if (!CellRef::inGrid(1, col))
        throw SheetError(QStringLiteral("Érvénytelen oszlop: %1.").arg(col));
    beforeEdit();
    current().colWidths[col] = qMax(0, width) / 256.0;
    refreshView();
}

// ---------------------------------------------------------------- cells

double SheetBook::CellNumber(int sheet, int row, int col) const
{
    // Truth values count as their number, and text is tried as a number in the local notation.
    // Whatever remains, such as an empty cell or unreadable text, gives 0, so a caller cannot tell
    // it from a real zero.
    const Value v = m_book.value(sheet, row, col);
    if (v.kind == ValueKind::Number || v.kind == ValueKind::Bool)
        return v.number;
    if (v.kind == ValueKind::Text) {
        double d = 0;
        if (NumberFormat::parseLocal(v.text, d))
            return d;
    }
    return 0;
}

void SheetBook::SetCellNumber(int sheet, int row, int col, double value)
{
    // The copy must be taken before the write, at a point where it is not yet known whether the
    // write will be refused. A refused write merely leaves an undo copy equal to the book.
    beforeEdit();
    if (m_book.setNumber(sheet, row, col, value))
        afterEdit();
}

QString SheetBook::CellText(int row, int col) const
{
    return m_book.plainText(m_sheet, row, col);
}

void SheetBook::SetCellText(int row, int col, const QString& text)
{
    beforeEdit();
    if (m_book.setText(m_sheet, row, col, text))
        afterEdit();
}

QString SheetBook::CellFormula(int row, int col) const
{
    return m_book.formulaText(m_sheet, row, col);
}

void SheetBook::SetCellFormula(int row, int col, const QString& formula)
{
    beforeEdit();
    if (m_book.setFormula(m_sheet, row, col, formula))
        afterEdit();
}

void SheetBook::SetNumberRC(int row, int col, double value)
{
    SetCellNumber(m_sheet, row, col, value);
}

int SheetBook::CellType(int row, int col) const
{
    return m_book.typeCode(m_sheet, row, col);
}

QString SheetBook::FormattedText(int sheet, int row, int col) const
{
    return m_book.displayText(sheet, row, col);
}

QString SheetBook::PlainText(int sheet, int row, int col) const
{
    return m_book.plainText(sheet, row, col);
}

// ---------------------------------------------------------------- active cell

void SheetBook::GetActiveCell(int& row, int& col) const
{
    row = Row();
    col = Col();
}

void SheetBook::SetActiveCell(int row, int col)
{
    // The active cell is stored in the sheet itself, so each sheet remembers its own, and rolling
    // back to an undo copy restores it too.
    current().activeRow = qBound(1, row, CellRef::kMaxRow);
    current().activeCol = qBound(1, col, CellRef::kMaxCol);
    // Dropping the block makes GetSelection fall back to the new active cell.
    m_selection.remove(m_sheet);
    refreshView();
}

void SheetBook::GetSelection(int& row1, int& col1, int& row2, int& col2) const
{
    const auto it = m_selection.constFind(m_sheet);
    if (it != m_selection.constEnd()) {
        row1 = it->row1;
        col1 = it->col1;
        row2 = it->row2;
        col2 = it->col2;
        return;
    }
    row1 = row2 = Row();
    col1 = col2 = Col();
}

void SheetBook::SetSelection(int row1, int col1, int row2, int col2)
{
    auto row = [](int r) { return qBound(1, r, CellRef::kMaxRow); };
    auto col = [](int c) { return qBound(1, c, CellRef::kMaxCol); };
    // Corners may come in any order and are cut to the grid: (5, 3, 2, 1) becomes rows 2 to 5,
    // columns 1 to 3.
    CellRef::Range r{row(qMin(row1, row2)), col(qMin(col1, col2)), row(qMax(row1, row2)), col(qMax(col1, col2))};
    // The map holds only real blocks; for a single cell the entry is removed and GetSelection
    // answers with the active cell.
    if (r.row1 == r.row2 && r.col1 == r.col2)
        m_selection.remove(m_sheet);
    else
        m_selection.insert(m_sheet, r);
    refreshView();
}

void SheetBook::GetCellProtection(bool& locked, bool& hidden) const
{
    const Cell* c = current().find(Row(), Col());
    // A position with no stored cell counts as locked and not hidden.
    locked = c ? c->locked : true;
    hidden = c ? c->hidden : false;
}

void SheetBook::SetCellProtection(bool locked, bool hidden)
{
    beforeEdit();
    int r1, c1, r2, c2;
    GetSelection(r1, c1, r2, c2);
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c)
            m_book.setProtection(m_sheet, r, c, locked, hidden);
}

// ---------------------------------------------------------------- editing

int SheetBook::ReplaceInRange(const QString& find, const QString& replacement, int sheet,
                              int row1, int col1, int row2, int col2, int /*options*/,
                              int& replaced, int& found)
{
    beforeEdit();
    const int n = m_book.replaceInRange(find, replacement, sheet, row1, col1, row2, col2);
    // Both outputs receive the same count, and the options are ignored. With no replacement there
    // is no recalculation.
    replaced = found = n;
    if (n > 0)
        afterEdit();
    return n;
}

void SheetBook::InsertRange(int row1, int /*col1*/, int row2, int /*col2*/, int kind)
{
    EndCellEditing(); // the cell of an open entry may move
    beforeEdit();
    // The two lowest bits select the operation and the higher ones the fixup: 19 is 3 + 16, whole
    // rows with ranges growing from the start. If both fixup bits are set, the start one wins.
    if ((kind & 3) != kInsertRows)
        throw SheetError(QStringLiteral("Csak teljes sorok szúrhatók be (típus: %1).").arg(kind));
    Workbook::InsertFixup fixup = Workbook::InsertFixup::Plain;
    if (kind & kFixupGrowStart)
        fixup = Workbook::InsertFixup::GrowFromStart;
    else if (kind & kFixupGrowEnd)
        fixup = Workbook::InsertFixup::GrowAtEnd;
    // The rows may come in either order: 7 and 5 insert three rows at row 5.
    const int top = qMin(row1, row2);
    if (m_book.insertRows(m_sheet, top, qAbs(row2 - row1) + 1, fixup))
        afterEdit();
}

void SheetBook::EditInsert(int kind)
{
    int r1, c1, r2, c2;
    GetSelection(r1, c1, r2, c2);
    InsertRange(r1, c1, r2, c2, kind);
}

void SheetBook::DeleteRange(int row1, int col1, int row2, int col2, int kind)
{
    EndCellEditing();
    beforeEdit();
    bool done = false;
    if (kind == kDeleteShiftUp)
        done = m_book.deleteCellsShiftUp(m_sheet, row1, col1, row2, col2);
    else if (kind == kDeleteRows)
        done = m_book.deleteCellsShiftUp(m_sheet, row1, 1, row2, 16384);
    else
        throw SheetError(QStringLiteral("Ismeretlen törlési mód: %1").arg(kind));
    if (done)
        afterEdit();
}

void SheetBook::CopyCells(int sheet, int row1, int col1, int row2, int col2, int sourceHandle,
                          int sourceSheet, int srow1, int scol1, int srow2, int scol2)
{
    EndCellEditing(); // the copy, not a later commit of the entry, decides the cell
    beforeEdit();
    // The source may be this very book, when its own handle is passed.
    const SheetBook* source = fromHandle(sourceHandle);
    if (!source)
        throw SheetError(QStringLiteral("Ismeretlen munkafüzet-azonosító: %1").arg(sourceHandle));
    if (m_book.copyCells(sheet, row1, col1, row2, col2, source->m_book, sourceSheet, srow1, scol1, srow2, scol2))
        afterEdit();
}

void SheetBook::SetColWidthAuto(int row1, int col1, int row2, int col2, bool /*setDefaults*/)
{
    beforeEdit();
    m_book.fitColumnWidths(m_sheet, row1, col1, row2, col2);
    refreshView();
}

// Works whether or not AutoRecalc is on, so a caller can switch that off, make many edits and
// calculate once at the end.
void SheetBook::Recalc()
{
    if (m_minimalRecalc)
        m_book.recalcChanged();
    else
        m_book.recalc();
    onEndRecalc();
    refreshView();
}

// The copy is taken when the first change after the undo point comes: the editing
// events set several points per edit, and a copy of a large book for each of them
// would make every keystroke slow.
void SheetBook::TransactStart()
{
    // A new point discards the copy of the previous one, so there is no stack of undo steps.
    m_undo.reset();
    m_undoPending = true;
}

// Must run before the book is touched, or the copy would already contain the change. After
// TransactStart the first edit makes the copy and clears the flag; later edits find it cleared and
// cost nothing extra.
void SheetBook::beforeEdit()
{
    if (m_undoPending) {
        m_undo = m_book;
        m_undoPending = false;
    }
}

// Each point can be rolled back once: the flag or the copy is used up, and a second call returns
// false. False also comes back when no point was set or replaceBook has dropped it.
bool SheetBook::TransactRollback()
{
    EndCellEditing(); // an entry typed after the point is rolled back with the rest
    if (m_undoPending) { // nothing changed since the point
        m_undoPending = false;
        return true;
    }
    if (!m_undo)
        return false;
    m_book = std::move(*m_undo);
    // Moving out of the optional leaves it still holding a value, so it has to be emptied or the
    // next rollback would restore a moved-from book.
    m_undo.reset();
    // The shown sheet may have been added after the point and be gone again.
    m_sheet = qMin(m_sheet, m_book.sheetCount());
    refreshView();
    return true;
}

// ---------------------------------------------------------------- printing

void SheetBook::PrintTo(QPagedPaintDevice& device) const
{
    SheetPrinter::print(m_book, m_sheet, device);
}

// The provider is shared by all books; passing an empty function returns printing to the default
// printer.
void SheetBook::setPrintDeviceProvider(PrintDeviceProvider p)
{
    provider() = std::move(p);
}

void SheetBook::PrintWorkbook(bool /*showDialog*/)
{
    if (provider()) {
        // The first call fetches the stored function, the second runs it. A null device falls
        // through to the printer, and a returned device is used here but not deleted.
        if (QPagedPaintDevice* device = provider()()) {
            PrintTo(*device);
            return;
        }
    }
    QPrinter printer(QPrinterInfo::printerInfo(Printers::defaultPrinterName()), QPrinter::HighResolution);
    if (!printer.isValid())
        throw SheetError(QStringLiteral("Nincs használható nyomtató."));
    PrintTo(printer);
}

#pragma once
#include "platform/sheet/Workbook.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QPagedPaintDevice;

// The spreadsheet control's calls and properties under the names the windows use,
// over one Workbook. No widget here: SheetView adds the screen, and a hidden book
// (a summary workbook read for its figures) can be a plain SheetBook.
//
// Rows, columns and sheets count from 1. Calls "on the shown sheet" use Sheet().
// Content calls refuse silently on a locked cell while EnableProtection is on.
// Failures of files raise SheetError naming the file.
class SheetBook
{
public:
    // File types of ReadWorkbook/WriteWorkbook.
    static constexpr short kTypeVts = 12;     // our own ".vts"
    static constexpr short kTypeExcel97 = 11; // written as ".xlsx"
    static constexpr short kTypeExcel5 = 4;   // read: .xlsx or legacy .xls

    // InsertRange kinds: 3 whole rows; +16 ranges beginning at the first inserted
    // row grow; +32 ranges ending just above it grow.
    static constexpr int kInsertRows = 3;
    static constexpr int kFixupGrowStart = 16;
    static constexpr int kFixupGrowEnd = 32;
    // DeleteRange kinds: 2 the cells below move up, 3 whole rows.
    static constexpr int kDeleteShiftUp = 2;
    static constexpr int kDeleteRows = 3;

    SheetBook();
    virtual ~SheetBook();
    SheetBook(const SheetBook&) = delete;
    SheetBook& operator=(const SheetBook&) = delete;

    Workbook& book() { return m_book; }
    const Workbook& book() const { return m_book; }

    // ---- files
    // Replaces the whole book; fileType is set to the type actually read. An ".xls"
    // name that does not exist reads the ".xlsx" that WriteWorkbook made of it.
    void ReadWorkbook(const QString& path, short& fileType);
    void WriteWorkbook(const QString& path, short fileType);
    void LoadBookFile(const QString& path, short& fileType) { ReadWorkbook(path, fileType); }
    void SaveBookFile(const QString& path, short fileType) { WriteWorkbook(path, fileType); }
    // Ends a cell edit in progress (the view commits it).
    virtual void EndCellEditing() {}
    // Replaces the whole book by a copy held elsewhere (a book set aside before a
    // command that may have to be taken back); the first sheet becomes the shown one.
    void AssignBook(Workbook book) { replaceBook(std::move(book)); }

    // ---- properties
    int Sheet() const { return m_sheet; }
    void SetSheet(int sheet);
    int NumSheets() const { return m_book.sheetCount(); }
    void SetNumSheets(int count);
    QString SheetName(int sheet) const { return m_book.sheet(sheet).name; }
    void SetSheetName(int sheet, const QString& name)
    {
        beforeEdit();
        m_book.renameSheet(sheet, name);
    }
    int Row() const { return current().activeRow; }
    int Col() const { return current().activeCol; }
    int LastRow() const { return current().lastRow(); }
    int LastCol() const { return current().lastCol(); }
    int FixedRow() const { return current().fixedRow; }
    void SetFixedRow(int row);
    int FixedRows() const { return current().fixedRows; }
    void SetFixedRows(int rows);
    bool EnableProtection() const { return m_book.protection; }
    void SetEnableProtection(bool on) { m_book.protection = on; }
    bool AutoRecalc() const { return m_autoRecalc; }
    void SetAutoRecalc(bool on) { m_autoRecalc = on; }
    bool MinimalRecalc() const { return m_minimalRecalc; }
    void SetMinimalRecalc(bool on) { m_minimalRecalc = on; }
    // Our file is always compressed; the switch is kept for the callers.
    bool Compressed() const { return m_compressed; }
    void SetCompressed(bool on) { m_compressed = on; }
    bool AllowResize() const { return m_allowResize; }
    virtual void SetAllowResize(bool on) { m_allowResize = on; }
    bool ShowEditBar() const { return m_showEditBar; }
    virtual void SetShowEditBar(bool on) { m_showEditBar = on; }
    int ShowTabs() const { return m_showTabs; }
    virtual void SetShowTabs(int mode) { m_showTabs = mode; }
    bool ShowLockedCellsError() const { return m_showLockedCellsError; }
    void SetShowLockedCellsError(bool on) { m_showLockedCellsError = on; }
    bool ShowZeroValues() const { return m_book.showZeroValues; }
    virtual void SetShowZeroValues(bool on) { m_book.showZeroValues = on; refreshView(); }
    bool ShowGridLines() const { return m_book.showGridLines; }
    virtual void SetShowGridLines(bool on) { m_book.showGridLines = on; refreshView(); }
    bool AllowAutoFill() const { return m_allowAutoFill; }
    void SetAllowAutoFill(bool on) { m_allowAutoFill = on; }
    int ShowSelections() const { return m_showSelections; }
    virtual void SetShowSelections(int mode) { m_showSelections = mode; refreshView(); }
    bool AllowFormulas() const { return m_allowFormulas; }
    void SetAllowFormulas(bool on) { m_allowFormulas = on; }
    int ViewScale() const { return m_viewScale; }
    virtual void SetViewScale(int percent); // clamped to 10-400
    // The number format of the active cell; setting it formats the selection.
    QString NumberFormatLocal() const;
    void SetNumberFormatLocal(const QString& format);
    // The active cell as typed; setting it enters a value as a user would type it.
    QString Text() const;
    void SetText(const QString& text);
    // Row height in twips (1/20 point).
    int RowHeight(int row) const;
    void SetRowHeight(int row, int twips);
    // Column width in 1/256 of a character.
    int ColWidth(int col) const;
    void SetColWidth(int col, int width);

    // ---- printing properties (of the shown sheet)
    QString PrintArea() const { return current().printArea; }
    void SetPrintArea(const QString& area) { current().printArea = area; }
    QString PrintTitles() const { return current().printTitles; }
    void SetPrintTitles(const QString& titles) { current().printTitles = titles; }
    bool PrintLandscape() const { return current().printLandscape; }
    void SetPrintLandscape(bool on) { current().printLandscape = on; }
    bool PrintGridLines() const { return current().printGridLines; }
    void SetPrintGridLines(bool on) { current().printGridLines = on; }
    int PrintScale() const { return current().printScale; }
    void SetPrintScale(int percent) { current().printScale = qBound(10, percent, 400); }

    // ---- cells (Part names of both sets of callers)
    double CellNumber(int sheet, int row, int col) const;
    void SetCellNumber(int sheet, int row, int col, double value);
    QString CellText(int row, int col) const;                 // plain text, shown sheet
    void SetCellText(int row, int col, const QString& text);  // a text constant
    QString CellFormula(int row, int col) const;              // without "="
    void SetCellFormula(int row, int col, const QString& formula);
    void SetNumberRC(int row, int col, double value);         // shown sheet
    int CellType(int row, int col) const;                     // 0-4, negative: formula
    QString FormattedText(int sheet, int row, int col) const; // as displayed
    QString PlainText(int sheet, int row, int col) const;

    double CellNumberAt(int row, int col) const { return CellNumber(m_sheet, row, col); }
    void SetCellNumberAt(int row, int col, double v) { SetCellNumber(m_sheet, row, col, v); }
    QString CellTextAt(int row, int col) const { return CellText(row, col); }
    void SetCellTextAt(int row, int col, const QString& t) { SetCellText(row, col, t); }
    QString CellFormulaAt(int row, int col) const { return CellFormula(row, col); }
    void SetCellFormulaAt(int row, int col, const QString& f) { SetCellFormula(row, col, f); }
    double SheetCellNumberAt(int sheet, int row, int col) const { return CellNumber(sheet, row, col); }
    void SetSheetCellNumberAt(int sheet, int row, int col, double v) { SetCellNumber(sheet, row, col, v); }
    short CellKindAt(int row, int col) const { return short(CellType(row, col)); }

    // ---- active cell, selection, protection flags
    void GetActiveCell(int& row, int& col) const;
    virtual void SetActiveCell(int row, int col);
    void PlaceActiveCell(int row, int col) { SetActiveCell(row, col); }
    // The selection of the shown sheet: the active cell unless a block was selected.
    void GetSelection(int& row1, int& col1, int& row2, int& col2) const;
    virtual void SetSelection(int row1, int col1, int row2, int col2);
    void GetCellProtection(bool& locked, bool& hidden) const; // of the active cell
    void SetCellProtection(bool locked, bool hidden);          // of the selection
    void QueryCellLock(bool& locked, bool& hidden) const { GetCellProtection(locked, hidden); }
    virtual void ShowActiveCell() {}

    // ---- editing operations
    int ReplaceInRange(const QString& find, const QString& replacement, int sheet, int row1,
                       int col1, int row2, int col2, int options, int& replaced, int& found);
    int ReplaceMarker(const QString& find, const QString& replacement, int sheet, int row1,
                      int col1, int row2, int col2, int options, int& replaced, int& found)
    {
        return ReplaceInRange(find, replacement, sheet, row1, col1, row2, col2, options, replaced, found);
    }
    // Insert at the selection: rows of the selection are inserted (kinds above).
    void InsertRange(int row1, int col1, int row2, int col2, int kind);
    void EditInsert(int kind); // the same over the current selection
    void DeleteRange(int row1, int col1, int row2, int col2, int kind);
    int BookHandle() const { return m_handle; }
    int BookHandleOf() const { return m_handle; }
    // Contents and formats of the source block (in the book with that handle) onto
    // the target block of the given sheet; one source cell fills the target.
    void CopyCells(int sheet, int row1, int col1, int row2, int col2, int sourceHandle,
                   int sourceSheet, int srow1, int scol1, int srow2, int scol2);
    void CopySheetBlock(int sheet, int row1, int col1, int row2, int col2, int sourceHandle,
                        int sourceSheet, int srow1, int scol1, int srow2, int scol2)
    {
        CopyCells(sheet, row1, col1, row2, col2, sourceHandle, sourceSheet, srow1, scol1, srow2, scol2);
    }
    void SetColWidthAuto(int row1, int col1, int row2, int col2, bool setDefaults);
    // A full calculation while MinimalRecalc is off; with it on, only the formulas that
    // the edits since the last calculation reach (the same results, far quicker).
    void Recalc();
    void RecalculateBook() { Recalc(); }
    void RepaintBook() { WorkbookRefresh(); }
    virtual void WorkbookRefresh() { refreshView(); }
    // One undo point; rolling back returns the book to it.
    void TransactStart();
    bool TransactRollback();

    // ---- printing
    // Draws the print areas of the shown sheet onto the device, page by page.
    void PrintTo(QPagedPaintDevice& device) const;
    // Prints the shown sheet on the program's default printer (or on the device the
    // print-device provider hands out, which the PDF output uses).
    void PrintWorkbook(bool showDialog);
    using PrintDeviceProvider = std::function<QPagedPaintDevice*()>;
    static void setPrintDeviceProvider(PrintDeviceProvider provider);

    // The book registered under a handle; nullptr when none.
    static SheetBook* fromHandle(int handle);

protected:
    // Hooks for the view: the recalculation finished; the screen must follow the book.
    virtual void onEndRecalc() {}
    virtual void refreshView() {}
    // A content edit made through these calls: recalculates while AutoRecalc is on
    // (minimally while MinimalRecalc is on).
    void afterEdit();
    // Before a change of the book's contents: takes the copy an undo point waits for.
    void beforeEdit();
    ::Sheet& current() { return m_book.sheet(m_sheet); }
    const ::Sheet& current() const { return m_book.sheet(m_sheet); }
    // Replaces the book and resets what pointed into the old one.
    void replaceBook(Workbook book);

private:
    Workbook m_book;
    std::optional<Workbook> m_undo;
    bool m_undoPending = false; // an undo point was set and nothing changed since
    int m_sheet = 1;
    int m_handle = 0;
    QHash<int, CellRef::Range> m_selection; // per sheet, when a block is selected
    bool m_autoRecalc = true;
    bool m_minimalRecalc = false;
    bool m_compressed = true;
    bool m_allowResize = true;
    bool m_showEditBar = true;
    int m_showTabs = 1;
    bool m_showLockedCellsError = true;
    bool m_allowAutoFill = true;
    int m_showSelections = 1;
    bool m_allowFormulas = true;
    int m_viewScale = 100;
};

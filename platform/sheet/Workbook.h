#pragma once
#include "platform/sheet/CellRef.h"
#include "platform/sheet/Formula.h"
#include "platform/sheet/Value.h"

#include <QHash>
#include <QString>
#include <map>
#include <memory>
#include <vector>

// One cell: a constant, or a formula with the result of its last calculation; its
// number format (local form) and its protection flags. A cell never written is locked,
// as in every spreadsheet, so a protected sheet refuses it until it is unlocked.
struct Cell
{
    Value value;
    std::shared_ptr<const FormulaNode> formula;
    QString format;
    bool locked = true;
    bool hidden = false;
    // A formula the engine cannot compute, read from another program's file (a
    // function or a name we do not have): it keeps the result stored with it there.
    bool keepsValue = false;

    bool isFormula() const { return formula != nullptr; }
    // Nothing worth keeping: no content and default format and flags.
    bool isBlank() const
    {
        return !formula && value.isEmpty() && format.isEmpty() && locked && !hidden;
    }
};

struct Sheet
{
    QString name;
    std::map<quint64, Cell> cells;       // CellRef::key order: row by row
    std::map<int, double> colWidths;     // in characters of the standard font
    std::map<int, double> rowHeights;    // in points
    int fixedRow = 1;                    // first frozen row
    int fixedRows = 0;                   // number of frozen rows
    int activeRow = 1;
    int activeCol = 1;
    QString printArea;                   // "A1:H50;A51:H100"
    QString printTitles;                 // "A1:IV3": rows repeated on every page
    bool printLandscape = false;
    int printScale = 100;
    bool printGridLines = false;

    const Cell* find(int row, int col) const;
    Cell* find(int row, int col);
    Cell& at(int row, int col);          // created when missing
    int lastRow() const;                 // 0 for an empty sheet
    int lastCol() const;

    static constexpr double kDefaultColWidth = 8.43;
    static constexpr double kDefaultRowHeight = 12.75;
    // The widest column and the tallest row a spreadsheet has.
    static constexpr double kMaxColWidth = 255;
    static constexpr double kMaxRowHeight = 409;
    double colWidth(int col) const;
    double rowHeight(int row) const;
    // A size read from a file, kept within 0 and the largest one: a damaged file's 1E+300
    // or infinity would overflow every pixel count made of it. No number at all (NaN)
    // gives the default size.
    static double saneColWidth(double chars);
    static double saneRowHeight(double points);
};

// The cell type codes the callers test: 0 empty, 1 number, 2 text, 3 logical, 4 error,
// and the negative of the result's code for a formula (-1: a formula giving a number).
int cellTypeCode(const Cell* cell);

// A workbook: named sheets counted from 1, the protection switch and the display
// switches saved with it. Editing calls return false when protection refuses them.
class Workbook
{
public:
    Workbook();

    int sheetCount() const { return int(m_sheets.size()); }
    Sheet& sheet(int index);               // 1-based; throws SheetError when out of range
    const Sheet& sheet(int index) const;
    int sheetIndex(const QString& name) const; // 0 when no sheet has that name (any case)
    void setSheetCount(int count);         // new sheets are named "Munka<n>"
    int addSheet(const QString& name);
    void renameSheet(int index, const QString& name); // formulas naming the sheet follow it

    bool protection = false;
    bool showGridLines = true;
    bool showZeroValues = true;

    // --- cell contents ---
    bool editable(int sheet, int row, int col) const;
    bool setNumber(int sheet, int row, int col, double value);
    bool setText(int sheet, int row, int col, const QString& text); // empty text clears
    bool setBool(int sheet, int row, int col, bool value);
    // Formula with or without "="; throws SheetError when it does not parse.
    bool setFormula(int sheet, int row, int col, const QString& formula);
    bool setFormulaNode(int sheet, int row, int col, FormulaNode node);
    bool clearContents(int sheet, int row, int col);
    // What a user types: "=…" a formula, a local number a number, anything else a text.
    bool setEntry(int sheet, int row, int col, const QString& entry);

    Value value(int sheet, int row, int col) const;
    int typeCode(int sheet, int row, int col) const;
    QString formulaText(int sheet, int row, int col) const; // without "="; empty if none
    QString displayText(int sheet, int row, int col) const; // as the format shows it
    QString plainText(int sheet, int row, int col) const;   // unformatted
    // What the edit bar shows: "=formula", a plain number or the text.
    QString entryText(int sheet, int row, int col) const;

    // --- formats and flags ---
    bool setFormat(int sheet, int row, int col, const QString& localFormat);
    void setProtection(int sheet, int row, int col, bool locked, bool hidden);

    // --- calculation ---
    // Every formula of the book, in dependency order.
    void recalc();
    // Only the formulas that read, directly or through other formulas, a constant
    // changed by the calls of this class since the last calculation; the same results
    // as recalc() at a fraction of the cost on a large book. After a change of formulas
    // or of the book's structure it is recalc(). Cells changed directly through sheet()
    // are not seen: recalc() is the call after such changes.
    void recalcChanged();

    // Changes with every change made through this class and is never the same for two
    // different states (a copy shares it with its original): lets a view keep what it
    // measured until the book changes.
    quint64 revision() const { return m_revision; }

    // --- structure ---
    // How ranges that touch the inserted rows are fixed up. Ranges that span the
    // insertion always grow; GrowFromStart also grows a range that begins at the
    // first inserted row (instead of moving it down), GrowAtEnd a range that ends
    // just above it, so a table's totals take in a row added at its top or bottom.
    enum class InsertFixup { Plain, GrowFromStart, GrowAtEnd };
    // Inserts count whole rows before row; rows from it move down.
    bool insertRows(int sheet, int row, int count, InsertFixup fixup = InsertFixup::Plain);
    // Removes the block; cells below it in its columns move up.
    bool deleteCellsShiftUp(int sheet, int row1, int col1, int row2, int col2);
    // Copies contents, formats and flags; the source repeats to fill the target, and
    // relative references move with the copy.
    bool copyCells(int sheet, int row1, int col1, int row2, int col2, const Workbook& source,
                   int sourceSheet, int srow1, int scol1, int srow2, int scol2);
    // Replaces every occurrence in the text cells of the block, locked cells of a
    // protected book included; returns the cells changed.
    int replaceInRange(const QString& find, const QString& replacement, int sheet, int row1,
                       int col1, int row2, int col2);
    // Widths of the columns fitted to the displayed texts of the block's rows.
    void fitColumnWidths(int sheet, int row1, int col1, int row2, int col2);

private:
    struct DepIndex;
    // Who reads which cell, kept from one calculation to the next while only constants
    // change. A copy of the book starts without it (it would be rebuilt on first use).
    struct DepCache
    {
        std::shared_ptr<const DepIndex> index;
        DepCache() = default;
        DepCache(const DepCache&) {}
        DepCache& operator=(const DepCache&)
        {
            index.reset();
            return *this;
        }
        DepCache(DepCache&&) noexcept = default;
        DepCache& operator=(DepCache&&) noexcept = default;
    };

    std::vector<Sheet> m_sheets;
    mutable QHash<QString, int> m_sheetLookup; // lower-case name -> index, rebuilt lazily
    mutable QHash<QString, int> m_sheetExact;  // name as written -> index
    mutable bool m_lookupValid = false;
    DepCache m_deps;
    std::vector<quint64> m_changed; // constants changed since the last calculation
    bool m_formulasChanged = true;  // the index no longer fits the book
    quint64 m_revision = 0;
    void touch();

    void noteValueChange(int sheet, int row, int col, bool wasFormula);
    // Puts a number, text or logical into a cell unless protection refuses it.
    bool setConstant(int sheet, int row, int col, Value value);
    void noteFormulasChanged();
    std::shared_ptr<const DepIndex> buildIndex() const;

    bool protectedCell(const Sheet& s, int row, int col) const;
    void adjustReferences(const std::function<void(FormulaNode& ref, int targetSheet)>& f);
};

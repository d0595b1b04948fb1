/*
 * Holds the sheets and their sparse cells, and applies the rules for changing them. Entries typed
 * as text are sorted by setEntry into formula, number, logical or text, and all but formulas end
 * in setConstant. Setters of values and formats check the grid and the protection before they
 * touch a cell, and return false for a protected one. Changes are reported through
 * noteValueChange, noteFormulasChanged or touch. Sheets are numbered from 1, and names are found
 * through a lookup that is rebuilt on demand after m_lookupValid is cleared.
 */
#include "platform/sheet/Workbook.h"

#include <algorithm>
#include <cmath>

#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/SheetError.h"

// ---------------------------------------------------------------- Sheet

const Cell* Sheet::find(int row, int col) const
{
    const auto it = cells.find(CellRef::key(row, col));
    return it == cells.end() ? nullptr : &it->second;
}

Cell* Sheet::find(int row, int col)
{
    const auto it = cells.find(CellRef::key(row, col));
    return it == cells.end() ? nullptr : &it->second;
}

// Creates the cell when there is none, so use find for mere reading; callers that may leave it
// blank follow up with dropIfBlank.
Cell& Sheet::at(int row, int col)
{
    return cells[CellRef::key(row, col)];
}

// Relies on keys sorted by row first: the last cell with content, seen from the end, lies in the
// last used row. Cells with only a format do not count.
int Sheet::lastRow() const
{
    for (auto it = cells.rbegin(); it != cells.rend(); ++it)
        if (!it->second.value.isEmpty() || it->second.isFormula())
            return CellRef::rowOf(it->first);
    return 0;
}

// The key order says nothing about the greatest column, so every cell is looked at.
int Sheet::lastCol() const
{
    int last = 0;
    for (const auto& [key, cell] : cells)
        if (!cell.value.isEmpty() || cell.isFormula())
            last = qMax(last, CellRef::colOf(key));
    return last;
}

double Sheet::colWidth(int col) const
{
    const auto it = colWidths.find(col);
    return it == colWidths.end() ? kDefaultColWidth : it->second;
}

double Sheet::rowHeight(int row) const
{
    const auto it = rowHeights.find(row);
    return it == rowHeights.end() ? kDefaultRowHeight : it->second;
}

namespace {
double sizeInRange(double size, double largest, double ifNone)
{
    // NaN is tested first because clamp would let it through. A size of -5 becomes 0, and one
    // above the limit becomes the limit.
    return std::isnan(size) ? ifNone : std::clamp(size, 0.0, largest);
}
} // namespace

double Sheet::saneColWidth(double chars)
{
    return sizeInRange(chars, kMaxColWidth, kDefaultColWidth);
}

double Sheet::saneRowHeight(double points)
{
    return sizeInRange(points, kMaxRowHeight, kDefaultRowHeight);
}

// A constant gives its kind and a formula the negative of it: the text "a" gives 2, a formula with
// a text result -2, and no cell 0.
int cellTypeCode(const Cell* cell)
{
    if (!cell)
        return 0;
    const int code = int(cell->value.kind);
    if (cell->isFormula())
        return code == 0 ? -1 : -code; // an empty result counts as a number (0)
    return code;
}

// ---------------------------------------------------------------- Workbook

Workbook::Workbook()
{
    setSheetCount(1);
}

Sheet& Workbook::sheet(int index)
{
    if (index < 1 || index > sheetCount())
        throw SheetError(QStringLiteral("Nincs %1. munkalap a munkafüzetben.").arg(index));
    return m_sheets[size_t(index - 1)];
}

const Sheet& Workbook::sheet(int index) const
{
    // The cast only shares the range check; the call changes nothing in the book.
    return const_cast<Workbook*>(this)->sheet(index);
}

// Gives 0 when there is no such sheet. An exact match goes before one that ignores case: with
// "Data" as sheet 1 and "DATA" as sheet 3, "DATA" finds 3 and "data" finds 1.
int Workbook::sheetIndex(const QString& name) const
{
    if (!m_lookupValid) {
        m_sheetLookup.clear();
        m_sheetExact.clear();
        // Later inserts replace earlier ones, so walking backwards leaves the lowest index.
        for (int i = sheetCount() - 1; i >= 0; --i) { // the first of equal names wins
            m_sheetLookup.insert(m_sheets[size_t(i)].name.toLower(), i + 1);
            m_sheetExact.insert(m_sheets[size_t(i)].name, i + 1);
        }
        m_lookupValid = true;
    }
    // Formulas mostly spell the name as the sheet has it: no lower-casing then.
    if (const int exact = m_sheetExact.value(name, 0))
        return exact;
    return m_sheetLookup.value(name.toLower(), 0);
}

void Workbook::setSheetCount(int count)
{
    count = qMax(1, count);
    // Sheets are dropped from the end, with their cells.
    while (sheetCount() > count)
        m_sheets.pop_back();
    while (sheetCount() < count) {
        int n = sheetCount() + 1;
        QString name = QStringLiteral("Munka%1").arg(n);
        // With two sheets, one of them named Munka3, the new third sheet becomes Munka4.
        while (sheetIndex(name))
            name = QStringLiteral("Munka%1").arg(++n);
        addSheet(name);
    }
    // addSheet does this for added sheets, but sheets removed above need it too.
    m_lookupValid = false;
    noteFormulasChanged();
}

int Workbook::addSheet(const QString& name)
{
    Sheet s;
    s.name = name;
    m_sheets.push_back(std::move(s));
    m_lookupValid = false;
    noteFormulasChanged();
    return sheetCount();
}

void Workbook::renameSheet(int index, const QString& name)
{
    Sheet& renamed = sheet(index);
    if (renamed.name == name)
        return;
    // Formulas that name the sheet follow it to its new name instead of turning #REF!.
    for (int s = 1; s <= sheetCount(); ++s) {
        for (auto& [key, cell] : m_sheets[size_t(s - 1)].cells) {
            if (!cell.isFormula())
                continue;
            bool names = false;
            Formula::forEachReference(*cell.formula, [&](const FormulaNode& ref) {
                names = names || (ref.hasSheet() && sheetIndex(ref.sheet) == index);
            });
            if (!names)
                continue;
            // The stored formula is const and may be shared, so a changed copy takes its place.
            FormulaNode copy = *cell.formula;
            Formula::forEachReference(copy, [&](FormulaNode& ref) {
                if (ref.hasSheet() && sheetIndex(ref.sheet) == index)
                    ref.sheet = name;
            });
            cell.formula = std::make_shared<const FormulaNode>(std::move(copy));
        }
    }
    // Set only after the loop, which finds the references through sheetIndex and so needs the old
    // name still in force.
    renamed.name = name;
    m_lookupValid = false;
    noteFormulasChanged();
}

bool Workbook::protectedCell(const Sheet& s, int row, int col) const
{
    if (!protection)
        return false;
    const Cell* c = s.find(row, col);
    // A position without a cell counts as locked, so protection covers the empty part of the sheet
    // too.
    return !c || c->locked;
}

bool Workbook::editable(int sheetNo, int row, int col) const
{
    return !protectedCell(sheet(sheetNo), row, col);
}

namespace {
// A cell outside the grid would make the written file unreadable: refused loudly, as
// the caller's mistake it is.
void checkCell(int row, int col)
{
    if (!CellRef::inGrid(row, col))
        throw SheetError(QStringLiteral("Érvénytelen cella: %1. sor, %2. oszlop.").arg(row).arg(col));
}

// Keeps the map sparse. It may erase the cell, so references to it must not be used afterwards.
void dropIfBlank(Sheet& s, int row, int col)
{
    const auto it = s.cells.find(CellRef::key(row, col));
    if (it != s.cells.end() && it->second.isBlank())
        s.cells.erase(it);
}
} // namespace

bool Workbook::setConstant(int sheetNo, int row, int col, Value value)
{
    checkCell(row, col);
    Sheet& s = sheet(sheetNo);
    if (protectedCell(s, row, col))
        return false;
    Cell& c = s.at(row, col);
    // Reported before the reset, while the cell can still tell whether it held a formula.
    noteValueChange(sheetNo, row, col, c.isFormula());
    c.formula.reset();
    // Only the content is replaced; format and protection flags stay, and they can keep an emptied
    // cell from being dropped.
    c.keepsValue = false;
    c.value = std::move(value);
    dropIfBlank(s, row, col);
    return true;
}

bool Workbook::setNumber(int sheetNo, int row, int col, double value)
{
    // Infinity and NaN are no spreadsheet numbers: no cell and so no file ever holds one.
    return setConstant(sheetNo, row, col, std::isfinite(value) ? Value::num(value) : Value::err(ErrorCode::Num));
}

bool Workbook::setText(int sheetNo, int row, int col, const QString& text)
{
    return setConstant(sheetNo, row, col, text.isEmpty() ? Value::empty() : Value::str(text));
}

bool Workbook::setBool(int sheetNo, int row, int col, bool value)
{
    return setConstant(sheetNo, row, col, Value::boolean(value));
}

bool Workbook::setFormula(int sheetNo, int row, int col, const QString& formula)
{
    FormulaNode node;
    // Parsed before any cell is touched, so a bad formula leaves the old content in place.
    try {
        node = Formula::parse(formula);
    } catch (const FormulaSyntaxError& e) {
        throw SheetError(QStringLiteral("Hibás képlet a(z) %1 cellában: %2")
                             .arg(CellRef::a1(row, col), QString::fromUtf8(e.what())));
    }
    return setFormulaNode(sheetNo, row, col, std::move(node));
}

bool Workbook::setFormulaNode(int sheetNo, int row, int col, FormulaNode node)
{
    checkCell(row, col);
    Sheet& s = sheet(sheetNo);
    if (protectedCell(s, row, col))
        return false;
    Cell& c = s.at(row, col);
    noteFormulasChanged();
    c.formula = std::make_shared<const FormulaNode>(std::move(node));
    c.keepsValue = false;
    c.value = Value::num(0); // until the next calculation
    return true;
}

// Goes through setText, where an empty text becomes the empty value, so the protection check and
// the clean-up of blank cells apply here too.
bool Workbook::clearContents(int sheetNo, int row, int col)
{
    return setText(sheetNo, row, col, QString());
}

bool Workbook::setEntry(int sheetNo, int row, int col, const QString& entry)
{
    // A lone "=" is no formula and goes on to the checks below. Numbers are tried before logicals,
    // and what nothing else claims is kept as text.
    if (entry.startsWith('=') && entry.size() > 1)
        return setFormula(sheetNo, row, col, entry);
    double d = 0;
    if (NumberFormat::parseLocal(entry, d))
        return setNumber(sheetNo, row, col, d);
    if (entry.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0
        || entry.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
        return setBool(sheetNo, row, col, entry.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0);
    return setText(sheetNo, row, col, entry);
}

Value Workbook::value(int sheetNo, int row, int col) const
{
    const Cell* c = sheet(sheetNo).find(row, col);
    return c ? c->value : Value();
}

int Workbook::typeCode(int sheetNo, int row, int col) const
{
    return cellTypeCode(sheet(sheetNo).find(row, col));
}

QString Workbook::formulaText(int sheetNo, int row, int col) const
{
    const Cell* c = sheet(sheetNo).find(row, col);
    return c && c->formula ? Formula::print(*c->formula) : QString();
}

namespace {
// The format matters only for numbers, and only when formatted is set; the other kinds read the
// same in displayText and plainText.
QString valueText(const Value& v, const QString& format, bool formatted)
{
    switch (v.kind) {
    case ValueKind::Empty:
        return {};
    case ValueKind::Number:
        return formatted ? NumberFormat::format(v.number, format) : NumberFormat::plain(v.number);
    case ValueKind::Text:
        return v.text;
    case ValueKind::Bool:
        return v.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case ValueKind::Error:
        return errorText(v.error);
    }
    return {};
}
} // namespace

QString Workbook::displayText(int sheetNo, int row, int col) const
{
    const Cell* c = sheet(sheetNo).find(row, col);
    return c ? valueText(c->value, c->format, true) : QString();
}

QString Workbook::plainText(int sheetNo, int row, int col) const
{
    const Cell* c = sheet(sheetNo).find(row, col);
    return c ? valueText(c->value, c->format, false) : QString();
}

QString Workbook::entryText(int sheetNo, int row, int col) const
{
    const Cell* c = sheet(sheetNo).find(row, col);
    if (!c)
        return {};
    // The "=" is put in front so that setEntry recognizes the text as a formula when it is entered
    // again.
    if (c->formula)
        return '=' + Formula::print(*c->formula);
    return valueText(c->value, c->format, false);
}

bool Workbook::setFormat(int sheetNo, int row, int col, const QString& localFormat)
{
    checkCell(row, col);
    Sheet& s = sheet(sheetNo);
    if (protectedCell(s, row, col))
        return false;
    s.at(row, col).format = localFormat;
    // Setting an empty format can leave nothing worth storing, including in a cell that at() has
    // just made.
    dropIfBlank(s, row, col);
    touch();
    return true;
}

// Unlike the other setters it does not ask protectedCell, so the flags can be changed while
// protection is on.
void Workbook::setProtection(int sheetNo, int row, int col, bool locked, bool hidden)
{
    checkCell(row, col);
    Sheet& s = sheet(sheetNo);
    Cell& c = s.at(row, col);
    c.locked = locked;
    c.hidden = hidden;
    dropIfBlank(s, row, col);
    touch();
}

/*
 * Saves a Workbook as an .xlsx file. libxlsxwriter first builds the file in a temporary folder,
 * sheet by sheet, while writeSheet notes in a Retype list the cells whose type the library cannot
 * express. If any list has entries, the archive is read back, retypeCells patches the XML of the
 * sheets concerned and everything is zipped again. The finished bytes then go to the target
 * through QSaveFile. Library and file errors leave as a SheetError with a Hungarian message.
 */
#include "platform/sheet/ExcelFiles.h"

#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/SheetError.h"
#include "platform/files/SystemError.h"
#include "platform/sheet/ZipReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <xlsxwriter.h>

namespace ExcelFiles {
namespace {

[[noreturn]] void fail(const QString& path, const QString& why, const QString& details = {})
{
    throw SheetError(QStringLiteral("A(z) \"%1\" Excel-fájl nem írható: %2").arg(path, why), details);
}

// The writer library's own words are English: its code goes into the text, its words
// into the details.
void check(lxw_error err, const QString& path, const QString& what)
{
    if (err != LXW_NO_ERROR)
        fail(path, QStringLiteral("%1 (hibakód: %2)").arg(what).arg(int(err)),
             QString::fromUtf8(lxw_strerror(err)));
}

// One libxlsxwriter format per distinct number format and protection pair.
class Formats
{
public:
    explicit Formats(lxw_workbook* wb) : m_wb(wb) {}
    lxw_format* get(const Cell& cell)
    {
        // Locked, visible and without a number format is what Excel assumes for a cell with no
        // style, so such cells get a null format and add nothing to the workbook's styles.
        if (cell.format.isEmpty() && cell.locked && !cell.hidden)
            return nullptr;
        // The zero character keeps the format text apart from the two flags: "0.00" locked and
        // hidden ends in LH, while the same text unlocked and visible ends in uv and gets a format
        // of its own.
        const QString key = cell.format + QChar(0) + QChar(cell.locked ? 'L' : 'u')
            + QChar(cell.hidden ? 'H' : 'v');
        if (lxw_format* f = m_cache.value(key))
            return f;
        // The workbook owns the format and frees it in workbook_close, so the cached pointers must
        // not be used after that.
        lxw_format* f = workbook_add_format(m_wb);
        if (!cell.format.isEmpty())
            format_set_num_format(f, NumberFormat::localToExcel(cell.format).toUtf8().constData());
        if (!cell.locked)
            format_set_unlocked(f);
        if (cell.hidden)
            format_set_hidden(f);
        m_cache.insert(key, f);
        return f;
    }

private:
    lxw_workbook* m_wb;
    QHash<QString, lxw_format*> m_cache;
};

// A cell whose type libxlsxwriter cannot write: a formula giving a logical or an error,
// or an error constant. It goes out as a text result and is retyped in the sheet's XML.
struct Retype
{
    QByteArray ref;       // "B7"
    char type;            // 'b' or 'e'
    bool dropFormula;     // an error constant has no formula
};

// The error as Excel writes it; our own #CIRC! is no Excel error.
QByteArray excelError(ErrorCode e)
{
    return (e == ErrorCode::Circular ? QStringLiteral("#VALUE!") : errorText(e)).toUtf8();
}

// Rows and columns are 1-based in our model and 0-based in the library, hence the - 1 on the way
// in and the + 1 wherever a cell name is built. Cells the library cannot type are appended to
// retypes, which the caller applies once the workbook is closed.
void writeSheet(const Workbook& book, const Sheet& s, lxw_worksheet* ws, Formats& formats,
                const QString& path, std::vector<Retype>& retypes)
{
    for (const auto& [col, width] : s.colWidths)
        check(worksheet_set_column(ws, lxw_col_t(col - 1), lxw_col_t(col - 1), width, nullptr), path,
              QStringLiteral("oszlopszélesség"));
    for (const auto& [row, height] : s.rowHeights)
        check(worksheet_set_row(ws, lxw_row_t(row - 1), height, nullptr), path, QStringLiteral("sormagasság"));

    for (const auto& [key, cell] : s.cells) {
        const lxw_row_t r = lxw_row_t(CellRef::rowOf(key) - 1);
        const lxw_col_t c = lxw_col_t(CellRef::colOf(key) - 1);
        lxw_format* f = formats.get(cell);
        lxw_error err = LXW_NO_ERROR;
        if (cell.formula) {
            const QByteArray text = ('=' + Formula::print(*cell.formula, Formula::Style::Excel)).toUtf8();
            const Value& v = cell.value;
            const QByteArray ref = CellRef::a1(int(r) + 1, int(c) + 1).toLatin1();
            // The result is stored beside the formula, so a reader can show it without
            // calculating. A formula result that is not finite is stored as 0, unlike a constant,
            // which becomes #NUM! below.
            if (v.kind == ValueKind::Number || v.isEmpty()) {
                err = worksheet_write_formula_num(ws, r, c, text.constData(), f, std::isfinite(v.number) ? v.number : 0);
            } else if (v.kind == ValueKind::Bool) {
                // In the sheet's XML a logical is 1 or 0 with type b, so the text result already
                // holds the final characters and retypeCells has just the type to change.
                err = worksheet_write_formula_str(ws, r, c, text.constData(), f, v.number != 0 ? "1" : "0");
                retypes.push_back({ref, 'b', false});
            } else if (v.kind == ValueKind::Error) {
                err = worksheet_write_formula_str(ws, r, c, text.constData(), f, excelError(v.error).constData());
                retypes.push_back({ref, 'e', false});
            } else {
                err = worksheet_write_formula_str(ws, r, c, text.constData(), f, v.text.toUtf8().constData());
            }
        } else {
            switch (cell.value.kind) {
            case ValueKind::Empty:
                // An empty cell is written just for its format; with the default format there is
                // nothing to keep.
                err = f ? worksheet_write_blank(ws, r, c, f) : LXW_NO_ERROR;
                break;
            case ValueKind::Number:
                if (std::isfinite(cell.value.number)) {
                    err = worksheet_write_number(ws, r, c, cell.value.number, f);
                    break;
                }
                [[fallthrough]]; // no file gets an infinity: it is the #NUM! it stands for
            case ValueKind::Error: {
                const QByteArray e = excelError(cell.value.kind == ValueKind::Error ? cell.value.error : ErrorCode::Num);
                // The error text serves as both formula and result, so that the library writes a
                // cell of type str that retypeCells can find. With dropFormula set, the formula
                // goes and the bare error value stays.
                err = worksheet_write_formula_str(ws, r, c, ("=" + e).constData(), f, e.constData());
                retypes.push_back({CellRef::a1(int(r) + 1, int(c) + 1).toLatin1(), 'e', true});
                break;
            }
            case ValueKind::Text:
                err = worksheet_write_string(ws, r, c, cell.value.text.toUtf8().constData(), f);
                break;
            case ValueKind::Bool:
                err = worksheet_write_boolean(ws, r, c, cell.value.number != 0, f);
                break;
            }
        }
        // The first cell that fails ends the whole export, and its name, such as B7 for r = 6 and
        // c = 1, goes into the message.
        check(err, path, QStringLiteral("cella %1").arg(CellRef::a1(int(r) + 1, int(c) + 1)));
    }

    // The split lies above the first scrolling row, counted from 0: fixedRow 1 with fixedRows 2
    // gives 2, so rows 1 and 2 stay in place.
    if (s.fixedRows > 0)
        worksheet_freeze_panes(ws, lxw_row_t(s.fixedRow - 1 + s.fixedRows), 0);
    if (s.activeRow >= 1 && s.activeCol >= 1)
        worksheet_set_selection(ws, lxw_row_t(s.activeRow - 1), lxw_col_t(s.activeCol - 1),
                                lxw_row_t(s.activeRow - 1), lxw_col_t(s.activeCol - 1));
    if (s.printLandscape)
        worksheet_set_landscape(ws);
    // Excel accepts 10 to 400 percent; any other value leaves the library's default scale.
    if (s.printScale >= 10 && s.printScale <= 400)
        worksheet_set_print_scale(ws, uint16_t(s.printScale));
    // Screen and print grid lines are two separate choices of ours but one value in the library,
    // so the four combinations are mapped here.
    uint8_t grid = book.showGridLines ? LXW_SHOW_SCREEN_GRIDLINES : LXW_HIDE_ALL_GRIDLINES;
    if (s.printGridLines)
        grid = book.showGridLines ? LXW_SHOW_ALL_GRIDLINES : LXW_SHOW_PRINT_GRIDLINES;
    worksheet_gridlines(ws, grid);
    // Excel keeps one print area per sheet: the block that holds all our ranges.
    const QList<CellRef::Range> areas = CellRef::parseRangeList(s.printArea);
    if (!areas.isEmpty()) {
        CellRef::Range box = areas.first();
        // The box grows to cover each range: A1:B3 and D5:E9 become A1:E9, which also takes in the
        // cells between them.
        for (const auto& a : areas) {
            box.row1 = qMin(box.row1, a.row1);
            box.col1 = qMin(box.col1, a.col1);
            box.row2 = qMax(box.row2, a.row2);
            box.col2 = qMax(box.col2, a.col2);
        }
        // A range may reach past Excel's last column, XFD or 16384, so the right edge is cut
        // there.
        worksheet_print_area(ws, lxw_row_t(box.row1 - 1), lxw_col_t(box.col1 - 1),
                             lxw_row_t(box.row2 - 1), lxw_col_t(qMin(box.col2, 16384) - 1));
    }
    CellRef::Range titles;
    // Just the rows of the range matter here; text that does not parse leaves the sheet without
    // repeated rows.
    if (CellRef::parseRange(s.printTitles, titles))
        worksheet_repeat_rows(ws, lxw_row_t(titles.row1 - 1), lxw_row_t(titles.row2 - 1));
    // The locked and hidden flags set in Formats take effect in Excel once the sheet is protected.
    // The first null means no password, the second the default permissions.
    if (book.protection)
        worksheet_protect(ws, nullptr, nullptr);
}

// Gives the cells of one sheet part the types they stand for.
QByteArray retypeCells(QByteArray xml, const std::vector<Retype>& retypes)
{
    for (const Retype& t : retypes) {
        // The closing quote belongs to the search text: without it B7 would also match B70. A cell
        // that is not found is skipped.
        const int at = int(xml.indexOf("<c r=\"" + t.ref + "\""));
        if (at < 0)
            continue;
        int tagEnd = int(xml.indexOf('>', at));
        const int typeAt = int(xml.indexOf(" t=\"str\"", at));
        // The type must lie inside this cell's own opening tag; otherwise the match belongs to a
        // later cell and must stay as it is.
        if (tagEnd < 0 || typeAt < 0 || typeAt > tagEnd)
            continue;
        xml.replace(typeAt, 8, t.type == 'b' ? " t=\"b\"" : " t=\"e\"");
        // The new type attribute is 6 characters long instead of 8, so the end of the tag has
        // moved two places to the left.
        tagEnd -= 2;
        if (t.dropFormula) {
            const int f = int(xml.indexOf("<f>", tagEnd));
            const int fEnd = int(xml.indexOf("</f>", tagEnd));
            const int cellEnd = int(xml.indexOf("</c>", tagEnd));
            // The formula must close before the cell does, or the search has run into a later
            // cell. The 4 is the length of the closing formula tag, which is removed too.
            if (f >= 0 && fEnd > f && fEnd < cellEnd)
                xml.remove(f, fEnd + 4 - f);
        }
    }
    return xml;
}

} // namespace

QString xlsxName(const QString& path)
{
    // The suffix is what follows the last dot, compared without case: "a.xls" becomes "a.xlsx",
    // "a.XLSX" stays, and "a.v2" becomes "a.v2.xlsx".
    QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("xlsx"))
        return path;
    if (suffix == QLatin1String("xls"))
        return path + 'x';
    return path + QStringLiteral(".xlsx");
}

void writeXlsx(const Workbook& book, const QString& path)
{
    // libxlsxwriter writes by file name; it writes a temporary copy that then replaces
    // the target in one step, so a failure never leaves half a file behind.
    QTemporaryDir tmp(QFileInfo(path).absolutePath() + QStringLiteral("/.xlsx-XXXXXX"));
    if (!tmp.isValid())
        fail(path, QStringLiteral("nem hozható létre ideiglenes mappa"));
    const QByteArray tmpFile = QFile::encodeName(tmp.filePath(QStringLiteral("book.xlsx")));
    // Kept in a named variable because options holds a bare pointer into it.
    const QByteArray tmpDir = QFile::encodeName(tmp.path());
    lxw_workbook_options options{};
    options.tmpdir = const_cast<char*>(tmpDir.constData());
    lxw_workbook* wb = workbook_new_opt(tmpFile.constData(), &options);
    if (!wb)
        fail(path, QStringLiteral("a munkafüzet nem hozható létre"));
    // One list per sheet, in sheet order: sheet 2 fills retypes[1], which is later applied to
    // sheet2.xml.
    std::vector<std::vector<Retype>> retypes(size_t(book.sheetCount()));
    try {
        Formats formats(wb);
        for (int i = 1; i <= book.sheetCount(); ++i) {
            const Sheet& s = book.sheet(i);
            lxw_worksheet* ws = workbook_add_worksheet(wb, s.name.toUtf8().constData());
            if (!ws)
                fail(path, QStringLiteral("a(z) \"%1\" munkalapnév Excelben nem használható").arg(s.name));
            writeSheet(book, s, ws, formats, path, retypes[size_t(i - 1)]);
        }
    } catch (...) {
        // Closing is also what frees the workbook. Its result is ignored, because the first error
        // is the one to report.
        workbook_close(wb);
        throw;
    }
    // Stands outside the try block, since a failure here throws after the workbook is already
    // freed and must not close it a second time.
    check(workbook_close(wb), path, QStringLiteral("lezárás"));

    QFile written(QString::fromLocal8Bit(tmpFile));
    if (!written.open(QIODevice::ReadOnly))
        fail(path, FileErrorText(written), written.errorString());
    QByteArray bytes = written.readAll();
    bool retyped = false;
    for (const auto& r : retypes)
        retyped = retyped || !r.empty();
    // Without retyped cells the library's bytes go out unchanged. Otherwise the whole archive is
    // rebuilt, as a patched part has a new size and checksum.
    if (retyped) {
        const ZipReader zip(bytes, path);
        std::vector<std::pair<QString, QByteArray>> members;
        for (const QString& name : zip.names()) {
            QByteArray data = zip.read(name);
            static const QRegularExpression sheetPart(QStringLiteral("^xl/worksheets/sheet(\\d+)\\.xml$"));
            const auto m = sheetPart.match(name);
            // Index 0 means that the part is no worksheet; such parts are copied through
            // unchanged, in their old order.
            const size_t index = m.hasMatch() ? size_t(m.captured(1).toInt()) : 0;
            if (index >= 1 && index <= retypes.size() && !retypes[index - 1].empty())
                data = retypeCells(std::move(data), retypes[index - 1]);
            members.emplace_back(name, std::move(data));
        }
        bytes = zipArchive(members);
    }
    QSaveFile out(path);
    // A short write counts as a failure too. Until commit succeeds, the old file at the target
    // stays as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        fail(path, FileErrorText(out), out.errorString());
}

} // namespace ExcelFiles

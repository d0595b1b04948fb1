/*
 * Turns JSON descriptions into workbooks in two stages. read loads a file, gathers the shared
 * sheet templates and yields one self-contained item per workbook, each carrying its templates
 * with it. build then takes such an item for one method letter: it picks and numbers the sheets,
 * merges each with its template, fills them, recalculates and rejects a book with an error value
 * in a cell. Placeholders are filled in steps, first per workbook in read, then per template use,
 * and last per cell in a fill; a name unknown at one step is left standing for the next.
 */
#include "data/gen/WorkbookSource.h"
#include "data/gen/GenError.h"
#include "data/gen/JsonFile.h"

#include "platform/sheet/CellRef.h"
#include "platform/sheet/SheetError.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <map>

namespace {

// Where a fault was found, for the error text. build sets sheetName anew as it moves from sheet to
// sheet; until the first one it is empty.
struct Context
{
    QString source;
    QString sheetName;

    [[noreturn]] void fail(const QString& what) const
    {
        throw GenError(source + QStringLiteral(", sheet \"") + sheetName + QStringLiteral("\": ")
                       + what);
    }
};

// "{NAME}" -> value in every string of the JSON value, keys included.
QJsonValue substitute(const QJsonValue& v, const QJsonObject& vars)
{
    // A name without a variable stays as it is, which is what lets "{r}" or "{METHOD}" pass
    // through to a later step. Numbers may be used as values: with N = 3, "Page {N}" becomes "Page
    // 3".
    if (vars.isEmpty())
        return v;
    if (v.isString()) {
        QString s = v.toString();
        if (s.contains('{'))
            for (auto it = vars.begin(); it != vars.end(); ++it)
                s.replace('{' + it.key() + '}', it.value().toVariant().toString());
        return s;
    }
    if (v.isArray()) {
        QJsonArray out;
        for (const QJsonValue& e : v.toArray())
            out.append(substitute(e, vars));
        return out;
    }
    if (v.isObject()) {
        QJsonObject out;
        const QJsonObject o = v.toObject();
        // If two keys become equal after replacement, the later one overwrites the earlier.
        for (auto it = o.begin(); it != o.end(); ++it)
            out.insert(substitute(it.key(), vars).toString(), substitute(it.value(), vars));
        return out;
    }
    return v;
}

// "{r}", "{r+2}", "{r-1}" and "{c}" of a fill formula for the cell it goes into.
QString fillText(const QString& pattern, int row, int col)
{
    // In row 5 and column C, "={c}{r-1}+A{r}" becomes "=C4+A5". Only rows take an offset; "{c+1}"
    // would be left as it stands.
    static const QRegularExpression rowRef(QStringLiteral("\\{r([+-]\\d+)?\\}"));
    QString out;
    int last = 0;
    auto it = rowRef.globalMatch(pattern);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += pattern.mid(last, m.capturedStart() - last);
        out += QString::number(row + (m.captured(1).isEmpty() ? 0 : m.captured(1).toInt()));
        last = m.capturedEnd();
    }
    out += pattern.mid(last);
    out.replace(QStringLiteral("{c}"), CellRef::columnName(col));
    return out;
}

// The header block that the program keeps up to date when a worksheet is saved, with
// the worksheet markers it fills when the workbook is opened.
void writeHeader(Workbook& book, int sheet)
{
    book.setText(sheet, 1, 1, QStringLiteral("Ügyfél neve: ~UGYFELNEV~"));
    book.setText(sheet, 1, 4, QStringLiteral("Dátum: ~DATUM~"));
    book.setText(sheet, 2, 1, QStringLiteral("Fordulónap: ~FORDULONAP~"));
    book.setText(sheet, 2, 4, QStringLiteral("Készítette: ~KESZITETTE~"));
}

// Like rangeAt below, gives a parsed position or throws, so callers use the result without a
// check.
CellRef::Parsed cellAt(const Context& ctx, const QString& ref)
{
    CellRef::Parsed p;
    if (!CellRef::parse(ref, p))
        ctx.fail(QStringLiteral("bad cell reference ") + ref);
    return p;
}

CellRef::Range rangeAt(const Context& ctx, const QString& text)
{
    CellRef::Range r;
    if (!CellRef::parseRange(text, r) || !r.isValid())
        ctx.fail(QStringLiteral("bad range ") + text);
    return r;
}

void putValue(Workbook& book, int sheet, int row, int col, const QJsonValue& v,
              const Context& ctx)
{
    // Null leaves the cell as it is, so a table row can skip a column without wiping what the
    // header or an earlier block put there.
    if (v.isNull() || v.isUndefined())
        return;
    if (v.isDouble()) {
        book.setNumber(sheet, row, col, v.toDouble());
    } else if (v.isBool()) {
        book.setBool(sheet, row, col, v.toBool());
    } else if (v.isString()) {
        const QString s = v.toString();
        // A leading "=" decides between formula and text. Text that begins with that sign
        // therefore cannot be entered through here.
        if (s.startsWith('=')) {
            try {
                book.setFormula(sheet, row, col, s);
            } catch (const SheetError& e) {
                ctx.fail(CellRef::a1(row, col) + QStringLiteral(" ") + s + QStringLiteral(": ")
                         + e.message());
            }
        } else {
            book.setText(sheet, row, col, s);
        }
    } else {
        ctx.fail(CellRef::a1(row, col) + QStringLiteral(": a value must be a number, text, "
                                                        "formula or true/false"));
    }
}

// No "methods" key means every method, but an empty string means none. Case is ignored: "mk"
// matches M.
bool methodMatches(const QJsonValue& methods, QChar letter)
{
    if (methods.isUndefined() || methods.isNull())
        return true;
    const QString m = methods.toString();
    return m == QLatin1String("*") || m.contains(letter, Qt::CaseInsensitive);
}

// Both ends of the range are included, so A1:B2 gives four calls, row by row.
template <typename F>
void forEachCell(const CellRef::Range& r, F f)
{
    for (int row = r.row1; row <= r.row2; ++row)
        for (int col = r.col1; col <= r.col2; ++col)
            f(row, col);
}

// A sheet that names a template takes the template's keys; its own keys win, and the
// objects "cells", "formats" and "columns" are merged key by key, the lists "rows",
// "fill" and "unlocked" joined.
QJsonObject resolveSheet(const QJsonObject& s, const QJsonObject& templates, QChar letter,
                         const Context& ctx)
{
    // Ends the recursion: a template may itself use another, but the chain has to reach one
    // without "use".
    if (!s.contains(QStringLiteral("use")))
        return s;
    const QString name = s.value(QStringLiteral("use")).toString();
    if (!templates.contains(name))
        ctx.fail(QStringLiteral("unknown sheet template ") + name);
    QJsonObject vars = s.value(QStringLiteral("vars")).toObject();
    // Inserted after the sheet's own variables, so a METHOD given there is overridden by the real
    // letter.
    vars.insert(QStringLiteral("METHOD"), QString(letter));
    // The inner template is resolved first, with its own variables; this sheet's variables then
    // fill what is still open. They reach only the template's content, as the sheet's own keys are
    // merged in afterwards unchanged.
    QJsonObject out = resolveSheet(templates.value(name).toObject(), templates, letter, ctx);
    out = substitute(out, vars).toObject();
    for (auto it = s.begin(); it != s.end(); ++it) {
        const QString key = it.key();
        if (key == QLatin1String("use") || key == QLatin1String("vars"))
            continue;
        if ((key == QLatin1String("cells") || key == QLatin1String("formats")
             || key == QLatin1String("columns"))
            && out.contains(key)) {
            QJsonObject merged = out.value(key).toObject();
            const QJsonObject own = it.value().toObject();
            // Template cells A1 = 1, B1 = 2 and own cells B1 = 5 give A1 = 1, B1 = 5.
            for (auto c = own.begin(); c != own.end(); ++c)
                merged.insert(c.key(), c.value());
            out.insert(key, merged);
        } else if ((key == QLatin1String("rows") || key == QLatin1String("fill")
                    || key == QLatin1String("unlocked")
                    || key == QLatin1String("locked"))
                   && out.contains(key)) {
            // The template's entries come first. buildSheet works through the lists in order, so
            // where both write a cell, the sheet's own entry wins. "locked" is joined in the same
            // way.
            QJsonArray joined = out.value(key).toArray();
            for (const QJsonValue& v : it.value().toArray())
                joined.append(v);
            out.insert(key, joined);
        } else {
            out.insert(key, it.value());
        }
    }
    return out;
}

// Later steps overwrite earlier ones in the same cell: header, title, "rows", "fill", then
// "cells". A single entry in "cells" can thus replace one value inside a table or a filled range.
// The book must already have its sheets, because the sheet is fetched by number.
void buildSheet(Workbook& book, int index, const QJsonObject& s, const Context& ctx)
{
    Sheet& sheet = book.sheet(index);
    if (s.value(QStringLiteral("header")).toBool())
        writeHeader(book, index);
    if (s.contains(QStringLiteral("title")))
        book.setText(index, 3, 1, s.value(QStringLiteral("title")).toString());

    // A block of rows written as a table, starting at its top left cell; a line that is
    // a plain value fills one cell.
    for (const QJsonValue& blockValue : s.value(QStringLiteral("rows")).toArray()) {
        const QJsonObject block = blockValue.toObject();
        const CellRef::Parsed at = cellAt(ctx, block.value(QStringLiteral("at")).toString());
        int row = at.row;
        // With "at" A5, the lines [1, 2], "x", null, 3 give A5 = 1, B5 = 2, A6 = "x" and A8 = 3.
        // The null line leaves row 7 alone but still counts as a row.
        for (const QJsonValue& line : block.value(QStringLiteral("values")).toArray()) {
            if (line.isArray()) {
                int col = at.col;
                for (const QJsonValue& v : line.toArray())
                    putValue(book, index, row, col++, v, ctx);
            } else {
                putValue(book, index, row, at.col, line, ctx);
            }
            ++row;
        }
    }
    // The same formula down a range, "{r}" standing for each cell's row.
    for (const QJsonValue& fillValue : s.value(QStringLiteral("fill")).toArray()) {
        const QJsonObject fill = fillValue.toObject();
        const CellRef::Range r = rangeAt(ctx, fill.value(QStringLiteral("range")).toString());
        // Only strings go through fillText; a number or boolean is written unchanged to each cell
        // of the range.
        const QJsonValue value = fill.value(QStringLiteral("value"));
        forEachCell(r, [&](int row, int col) {
            putValue(book, index, row, col,
                     value.isString() ? QJsonValue(fillText(value.toString(), row, col)) : value,
                     ctx);
        });
    }
    const QJsonObject cells = s.value(QStringLiteral("cells")).toObject();
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const CellRef::Parsed p = cellAt(ctx, it.key());
        putValue(book, index, p.row, p.col, it.value(), ctx);
    }
    const QJsonObject formats = s.value(QStringLiteral("formats")).toObject();
    // QJsonObject runs in key order, not in the order of the source. Where ranges overlap, the
    // later key wins: "A1:C9" is applied before "B2", so B2 ends with its own format.
    for (auto it = formats.begin(); it != formats.end(); ++it) {
        const CellRef::Range r = rangeAt(ctx, it.key());
        forEachCell(r, [&](int row, int col) {
            book.setFormat(index, row, col, it.value().toString());
        });
    }
    for (const QJsonValue& u : s.value(QStringLiteral("unlocked")).toArray()) {
        const CellRef::Range r = rangeAt(ctx, u.toString());
        forEachCell(r, [&](int row, int col) { book.setProtection(index, row, col, false, false); });
    }
    // Comes after "unlocked", so a range listed here can close single cells again inside a larger
    // open area.
    for (const QJsonValue& u : s.value(QStringLiteral("locked")).toArray()) {
        const CellRef::Range r = rangeAt(ctx, u.toString());
        forEachCell(r, [&](int row, int col) { book.setProtection(index, row, col, true, false); });
    }
    const QJsonObject widths = s.value(QStringLiteral("columns")).toObject();
    for (auto it = widths.begin(); it != widths.end(); ++it) {
        const int col = CellRef::columnNumber(it.key());
        if (col <= 0)
            ctx.fail(QStringLiteral("bad column ") + it.key());
        // Keys are column letters, turned into numbers counted from 1, which is why zero or less
        // is refused above.
        sheet.colWidths[col] = it.value().toDouble();
    }
    if (s.contains(QStringLiteral("frozenRows"))) {
        sheet.fixedRow = 1;
        sheet.fixedRows = s.value(QStringLiteral("frozenRows")).toInt();
    }
    sheet.printArea = s.value(QStringLiteral("printArea")).toString();
    sheet.printTitles = s.value(QStringLiteral("printTitles")).toString();
    sheet.printLandscape = s.value(QStringLiteral("landscape")).toBool();
    if (s.contains(QStringLiteral("active"))) {
        const CellRef::Parsed p = cellAt(ctx, s.value(QStringLiteral("active")).toString());
        sheet.activeRow = p.row;
        sheet.activeCol = p.col;
    }
}

} // namespace

namespace WorkbookSource {

QList<Item> read(const QString& path)
{
    QJsonObject json = readJsonObject(path);
    // Shared sheet templates from other files of the folder.
    QJsonObject templates;
    const QString folder = QFileInfo(path).absolutePath();
    // On equal names a later include replaces an earlier one, and the file's own templates, added
    // last, replace both. Only the "templates" of an included file are used; an "include" of its
    // own is not followed.
    for (const QJsonValue& inc : json.value(QStringLiteral("include")).toArray()) {
        const QJsonObject part = readJsonObject(folder + '/' + inc.toString());
        const QJsonObject t = part.value(QStringLiteral("templates")).toObject();
        for (auto it = t.begin(); it != t.end(); ++it)
            templates.insert(it.key(), it.value());
    }
    const QJsonObject own = json.value(QStringLiteral("templates")).toObject();
    for (auto it = own.begin(); it != own.end(); ++it)
        templates.insert(it.key(), it.value());
    // Put back before the variables of "each" are applied, so those also reach placeholders inside
    // the templates, ahead of the variables of a single sheet.
    json.insert(QStringLiteral("templates"), templates);

    QList<Item> items;
    // Without "each" the file describes one workbook and no replacement takes place at this stage.
    if (!json.contains(QStringLiteral("each"))) {
        const QString file = json.value(QStringLiteral("file")).toString();
        if (file.isEmpty())
            throw GenError(path + QStringLiteral(": no \"file\""));
        items.append({file, json});
        return items;
    }
    // take() removes the list from the object, so the items made from it do not each carry a copy.
    const QJsonArray each = json.take(QStringLiteral("each")).toArray();
    for (const QJsonValue& v : each) {
        const QJsonObject entry = v.toObject();
        const QString file = entry.value(QStringLiteral("file")).toString();
        if (file.isEmpty())
            throw GenError(path + QStringLiteral(": an entry of \"each\" has no \"file\""));
        QJsonObject vars = entry.value(QStringLiteral("vars")).toObject();
        vars.insert(QStringLiteral("FILE"), file);
        QJsonObject one = substitute(json, vars).toObject();
        one.insert(QStringLiteral("file"), file);
        // An entry's "methods" replaces the one of the whole file; without it the file's own
        // remains in force.
        if (entry.contains(QStringLiteral("methods")))
            one.insert(QStringLiteral("methods"), entry.value(QStringLiteral("methods")));
        items.append({file, one});
    }
    return items;
}

bool appliesTo(const QJsonObject& source, QChar letter)
{
    return methodMatches(source.value(QStringLiteral("methods")), letter);
}

Workbook build(const QJsonObject& source, QChar letter, const QString& sourceName)
{
    Context ctx{sourceName + QStringLiteral(" (") + source.value(QStringLiteral("file")).toString()
                    + ')',
                {}};
    const QJsonObject templates = source.value(QStringLiteral("templates")).toObject();

    // Sheets by their number in the book; those without one follow the previous sheet.
    std::map<int, QJsonObject> listed;
    // A sheet without "index" gets the number after the last accepted one; sheets left out for
    // this method use up none. Indexes 3, none, 2, none give 3, 4, 2 and then 3 again, which is
    // refused.
    int next = 1;
    for (const QJsonValue& v : source.value(QStringLiteral("sheets")).toArray()) {
        const QJsonObject s = v.toObject();
        // "methods" and "index" are read from the sheet entry before its template is merged in, so
        // giving them in a template has no effect. A "name" from a template does count, since it
        // is read after the merge.
        if (!methodMatches(s.value(QStringLiteral("methods")), letter))
            continue;
        const int index = s.value(QStringLiteral("index")).toInt(next);
        if (index < 1 || listed.count(index))
            ctx.fail(QStringLiteral("sheet number %1 is used twice or invalid").arg(index));
        ctx.sheetName = s.value(QStringLiteral("name")).toString();
        listed[index] = resolveSheet(s, templates, letter, ctx);
        next = index + 1;
    }
    // The map is sorted, so its last key is the highest sheet number. Sheets 1, 2 and 5 with a
    // "sheetCount" of 4 make a book of 5, with 3 and 4 as padding; with no sheets at all there is
    // still one.
    int count = listed.empty() ? 1 : listed.rbegin()->first;
    count = qMax(count, source.value(QStringLiteral("sheetCount")).toInt());

    Workbook book;
    book.setSheetCount(count);
    // Sheets the source does not list are plain numbered pages of the same look.
    const QJsonObject pad = source.value(QStringLiteral("padSheet")).toObject();
    for (int i = 1; i <= count; ++i) {
        const auto it = listed.find(i);
        QJsonObject s;
        if (it != listed.end()) {
            s = it->second;
        } else {
            // "padSheet" gets only N, the sheet number, and is not merged with a template: a "use"
            // in it is ignored.
            QJsonObject vars;
            vars.insert(QStringLiteral("N"), QString::number(i));
            s = substitute(pad, vars).toObject();
        }
        QString name = s.value(QStringLiteral("name")).toString();
        if (name.isEmpty())
            name = QStringLiteral("Munka%1").arg(i);
        book.renameSheet(i, name);
        ctx.sheetName = name;
        buildSheet(book, i, s, ctx);
    }
    // One calculation after the last sheet is filled, because formulas may refer to sheets that
    // come later.
    book.recalc();
    for (int i = 1; i <= count; ++i) {
        const Sheet& sh = book.sheet(i);
        // The first error value stops the build and is reported with sheet and cell. Formulas over
        // cells that are still empty in a template must therefore be written so that they give no
        // error.
        for (const auto& [key, cell] : sh.cells)
            if (cell.value.isError())
                throw GenError(ctx.source + QStringLiteral(", sheet \"") + sh.name
                               + QStringLiteral("\": ")
                               + CellRef::a1(CellRef::rowOf(key), CellRef::colOf(key))
                               + QStringLiteral(" gives ") + errorText(cell.value.error));
    }
    // Set last, when all cells are written. A source that says nothing gets a protected book
    // without grid lines or zero values.
    book.protection = source.value(QStringLiteral("protection")).toBool(true);
    book.showGridLines = source.value(QStringLiteral("gridLines")).toBool(false);
    book.showZeroValues = source.value(QStringLiteral("zeroValues")).toBool(false);
    return book;
}

} // namespace WorkbookSource

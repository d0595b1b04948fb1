// Reads .xlsx workbooks: the zip through ZipReader, the parts with QXmlStreamReader.
// Values, formulas (shared ones expanded), number formats, protection flags, widths,
// heights, frozen rows and print settings come back; charts, styles beyond number
// formats and everything else are left out.
#include "platform/sheet/ExcelFiles.h"

#include "platform/sheet/Evaluator.h"
#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/SheetError.h"
#include "platform/files/SystemError.h"
#include "platform/sheet/ZipReader.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>
#include <cmath>
#include <optional>

namespace ExcelFiles {
namespace {

// Turns the XML parts of an .xlsx archive into a Workbook. Reader first loads what the sheets
// refer to (relations, shared strings, styles, sheet list and defined names) into its members,
// then creates all sheets, and only then reads each one, with readCell looking strings, styles and
// names up in those members. Formulas keep the results stored in the file; no calculation is run
// here. Damage such as broken XML or a bad string index ends in fail, which throws, while a
// formula that does not parse is kept as text.
[[noreturn]] void fail(const QString& path, const QString& why, const QString& details = {})
{
    throw SheetError(QStringLiteral("A(z) \"%1\" nem olvasható Excel-munkafüzet: %2").arg(path, why), details);
}

// 5/7 cut down to a whole number of 256ths: 182/256.
constexpr double kCellPadding = 0.7109375; // 5 pixels of a 7-pixel character

// One entry of the cellXfs list. The defaults hold when the entry has no protection element.
struct Style
{
    QString format;
    bool locked = true;
    bool hidden = false;
};

// Formats that a style may name by number alone, with no definition in the file. An id not listed
// gives an empty format.
QString builtinFormat(int id)
{
    switch (id) {
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 37: return QStringLiteral("#,##0 ;(#,##0)");
    case 38: return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39: return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40: return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 14: return QStringLiteral("yyyy.mm.dd"); // the short date of a Hungarian system
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("yyyy.mm.dd h:mm");
    case 45: return QStringLiteral("mm:ss");
    case 49: return QStringLiteral("@");
    default: return {};
    }
}

// Has to follow every read loop: atEnd() is also true after an error, so a part cut off in the
// middle would otherwise pass as a shorter one.
void checkXml(const QXmlStreamReader& xml, const QString& path, const QString& part)
{
    if (xml.hasError())
        fail(path, QStringLiteral("hibás XML (%1)").arg(part), xml.errorString());
}

// "$1:$3" (rows) or "$A$1:$H$50" -> a range in our form.
QString rangeText(QString ref)
{
    // "$1:$3" becomes "1:3", both sides read as numbers, and the result is "A1:IV3". In
    // "$A$1:$H$50" the sides are no numbers, so only the dollar signs go.
    ref.remove('$');
    const int colon = ref.indexOf(':');
    if (colon > 0) {
        bool a = false, b = false;
        const int r1 = ref.left(colon).toInt(&a), r2 = ref.mid(colon + 1).toInt(&b);
        if (a && b)
            return QStringLiteral("A%1:IV%2").arg(r1).arg(r2);
    }
    return ref;
}

// "'Sheet 1'!$A$1:$H$5,'Sheet 1'!$A$6:$H$9" -> "A1:H5;A6:H9"
QString definedRanges(const QString& value)
{
    QStringList out;
    for (const QString& part : value.split(',', Qt::SkipEmptyParts)) {
        // Without a sheet name lastIndexOf gives -1, and mid(0) takes the whole text.
        const int bang = part.lastIndexOf('!');
        out << rangeText(part.mid(bang + 1));
    }
    return out.join(';');
}

// Holds the state of one import. The members are lookup tables filled before the sheets are read
// and not changed after that.
class Reader
{
public:
    Reader(const QString& path, const QByteArray& bytes) : m_path(path), m_zip(bytes, path) {}

    // The order matters: the sheet list needs the relations to find its parts, and the cells need
    // strings, styles and defined names.
    Workbook run()
    {
        readRelations();
        readSharedStrings();
        readStyles();
        readWorkbookPart();
        if (m_sheetParts.isEmpty())
            fail(m_path, QStringLiteral("nincs benne munkalap"));
        Workbook book;
        // All sheets exist before the first is read: adding one can move the others in memory, and
        // readSheet holds a reference to its own.
        for (int i = 0; i < m_sheetParts.size(); ++i) {
            if (i == 0)
                book.renameSheet(1, m_sheetNames[i]);
            else
                book.addSheet(m_sheetNames[i]);
        }
        for (int i = 0; i < m_sheetParts.size(); ++i)
            readSheet(book, i + 1, m_sheetParts[i]);
        // The key is the sheet's index from 0 as the file gives it, so it is checked. An area
        // defined without a sheet has -1 and is passed over.
        for (auto it = m_printAreas.cbegin(); it != m_printAreas.cend(); ++it)
            if (it.key() >= 0 && it.key() < book.sheetCount())
                book.sheet(it.key() + 1).printArea = it.value();
        for (auto it = m_printTitles.cbegin(); it != m_printTitles.cend(); ++it)
            if (it.key() >= 0 && it.key() < book.sheetCount())
                book.sheet(it.key() + 1).printTitles = it.value();
        return book;
    }

private:
    QString m_path;
    ZipReader m_zip;
    QHash<QString, QString> m_relTargets; // rId -> part name
    QStringList m_strings;
    std::vector<Style> m_styles;
    QStringList m_sheetNames, m_sheetParts;
    QHash<int, QString> m_printAreas, m_printTitles;
    // Defined names that stand for a cell or a block: lower-case name -> the reference,
    // per sheet (its index from 0) or for the whole book (-1).
    QHash<QString, QHash<int, FormulaNode>> m_names;

    // Puts the reference of every known name into the formula; true when all resolved.
    void resolveNames(FormulaNode& node, int sheetIndex) const
    {
        if (node.kind == FormulaNode::Name && !node.text.isEmpty()) {
            const auto found = m_names.constFind(node.text.toLower());
            if (found == m_names.constEnd())
                return;
            // A name defined for this sheet wins over one of the same spelling for the whole book.
            // One defined only for other sheets stays unresolved.
            const auto scoped = found->constFind(sheetIndex);
            const auto global = found->constFind(-1);
            if (scoped != found->constEnd())
                node = *scoped;
            else if (global != found->constEnd())
                node = *global;
            return;
        }
        // Names may stand at any depth, so the arguments are searched too. If rate stands for
        // Munka1!$B$2, the name in rate*2 is replaced by that reference.
        for (auto& a : node.args)
            resolveNames(a, sheetIndex);
    }

    void readRelations()
    {
        const QString part = QStringLiteral("xl/_rels/workbook.xml.rels");
        QXmlStreamReader xml(m_zip.read(part));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
                QString target = xml.attributes().value("Target").toString();
                // Targets are relative to the folder of workbook.xml unless they begin with a
                // slash: both "worksheets/sheet1.xml" and "/xl/worksheets/sheet1.xml" give
                // "xl/worksheets/sheet1.xml", as entries are named in the zip.
                target = target.startsWith('/') ? target.mid(1) : QStringLiteral("xl/") + target;
                m_relTargets.insert(xml.attributes().value("Id").toString(), target);
            }
        }
        checkXml(xml, m_path, part);
    }

    // Cells refer to these strings by position, so every si element adds exactly one entry, an
    // empty one included. The pieces of a text with mixed formatting are joined.
    void readSharedStrings()
    {
        const QString part = QStringLiteral("xl/sharedStrings.xml");
        // A workbook without shared texts may come without this part.
        if (!m_zip.contains(part))
            return;
        QXmlStreamReader xml(m_zip.read(part));
        QString current;
        bool inString = false;
        int phonetic = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == QLatin1String("si")) {
                    inString = true;
                    current.clear();
                } else if (xml.name() == QLatin1String("rPh")) {
                    // Phonetic guides repeat the text in another script; counting their depth
                    // keeps their t elements out of the string.
                    ++phonetic;
                } else if (xml.name() == QLatin1String("t") && inString && !phonetic) {
                    current += xml.readElementText();
                }
            } else if (xml.isEndElement()) {
                if (xml.name() == QLatin1String("si")) {
                    m_strings << current;
                    inString = false;
                } else if (xml.name() == QLatin1String("rPh")) {
                    --phonetic;
                }
            }
        }
        checkXml(xml, m_path, part);
    }

    // Cells name a style by its position in cellXfs, so m_styles takes one entry for each xf
    // there, in file order.
    void readStyles()
    {
        const QString part = QStringLiteral("xl/styles.xml");
        if (!m_zip.contains(part))
            return;
        QXmlStreamReader xml(m_zip.read(part));
        QHash<int, QString> custom;
        // Other lists in this part, such as cellStyleXfs, have xf elements too; taking those in
        // would shift every style index.
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                const auto a = xml.attributes();
                if (xml.name() == QLatin1String("numFmt")) {
                    custom.insert(a.value("numFmtId").toInt(), a.value("formatCode").toString());
                } else if (xml.name() == QLatin1String("cellXfs")) {
                    inCellXfs = true;
                } else if (xml.name() == QLatin1String("xf") && inCellXfs) {
                    const int id = a.value("numFmtId").toInt();
                    Style s;
                    // A definition in the file goes before the built-in format of the same id. The
                    // numFmt elements stand before cellXfs, so custom is filled by now.
                    s.format = NumberFormat::excelToLocal(custom.contains(id) ? custom.value(id) : builtinFormat(id));
                    m_styles.push_back(s);
                } else if (xml.name() == QLatin1String("protection") && inCellXfs && !m_styles.empty()) {
                    if (a.hasAttribute("locked"))
                        m_styles.back().locked = a.value("locked") != QLatin1String("0");
                    if (a.hasAttribute("hidden"))
                        m_styles.back().hidden = a.value("hidden") == QLatin1String("1");
                }
            } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
        checkXml(xml, m_path, part);
    }

    // m_sheetNames and m_sheetParts grow together, so one index serves both. That index is also
    // what localSheetId counts by.
    void readWorkbookPart()
    {
        const QString part = QStringLiteral("xl/workbook.xml");
        QXmlStreamReader xml(m_zip.read(part));
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            const auto a = xml.attributes();
            if (xml.name() == QLatin1String("sheet")) {
                QString rid;
                // The attribute is written with a namespace prefix, usually r:id, so it is looked
                // up by its local name.
                for (const auto& attr : a)
                    if (attr.name() == QLatin1String("id"))
                        rid = attr.value().toString();
                // A sheet without a part fails the import; leaving it out would shift the index of
                // the sheets after it.
                const QString target = m_relTargets.value(rid);
                if (target.isEmpty())
                    fail(m_path, QStringLiteral("munkalap hivatkozás nélkül"));
                m_sheetNames << a.value("name").toString();
                m_sheetParts << target;
            } else if (xml.name() == QLatin1String("definedName")) {
                const QString name = a.value("name").toString();
                // -1 stands for a name of the whole book, the key resolveNames falls back on.
                const int sheet = a.hasAttribute("localSheetId") ? a.value("localSheetId").toInt() : -1;
                // Moves the reader past the element, so the attributes are taken out before it.
                const QString value = xml.readElementText();
                if (name == QLatin1String("_xlnm.Print_Area"))
                    m_printAreas.insert(sheet, definedRanges(value));
                else if (name == QLatin1String("_xlnm.Print_Titles"))
                    m_printTitles.insert(sheet, definedRanges(value));
                else if (!name.startsWith(QLatin1String("_xlnm.")))
                    try {
                        // A name whose content does not parse is dropped by the empty catch;
                        // formulas that use it keep the bare name.
                        const FormulaNode target = Formula::parse(value);
                        // Only a cell or block on a named sheet: constants and formulas
                        // behind a name stay unresolved, and keep their stored results.
                        if ((target.kind == FormulaNode::Ref || target.kind == FormulaNode::Range)
                            && target.hasSheet())
                            m_names[name.toLower()].insert(sheet, target);
                    } catch (const FormulaSyntaxError&) {
                    }
            }
        }
        checkXml(xml, m_path, part);
    }

    // The first formula of a shared group and the cell it was written for, from which the copies
    // are shifted.
    struct Shared
    {
        FormulaNode node;
        int row = 0, col = 0;
    };

    // Elements are handled by name wherever they occur in the part. The book's protection and
    // display switches are single ones for all sheets, so one sheet can set them for the whole
    // book.
    void readSheet(Workbook& book, int index, const QString& part)
    {
        Sheet& sheet = book.sheet(index);
        QXmlStreamReader xml(m_zip.read(part));
        // Shared formula numbers are counted within a sheet, so the table starts empty for each.
        QHash<QString, Shared> shared;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            const auto a = xml.attributes();
            const auto name = xml.name();
            if (name == QLatin1String("c")) {
                // Reads up to the end of the c element, so this loop does not see its children.
                // The sheet index goes back to counting from 0, as defined names do.
                readCell(xml, sheet, shared, index - 1);
            } else if (name == QLatin1String("row")) {
                const int r = a.value("r").toInt();
                // A height without customHeight was worked out by the other program and is not
                // taken over.
                if (a.value("customHeight") == QLatin1String("1") && a.hasAttribute("ht")
                    && CellRef::inGrid(r, 1))
                    sheet.rowHeights[r] = Sheet::saneRowHeight(a.value("ht").toDouble());
            } else if (name == QLatin1String("col")) {
                // One element describes a run of columns: min 2 and max 4 set B, C and D. A run
                // still longer than 1024 columns after the cut at kMaxCol sets nothing.
                const int lo = a.value("min").toInt(), hi = qMin(a.value("max").toInt(), CellRef::kMaxCol);
                // The stored width carries Excel's cell padding; the user's width is
                // without it, which keeps widths stable across write and read.
                const double width = Sheet::saneColWidth(a.value("width").toDouble() - kCellPadding);
                if (lo >= 1 && hi >= lo && hi - lo < 1024 && a.hasAttribute("width"))
                    for (int c = lo; c <= hi; ++c)
                        sheet.colWidths[c] = width;
            } else if (name == QLatin1String("pane")) {
                // Both "frozen" and "frozenSplit" match. Only then is ySplit a number of rows; for
                // a movable split it is a distance.
                if (a.value("state").startsWith(QLatin1String("frozen")) && a.hasAttribute("ySplit")) {
                    sheet.fixedRow = 1;
                    sheet.fixedRows = wholeNumber(a.value("ySplit").toDouble(), 0, CellRef::kMaxRow - 1);
                }
            } else if (name == QLatin1String("selection")) {
                // A sheet with panes may have several selection elements; the last one with a
                // readable cell wins.
                CellRef::Parsed p;
                if (CellRef::parse(a.value("activeCell").toString(), p) && CellRef::inGrid(p.row, p.col)) {
                    sheet.activeRow = p.row;
                    sheet.activeCol = p.col;
                }
            } else if (name == QLatin1String("sheetProtection")) {
                // Protection on a single sheet switches it on for the book.
                if (a.value("sheet") == QLatin1String("1") || a.value("sheet") == QLatin1String("true"))
                    book.protection = true;
            } else if (name == QLatin1String("printOptions")) {
                sheet.printGridLines = a.value("gridLines") == QLatin1String("1");
            } else if (name == QLatin1String("pageSetup")) {
                sheet.printLandscape = a.value("orientation") == QLatin1String("landscape");
                // A scale of 5 becomes 10 and one of 500 becomes 400; a text that is no number
                // reads as 0 and also gives 10.
                if (a.hasAttribute("scale"))
                    sheet.printScale = qBound(10, a.value("scale").toInt(), 400);
            } else if (name == QLatin1String("sheetView")) {
                if (a.value("showGridLines") == QLatin1String("0"))
                    book.showGridLines = false;
                if (a.value("showZeros") == QLatin1String("0"))
                    book.showZeroValues = false;
            }
        }
        checkXml(xml, m_path, part);
    }

    // Collects the children of the c element first and builds the cell afterwards, because the
    // type decides how the value text is read. The cell is stored at the end, in one step.
    void readCell(QXmlStreamReader& xml, Sheet& sheet, QHash<QString, Shared>& shared, int sheetIndex)
    {
        const auto a = xml.attributes();
        CellRef::Parsed where;
        // The position has to be written on the cell; it is not worked out from the cells before
        // it.
        if (!CellRef::parse(a.value("r").toString(), where) || !CellRef::inGrid(where.row, where.col))
            fail(m_path, QStringLiteral("cella hely nélkül vagy a munkalapon kívül"));
        const QString type = a.value("t").toString();
        const int styleIndex = a.value("s").toInt();
        QString valueText, formulaText, inlineText;
        bool hasValue = false, hasFormula = false;
        QString sharedIndex;
        bool sharedMaster = false;
        // Each branch has to use up its child element completely, or the loop would stop at that
        // child's end instead of the cell's.
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("v")) {
                valueText = xml.readElementText();
                hasValue = !valueText.isEmpty();
            } else if (xml.name() == QLatin1String("f")) {
                const auto fa = xml.attributes();
                if (fa.value("t") == QLatin1String("shared")) {
                    sharedIndex = fa.value("si").toString();
                    // Only the first cell of a shared group has the ref attribute; the others
                    // carry just the group's number. Both are read before readElementText moves
                    // on.
                    sharedMaster = fa.hasAttribute("ref");
                }
                formulaText = xml.readElementText();
                hasFormula = true;
            } else if (xml.name() == QLatin1String("is")) {
                // The text stands either directly in t or in several r runs, which are joined in
                // order. Other children, phonetic guides among them, are skipped.
                while (xml.readNextStartElement()) {
                    if (xml.name() == QLatin1String("t"))
                        inlineText += xml.readElementText();
                    else if (xml.name() == QLatin1String("r")) {
                        while (xml.readNextStartElement())
                            if (xml.name() == QLatin1String("t"))
                                inlineText += xml.readElementText();
                            else
                                xml.skipCurrentElement();
                    } else
                        xml.skipCurrentElement();
                }
                // An inline text counts as a value even when it is empty, unlike an empty v
                // element.
                hasValue = true;
            } else {
                xml.skipCurrentElement();
            }
        }
        checkXml(xml, m_path, QStringLiteral("munkalap"));

        Cell cell;
        // An index outside the list leaves the cell its defaults. A cell without the attribute
        // reads as 0 and takes the first style through the second branch.
        if (styleIndex > 0 && size_t(styleIndex) < m_styles.size()) {
            const Style& s = m_styles[size_t(styleIndex)];
            cell.format = s.format;
            cell.locked = s.locked;
            cell.hidden = s.hidden;
        } else if (!m_styles.empty() && styleIndex == 0) {
            cell.format = m_styles[0].format;
            cell.locked = m_styles[0].locked;
            cell.hidden = m_styles[0].hidden;
        }
        if (hasValue) {
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int i = valueText.toInt(&ok);
                // A bad index stops the import, since no text could be given for the cell.
                if (!ok || i < 0 || i >= m_strings.size())
                    fail(m_path, QStringLiteral("hibás szöveghivatkozás a(z) %1 cellában").arg(CellRef::a1(where.row, where.col)));
                cell.value = Value::str(m_strings[i]);
            } else if (type == QLatin1String("str") || type == QLatin1String("d")) {
                cell.value = Value::str(valueText);
            } else if (type == QLatin1String("inlineStr")) {
                cell.value = Value::str(inlineText);
            } else if (type == QLatin1String("b")) {
                cell.value = Value::boolean(valueText.trimmed() == QLatin1String("1"));
            } else if (type == QLatin1String("e")) {
                const ErrorCode e = errorFromText(valueText.trimmed());
                // An error text we do not know still has to be an error, or formulas reading the
                // cell would go on with it.
                cell.value = Value::err(e == ErrorCode::None ? ErrorCode::Value : e);
            } else {
                bool ok = false;
                const double d = valueText.trimmed().toDouble(&ok);
                if (!ok)
                    fail(m_path, QStringLiteral("hibás szám a(z) %1 cellában").arg(CellRef::a1(where.row, where.col)));
                // "inf" or "nan" is no number of a spreadsheet: it never reaches a cell.
                cell.value = std::isfinite(d) ? Value::num(d) : Value::err(ErrorCode::Num);
            }
        }
        if (hasFormula) {
            std::optional<FormulaNode> node;
            // A copy takes the first cell's formula moved by the distance between the two: with
            // A2*2 in C2, the copy in C5 shifts by 3 rows and gives A5*2. A copy met before its
            // first cell finds nothing and keeps its stored result as a constant.
            if (!sharedIndex.isEmpty() && !sharedMaster) {
                const auto it = shared.constFind(sharedIndex);
                // A copy of a formula we cannot read cannot be moved to this cell: the
                // cell keeps the stored result alone.
                if (it != shared.constEnd() && it->node.kind != FormulaNode::Verbatim) {
                    node = it->node;
                    Formula::shiftRelative(*node, where.row - it->row, where.col - it->col);
                }
            } else if (!formulaText.isEmpty()) {
                try {
                    node = Formula::parse(formulaText);
                    // Done before the formula goes into shared, so the copies get the names
                    // already resolved.
                    resolveNames(*node, sheetIndex);
                } catch (const FormulaSyntaxError&) {
                    // A syntax we do not read: the formula stays as its text, with the
                    // result the other program stored, and is written back as it came.
                    node = FormulaNode();
                    node->kind = FormulaNode::Verbatim;
                    node->text = formulaText;
                }
                // Also stored when the text did not parse: the copies then find a Verbatim node
                // and are not shifted.
                if (sharedMaster)
                    shared.insert(sharedIndex, {*node, where.row, where.col});
            }
            if (node) {
                // Only what the engine computes is calculated again; the rest shows
                // the value stored in the file.
                cell.keepsValue = hasValue && !Evaluator::computes(*node);
                cell.formula = std::make_shared<const FormulaNode>(std::move(*node));
            }
        }
        // Cells with only a format or changed flags are stored too. They go straight into the map,
        // since the set calls would refuse locked cells once an earlier sheet has switched
        // protection on.
        if (!cell.isBlank())
            sheet.cells[CellRef::key(where.row, where.col)] = std::move(cell);
    }
};

} // namespace

Workbook readXlsx(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(path, FileErrorText(f), f.errorString());
    // The whole file is read into memory first. The byte array lives until the end of this
    // statement, so it is there for all of run().
    return Reader(path, f.readAll()).run();
}

} // namespace ExcelFiles

/*
 * Writes a parsed formula tree back to text, and rewrites the references inside such a tree in
 * place. print() starts an empty string and a recursive walker appends each node's text in reading
 * order; Style matters only for when a sheet name gets quotes. forEachReference() is the common
 * way to the cell and range nodes. shiftRelative() moves them through it and turns a reference
 * that leaves the grid into an error node, which then prints as its error text.
 */
#include "platform/sheet/CellRef.h"
#include "platform/sheet/Formula.h"

#include <QLocale>
#include <QRegularExpression>

namespace Formula {
namespace {

// The largest grid any of our file formats holds.
constexpr int kMaxRow = 1048576;
constexpr int kMaxCol = 16384;

QString sheetPrefix(const QString& sheet, Style style)
{
    if (sheet.isEmpty())
        return {};
    static const QRegularExpression plainWord(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // The Unicode option lets \w take accented letters, so "Összeg" stays bare here while the
    // Excel pattern has it quoted.
    static const QRegularExpression dotted(QStringLiteral("^[\\w.]+$"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    CellRef::Parsed looksLikeCell;
    bool bare = style == Style::Excel ? plainWord.match(sheet).hasMatch()
                                      : dotted.match(sheet).hasMatch();
    // A name such as "AB12" passes both patterns but would read back as a cell address, so it is
    // quoted in either style.
    if (CellRef::parse(sheet, looksLikeCell))
        bare = false;
    if (bare)
        return sheet + '!';
    QString quoted = sheet;
    // An apostrophe would end the quoted name early, so it is doubled: Bob's becomes 'Bob''s'!.
    quoted.replace('\'', QLatin1String("''"));
    return '\'' + quoted + QLatin1String("'!");
}

// The shortest text that reads back as the same double: a constant survives any
// number of writes and reads of the file.
QString number(double d)
{
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// Adds no brackets for precedence: grouping survives through Paren nodes alone. A tree built in
// code as a product of the bare sum 1+2 and 3 prints as 1+2*3, so the sum needs a Paren node
// around it.
void printTo(const FormulaNode& n, Style style, QString& out)
{
    switch (n.kind) {
    case FormulaNode::Number:
        out += number(n.number);
        break;
    case FormulaNode::Text: {
        QString t = n.text;
        t.replace('"', QLatin1String("\"\""));
        out += '"' + t + '"';
        break;
    }
    case FormulaNode::Bool:
        out += n.boolean ? QLatin1String("TRUE") : QLatin1String("FALSE");
        break;
    case FormulaNode::Error:
        out += errorText(n.error);
        break;
    case FormulaNode::Ref:
        out += sheetPrefix(n.sheet, style) + CellRef::a1(n.a.row, n.a.col, n.a.absRow, n.a.absCol);
        break;
    case FormulaNode::Range:
        out += sheetPrefix(n.sheet, style);
        if (n.span == FormulaNode::Columns)
            out += (n.a.absCol ? "$" : "") + CellRef::columnName(n.a.col) + ':'
                + (n.b.absCol ? "$" : "") + CellRef::columnName(n.b.col);
        else if (n.span == FormulaNode::Rows)
            out += (n.a.absRow ? "$" : "") + QString::number(n.a.row) + ':'
                + (n.b.absRow ? "$" : "") + QString::number(n.b.row);
        else
            out += CellRef::a1(n.a.row, n.a.col, n.a.absRow, n.a.absCol) + ':'
                + CellRef::a1(n.b.row, n.b.col, n.b.absRow, n.b.absCol);
        break;
    case FormulaNode::Name:
        out += n.text;
        break;
    case FormulaNode::Unary:
        out += n.text;
        printTo(n.args[0], style, out);
        break;
    case FormulaNode::Binary:
        printTo(n.args[0], style, out);
        out += n.text;
        printTo(n.args[1], style, out);
        break;
    case FormulaNode::Percent:
        printTo(n.args[0], style, out);
        out += '%';
        break;
    case FormulaNode::Verbatim:
        out += n.text;
        break;
    case FormulaNode::Paren:
        out += '(';
        printTo(n.args[0], style, out);
        out += ')';
        break;
    case FormulaNode::Call:
        out += n.text + '(';
        for (size_t i = 0; i < n.args.size(); ++i) {
            if (i)
                out += ',';
            printTo(n.args[i], style, out);
        }
        out += ')';
        break;
    }
}

} // namespace

QString print(const FormulaNode& node, Style style)
{
    QString out;
    printTo(node, style, out);
    return out;
}

// Nothing touches the node after f returns, so f may change its kind or clear its args, as
// makeRefError() does.
void forEachReference(FormulaNode& node, const std::function<void(FormulaNode&)>& f)
{
    if (node.kind == FormulaNode::Ref || node.kind == FormulaNode::Range) {
        f(node);
        return;
    }
    for (auto& a : node.args)
        forEachReference(a, f);
}

void forEachReference(const FormulaNode& node,
                      const std::function<void(const FormulaNode&)>& f)
{
    if (node.kind == FormulaNode::Ref || node.kind == FormulaNode::Range) {
        f(node);
        return;
    }
    for (const auto& a : node.args)
        forEachReference(a, f);
}

void makeRefError(FormulaNode& node)
{
    node.kind = FormulaNode::Error;
    node.error = ErrorCode::Ref;
    node.sheet.clear();
    node.args.clear();
}

void shiftRelative(FormulaNode& node, int dRow, int dCol)
{
    forEachReference(node, [&](FormulaNode& r) {
        auto move = [&](RefPoint& p) {
            // A whole-column range has no rows to move, and a whole-row range no columns. The
            // bounds test below still looks at both coordinates, so the unused ones must lie
            // inside the grid too.
            if (!p.absRow && r.span != FormulaNode::Columns)
                p.row += dRow;
            if (!p.absCol && r.span != FormulaNode::Rows)
                p.col += dCol;
            return p.row >= 1 && p.row <= kMaxRow && p.col >= 1 && p.col <= kMaxCol;
        };
        bool ok = move(r.a);
        if (r.kind == FormulaNode::Range) {
            ok = move(r.b) && ok;
            // "$A$5:A6" copied three rows up spans A3 to A5: corners keep their order.
            if (r.a.row > r.b.row)
                std::swap(r.a.row, r.b.row), std::swap(r.a.absRow, r.b.absRow);
            // The dollar sign travels with its coordinate: "B1:$C1" moved three columns right
            // becomes "$C1:E1".
            if (r.a.col > r.b.col)
                std::swap(r.a.col, r.b.col), std::swap(r.a.absCol, r.b.absCol);
        }
        // One corner off the grid spoils the whole range: "A1:A5" moved up one row would start at
        // row 0.
        if (!ok)
            makeRefError(r);
    });
}

} // namespace Formula

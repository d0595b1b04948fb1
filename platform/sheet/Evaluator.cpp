/*
 * Computes the value of a parsed formula by walking its tree. evaluate() settles literals and
 * references, binary() the operators, and call() the functions, passing names it does not handle
 * on to callMore(). A reference gives the value stored in the cell and does not start that cell's
 * formula, so a result is only as fresh as the cells it reads. Errors travel as ordinary values,
 * and an argument's error becomes the result unless a function is there to look at it. m_sheet,
 * m_row and m_col say where the formula stands, and m_top marks its outermost node.
 */
#include "platform/sheet/Evaluator.h"

#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/Workbook.h"

#include <QCollator>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <cstring>
#include <optional>

namespace {

// A number, or the reason why there is none; value counts only while error is None.
struct Num
{
    double value = 0;
    ErrorCode error = ErrorCode::None;
};

// The one conversion to a number that operators and functions share. An empty cell is 0, a logical
// gives its stored number, an error keeps its code, and a text that cannot be read gives Value.
Num toNumber(const Value& v)
{
    switch (v.kind) {
    case ValueKind::Empty:
        return {0};
    case ValueKind::Number:
    case ValueKind::Bool:
        // No infinity or NaN is let into a cell; one that got past that is no number to
        // count with, and every function taking a number is spared it here.
        if (!std::isfinite(v.number))
            return {0, ErrorCode::Num};
        return {v.number};
    case ValueKind::Text: {
        // "inf" and "nan" read as numbers by the C library: they are texts here.
        bool ok = false;
        const double d = v.text.trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return {d};
        double local = 0;
        if (NumberFormat::parseLocal(v.text, local) && std::isfinite(local))
            return {local};
        return {0, ErrorCode::Value};
    }
    case ValueKind::Error:
        return {0, v.error};
    }
    return {0, ErrorCode::Value};
}

// An empty cell and an error both give an empty text here, so callers test for errors first.
QString toText(const Value& v)
{
    switch (v.kind) {
    case ValueKind::Number:
        return NumberFormat::plain(v.number);
    case ValueKind::Text:
        return v.text;
    case ValueKind::Bool:
        return v.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    default:
        return {};
    }
}

// Logical value of v; nullopt with the error set when it has none.
std::optional<bool> toBool(const Value& v, ErrorCode& error)
{
    switch (v.kind) {
    case ValueKind::Empty:
        return false;
    case ValueKind::Number:
    case ValueKind::Bool:
        return v.number != 0;
    case ValueKind::Text:
        // Only these two words have a logical value. A text such as "1" is a Value error, although
        // toNumber() would read it.
        if (v.text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
            return true;
        if (v.text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
            return false;
        error = ErrorCode::Value;
        return std::nullopt;
    case ValueKind::Error:
        error = v.error;
        return std::nullopt;
    }
    return std::nullopt;
}

// Rounds at 15 significant digits first, so 2.675 rounds to 2.68 as the user expects.
double decimalRound(double x, int digits, int mode /*0 nearest, 1 up, -1 down*/)
{
    // ROUND(1.005,2): 1.005 * 100 is 100.49999999999999 in binary. Printed with 15 digits it
    // becomes 100.5, which rounds to 101 and gives 1.01. Negative digits work the same way: with
    // -2, 1234 becomes 12.34, then 12, then 1200.
    const double f = std::pow(10.0, digits);
    double y = QString::number(x * f, 'g', 15).toDouble();
    double r;
    // std::round takes halves away from zero. Mode 1 goes away from zero on both sides, so -2.1
    // becomes -3 at 0 digits, and mode -1 cuts toward zero.
    if (mode == 0)
        r = std::round(y);
    else if (mode > 0)
        r = y < 0 ? -std::ceil(-y) : std::ceil(y);
    else
        r = std::trunc(y);
    // When x * f overflows, the result is not finite; callers test for that and keep x.
    return r / f;
}

// A count or a digit position from a number: cut to whole units and kept in range, so
// that ROUND(1,1E10) or LEFT(A1,1E10) is an ordinary case and no undefined conversion.
int wholeArg(double d, int lo, int hi)
{
    // NaN fails both comparisons below and would reach int(t), where the conversion is undefined,
    // so it is caught first.
    if (std::isnan(d))
        return lo;
    const double t = std::trunc(d);
    return t <= lo ? lo : (t >= hi ? hi : int(t));
}

// An index or a code from a number, cut to whole units. One that no int holds (1E+30,
// -1E+30, 2^31) stays beyond every range on its own side, so it fails as a small
// out-of-range index does instead of converting undefined.
int wholeIndex(double d)
{
    return wholeArg(d, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

// The gate for computed results: an overflow as in 10^400, or the NaN of (-8)^0.5, becomes a Num
// error and does not get into a cell.
Value numberResult(double d)
{
    if (!std::isfinite(d))
        return Value::err(ErrorCode::Num);
    return Value::num(d);
}

// Texts compare in Hungarian alphabetical order, without regard to case.
int compareText(const QString& a, const QString& b)
{
    // Built on first use and kept, one collator for each thread, so threads do not share it and a
    // comparison does not pay for setting it up.
    static thread_local const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Hungarian, QLocale::Hungary));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    const int r = collator.compare(a, b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Numbers are equal when they agree in 15 significant digits, as spreadsheets hold them:
// 0.1+0.2 is 0.3.
int compareNumbers(double a, double b)
{
    // Also settles 0 against -0, which would print differently below.
    if (a == b)
        return 0;
    const double scale = std::max(std::fabs(a), std::fabs(b));
    // A cheap filter in front of the printing. Values that print alike at 15 digits lie about this
    // close together, so the two snprintf calls run only for near neighbours. 0.1+0.2 and 0.3
    // differ by about 5.6e-17, pass the filter and both print as 3.00000000000000e-01.
    if (std::fabs(a - b) < scale * 1e-14) {
        char x[40], y[40];
        std::snprintf(x, sizeof x, "%.14e", a);
        std::snprintf(y, sizeof y, "%.14e", b);
        if (std::strcmp(x, y) == 0)
            return 0;
    }
    return a < b ? -1 : 1;
}

// Spreadsheet ordering for comparisons: numbers < texts < logicals; an empty cell
// is 0 against a number and "" against a text.
int compareValues(const Value& a, const Value& b)
{
    // Everything but texts and logicals ranks 0. binary() has turned errors away before it
    // compares.
    auto rank = [](const Value& v) {
        switch (v.kind) {
        case ValueKind::Text: return 1;
        case ValueKind::Bool: return 2;
        default: return 0;
        }
    };
    Value x = a, y = b;
    // An empty side takes on the kind of the other, so the ranks below agree; against a logical it
    // is FALSE. When both are empty, x becomes 0 first and y then follows it, which makes them
    // equal.
    if (x.isEmpty())
        x = y.kind == ValueKind::Text ? Value::str(QString()) : (y.kind == ValueKind::Bool ? Value::boolean(false) : Value::num(0));
    if (y.isEmpty())
        y = x.kind == ValueKind::Text ? Value::str(QString()) : (x.kind == ValueKind::Bool ? Value::boolean(false) : Value::num(0));
    if (rank(x) != rank(y))
        return rank(x) < rank(y) ? -1 : 1;
    if (x.kind == ValueKind::Text)
        return compareText(x.text, y.text);
    if (x.kind == ValueKind::Bool)
        return x.number < y.number ? -1 : (x.number > y.number ? 1 : 0);
    return compareNumbers(x.number, y.number);
}

// Strips any number of outer brackets without copying. The returned reference points into n and
// lives no longer than it.
const FormulaNode& unparen(const FormulaNode& n)
{
    const FormulaNode* p = &n;
    while (p->kind == FormulaNode::Paren && !p->args.empty())
        p = &p->args[0];
    return *p;
}

// An argument left out, as in IF(A1,,2), stands in the tree as a name without text. evaluate()
// gives it an empty value.
bool isOmitted(const FormulaNode& n)
{
    return n.kind == FormulaNode::Name && n.text.isEmpty();
}

} // namespace

// 0 stands for a sheet that was not found. Callers turn it into a Ref error before they use the
// number to fetch a sheet.
int Evaluator::targetSheet(const FormulaNode& ref) const
{
    return ref.sheet.isEmpty() ? m_sheet : m_book.sheetIndex(ref.sheet);
}

// A cell that is not stored reads as an empty value. sheet must be a number that targetSheet()
// found, not 0.
Value Evaluator::cellValue(int sheet, int row, int col) const
{
    const Cell* c = m_book.sheet(sheet).find(row, col);
    return c ? c->value : Value();
}

// Hands f the values of one argument, with a flag that says whether they come from cells. f
// returns false to stop the walk of this argument; going on to the next argument is the caller's
// decision. Only stored cells are visited, so a whole column costs no more than what is filled in
// it. A missing sheet reaches f as a single Ref error.
template <typename F>
void Evaluator::eachValue(const FormulaNode& node, F&& f)
{
    const FormulaNode& arg = unparen(node); // "SUM((A1:A5))" is a range too
    if (arg.kind == FormulaNode::Ref || arg.kind == FormulaNode::Range) {
        const int s = targetSheet(arg);
        if (s == 0) {
            f(Value::err(ErrorCode::Ref), true);
            return;
        }
        const Sheet& sh = m_book.sheet(s);
        const RefPoint& a = arg.a;
        const RefPoint& b = arg.kind == FormulaNode::Range ? arg.b : arg.a;
        // Keys run row by row, so the block is one stretch of the map with cells of other columns
        // mixed in. This needs a to be the top left corner and b the bottom right one.
        auto it = sh.cells.lower_bound(CellRef::key(a.row, a.col));
        const quint64 last = CellRef::key(b.row, b.col);
        while (it != sh.cells.end() && it->first <= last) {
            const int row = CellRef::rowOf(it->first);
            const int col = CellRef::colOf(it->first);
            // Foreign columns are jumped over with a new search: in B2:C9, a cell in A3 leads on
            // to B3, and one in D3 leads on to B4.
            if (col < a.col) {
                it = sh.cells.lower_bound(CellRef::key(row, a.col));
                continue;
            }
            if (col > b.col) {
                it = sh.cells.lower_bound(CellRef::key(row + 1, a.col));
                continue;
            }
            if (!f(it->second.value, true))
                return;
            ++it;
        }
        return;
    }
    // Anything else is computed to one value. The flag false lets a function treat it as written
    // by the user: SUM("5") is 5, while a cell holding the text "5" is left out.
    f(evaluate(arg), false);
}

Value Evaluator::evaluate(const FormulaNode& n)
{
    // The first call of a formula comes from outside and sets the outermost node, without its
    // brackets; the calls for inner nodes find it set. binary() needs it to know the last step of
    // the formula. evaluate() does not clear it again.
    if (!m_top)
        m_top = &unparen(n);
    switch (n.kind) {
    case FormulaNode::Number:
        return Value::num(n.number);
    case FormulaNode::Text:
        return Value::str(n.text);
    case FormulaNode::Bool:
        return Value::boolean(n.boolean);
    case FormulaNode::Error:
        return Value::err(n.error);
    case FormulaNode::Name:
        // Names are not looked up: one with text is a Name error, and one without text is an
        // omitted argument.
        return n.text.isEmpty() ? Value() : Value::err(ErrorCode::Name);
    case FormulaNode::Ref: {
        const int s = targetSheet(n);
        if (s == 0)
            return Value::err(ErrorCode::Ref);
        return cellValue(s, n.a.row, n.a.col);
    }
    case FormulaNode::Range: {
        // A range used as one value: the cell in the formula's own row or column.
        const int s = targetSheet(n);
        if (s == 0)
            return Value::err(ErrorCode::Ref);
        // =A1:A10 placed in C4 gives A4; placed in C12 it has no cell in its own row and ends as a
        // Value error. A block with several rows and several columns ends there too.
        if (n.a.col == n.b.col && m_row >= n.a.row && m_row <= n.b.row)
            return cellValue(s, m_row, n.a.col);
        if (n.a.row == n.b.row && m_col >= n.a.col && m_col <= n.b.col)
            return cellValue(s, n.a.row, m_col);
        return Value::err(ErrorCode::Value);
    }
    case FormulaNode::Paren:
        return evaluate(n.args[0]);
    case FormulaNode::Verbatim:
        // A Verbatim node has no value; computes() tells a caller so beforehand.
        return Value::err(ErrorCode::Name);
    case FormulaNode::Unary: {
        // The sign converts its operand like any arithmetic does, so +"5" is the number 5.
        const Num x = toNumber(evaluate(n.args[0]));
        if (x.error != ErrorCode::None)
            return Value::err(x.error);
        return Value::num(n.text == QLatin1String("-") ? -x.value : x.value);
    }
    case FormulaNode::Percent: {
        const Num x = toNumber(evaluate(n.args[0]));
        if (x.error != ErrorCode::None)
            return Value::err(x.error);
        return Value::num(x.value / 100);
    }
    case FormulaNode::Binary:
        return binary(n);
    case FormulaNode::Call:
        return call(n);
    }
    return Value::err(ErrorCode::Value);
}

// The left side comes first, and its error ends the work before the right side is computed. Of two
// errors the left one is therefore shown.
Value Evaluator::binary(const FormulaNode& n)
{
    const Value l = evaluate(n.args[0]);
    if (l.isError())
        return l;
    const Value r = evaluate(n.args[1]);
    if (r.isError())
        return r;
    const QString& op = n.text;
    // Joining goes through toText(): a logical joins as TRUE or FALSE and an empty cell adds
    // nothing.
    if (op == QLatin1String("&"))
        return Value::str(toText(l) + toText(r));
    if (op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("<")
        || op == QLatin1String(">") || op == QLatin1String("<=") || op == QLatin1String(">=")) {
        // Comparing does not convert between kinds: "5"=5 is FALSE, because a text ranks above a
        // number whatever it says.
        const int c = compareValues(l, r);
        bool res = false;
        if (op == QLatin1String("=")) res = c == 0;
        else if (op == QLatin1String("<>")) res = c != 0;
        else if (op == QLatin1String("<")) res = c < 0;
        else if (op == QLatin1String(">")) res = c > 0;
        else if (op == QLatin1String("<=")) res = c <= 0;
        else res = c >= 0;
        return Value::boolean(res);
    }
    // Arithmetic does convert, so "5"+1 is 6 and an empty cell counts as 0.
    const Num a = toNumber(l);
    if (a.error != ErrorCode::None)
        return Value::err(a.error);
    const Num b = toNumber(r);
    if (b.error != ErrorCode::None)
        return Value::err(b.error);
    if (op == QLatin1String("+") || op == QLatin1String("-")) {
        // In 1.1+2.2-3.3 the first sum is 3.3000000000000003, and taking away 3.3 leaves about
        // 4.4e-16. The limit is 3.3 * 1e-15, so r becomes 0. In (1.1+2.2-3.3)*1 the outermost node
        // is the product, and the small rest stays.
        double r = op == QLatin1String("+") ? a.value + b.value : a.value - b.value;
        // The formula's last addition or subtraction: what is left within rounding noise
        // of the operands is zero, so 1.1+2.2-3.3 shows 0 as spreadsheets show it.
        if (&n == m_top && r != 0 && std::fabs(r) < std::max(std::fabs(a.value), std::fabs(b.value)) * 1e-15)
            r = 0;
        return numberResult(r);
    }
    if (op == QLatin1String("*")) return numberResult(a.value * b.value);
    if (op == QLatin1String("/")) {
        // Tested before the division, which would give an infinity and so a Num error. A blank
        // divisor converts to 0 and ends here as well.
        if (b.value == 0)
            return Value::err(ErrorCode::Div0);
        return numberResult(a.value / b.value);
    }
    if (op == QLatin1String("^")) return numberResult(std::pow(a.value, b.value));
    return Value::err(ErrorCode::Value);
}

// Both halves of the function table return an argument's error as the result.
#define TRY(expr)                                                                              \
    do {                                                                                       \
        const ErrorCode e_ = (expr);                                                           \
        if (e_ != ErrorCode::None)                                                             \
            return Value::err(e_);                                                             \
    } while (0)

// Tests the name against one function after the other, exactly as written in capitals. Arguments
// are not computed in advance: each branch evaluates those it needs, which is what lets IF and
// IFERROR leave an argument alone.
Value Evaluator::call(const FormulaNode& n)
{
    const QString& f = n.text;
    const auto& args = n.args;
    const int argc = int(args.size());
    auto arity = [&](int lo, int hi) { return argc >= lo && argc <= hi; };

    // Numbers of all arguments: cells of references give only their numbers; a value
    // written as an argument must convert. The first error wins.
    auto numbers = [&](std::vector<double>& out) -> ErrorCode {
        // The callback can stop only the walk through its own argument. err carries the error out,
        // and the test behind eachValue() then ends the loop over the arguments.
        ErrorCode err = ErrorCode::None;
        for (const auto& a : args) {
            eachValue(a, [&](const Value& v, bool fromRef) {
                if (v.isError()) {
                    err = v.error;
                    return false;
                }
                if (fromRef) {
                    // Texts, logicals and blanks in cells are passed over: a cell with TRUE adds
                    // nothing to a SUM, while SUM(TRUE) is 1.
                    if (v.kind == ValueKind::Number)
                        out.push_back(v.number);
                    return true;
                }
                if (v.isEmpty()) { // an omitted argument counts as 0
                    out.push_back(0);
                    return true;
                }
                const Num x = toNumber(v);
                if (x.error != ErrorCode::None) {
                    err = x.error;
                    return false;
                }
                out.push_back(x.value);
                return true;
            });
            if (err != ErrorCode::None)
                return err;
        }
        return err;
    };
    // num and text read argument i as one value, so a range goes through the own-row rule of
    // evaluate(). They do not check i: the branch must have tested the number of arguments before.
    auto num = [&](int i, double& out) -> ErrorCode {
        const Num x = toNumber(evaluate(args[size_t(i)]));
        out = x.value;
        return x.error;
    };
    auto text = [&](int i, QString& out) -> ErrorCode {
        const Value v = evaluate(args[size_t(i)]);
        if (v.isError())
            return v.error;
        out = toText(v);
        return ErrorCode::None;
    };

    if (f == QLatin1String("SUM") || f == QLatin1String("MIN") || f == QLatin1String("MAX")
        || f == QLatin1String("AVERAGE")) {
        std::vector<double> xs;
        TRY(numbers(xs));
        if (f == QLatin1String("SUM")) {
            double s = 0;
            for (double x : xs)
                s += x;
            return numberResult(s);
        }
        // Without any number an average would divide by 0, while MIN and MAX give 0. From here on
        // xs[0] exists.
        if (xs.empty())
            return f == QLatin1String("AVERAGE") ? Value::err(ErrorCode::Div0) : Value::num(0);
        double r = xs[0], s = 0;
        for (double x : xs) {
            s += x;
            if (f == QLatin1String("MIN")) r = qMin(r, x);
            if (f == QLatin1String("MAX")) r = qMax(r, x);
        }
        return f == QLatin1String("AVERAGE") ? numberResult(s / double(xs.size())) : Value::num(r);
    }
    if (f == QLatin1String("COUNT") || f == QLatin1String("COUNTA")) {
        // Neither function passes errors on. COUNT leaves an error cell out, and COUNTA counts it
        // as content. A written argument counts for COUNTA in any case, and for COUNT when it
        // converts, so COUNT("5") is 1 but a cell with the text "5" is not counted.
        const bool any = f == QLatin1String("COUNTA");
        double count = 0;
        for (const auto& a : args)
            eachValue(a, [&](const Value& v, bool fromRef) {
                if (any ? (!fromRef || !v.isEmpty())
                        : (v.kind == ValueKind::Number
                           || (!fromRef && v.kind != ValueKind::Error && toNumber(v).error == ErrorCode::None)))
                    ++count;
                return true;
            });
        return Value::num(count);
    }
    if (f == QLatin1String("IF")) {
        if (!arity(1, 3))
            return Value::err(ErrorCode::Value);
        ErrorCode e = ErrorCode::None;
        // Only the branch taken is evaluated afterwards, so IF(B1=0,0,A1/B1) does not run into the
        // division by zero.
        const auto cond = toBool(evaluate(args[0]), e);
        if (!cond)
            return Value::err(e);
        // A branch left empty between separators gives 0, and one missing at the end gives the
        // condition itself: IF(TRUE,,5) is 0, IF(1>2,5) is FALSE.
        if (*cond)
            return argc >= 2 ? (args[1].kind == FormulaNode::Name && args[1].text.isEmpty() ? Value::num(0) : evaluate(args[1])) : Value::boolean(true);
        return argc >= 3 ? (args[2].kind == FormulaNode::Name && args[2].text.isEmpty() ? Value::num(0) : evaluate(args[2])) : Value::boolean(false);
    }
    if (f == QLatin1String("AND") || f == QLatin1String("OR")) {
        const bool isAnd = f == QLatin1String("AND");
        // result starts with the value that changes nothing, TRUE for AND and FALSE for OR. The
        // arguments are read on even when the outcome is settled, so a later error still becomes
        // the result.
        bool result = isAnd, seen = false;
        ErrorCode err = ErrorCode::None;
        for (const auto& a : args) {
            eachValue(a, [&](const Value& v, bool fromRef) {
                if (v.isError()) {
                    err = v.error;
                    return false;
                }
                // Texts and blanks in cells are ignored, while a written text must be TRUE or
                // FALSE. If nothing at all counted, seen stays false and the result is a Value
                // error.
                if (fromRef && (v.kind == ValueKind::Text || v.isEmpty()))
                    return true;
                ErrorCode e = ErrorCode::None;
                const auto b = toBool(v, e);
                if (!b) {
                    err = e;
                    return false;
                }
                seen = true;
                result = isAnd ? (result && *b) : (result || *b);
                return true;
            });
            if (err != ErrorCode::None)
                return Value::err(err);
        }
        if (!seen)
            return Value::err(ErrorCode::Value);
        return Value::boolean(result);
    }
    if (f == QLatin1String("NOT")) {
        if (!arity(1, 1))
            return Value::err(ErrorCode::Value);
        ErrorCode e = ErrorCode::None;
        const auto b = toBool(evaluate(args[0]), e);
        return b ? Value::boolean(!*b) : Value::err(e);
    }
    if (f == QLatin1String("ROUND") || f == QLatin1String("ROUNDUP") || f == QLatin1String("ROUNDDOWN")) {
        if (!arity(1, 2))
            return Value::err(ErrorCode::Value);
        double x = 0, d = 0;
        TRY(num(0, x));
        if (argc == 2)
            TRY(num(1, d));
        const int mode = f == QLatin1String("ROUND") ? 0 : (f == QLatin1String("ROUNDUP") ? 1 : -1);
        // The digits are held within 300 either way so that the power of ten in decimalRound()
        // neither overflows nor becomes 0. Without a second argument d is still 0.
        const double r = decimalRound(x, wholeArg(d, -300, 300), mode);
        // A number too large to scale by the digits has none to round there.
        return std::isfinite(r) ? Value::num(r) : Value::num(x);
    }
    if (f == QLatin1String("TRUNC")) {
        if (!arity(1, 2))
            return Value::err(ErrorCode::Value);
        double x = 0, d = 0;
        TRY(num(0, x));
        if (argc == 2)
            TRY(num(1, d));
        const double r = decimalRound(x, wholeArg(d, -300, 300), -1);
        // As with ROUND, a number that cannot be scaled comes back unchanged.
        return std::isfinite(r) ? Value::num(r) : Value::num(x);
    }
    if (f == QLatin1String("ABS") || f == QLatin1String("INT") || f == QLatin1String("SQRT")) {
        if (!arity(1, 1))
            return Value::err(ErrorCode::Value);
        double x = 0;
        TRY(num(0, x));
        if (f == QLatin1String("ABS")) return Value::num(std::fabs(x));
        // floor goes down on both sides of zero: INT(-2.5) is -3, where TRUNC(-2.5) is -2.
        if (f == QLatin1String("INT")) return Value::num(std::floor(x));
        if (x < 0)
            return Value::err(ErrorCode::Num);
        return Value::num(std::sqrt(x));
    }
    if (f == QLatin1String("MOD") || f == QLatin1String("POWER")) {
        if (!arity(2, 2))
            return Value::err(ErrorCode::Value);
        double a = 0, b = 0;
        TRY(num(0, a));
        TRY(num(1, b));
        if (f == QLatin1String("POWER"))
            return numberResult(std::pow(a, b));
        if (b == 0)
            return Value::err(ErrorCode::Div0);
        // The result takes the sign of the divisor: MOD(-7,3) is -7 - 3 * floor(-2.33), that is -7
        // + 9 = 2.
        return numberResult(a - b * std::floor(a / b));
    }
    if (f == QLatin1String("ROW") || f == QLatin1String("COLUMN")) {
        const bool row = f == QLatin1String("ROW");
        if (argc == 0)
            return Value::num(row ? m_row : m_col);
        // Works on the node and not on its value: the cells are not read, and a range gives its
        // first row or column.
        const FormulaNode& a = unparen(args[0]);
        if (a.kind != FormulaNode::Ref && a.kind != FormulaNode::Range)
            return a.kind == FormulaNode::Error ? Value::err(a.error) : Value::err(ErrorCode::Value);
        if (targetSheet(a) == 0)
            return Value::err(ErrorCode::Ref);
        return Value::num(row ? a.a.row : a.a.col);
    }
    if (f == QLatin1String("ISERROR") || f == QLatin1String("ISBLANK") || f == QLatin1String("ISNUMBER")
        || f == QLatin1String("ISTEXT")) {
        if (!arity(1, 1))
            return Value::err(ErrorCode::Value);
        // Here an error is the thing asked about, so it is examined and not returned.
        const Value v = evaluate(args[0]);
        if (f == QLatin1String("ISERROR")) return Value::boolean(v.isError());
        if (f == QLatin1String("ISBLANK")) return Value::boolean(v.isEmpty());
        if (f == QLatin1String("ISNUMBER")) return Value::boolean(v.kind == ValueKind::Number);
        return Value::boolean(v.kind == ValueKind::Text);
    }
    if (f == QLatin1String("IFERROR")) {
        if (!arity(2, 2))
            return Value::err(ErrorCode::Value);
        const Value v = evaluate(args[0]);
        // The second argument is computed only when the first failed. An error in it becomes the
        // result.
        return v.isError() ? evaluate(args[1]) : v;
    }
    if (f == QLatin1String("CONCATENATE")) {
        QString out;
        for (int i = 0; i < argc; ++i) {
            QString t;
            TRY(text(i, t));
            out += t;
        }
        return Value::str(out);
    }
    if (f == QLatin1String("LEN") || f == QLatin1String("TRIM") || f == QLatin1String("UPPER")
        || f == QLatin1String("LOWER")) {
        if (!arity(1, 1))
            return Value::err(ErrorCode::Value);
        QString t;
        TRY(text(0, t));
        // Counts UTF-16 units, so a character outside the basic plane counts as 2.
        if (f == QLatin1String("LEN")) return Value::num(t.size());
        if (f == QLatin1String("UPPER")) return Value::str(t.toUpper());
        if (f == QLatin1String("LOWER")) return Value::str(t.toLower());
        // simplified() cuts the ends and turns each inner run of white space, tabs and line breaks
        // included, into one blank.
        return Value::str(t.simplified());
    }
    if (f == QLatin1String("LEFT") || f == QLatin1String("RIGHT")) {
        if (!arity(1, 2))
            return Value::err(ErrorCode::Value);
        QString t;
        double k = 1;
        TRY(text(0, t));
        if (argc == 2)
            TRY(num(1, k));
        // Must come before wholeArg(), which would lift a negative count to 0. A count past the
        // end simply takes the whole text.
        if (k < 0)
            return Value::err(ErrorCode::Value);
        const int count = wholeArg(k, 0, int(t.size()));
        return Value::str(f == QLatin1String("LEFT") ? t.left(count) : t.right(count));
    }
    if (f == QLatin1String("MID")) {
        if (!arity(3, 3))
            return Value::err(ErrorCode::Value);
        QString t;
        double start = 0, k = 0;
        TRY(text(0, t));
        TRY(num(1, start));
        TRY(num(2, k));
        if (start < 1 || k < 0)
            return Value::err(ErrorCode::Value);
        // from may equal the length: in MID("abc",10,2) start is cut to 4, so from is 3, the count
        // is cut to 0, and the result is empty.
        const int from = wholeArg(start, 1, int(t.size()) + 1) - 1;
        return Value::str(t.mid(from, wholeArg(k, 0, int(t.size()) - from)));
    }
    // An unknown name passes through callMore() as well and ends there as a Name error.
    return callMore(n);
}

// ---------------------------------------------------------------- more functions

namespace {

// One date for the whole program. It is invalid until setToday() is called, and TODAY then takes
// the system's date.
QDate g_today;

// The names that call() and callMore() answer to. A function added to either must be entered here
// too, otherwise computes() rejects formulas that use it.
const QStringList& knownFunctions()
{
    static const QStringList names = {
        "SUM", "MIN", "MAX", "AVERAGE", "COUNT", "COUNTA", "IF", "AND", "OR", "NOT", "ROUND",
        "ROUNDUP", "ROUNDDOWN", "TRUNC", "ABS", "INT", "SQRT", "MOD", "POWER", "ROW", "COLUMN",
        "ISERROR", "ISBLANK", "ISNUMBER", "ISTEXT", "IFERROR", "CONCATENATE", "LEN", "TRIM",
        "UPPER", "LOWER", "LEFT", "RIGHT", "MID", "TRUE", "FALSE", "SUMIF", "SUMIFS", "COUNTIF",
        "COUNTIFS", "AVERAGEIF", "SUMPRODUCT", "PRODUCT", "SUBTOTAL", "MEDIAN", "LARGE", "SMALL",
        "COUNTBLANK", "VLOOKUP", "HLOOKUP", "INDEX", "MATCH", "CHOOSE", "DATE", "YEAR", "MONTH",
        "DAY", "TODAY", "EOMONTH", "EDATE", "TEXT", "VALUE", "FIND", "SEARCH", "SUBSTITUTE",
        "REPT", "EXACT", "CHAR", "N", "ISNA", "NA", "SIGN", "MROUND", "CEILING", "FLOOR",
    };
    return names;
}

// A block of cells an argument names.
struct Area
{
    // Stays 0 until area() has found the sheet. The corners are inclusive, hence the "+ 1" in
    // rows() and cols().
    int sheet = 0;
    int row1 = 0, col1 = 0, row2 = 0, col2 = 0;
    int rows() const { return row2 - row1 + 1; }
    int cols() const { return col2 - col1 + 1; }
    // A double, because a whole sheet has 1048576 * 16384 cells, over 17 billion, which an int
    // does not hold.
    double size() const { return double(rows()) * double(cols()); }
};

// A criterion of SUMIF and COUNTIF: "<>0", ">=100", "Kft*", 5, "".
struct Criterion
{
    enum Op { Eq, Ne, Lt, Le, Gt, Ge } op = Eq;
    ValueKind kind = ValueKind::Empty; // of what it compares with
    double number = 0;
    QString text;
    ErrorCode error = ErrorCode::None;
    // Left without a pattern otherwise; matches() takes that as the sign to compare by alphabet.
    QRegularExpression pattern;        // a text with wildcards, for Eq and Ne

    // Tells whether a cell that is not stored meets the criterion, so COUNTIF can count such cells
    // without visiting them. "<>5" accepts a blank, since a blank is not 5; "=5" and ">=0" do not.
    bool matchesEmpty() const
    {
        if (kind == ValueKind::Empty)
            return op == Eq;
        return op == Ne;
    }
};

// "*" any run, "?" one character, "~" makes the next one plain.
QRegularExpression wildcardPattern(const QString& text)
{
    // "K?t*" becomes K.t.* and "a~*" becomes a\*. A "~" at the very end has nothing to make plain
    // and stands for itself.
    QString re;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == '~' && i + 1 < text.size())
            re += QRegularExpression::escape(QString(text[++i]));
        else if (c == '*')
            re += QLatin1String(".*");
        else if (c == '?')
            re += '.';
        else
            re += QRegularExpression::escape(QString(c));
    }
    // The whole text must fit: "Kft*" accepts "Kft. 1" but not "A Kft".
    return QRegularExpression(QRegularExpression::anchoredPattern(re),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption
                                  | QRegularExpression::UseUnicodePropertiesOption);
}

// "~" counts as well, because a text with an escaped sign must go through the pattern to lose its
// "~".
bool hasWildcards(const QString& t)
{
    return t.contains('*') || t.contains('?') || t.contains('~');
}

// Splits a criterion into an operator and what to compare with. A value that is no text compares
// for equality as it is. A text loses its operator first, and the rest is then tried as nothing,
// number, logical, error and finally text: ">=100" gives Ge with 100, and "100" gives Eq with 100.
Criterion makeCriterion(const Value& v)
{
    Criterion c;
    switch (v.kind) {
    case ValueKind::Empty:
        c.kind = ValueKind::Number; // an empty criterion cell is 0
        return c;
    case ValueKind::Number:
    case ValueKind::Bool:
        c.kind = v.kind;
        c.number = v.number;
        return c;
    case ValueKind::Error:
        c.kind = ValueKind::Error;
        c.error = v.error;
        return c;
    case ValueKind::Text:
        break;
    }
    QString t = v.text;
    // The operators of two characters stand in front. Otherwise "<>0" would be read as "<" with
    // the text ">0".
    static const struct { const char* text; Criterion::Op op; } ops[] = {
        {"<>", Criterion::Ne}, {"<=", Criterion::Le}, {">=", Criterion::Ge},
        {"=", Criterion::Eq},  {"<", Criterion::Lt},  {">", Criterion::Gt},
    };
    for (const auto& o : ops)
        if (t.startsWith(QLatin1String(o.text))) {
            c.op = o.op;
            t = t.mid(int(qstrlen(o.text)));
            break;
        }
    // "", "=" and "<>" arrive here: with nothing left to compare, the criterion asks about blanks.
    if (t.isEmpty()) {
        c.kind = ValueKind::Empty;
        return c;
    }
    // Using toNumber() makes criteria accept the same spellings of a number as the arithmetic, the
    // local one included.
    const Num n = toNumber(Value::str(t));
    if (n.error == ErrorCode::None) {
        c.kind = ValueKind::Number;
        c.number = n.value;
        return c;
    }
    if (t.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
        c.kind = ValueKind::Bool;
        c.number = t.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ? 1 : 0;
        return c;
    }
    if (const ErrorCode e = errorFromText(t); e != ErrorCode::None) {
        c.kind = ValueKind::Error;
        c.error = e;
        return c;
    }
    c.kind = ValueKind::Text;
    c.text = t;
    // With "<" or ">" a wildcard is an ordinary character in an alphabetical comparison.
    if ((c.op == Criterion::Eq || c.op == Criterion::Ne) && hasWildcards(t))
        c.pattern = wildcardPattern(t);
    return c;
}

// Tests one value against a criterion, case by case after the criterion's kind. Comparisons
// deliver -1, 0 or 1, and order() turns that into the operator's answer.
bool matches(const Criterion& c, const Value& v)
{
    auto order = [&](int cmp) {
        switch (c.op) {
        case Criterion::Eq: return cmp == 0;
        case Criterion::Ne: return cmp != 0;
        case Criterion::Lt: return cmp < 0;
        case Criterion::Le: return cmp <= 0;
        case Criterion::Gt: return cmp > 0;
        case Criterion::Ge: return cmp >= 0;
        }
        return false;
    };
    // The answer for a value of another kind than the criterion's. It is neither equal nor less
    // nor greater, so only "<>" accepts it: "<>5" takes in texts and blanks, ">5" does not.
    const bool negative = c.op == Criterion::Ne;
    switch (c.kind) {
    case ValueKind::Empty: // "=" and "" match blanks, "<>" anything else
        return negative ? !(v.isEmpty() || (v.kind == ValueKind::Text && v.text.isEmpty()))
                        : (v.isEmpty() || (v.kind == ValueKind::Text && v.text.isEmpty()));
    case ValueKind::Number: {
        // A text counts as a number only for "=" and "<>". The text "7" therefore meets "=7" but
        // not ">5".
        double x = 0;
        if (v.kind == ValueKind::Number)
            x = v.number;
        else if (v.kind == ValueKind::Text && (c.op == Criterion::Eq || c.op == Criterion::Ne)
                 && toNumber(v).error == ErrorCode::None && !v.text.trimmed().isEmpty())
            x = toNumber(v).value; // COUNTIF(A:A,1) counts the text "1" too
        else
            return negative;
        return order(compareNumbers(x, c.number));
    }
    case ValueKind::Bool:
        if (v.kind != ValueKind::Bool)
            return negative;
        return order(v.number == c.number ? 0 : (v.number < c.number ? -1 : 1));
    case ValueKind::Error:
        if (v.kind != ValueKind::Error)
            return negative;
        return order(v.error == c.error ? 0 : 1);
    case ValueKind::Text:
        if (v.kind != ValueKind::Text)
            return negative;
        // A default-made pattern is valid but empty, so the second test is the one that tells a
        // wildcard criterion from a plain one.
        if (c.pattern.isValid() && !c.pattern.pattern().isEmpty())
            return c.pattern.match(v.text).hasMatch() != negative;
        return order(compareText(v.text, c.text));
    }
    return false;
}

// Equality of a lookup: texts without regard to case (wildcards in exact text lookups),
// numbers at 15 digits, and only values of one kind.
bool lookupEqual(const Value& want, const QRegularExpression& pattern, const Value& v)
{
    // Stricter than COUNTIF: looking up 1 does not find the text "1".
    if (want.kind != v.kind)
        return false;
    switch (want.kind) {
    case ValueKind::Number: return compareNumbers(want.number, v.number) == 0;
    case ValueKind::Bool: return want.number == v.number;
    case ValueKind::Text:
        return pattern.pattern().isEmpty() ? compareText(want.text, v.text) == 0
                                           : pattern.match(v.text).hasMatch();
    default: return false;
    }
}

// A format without é, ó or a double n is returned unchanged, because "h" would mean the hour in it
// and the month here. With one of them, each letter is translated: "éééé.hh.nn" becomes
// "yyyy.mm.dd" and "óó:pp" becomes "hh:mm".
QString hungarianDateCodes(const QString& fmt)
{
    // A format typed in a Hungarian spreadsheet: "éééé.hh.nn", "óó:pp".
    if (!fmt.contains(QChar(0x00E9), Qt::CaseInsensitive) && !fmt.contains(QChar(0x00F3), Qt::CaseInsensitive)
        && !fmt.contains(QLatin1String("nn"), Qt::CaseInsensitive))
        return fmt;
    QString out;
    bool quoted = false;
    for (const QChar c : fmt) {
        // Quoted text is copied untouched. The opening quote is copied by the branch below, the
        // closing one by the default case of the switch.
        if (c == '"')
            quoted = !quoted;
        if (quoted) {
            out += c;
            continue;
        }
        switch (c.toLower().unicode()) {
        case 0x00E9: out += 'y'; break; // é(v)
        case 'h': out += 'm'; break;    // h(ónap)
        case 'n': out += 'd'; break;    // n(ap)
        case 0x00F3: out += 'h'; break; // ó(ra)
        case 'p': out += 'm'; break;    // p(erc)
        default: out += c;
        }
    }
    return out;
}

} // namespace

bool Evaluator::knows(const QString& function)
{
    // The list is made into a set once, so checking many nodes does not search the list each time.
    static const QSet<QString> known(knownFunctions().cbegin(), knownFunctions().cend());
    return known.contains(function);
}

// Walks the tree without computing anything and answers false at the first node that evaluate()
// would turn into a Name error: an unknown function, a name with text or a Verbatim node. Omitted
// arguments are accepted.
bool Evaluator::computes(const FormulaNode& node)
{
    if (node.kind == FormulaNode::Call && !knows(node.text))
        return false;
    if ((node.kind == FormulaNode::Name && !node.text.isEmpty()) || node.kind == FormulaNode::Verbatim)
        return false;
    for (const auto& a : node.args)
        if (!computes(a))
            return false;
    return true;
}

// Holds TODAY at this date for evaluations to come; an invalid date brings back the system's.
void Evaluator::setToday(const QDate& date)
{
    g_today = date;
}

// Takes the names call() did not handle. Where a function works on cells, area() finds out which
// block is meant and cellsOf() walks what is stored in it. Cells that are not stored do not show
// up in that walk, so functions that count blanks derive them from the size of the area.
Value Evaluator::callMore(const FormulaNode& n)
{
    const QString& f = n.text;
    const auto& args = n.args;
    const int argc = int(args.size());
    auto arity = [&](int lo, int hi) { return argc >= lo && argc <= hi; };
    auto is = [&](const char* name) { return f == QLatin1String(name); };
    auto num = [&](int i, double& out) -> ErrorCode {
        if (isOmitted(args[size_t(i)])) {
            out = 0;
            return ErrorCode::None;
        }
        const Num x = toNumber(evaluate(args[size_t(i)]));
        out = x.value;
        return x.error;
    };
    auto text = [&](int i, QString& out) -> ErrorCode {
        const Value v = evaluate(args[size_t(i)]);
        if (v.isError())
            return v.error;
        out = toText(v);
        return ErrorCode::None;
    };
    // Takes the argument as a place and not as a value. A computed argument has no place and gives
    // Value, and a written error keeps its own code. A single cell becomes an area with equal
    // corners.
    auto area = [&](int i, Area& out) -> ErrorCode {
        const FormulaNode& a = unparen(args[size_t(i)]);
        if (a.kind != FormulaNode::Ref && a.kind != FormulaNode::Range)
            return a.kind == FormulaNode::Error ? a.error : ErrorCode::Value;
        out.sheet = targetSheet(a);
        if (out.sheet == 0)
            return ErrorCode::Ref;
        out.row1 = a.a.row, out.col1 = a.a.col;
        out.row2 = a.kind == FormulaNode::Range ? a.b.row : a.a.row;
        out.col2 = a.kind == FormulaNode::Range ? a.b.col : a.a.col;
        return ErrorCode::None;
    };
    // Every stored cell of the area, row by row: f(row, col, value).
    auto cellsOf = [&](const Area& ar, auto&& fn) {
        const Sheet& sh = m_book.sheet(ar.sheet);
        // Jumps over foreign columns in the way eachValue() does. fn cannot stop the walk, so
        // callbacks that meet an error note it in a variable outside.
        auto it = sh.cells.lower_bound(CellRef::key(ar.row1, ar.col1));
        const quint64 last = CellRef::key(ar.row2, ar.col2);
        while (it != sh.cells.end() && it->first <= last) {
            const int row = CellRef::rowOf(it->first), col = CellRef::colOf(it->first);
            if (col < ar.col1) {
                it = sh.cells.lower_bound(CellRef::key(row, ar.col1));
                continue;
            }
            if (col > ar.col2) {
                it = sh.cells.lower_bound(CellRef::key(row + 1, ar.col1));
                continue;
            }
            fn(row, col, it->second);
            ++it;
        }
    };
    // How far into the area cells are stored: lookups over "A:B" stop there.
    auto lastUsed = [&](const Area& ar, bool vertical) {
        // Counted from the start of the area. The result can exceed the area, so callers take the
        // smaller of it and the area's size; it can also be 0 or less when the area begins behind
        // the last used cell, and their loops then do not run.
        const Sheet& sh = m_book.sheet(ar.sheet);
        return vertical ? sh.lastRow() - ar.row1 + 1 : sh.lastCol() - ar.col1 + 1;
    };
    // Numbers of the arguments as statistics read them (see SUM); errors stop.
    auto numbersOf = [&](int from, std::vector<double>& out, bool skipHiddenAndSubtotals, bool subtotal) -> ErrorCode {
        // The two flags act separately: skipHiddenAndSubtotals leaves out hidden rows, and
        // subtotal leaves out cells that are subtotals themselves.
        ErrorCode err = ErrorCode::None;
        for (int i = from; i < argc && err == ErrorCode::None; ++i) {
            Area ar;
            const FormulaNode& a = unparen(args[size_t(i)]);
            // area() also fails when the sheet is missing. The walk is then skipped, and the test
            // after this block returns the Ref error.
            if ((a.kind == FormulaNode::Ref || a.kind == FormulaNode::Range) && area(i, ar) == ErrorCode::None) {
                const Sheet& sh = m_book.sheet(ar.sheet);
                // A cell counts as a subtotal only if SUBTOTAL is the outermost call of its
                // formula, brackets aside. A cell with =SUBTOTAL(9,A1:A3)+1 is added like any
                // other.
                cellsOf(ar, [&](int row, int, const Cell& c) {
                    if (err != ErrorCode::None)
                        return;
                    // SUBTOTAL leaves out the subtotals inside its ranges, and with
                    // 101-111 the hidden rows.
                    if (subtotal && c.formula && unparen(*c.formula).kind == FormulaNode::Call
                        && unparen(*c.formula).text == QLatin1String("SUBTOTAL"))
                        return;
                    if (skipHiddenAndSubtotals && sh.rowHeight(row) <= 0)
                        return;
                    if (c.value.isError())
                        err = c.value.error;
                    else if (c.value.kind == ValueKind::Number)
                        out.push_back(c.value.number);
                });
                continue;
            }
            if (a.kind == FormulaNode::Ref || a.kind == FormulaNode::Range)
                return ErrorCode::Ref;
            if (isOmitted(a)) {
                out.push_back(0);
                continue;
            }
            // A written argument must convert, unlike a cell, whose texts and logicals are passed
            // over above.
            const Value v = evaluate(a);
            if (v.isError())
                return v.error;
            const Num x = toNumber(v);
            if (x.error != ErrorCode::None)
                return x.error;
            out.push_back(x.value);
        }
        return err;
    };

    if (is("TRUE") || is("FALSE")) {
        if (argc != 0)
            return Value::err(ErrorCode::Value);
        return Value::boolean(is("TRUE"));
    }
    if (is("NA"))
        return argc == 0 ? Value::err(ErrorCode::NA) : Value::err(ErrorCode::Value);
    if (is("TODAY")) {
        if (argc != 0)
            return Value::err(ErrorCode::Value);
        const QDate d = g_today.isValid() ? g_today : QDate::currentDate();
        return Value::num(NumberFormat::dateSerial(d.year(), d.month(), d.day()));
    }

    // ---- conditional sums and counts
    if (is("SUMIF") || is("AVERAGEIF") || is("COUNTIF")) {
        const bool count = is("COUNTIF");
        if (count ? !arity(2, 2) : !arity(2, 3))
            return Value::err(ErrorCode::Value);
        Area range, sumRange;
        TRY(area(0, range));
        const Value cv = evaluate(args[1]);
        if (cv.isError())
            return cv;
        const Criterion crit = makeCriterion(cv);
        // Without a third argument the tested cells are summed themselves.
        sumRange = range;
        // Of the third argument only the top left corner counts: SUMIF(A1:A10,">0",C5) adds up
        // cells of C5:C14.
        if (argc == 3 && !isOmitted(args[2])) {
            TRY(area(2, sumRange));
            // Excel takes the sum range's corner and the criteria range's shape.
            sumRange.row2 = sumRange.row1 + range.rows() - 1;
            sumRange.col2 = sumRange.col1 + range.cols() - 1;
        }
        double sum = 0, hits = 0;
        // Only filled cells are tested one by one. The others are blank and are added in one step
        // if a blank meets the criterion: COUNTIF(A1:A10,"<>x") with three filled cells, none of
        // them "x", gives 3 + 7 = 10.
        if (count) {
            double stored = 0;
            cellsOf(range, [&](int, int, const Cell& c) {
                if (c.value.isEmpty())
                    return;
                ++stored;
                if (matches(crit, c.value))
                    ++hits;
            });
            if (crit.matchesEmpty())
                hits += range.size() - stored;
            return Value::num(hits);
        }
        ErrorCode err = ErrorCode::None;
        const Sheet& rs = m_book.sheet(range.sheet);
        // Walks the sum range and looks back to the criteria cell at the same offset, since a
        // place without a stored value has nothing to add. A criteria cell that is not stored is
        // tested as a blank.
        cellsOf(sumRange, [&](int row, int col, const Cell& c) {
            if (err != ErrorCode::None || c.value.kind == ValueKind::Empty)
                return;
            const Cell* k = rs.find(range.row1 + row - sumRange.row1, range.col1 + col - sumRange.col1);
            if (!matches(crit, k ? k->value : Value()))
                return;
            // The criterion comes first, so an error spoils the result only where the criterion is
            // met.
            if (c.value.isError())
                err = c.value.error;
            else if (c.value.kind == ValueKind::Number) {
                sum += c.value.number;
                // Only numbers are counted, so AVERAGEIF divides by exactly the cells it has
                // added.
                ++hits;
            }
        });
        TRY(err);
        if (is("SUMIF"))
            return numberResult(sum);
        return hits == 0 ? Value::err(ErrorCode::Div0) : numberResult(sum / hits);
    }
    if (is("SUMIFS") || is("COUNTIFS")) {
        const bool count = is("COUNTIFS");
        // SUMIFS has its sum range in front, so its pairs of range and criterion begin at argument
        // 1.
        const int first = count ? 0 : 1;
        // Demands at least one pair and no range without its criterion.
        if (argc < first + 2 || (argc - first) % 2 != 0)
            return Value::err(ErrorCode::Value);
        Area target;
        if (!count)
            TRY(area(0, target));
        std::vector<Area> ranges;
        std::vector<Criterion> crits;
        for (int i = first; i < argc; i += 2) {
            Area r;
            TRY(area(i, r));
            const Value cv = evaluate(args[size_t(i + 1)]);
            if (cv.isError())
                return cv;
            // The areas are read in step, by offset from their corners, and so must have one
            // shape. The sum range is held against the first of them after the loop.
            if (!ranges.empty() && (r.rows() != ranges[0].rows() || r.cols() != ranges[0].cols()))
                return Value::err(ErrorCode::Value);
            ranges.push_back(r);
            crits.push_back(makeCriterion(cv));
        }
        if (count)
            target = ranges[0];
        else if (target.rows() != ranges[0].rows() || target.cols() != ranges[0].cols())
            return Value::err(ErrorCode::Value);
        // dr and dc count from 0 at the corner of each range, and the ranges may lie on different
        // sheets. A cell that is not stored is tested as a blank.
        auto allMatch = [&](int dr, int dc) {
            for (size_t k = 0; k < ranges.size(); ++k) {
                const Cell* c = m_book.sheet(ranges[k].sheet).find(ranges[k].row1 + dr, ranges[k].col1 + dc);
                if (!matches(crits[k], c ? c->value : Value()))
                    return false;
            }
            return true;
        };
        // Decides how to count. A place that is blank in all criteria ranges can match only if
        // each criterion accepts a blank, and a walk over stored cells would miss it.
        bool everyMatchesEmpty = true;
        for (const auto& c : crits)
            everyMatchesEmpty = everyMatchesEmpty && c.matchesEmpty();
        double sum = 0, hits = 0;
        ErrorCode err = ErrorCode::None;
        if (count && everyMatchesEmpty) {
            // Blank rows count too: every position is looked at.
            for (int dr = 0; dr < target.rows(); ++dr)
                for (int dc = 0; dc < target.cols(); ++dc)
                    if (allMatch(dr, dc))
                        ++hits;
            return Value::num(hits);
        }
        // Otherwise only the positions where some criteria range holds a value can match
        // (for a sum: where the sum range holds a number).
        std::vector<quint64> positions;
        if (count) {
            for (const auto& r : ranges)
                cellsOf(r, [&](int row, int col, const Cell& c) {
                    // Places are kept as keys counted from 1 inside their own range, so places of
                    // different ranges compare: A5 in A2:A9 and C5 in C2:C9 both give key(4, 1).
                    if (!c.value.isEmpty())
                        positions.push_back(CellRef::key(row - r.row1 + 1, col - r.col1 + 1));
                });
            // A place filled in several ranges was entered several times and would be counted as
            // often.
            std::sort(positions.begin(), positions.end());
            positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        } else {
            cellsOf(target, [&](int row, int col, const Cell& c) {
                if (!c.value.isEmpty())
                    positions.push_back(CellRef::key(row - target.row1 + 1, col - target.col1 + 1));
            });
        }
        for (const quint64 p : positions) {
            const int dr = CellRef::rowOf(p) - 1, dc = CellRef::colOf(p) - 1;
            if (!allMatch(dr, dc))
                continue;
            if (count) {
                ++hits;
                continue;
            }
            const Value v = cellValue(target.sheet, target.row1 + dr, target.col1 + dc);
            // The criteria have been met by now, so errors elsewhere in the sum range do not
            // matter. The first one found is kept.
            if (v.isError() && err == ErrorCode::None)
                err = v.error;
            else if (v.kind == ValueKind::Number)
                sum += v.number;
        }
        TRY(err);
        return count ? Value::num(hits) : numberResult(sum);
    }
    if (is("COUNTBLANK")) {
        if (!arity(1, 1))
            return Value::err(ErrorCode::Value);
        Area ar;
        TRY(area(0, ar));
        // A stored empty text counts as blank, like a cell that is not stored. Filled cells are
        // therefore counted and taken from the size.
        double filled = 0;
        cellsOf(ar, [&](int, int, const Cell& c) {
            if (!c.value.isEmpty() && !(c.value.kind == ValueKind::Text && c.value.text.isEmpty()))
                ++filled;
        });
        return Value::num(ar.size() - filled);
    }
    if (is("SUMPRODUCT")) {
        if (argc < 1)
            return Value::err(ErrorCode::Value);
        // Each argument must be a reference of the same shape. A computed array such as
        // (A1:A3>0)*B1:B3 has no area and gives a Value error.
        std::vector<Area> areas;
        for (int i = 0; i < argc; ++i) {
            Area ar;
            TRY(area(i, ar));
            if (!areas.empty() && (ar.rows() != areas[0].rows() || ar.cols() != areas[0].cols()))
                return Value::err(ErrorCode::Value);
            areas.push_back(ar);
        }
        double sum = 0;
        ErrorCode err = ErrorCode::None;
        // Only positions where the first array holds a number add anything.
        cellsOf(areas[0], [&](int row, int col, const Cell& c) {
            if (err != ErrorCode::None)
                return;
            if (c.value.isError()) {
                err = c.value.error;
                return;
            }
            if (c.value.kind != ValueKind::Number)
                return;
            double p = c.value.number;
            for (size_t k = 1; k < areas.size(); ++k) {
                // The offset inside the first array leads to the partner cell in the others. With
                // 2 and 3 in A1:A2 and 4 and "x" in B1:B2 the sum is 2 * 4 + 3 * 0 = 8.
                const Value v = cellValue(areas[k].sheet, areas[k].row1 + row - areas[0].row1,
                                          areas[k].col1 + col - areas[0].col1);
                if (v.isError()) {
                    err = v.error;
                    return;
                }
                p *= v.kind == ValueKind::Number ? v.number : 0; // texts and logicals are 0
            }
            sum += p;
        });
        // An error anywhere in the other arrays counts as well.
        for (size_t k = 1; k < areas.size() && err == ErrorCode::None; ++k)
            cellsOf(areas[k], [&](int, int, const Cell& c) {
                // This also finds an error that stands beside a blank in the first array, a place
                // the walk above did not reach.
                if (c.value.isError() && err == ErrorCode::None)
                    err = c.value.error;
            });
        TRY(err);
        return numberResult(sum);
    }

    // ---- statistics
    if (is("PRODUCT") || is("MEDIAN") || is("LARGE") || is("SMALL") || is("SUBTOTAL")) {
        std::vector<double> xs;
        // Stays 0 for the functions other than SUBTOTAL; the choice of fn below depends on that.
        int code = 0;
        if (is("SUBTOTAL")) {
            if (argc < 2)
                return Value::err(ErrorCode::Value);
            double c = 0;
            TRY(num(0, c));
            code = wholeIndex(c);
            // The remainder by 100 picks the function, so 9 and 109 both add up. Codes outside the
            // two groups must not reach the switch, where 12 means something else.
            if (!((code >= 1 && code <= 11) || (code >= 101 && code <= 111)))
                return Value::err(ErrorCode::Value);
            // Has a loop of its own, because numbersOf() gathers only numbers and stops at an
            // error, while COUNTA counts texts and errors too.
            if (code % 100 == 3) { // COUNTA
                double count = 0;
                for (int i = 1; i < argc; ++i) {
                    Area ar;
                    TRY(area(i, ar));
                    const Sheet& sh = m_book.sheet(ar.sheet);
                    cellsOf(ar, [&](int row, int, const Cell& cell) {
                        if (cell.formula && unparen(*cell.formula).kind == FormulaNode::Call
                            && unparen(*cell.formula).text == QLatin1String("SUBTOTAL"))
                            return;
                        if (code > 100 && sh.rowHeight(row) <= 0)
                            return;
                        if (!cell.value.isEmpty())
                            ++count;
                    });
                }
                return Value::num(count);
            }
            // numbersOf() would accept written numbers as well, so references are enforced here.
            for (int i = 1; i < argc; ++i) {
                const FormulaNode& a = unparen(args[size_t(i)]);
                if (a.kind != FormulaNode::Ref && a.kind != FormulaNode::Range)
                    return Value::err(ErrorCode::Value);
            }
            TRY(numbersOf(1, xs, code > 100, true));
        } else if (is("LARGE") || is("SMALL")) {
            if (!arity(2, 2))
                return Value::err(ErrorCode::Value);
            // Reads its data itself, since numbersOf() would run on through the last argument and
            // take k for data.
            const FormulaNode& a = unparen(args[0]);
            if (a.kind == FormulaNode::Ref || a.kind == FormulaNode::Range) {
                Area ar;
                TRY(area(0, ar));
                ErrorCode err = ErrorCode::None;
                cellsOf(ar, [&](int, int, const Cell& c) {
                    if (c.value.isError() && err == ErrorCode::None)
                        err = c.value.error;
                    else if (c.value.kind == ValueKind::Number)
                        xs.push_back(c.value.number);
                });
                TRY(err);
            } else {
                double x = 0;
                TRY(num(0, x));
                xs.push_back(x);
            }
            double k = 0;
            TRY(num(1, k));
            // A fraction is rounded up, so a k of 1.2 asks for the second value. The range is
            // tested on doubles, before the conversion to size_t, which keeps a huge k out of it.
            const double kk = std::ceil(k);
            if (xs.empty() || kk < 1 || kk > double(xs.size()))
                return Value::err(ErrorCode::Num);
            std::sort(xs.begin(), xs.end());
            const size_t i = size_t(kk) - 1;
            // xs is in ascending order: of 3, 5 and 9, SMALL with k = 1 takes xs[0], which is 3,
            // and LARGE takes xs[2], which is 9.
            return Value::num(is("SMALL") ? xs[i] : xs[xs.size() - 1 - i]);
        } else {
            if (argc < 1)
                return Value::err(ErrorCode::Value);
            TRY(numbersOf(0, xs, false, false));
        }
        // PRODUCT and MEDIAN use the same switch. PRODUCT shares 6 with SUBTOTAL, and MEDIAN has
        // 12, which no SUBTOTAL code can reach.
        const int fn = code ? code % 100 : (is("PRODUCT") ? 6 : 12);
        const double count = double(xs.size());
        double sum = 0;
        for (double x : xs)
            sum += x;
        // A sample divides by count - 1 and needs two values, a whole population divides by count
        // and needs one. For 2 and 4 the mean is 3 and the squares add up to 2, so the results are
        // 2 and 1.
        auto variance = [&](bool sample) -> Value {
            if (count < (sample ? 2 : 1))
                return Value::err(ErrorCode::Div0);
            const double mean = sum / count;
            double sq = 0;
            for (double x : xs)
                sq += (x - mean) * (x - mean);
            return Value::num(sq / (sample ? count - 1 : count));
        };
        switch (fn) {
        case 1: return count == 0 ? Value::err(ErrorCode::Div0) : numberResult(sum / count);
        case 2: return Value::num(count);
        case 4: return Value::num(xs.empty() ? 0 : *std::max_element(xs.begin(), xs.end()));
        case 5: return Value::num(xs.empty() ? 0 : *std::min_element(xs.begin(), xs.end()));
        case 6: {
            // Nothing to multiply gives 0; the loop alone would leave 1.
            if (xs.empty())
                return Value::num(0);
            double p = 1;
            for (double x : xs)
                p *= x;
            return numberResult(p);
        }
        case 7:
        case 8: {
            const Value v = variance(fn == 7);
            return v.isError() ? v : Value::num(std::sqrt(v.number));
        }
        case 9: return numberResult(sum);
        case 10: return variance(true);
        case 11: return variance(false);
        case 12: { // MEDIAN
            if (xs.empty())
                return Value::err(ErrorCode::Num);
            std::sort(xs.begin(), xs.end());
            const size_t m = xs.size() / 2;
            // With an even number of values the middle two are averaged: for 1, 2, 3, 10 m is 2,
            // and (2 + 3) / 2 is 2.5.
            return Value::num(xs.size() % 2 ? xs[m] : (xs[m - 1] + xs[m]) / 2);
        }
        default: return Value::err(ErrorCode::Value);
        }
    }

    // ---- lookups
    if (is("VLOOKUP") || is("HLOOKUP")) {
        if (!arity(3, 4))
            return Value::err(ErrorCode::Value);
        // Both functions are one search with rows and columns exchanged. The keys lie in the first
        // column or row of the table, and k picks the column or row of the answer.
        const bool vertical = is("VLOOKUP");
        const Value want = evaluate(args[0]);
        if (want.isError())
            return want;
        Area table;
        TRY(area(1, table));
        double index = 0;
        TRY(num(2, index));
        // Without a fourth argument the table is taken as sorted. A fourth argument that is only a
        // separator with nothing behind it asks for an exact match.
        bool approximate = true;
        if (argc == 4) {
            ErrorCode e = ErrorCode::None;
            const auto b = isOmitted(args[3]) ? std::optional<bool>(false) : toBool(evaluate(args[3]), e);
            if (!b)
                return Value::err(e);
            approximate = *b;
        }
        const int k = wholeIndex(index);
        if (k < 1)
            return Value::err(ErrorCode::Value);
        if (k > (vertical ? table.cols() : table.rows()))
            return Value::err(ErrorCode::Ref);
        const int count = vertical ? table.rows() : table.cols();
        auto keyAt = [&](int i) {
            return vertical ? cellValue(table.sheet, table.row1 + i, table.col1)
                            : cellValue(table.sheet, table.row1, table.col1 + i);
        };
        // A blank search value looks for 0. Left empty, it would equal no key, since lookupEqual()
        // has no case for it.
        const Value probe = want.isEmpty() ? Value::num(0) : want;
        int found = -1;
        if (!approximate) {
            QRegularExpression pattern;
            if (probe.kind == ValueKind::Text && hasWildcards(probe.text))
                pattern = wildcardPattern(probe.text);
            const int last = std::min(count, lastUsed(table, vertical));
            for (int i = 0; i < last && found < 0; ++i)
                if (lookupEqual(probe, pattern, keyAt(i)))
                    found = i;
        } else {
            const int last = std::min(count, lastUsed(table, vertical));
            // Expects keys in ascending order. It remembers the last key that is not above the
            // probe and stops at the first that is: with 10, 20, 30, a search for 25 ends on 20.
            // Keys of another kind, such as a heading over numbers, and blanks are passed over.
            for (int i = 0; i < last; ++i) {
                const Value v = keyAt(i);
                if (v.kind != probe.kind)
                    continue;
                if (compareValues(v, probe) > 0)
                    break;
                found = i;
            }
        }
        // In a sorted search this also means that the value lies below the first key.
        if (found < 0)
            return Value::err(ErrorCode::NA);
        return vertical ? cellValue(table.sheet, table.row1 + found, table.col1 + k - 1)
                        : cellValue(table.sheet, table.row1 + k - 1, table.col1 + found);
    }
    if (is("MATCH")) {
        if (!arity(2, 3))
            return Value::err(ErrorCode::Value);
        const Value want = evaluate(args[0]);
        if (want.isError())
            return want;
        Area ar;
        TRY(area(1, ar));
        // A position can be given only along a single row or a single column.
        if (ar.rows() > 1 && ar.cols() > 1)
            return Value::err(ErrorCode::NA);
        // Only the sign matters: positive for an ascending list, negative for a descending one, 0
        // for an exact match.
        double type = 1;
        if (argc == 3)
            TRY(num(2, type));
        const bool vertical = ar.cols() == 1 && ar.rows() > 1;
        const int count = vertical ? ar.rows() : ar.cols();
        const int last = std::min(count, lastUsed(ar, vertical));
        auto at = [&](int i) {
            return vertical ? cellValue(ar.sheet, ar.row1 + i, ar.col1) : cellValue(ar.sheet, ar.row1, ar.col1 + i);
        };
        const Value probe = want.isEmpty() ? Value::num(0) : want;
        int found = -1;
        if (type == 0) {
            QRegularExpression pattern;
            if (probe.kind == ValueKind::Text && hasWildcards(probe.text))
                pattern = wildcardPattern(probe.text);
            for (int i = 0; i < last && found < 0; ++i)
                if (lookupEqual(probe, pattern, at(i)))
                    found = i;
        } else {
            for (int i = 0; i < last; ++i) {
                const Value v = at(i);
                if (v.kind != probe.kind)
                    continue;
                const int c = compareValues(v, probe);
                // Ends at the first value past the probe in the list's direction: in 30, 20, 10
                // with type -1, a search for 15 passes 30 and 20 and stops at 10, so the position
                // is 2.
                if (type > 0 ? c > 0 : c < 0)
                    break;
                found = i;
            }
        }
        return found < 0 ? Value::err(ErrorCode::NA) : Value::num(found + 1);
    }
    if (is("INDEX")) {
        if (!arity(2, 3))
            return Value::err(ErrorCode::Value);
        Area ar;
        TRY(area(0, ar));
        double r = 0, c = 0;
        TRY(num(1, r));
        if (argc == 3)
            TRY(num(2, c));
        int row = wholeIndex(r), col = wholeIndex(c);
        if (row < 0 || col < 0)
            return Value::err(ErrorCode::Value);
        // In that example row is 3 and col is 0 before the swap. Afterwards row is 0, and the next
        // test makes it 1.
        if (argc == 2 && ar.rows() == 1 && ar.cols() > 1)
            std::swap(row, col); // INDEX(A1:E1,3) is the third column
        // 0 stands for a whole row or column, which is one cell wide here and so can be narrowed
        // to it.
        if (row == 0 && ar.rows() == 1)
            row = 1;
        if (col == 0 && ar.cols() == 1)
            col = 1;
        if (row == 0 || col == 0)
            return Value::err(ErrorCode::Value); // a whole row or column: not as one value
        if (row > ar.rows() || col > ar.cols())
            return Value::err(ErrorCode::Ref);
        const Value v = cellValue(ar.sheet, ar.row1 + row - 1, ar.col1 + col - 1);
        return v;
    }
    if (is("CHOOSE")) {
        if (argc < 2)
            return Value::err(ErrorCode::Value);
        double i = 0;
        TRY(num(0, i));
        const int k = wholeIndex(i);
        // args[0] is the index itself, so choice k is args[k] and the last one is argc - 1. Only
        // the chosen argument is evaluated.
        if (k < 1 || k >= argc)
            return Value::err(ErrorCode::Value);
        return isOmitted(args[size_t(k)]) ? Value::num(0) : evaluate(args[size_t(k)]);
    }

    // ---- dates
    if (is("DATE")) {
        if (!arity(3, 3))
            return Value::err(ErrorCode::Value);
        double y = 0, m = 0, d = 0;
        TRY(num(0, y));
        TRY(num(1, m));
        TRY(num(2, d));
        y = std::trunc(y), m = std::trunc(m), d = std::trunc(d);
        // The limits are tested on doubles, so the conversions to int that follow are defined.
        if (y < 0 || y >= 10000 || std::fabs(m) > 1e6 || std::fabs(d) > 1e8)
            return Value::err(ErrorCode::Num);
        // Years below 1900 are counted from 1900: DATE(26,1,1) lies in 1926.
        if (y < 1900)
            y += 1900;
        const double serial = NumberFormat::dateSerial(int(y), int(m), 1);
        if (serial < 0)
            return Value::err(ErrorCode::Num);
        // Days beyond the month roll on into the next.
        const double result = serial + d - 1;
        // DATE(2024,1,32) is the serial of January 1 plus 31, which is February 1. The days can
        // carry the date out of range on either side, so it is tested again.
        if (result < 0 || result >= 2958466)
            return Value::err(ErrorCode::Num);
        return Value::num(result);
    }
    if (is("YEAR") || is("MONTH") || is("DAY")) {
        if (!arity(1, 1))
            return Value::err(ErrorCode::Value);
        double x = 0;
        TRY(num(0, x));
        int y = 0, m = 0, d = 0;
        if (!NumberFormat::dateParts(x, y, m, d))
            return Value::err(ErrorCode::Num);
        return Value::num(is("YEAR") ? y : (is("MONTH") ? m : d));
    }
    if (is("EDATE") || is("EOMONTH")) {
        if (!arity(2, 2))
            return Value::err(ErrorCode::Value);
        double x = 0, months = 0;
        TRY(num(0, x));
        TRY(num(1, months));
        int y = 0, m = 0, d = 0;
        // The limit on months keeps the conversion and the sum below well inside an int.
        if (!NumberFormat::dateParts(x, y, m, d) || std::fabs(months) > 120000)
            return Value::err(ErrorCode::Num);
        // Months are counted through from year 0, which needs no special case at the turn of a
        // year: January 2024 is 24288, one month less is 24287, and that divides into 2023 with
        // remainder 11, so December.
        const int total = y * 12 + (m - 1) + int(std::trunc(months));
        const int ny = total / 12, nm = total % 12 + 1;
        if (ny < 1900 || ny > 9999)
            return Value::err(ErrorCode::Num);
        const int monthDays = QDate(ny, nm, 1).daysInMonth();
        // The day is cut to the length of the new month: January 31 plus one month is the last day
        // of February. A day of 0 from dateParts() is taken as 1.
        const int day = is("EOMONTH") ? monthDays : std::min(d == 0 ? 1 : d, monthDays);
        return Value::num(NumberFormat::dateSerial(ny, nm, day));
    }

    // ---- texts
    if (is("TEXT")) {
        if (!arity(2, 2))
            return Value::err(ErrorCode::Value);
        const Value v = evaluate(args[0]);
        if (v.isError())
            return v;
        QString fmt;
        TRY(text(1, fmt));
        const Num x = toNumber(v);
        // A logical would convert to 1 or 0 and be formatted as a number, so it needs its own test
        // to stay TRUE or FALSE.
        if (x.error != ErrorCode::None || v.kind == ValueKind::Bool)
            return Value::str(toText(v)); // a text stays as it is
        fmt = hungarianDateCodes(fmt);
        // The points of a date format such as "yyyy.mm.dd" are separators and must not be
        // translated as decimal points. The Hungarian letters are replaced before this, so the
        // test sees the final codes.
        if (!NumberFormat::isDateFormat(fmt) && fmt.contains(QLatin1Char('.')))
            fmt = NumberFormat::excelToLocal(fmt); // "#,##0.00" as Excel writes it
        return Value::str(NumberFormat::format(x.value, fmt));
    }
    if (is("VALUE")) {
        if (!arity(1, 1))
            return Value::err(ErrorCode::Value);
        const Value v = evaluate(args[0]);
        if (v.isError())
            return v;
        // An empty cell passes and gives 0, while an empty text is refused.
        if (v.kind == ValueKind::Text && v.text.trimmed().isEmpty())
            return Value::err(ErrorCode::Value);
        const Num x = toNumber(v);
        return x.error != ErrorCode::None ? Value::err(x.error) : Value::num(x.value);
    }
    if (is("FIND") || is("SEARCH")) {
        if (!arity(2, 3))
            return Value::err(ErrorCode::Value);
        QString needle, hay;
        TRY(text(0, needle));
        TRY(text(1, hay));
        double start = 1;
        if (argc == 3)
            TRY(num(2, start));
        // start may be one past the end, where only an empty text can be found. The test stands
        // before int(start) and keeps that conversion in range.
        if (start < 1 || start > hay.size() + 1)
            return Value::err(ErrorCode::Value);
        const int from = int(start) - 1;
        int at = -1;
        if (is("FIND")) {
            // FIND minds the case and takes "*" and "?" as plain characters; SEARCH does neither.
            at = int(hay.indexOf(needle, from, Qt::CaseSensitive));
        } else if (hasWildcards(needle)) {
            // The wrapper has 5 characters in front and 3 behind, 8 together. The cut depends on
            // Qt building it in just this form.
            QString re = wildcardPattern(needle).pattern();
            // anchoredPattern wraps in \A(?:...)\z: unwrap to search anywhere.
            re = re.mid(5, re.size() - 8);
            const auto m = QRegularExpression(re, QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption
                                                      | QRegularExpression::UseUnicodePropertiesOption).match(hay, from);
            at = m.hasMatch() ? int(m.capturedStart()) : -1;
        } else {
            at = int(hay.indexOf(needle, from, Qt::CaseInsensitive));
        }
        return at < 0 ? Value::err(ErrorCode::Value) : Value::num(at + 1);
    }
    if (is("SUBSTITUTE")) {
        if (!arity(3, 4))
            return Value::err(ErrorCode::Value);
        QString t, from, to;
        TRY(text(0, t));
        TRY(text(1, from));
        TRY(text(2, to));
        // An empty text would be found at every position, so nothing is replaced.
        if (from.isEmpty())
            return Value::str(t);
        if (argc == 4) {
            double k = 0;
            TRY(num(3, k));
            if (k < 1)
                return Value::err(ErrorCode::Value);
            // Looks for the k-th occurrence. next moves past each hit, so hits do not overlap:
            // SUBSTITUTE("aaaa","aa","b",2) finds 0 and then 2 and gives "aab". With fewer than k
            // hits the text comes back unchanged.
            int at = -1, next = 0;
            for (int i = 0; i < int(std::min(k, 1e6)); ++i) {
                at = int(t.indexOf(from, next));
                if (at < 0)
                    return Value::str(t);
                next = at + int(from.size());
            }
            return Value::str(t.left(at) + to + t.mid(at + from.size()));
        }
        return Value::str(t.replace(from, to));
    }
    if (is("REPT")) {
        if (!arity(2, 2))
            return Value::err(ErrorCode::Value);
        QString t;
        double k = 0;
        TRY(text(0, t));
        TRY(num(1, k));
        if (k < 0)
            return Value::err(ErrorCode::Value);
        // An empty text repeated any number of times is empty, also 1E+30 times.
        const int times = wholeArg(k, 0, 32768);
        // Multiplied as a double, since a long text times the count can exceed an int. Cutting k
        // to 32768 hides no excess: even a single character is then over the limit.
        if (double(t.size()) * times > 32767)
            return Value::err(ErrorCode::Value);
        return Value::str(t.repeated(times));
    }
    if (is("EXACT")) {
        if (!arity(2, 2))
            return Value::err(ErrorCode::Value);
        QString a, b;
        TRY(text(0, a));
        TRY(text(1, b));
        // Compares unit by unit, so "a" and "A" differ here, while the "=" operator treats them as
        // equal.
        return Value::boolean(a == b);
    }
    if (is("CHAR")) {
        if (!arity(1, 1))
            return Value::err(ErrorCode::Value);
        double x = 0;
        TRY(num(0, x));
        if (x < 1 || x >= 256)
            return Value::err(ErrorCode::Value);
        // The code page of a Hungarian Windows: CHAR(245) is "ő".
        const char byte = char(int(x));
        // If Qt has no converter for this code page, the byte is taken as the Unicode character of
        // the same number, which agrees for ASCII.
        QStringDecoder decode("windows-1250");
        const QString s = decode.isValid() ? QString(decode(QByteArrayView(&byte, 1))) : QString(QChar(uchar(byte)));
        return Value::str(s);
    }
    if (is("N")) {
        if (!arity(1, 1))
            return Value::err(ErrorCode::Value);
        const Value v = evaluate(args[0]);
        if (v.isError())
            return v;
        // A text gives 0 even when it looks like a number: N("5") is 0.
        return Value::num(v.kind == ValueKind::Number || v.kind == ValueKind::Bool ? v.number : 0);
    }
    if (is("ISNA")) {
        if (!arity(1, 1))
            return Value::err(ErrorCode::Value);
        const Value v = evaluate(args[0]);
        // Another error gives FALSE and is not passed on.
        return Value::boolean(v.isError() && v.error == ErrorCode::NA);
    }

    // ---- numbers
    if (is("SIGN")) {
        if (!arity(1, 1))
            return Value::err(ErrorCode::Value);
        double x = 0;
        TRY(num(0, x));
        return Value::num(x > 0 ? 1 : (x < 0 ? -1 : 0));
    }
    if (is("MROUND") || is("CEILING") || is("FLOOR")) {
        if (!arity(2, 2))
            return Value::err(ErrorCode::Value);
        double x = 0, m = 0;
        TRY(num(0, x));
        TRY(num(1, m));
        // Keeps the divisions below from dividing by 0. MROUND and CEILING give 0 for it, FLOOR
        // only when x is 0 too.
        if (m == 0)
            return is("FLOOR") && x != 0 ? Value::err(ErrorCode::Div0) : Value::num(0);
        if (is("MROUND")) {
            // x and its multiple must lie on the same side of zero; 0 goes with either.
            if ((x > 0 && m < 0) || (x < 0 && m > 0))
                return Value::err(ErrorCode::Num);
            // Halves go away from zero, after the noise of the division is cut.
            const double q = QString::number(x / m, 'g', 15).toDouble();
            // MROUND(7.5,5): q is 1.5, rounds to 2 and gives 10.
            return numberResult(std::round(q) * m);
        }
        if (x > 0 && m < 0)
            return Value::err(ErrorCode::Num);
        // Multiples of m: CEILING(-2.5,2) is -2, CEILING(-2.5,-2) is -4, FLOOR the other way.
        const double q = QString::number(x / m, 'g', 15).toDouble();
        // In those examples q is -1.25, which ceil takes to -1, and 1.25, which it takes to 2.
        // Multiplying by m then brings the sign back.
        return numberResult((is("CEILING") ? std::ceil(q) : std::floor(q)) * m);
    }
#undef TRY
    // Reached by a name that neither half of the table knows.
    return Value::err(ErrorCode::Name);
}

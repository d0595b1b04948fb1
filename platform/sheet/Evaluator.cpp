#include "platform/sheet/Evaluator.h"

#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/Workbook.h"

#include <cmath>
#include <optional>

namespace {

struct Num
{
    double value = 0;
    ErrorCode error = ErrorCode::None;
};

Num toNumber(const Value& v)
{
    switch (v.kind) {
    case ValueKind::Empty:
        return {0};
    case ValueKind::Number:
    case ValueKind::Bool:
        return {v.number};
    case ValueKind::Text: {
        bool ok = false;
        const double d = v.text.trimmed().toDouble(&ok);
        if (ok)
            return {d};
        double local = 0;
        if (NumberFormat::parseLocal(v.text, local))
            return {local};
        return {0, ErrorCode::Value};
    }
    case ValueKind::Error:
        return {0, v.error};
    }
    return {0, ErrorCode::Value};
}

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
    const double f = std::pow(10.0, digits);
    double y = QString::number(x * f, 'g', 15).toDouble();
    double r;
    if (mode == 0)
        r = std::round(y);
    else if (mode > 0)
        r = y < 0 ? -std::ceil(-y) : std::ceil(y);
    else
        r = std::trunc(y);
    return r / f;
}

// A count or a digit position from a number: cut to whole units and kept in range, so
// that ROUND(1,1E10) or LEFT(A1,1E10) is an ordinary case and no undefined conversion.
int wholeArg(double d, int lo, int hi)
{
    const double t = std::trunc(d);
    return t <= lo ? lo : (t >= hi ? hi : int(t));
}

Value numberResult(double d)
{
    if (!std::isfinite(d))
        return Value::err(ErrorCode::Num);
    return Value::num(d);
}

// Spreadsheet ordering for comparisons: numbers < texts < logicals; an empty cell
// is 0 against a number and "" against a text.
int compareValues(const Value& a, const Value& b)
{
    auto rank = [](const Value& v) {
        switch (v.kind) {
        case ValueKind::Text: return 1;
        case ValueKind::Bool: return 2;
        default: return 0;
        }
    };
    Value x = a, y = b;
    if (x.isEmpty())
        x = y.kind == ValueKind::Text ? Value::str(QString()) : (y.kind == ValueKind::Bool ? Value::boolean(false) : Value::num(0));
    if (y.isEmpty())
        y = x.kind == ValueKind::Text ? Value::str(QString()) : (x.kind == ValueKind::Bool ? Value::boolean(false) : Value::num(0));
    if (rank(x) != rank(y))
        return rank(x) < rank(y) ? -1 : 1;
    if (x.kind == ValueKind::Text)
        return x.text.compare(y.text, Qt::CaseInsensitive);
    return x.number < y.number ? -1 : (x.number > y.number ? 1 : 0);
}

} // namespace

int Evaluator::targetSheet(const FormulaNode& ref) const
{
    return ref.sheet.isEmpty() ? m_sheet : m_book.sheetIndex(ref.sheet);
}

Value Evaluator::cellValue(int sheet, int row, int col) const
{
    const Cell* c = m_book.sheet(sheet).find(row, col);
    return c ? c->value : Value();
}

template <typename F>
void Evaluator::eachValue(const FormulaNode& arg, F&& f)
{
    if (arg.kind == FormulaNode::Ref || arg.kind == FormulaNode::Range) {
        const int s = targetSheet(arg);
        if (s == 0) {
            f(Value::err(ErrorCode::Ref), true);
            return;
        }
        const Sheet& sh = m_book.sheet(s);
        const RefPoint& a = arg.a;
        const RefPoint& b = arg.kind == FormulaNode::Range ? arg.b : arg.a;
        auto it = sh.cells.lower_bound(CellRef::key(a.row, a.col));
        const quint64 last = CellRef::key(b.row, b.col);
        while (it != sh.cells.end() && it->first <= last) {
            const int row = CellRef::rowOf(it->first);
            const int col = CellRef::colOf(it->first);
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
    f(evaluate(arg), false);
}

Value Evaluator::evaluate(const FormulaNode& n)
{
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
        if (n.a.col == n.b.col && m_row >= n.a.row && m_row <= n.b.row)
            return cellValue(s, m_row, n.a.col);
        if (n.a.row == n.b.row && m_col >= n.a.col && m_col <= n.b.col)
            return cellValue(s, n.a.row, m_col);
        return Value::err(ErrorCode::Value);
    }
    case FormulaNode::Paren:
        return evaluate(n.args[0]);
    case FormulaNode::Unary: {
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

Value Evaluator::binary(const FormulaNode& n)
{
    const Value l = evaluate(n.args[0]);
    if (l.isError())
        return l;
    const Value r = evaluate(n.args[1]);
    if (r.isError())
        return r;
    const QString& op = n.text;
    if (op == QLatin1String("&"))
        return Value::str(toText(l) + toText(r));
    if (op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("<")
        || op == QLatin1String(">") || op == QLatin1String("<=") || op == QLatin1String(">=")) {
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
    const Num a = toNumber(l);
    if (a.error != ErrorCode::None)
        return Value::err(a.error);
    const Num b = toNumber(r);
    if (b.error != ErrorCode::None)
        return Value::err(b.error);
    if (op == QLatin1String("+")) return numberResult(a.value + b.value);
    if (op == QLatin1String("-")) return numberResult(a.value - b.value);
    if (op == QLatin1String("*")) return numberResult(a.value * b.value);
    if (op == QLatin1String("/")) {
        if (b.value == 0)
            return Value::err(ErrorCode::Div0);
        return numberResult(a.value / b.value);
    }
    if (op == QLatin1String("^")) return numberResult(std::pow(a.value, b.value));
    return Value::err(ErrorCode::Value);
}

Value Evaluator::call(const FormulaNode& n)
{
    const QString& f = n.text;
    const auto& args = n.args;
    const int argc = int(args.size());
    auto arity = [&](int lo, int hi) { return argc >= lo && argc <= hi; };

    // Numbers of all arguments: cells of references give only their numbers; a value
    // written as an argument must convert. The first error wins.
    auto numbers = [&](std::vector<double>& out) -> ErrorCode {
        ErrorCode err = ErrorCode::None;
        for (const auto& a : args) {
            eachValue(a, [&](const Value& v, bool fromRef) {
                if (v.isError()) {
                    err = v.error;
                    return false;
                }
                if (fromRef) {
                    if (v.kind == ValueKind::Number)
                        out.push_back(v.number);
                    return true;
                }
                if (v.isEmpty())
                    return true;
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
#define TRY(expr)                                                                              \
    do {                                                                                       \
        const ErrorCode e_ = (expr);                                                           \
        if (e_ != ErrorCode::None)                                                             \
            return Value::err(e_);                                                             \
    } while (0)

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
        const bool any = f == QLatin1String("COUNTA");
        double count = 0;
        for (const auto& a : args)
            eachValue(a, [&](const Value& v, bool fromRef) {
                if (any ? !v.isEmpty()
                        : (v.kind == ValueKind::Number
                           || (!fromRef && v.kind != ValueKind::Error && toNumber(v).error == ErrorCode::None && !v.isEmpty())))
                    ++count;
                return true;
            });
        return Value::num(count);
    }
    if (f == QLatin1String("IF")) {
        if (!arity(1, 3))
            return Value::err(ErrorCode::Value);
        ErrorCode e = ErrorCode::None;
        const auto cond = toBool(evaluate(args[0]), e);
        if (!cond)
            return Value::err(e);
        if (*cond)
            return argc >= 2 ? (args[1].kind == FormulaNode::Name && args[1].text.isEmpty() ? Value::num(0) : evaluate(args[1])) : Value::boolean(true);
        return argc >= 3 ? (args[2].kind == FormulaNode::Name && args[2].text.isEmpty() ? Value::num(0) : evaluate(args[2])) : Value::boolean(false);
    }
    if (f == QLatin1String("AND") || f == QLatin1String("OR")) {
        const bool isAnd = f == QLatin1String("AND");
        bool result = isAnd, seen = false;
        ErrorCode err = ErrorCode::None;
        for (const auto& a : args) {
            eachValue(a, [&](const Value& v, bool fromRef) {
                if (v.isError()) {
                    err = v.error;
                    return false;
                }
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
        return numberResult(decimalRound(x, wholeArg(d, -300, 300), mode));
    }
    if (f == QLatin1String("ABS") || f == QLatin1String("INT") || f == QLatin1String("SQRT")
        || f == QLatin1String("TRUNC")) {
        if (!arity(1, 1))
            return Value::err(ErrorCode::Value);
        double x = 0;
        TRY(num(0, x));
        if (f == QLatin1String("ABS")) return Value::num(std::fabs(x));
        if (f == QLatin1String("INT")) return Value::num(std::floor(x));
        if (f == QLatin1String("TRUNC")) return Value::num(std::trunc(x));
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
        return numberResult(a - b * std::floor(a / b));
    }
    if (f == QLatin1String("ROW") || f == QLatin1String("COLUMN")) {
        const bool row = f == QLatin1String("ROW");
        if (argc == 0)
            return Value::num(row ? m_row : m_col);
        const FormulaNode& a = args[0];
        if (a.kind != FormulaNode::Ref && a.kind != FormulaNode::Range)
            return a.kind == FormulaNode::Error ? Value::err(a.error) : Value::err(ErrorCode::Value);
        return Value::num(row ? a.a.row : a.a.col);
    }
    if (f == QLatin1String("ISERROR") || f == QLatin1String("ISBLANK") || f == QLatin1String("ISNUMBER")
        || f == QLatin1String("ISTEXT")) {
        if (!arity(1, 1))
            return Value::err(ErrorCode::Value);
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
        if (f == QLatin1String("LEN")) return Value::num(t.size());
        if (f == QLatin1String("UPPER")) return Value::str(t.toUpper());
        if (f == QLatin1String("LOWER")) return Value::str(t.toLower());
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
        const int from = wholeArg(start, 1, int(t.size()) + 1) - 1;
        return Value::str(t.mid(from, wholeArg(k, 0, int(t.size()) - from)));
    }
#undef TRY
    return Value::err(ErrorCode::Name);
}

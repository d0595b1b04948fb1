#include "platform/sheet/CellRef.h"
#include "platform/sheet/Formula.h"

namespace {

class Parser
{
public:
    explicit Parser(const QString& text) : s(text) {}

    FormulaNode run()
    {
        // Excel's own limits; a formula beyond them comes only from a damaged or
        // hostile file, and its depth would otherwise run the recursion off the stack.
        if (s.size() > kMaxLength)
            fail("formula too long");
        skip();
        if (pos < s.size() && s[pos] == '=')
            ++pos;
        FormulaNode n = comparison();
        skip();
        if (pos != s.size())
            fail("unexpected text");
        return n;
    }

private:
    static constexpr int kMaxLength = 8192;
    static constexpr int kMaxNesting = 100;

    const QString& s;
    int pos = 0;
    int nesting = 0;

    // Counts one level of parentheses, call or sign for as long as it lives.
    struct Nest
    {
        Parser& p;
        explicit Nest(Parser& parser) : p(parser)
        {
            if (++p.nesting > kMaxNesting)
                p.fail("formula nested too deeply");
        }
        ~Nest() { --p.nesting; }
    };

    [[noreturn]] void fail(const char* what)
    {
        throw FormulaSyntaxError(QStringLiteral("%1 at position %2 in \"%3\"")
                                     .arg(QLatin1String(what))
                                     .arg(pos + 1)
                                     .arg(s)
                                     .toStdString());
    }
    void skip()
    {
        while (pos < s.size() && s[pos].isSpace())
            ++pos;
    }
    bool peek(const char* op)
    {
        skip();
        const QLatin1String l(op);
        return QStringView(s).mid(pos, l.size()) == l; // a view: no copy per probe
    }
    bool take(const char* op)
    {
        if (!peek(op))
            return false;
        pos += int(qstrlen(op));
        return true;
    }
    static FormulaNode binary(const QString& op, FormulaNode l, FormulaNode r)
    {
        FormulaNode n;
        n.kind = FormulaNode::Binary;
        n.text = op;
        n.args.push_back(std::move(l));
        n.args.push_back(std::move(r));
        return n;
    }

    FormulaNode comparison()
    {
        FormulaNode left = concat();
        for (;;) {
            QString op;
            if (take("<>")) op = "<>";
            else if (take("<=")) op = "<=";
            else if (take(">=")) op = ">=";
            else if (take("=")) op = "=";
            else if (take("<")) op = "<";
            else if (take(">")) op = ">";
            else return left;
            left = binary(op, std::move(left), concat());
        }
    }
    FormulaNode concat()
    {
        FormulaNode left = additive();
        while (take("&"))
            left = binary("&", std::move(left), additive());
        return left;
    }
    FormulaNode additive()
    {
        FormulaNode left = term();
        for (;;) {
            if (take("+")) left = binary("+", std::move(left), term());
            else if (take("-")) left = binary("-", std::move(left), term());
            else return left;
        }
    }
    FormulaNode term()
    {
        FormulaNode left = power();
        for (;;) {
            if (take("*")) left = binary("*", std::move(left), power());
            else if (take("/")) left = binary("/", std::move(left), power());
            else return left;
        }
    }
    FormulaNode power()
    {
        FormulaNode left = unary();
        while (take("^"))
            left = binary("^", std::move(left), unary());
        return left;
    }
    FormulaNode unary()
    {
        if (peek("-") || peek("+")) {
            const Nest nest(*this);
            FormulaNode n;
            n.kind = FormulaNode::Unary;
            n.text = s[pos];
            ++pos;
            n.args.push_back(unary());
            return n;
        }
        FormulaNode n = primary();
        while (take("%")) {
            FormulaNode p;
            p.kind = FormulaNode::Percent;
            p.args.push_back(std::move(n));
            n = std::move(p);
        }
        return n;
    }

    static bool wordChar(QChar c)
    {
        return c.isLetterOrNumber() || c == '_' || c == '.' || c == '$';
    }

    QString word()
    {
        const int start = pos;
        while (pos < s.size() && wordChar(s[pos]))
            ++pos;
        return s.mid(start, pos - start);
    }

    // "D:D", "$A:$C" or "1:1", "$2:$5" when `first` starts one: whole columns or rows.
    bool wholeLines(const QString& sheet, const QString& first, FormulaNode& n)
    {
        if (pos >= s.size() || s[pos] != ':')
            return false;
        auto split = [](const QString& w, bool& abs) {
            abs = w.startsWith('$');
            return abs ? w.mid(1) : w;
        };
        bool absA = false, absB = false;
        const QString x = split(first, absA);
        const int save = pos;
        ++pos;
        const QString y = split(word(), absB);
        bool okX = false, okY = false;
        const int rowX = x.toInt(&okX), rowY = y.toInt(&okY);
        const bool digitsOnly = okX && okY && !x.contains('.') && !y.contains('.');
        const int colX = CellRef::columnNumber(x), colY = CellRef::columnNumber(y);
        n = FormulaNode();
        n.kind = FormulaNode::Range;
        n.sheet = sheet;
        if (digitsOnly && rowX >= 1 && rowY >= 1 && rowX <= CellRef::kMaxRow && rowY <= CellRef::kMaxRow) {
            n.span = FormulaNode::Rows;
            n.a = {qMin(rowX, rowY), 1, absA, true};
            n.b = {qMax(rowX, rowY), CellRef::kMaxCol, absB, true};
            return true;
        }
        if (colX >= 1 && colY >= 1 && colX <= CellRef::kMaxCol && colY <= CellRef::kMaxCol) {
            n.span = FormulaNode::Columns;
            n.a = {1, qMin(colX, colY), true, absA};
            n.b = {CellRef::kMaxRow, qMax(colX, colY), true, absB};
            return true;
        }
        pos = save;
        return false;
    }

    // A cell or range after an optional sheet name.
    FormulaNode reference(const QString& sheet, const QString& first)
    {
        CellRef::Parsed a;
        if (!CellRef::parse(first, a)) {
            FormulaNode whole;
            if (wholeLines(sheet, first, whole))
                return whole;
            fail("bad cell reference");
        }
        FormulaNode n;
        n.kind = FormulaNode::Ref;
        n.sheet = sheet;
        n.a = {a.row, a.col, a.absRow, a.absCol};
        if (pos < s.size() && s[pos] == ':') {
            ++pos;
            QString second = word();
            if (pos < s.size() && s[pos] == '!') { // "Sheet!A1:Sheet!B2"
                ++pos;
                second = word();
            }
            CellRef::Parsed b;
            if (!CellRef::parse(second, b))
                fail("bad range");
            n.kind = FormulaNode::Range;
            n.b = {b.row, b.col, b.absRow, b.absCol};
            if (n.b.row < n.a.row)
                std::swap(n.a.row, n.b.row), std::swap(n.a.absRow, n.b.absRow);
            if (n.b.col < n.a.col)
                std::swap(n.a.col, n.b.col), std::swap(n.a.absCol, n.b.absCol);
        }
        return n;
    }

    FormulaNode primary()
    {
        skip();
        if (pos >= s.size())
            fail("formula ends too early");
        const QChar c = s[pos];
        if (c == '(') {
            const Nest nest(*this);
            ++pos;
            FormulaNode n;
            n.kind = FormulaNode::Paren;
            n.args.push_back(comparison());
            if (!take(")"))
                fail("missing )");
            return n;
        }
        if (c == '"') {
            QString text;
            ++pos;
            for (;;) {
                if (pos >= s.size())
                    fail("unterminated text");
                if (s[pos] == '"') {
                    if (pos + 1 < s.size() && s[pos + 1] == '"') {
                        text += '"';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                text += s[pos++];
            }
            FormulaNode n;
            n.kind = FormulaNode::Text;
            n.text = text;
            return n;
        }
        if (c == '#') {
            const int start = pos;
            ++pos;
            while (pos < s.size() && (s[pos].isLetterOrNumber() || s[pos] == '/'))
                ++pos;
            if (pos < s.size() && (s[pos] == '!' || s[pos] == '?'))
                ++pos;
            const ErrorCode e = errorFromText(s.mid(start, pos - start));
            if (e == ErrorCode::None)
                fail("unknown error value");
            FormulaNode n;
            n.kind = FormulaNode::Error;
            n.error = e;
            return n;
        }
        if (c == '\'') {
            QString sheet;
            ++pos;
            for (;;) {
                if (pos >= s.size())
                    fail("unterminated sheet name");
                if (s[pos] == '\'') {
                    if (pos + 1 < s.size() && s[pos + 1] == '\'') {
                        sheet += '\'';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                sheet += s[pos++];
            }
            if (pos >= s.size() || s[pos] != '!')
                fail("missing ! after sheet name");
            ++pos;
            return reference(sheet, word());
        }
        if (c.isDigit() || (c == '.' && pos + 1 < s.size() && s[pos + 1].isDigit())) {
            // A sheet whose name starts with a digit is still a sheet.
            const int save = pos;
            const QString w = word();
            if (pos < s.size() && s[pos] == '!') {
                ++pos;
                return reference(w, word());
            }
            FormulaNode rows;
            if (wholeLines(QString(), w, rows))
                return rows;
            pos = save;
            const int start = pos;
            while (pos < s.size() && (s[pos].isDigit() || s[pos] == '.'))
                ++pos;
            if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
                int p = pos + 1;
                if (p < s.size() && (s[p] == '+' || s[p] == '-'))
                    ++p;
                if (p < s.size() && s[p].isDigit()) {
                    pos = p;
                    while (pos < s.size() && s[pos].isDigit())
                        ++pos;
                }
            }
            bool ok = false;
            FormulaNode n;
            n.kind = FormulaNode::Number;
            n.number = s.mid(start, pos - start).toDouble(&ok);
            if (!ok)
                fail("bad number");
            return n;
        }
        const QString w = word();
        if (w.isEmpty())
            fail("unexpected character");
        if (pos < s.size() && s[pos] == '!') {
            ++pos;
            return reference(w, word());
        }
        skip();
        if (pos < s.size() && s[pos] == '(') {
            const Nest nest(*this);
            ++pos;
            FormulaNode n;
            n.kind = FormulaNode::Call;
            n.text = w.toUpper();
            // Newer functions are saved as "_xlfn.XLOOKUP": the prefix stays as written.
            if (const int dot = int(w.indexOf('.')); w.startsWith('_') && dot > 0)
                n.text = w.left(dot + 1).toLower() + w.mid(dot + 1).toUpper();
            skip();
            if (take(")"))
                return n;
            for (;;) {
                skip();
                if (peek(",") || peek(";") || peek(")")) {
                    FormulaNode missing;
                    missing.kind = FormulaNode::Name; // an omitted argument
                    n.args.push_back(missing);
                } else {
                    n.args.push_back(comparison());
                }
                if (take(",") || take(";"))
                    continue;
                if (take(")"))
                    return n;
                fail("missing ) after arguments");
            }
        }
        if (w.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0
            || w.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
            FormulaNode n;
            n.kind = FormulaNode::Bool;
            n.boolean = w.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
            return n;
        }
        CellRef::Parsed p;
        if (CellRef::parse(w, p))
            return reference(QString(), w);
        FormulaNode whole;
        if (wholeLines(QString(), w, whole))
            return whole;
        FormulaNode n;
        n.kind = FormulaNode::Name;
        n.text = w;
        return n;
    }
};

} // namespace

namespace Formula {

FormulaNode parse(const QString& text)
{
    return Parser(text).run();
}

} // namespace Formula

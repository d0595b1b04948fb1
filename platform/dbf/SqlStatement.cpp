/*
 * Runs a small part of SQL, a SELECT over one table or an ALTER TABLE that adds fields, on the raw
 * records of a RecordStore. The text is cut into tokens and parsed into a tree of Cond and Expr
 * that knows no table; Binder turns the tree into Bound and Operand for the layout of one store.
 * scan() evaluates that on each live record and makes the sort keys, which sortByKeys() puts in
 * order. matchingRows() answers with row numbers of the table itself, buildResult() with a new
 * store. ALTER TABLE is only parsed here, and addedFields() hands out what it asked for.
 */
#include "platform/dbf/SqlStatement.h"

#include "platform/dbf/Cp1250.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/ExpressionText.h"
#include "platform/dbf/FieldCodec.h"
#include "platform/dbf/RecordStore.h"

#include <QDate>
#include <QHash>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <numeric>
#include <string>

namespace {

// ------------------------------------------------------------------ words

[[noreturn]] void refuse(const QString& what, const QString& statement)
{
    // The two-argument arg() fills both places in one pass, so a "%1" inside the statement's own
    // text stays as it is instead of being taken for a place to fill.
    throw DbfError(QStringLiteral("Helyi SQL: %1\n%2").arg(what, statement));
}

QString quoted(const QString& s)
{
    return QStringLiteral("„%1”").arg(s);
}

// One piece of the statement. The kind of quote is kept in `type`, so the string 'from' cannot
// pass for the keyword FROM: is() matches a bare word only, in either letter case.
struct Token
{
    enum Type { Word, SingleQuoted, DoubleQuoted, Number, Symbol, End } type = End;
    QString text;
    bool is(const char* keyword) const
    {
        return type == Word && text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
    }
    bool sym(const char* s) const { return type == Symbol && text == QLatin1String(s); }
};

// Cuts the statement in one pass from left to right; `i` is the next unread character, and
// readQuoted() and readWord() move it past what they take. The list ends with an End token in
// every case, even for an empty text, and Parser::peek() relies on that.
std::vector<Token> tokenize(const QString& s)
{
    std::vector<Token> out;
    int i = 0;
    const int n = s.size();
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const std::optional<QString> text = ExpressionText::readQuoted(s, i);
            if (!text)
                refuse(QStringLiteral("lezáratlan szöveg az utasításban"), s);
            out.push_back({c == QLatin1Char('\'') ? Token::SingleQuoted : Token::DoubleQuoted, *text});
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            // A sign is not part of the number: it comes out as a symbol, and value() or integer()
            // joins it on. Digits and points in a row are all taken here, so 1.2.3 is a single
            // token and is refused later, when it is converted.
            QString num;
            while (i < n && (s[i].isDigit() || s[i] == QLatin1Char('.')))
                num += s[i++];
            // an exponent, as a general float-to-text conversion writes very large amounts
            if (i + 1 < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
                // The exponent is taken only when a digit really follows: 1e+20 is one number,
                // while 5e followed by a blank stays the number 5 and the word e. `j` looks ahead
                // so that `i` has not moved in the second case.
                int j = i + 1;
                if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
                    ++j;
                if (j < n && s[j].isDigit()) {
                    num += s.mid(i, j - i);
                    i = j;
                    while (i < n && s[i].isDigit())
                        num += s[i++];
                }
            }
            out.push_back({Token::Number, num});
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            out.push_back({Token::Word, ExpressionText::readWord(s, i)});
        } else {
            // Two-character operators are joined here so that the parser can compare whole
            // symbols: in a <= 5 the token is <=, and a test for < does not match its first half.
            QString sym(c);
            ++i;
            if (i < n && ((c == QLatin1Char('<') && (s[i] == QLatin1Char('>') || s[i] == QLatin1Char('=')))
                          || (c == QLatin1Char('>') && s[i] == QLatin1Char('='))
                          || (c == QLatin1Char('!') && s[i] == QLatin1Char('='))))
                sym += s[i++];
            out.push_back({Token::Symbol, sym});
        }
    }
    out.push_back({Token::End, QString()});
    return out;
}

// ------------------------------------------------------------------ the parsed statement

struct Expr
{
    enum Kind { Column, Text, Number, Substring } kind = Column;
    QString text; // column name; literal as written
    double number = 0;
    // Used by Substring only: the value that is cut, which may itself be a Substring.
    std::unique_ptr<Expr> inner;
    // Counted from 1. It may be zero or negative, and the positions before the text then use up
    // part of `count`.
    qint64 from = 1;
    qint64 count = -1; // -1: to the end
};

enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

// A condition as written, not yet tied to a table. Or and And use both `left` and `right`, Not
// uses `left` alone. `hi` is set for Between only, and Binder::bind() tests it to learn whether
// there are two values or three.
struct Cond
{
    enum Kind { Or, And, Not, Compare, Between } kind = Compare;
    std::unique_ptr<Cond> left, right;
    Op op = Op::Eq;
    std::unique_ptr<Expr> x, lo, hi; // Compare: x op lo; Between: x BETWEEN lo AND hi
};

struct OrderKey
{
    QString column;
    bool descending = false;
};

// One entry of the select list. `name` is the alias if there is one, otherwise the column as
// written or the call spelled out: sum(Ar) without an alias is named SUM(Ar). buildResult() may
// still add a number to it to keep the names apart.
struct SelectItem
{
    enum Kind { Column, Sum, Count, Min, Max, Avg } kind = Column;
    QString column; // empty for COUNT(*)
    QString name;   // the result column's name
};

// ------------------------------------------------------------------ parser

class Parser
{
public:
    Parser(const QString& text, SqlStatement::Impl& out);
    void parse();

private:
    // Looking past the end gives the End token again, so a rule may look ahead without checking
    // how many tokens are left.
    const Token& peek(size_t ahead = 0) const { return m_t[std::min(m_pos + ahead, m_t.size() - 1)]; }
    // Steps over the keyword only when it is there. On false nothing has been consumed, so
    // optional clauses can simply be tried one after another.
    bool accept(const char* keyword)
    {
        if (!peek().is(keyword))
            return false;
        ++m_pos;
        return true;
    }
    bool acceptSym(const char* s)
    {
        if (!peek().sym(s))
            return false;
        ++m_pos;
        return true;
    }
    void expect(const char* keyword)
    {
        if (!accept(keyword))
            unexpected(QString::fromLatin1(keyword));
    }
    void expectSym(const char* s)
    {
        if (!acceptSym(s))
            unexpected(QString::fromLatin1(s));
    }
    // Being [[noreturn]], it can stand last in functions that must return a value, as in
    // predicate() and value().
    [[noreturn]] void unexpected(const QString& wanted = QString()) const
    {
        const QString got = peek().type == Token::End ? QStringLiteral("az utasítás vége")
                                                      : quoted(peek().text);
        if (wanted.isEmpty())
            refuse(QStringLiteral("hibás utasítás, váratlan: %1").arg(got), m_text);
        refuse(QStringLiteral("hibás utasítás, %1 helyett %2 áll").arg(quoted(wanted), got), m_text);
    }

    void parseSelect();
    void parseAlter();
    QString tableName();
    QString columnName();
    qint64 integer();
    std::unique_ptr<Cond> chain(const char* keyword, Cond::Kind kind, std::unique_ptr<Cond> (Parser::*operand)());
    std::unique_ptr<Cond> orExpr();
    std::unique_ptr<Cond> andExpr();
    std::unique_ptr<Cond> notExpr();
    std::unique_ptr<Cond> predicate();
    std::unique_ptr<Expr> value();

    QString m_text;
    std::vector<Token> m_t;
    size_t m_pos = 0;
    SqlStatement::Impl& m_out;
};

} // namespace

// What the parser fills in and the methods of SqlStatement then read. `added` belongs to ALTER
// TABLE; the members from `star` down belong to SELECT.
struct SqlStatement::Impl
{
    QString text;
    Kind kind = Kind::Select;
    QString table;
    QList<FieldDef> added;
    bool star = false;
    std::vector<SelectItem> items;
    std::unique_ptr<Cond> where;
    std::vector<QString> groupBy;
    std::vector<OrderKey> orderBy;

    // True when rows are folded together. A GROUP BY alone is enough, and so is a single function
    // in the list without GROUP BY, in which case all matching rows form one group.
    bool aggregated() const
    {
        return !groupBy.empty()
            || std::any_of(items.begin(), items.end(), [](const SelectItem& i) { return i.kind != SelectItem::Column; });
    }
};

namespace {

Parser::Parser(const QString& text, SqlStatement::Impl& out) : m_text(text), m_t(tokenize(text)), m_out(out) {}

// Reads one whole statement and insists that nothing but an optional semicolon follows. A clause
// parseSelect() does not know is therefore refused here as leftover text instead of being silently
// ignored.
void Parser::parse()
{
    if (accept("SELECT")) {
        m_out.kind = SqlStatement::Kind::Select;
        parseSelect();
    } else if (peek().is("ALTER") && peek(1).is("TABLE")) {
        m_pos += 2;
        m_out.kind = SqlStatement::Kind::AlterTable;
        parseAlter();
    } else {
        refuse(QStringLiteral("nem támogatott utasítás"), m_text);
    }
    acceptSym(";");
    if (peek().type != Token::End)
        unexpected();
}

// A quoted string of either style is as good as a bare word here, unlike in columnName().
QString Parser::tableName()
{
    const Token& t = peek();
    if (t.type != Token::SingleQuoted && t.type != Token::DoubleQuoted && t.type != Token::Word)
        refuse(QStringLiteral("hiányzik a tábla neve"), m_text);
    ++m_pos;
    return t.text;
}

// Takes a bare word only; a quoted string in this place is an error. No keyword is reserved, so a
// word such as FROM would pass as a name, and callers have to test for the keywords they expect
// before they call this.
QString Parser::columnName()
{
    if (peek().type != Token::Word)
        unexpected(QStringLiteral("mezőnév"));
    return m_t[m_pos++].text;
}

// toLongLong() reads whole numbers only, so 2.5 and 1e3 are refused although each is a single
// number token. The minus arrives as a symbol of its own and is applied at the end.
qint64 Parser::integer()
{
    const bool negative = acceptSym("-");
    bool ok = false;
    const qint64 v = peek().type == Token::Number ? peek().text.toLongLong(&ok) : 0;
    if (!ok)
        unexpected(QStringLiteral("egész szám"));
    ++m_pos;
    return negative ? -v : v;
}

// Reads the clauses in one fixed order: list, FROM, WHERE, GROUP BY, ORDER BY. Names are just
// stored; whether the table has such fields comes out when the statement meets a store.
void Parser::parseSelect()
{
    if (acceptSym("*")) {
        m_out.star = true;
    } else {
        do {
            SelectItem item;
            static const std::pair<const char*, SelectItem::Kind> functions[] = {
                {"SUM", SelectItem::Sum}, {"COUNT", SelectItem::Count}, {"MIN", SelectItem::Min},
                {"MAX", SelectItem::Max}, {"AVG", SelectItem::Avg}};
            bool isFunction = false;
            for (const auto& [word, kind] : functions) {
                // A function name counts as one only with an opening parenthesis after it, so a
                // field called COUNT or MAX can still be selected.
                if (peek().is(word) && peek(1).sym("(")) {
                    item.kind = kind;
                    isFunction = true;
                    const QString fn = peek().text.toUpper();
                    m_pos += 2;
                    if (kind == SelectItem::Count && acceptSym("*"))
                        item.name = fn + QStringLiteral("(*)");
                    else {
                        item.column = columnName();
                        item.name = fn + QLatin1Char('(') + item.column + QLatin1Char(')');
                    }
                    expectSym(")");
                    break;
                }
            }
            if (!isFunction) {
                item.column = columnName();
                item.name = item.column;
            }
            // The alias may come with or without AS. Without it the word FROM has to be left
            // alone, or SELECT A FROM T would call the column FROM and then miss its table.
            if (accept("AS"))
                item.name = columnName();
            else if (peek().type == Token::Word && !peek().is("FROM"))
                item.name = columnName();
            m_out.items.push_back(item);
        } while (acceptSym(","));
    }
    expect("FROM");
    m_out.table = tableName();
    // Tested here for the sake of a clear message; otherwise a join would end in parse() as a
    // merely unexpected word.
    if (peek().sym(",") || peek().is("JOIN") || peek().is("INNER") || peek().is("LEFT"))
        refuse(QStringLiteral("több tábla összekapcsolása nem támogatott"), m_text);
    if (accept("WHERE"))
        m_out.where = orExpr();
    if (accept("GROUP")) {
        expect("BY");
        do
            m_out.groupBy.push_back(columnName());
        while (acceptSym(","));
    }
    if (accept("ORDER")) {
        expect("BY");
        do {
            OrderKey key;
            key.column = columnName();
            if (accept("DESC"))
                key.descending = true;
            else
                accept("ASC");
            m_out.orderBy.push_back(key);
        } while (acceptSym(","));
    }
}

// Collects the wanted fields as FieldDefs and touches no table. ADD is demanded before the first
// field and optional before the later ones, and COLUMN is optional throughout, so ADD A INT, B
// DATE and ADD COLUMN A INT, ADD COLUMN B DATE give the same list.
void Parser::parseAlter()
{
    m_out.table = tableName();
    if (!peek().is("ADD"))
        refuse(QStringLiteral("az ALTER TABLE csak mezőt tud hozzáadni (ADD)"), m_text);
    do {
        accept("ADD");
        accept("COLUMN");
        FieldDef f;
        f.name = columnName();
        const QString type = columnName().toUpper();
        std::vector<int> sizes;
        if (acceptSym("(")) {
            do
                sizes.push_back(int(integer()));
            while (acceptSym(","));
            expectSym(")");
        }
        // The sizes are a width and then decimals. A missing, zero or negative width falls back to
        // the default of the type: 1 for CHAR, 10 for NUMERIC, 20 for FLOAT. Types with a width of
        // their own accept sizes and ignore them, so INTEGER(5) still gets 11.
        const int a = sizes.empty() ? 0 : sizes[0];
        const int b = sizes.size() > 1 ? sizes[1] : 0;
        if (type == QLatin1String("CHAR") || type == QLatin1String("CHARACTER") || type == QLatin1String("VARCHAR")) {
            f.type = FieldType::Character;
            f.length = a > 0 ? a : 1;
        } else if (type == QLatin1String("NUMERIC") || type == QLatin1String("DECIMAL")) {
            f.type = FieldType::Numeric;
            f.length = a > 0 ? a : 10;
            f.decimals = b;
        } else if (type == QLatin1String("FLOAT")) {
            f.type = FieldType::Float;
            f.length = a > 0 ? a : 20;
            // Looks at how many sizes were given, not at their value: FLOAT(12,0) has no decimals,
            // while FLOAT(12) gets 4.
            f.decimals = sizes.size() > 1 ? b : 4;
        } else if (type == QLatin1String("INTEGER") || type == QLatin1String("INT")) {
            f.type = FieldType::Numeric;
            f.length = 11;
        } else if (type == QLatin1String("SMALLINT")) {
            f.type = FieldType::Numeric;
            f.length = 6;
        } else if (type == QLatin1String("DATE")) {
            f.type = FieldType::Date;
        } else if (type == QLatin1String("BOOLEAN")) {
            f.type = FieldType::Logical;
        } else if (type == QLatin1String("BLOB") || type == QLatin1String("MEMO")) {
            f.type = FieldType::Memo;
        } else {
            refuse(QStringLiteral("ismeretlen mezőtípus: %1").arg(type), m_text);
        }
        m_out.added << f;
    } while (acceptSym(","));
}

// Operands joined by one keyword, grouped from the left: a OR b OR c is (a OR b) OR c.
std::unique_ptr<Cond> Parser::chain(const char* keyword, Cond::Kind kind, std::unique_ptr<Cond> (Parser::*operand)())
{
    auto left = (this->*operand)();
    while (accept(keyword)) {
        auto node = std::make_unique<Cond>();
        node->kind = kind;
        node->left = std::move(left);
        node->right = (this->*operand)();
        left = std::move(node);
    }
    return left;
}

// The loosest level. Each level takes its operands from the next tighter one, OR from AND and AND
// from NOT, so a OR b AND c becomes a OR (b AND c).
std::unique_ptr<Cond> Parser::orExpr()
{
    return chain("OR", Cond::Or, &Parser::andExpr);
}

std::unique_ptr<Cond> Parser::andExpr()
{
    return chain("AND", Cond::And, &Parser::notExpr);
}

// NOT takes just the next operand, so NOT a AND b means (NOT a) AND b. A parenthesis in this place
// opens a whole condition and starts again at the loosest level.
std::unique_ptr<Cond> Parser::notExpr()
{
    if (accept("NOT")) {
        auto node = std::make_unique<Cond>();
        node->kind = Cond::Not;
        node->left = notExpr();
        return node;
    }
    if (acceptSym("(")) {
        auto inner = orExpr();
        expectSym(")");
        return inner;
    }
    return predicate();
}

// One comparison or one BETWEEN. After the first value NOT is accepted only as part of NOT
// BETWEEN, which is stored as a Not above a plain Between, so that evaluate() needs no negated
// form.
std::unique_ptr<Cond> Parser::predicate()
{
    auto node = std::make_unique<Cond>();
    node->x = value();
    const bool negated = accept("NOT");
    if (negated && !peek().is("BETWEEN"))
        unexpected(QStringLiteral("BETWEEN"));
    if (accept("BETWEEN")) {
        node->kind = Cond::Between;
        node->lo = value();
        // This AND belongs to BETWEEN and is consumed before andExpr() looks for one. In x BETWEEN
        // 1 AND 5 AND y = 2 the first AND joins the bounds and the second the two conditions.
        expect("AND");
        node->hi = value();
        if (!negated)
            return node;
        auto outer = std::make_unique<Cond>();
        outer->kind = Cond::Not;
        outer->left = std::move(node);
        return outer;
    }
    static const std::pair<const char*, Op> ops[] = {{"=", Op::Eq},  {"<>", Op::Ne}, {"<", Op::Lt},
                                                     {">", Op::Gt},  {"<=", Op::Le}, {">=", Op::Ge}};
    for (const auto& [text, op] : ops) {
        if (acceptSym(text)) {
            node->kind = Cond::Compare;
            node->op = op;
            node->lo = value();
            return node;
        }
    }
    unexpected(QStringLiteral("összehasonlítás"));
}

// Tries the forms in turn: signed number, quoted text, SUBSTRING, bare column name. Any other word
// with a parenthesis after it is taken for an unsupported function and gets its own message. TRUE
// and FALSE leave here as columns, since only Binder can tell whether the table has fields of
// those names.
std::unique_ptr<Expr> Parser::value()
{
    auto e = std::make_unique<Expr>();
    // Refers to an element of the token list, not to the position, so `t` is still the first token
    // of the value after m_pos has moved on.
    const Token& t = peek();
    if (t.sym("-") || t.sym("+") || t.type == Token::Number) {
        const bool negative = acceptSym("-");
        if (!negative)
            acceptSym("+");
        if (peek().type != Token::Number)
            unexpected(QStringLiteral("szám"));
        e->kind = Expr::Number;
        // The text is kept beside the double because Binder reads it again for the exact decimals,
        // and uses it as it stands when the number is compared with a text.
        e->text = (negative ? QStringLiteral("-") : QString()) + peek().text;
        bool ok = false;
        e->number = e->text.toDouble(&ok);
        if (!ok)
            refuse(QStringLiteral("hibás szám: %1").arg(e->text), m_text);
        ++m_pos;
        return e;
    }
    if (t.type == Token::SingleQuoted || t.type == Token::DoubleQuoted) {
        e->kind = Expr::Text;
        e->text = t.text;
        ++m_pos;
        return e;
    }
    if (t.is("SUBSTRING") && peek(1).sym("(")) {
        m_pos += 2;
        e->kind = Expr::Substring;
        e->inner = value();
        expect("FROM");
        e->from = integer();
        if (accept("FOR")) {
            e->count = integer();
            // A negative count must not get through, because a count below zero is how a missing
            // FOR is stored.
            if (e->count < 0)
                refuse(QStringLiteral("a SUBSTRING hossza nem lehet negatív"), m_text);
        }
        expectSym(")");
        return e;
    }
    if (t.type == Token::Word && !peek(1).sym("(")) {
        e->kind = Expr::Column;
        e->text = t.text;
        ++m_pos;
        return e;
    }
    if (t.type == Token::Word)
        refuse(QStringLiteral("nem támogatott függvény: %1").arg(t.text), m_text);
    unexpected(QStringLiteral("érték"));
}

// ------------------------------------------------------------------ bound to a table's layout

enum class Domain { Text, Number, Date, Logical };
// Unknown is the outcome when a number, date or logical value in a comparison is empty. It
// survives NOT, so a row with an empty date D meets neither D = '2024-01-05' nor NOT D =
// '2024-01-05'.
enum Tri : unsigned char { False, True, Unknown };

// One side of a comparison, ready to be read from a record.
struct Operand
{
    // The field kinds read the record at `offset` as `def` describes. DateAsText and NumberAsText
    // serve fields inside SUBSTRING, where a date or a number is cut as text.
    enum Kind { CharField, NumField, DateField, LogicalField, DateAsText, NumberAsText, Literal, Substring } kind = Literal;
    int offset = 0;
    // A copy on purpose: textSource() shortens its length when SUBSTRING takes a fixed part of a
    // character field, and the store's own definition must not change with it.
    FieldDef def;
    QByteArray bytes; // text literal in code page 1250
    double number = 0;
    // A number literal written as plain digits, kept exact as well: a double cannot tell
    // 99999999999999.98 from 99999999999999.99.
    bool exact = false;
    // The value is mantissa / 10^decimals, so 12.50 is 1250 with 2 decimals. Both members mean
    // something only while `exact` is true.
    qint64 mantissa = 0;
    int decimals = 0;
    int date = 0; // yyyyMMdd
    bool flag = false;
    std::unique_ptr<Operand> inner;
    qint64 from = 1, count = -1;
};

// A Cond tied to the layout of one table. It holds record offsets and converted literals, so it
// may be evaluated only on records of that layout; in return evaluate() looks up no names and
// converts no literals per row.
struct Bound
{
    Cond::Kind kind = Cond::Compare;
    std::unique_ptr<Bound> left, right;
    Domain domain = Domain::Text;
    Op op = Op::Eq;
    Operand x, lo, hi;
    // the most frequent comparison, a character field = or <> a literal, read in place
    bool fieldEquality = false;
    int eqOffset = 0, eqLength = 0;
    QByteArray eqLiteral; // without its trailing blanks
};

// Counts back over blanks and zero bytes, as either may pad a text. A text of nothing but padding
// gives 0.
int trimmedLength(const char* p, int n)
{
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
        --n;
    return n;
}

// Blank-padded comparison: trailing blanks do not count.
int compareText(const char* a, int an, const char* b, int bn)
{
    // The shared length decides first, then the shorter text comes first: "Kis" equals "Kis  " and
    // stands before "Kiss". The order is that of the bytes in code page 1250, not of the Hungarian
    // alphabet.
    an = trimmedLength(a, an);
    bn = trimmedLength(b, bn);
    const int c = std::memcmp(a, b, size_t(std::min(an, bn)));
    if (c != 0)
        return c;
    return an < bn ? -1 : an > bn ? 1 : 0;
}

// Digits with at most one decimal point and a leading sign, blanks around them, as N and F
// fields and number literals are written: the value as a whole count of 10^-decimals.
// False for anything else (an exponent, more than 18 digits, an overflow mark, blank).
bool plainDecimal(const char* p, int n, qint64& m, int& decimals)
{
    int i = 0;
    while (i < n && p[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (p[i] == '-' || p[i] == '+'))
        negative = p[i++] == '-';
    m = 0;
    int digits = 0;
    // Stays -1 until a point is seen: digits before it are not counted as decimals, and a second
    // point ends the loop. "  -12.50" gives m = -1250 with 2 decimals, and "7." gives 7 with none.
    decimals = -1;
    for (; i < n; ++i) {
        const char c = p[i];
        if (c >= '0' && c <= '9') {
            m = m * 10 + (c - '0');
            if (decimals >= 0)
                ++decimals;
            if (++digits > 18)
                break;
        } else if (c == '.' && decimals < 0) {
            decimals = 0;
        } else {
            break;
        }
    }
    while (i < n && (p[i] == ' ' || p[i] == '\0'))
        ++i;
    // Anything left unread means this was no plain number. At most 18 digits are accepted, leading
    // zeros included, so the value stays below 10^18 and fits a qint64. After false the two
    // outputs hold leftovers and must not be used.
    if (i != n || digits == 0 || digits > 18)
        return false;
    decimals = std::max(decimals, 0);
    if (negative)
        m = -m;
    return true;
}

// The value of an N or F field without a detour through text objects; false when empty.
bool fieldNumber(const FieldDef& def, const char* p, double& v)
{
    // An Integer field never counts as empty here: a stored zero is a value like any other.
    if (def.type == FieldType::Integer) {
        v = double(FieldCodec::integer(def, p));
        return true;
    }
    static const double pow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9,
                                   1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    qint64 m;
    int decimals;
    if (plainDecimal(p, def.length, m, decimals)) {
        // The field 12.50 is computed as 1250 / 100. The index stays inside the table because
        // plainDecimal() gives at most 18 decimals.
        v = double(m) / pow10[decimals];
        return true;
    }
    // anything unusual (exponents, an overflow mark) takes the general reader
    if (FieldCodec::isBlank(p, def.length))
        return false;
    v = FieldCodec::number(def, p);
    return true;
}

// Turns the eight characters yyyyMMdd into one int, 20240105 for 5 January 2024, so that a later
// date is a larger number. A date literal is stored the same way, and the two can be compared
// directly.
bool fieldDate(const char* p, int& v)
{
    int d = 0;
    for (int i = 0; i < 8; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false; // empty (or damaged): no date
        d = d * 10 + (p[i] - '0');
    }
    v = d;
    return true;
}

// Points `p` and `n` at the text of the operand, which has no closing zero. Apart from a date,
// which is built in `scratch` and needs 10 bytes of it, nothing is copied, so the result is good
// only as long as the record, the literal and the buffer are. False means there is no value: an
// empty date or number.
bool textOf(const Operand& o, const char* rec, const char*& p, int& n, char* scratch)
{
    switch (o.kind) {
    case Operand::CharField:
        p = rec + o.offset;
        n = o.def.length;
        return true;
    case Operand::Literal:
        p = o.bytes.constData();
        n = int(o.bytes.size());
        return true;
    case Operand::DateAsText: {
        const char* s = rec + o.offset;
        int d;
        if (!fieldDate(s, d))
            return false;
        // 20240105 becomes 2024-01-05, so on a date field SUBSTRING(D FROM 6 FOR 2) cuts out the
        // month.
        std::memcpy(scratch, s, 4);
        scratch[4] = '-';
        std::memcpy(scratch + 5, s + 4, 2);
        scratch[7] = '-';
        std::memcpy(scratch + 8, s + 6, 2);
        p = scratch;
        n = 10;
        return true;
    }
    case Operand::NumberAsText: {
        const char* s = rec + o.offset;
        // Leading blanks are skipped too, so that positions count from the first sign or digit: in
        // "   125" character 1 is the 1, not a blank.
        int a = 0, b = o.def.length;
        while (a < b && s[a] == ' ')
            ++a;
        b = a + trimmedLength(s + a, b - a);
        if (a == b)
            return false;
        p = s + a;
        n = b - a;
        return true;
    }
    case Operand::Substring: {
        if (!textOf(*o.inner, rec, p, n, scratch))
            return false;
        // characters from .. from+count-1, counted from 1; positions before 1 take up length
        const qint64 start = std::max<qint64>(o.from, 1);
        // With n = 5, FROM 2 FOR 3 gives start 2 and end 5, characters 2 to 4. FROM 0 FOR 3 gives
        // start 1 and end 3, just characters 1 and 2. The end is capped one past the text, and a
        // part that lies wholly outside is an empty text, which still compares, not an unknown
        // value.
        const qint64 end = o.count < 0 ? qint64(n) + 1 : std::min<qint64>(o.from + o.count, qint64(n) + 1);
        if (end <= start) {
            n = 0;
            return true;
        }
        p += start - 1;
        n = int(end - start);
        return true;
    }
    default:
        return false;
    }
}

bool numberOf(const Operand& o, const char* rec, double& v)
{
    if (o.kind == Operand::Literal) {
        v = o.number;
        return true;
    }
    return fieldNumber(o.def, rec + o.offset, v);
}

// The exact counterpart of numberOf(). False says only that the value is not available as plain
// digits; compareValues() then turns to doubles, and it is numberOf() that finds out whether the
// field is empty.
bool decimalOf(const Operand& o, const char* rec, qint64& m, int& decimals)
{
    if (o.kind == Operand::Literal) {
        m = o.mantissa;
        decimals = o.decimals;
        return o.exact;
    }
    if (o.def.type == FieldType::Integer) {
        m = FieldCodec::integer(o.def, rec + o.offset);
        decimals = 0;
        return true;
    }
    return plainDecimal(rec + o.offset, o.def.length, m, decimals);
}

int compareDecimals(qint64 a, int da, qint64 b, int db)
{
    static const qint64 pow10[] = {1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL, 1000000LL, 10000000LL,
                                   100000000LL, 1000000000LL, 10000000000LL, 100000000000LL,
                                   1000000000000LL, 10000000000000LL, 100000000000000LL,
                                   1000000000000000LL, 10000000000000000LL, 100000000000000000LL,
                                   1000000000000000000LL};
    // Both sides are brought to the larger number of decimals: 1.5 and 1.50 both become 150. A
    // qint64 times 10^18 can reach nearly 10^37, far too much for 64 bits but within __int128.
    const int d = std::max(da, db);
    const __int128 x = __int128(a) * pow10[d - da];
    const __int128 y = __int128(b) * pow10[d - db];
    return x < y ? -1 : x > y ? 1 : 0;
}

bool dateOf(const Operand& o, const char* rec, int& v)
{
    if (o.kind == Operand::Literal) {
        v = o.date;
        return true;
    }
    return fieldDate(rec + o.offset, v);
}

bool logicalOf(const Operand& o, const char* rec, bool& v)
{
    if (o.kind == Operand::Literal) {
        v = o.flag;
        return true;
    }
    // Any byte other than these letters, a blank for instance, leaves the value unknown.
    switch (rec[o.offset]) {
    case 'T': case 't': case 'Y': case 'y': v = true; return true;
    case 'F': case 'f': case 'N': case 'n': v = false; return true;
    default: return false;
    }
}

// Sign of a against b; false when either is unknown.
bool compareValues(Domain domain, const Operand& a, const Operand& b, const char* rec, int& c)
{
    switch (domain) {
    case Domain::Text: {
        // A buffer for each side, because both may be dates written out as text at the same time.
        char sa[16], sb[16];
        const char *pa, *pb;
        int na, nb;
        if (!textOf(a, rec, pa, na, sa) || !textOf(b, rec, pb, nb, sb))
            return false;
        c = compareText(pa, na, pb, nb);
        return true;
    }
    case Domain::Number: {
        qint64 ma, mb;
        int da, db;
        // The exact way needs both sides. If just one of them has an exponent, for example, both
        // are compared as doubles.
        if (decimalOf(a, rec, ma, da) && decimalOf(b, rec, mb, db)) {
            c = compareDecimals(ma, da, mb, db);
            return true;
        }
        double va, vb;
        if (!numberOf(a, rec, va) || !numberOf(b, rec, vb))
            return false;
        c = va < vb ? -1 : va > vb ? 1 : 0;
        return true;
    }
    case Domain::Date: {
        int va, vb;
        if (!dateOf(a, rec, va) || !dateOf(b, rec, vb))
            return false;
        c = va < vb ? -1 : va > vb ? 1 : 0;
        return true;
    }
    case Domain::Logical: {
        bool va, vb;
        if (!logicalOf(a, rec, va) || !logicalOf(b, rec, vb))
            return false;
        c = int(va) - int(vb);
        return true;
    }
    }
    return false;
}

bool holds(Op op, int c)
{
    switch (op) {
    case Op::Eq: return c == 0;
    case Op::Ne: return c != 0;
    case Op::Lt: return c < 0;
    case Op::Gt: return c > 0;
    case Op::Le: return c <= 0;
    case Op::Ge: return c >= 0;
    }
    return false;
}

// False wins over Unknown, because AND with one false side is false whatever the other turns out
// to be.
Tri both(Tri a, Tri b)
{
    if (a == False || b == False)
        return False;
    return a == Unknown || b == Unknown ? Unknown : True;
}

// Works out the condition for one record. The right side is evaluated only while the left one has
// not settled the matter: True settles OR, False settles AND.
Tri evaluate(const Bound& b, const char* rec)
{
    switch (b.kind) {
    case Cond::Or: {
        const Tri l = evaluate(*b.left, rec);
        if (l == True)
            return True;
        const Tri r = evaluate(*b.right, rec);
        if (r == True)
            return True;
        return l == Unknown || r == Unknown ? Unknown : False;
    }
    case Cond::And: {
        const Tri l = evaluate(*b.left, rec);
        if (l == False)
            return False;
        return both(l, evaluate(*b.right, rec));
    }
    case Cond::Not: {
        const Tri t = evaluate(*b.left, rec);
        return t == Unknown ? Unknown : t == True ? False : True;
    }
    case Cond::Compare: {
        if (b.fieldEquality) {
            const char* p = rec + b.eqOffset;
            const int n = int(b.eqLiteral.size());
            // The literal has lost its trailing blanks, so its bytes must match and the rest of
            // the field must be padding: 'Kis' matches a 10-byte field of Kis and 7 blanks, but
            // not Kiss. A literal longer than the field cannot match, and the length test keeps
            // memcmp() inside the field. A character field always has a value, so Unknown does not
            // occur here.
            bool equal = n <= b.eqLength && std::memcmp(p, b.eqLiteral.constData(), size_t(n)) == 0;
            for (int i = n; equal && i < b.eqLength; ++i)
                equal = p[i] == ' ' || p[i] == '\0';
            return equal == (b.op == Op::Eq) ? True : False;
        }
        int c;
        if (!compareValues(b.domain, b.x, b.lo, rec, c))
            return Unknown;
        return holds(b.op, c) ? True : False;
    }
    case Cond::Between: {
        int c1, c2;
        // Only False ends the test early. With an unknown lower bound the upper one can still make
        // the whole BETWEEN false.
        const Tri low = compareValues(b.domain, b.x, b.lo, rec, c1) ? (c1 >= 0 ? True : False) : Unknown;
        if (low == False)
            return False;
        const Tri high = compareValues(b.domain, b.x, b.hi, rec, c2) ? (c2 <= 0 ? True : False) : Unknown;
        return both(low, high);
    }
    }
    return Unknown;
}

// The first format that fits wins. With slashes the month comes first, so 03/04/2024 is the 4th of
// March. When none fits the date returned is invalid, and operand() refuses the literal.
QDate parseSqlDate(const QString& text)
{
    const QString t = text.trimmed();
    for (const char* f : {"yyyy-MM-dd", "yyyy.MM.dd", "yyyy.MM.dd.", "MM/dd/yyyy", "M/d/yyyy", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(t, QLatin1String(f));
        if (d.isValid())
            return d;
    }
    return QDate();
}

// Ties names and literals to one store. It keeps a reference, so the store has to outlive it; the
// statement's text is there for the error messages.
class Binder
{
public:
    Binder(const RecordStore& store, const QString& statement) : m_store(store), m_text(statement) {}

    std::unique_ptr<Bound> bind(const Cond& c) const;
    int field(const QString& name) const
    {
        const int i = m_store.fieldIndex(name);
        if (i < 0)
            refuse(QStringLiteral("ismeretlen mező: %1").arg(name), m_text);
        return i;
    }
    // The record holds just a block number for a memo, so comparing or sorting its bytes would say
    // nothing about the text. Callers must ask this before they use a field in a key.
    void noMemo(int field) const
    {
        if (m_store.fields()[field].type == FieldType::Memo)
            refuse(QStringLiteral("a(z) %1 jegyzetmező nem szerepelhet feltételben, rendezésben vagy csoportosításban")
                       .arg(m_store.fields()[field].name),
                   m_text);
    }

private:
    // What a value is by itself: a field fixes the domain, a literal follows it.
    enum class Nature { Text, Number, Date, Logical, TextLiteral, NumberLiteral, BoolLiteral };
    Nature natureOf(const Expr& e) const;
    Operand operand(const Expr& e, Domain domain) const;
    Operand textSource(const Expr& e) const;
    // A real field named TRUE or FALSE takes precedence over the constant.
    bool isBoolWord(const Expr& e) const
    {
        return m_store.fieldIndex(e.text) < 0
            && (e.text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0
                || e.text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0);
    }

    const RecordStore& m_store;
    QString m_text;
};

// Says what a value is before its partners are known. SUBSTRING is text whatever it cuts, so its
// inner value is not looked at until textSource().
Binder::Nature Binder::natureOf(const Expr& e) const
{
    switch (e.kind) {
    case Expr::Text: return Nature::TextLiteral;
    case Expr::Number: return Nature::NumberLiteral;
    case Expr::Substring: return Nature::Text;
    case Expr::Column: break;
    }
    if (isBoolWord(e))
        return Nature::BoolLiteral;
    const int f = field(e.text);
    noMemo(f);
    switch (m_store.fields()[f].type) {
    case FieldType::Numeric:
    case FieldType::Float:
    case FieldType::Integer: return Nature::Number;
    case FieldType::Date: return Nature::Date;
    case FieldType::Logical: return Nature::Logical;
    default: return Nature::Text;
    }
}

// Builds what stands inside a SUBSTRING, where everything is read as text: a number as its digits,
// a date in the form 2024-01-05. Nested cuts are handled by recursion, and field types with no
// text form are refused.
Operand Binder::textSource(const Expr& e) const
{
    Operand o;
    switch (e.kind) {
    case Expr::Text:
    case Expr::Number:
        o.kind = Operand::Literal;
        o.bytes = Cp1250::encode(e.text);
        return o;
    case Expr::Substring: {
        Operand inner = textSource(*e.inner);
        if (inner.kind == Operand::CharField) {
            // a fixed part of a character field is itself read like a field
            const qint64 length = inner.def.length;
            // The cut is folded into the field, which spares a step per row and lets the quick
            // equality test apply. For a 10-byte field at offset 20, FROM 3 FOR 2 gives start 3
            // and end 5, hence offset 22 and length 2. A start beyond the field gives length 0,
            // with the offset held at the field's end.
            const qint64 start = std::max<qint64>(e.from, 1);
            const qint64 end = e.count < 0 ? length + 1 : std::min<qint64>(e.from + e.count, length + 1);
            inner.offset += int(std::min(start, length + 1) - 1);
            inner.def.length = int(std::max<qint64>(end - start, 0));
            return inner;
        }
        o.kind = Operand::Substring;
        o.inner = std::make_unique<Operand>(std::move(inner));
        o.from = e.from;
        o.count = e.count;
        return o;
    }
    case Expr::Column: break;
    }
    const int f = field(e.text);
    noMemo(f);
    o.def = m_store.fields()[f];
    o.offset = m_store.fieldOffset(f);
    switch (o.def.type) {
    case FieldType::Date: o.kind = Operand::DateAsText; break;
    case FieldType::Numeric:
    case FieldType::Float: o.kind = Operand::NumberAsText; break;
    case FieldType::Character: o.kind = Operand::CharField; break;
    default: refuse(QStringLiteral("a(z) %1 mezőből nem vehető részszöveg").arg(o.def.name), m_text);
    }
    return o;
}

// Reads `e` in the domain bind() has chosen. A field gets the kind that reads it; a literal is
// converted once, here, and one that does not fit the domain is refused now instead of quietly
// matching no row.
Operand Binder::operand(const Expr& e, Domain domain) const
{
    Operand o;
    if (e.kind == Expr::Substring)
        return textSource(e); // only ever in the text domain
    if (e.kind == Expr::Column && !isBoolWord(e)) {
        const int f = field(e.text);
        o.def = m_store.fields()[f];
        o.offset = m_store.fieldOffset(f);
        switch (domain) {
        case Domain::Text: o.kind = Operand::CharField; break;
        case Domain::Number: o.kind = Operand::NumField; break;
        case Domain::Date: o.kind = Operand::DateField; break;
        case Domain::Logical: o.kind = Operand::LogicalField; break;
        }
        return o;
    }
    if (e.kind == Expr::Column && domain != Domain::Logical)
        field(e.text); // TRUE or FALSE against anything but a logical field: no such field
    o.kind = Operand::Literal;
    const QString what = e.text;
    switch (domain) {
    case Domain::Text:
        o.bytes = Cp1250::encode(e.text);
        break;
    case Domain::Number:
        if (e.kind == Expr::Number)
            o.number = e.number;
        else if (e.kind != Expr::Text || !FieldCodec::parseNumber(e.text, &o.number))
            refuse(QStringLiteral("%1 nem szám").arg(quoted(what)), m_text);
        {
            // The exact form comes from the text as written: 12.50 gives the mantissa 1250 with 2
            // decimals. When the text is not plain digits, as with 1e5, `exact` becomes false and
            // comparisons go by `number`.
            const QByteArray digits = e.text.toLatin1();
            o.exact = plainDecimal(digits.constData(), int(digits.size()), o.mantissa, o.decimals);
        }
        break;
    case Domain::Date: {
        const QDate d = e.kind == Expr::Text ? parseSqlDate(e.text) : QDate();
        if (!d.isValid())
            refuse(QStringLiteral("%1 nem dátum").arg(quoted(what)), m_text);
        // The same form fieldDate() gives: 5 January 2024 is 2024 * 10000 + 1 * 100 + 5 =
        // 20240105.
        o.date = d.year() * 10000 + d.month() * 100 + d.day();
        break;
    }
    case Domain::Logical:
        if (e.kind == Expr::Column)
            o.flag = e.text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
        else if (e.kind != Expr::Text || !FieldCodec::parseBoolean(e.text, &o.flag))
            refuse(QStringLiteral("%1 nem logikai érték").arg(quoted(what)), m_text);
        break;
    }
    return o;
}

// Rebuilds the condition node by node and settles one domain for the values of each comparison. On
// a date field, D BETWEEN '2024-01-01' AND '2024-01-31' reads both texts as dates. The result
// copies what it needs and does not refer back to the Cond.
std::unique_ptr<Bound> Binder::bind(const Cond& c) const
{
    auto b = std::make_unique<Bound>();
    b->kind = c.kind;
    switch (c.kind) {
    case Cond::Or:
    case Cond::And:
        b->left = bind(*c.left);
        b->right = bind(*c.right);
        return b;
    case Cond::Not:
        b->left = bind(*c.left);
        return b;
    case Cond::Compare:
    case Cond::Between:
        break;
    }
    std::vector<const Expr*> values{c.x.get(), c.lo.get()};
    if (c.hi)
        values.push_back(c.hi.get());
    // the fields fix the domain; literals are read in it
    std::optional<Nature> fixed;
    bool allNumbers = true, anyBool = false;
    for (const Expr* e : values) {
        const Nature n = natureOf(*e);
        allNumbers = allNumbers && n == Nature::NumberLiteral;
        anyBool = anyBool || n == Nature::BoolLiteral;
        if (n == Nature::TextLiteral || n == Nature::NumberLiteral || n == Nature::BoolLiteral)
            continue;
        // Fields are not converted to each other's type: a number field against a date field is
        // refused, and so is a number field against a SUBSTRING.
        if (fixed && *fixed != n)
            refuse(QStringLiteral("különböző típusú értékek nem hasonlíthatók össze"), m_text);
        fixed = n;
    }
    if (fixed) {
        switch (*fixed) {
        case Nature::Number: b->domain = Domain::Number; break;
        case Nature::Date: b->domain = Domain::Date; break;
        case Nature::Logical: b->domain = Domain::Logical; break;
        default: b->domain = Domain::Text; break;
        }
    } else {
        // With literals alone, a single TRUE or FALSE makes the comparison logical, numbers among
        // themselves compare as numbers, and a mix such as '5' = 5 compares as text.
        b->domain = anyBool ? Domain::Logical : allNumbers ? Domain::Number : Domain::Text;
    }
    b->op = c.op;
    b->x = operand(*c.x, b->domain);
    b->lo = operand(*c.lo, b->domain);
    if (c.hi)
        b->hi = operand(*c.hi, b->domain);
    if (c.kind == Cond::Compare && (c.op == Op::Eq || c.op == Op::Ne)) {
        // Equality reads the same from both sides, so 'X' = NAME gets the quick test as well as
        // NAME = 'X'. Two fields compared with each other fail the literal test below and stay
        // with compareValues().
        const Operand* f = b->x.kind == Operand::CharField ? &b->x : b->lo.kind == Operand::CharField ? &b->lo : nullptr;
        const Operand* l = f == &b->x ? &b->lo : &b->x;
        if (f && l->kind == Operand::Literal) {
            b->fieldEquality = true;
            b->eqOffset = f->offset;
            b->eqLength = f->def.length;
            b->eqLiteral = l->bytes.left(trimmedLength(l->bytes.constData(), int(l->bytes.size())));
        }
    }
    return b;
}

// ------------------------------------------------------------------ sort and group keys

// Fixed-width keys that compare with memcmp in the order SQL gives: text byte
// by byte with blank padding, numbers and dates by value, empty values first.
struct KeyPart
{
    FieldDef def;
    int offset = 0;
    int width = 0;
    bool descending = false;
};

class KeyMaker
{
public:
    // Parts count in the order they are added, the first one most. Memo fields have to be ruled
    // out with noMemo() beforehand, because they would fall to the default and be read as numbers.
    void add(const RecordStore& store, int field, bool descending)
    {
        KeyPart k;
        k.def = store.fields()[field];
        k.offset = store.fieldOffset(field);
        k.descending = descending;
        switch (k.def.type) {
        case FieldType::Character: k.width = k.def.length; break;
        case FieldType::Date: k.width = 8; break;
        case FieldType::Logical: k.width = 1; break;
        default: k.width = 9; break; // numbers: a null mark and 8 bytes
        }
        m_parts.push_back(k);
        m_width += k.width;
    }
    int width() const { return m_width; }
    bool empty() const { return m_parts.empty(); }
    void addOffsets(std::vector<int>& out) const
    {
        for (const KeyPart& k : m_parts)
            out.push_back(k.offset);
    }

    // Writes exactly width() bytes to `out`, which the caller must provide. Type and direction are
    // worked into the bytes, so whoever compares keys needs to know neither.
    void make(const char* rec, unsigned char* out) const
    {
        for (const KeyPart& k : m_parts) {
            const char* p = rec + k.offset;
            unsigned char* o = out;
            switch (k.def.type) {
            case FieldType::Character:
            case FieldType::Date:
                std::memcpy(o, p, size_t(k.width));
                if (std::memchr(o, 0, size_t(k.width))) // zero padding sorts as blanks
                    std::replace(o, o + k.width, static_cast<unsigned char>(0), static_cast<unsigned char>(' '));
                break;
            case FieldType::Logical:
                // Empty sorts before false, and false before true.
                o[0] = (*p == 'T' || *p == 't' || *p == 'Y' || *p == 'y') ? 2
                     : (*p == 'F' || *p == 'f' || *p == 'N' || *p == 'n') ? 1 : 0;
                break;
            default: {
                double v;
                if (!fieldNumber(k.def, p, v)) {
                    // The leading 0 puts an empty field before every number, negative ones
                    // included, since those start with 1.
                    std::memset(o, 0, 9);
                    break;
                }
                if (v == 0)
                    v = 0; // -0 sorts with 0
                quint64 bits;
                std::memcpy(&bits, &v, 8);
                // Makes the bits of a double sort as an unsigned number. A positive value gets its
                // top bit set, so 1.0 goes from 3FF0... to BFF0...; a negative one is inverted,
                // -1.0 from BFF0... to 400F... and -2.0 from C000... to 3FFF.... The order is then
                // -2, -1, 1.
                bits = (bits & (quint64(1) << 63)) ? ~bits : bits | (quint64(1) << 63);
                o[0] = 1;
                // Highest byte first, because memcmp() decides at the first byte that differs; the
                // order in which the machine stores a number must not show.
                for (int i = 0; i < 8; ++i)
                    o[1 + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
                break;
            }
            }
            // Inverting every byte of the part reverses its order, the mark for empty included, so
            // empty values come last in a descending key.
            if (k.descending)
                for (int i = 0; i < k.width; ++i)
                    o[i] = static_cast<unsigned char>(~o[i]);
            out += k.width;
        }
    }

private:
    std::vector<KeyPart> m_parts;
    int m_width = 0;
};

// Sorts rows by their keys (made in the same order); equal keys keep record order.
void sortByKeys(std::vector<int>& rows, const std::vector<unsigned char>& keys, int width)
{
    // Key i starts at keys[i * width] and belongs to rows[i]; scan() delivers the two in step, and
    // nothing may reorder one without the other before this.
    const size_t n = rows.size();
    if (n < 2 || width <= 0)
        return;
    const unsigned char* k = keys.data();
    const size_t w = size_t(width);
    // the bytes all keys share decide nothing; the next sixteen go into the entry itself,
    // so most comparisons touch no key memory
    size_t common = w;
    for (size_t i = 1; i < n && common > 0; ++i) {
        // Comparing each key with the first is enough: what each one shares with it, they all
        // share. `common` can only shrink, and the loop stops once it is 0.
        const unsigned char* b = k + i * w;
        size_t j = 0;
        while (j < common && k[j] == b[j])
            ++j;
        common = j;
    }
    // Eight key bytes as one number, the first byte on top, so that comparing the numbers gives
    // the same order as comparing the bytes. Past the end of the key zeros are filled in, alike
    // for all keys.
    auto word = [&](const unsigned char* key, size_t from) {
        quint64 v = 0;
        for (size_t i = from; i < from + 8; ++i)
            v = v << 8 | (i < w ? key[i] : 0);
        return v;
    };
    struct Entry
    {
        quint64 hi, lo;
        quint32 index;
    };
    std::vector<Entry> entries(n);
    for (size_t i = 0; i < n; ++i)
        entries[i] = {word(k + i * w, common), word(k + i * w, common + 8), quint32(i)};
    // With keys of 30 bytes of which 4 are common, `hi` holds bytes 4 to 11 and `lo` bytes 12 to
    // 19, leaving the 10 bytes from 20 on to memcmp(). When the two numbers reach the end of the
    // key, nothing is left to compare.
    const size_t restFrom = common + 16;
    const size_t rest = restFrom < w ? w - restFrom : 0;
    std::sort(entries.begin(), entries.end(), [k, w, restFrom, rest](const Entry& a, const Entry& b) {
        if (a.hi != b.hi)
            return a.hi < b.hi;
        if (a.lo != b.lo)
            return a.lo < b.lo;
        if (rest > 0) {
            const int c = std::memcmp(k + a.index * w + restFrom, k + b.index * w + restFrom, rest);
            if (c != 0)
                return c < 0;
        }
        return a.index < b.index; // equal keys keep record order
    });
    std::vector<int> sorted(n);
    for (size_t i = 0; i < n; ++i)
        sorted[i] = rows[entries[i].index];
    rows.swap(sorted);
}

void addOffsets(const Operand& o, std::vector<int>& out)
{
    if (o.kind == Operand::Substring)
        addOffsets(*o.inner, out);
    else if (o.kind != Operand::Literal)
        out.push_back(o.offset);
}

void addOffsets(const Bound& b, std::vector<int>& out)
{
    if (b.left)
        addOffsets(*b.left, out);
    if (b.right)
        addOffsets(*b.right, out);
    if (b.kind == Cond::Compare || b.kind == Cond::Between) {
        addOffsets(b.x, out);
        addOffsets(b.lo, out);
        if (b.kind == Cond::Between)
            addOffsets(b.hi, out);
    }
}

// The live rows meeting the condition, in record order; keys of the order when given.
std::vector<int> scan(const RecordStore& store, const Bound* where, const KeyMaker* order,
                      std::vector<unsigned char>* keys)
{
    // The bytes the condition reads, asked for a few rows ahead: the loop then
    // waits for memory far less. A hint only; it never faults.
    std::vector<int> touched{0};
    // Offset 0 is in the list from the start because the deletion mark is read for each row, with
    // or without a condition.
    if (where)
        addOffsets(*where, touched);
    if (order)
        order->addOffsets(touched);
    std::sort(touched.begin(), touched.end());
    // One hint per 64 bytes serves neighbouring fields together: from the offsets 0, 10, 70 and
    // 100 only 0 and 70 remain. The list must be sorted for this.
    std::vector<int> lines;
    for (int off : touched)
        if (lines.empty() || off - lines.back() >= 64)
            lines.push_back(off);
    // The distance of eight records, reckoned as an integer because the sum is just an address to
    // hint at and is never read through.
    const std::uintptr_t ahead = std::uintptr_t(store.recordLength()) * 8;

    std::vector<int> rows;
    const int n = store.count();
    const int width = order ? order->width() : 0;
    for (int r = 0; r < n; ++r) {
        const char* rec = store.record(r);
        if (r + 8 < n)
            for (int off : lines)
                __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(rec) + ahead + std::uintptr_t(off)));
        // A star in the first byte marks a deleted record.
        if (rec[0] == '*')
            continue;
        // Unknown drops the row just as False does.
        if (where && evaluate(*where, rec) != True)
            continue;
        rows.push_back(r);
        if (width > 0) {
            // A key is appended for kept rows only, which keeps key i beside rows[i]. The caller
            // must pass `keys` whenever `order` has a width.
            const size_t at = keys->size();
            keys->resize(at + size_t(width));
            order->make(rec, keys->data() + at);
        }
    }
    return rows;
}

} // namespace

// ------------------------------------------------------------------ SqlStatement

SqlStatement::SqlStatement(const QString& text) : d(std::make_unique<Impl>())
{
    // The text is stored before parsing and serves the error messages later on too. Parsing
    // happens at once, so a statement that cannot be read throws here; unknown fields come out
    // only against a store.
    d->text = text;
    Parser(text, *d).parse();
    if (d->kind == Kind::Select && !d->star && !d->aggregated() && d->items.empty())
        refuse(QStringLiteral("hiányzik a lekérdezett mezők listája"), text);
}

SqlStatement::~SqlStatement() = default;

SqlStatement::Kind SqlStatement::kind() const
{
    return d->kind;
}

QString SqlStatement::text() const
{
    return d->text;
}

QString SqlStatement::table() const
{
    return d->table;
}

QList<FieldDef> SqlStatement::addedFields() const
{
    return d->added;
}

// Tells whether matchingRows() can answer. Beside a star the list holds no functions, so GROUP BY
// is all that has to be ruled out.
bool SqlStatement::selectsWholeRows() const
{
    return d->kind == Kind::Select && d->star && d->groupBy.empty();
}

bool SqlStatement::hasOrder() const
{
    return !d->orderBy.empty();
}

// Gives record numbers of `store` itself, counted from 0, and copies no record. Rows with equal
// sort keys stay in record order.
std::vector<int> SqlStatement::matchingRows(const RecordStore& store) const
{
    if (!selectsWholeRows())
        refuse(QStringLiteral("az eredmény nem a tábla sorai"), d->text);
    const Binder binder(store, d->text);
    std::unique_ptr<Bound> where = d->where ? binder.bind(*d->where) : nullptr;
    KeyMaker order;
    for (const OrderKey& k : d->orderBy) {
        const int f = binder.field(k.column);
        binder.noMemo(f);
        order.add(store, f, k.descending);
    }
    std::vector<unsigned char> keys;
    std::vector<int> rows = scan(store, where.get(), order.empty() ? nullptr : &order, &keys);
    if (!order.empty())
        sortByKeys(rows, keys, order.width());
    return rows;
}

// Builds a new store of the selected columns and puts its row numbers into `rowsOut` in the order
// to show them. A plain column list is sorted on the source table first and then copied; with
// aggregates the groups are formed first and the finished result is sorted.
std::shared_ptr<RecordStore> SqlStatement::buildResult(const RecordStore& store, std::vector<int>& rowsOut) const
{
    const Binder binder(store, d->text);
    std::unique_ptr<Bound> where = d->where ? binder.bind(*d->where) : nullptr;
    const QString label = d->text.left(200);

    if (d->star)
        refuse(QStringLiteral("a * mellett csoportosítás nem támogatott"), d->text);

    // the result's columns
    struct Column
    {
        SelectItem item;
        int source = -1; // field of the table, -1 for COUNT(*)
        FieldDef def;
    };
    std::vector<Column> columns;
    // Result names in upper case with the position of their column. It keeps the names unique and
    // later lets ORDER BY find an alias.
    QHash<QString, int> used;
    for (const SelectItem& item : d->items) {
        Column c;
        c.item = item;
        // COUNT(*) alone has no column, so `src` is set for every other kind and may be used there
        // without a test.
        if (!item.column.isEmpty())
            c.source = binder.field(item.column);
        const FieldDef* src = c.source >= 0 ? &store.fields()[c.source] : nullptr;
        const bool numeric = src && (src->type == FieldType::Numeric || src->type == FieldType::Float
                                     || src->type == FieldType::Integer);
        switch (item.kind) {
        case SelectItem::Column:
            c.def = *src;
            break;
        case SelectItem::Min:
        case SelectItem::Max:
            binder.noMemo(c.source);
            c.def = *src;
            break;
        case SelectItem::Sum:
        case SelectItem::Avg:
            if (!numeric)
                refuse(QStringLiteral("a SUM és az AVG csak szám mezőre használható: %1").arg(item.column), d->text);
            // A width of 20 leaves room for one digit and the point beside 18 decimals, hence the
            // limit. SUM keeps the decimals of its field, AVG has 4 in any case.
            c.def = FieldDef{QString(), FieldType::Numeric, 20,
                             item.kind == SelectItem::Avg ? 4 : std::min(src->decimals, 18)};
            break;
        case SelectItem::Count:
            c.def = FieldDef{QString(), FieldType::Numeric, 11, 0};
            break;
        }
        QString name = item.name;
        // Selecting SUM(A) twice gives SUM(A) and SUM(A)_1. The loop goes on until the name is
        // free, because a numbered name may itself be taken by an alias.
        for (int k = 1; used.contains(name.toUpper()); ++k)
            name = item.name + QStringLiteral("_%1").arg(k);
        used.insert(name.toUpper(), int(columns.size()));
        c.def.name = name;
        columns.push_back(c);
    }
    QList<FieldDef> defs;
    for (const Column& c : columns)
        defs << c.def;
    auto result = std::make_shared<MemoryStore>(defs, label);

    // Copies one field from a source record into the record being built. The block number of a
    // memo refers to the source table, so the text itself is read and handed to append() under the
    // column's number, and the field in `buf` is left as it was.
    auto copyField = [&](const Column& c, int outIndex, const char* rec, QByteArray& buf, QHash<int, QString>& memos) {
        char* p = buf.data() + result->fieldOffset(outIndex);
        const char* s = rec + store.fieldOffset(c.source);
        if (c.def.type == FieldType::Memo)
            memos.insert(outIndex, store.memo(FieldCodec::memoBlock(s, c.def.length)));
        else
            std::memcpy(p, s, size_t(c.def.length));
    };

    if (!d->aggregated()) {
        // a column list: the chosen fields of the rows, in the statement's order
        KeyMaker order;
        for (const OrderKey& k : d->orderBy) {
            // A name of the result wins over a field of the table: with SELECT A AS B and ORDER BY
            // B the rows are sorted by A, even if the table has a field B. Fields that were not
            // selected may be used as well.
            const auto alias = used.constFind(k.column.toUpper());
            const int f = alias != used.constEnd() && columns[*alias].source >= 0 ? columns[*alias].source
                                                                                    : binder.field(k.column);
            binder.noMemo(f);
            order.add(store, f, k.descending);
        }
        std::vector<unsigned char> keys;
        std::vector<int> rows = scan(store, where.get(), order.empty() ? nullptr : &order, &keys);
        if (!order.empty())
            sortByKeys(rows, keys, order.width());
        result->reserve(int(rows.size()));
        for (int r : rows) {
            QByteArray buf = result->blankRecord();
            QHash<int, QString> memos;
            for (size_t i = 0; i < columns.size(); ++i)
                copyField(columns[i], int(i), store.record(r), buf, memos);
            result->append(buf, memos);
        }
        rowsOut.resize(rows.size());
        // The rows were appended already sorted, so the order to show them is simply 0, 1, 2 and
        // so on.
        std::iota(rowsOut.begin(), rowsOut.end(), 0);
        return result;
    }

    // grouping: one result row per distinct key of the GROUP BY fields, in key order
    KeyMaker groupKey;
    for (const QString& g : d->groupBy) {
        const int f = binder.field(g);
        binder.noMemo(f);
        groupKey.add(store, f, false);
    }
    for (const Column& c : columns) {
        if (c.item.kind != SelectItem::Column)
            continue;
        // Compares the positions of the fields. A plain column has to be grouped because its value
        // is later copied from one row of the group, which must speak for all of them.
        const bool grouped = std::any_of(d->groupBy.begin(), d->groupBy.end(), [&](const QString& g) {
            return store.fieldIndex(g) == c.source;
        });
        if (!grouped)
            refuse(QStringLiteral("a(z) %1 mező nincs a GROUP BY listában").arg(c.item.column), d->text);
    }
    struct Acc
    {
        double sum = 0;
        // Rows that had a value in the field; for COUNT(*) all rows of the group.
        qint64 count = 0;
        // The record with the smallest or largest value so far, -1 before the first. The field is
        // copied from it at the end, so MIN and MAX keep the field's type and its exact bytes.
        int best = -1;
        std::string bestKey;
    };
    struct Group
    {
        // The record the grouped columns are copied from; it stays -1 in the group made up when no
        // row matched.
        int first = -1;
        std::vector<Acc> acc;
    };
    // In step with `columns`; the entries for anything but MIN and MAX stay empty. Comparing keys
    // lets those two treat texts, numbers and dates alike.
    std::vector<KeyMaker> valueKeys(columns.size());
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].item.kind == SelectItem::Min || columns[i].item.kind == SelectItem::Max)
            valueKeys[i].add(store, columns[i].source, false);

    std::map<std::string, Group> groups;
    const std::vector<int> rows = scan(store, where.get(), nullptr, nullptr);
    // Without GROUP BY the key has no bytes, so all rows fall into one group. std::string compares
    // its characters as unsigned bytes, which makes the map keep the groups in the order memcmp()
    // would give.
    std::string key(size_t(groupKey.width()), '\0');
    std::string vkey;
    for (int r : rows) {
        const char* rec = store.record(r);
        groupKey.make(rec, reinterpret_cast<unsigned char*>(key.data()));
        Group& g = groups[key];
        if (g.first < 0) {
            g.first = r;
            g.acc.resize(columns.size());
        }
        for (size_t i = 0; i < columns.size(); ++i) {
            const Column& c = columns[i];
            Acc& a = g.acc[i];
            if (c.item.kind == SelectItem::Column)
                continue;
            if (c.source < 0) {
                ++a.count;
                continue;
            }
            const FieldDef& def = store.fields()[c.source];
            const char* p = rec + store.fieldOffset(c.source);
            // A null field counts neither in COUNT(field) nor in the divisor of AVG: 10, null and
            // 20 average to 30 / 2 = 15. Character fields are exempt from this test, so a blank
            // name is counted and can be the result of MIN.
            if (def.type != FieldType::Character && FieldCodec::isNull(def, p))
                continue;
            ++a.count;
            if (c.item.kind == SelectItem::Sum || c.item.kind == SelectItem::Avg) {
                double v = 0;
                if (fieldNumber(def, p, v))
                    a.sum += v;
            } else if (c.item.kind == SelectItem::Min || c.item.kind == SelectItem::Max) {
                vkey.resize(size_t(valueKeys[i].width()));
                valueKeys[i].make(rec, reinterpret_cast<unsigned char*>(vkey.data()));
                // Only a strictly better value replaces the old one, so among equals the earliest
                // record stays.
                const bool better = a.best < 0
                    || (c.item.kind == SelectItem::Min ? vkey < a.bestKey : vkey > a.bestKey);
                if (better) {
                    a.best = r;
                    a.bestKey = vkey;
                }
            }
        }
    }
    // aggregates over no rows at all still give one row
    if (groups.empty() && d->groupBy.empty())
        groups[std::string()].acc.resize(columns.size());

    for (const auto& [k, g] : groups) {
        QByteArray buf = result->blankRecord();
        QHash<int, QString> memos;
        for (size_t i = 0; i < columns.size(); ++i) {
            const Column& c = columns[i];
            const Acc& a = g.acc[i];
            char* p = buf.data() + result->fieldOffset(int(i));
            // Starts blank because SUM, AVG, MIN and MAX write nothing when the group had no
            // value, while COUNT writes its 0. Over no rows at all COUNT(*) is thus 0 and SUM is
            // empty.
            FieldCodec::putBlank(c.def, p);
            switch (c.item.kind) {
            case SelectItem::Column:
                if (g.first >= 0)
                    copyField(c, int(i), store.record(g.first), buf, memos);
                break;
            case SelectItem::Count:
                FieldCodec::putNumber(c.def, p, double(a.count), label);
                break;
            case SelectItem::Sum:
                if (a.count > 0)
                    FieldCodec::putNumber(c.def, p, a.sum, label);
                break;
            case SelectItem::Avg:
                if (a.count > 0)
                    FieldCodec::putNumber(c.def, p, a.sum / double(a.count), label);
                break;
            case SelectItem::Min:
            case SelectItem::Max:
                if (a.best >= 0)
                    copyField(c, int(i), store.record(a.best), buf, memos);
                break;
            }
        }
        result->append(buf, memos);
    }

    // ORDER BY names the result's columns
    const Binder outBinder(*result, d->text);
    KeyMaker order;
    for (const OrderKey& k : d->orderBy) {
        // Looked up in the result, so unlike in a plain column list a field of the table that was
        // not selected is refused here.
        const int f = result->fieldIndex(k.column);
        if (f < 0)
            refuse(QStringLiteral("az ORDER BY oszlopa nincs az eredményben: %1").arg(k.column), d->text);
        outBinder.noMemo(f);
        order.add(*result, f, k.descending);
    }
    std::vector<unsigned char> keys;
    // There is no condition to test, so this collects the sort keys. Without ORDER BY it leaves
    // the groups in the key order of the map.
    rowsOut = scan(*result, nullptr, order.empty() ? nullptr : &order, &keys);
    if (!order.empty())
        sortByKeys(rowsOut, keys, order.width());
    return result;
}

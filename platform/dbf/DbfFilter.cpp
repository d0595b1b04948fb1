/*
 * Parses the text of a filter condition into a tree and tests raw table records against it. The
 * constructor splits the text into tokens and builds the tree, so syntax errors surface there as
 * DbfError. bind then looks up each field in the table and converts the literal to that field's
 * type once, which spares matches from parsing it again for every record. matches walks the tree
 * over the record's bytes, so it needs a successful bind first and a record in the layout of the
 * bound table.
 */
#include "platform/dbf/DbfFilter.h"

#include "platform/dbf/Cp1250.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/ExpressionText.h"
#include "platform/dbf/FieldCodec.h"
#include "platform/dbf/RecordStore.h"

#include <cstring>
#include <vector>

// One struct serves the inner nodes and the leaves. Or and And own both children, Not owns only
// left, and Compare has no children. The parser fills the comparison part and bindNode the bound
// part, where def.type decides which of bytes, number, dateKey and flag holds the value.
struct DbfFilter::Node
{
    enum Kind { Or, And, Not, Compare } kind = Compare;
    std::unique_ptr<Node> left, right;
    // comparison
    QString fieldName;
    QString op;
    QString literal;
    bool literalQuoted = false;
    // bound
    int field = -1;
    int offset = 0;
    FieldDef def;
    QByteArray bytes; // text literal in code page 1250, trailing blanks dropped
    double number = 0;
    QByteArray dateKey; // yyyyMMdd or blanks
    bool flag = false;
};

namespace {

struct Token
{
    enum Type { Ident, String, Number, Op, LParen, RParen, End } type = End;
    QString text;
};

// The list ends with an End token, and the parser never steps over it, so peek needs no range
// check.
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
                throw DbfError(QStringLiteral("Szűrőfeltétel: lezáratlan szöveg itt: \"%1\"").arg(s));
            out.push_back({Token::String, *text});
        } else if (c == QLatin1Char('(')) {
            out.push_back({Token::LParen, QStringLiteral("(")});
            ++i;
        } else if (c == QLatin1Char(')')) {
            out.push_back({Token::RParen, QStringLiteral(")")});
            ++i;
        } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('!')) {
            QString op(c);
            ++i;
            if (i < n && (s[i] == QLatin1Char('=') || (c == QLatin1Char('<') && s[i] == QLatin1Char('>'))))
                op += s[i++];
            // Folding both spellings into one leaves compareWith a single form of "not equal" to
            // know.
            if (op == QLatin1String("!="))
                op = QStringLiteral("<>");
            if (op == QLatin1String("!"))
                throw DbfError(QStringLiteral("Szűrőfeltétel: váratlan '!' itt: \"%1\"").arg(s));
            out.push_back({Token::Op, op});
        } else if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && i + 1 < n && s[i + 1].isDigit())) {
            // A minus or a point starts a number only with a digit directly after it: -5 and .5
            // are read, while -.5 is refused as an unexpected character. The token stays text,
            // since the conversion depends on the field type and waits for bind.
            QString num(c);
            ++i;
            while (i < n && (s[i].isDigit() || s[i] == QLatin1Char('.')))
                num += s[i++];
            out.push_back({Token::Number, num});
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            out.push_back({Token::Ident, ExpressionText::readWord(s, i)});
        } else {
            throw DbfError(QStringLiteral("Szűrőfeltétel: váratlan karakter ('%1') itt: \"%2\"").arg(c).arg(s));
        }
    }
    out.push_back({Token::End, QString()});
    return out;
}

// Recursive descent with one method per level of precedence: orExpr calls andExpr, which calls
// unary, which calls comparison. The deeper level binds tighter, so A=1 or B=2 and C=3 becomes
// Or(A=1, And(B=2, C=3)).
class Parser
{
public:
    Parser(const QString& text) : m_text(text), m_tokens(tokenize(text)) {}

    std::unique_ptr<DbfFilter::Node> parse()
    {
        auto node = orExpr();
        // orExpr stops at the first token it can't use, so without this check the rest of a text
        // such as A=1 B=2 would be dropped silently.
        if (peek().type != Token::End)
            fail(QStringLiteral("váratlan: \"%1\"").arg(peek().text));
        return node;
    }

private:
    const Token& peek() const { return m_tokens[m_pos]; }
    bool keyword(const char* word) const
    {
        return peek().type == Token::Ident && peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    [[noreturn]] void fail(const QString& what) const
    {
        throw DbfError(QStringLiteral("Szűrőfeltétel: %1, itt: \"%2\"").arg(what, m_text));
    }

    std::unique_ptr<DbfFilter::Node> orExpr()
    {
        auto left = andExpr();
        while (keyword("or")) {
            ++m_pos;
            auto node = std::make_unique<DbfFilter::Node>();
            node->kind = DbfFilter::Node::Or;
            node->left = std::move(left);
            node->right = andExpr();
            // The tree built so far becomes the left child of the next node, which groups a chain
            // from the left.
            left = std::move(node);
        }
        return left;
    }

    std::unique_ptr<DbfFilter::Node> andExpr()
    {
        auto left = unary();
        while (keyword("and")) {
            ++m_pos;
            auto node = std::make_unique<DbfFilter::Node>();
            node->kind = DbfFilter::Node::And;
            node->left = std::move(left);
            node->right = unary();
            left = std::move(node);
        }
        return left;
    }

    std::unique_ptr<DbfFilter::Node> unary()
    {
        if (keyword("not")) {
            ++m_pos;
            auto node = std::make_unique<DbfFilter::Node>();
            node->kind = DbfFilter::Node::Not;
            // Calling unary and not orExpr keeps the negation to the next term: not A=1 and B=2 is
            // And(Not(A=1), B=2). It also allows a repeated not.
            node->left = unary();
            return node;
        }
        if (peek().type == Token::LParen) {
            ++m_pos;
            auto node = orExpr();
            if (peek().type != Token::RParen)
                fail(QStringLiteral("hiányzik a ')'"));
            ++m_pos;
            return node;
        }
        return comparison();
    }

    std::unique_ptr<DbfFilter::Node> comparison()
    {
        auto node = std::make_unique<DbfFilter::Node>();
        // Copies, not references, because the two operands may be swapped below.
        Token a = peek();
        if (a.type == Token::End)
            fail(QStringLiteral("feltétel hiányzik"));
        ++m_pos;
        if (peek().type != Token::Op)
            fail(QStringLiteral("hiányzik a műveleti jel ez után: \"%1\"").arg(a.text));
        QString op = peek().text;
        ++m_pos;
        Token b = peek();
        if (b.type == Token::End || b.type == Token::Op || b.type == Token::LParen || b.type == Token::RParen)
            fail(QStringLiteral("hiányzik az érték ez után: \"%1\"").arg(op));
        ++m_pos;
        if (a.type != Token::Ident && b.type == Token::Ident) {
            std::swap(a, b); // 'v' = FIELD
            // Turning the operands round mirrors the order operators: 5 < QTY becomes QTY > 5.
            // Equality and inequality read the same both ways. With a word on each side nothing is
            // swapped, so TRUE or FALSE has to stand on the right.
            if (op == QLatin1String("<")) op = QStringLiteral(">");
            else if (op == QLatin1String(">")) op = QStringLiteral("<");
            else if (op == QLatin1String("<=")) op = QStringLiteral(">=");
            else if (op == QLatin1String(">=")) op = QStringLiteral("<=");
        }
        if (a.type != Token::Ident)
            fail(QStringLiteral("mezőnév hiányzik"));
        node->fieldName = a.text;
        node->op = op;
        node->literal = b.text;
        node->literalQuoted = b.type == Token::String;
        if (b.type == Token::Ident) {
            // TRUE / FALSE for logical fields
            if (b.text.compare(QLatin1String("true"), Qt::CaseInsensitive) != 0
                && b.text.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0)
                fail(QStringLiteral("két mező összehasonlítása nem támogatott"));
        }
        return node;
    }

    QString m_text;
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
};

// Drops trailing blanks and zero bytes, so the padding of a fixed-width field doesn't count in a
// comparison. The result points into p without copying and is valid only while those bytes are.
QByteArray rtrimmed(const char* p, int len)
{
    while (len > 0 && (p[len - 1] == ' ' || p[len - 1] == '\0'))
        --len;
    return QByteArray::fromRawData(p, len);
}

// Builds the operators from == and < alone. For byte arrays the order is that of the byte values,
// so text compares case-sensitively and in code page order, not alphabetically.
template <typename T>
bool compareWith(const QString& op, const T& a, const T& b)
{
    if (op == QLatin1String("=")) return a == b;
    if (op == QLatin1String("<>")) return !(a == b);
    if (op == QLatin1String("<")) return a < b;
    if (op == QLatin1String(">")) return b < a;
    if (op == QLatin1String("<=")) return !(b < a);
    return !(a < b); // >=
}

void bindNode(DbfFilter::Node& n, const RecordStore& store, const QString& file)
{
    if (n.kind != DbfFilter::Node::Compare) {
        if (n.left) bindNode(*n.left, store, file);
        if (n.right) bindNode(*n.right, store, file);
        return;
    }
    n.field = store.fieldIndex(n.fieldName);
    if (n.field < 0)
        throw DbfError(QStringLiteral("Szűrőfeltétel: a(z) %1 mező nem található").arg(n.fieldName), file);
    n.def = store.fields()[n.field];
    n.offset = store.fieldOffset(n.field);
    switch (n.def.type) {
    case FieldType::Character:
    case FieldType::Memo: {
        QByteArray b = Cp1250::encode(n.literal);
        n.bytes = rtrimmed(b.constData(), b.size());
        // rtrimmed only refers to the bytes of b, which is destroyed at the end of this case;
        // detach gives the node its own copy.
        n.bytes.detach();
        break;
    }
    case FieldType::Numeric:
    case FieldType::Float:
    case FieldType::Integer:
        // An empty literal counts as zero for number fields.
        if (n.literal.trimmed().isEmpty())
            n.number = 0;
        else if (!FieldCodec::parseNumber(n.literal, &n.number))
            throw DbfError(QStringLiteral("Szűrőfeltétel: \"%1\" nem szám (%2 mező)").arg(n.literal, n.def.name), file);
        break;
    case FieldType::Date: {
        if (n.literal.trimmed().isEmpty()) {
            // Eight blanks stand for the empty date. A blank sorts below the digits, so an empty
            // date comes before any real one and DATUM < '2024-01-01' finds it too.
            n.dateKey = QByteArray(8, ' ');
            break;
        }
        const QDate d = FieldCodec::parseDate(n.literal);
        if (!d.isValid())
            throw DbfError(QStringLiteral("Szűrőfeltétel: \"%1\" nem dátum (%2 mező)").arg(n.literal, n.def.name), file);
        // With year, month and day in fixed widths, byte order equals date order, so evaluate can
        // compare the stored bytes without parsing them.
        n.dateKey = d.toString(QStringLiteral("yyyyMMdd")).toLatin1();
        break;
    }
    case FieldType::Logical:
        if (!FieldCodec::parseBoolean(n.literal, &n.flag))
            throw DbfError(QStringLiteral("Szűrőfeltétel: \"%1\" nem logikai érték (%2 mező)").arg(n.literal, n.def.name), file);
        break;
    }
}

// Or and And skip the right side once the left one decides. Offsets and lengths come from bindNode
// and aren't checked against the record here, so rec must hold a whole record.
bool evaluate(const DbfFilter::Node& n, const char* rec)
{
    switch (n.kind) {
    case DbfFilter::Node::Or: return evaluate(*n.left, rec) || evaluate(*n.right, rec);
    case DbfFilter::Node::And: return evaluate(*n.left, rec) && evaluate(*n.right, rec);
    case DbfFilter::Node::Not: return !evaluate(*n.left, rec);
    case DbfFilter::Node::Compare: break;
    }
    const char* p = rec + n.offset;
    switch (n.def.type) {
    case FieldType::Character:
    case FieldType::Memo:
        return compareWith(n.op, rtrimmed(p, n.def.length), n.bytes);
    case FieldType::Numeric:
    case FieldType::Float:
    case FieldType::Integer:
        return compareWith(n.op, FieldCodec::number(n.def, p), n.number);
    case FieldType::Date:
        return compareWith(n.op, QByteArray::fromRawData(p, 8), n.dateKey);
    case FieldType::Logical:
        // As integers false is 0 and true is 1, so the order operators work as well.
        return compareWith(n.op, int(FieldCodec::boolean(p)), int(n.flag));
    }
    return false;
}

} // namespace

DbfFilter::DbfFilter(const QString& expression) : m_text(expression)
{
    m_root = Parser(expression).parse();
}

// Defined here because destroying the tree needs the complete Node type.
DbfFilter::~DbfFilter() = default;

void DbfFilter::bind(const RecordStore& store, const QString& file)
{
    // Cleared first and set only after the whole tree is bound: if a field is missing or a literal
    // doesn't convert, the exception leaves the filter marked as unbound.
    m_bound = nullptr;
    bindNode(*m_root, store, file);
    m_bound = &store;
}

bool DbfFilter::matches(const char* record) const
{
    return evaluate(*m_root, record);
}

#include "platform/dbf/LocalSql.h"

#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfFile.h"
#include "platform/dbf/ExpressionText.h"
#include "platform/dbf/DbfTable.h"
#include "platform/dbf/FieldCodec.h"
#include "platform/dbf/RecordStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <cmath>
#include <memory>

namespace {

struct Token
{
    enum Type { Word, SingleQuoted, DoubleQuoted, Number, Symbol } type = Symbol;
    QString text;
    bool is(const char* keyword) const
    {
        return type == Word && text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
    }
};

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
                throw DbfError(QStringLiteral("Unterminated text in the statement: %1").arg(s));
            out.push_back({c == QLatin1Char('\'') ? Token::SingleQuoted : Token::DoubleQuoted, *text});
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            QString num;
            while (i < n && (s[i].isDigit() || s[i] == QLatin1Char('.')))
                num += s[i++];
            out.push_back({Token::Number, num});
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            out.push_back({Token::Word, ExpressionText::readWord(s, i)});
        } else {
            QString sym(c);
            ++i;
            if (i < n && ((c == QLatin1Char('<') && (s[i] == QLatin1Char('>') || s[i] == QLatin1Char('=')))
                          || (c == QLatin1Char('>') && s[i] == QLatin1Char('='))
                          || (c == QLatin1Char('!') && s[i] == QLatin1Char('='))
                          || (c == QLatin1Char('|') && s[i] == QLatin1Char('|'))))
                sym += s[i++];
            out.push_back({Token::Symbol, sym});
        }
    }
    return out;
}

QString sqlString(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString sqlName(const QString& name)
{
    QString t = name;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

// The statements name files the Windows way; find them here, ignoring case.
QString resolvePath(const QString& given)
{
    if (QFileInfo::exists(given))
        return given;
    QString p = given;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo::exists(p))
        return p;
    const QStringList parts = p.split(QLatin1Char('/'));
    QString current = p.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QDir::currentPath();
    for (const QString& part : parts) {
        if (part.isEmpty())
            continue;
        const QDir dir(current);
        QString next = dir.filePath(part);
        if (!QFileInfo::exists(next)) {
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
            const auto it = std::find_if(entries.begin(), entries.end(),
                                         [&](const QString& e) { return e.compare(part, Qt::CaseInsensitive) == 0; });
            if (it == entries.end())
                return p;
            next = dir.filePath(*it);
        }
        current = next;
    }
    return current;
}

bool looksLikeTable(const Token& t)
{
    return t.type == Token::DoubleQuoted || t.type == Token::SingleQuoted
        || (t.type == Token::Word && !t.is("WHERE") && !t.is("ORDER") && !t.is("GROUP"));
}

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

QString columnType(const FieldDef& f)
{
    switch (f.type) {
    case FieldType::Numeric:
    case FieldType::Float: return QStringLiteral("REAL");
    case FieldType::Integer:
    case FieldType::Logical: return QStringLiteral("INTEGER");
    case FieldType::Date: return QStringLiteral("TEXT");
    default: return QStringLiteral("TEXT COLLATE RTRIM");
    }
}

QVariant sqlValue(const RecordStore& store, int recno, int field)
{
    const FieldDef& def = store.fields()[field];
    const char* p = store.record(recno) + store.fieldOffset(field);
    if (def.type == FieldType::Memo) {
        const QString text = store.memo(FieldCodec::memoBlock(p, def.length));
        return text.isEmpty() ? QVariant(QString()) : QVariant(text);
    }
    if (def.type == FieldType::Character)
        return FieldCodec::text(p, def.length);
    const QVariant v = FieldCodec::value(def, p);
    if (!v.isValid())
        return QVariant(QMetaType(def.type == FieldType::Date ? QMetaType::QString : QMetaType::Double));
    if (def.type == FieldType::Date)
        return v.toDate().toString(Qt::ISODate);
    if (def.type == FieldType::Logical)
        return v.toBool() ? 1 : 0;
    return v;
}

// One in-memory SQLite database for the life of one statement.
class Scratch
{
public:
    Scratch()
        : m_name(QStringLiteral("kestro_localsql_") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open())
            throw DbfError(QStringLiteral("Local SQL: cannot start SQLite: %1").arg(db.lastError().text()));
    }
    ~Scratch()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

struct LoadedTable
{
    QString path;
    QString alias;
    std::shared_ptr<DbfFile> file;
};

void loadTable(const QSqlDatabase& db, const LoadedTable& t)
{
    const RecordStore& s = *t.file;
    QStringList cols, marks;
    for (const FieldDef& f : s.fields()) {
        cols << sqlName(f.name) + QLatin1Char(' ') + columnType(f);
        marks << QStringLiteral("?");
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(sqlName(t.alias), cols.join(QStringLiteral(", ")))))
        throw DbfError(QStringLiteral("Local SQL: %1").arg(q.lastError().text()), t.path);
    db.driver()->beginTransaction();
    QSqlQuery ins(db);
    ins.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(sqlName(t.alias), marks.join(QStringLiteral(","))));
    const int nf = int(s.fields().size());
    for (int r = 0; r < s.count(); ++r) {
        if (s.isDeleted(r))
            continue;
        for (int f = 0; f < nf; ++f)
            ins.bindValue(f, sqlValue(s, r, f));
        if (!ins.exec())
            throw DbfError(QStringLiteral("Local SQL: %1").arg(ins.lastError().text()), t.path);
    }
    db.driver()->commitTransaction();
}

} // namespace

LocalSql::LocalSql(QObject* parent) : Dataset(parent) {}

LocalSql::~LocalSql()
{
    close();
}

QString LocalSql::objectLabel() const
{
    return m_sql.left(200);
}

void LocalSql::checkWritable() const
{
    throw DbfError(QStringLiteral("Cannot modify a read-only dataset (query result)"), objectLabel());
}

void LocalSql::setSql(const QString& statement)
{
    close();
    m_sql = statement;
}

void LocalSql::close()
{
    Dataset::close();
}

void LocalSql::execSql()
{
    close();
    const std::vector<Token> tokens = tokenize(m_sql);
    if (tokens.size() >= 2 && tokens[0].is("ALTER") && tokens[1].is("TABLE")) {
        if (tokens.size() < 6 || !tokens[3].is("ADD"))
            throw DbfError(QStringLiteral("Local SQL: only ALTER TABLE … ADD is supported: %1").arg(m_sql));
        const QString path = resolvePath(tokens[2].text);
        size_t i = 3;
        while (i < tokens.size() && tokens[i].is("ADD")) {
            ++i;
            if (i < tokens.size() && tokens[i].is("COLUMN"))
                ++i;
            if (i + 1 >= tokens.size())
                throw DbfError(QStringLiteral("Local SQL: field definition expected: %1").arg(m_sql), path);
            FieldDef f;
            f.name = tokens[i].text;
            const QString type = tokens[i + 1].text.toUpper();
            i += 2;
            QList<int> sizes;
            if (i < tokens.size() && tokens[i].text == QLatin1String("(")) {
                ++i;
                while (i < tokens.size() && tokens[i].text != QLatin1String(")")) {
                    if (tokens[i].type == Token::Number)
                        sizes << tokens[i].text.toInt();
                    ++i;
                }
                ++i;
            }
            const int a = sizes.value(0), b = sizes.value(1);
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
                throw DbfError(QStringLiteral("Local SQL: unknown field type %1").arg(type), path);
            }
            DbfTable::addField(path, f);
            if (i < tokens.size() && tokens[i].text == QLatin1String(","))
                ++i;
        }
        return;
    }
    if (!tokens.empty() && tokens[0].is("SELECT")) {
        open();
        return;
    }
    throw DbfError(QStringLiteral("Local SQL: statement not supported: %1").arg(m_sql));
}

void LocalSql::open()
{
    if (active())
        return;
    const std::vector<Token> tokens = tokenize(m_sql);
    if (tokens.empty() || !tokens[0].is("SELECT"))
        throw DbfError(QStringLiteral("Local SQL: a result needs a SELECT statement: %1").arg(m_sql));

    // 1. the tables after FROM (and JOIN), each replaced by a name of its own
    std::vector<LoadedTable> tables;
    std::vector<bool> isTableRef(tokens.size(), false);
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!(tokens[i].is("FROM") || tokens[i].is("JOIN")))
            continue;
        // SUBSTRING(x FROM a FOR b) is no table list
        if (tokens[i].is("FROM") && i + 1 < tokens.size() && tokens[i + 1].type == Token::Number)
            continue;
        size_t j = i + 1;
        while (j < tokens.size() && looksLikeTable(tokens[j])) {
            isTableRef[j] = true;
            LoadedTable t;
            t.path = resolvePath(tokens[j].text.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive)
                                         || tokens[j].type != Token::Word
                                     ? tokens[j].text
                                     : tokens[j].text + QStringLiteral(".dbf"));
            t.alias = QStringLiteral("t%1").arg(tables.size());
            tables.push_back(t);
            ++j;
            if (tokens[i].is("JOIN"))
                break;
            if (j < tokens.size() && tokens[j].type == Token::Word && !tokens[j].is("WHERE") && !tokens[j].is("ORDER")
                && !tokens[j].is("GROUP") && !tokens[j].is("INNER") && !tokens[j].is("LEFT") && !tokens[j].is("JOIN")
                && !tokens[j].is("ON"))
                ++j; // a correlation name
            if (j < tokens.size() && tokens[j].text == QLatin1String(","))
                ++j;
            else
                break;
        }
    }
    if (tables.empty())
        throw DbfError(QStringLiteral("Local SQL: no table named in the statement: %1").arg(m_sql));

    Scratch scratch;
    QSqlDatabase db = scratch.db();
    QHash<QString, FieldDef> columns; // field name -> definition, first table wins
    for (LoadedTable& t : tables) {
        t.file = DbfFile::acquire(t.path, false);
        loadTable(db, t);
        for (const FieldDef& f : t.file->fields())
            if (!columns.contains(f.name.toUpper()))
                columns.insert(f.name.toUpper(), f);
    }

    // 2. the statement in SQLite's words
    QStringList out;
    size_t tableNo = 0;
    QString lastColumn;
    bool inBetween = false;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (isTableRef[i]) {
            out << sqlName(tables[tableNo++].alias);
            continue;
        }
        if (t.is("SUBSTRING") && i + 1 < tokens.size() && tokens[i + 1].text == QLatin1String("(")) {
            out << QStringLiteral("substr");
            continue;
        }
        if (t.is("FROM") || t.is("FOR")) {
            // inside SUBSTRING( … FROM a FOR b ): arguments
            if (i + 1 < tokens.size() && tokens[i + 1].type == Token::Number) {
                out << QStringLiteral(",");
                continue;
            }
        }
        if (t.is("BETWEEN"))
            inBetween = true;
        else if (t.is("AND") && inBetween)
            inBetween = false; // "BETWEEN a AND b" keeps its column over the AND
        else if (t.is("AND") || t.is("OR") || t.is("WHERE"))
            lastColumn.clear();
        if (t.type == Token::Word) {
            const QString name = t.text.toUpper();
            if (columns.contains(name))
                lastColumn = name;
            out << t.text;
            continue;
        }
        if (t.type == Token::SingleQuoted || t.type == Token::DoubleQuoted) {
            QString text = t.text;
            if (!lastColumn.isEmpty() && columns.value(lastColumn).type == FieldType::Date) {
                const QDate d = parseSqlDate(text);
                if (d.isValid())
                    text = d.toString(Qt::ISODate);
            }
            out << sqlString(text);
            continue;
        }
        out << t.text;
    }
    m_translated = out.join(QLatin1Char(' '));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(m_translated))
        throw DbfError(QStringLiteral("Local SQL: %1 in: %2").arg(q.lastError().text(), m_sql),
                       tables.front().path);

    // 3. the result as rows in dBase layout
    const QSqlRecord rec = q.record();
    const int nc = rec.count();
    std::vector<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        row.reserve(nc);
        for (int c = 0; c < nc; ++c)
            row << q.value(c);
        rows.push_back(std::move(row));
    }
    QList<FieldDef> defs;
    QSet<QString> used;
    for (int c = 0; c < nc; ++c) {
        QString name = rec.fieldName(c);
        FieldDef def;
        if (columns.contains(name.toUpper())) {
            def = columns.value(name.toUpper());
        } else {
            bool anyText = false, allIntegral = true;
            int width = 1;
            for (const QVariantList& r : rows) {
                const QVariant& v = r[c];
                if (v.isNull())
                    continue;
                if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
                    anyText = true;
                    width = std::max<int>(width, int(v.toString().size()));
                } else if (std::floor(v.toDouble()) != v.toDouble()) {
                    allIntegral = false;
                }
            }
            if (anyText) {
                def.type = width > 254 ? FieldType::Memo : FieldType::Character;
                def.length = width > 254 ? 10 : width;
            } else {
                def.type = FieldType::Numeric;
                def.length = 20;
                def.decimals = allIntegral ? 0 : 4;
            }
        }
        QString unique = name;
        for (int k = 1; used.contains(unique.toUpper()); ++k)
            unique = name + QStringLiteral("_%1").arg(k);
        used.insert(unique.toUpper());
        def.name = unique;
        defs << def;
    }
    auto store = std::make_shared<MemoryStore>(defs, objectLabel());
    store->reserve(int(rows.size()));
    for (const QVariantList& r : rows) {
        QByteArray buf = store->blankRecord();
        QHash<int, QString> memos;
        for (int c = 0; c < nc; ++c) {
            const FieldDef& def = defs[c];
            char* p = buf.data() + store->fieldOffset(c);
            const QVariant& v = r[c];
            FieldCodec::putBlank(def, p);
            if (v.isNull())
                continue;
            switch (def.type) {
            case FieldType::Character: FieldCodec::putText(def, p, v.toString()); break;
            case FieldType::Numeric:
            case FieldType::Float:
                if (v.typeId() == QMetaType::QString && v.toString().isEmpty())
                    break;
                FieldCodec::putNumber(def, p, v.toDouble(), objectLabel());
                break;
            case FieldType::Integer: FieldCodec::putInteger(def, p, v.toLongLong(), objectLabel()); break;
            case FieldType::Date: FieldCodec::putDate(p, QDate::fromString(v.toString(), Qt::ISODate)); break;
            case FieldType::Logical: FieldCodec::putBoolean(p, v.toLongLong() != 0); break;
            case FieldType::Memo: memos.insert(c, v.toString()); break;
            }
        }
        store->append(buf, memos);
    }
    attachStore(store);
}

/*
 * Runs a SQL statement against a dBase table and shows a SELECT's rows as a read-only dataset.
 * open parses the text, finds the file whatever the case of its path, and attaches either the
 * table itself or a built result as the store. The result is a list of record numbers in m_rows,
 * which collectRows hands to the base class after dropping deleted rows. execSql passes a SELECT
 * on to open and otherwise adds fields to the table file.
 */
#include "platform/dbf/LocalSql.h"

#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfFile.h"
#include "platform/dbf/DbfTable.h"
#include "platform/dbf/FieldCodec.h"
#include "platform/dbf/RecordStore.h"
#include "platform/dbf/SqlStatement.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace {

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

// A bare table name means <name>.dbf.
QString tablePath(const QString& named)
{
    if (named.contains(QLatin1Char('/')) || named.contains(QLatin1Char('\\'))
        || named.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive))
        return resolvePath(named);
    return resolvePath(named + QStringLiteral(".dbf"));
}

// Errors of the statement name the table as well.
[[noreturn]] void rethrowWithFile(const DbfError& e, const QString& path)
{
    if (e.file().isEmpty())
        throw DbfError(e.message(), path);
    throw e;
}

} // namespace

LocalSql::LocalSql(QObject* parent) : Dataset(parent)
{
    setReadOnly(true); // so grids and navigators offer no editing
}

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
    throw DbfError(QStringLiteral("A lekérdezés eredménye csak olvasható"), objectLabel());
}

void LocalSql::setSql(const QString& statement)
{
    close();
    m_sql = statement;
}

void LocalSql::close()
{
    Dataset::close();
    // Given back, not just emptied: the rows of a large result are megabytes.
    std::vector<int>().swap(m_rows);
    m_rowsGeneration = 0;
}

// Only removes rows: a record appended or undeleted after open does not join the result until it
// is run again. m_rows stays unfiltered, so lifting a filter brings the hidden rows back.
void LocalSql::collectRows(std::vector<int>& rows) const
{
    const RecordStore* s = store();
    const quint64 generation = s->generation();
    if (generation != m_rowsGeneration) {
        // rows deleted in the table since drop out; one changed row is all a post costs
        const int changed = s->lastChangedRecord();
        const int n = s->count();
        // One generation on, the store can name the record that changed: from 7 to 8 with record
        // 12 changed, only 12 is checked. From 7 to 9 the first change is unknown, so every row is
        // checked, with r >= n tested first because the table may have shrunk.
        if (generation == m_rowsGeneration + 1 && changed >= 0) {
            if (changed < n && s->isDeleted(changed))
                m_rows.erase(std::remove(m_rows.begin(), m_rows.end(), changed), m_rows.end());
        } else {
            m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(),
                                        [&](int r) { return r >= n || s->isDeleted(r); }),
                         m_rows.end());
        }
        m_rowsGeneration = generation;
    }
    if (!filtered()) {
        rows = m_rows;
        return;
    }
    rows.reserve(m_rows.size());
    for (int r : m_rows)
        if (recordVisible(s->record(r)))
            rows.push_back(r);
}

void LocalSql::execSql()
{
    close();
    const SqlStatement statement(m_sql);
    if (statement.kind() == SqlStatement::Kind::Select) {
        open();
        return;
    }
    const QString path = tablePath(statement.table());
    try {
        // every field is checked before the first is added: a refused statement changes nothing
        {
            // The inner block gives up this hold on the file before addField works on the same
            // path.
            const std::shared_ptr<DbfFile> file = DbfFile::acquire(path, false);
            QSet<QString> names;
            for (const FieldDef& f : file->fields())
                names.insert(f.name.toUpper());
            for (const FieldDef& f : statement.addedFields()) {
                const FieldDef checked = FieldCodec::normalized(f, path);
                if (names.contains(checked.name))
                    throw DbfError(QStringLiteral("Helyi SQL: a(z) %1 mező már létezik\n%2").arg(checked.name, m_sql),
                                   path);
                // Added names join the set, so a statement naming the same new field twice is
                // refused too.
                names.insert(checked.name);
            }
        }
        for (const FieldDef& f : statement.addedFields())
            DbfTable::addField(path, f);
    } catch (const DbfError& e) {
        rethrowWithFile(e, path);
    }
}

void LocalSql::open()
{
    if (active())
        return;
    const SqlStatement statement(m_sql);
    if (statement.kind() != SqlStatement::Kind::Select)
        throw DbfError(QStringLiteral("Helyi SQL: eredményt csak SELECT utasítás ad\n%1").arg(m_sql));
    const QString path = tablePath(statement.table());
    std::shared_ptr<RecordStore> result;
    std::vector<int> rows;
    try {
        std::shared_ptr<DbfFile> file = DbfFile::acquire(path, false);
        // A whole-row result keeps the table file as its store, and the rows are its record
        // numbers. Otherwise the rows number the records of the built store, and this hold on the
        // file ends with the try block.
        if (statement.selectsWholeRows()) {
            rows = statement.matchingRows(*file);
            result = file;
        } else {
            result = statement.buildResult(*file, rows);
        }
    } catch (const DbfError& e) {
        rethrowWithFile(e, path);
    }
    // Set before attachStore, so that collectRows and naturalOrder already answer for the new
    // result should attaching ask them.
    m_rows = std::move(rows);
    m_rowsGeneration = result->generation();
    m_naturalOrder = !statement.hasOrder();
    try {
        attachStore(result);
    } catch (...) {
        m_rows = {};
        throw;
    }
}

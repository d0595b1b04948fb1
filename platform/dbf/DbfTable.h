#pragma once
#include "platform/dbf/Dataset.h"

#include <memory>

// A dBase table (.dbf with its .dbt memo file) opened by full path, shaped like
// Delphi's TTable. Every post goes to the file at once. Cursors of this process
// on the same file share one copy of the rows, so each sees the others' changes.
//
// Index tags live in our own small catalogue file (default: the table's name
// with ".mdx"); the ordered view is built in memory when the table opens.
//
// Locks: a shared open takes a shared lock on the .dbf, an exclusive open an
// exclusive one; an exclusive open fails while anyone (this process or another)
// has the table open, and a shared open fails while someone holds it exclusively.
class DbfTable : public Dataset
{
    Q_OBJECT
public:
    explicit DbfTable(QObject* parent = nullptr);
    ~DbfTable() override;

    // ---- properties (set while closed)
    void setTableName(const QString& fullPath);
    QString tableName() const { return m_tableName; }
    void setIndexFile(const QString& fullPath); // replaces the list with one file
    void addIndexFile(const QString& fullPath);
    void clearIndexFiles();
    QStringList indexFiles() const { return m_indexFiles; }
    // Active tag (case-insensitive): row order and the key of findKey.
    // May change while open; empty = record order.
    void setIndexName(const QString& tag);
    QString indexName() const { return m_indexName; }
    void setExclusive(bool on);
    bool exclusive() const { return m_exclusive; }
    // Tag definitions the caller knows; used to repair a missing or damaged
    // catalogue and by regenerateIndexes().
    void setIndexDefs(const QList<IndexDef>& defs);
    QList<IndexDef> indexDefs() const; // the tags in force (catalogue or given)

    void open() override;
    void close() override;

    // ---- keyed search on the active tag (values for the first key fields)
    bool findKey(const QVariantList& keyValues);
    void findNearest(const QVariantList& keyValues); // first row with key >= values (eof when none)

    // ---- batch of appends (importers): rows go to the file in large chunks,
    // the header once at commit, then the file is flushed to disk. A process
    // killed inside the batch, a rollback, or closing every cursor of the file
    // without a commit leaves the table as it was before beginBatch.
    void beginBatch();
    void commitBatch();
    void rollbackBatch();

    // ---- maintenance of an open table
    void regenerateIndexes(); // rewrites the catalogue and rebuilds the order
    void pack();              // needs exclusive: drops deleted rows, rewrites memos
    void emptyTable();        // removes every row; open or closed

    // ---- whole-table operations (the tables involved must not be open elsewhere
    // unless said otherwise)
    // Creates (overwrites) a table: .dbf, .dbt when it has memo fields, and the
    // catalogue (default: same name, ".mdx") when tags are given.
    static void createTable(const QString& fullPath, const QList<FieldDef>& fields,
                            const QList<IndexDef>& indexes = {},
                            const QString& indexFile = QString());
    static void deleteTable(const QString& fullPath); // .dbf, .dbt and .mdx
    static bool tableExists(const QString& fullPath);
    // Copies a table with its memo and catalogue files, overwriting the target.
    // A target without a folder goes beside the source; without extension gets ".dbf".
    static void copyTable(const QString& sourcePath, const QString& target);
    // Writes every row of source (record order, deleted rows left out, filter
    // ignored) into the open target, ordered by one field ascending and
    // case-insensitive (duplicates kept in record order). Fields are matched by
    // name. Returns the rows written. DbfError "Cannot complete operation with
    // destination table closed" when the target is not open.
    static int sortTableInto(DbfTable& source, DbfTable& target, const QString& fieldName);
    // Adds a column to a closed table (rewrites the file).
    static void addField(const QString& fullPath, const FieldDef& field);

    // Default tag definitions for a catalogue file name (e.g. "partner.mdx"),
    // registered once by the program; used to repair a missing catalogue.
    static void registerIndexDefs(const QString& indexFileName, const QList<IndexDef>& defs);

    // Physical record number (0-based) of the current row, -1 when none.
    int physicalRecNo() const { return currentRecord(); }
    bool isDeleted() const; // the current row carries the deleted flag (only seen by sortTableInto etc.)

protected:
    void orderRows(std::vector<int>& rows) const override;
    void collectRows(std::vector<int>& rows) const override;
    void checkWritable() const override;
    QString objectLabel() const override;

private:
    struct KeyPart
    {
        int offset = 0;
        int length = 0;      // width in the key
        int fieldLength = 0; // width in the record
        FieldType type = FieldType::Character;
        bool caseInsensitive = false;
    };
    bool naturalOrder() const override { return m_keyParts.empty(); }
    bool orderFollowsChanges() const override { return !m_keyParts.empty() && !m_unique; }
    bool orderDescending() const override { return m_descending; }
    bool viewGrowsOnDemand() const override { return m_keyParts.empty(); }
    void sortRows(std::vector<int>& rows, bool collect) const;
    QByteArray orderKeyOf(const char* record) const override;
    void loadTags();
    void selectTag();
    QStringList catalogueFiles() const;
    QByteArray searchKey(const QVariantList& values, int* length) const;
    int lowerBound(const QByteArray& key, int length) const;
    static std::vector<KeyPart> keyPartsFor(const RecordStore& store, const QStringList& fields,
                                            bool caseInsensitive, const QString& file);
    static void appendKey(QByteArray& out, const std::vector<KeyPart>& parts, const char* record);

    std::shared_ptr<class DbfFile> m_file;
    std::vector<KeyPart> m_keyParts;
    int m_keyLength = 0;
    bool m_descending = false;
    bool m_unique = false;

    QString m_tableName;
    QStringList m_indexFiles;
    QString m_indexName;
    bool m_exclusive = false;
    QList<IndexDef> m_givenDefs;
    QList<IndexDef> m_tags; // in force while open
    QString m_tagsFile;     // catalogue they came from
};

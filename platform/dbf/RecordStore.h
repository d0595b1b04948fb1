#pragma once
#include "platform/dbf/DbfTypes.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <utility>
#include <vector>

// The rows behind a cursor: records in the dBase record layout (byte 0 the
// deleted flag, then each field at its offset). A table file reads them from
// the file on demand through a small cache and writes every change through to
// disk; a query result is memory only. generation() grows with every change,
// so cursors know to rebuild their view.
//
// A pointer from record() stays valid until many other records were read
// (the cache keeps the latest blocks): read it, use it, do not keep it.
class RecordStore
{
public:
    virtual ~RecordStore() = default;

    const QList<FieldDef>& fields() const { return m_fields; }
    int fieldOffset(int field) const { return m_offsets[field]; }
    int recordLength() const { return m_recordLength; }
    int fieldIndex(const QString& name) const; // case-insensitive, -1 when absent

    int count() const { return m_count; }
    const char* record(int recno) const
    {
        return m_paged ? pagedRecord(recno) : m_data.constData() + qsizetype(recno) * m_recordLength;
    }
    bool isDeleted(int recno) const { return m_paged ? pagedDeleted(recno) : record(recno)[0] == '*'; }
    quint64 generation() const { return m_generation; }
    // The one record changed by the latest change, -1 when the change touched more.
    int lastChangedRecord() const { return m_lastChanged; }
    QString fileName() const { return m_fileName; }

    // Memo text by the block reference kept in a record (0: empty memo).
    virtual QString memo(qint64 block) const = 0;
    // Writes a changed record (memo texts by field index are stored first and
    // their references put into the record).
    virtual void write(int recno, QByteArray record, const QHash<int, QString>& memos) = 0;
    virtual int append(QByteArray record, const QHash<int, QString>& memos) = 0;
    virtual void setDeleted(int recno, bool deleted) = 0;
    virtual bool writable() const = 0;
    // A reader about to read these records in this order (an ordered view
    // walked forward) lets the store fetch them together. Returns how many of
    // them it took; 0 when it reads on demand anyway.
    virtual int readAhead(const int* /*recnos*/, int /*n*/) const { return 0; }

    // A new record with every field empty: blanks, and zero bytes in binary fields.
    QByteArray blankRecord() const;

protected:
    void setLayout(const QList<FieldDef>& fields); // computes offsets and record length
    // Stores that read from a file set m_paged and answer here.
    virtual const char* pagedRecord(int) const { return nullptr; }
    virtual bool pagedDeleted(int recno) const { return pagedRecord(recno)[0] == '*'; }
    void touched(int recno)
    {
        ++m_generation;
        m_lastChanged = recno;
    }

    QList<FieldDef> m_fields;
    std::vector<int> m_offsets;
    // offset and width of each binary field, zeroed in a blank record
    std::vector<std::pair<int, int>> m_binaryFields;
    int m_recordLength = 1;
    QByteArray m_data; // the rows of a memory store
    bool m_paged = false;
    int m_count = 0;
    quint64 m_generation = 1;
    int m_lastChanged = -1;
    QString m_fileName;
};

// Rows held only in memory (query results).
class MemoryStore : public RecordStore
{
public:
    MemoryStore(const QList<FieldDef>& fields, const QString& label);
    QString memo(qint64 block) const override;
    void write(int recno, QByteArray record, const QHash<int, QString>& memos) override;
    int append(QByteArray record, const QHash<int, QString>& memos) override;
    void setDeleted(int recno, bool deleted) override;
    bool writable() const override { return true; }
    void reserve(int rows) { m_data.reserve(qsizetype(rows) * m_recordLength); }

private:
    void putMemos(QByteArray& record, const QHash<int, QString>& memos);
    QStringList m_memos;
};

#pragma once
#include "platform/dbf/DbfTypes.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <vector>

// A whole table built in memory and then saved in one go (create, pack, empty,
// copy with a new layout): the .dbf in dBase III form (0x03, or 0x83 with a
// dBase III+ memo file), code page 1250 (language driver 0xC8).
class TableImage
{
public:
    TableImage(const QList<FieldDef>& fields, const QString& file); // normalizes the fields
    const QList<FieldDef>& fields() const { return m_fields; }
    int recordLength() const { return m_recordLength; }
    int fieldOffset(int i) const { return m_offsets[i]; }
    bool hasMemo() const { return m_hasMemo; }

    // Adds a record (recordLength bytes); memo fields take their texts from memos.
    void add(const char* record, const QHash<int, QString>& memos = {});
    int count() const { return m_count; }
    const QByteArray& records() const { return m_records; }
    QByteArray header() const;
    const QByteArray& memoImage() const { return m_memo; }

    // Writes the .dbf (and the .dbt when there are memo fields; a stale .dbt is
    // removed otherwise) through temporary files renamed into place.
    void save(const QString& dbfPath) const;

    static QString memoPathFor(const QString& dbfPath);

private:
    QList<FieldDef> m_fields;
    std::vector<int> m_offsets;
    int m_recordLength = 1;
    bool m_hasMemo = false;
    QByteArray m_records;
    int m_count = 0;
    QByteArray m_memo;
    QString m_file;
};

// Writes bytes to a file through QSaveFile; DbfError when it fails.
void saveFileAtomically(const QString& path, const QByteArray& bytes);

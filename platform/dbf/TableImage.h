#pragma once
#include "platform/dbf/DbfTypes.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <vector>

// A whole table built in memory and then saved in one go (create, pack, empty,
// copy with a new layout): the .dbf in dBase III form (0x03, or 0x83 with a
// dBase III+ memo file), code page 1250 (language driver 0xC8).
class TableImage
{
public:
    TableImage(const QList<FieldDef>& fields, const QString& file); // normalizes the fields
    // Keeps the header of an existing file as it stands (field names, types we
    // do not know, slack after the fields); only the count, date and memo flag
    // are written anew. fields and recordLength are the layout that header holds.
    TableImage(const QByteArray& keptHeader, const QList<FieldDef>& fields, int recordLength, const QString& file);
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
    // removed otherwise). The pair switches as one: both new files are written
    // and flushed beside the old ones, then a marker naming the renames is
    // flushed, then the renames run. A process killed before the marker leaves
    // the old pair; after it, the next open finishes the renames.
    void save(const QString& dbfPath) const;

    static QString memoPathFor(const QString& dbfPath);

    // Finishes (marker present) or rolls back (temporary files without a
    // marker) a switch a killed process left behind. Needs that nobody holds
    // the table; DbfError naming the file when the renames cannot be done.
    static void recoverSwitch(const QString& dbfPath);
    static bool switchLeftOver(const QString& dbfPath); // a marker or new files lie beside the table
    static QString switchMarkerFor(const QString& dbfPath);

    // Test seam: called after each step of a switch (1 new memo file written,
    // 2 new table file written, 3 marker written, 4 memo file renamed, 5 table
    // file renamed, 6 marker removed). A test stops the process there.
    static void setSwitchStepHook(std::function<void(int step)> hook);

private:
    QList<FieldDef> m_fields;
    std::vector<int> m_offsets;
    int m_recordLength = 1;
    bool m_hasMemo = false;
    QByteArray m_records;
    int m_count = 0;
    QByteArray m_memo;
    QString m_file;
    QByteArray m_keptHeader;
};

// Writes bytes to a file through QSaveFile; DbfError when it fails.
void saveFileAtomically(const QString& path, const QByteArray& bytes);

#pragma once
#include "platform/dbf/DbfTypes.h"
#include "platform/files/FolderEntries.h"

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
    // recoverSwitch() when nobody holds the table; false (nothing done) while someone does.
    static bool recoverSwitchIfFree(const QString& dbfPath);
    // Finishes or rolls back every switch a killed process left under `folder` (our own
    // work folders aside), so that neither a backup nor the user meets the half of one.
    // New files are taken for a switch only beside an existing table of their name.
    // Returns one line per table that could not be put right.
    static QStringList recoverSwitchesUnder(const QString& folder);
    // The same for one folder whose entries the caller has read (one walk serves every rule).
    static QStringList recoverSwitchesIn(const QString& folder, const FolderEntries& entries);
    static QString switchMarkerFor(const QString& dbfPath);

    // Test seam: called after each step of a switch (1 new memo file written,
    // 2 new table file written, 3 marker written, 4 memo file renamed, 5 table
    // file renamed, 6 marker removed). A test stops the process there.
    static void setSwitchStepHook(std::function<void(int step)> hook);

private:
    friend class TableStream;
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

// A table written row by row beside an existing one (pack or copy of a large
// table), so memory stays bounded whatever its size: the new .dbf (and .dbt)
// grow under temporary names, and commit() switches the pair in exactly as
// TableImage::save does. Left without commit (an error, a throw), the
// temporary files are removed and the old pair stands.
class TableStream
{
public:
    // shape: the header and layout of the new table (its rows are ignored).
    TableStream(const TableImage& shape, const QString& dbfPath);
    ~TableStream();
    TableStream(const TableStream&) = delete;
    TableStream& operator=(const TableStream&) = delete;

    // Adds a record (the shape's record length); memo fields take their texts from memos.
    void add(const char* record, const QHash<int, QString>& memos = {});
    int count() const { return m_count; }
    void commit();

private:
    void flushRows();
    void flushMemo();
    void discard();

    const TableImage& m_shape;
    QString m_path;
    QString m_newDbf;
    QString m_newMemo;
    int m_dbfFd = -1;
    int m_memoFd = -1;
    QByteArray m_rows;     // rows not yet written
    QByteArray m_memo;     // memo blocks not yet written
    qint64 m_memoBytes = 0; // memo bytes written so far (the header block included)
    qint64 m_dbfBytes = 0;  // table bytes written so far
    int m_count = 0;
    bool m_done = false;
};

// Writes bytes to a file through QSaveFile; DbfError when it fails.
void saveFileAtomically(const QString& path, const QByteArray& bytes);

#pragma once
#include "platform/dbf/DbtFile.h"
#include "platform/dbf/RecordStore.h"
#include "platform/dbf/RowUndo.h"

#include <QDate>
#include <functional>
#include <memory>
#include <vector>

class TableImage;

// One open .dbf file, shared by every cursor of this process on that file, so
// each cursor sees the others' changes at once. Rows are read from the file on
// demand (positioned reads of blocks of whole records into a small cache:
// larger blocks while a reader goes forward, small ones for jumps); offsets
// are 64-bit. Every change is written through to the file at once, except
// inside a batch. The file descriptor carries the lock: shared (flock
// LOCK_SH) or exclusive (LOCK_EX), both refused at once when they conflict.
//
// A batch (importers) appends in large chunks and writes the header once at
// commit, then flushes the file to disk. While it runs the header carries the
// incomplete-transaction flag with the count from before the batch: an open
// that finds the flag (the writer was killed) takes that count and leaves the
// uncommitted tail out; the next change cuts it off the file.
class DbfFile : public RecordStore
{
public:
    // Opens the file or joins the cursors that have it open already. A holder
    // that only reads asks for writable = false: the file is then opened with a
    // read-only descriptor (taken up to read-write when a writer joins).
    static std::shared_ptr<DbfFile> acquire(const QString& path, bool exclusive, bool writable = true);
    // DbfError when the file is open in this process or locked by another one.
    static void checkNotInUse(const QString& path);
    static QString keyFor(const QString& path);

    ~DbfFile() override;

    QString memo(qint64 block) const override;
    void write(int recno, QByteArray record, const QHash<int, QString>& memos) override;
    int append(QByteArray record, const QHash<int, QString>& memos) override;
    void setDeleted(int recno, bool deleted) override;
    bool writable() const override { return m_writable; }
    // Reads the records in file order, neighbours together (one read through
    // small gaps), into a buffer of bounded size laid out in the reader's order.
    int readAhead(const int* recnos, int n) const override;

    // ---- batch of appends (one at a time per file)
    void beginBatch();
    void commitBatch();   // header once, then the file reaches the disk
    void rollbackBatch(); // the table as before beginBatch
    bool inBatch() const { return m_batch; }

    bool exclusive() const { return m_exclusive; }
    // A file opened for reading only gets a read-write descriptor (when the
    // file system allows it) for a holder that wants to write.
    void takeUpWriting();
    QString path() const { return m_path; }

    // Test seams: rows per cache block (forward reads, jumps; 0 = by size)
    // and the batch chunk size with a hook called after each chunk reached the file.
    static void setBlockRows(int forwardRows, int jumpRows);
    static void setBatchChunk(int bytes, std::function<void(int chunk)> afterChunk);
    // Test seam: records one read-ahead takes at most (0 = by size).
    static void setReadAheadRows(int rows);

    // Replaces the whole file (and memo file) by an image: pack, empty.
    // Needs that no other program has the file open.
    void replaceWith(const TableImage& image);
    // Writes the rows with their memos into a table at target (copy), row by
    // row so memory stays bounded; the file's header is kept as it stands.
    void writeLiveCopy(const QString& target, bool dropDeleted) const;
    // Drops the deleted rows and rewrites the memos: the packed table is
    // written beside this one and switched in (see replaceWith).
    void pack();
    TableImage emptyImage() const; // the same header, no rows
    // The file's header with one field more (the rows are added by the caller).
    TableImage imageWithField(const FieldDef& field) const;

protected:
    const char* pagedRecord(int recno) const override;
    bool pagedDeleted(int recno) const override;

private:
    struct Block
    {
        qint64 first = -1; // first record held
        int rows = 0;      // records held
        int limit = 0;     // records the block may hold (forward or jump size)
        std::unique_ptr<char[]> bytes;
        quint64 used = 0;
    };
    DbfFile() = default;
    const char* fetch(int recno) const;
    void readFully(char* into, qint64 bytes, qint64 offset) const;
    void dropCache() const;
    void cacheStore(int recno, const char* data, int offset, int length);
    void flushBatch();
    void cutUncommittedTail();
    void openFile(const QString& path, bool exclusive, bool writable);
    void openDescriptor(bool writable);
    void load();
    void writeAt(qint64 offset, const char* data, qint64 size);
    void putMemos(QByteArray& record, const QHash<int, QString>& memos);
    // The date and count of the header; a post (viaMap) stores them through a
    // shared mapping of the first page, the rest write them with a call.
    void writeCount(bool viaMap = false);
    void unmapHead();
    void replaceBy(const std::function<void()>& writeNewPair);

    QString m_path;
    int m_fd = -1;
    bool m_exclusive = false;
    bool m_writable = false;
    int m_headerLength = 0;
    QByteArray m_header;
    bool m_dBase4Memo = false;
    bool m_hasMemo = false;
    DbtFile m_dbt;
    QDate m_today;
    bool m_countStale = false;
    bool m_readOnlyOpen = false; // opened for reading only (read-only descriptor)
    bool m_tailStale = false;    // a killed batch left rows after the count

    mutable std::vector<Block> m_blocks;
    mutable int m_lastBlock = -1;
    mutable QHash<qint64, int> m_jumpIndex; // small block number -> its slot
    mutable int m_jumpNext = 0;             // the jump slot taken next (oldest first)
    mutable quint64 m_tick = 0;
    int m_forwardRows = 1;
    // records read ahead for a reader walking an ordered view
    mutable std::unique_ptr<char[]> m_ahead;
    mutable size_t m_aheadRows = 0;            // rows m_ahead has room for
    mutable std::vector<int> m_aheadRecnos;    // in the reader's order: slot i holds m_aheadRecnos[i]
    mutable std::vector<std::pair<int, int>> m_aheadSorted; // (record, slot) by record
    mutable int m_aheadAt = -1;                // slot of the latest hit
    int m_jumpRows = 1;

    bool m_batch = false;
    int m_batchStart = 0;   // count before the batch
    int m_onDisk = 0;       // rows written to the file (the rest wait in m_pending)
    QByteArray m_pending;   // batch rows not yet written
    int m_chunks = 0; // the header count disagrees with the file length
    char* m_head = nullptr;   // the file's first page, mapped shared (posts write the count there)
    bool m_headTried = false;
    ino_t m_inode = 0;  // of the file m_fd has open (a rollback record names it)
    RowUndo m_undo;     // rewrites of rows already in the file
};

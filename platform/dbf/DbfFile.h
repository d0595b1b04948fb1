#pragma once
#include "platform/dbf/DbtFile.h"
#include "platform/dbf/RecordStore.h"

#include <QDate>
#include <memory>

class TableImage;

// One open .dbf file, shared by every cursor of this process on that file.
// All rows are read into memory at open; every change is written through to
// the file at once. The file descriptor carries the lock: shared (flock
// LOCK_SH) or exclusive (LOCK_EX), both refused at once when they conflict.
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

    bool exclusive() const { return m_exclusive; }
    // A file opened for reading only gets a read-write descriptor (when the
    // file system allows it) for a holder that wants to write.
    void takeUpWriting();
    QString path() const { return m_path; }

    // Replaces the whole file (and memo file) by an image: pack, empty.
    // Needs that no other program has the file open.
    void replaceWith(const TableImage& image);
    // Builds an image of the live rows with their memos (pack, copy); the
    // file's header is kept as it stands.
    TableImage liveImage(bool dropDeleted) const;
    TableImage emptyImage() const; // the same header, no rows
    // The file's header with one field more (the rows are added by the caller).
    TableImage imageWithField(const FieldDef& field) const;

private:
    DbfFile() = default;
    void openFile(const QString& path, bool exclusive, bool writable);
    void openDescriptor(bool writable);
    void load();
    void writeAt(qint64 offset, const char* data, qint64 size);
    void putMemos(QByteArray& record, const QHash<int, QString>& memos);
    void writeCount();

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
    bool m_readOnlyOpen = false; // opened for reading only (read-only descriptor) // the header count disagrees with the file length
};

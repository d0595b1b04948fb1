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
    // Opens the file or joins the cursors that have it open already.
    static std::shared_ptr<DbfFile> acquire(const QString& path, bool exclusive);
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
    QString path() const { return m_path; }

    // Replaces the whole file (and memo file) by an image: pack, empty.
    // Needs that no other program has the file open.
    void replaceWith(const TableImage& image);
    // Builds an image of the live rows with their memos (pack).
    TableImage liveImage(bool dropDeleted) const;

private:
    DbfFile() = default;
    void openFile(const QString& path, bool exclusive);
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
};

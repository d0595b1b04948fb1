#pragma once
#include "platform/files/FolderEntries.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <sys/types.h>

// Makes the rewrite of a row already in a table all-or-nothing when the
// process is killed: a write that crosses a page boundary may stop between
// the pages and leave the row half new. Before the row is written, its old
// image goes into a small rollback file beside the table
// ("<table file>.<token>.undo", one per process that rewrites rows, locked for
// as long as that process has the table); after the write the record there is
// voided. A record still valid in a file nobody holds belongs to a killed
// writer: the next open of the table (by a reader or a writer) puts the old
// image back and removes the file.
//
// Against a kill the kernel's cache is enough: a write that returned is seen
// by everyone after it, so no flush to the disk is needed between the steps
// (a post never flushed its row to the disk either).
class RowUndo
{
public:
    RowUndo() = default;
    ~RowUndo(); // removes this process's rollback file
    RowUndo(const RowUndo&) = delete;
    RowUndo& operator=(const RowUndo&) = delete;

    // Writes `length` bytes of `row` at `offset` of the table open as `tableFd`
    // (whose inode is `inode`), keeping the old bytes in the rollback record
    // until the write is complete. DbfError naming the table when a step fails.
    void rewrite(const QString& tablePath, int tableFd, ino_t inode, qint64 offset, const char* row, qint64 length);

    // Puts back the rows that writers killed halfway left behind, and removes
    // their rollback files. Files of live writers (locked) are left alone.
    // DbfError naming the table when an old image cannot be put back.
    static void replayLeftOver(const QString& tablePath);

    // replayLeftOver() for every table in `folder` and its subfolders that has a
    // rollback file beside it, whether or not anyone opens that table again (start-up,
    // a backup before it packs the tables). Live writers' files are left alone.
    // Returns one Hungarian line per table whose old row could not be put back (the
    // table named in it); empty when all went well.
    static QStringList replayLeftOverUnder(const QString& folder);
    // The same for one folder whose entries the caller has read (one walk serves every rule).
    static QStringList replayLeftOverIn(const QString& folder, const FolderEntries& entries);

    // Test seam: called when the rollback file is made, before it is locked (step 0),
    // after the rollback record is written (step 1) and after the row is written
    // (step 2), before the record is voided.
    static void setStepHook(std::function<void(int step)> hook);

private:
    void openRecordFile(const QString& tablePath);
    void close();

    QString m_path;
    int m_fd = -1;
    QByteArray m_record;
};

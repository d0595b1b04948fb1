#include "TableResort.h"

#include "SharedRoutines.h"
#include "platform/dbf/DbfError.h"
#include "platform/files/SystemError.h"
#include "platform/dbf/DbfTable.h"
#include "platform/dbf/IndexCatalogue.h"
#include "platform/dbf/TableImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

struct FileSet
{
    QString dbf, dbt, mdx;
    QStringList all() const { return {dbt, mdx, dbf}; }
};

FileSet FilesOf(const QString& dbfPath)
{
    return {dbfPath, TableImage::memoPathFor(dbfPath), IndexCatalogue::defaultPathFor(dbfPath)};
}

void RemoveFiles(const FileSet& files)
{
    for (const QString& f : files.all())
        QFile::remove(f);
}

void CloseQuietly(DbfTable& t)
{
    try {
        if (t.active())
            t.close();
    } catch (...) {
    }
}

// A hard link keeps the original of each file that is about to be replaced, so that a
// rename failing half-way can put the pair of table and memo file back together.
QString KeepName(const QString& path)
{
    return path + QStringLiteral(".orig");
}

void RenameFilesOver(const FileSet& from, const FileSet& to)
{
    // The memo file first: its table stays readable until the table itself is renamed.
    const QList<std::pair<QString, QString>> moves = {
        {from.dbt, to.dbt}, {from.mdx, to.mdx}, {from.dbf, to.dbf}};
    QList<std::pair<QString, QString>> done;   // (kept original, target)
    QStringList kept;
    auto cleanKept = [&] {
        for (const QString& k : kept)
            QFile::remove(k);
    };
    for (const auto& [src, dst] : moves) {
        if (!QFileInfo::exists(src))
            continue;
        QString keep;
        if (QFileInfo::exists(dst)) {
            keep = KeepName(dst);
            QFile::remove(keep);
            if (::link(QFile::encodeName(dst).constData(), QFile::encodeName(keep).constData()) == 0)
                kept << keep;
            else
                keep.clear();
        }
        if (std::rename(QFile::encodeName(src).constData(), QFile::encodeName(dst).constData()) != 0) {
            const int err = errno;
            // Back to the originals: the files renamed so far return to what they were.
            for (const auto& [k, target] : done)
                if (!k.isEmpty())
                    std::rename(QFile::encodeName(k).constData(), QFile::encodeName(target).constData());
            cleanKept();
            throw DbfError(QStringLiteral("A táblafájl nem cserélhető le (%1).").arg(SystemErrorText(err)), dst,
                           QString::fromLocal8Bit(std::strerror(err)));
        }
        done.append({keep, dst});
    }
    cleanKept();
}

} // namespace

void ResortTableById(DbfTable& table, DbfTable& work, const QString& tablePath)
{
    const QString original = QFileInfo(tablePath).absoluteFilePath();
    const QString workPath =
        QFileInfo(original).absoluteDir().filePath(QString::fromLatin1(kResortWorkTable) +
                                                   QStringLiteral(".dbf"));
    const FileSet workFiles = FilesOf(workPath);
    CloseQuietly(table);
    CloseQuietly(work);
    RemoveFiles(workFiles);
    try {
        table.setTableName(original);
        table.clearIndexFiles();
        PackDbfTable(table);
        table.close();
        CopyDbfTable(original, QString::fromLatin1(kResortWorkTable));
        work.setTableName(workPath);
        work.clearIndexFiles();
        work.open();
        work.emptyTable();
        table.open();
        SortTableInto(table, work, QStringLiteral("ID"));
        table.close();
        work.close();
        RenameFilesOver(FilesOf(workPath), FilesOf(original));
    } catch (...) {
        CloseQuietly(table);
        CloseQuietly(work);
        RemoveFiles(FilesOf(workPath));
        throw;
    }
    RemoveFiles(FilesOf(workPath));
}

#include "TableResort.h"

#include "SharedRoutines.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfTable.h"
#include "platform/dbf/IndexCatalogue.h"
#include "platform/dbf/TableImage.h"
#include "platform/files/FileSet.h"
#include "platform/files/ErrorDetails.h"
#include "platform/files/RunLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace {

// The files of one table: the table, its memo file and its index file.
struct TableFiles
{
    QString dbf, dbt, mdx;
    QStringList all() const { return {dbt, mdx, dbf}; }
};

TableFiles FilesOf(const QString& dbfPath)
{
    return {dbfPath, TableImage::memoPathFor(dbfPath), IndexCatalogue::defaultPathFor(dbfPath)};
}

void RemoveFiles(const TableFiles& files)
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

// The table and its memo file change together: a kill between them would leave every
// memo reference of the table pointing into the other memo file.
void ReplaceFiles(FileSet& set, const TableFiles& from, const TableFiles& to)
{
    for (const auto& [src, dst] : {std::pair{from.dbt, to.dbt}, std::pair{from.mdx, to.mdx},
                                   std::pair{from.dbf, to.dbf}})
        if (QFileInfo::exists(src))
            set.replace(src, dst);
    try {
        set.commit();
    } catch (const FileSetError& e) {
        throw DbfError(e.message(), to.dbf, detailsOf(e));
    }
}

} // namespace

void ResortTableById(DbfTable& table, DbfTable& work, const QString& tablePath)
{
    const QString original = QFileInfo(tablePath).absoluteFilePath();
    const QString folder = QFileInfo(original).absolutePath();
    const QString workPrefix = QLatin1String(kOwnWorkPrefix) + QStringLiteral("resort-");
    CloseQuietly(table);
    CloseQuietly(work);
    // The set's lock first: it settles a re-sort killed in its swap (whose new files
    // wait in that run's work folder) before dead runs' work folders are removed.
    FileSet set(folder, QStringLiteral("resort"));
    try {
        set.lock();
    } catch (const FileSetError& e) {
        throw DbfError(e.message(), original, detailsOf(e));
    }
    RunWorkFolder::removeDead(folder, workPrefix);
    // the work table of the earlier kind, beside the table
    RemoveFiles(FilesOf(QDir(folder).filePath(QString::fromLatin1(kResortWorkTable) + QStringLiteral(".dbf"))));
    // The work table lives in a folder of its own held by this run: a kill leaves
    // nothing that start-up cannot tell from a live run's.
    const auto workFolder = RunWorkFolder::create(folder, workPrefix);
    if (!workFolder)
        throw DbfError(QStringLiteral("A munkamappa nem hozható létre"), folder);
    const QString workPath = workFolder->filePath(QString::fromLatin1(kResortWorkTable) + QStringLiteral(".dbf"));
    try {
        table.setTableName(original);
        table.clearIndexFiles();
        PackDbfTable(table);
        table.close();
        CopyDbfTable(original, workPath);
        work.setTableName(workPath);
        work.clearIndexFiles();
        work.open();
        work.emptyTable();
        table.open();
        SortTableInto(table, work, QStringLiteral("ID"));
        table.close();
        work.close();
        ReplaceFiles(set, FilesOf(workPath), FilesOf(original));
    } catch (...) {
        CloseQuietly(table);
        CloseQuietly(work);
        throw;
    }
}

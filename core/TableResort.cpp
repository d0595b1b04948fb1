#include "TableResort.h"

#include "SharedRoutines.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfTable.h"
#include "platform/dbf/IndexCatalogue.h"
#include "platform/dbf/TableImage.h"
#include "platform/files/FileSet.h"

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
        throw DbfError(e.message(), to.dbf);
    }
}

} // namespace

void ResortTableById(DbfTable& table, DbfTable& work, const QString& tablePath)
{
    const QString original = QFileInfo(tablePath).absoluteFilePath();
    const QString folder = QFileInfo(original).absolutePath();
    const QString workPath =
        QDir(folder).filePath(QString::fromLatin1(kResortWorkTable) + QStringLiteral(".dbf"));
    const TableFiles workFiles = FilesOf(workPath);
    CloseQuietly(table);
    CloseQuietly(work);
    // The set's lock first: it settles a re-sort killed in its swap (whose new files
    // are the work table's) before the work table is cleared.
    FileSet set(folder, QStringLiteral("resort"));
    try {
        set.lock();
    } catch (const FileSetError& e) {
        throw DbfError(e.message(), original);
    }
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
        ReplaceFiles(set, FilesOf(workPath), FilesOf(original));
    } catch (...) {
        CloseQuietly(table);
        CloseQuietly(work);
        RemoveFiles(FilesOf(workPath));
        throw;
    }
    RemoveFiles(FilesOf(workPath));
}

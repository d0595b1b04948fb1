// An installation that keeps its data folder, or only its Save or XML folder, elsewhere
// through a link: opening a controller, a re-sort and an update work through the link, the
// link stays a link, and the files lie where it leads.
#include "common/DbfRows.h"
#include "common/ControllerTables.h"
#include "common/FileBytes.h"
#include "common/ProgramFolder.h"
#include "common/TempDir.h"
#include "core/TableResort.h"
#include "core/UpdatePackages.h"
#include "ledger/ControllerFiles.h"
#include "platform/archive/ServiceArchive.h"
#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfTable.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

QString firstText(const QString& table, const char* field)
{
    DbfTable t;
    t.setTableName(table);
    t.open();
    t.first();
    const QString s = t.eof() ? QString() : t.fieldByName(QString::fromLatin1(field)).asString().trimmed();
    t.close();
    return s;
}

QStringList ids(const QString& table)
{
    return fieldValues(table, "ID");
}

// Our own names anywhere below `folder`, links followed: what a finished command must
// not leave.
QStringList ownLeftovers(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).fileName();
        if (name.startsWith(".kestro") || name.contains(".kestro-old-") || name.startsWith(".controller-"))
            found << it.filePath();
    }
    return found;
}

} // namespace

TEST(LinkedFolders, ControllerOpenReSortAndUpdateWorkThroughTheInstallationsLinks)
{
    for (const char* linked : {"Data", "Data/Save", "Data/XML"}) {
        SCOPED_TRACE(linked);
        ProgramFolder program;
        TempDir elsewhere;
        const QString link = program.path() + '/' + linked;
        const QString real = elsewhere.file(QFileInfo(link).fileName() + " máshol");
        QDir().mkpath(link);
        ASSERT_TRUE(QDir().rename(link, real));
        ASSERT_TRUE(QFile::link(real, link));
        const QString data = program.file("Data");

        // a controller opened from its saved file
        makeControllerTables(data, "használatban");
        TempDir whole;
        makeControllerTables(whole.path(), "egész");
        const QString zs = program.file("Data\\Save\\egesz.zs");
        ASSERT_TRUE(Pack7zArchive(zs, whole.path()).ok());
        EXPECT_EQ(ControllerFiles::ReplaceFromArchive(zs, ControllerFiles::Members(), "A vezérlő nem nyitható meg."),
                  QString());
        EXPECT_EQ(firstText(data + "/treeorig.dbf", "TEXT"), "egész");

        // a dossier's table re-sorted in its folder
        const QString dossier = program.file("Data\\Save\\05_2026.01_2026.12_02");
        QDir().mkpath(dossier);
        const QString table = dossier + "/kapcsol.dbf";
        DbfTable::createTable(table, {{"ID", FieldType::Character, 5, 0}, {"UTVONAL", FieldType::Memo, 10, 0}});
        {
            DbfTable t;
            t.setTableName(table);
            t.open();
            for (const char* id : {"10020", "10000", "10010"}) {
                t.append();
                t.fieldByName("ID").setAsString(id);
                t.fieldByName("UTVONAL").setAsString(QStringLiteral("csatolmany_%1.pdf").arg(id));
                t.post();
            }
            t.close();
        }
        {
            DbfTable a, b;
            ASSERT_NO_THROW(ResortTableById(a, b, table));
        }
        EXPECT_EQ(ids(table), (QStringList{"10000", "10010", "10020"}));

        // an update package over the data folder, into Save and XML
        TempDir package;
        package.write("XML/Dorva/frissites.txt", "új XML fájl");
        package.write("Save/05_2026.01_2026.12_02/sablon.txt", "új sablon");
        package.write("Misc/leiras.txt", "új leírás");
        const QString pkg = elsewhere.file("frissites.7z");
        ASSERT_TRUE(Pack7zArchive(pkg, package.path()).ok());
        EXPECT_EQ(UnpackOverFolder(pkg, data), QString());
        EXPECT_EQ(readFileOrEmpty(data + "/XML/Dorva/frissites.txt"), "új XML fájl");
        EXPECT_EQ(readFileOrEmpty(dossier + "/sablon.txt"), "új sablon");
        EXPECT_EQ(readFileOrEmpty(data + "/Misc/leiras.txt"), "új leírás");

        // the link stays, what came in lies where it leads, nothing of ours is left
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QFileInfo(link).canonicalFilePath(), QFileInfo(real).canonicalFilePath());
        const QString inReal = QString(linked) == "Data"        ? real + "/XML/Dorva/frissites.txt"
                               : QString(linked) == "Data/Save" ? real + "/05_2026.01_2026.12_02/sablon.txt"
                                                                : real + "/Dorva/frissites.txt";
        EXPECT_TRUE(QFileInfo(inReal).isFile()) << inReal.toStdString();
        EXPECT_EQ(ownLeftovers(program.path()), QStringList());
        EXPECT_EQ(ownLeftovers(real), QStringList());
    }
}

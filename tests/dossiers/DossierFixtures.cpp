/*
 * Puts on disk the tables, workbooks and folders that the dossier tests start from. The folder
 * builders take a ProgramFolder and go through writeTree, then add an empty kapcsol table and
 * workbooks beside the tree. The client and register helpers take no folder and reach the
 * installed tables under Data through AppPaths. Every helper works with a table object of its own,
 * so calls share nothing but the files. A register row and its dossier folder are made separately,
 * which lets a test leave either one out.
 */
#include "DossierFixtures.h"

#include "core/AppPaths.h"
#include "core/TableLayouts.h"
#include "platform/dbf/DbfTable.h"
#include "platform/sheet/VtsFile.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// Level 1 rows are chapters without a file, level 2 rows their documents. The file names match
// those makeTemplate writes; makeDossierFolder supplies only Osszes.vts.
QList<TreeRowFixture> smallTree()
{
    return {
        {"00010", 1, "0", "I.", "Általános dokumentumok"},
        {"00020", 2, "1", "I/A.", "Megbízási szerződés", "I_A.doc"},
        {"00030", 2, "5", "I/B.", "Kockázatértékelés", "I_B.vts"},
        {"00040", 1, "0", "II.", "Mérleg"},
        {"00050", 2, "6", "II/A.", "Összesítő", "Osszes.vts"},
    };
}

void writeTree(const QString& folder, const QList<TreeRowFixture>& rows)
{
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/tree.dbf");
    // The file has to exist before it is opened, and the field names used below come from this
    // layout.
    DbfTable::createTable(file, TableLayouts::tree());
    DbfTable t;
    t.setTableName(file);
    t.open();
    for (const TreeRowFixture& r : rows) {
        t.append();
        t.fieldByName("ID").setAsString(QString::fromUtf8(r.id));
        t.fieldByName("LEVEL").setAsInteger(r.level);
        t.fieldByName("TYPE").setAsString(QString::fromUtf8(r.type));
        t.fieldByName("SHORT").setAsString(QString::fromUtf8(r.shortName));
        t.fieldByName("TEXT").setAsString(QString::fromUtf8(r.text));
        t.fieldByName("NAME").setAsString(QString::fromUtf8(r.name));
        t.fieldByName("CHECKED").setAsString(QString::fromUtf8(r.checked));
        t.fieldByName("READONLY").setAsString(QString::fromUtf8(r.readonly));
        t.fieldByName("USER").setAsString(QString::fromUtf8(r.user));
        t.fieldByName("STATUS").setAsString(QString::fromUtf8(r.status));
        t.post();
    }
    t.close();
}

// A workbook file with one text cell, so that the workspace can load it.
static void writeWorkbook(const QString& path, const QString& text)
{
    Workbook book;
    book.setText(1, 1, 1, text);
    VtsFile::write(book, path);
}

static void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed open leaves this function only; the caller carries on without the file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QString makeTemplate(const ProgramFolder& program, const QString& letter,
                     const QList<TreeRowFixture>& rows)
{
    const QString folder = program.file(QStringLiteral("Data\\Orig\\") + letter);
    writeTree(folder, rows);
    DbfTable::createTable(folder + QStringLiteral("/kapcsol.dbf"), TableLayouts::kapcsol());
    writeWorkbook(folder + QStringLiteral("/Osszes.vts"), QStringLiteral("summary ") + letter);
    writeWorkbook(folder + QStringLiteral("/I_B.vts"), QStringLiteral("workbook"));
    writeFile(folder + QStringLiteral("/I_A.doc"), "<html>text</html>");
    // It has a workbook's suffix but a leading "~", so a copy that went by suffix alone would take
    // it along.
    writeFile(folder + QStringLiteral("/~lock.vts"), "office lock file");
    return folder;
}

void addClient(const QString& id, const QString& name)
{
    DbfTable t;
    t.setTableName(AppPaths::path(QStringLiteral("Data\\partner.dbf")));
    t.open();
    t.append();
    t.fieldByName("PA_AZON").setAsString(id);
    t.fieldByName("PA_HNEV1").setAsString(name);
    // The short name is the first 30 characters; a shorter name goes in whole.
    t.fieldByName("PA_RNEV").setAsString(name.left(30));
    t.post();
    t.close();
}

void clearRegister()
{
    DbfTable t;
    t.setTableName(AppPaths::path(QStringLiteral("Data\\save.dbf")));
    t.addIndexFile(AppPaths::path(QStringLiteral("Data\\save.mdx")));
    t.emptyTable();
}

void addRegisterRow(const QString& id, const QString& from, const QString& to,
                    const QString& methodCode, const QString& location, const QString& status)
{
    DbfTable t;
    t.setTableName(AppPaths::path(QStringLiteral("Data\\save.dbf")));
    t.addIndexFile(AppPaths::path(QStringLiteral("Data\\save.mdx")));
    t.open();
    t.append();
    t.fieldByName("ID").setAsString(id);
    t.fieldByName("TOL").setAsString(from);
    t.fieldByName("IG").setAsString(to);
    // "2026.12" gives "2026.12.28", a day every month has. The new dialog proposes the month's
    // last day, so the date shows which of the two a dossier came from.
    t.fieldByName("FORDNAP").setAsString(to + QStringLiteral(".28"));
    t.fieldByName("MODSZER").setAsString(methodCode);
    t.fieldByName("HOL_VAN").setAsString(location);
    t.fieldByName("STATUS").setAsString(status);
    t.fieldByName("LETREJOTT").setAsString(QStringLiteral("2026.01.05 10:00:00"));
    t.post();
    t.close();
}

QString makeDossierFolder(const ProgramFolder& program, const QString& id, const QString& from,
                          const QString& to, const QString& methodCode,
                          const QList<TreeRowFixture>& rows)
{
    // The folder name joins the four key values, as in AB_2026.01_2026.12_02, and must agree with
    // the register row for the dossier to open.
    const QString folder = program.file(QStringLiteral("Data\\Save\\") + id + '_' + from + '_' +
                                        to + '_' + methodCode);
    writeTree(folder, rows);
    DbfTable::createTable(folder + QStringLiteral("/kapcsol.dbf"), TableLayouts::kapcsol());
    writeWorkbook(folder + QStringLiteral("/Osszes.vts"), QStringLiteral("summary"));
    return folder;
}

// Counts through a separate, unfiltered table, so recycle bin rows count too, whatever filter the
// open dialog has set.
int registerRowCount()
{
    DbfTable t;
    t.setTableName(AppPaths::path(QStringLiteral("Data\\save.dbf")));
    t.open();
    const int n = t.recordCount();
    t.close();
    return n;
}

/*
 * Builds one filled-in dossier folder from a JSON description, on top of the finished template of
 * its method. build empties the target folder, copies the template's tables and workbooks into it,
 * writes a new table of contents and attachment table over the copies, installs text documents,
 * copies loose files and finally puts figures into the workbooks. The order matters: the template
 * must exist already, and copying it any later would undo the tables written here. A failed copy,
 * an unknown tree row or a bad cell ends the run with GenError and leaves the folder partly
 * filled.
 */
#include "data/gen/SampleDossier.h"
#include "data/gen/GenError.h"
#include "data/gen/JsonFile.h"
#include "data/gen/TextSource.h"
#include "data/gen/TreeSource.h"

#include "core/TableLayouts.h"
#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfTable.h"
#include "platform/sheet/CellRef.h"
#include "platform/sheet/SheetError.h"
#include "platform/sheet/VtsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <algorithm>

namespace {

// Values must be JSON strings: toString() gives an empty string for a number or a boolean, so 5
// has to be written as "5" in the description.
QMap<QString, QString> stringMap(const QJsonObject& o)
{
    QMap<QString, QString> out;
    for (auto it = o.begin(); it != o.end(); ++it)
        out.insert(it.key(), it.value().toString());
    return out;
}

// The same files a new dossier takes from its template: tables, memo files, workbooks.
void copyTemplate(const QString& templateFolder, const QString& folder)
{
    const QDir dir(templateFolder);
    for (const QString& name : dir.entryList({QStringLiteral("*.dbf"), QStringLiteral("*.dbt"),
                                              QStringLiteral("*.vts")},
                                             QDir::Files)) {
        // QFile::copy refuses to overwrite, so a file of the same name has to go first.
        QFile::remove(folder + '/' + name);
        if (!QFile::copy(dir.filePath(name), folder + '/' + name))
            throw GenError(QStringLiteral("cannot copy ") + dir.filePath(name));
    }
}

// Starts again from the text outline instead of editing the copied table, so that all changes are
// made in memory and tree.dbf is written once.
void writeTree(const QString& sourceDir, QChar letter, const QJsonObject& json,
               const QString& folder)
{
    QList<TreeSource::Row> rows = TreeSource::read(sourceDir + QStringLiteral("/tree.txt"), letter);
    const QJsonObject changes = json.value(QStringLiteral("tree")).toObject();
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        // IDs are matched as text, leading zeros included: "120" does not find the row "00120".
        auto row = std::find_if(rows.begin(), rows.end(), [&](const TreeSource::Row& r) {
            return r.value(QStringLiteral("ID")) == it.key();
        });
        if (row == rows.end())
            throw GenError(QStringLiteral("sample dossier: no tree row ") + it.key());
        const QJsonObject fields = it.value().toObject();
        for (auto f = fields.begin(); f != fields.end(); ++f)
            row->insert(f.key(), f.value().toString());
    }
    for (const QJsonValue& v : json.value(QStringLiteral("treeAppend")).toArray())
        rows.append(stringMap(v.toObject()));
    // TreeSource::read returns ascending IDs, but appended rows sit at the end until this sort.
    // Text order equals number order only while every ID has five digits: "00090" comes before
    // "00100", but "90" would come after it.
    std::stable_sort(rows.begin(), rows.end(), [](const TreeSource::Row& a, const TreeSource::Row& b) {
        return a.value(QStringLiteral("ID")) < b.value(QStringLiteral("ID"));
    });
    TreeSource::write(rows, folder + QStringLiteral("/tree.dbf"));
}

void writeAttachments(const QJsonObject& json, const QString& folder)
{
    const QString path = folder + QStringLiteral("/kapcsol.dbf");
    DbfTable::createTable(path, TableLayouts::kapcsol());
    DbfTable t;
    t.setTableName(path);
    t.open();
    for (const QJsonValue& v : json.value(QStringLiteral("kapcsol")).toArray()) {
        const QJsonObject row = v.toObject();
        t.append();
        for (auto it = row.begin(); it != row.end(); ++it)
            t.fieldByName(it.key()).setAsString(it.value().toString());
        t.post();
    }
    t.close();
}

// Figures typed into the workbooks, and the worksheet markers filled on every sheet as
// they would be after the user had worked on each of them.
void fillWorkbooks(const QJsonObject& json, const QMap<QString, QString>& markers,
                   const QString& folder)
{
    const QJsonObject books = json.value(QStringLiteral("workbooks")).toObject();
    for (auto b = books.begin(); b != books.end(); ++b) {
        const QString path = folder + '/' + b.key();
        try {
            Workbook book = VtsFile::read(path);
            // Protection is off while cells are changed and gets its former state back before
            // saving, so the file keeps the setting it came with.
            const bool wasProtected = book.protection;
            book.protection = false;
            const QJsonObject sheets = b.value().toObject();
            for (auto s = sheets.begin(); s != sheets.end(); ++s) {
                const int sheet = s.key().toInt();
                const QJsonObject cells = s.value().toObject();
                for (auto c = cells.begin(); c != cells.end(); ++c) {
                    CellRef::Parsed p;
                    if (!CellRef::parse(c.key(), p))
                        throw GenError(QStringLiteral("sample dossier: bad cell ") + c.key());
                    // A number in the JSON stays a number; anything else passes through
                    // toString(), so a boolean would arrive as an empty entry.
                    if (c.value().isDouble())
                        book.setNumber(sheet, p.row, p.col, c.value().toDouble());
                    else
                        book.setEntry(sheet, p.row, p.col, c.value().toString());
                }
            }
            // Runs after the figures, so a marker inside a cell filled above is replaced too.
            // Workbooks not named under "workbooks" never get here and keep their markers.
            for (int i = 1; i <= book.sheetCount(); ++i)
                for (auto m = markers.begin(); m != markers.end(); ++m)
                    book.replaceInRange(m.key(), m.value(), i, 1, 1, 100, 100);
            // Must follow the last change to a cell, so that the saved results fit the new
            // figures.
            book.recalc();
            book.protection = wasProtected;
            VtsFile::write(book, path);
        } catch (const SheetError& e) {
            throw GenError(QStringLiteral("sample dossier: ") + e.message());
        }
    }
}

} // namespace

namespace SampleDossier {

void build(const QString& sourceDir, const QString& dataDir)
{
    const QString jsonPath = sourceDir + QStringLiteral("/sample/dossier.json");
    if (!QFileInfo::exists(jsonPath))
        return;
    const QJsonObject json = readJsonObject(jsonPath);
    const QChar letter = json.value(QStringLiteral("method")).toString().at(0);
    const QString folder = dataDir + '/' + json.value(QStringLiteral("folder")).toString();
    // Clears what an earlier run left; the plain copies of "files" below would fail on a file that
    // is still there.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);

    copyTemplate(dataDir + QStringLiteral("/Orig/") + letter, folder);
    writeTree(sourceDir, letter, json, folder);
    writeAttachments(json, folder);

    const QMap<QString, QString> textValues = stringMap(json.value(QStringLiteral("textValues")).toObject());
    for (const QJsonValue& v : json.value(QStringLiteral("texts")).toArray()) {
        const QString name = v.toString();
        // The listed name is the target and its base name finds the source: "a.doc" is made from
        // texts/a.html.
        const QString src = sourceDir + QStringLiteral("/texts/")
                            + QFileInfo(name).completeBaseName() + QStringLiteral(".html");
        TextSource::install(src, folder + '/' + name, textValues);
    }
    for (const QJsonValue& v : json.value(QStringLiteral("files")).toArray()) {
        const QString name = v.toString();
        const QString from = sourceDir + QStringLiteral("/sample/") + name;
        // Nothing is removed first here, so a name already brought in by the template or by a text
        // document ends in GenError.
        if (!QFile::copy(from, folder + '/' + name))
            throw GenError(QStringLiteral("sample dossier: cannot copy ") + from);
    }
    fillWorkbooks(json, stringMap(json.value(QStringLiteral("sheetValues")).toObject()), folder);
}

} // namespace SampleDossier

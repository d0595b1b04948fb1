/*
 * Moves the controller's tables between the working folder, 7z archives and temporary work
 * folders, and converts its tree and its workbook form to and from tables. An archive coming in is
 * unpacked into a work folder, where its members are checked for presence and layout; only then
 * does ReplaceTables put them in as one locked set. On the way out, PackFolder collects the
 * members and builds the archive. Problems meant for the user come back as text, with an empty
 * string for success, while table and file set errors are thrown unless a function turns them into
 * text.
 */
#include "ControllerFiles.h"

#include "LedgerTables.h"
#include "core/AppPaths.h"
#include "core/KnownTables.h"
#include "core/TableLayouts.h"
#include "platform/archive/ServiceArchive.h"
#include "platform/archive/SevenZip.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfTable.h"
#include "platform/dbf/TableCheck.h"
#include "platform/files/FileSet.h"
#include "platform/files/RunLock.h"
#include "platform/sheet/ExcelFiles.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ControllerFiles {

namespace {

QString dataFolder()
{
    return AppPaths::path(QStringLiteral("Data"));
}

} // namespace

// Returns the path in the spelling found on disk, which lets ReplaceTables notice a name that
// differs only in case. A missing folder and a missing file both give an empty string.
QString FindIgnoringCase(const QString& folder, const QString& name)
{
    for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        if (fi.fileName().compare(name, Qt::CaseInsensitive) == 0)
            return fi.filePath();
    return {};
}

const QStringList& Members()
{
    static const QStringList m = TableLayouts::controllerFiles();
    return m;
}

// The template must also hold "treeures.dbf", the name under which NewController writes its tree
// before renaming it.
const QStringList& TemplateMembers()
{
    static const QStringList m = Members() + QStringList{QStringLiteral("treeures.dbf")};
    return m;
}

QString TemplateArchive()
{
    return QStringLiteral("Data\\Save\\orig_sema.7z");
}

QList<IndexDef> fokadatTags()
{
    return {IndexDef::fromExpression(QStringLiteral("iP_KOD"), QStringLiteral("PARTN_KOD"))};
}

// An empty result means that no member found here has a problem, not that all members are there;
// the caller checks presence first. Names outside `members` are passed over.
QStringList DamagedMembers(const QString& folder, const QStringList& members)
{
    QStringList damaged;
    // what the controller reads of each member stands in the program's list of tables
    for (const KnownTables::Table& l : KnownTables::keptBy(KnownTables::Keeper::Controller)) {
        if (!members.contains(l.name, Qt::CaseInsensitive))
            continue;
        const QString table = FindIgnoringCase(folder, l.name);
        if (table.isEmpty())
            continue; // named as missing by the caller
        QString problem = TableCheck::problem(table, l.fields);
        if (!problem.isEmpty()) {
            damaged << QStringLiteral("%1 (%2)").arg(l.name, problem);
            // The index of a damaged table is not tried, so a single fault is not reported twice.
            continue;
        }
        if (l.index.isEmpty() || !members.contains(l.index, Qt::CaseInsensitive))
            continue;
        const QString index = FindIgnoringCase(folder, l.index);
        if (index.isEmpty())
            continue;
        // The fields were checked above, so this call passes none and looks at the index and its
        // tags.
        problem = TableCheck::problem(table, {}, index, l.tags);
        if (!problem.isEmpty())
            damaged << QStringLiteral("%1 (%2)").arg(l.index, problem);
    }
    return damaged;
}

QString TooManyNodesMessage(int nodes)
{
    return QStringLiteral("A főlap vezérlő tartalomjegyzéke %1 elemből áll, legfeljebb %2 "
                          "elem menthető. A vezérlő nem került mentésre...")
        .arg(nodes)
        .arg(MaxTreeNodes);
}

void WriteTree(const QString& nativePath, const QList<TreeRow>& rows)
{
    // Checked before the table is created, so a tree that is too long leaves a file already at
    // this path untouched.
    if (rows.size() > MaxTreeNodes)
        throw DbfError(TooManyNodesMessage(int(rows.size())), nativePath);
    DbfTable::createTable(nativePath, TableLayouts::controllerTree());
    DbfTable t;
    t.setTableName(nativePath);
    t.setExclusive(true);
    t.open();
    try {
        t.beginBatch();
        // Row i, counted from 0, gets ID 10000 + 10 * i, so the third gets 10020. ReadTree ignores
        // the ID: the order of the records and LEVEL carry the structure of the tree, and rows
        // must be passed in display order.
        int id = 10000;
        for (const TreeRow& r : rows) {
            t.append();
            t.fieldByName(QStringLiteral("ID")).setAsString(QString::number(id));
            t.fieldByName(QStringLiteral("LEVEL")).setAsInteger(r.level);
            // Longer texts are cut to 200 characters without an error.
            t.fieldByName(QStringLiteral("TEXT")).setAsString(r.text.left(200));
            t.fieldByName(QStringLiteral("SHEET")).setAsInteger(r.sheet);
            t.fieldByName(QStringLiteral("ROW")).setAsInteger(r.row);
            t.post();
            id += 10;
        }
        t.commitBatch();
    } catch (...) {
        // Caught only to close the table; the error itself goes on to the caller.
        t.close();
        throw;
    }
    t.close();
}

// No index is set, so the rows come back in the order in which WriteTree appended them.
QList<TreeRow> ReadTree(const QString& nativePath)
{
    QList<TreeRow> rows;
    DbfTable t;
    t.setTableName(nativePath);
    t.open();
    DbfField& level = t.fieldByName(QStringLiteral("LEVEL"));
    DbfField& text = t.fieldByName(QStringLiteral("TEXT"));
    DbfField& sheet = t.fieldByName(QStringLiteral("SHEET"));
    DbfField& row = t.fieldByName(QStringLiteral("ROW"));
    for (t.first(); !t.eof(); t.next())
        rows << TreeRow{int(level.asInt64()), text.asString(), int(sheet.asInt64()),
                        int(row.asInt64())};
    t.close();
    return rows;
}

QString Unpacked::file(const QString& member) const
{
    // Without a work folder the answer is the same as for a missing member.
    return dir ? FindIgnoringCase(dir->path(), member) : QString();
}

namespace {
// Creation and cleanup must share this prefix, or the folders of killed runs would not be
// recognised.
const QString kWorkPrefix = QStringLiteral(".controller-");
} // namespace

void RemoveLeftWorkFolders()
{
    RunWorkFolder::removeDead(AppPaths::programFolder(), kWorkPrefix);
}

std::unique_ptr<RunWorkFolder> WorkFolder()
{
    // Each holds a full copy of the controller tables: a killed run's goes now.
    RemoveLeftWorkFolders();
    // Beside "Data": the same file system for the renames, and never inside a backup.
    return RunWorkFolder::create(AppPaths::programFolder(), kWorkPrefix);
}

Unpacked Unpack(const QString& archiveNative, const QStringList& required,
                const QString& failure)
{
    // Each return below this line reports through `error`, and from the extraction on `dir` is set
    // as well. A folder in the result is therefore no sign of success.
    Unpacked u;
    if (!QFileInfo(archiveNative).isFile()) {
        u.error = failure;
        return u;
    }
    u.dir = WorkFolder();
    if (!u.dir) {
        u.error = failure;
        return u;
    }
    const ArchiveResult r = Extract7zArchive(archiveNative, u.dir->path());
    if (!r.ok()) {
        u.error = failure + QStringLiteral("\r\n\r\n") + r.text;
        return u;
    }
    // Presence comes before the layout check because DamagedMembers skips absent files. The names
    // are collected first, so that one message lists them together.
    QStringList missing;
    for (const QString& m : required)
        if (u.file(m).isEmpty())
            missing << m;
    if (!missing.isEmpty()) {
        u.error = failure + QStringLiteral("\r\n\r\nHiányzó állományok: ") +
                  missing.join(QStringLiteral(", "));
        return u;
    }
    // Every table is tried before any replaces a working table: a member of another
    // layout would otherwise come in whole and be saved again later.
    const QStringList damaged = DamagedMembers(u.dir->path(), required);
    if (!damaged.isEmpty())
        u.error = failure + QStringLiteral("\r\n\r\nSérült vagy hiányos munkatáblák:\r\n") +
                  damaged.join(QStringLiteral("\r\n"));
    return u;
}

void ReplaceTables(const QString& folder, const QStringList& names, const QStringList& removed)
{
    const QString data = dataFolder();
    FileSet set(data, QStringLiteral("controller"));
    // The lock comes before the lookups, so that what they find still holds when the set is
    // committed. The loops only enter removals and replacements; commit() carries them out.
    set.lock();
    for (const QString& name : names) {
        const QString target = data + u'/' + name;
        // A table of the same name in another case would be found first by lookups
        // that ignore case; it goes with the set.
        const QString existing = FindIgnoringCase(data, name);
        // With "FOKADAT.DBF" in the data folder and "fokadat.dbf" to come, the paths differ and
        // the old file is entered for removal. Equal paths need no removal, because the
        // replacement covers them.
        if (!existing.isEmpty() && existing != target)
            set.remove(existing);
        const QString source = FindIgnoringCase(folder, name);
        if (!source.isEmpty())
            set.replace(source, target);
    }
    for (const QString& name : removed) {
        const QString existing = FindIgnoringCase(data, name);
        if (!existing.isEmpty())
            set.remove(existing);
    }
    set.commit();
}

QString ReplaceFromArchive(const QString& archiveNative, const QStringList& members,
                           const QString& failure)
{
    // `u` owns the work folder and has to live until ReplaceTables has taken the files from it.
    const Unpacked u = Unpack(archiveNative, members, failure);
    if (!u.error.isEmpty())
        return u.error;
    try {
        ReplaceTables(u.dir->path(), members);
    } catch (const FileSetError& e) {
        return failure + QStringLiteral("\r\n\r\n") + e.message();
    }
    return {};
}

QString ResetFromTemplate()
{
    return ReplaceFromArchive(
        AppPaths::path(TemplateArchive()), TemplateMembers(),
        QStringLiteral("A főlap vezérlők üres sablonja (Data\\Save\\orig_sema.7z) hiányzik "
                       "vagy sérült, a funkció nem indítható..."));
}

QString Pack(const QString& targetNative, QString* details)
{
    return PackFolder(targetNative, dataFolder(), Members(), details);
}

QString PackFolder(const QString& targetNative, const QString& folder, const QStringList& members,
                   QString* details)
{
    SevenZip zip;
    zip.SZFileName = targetNative;
    zip.Password = FixedArchivePassword;
    zip.PasswordOnStdin = true;
    zip.LZMACompressType = SevenZip::CompressType::PPMD;
    zip.LZMACompressStrength = SevenZip::CompressStrength::ULTRA;
    zip.AddOptions = SevenZip::AddRecurseDirs | SevenZip::AddKeepListOrder;
    zip.AddRootDir = folder;
    // The members are looked up before the archive is started, so a missing one ends the call with
    // the old archive untouched. Files enter the list in the order of `members`.
    for (const QString& m : members) {
        const QString f = FindIgnoringCase(folder, m);
        if (f.isEmpty())
            return QStringLiteral("A főlap vezérlő mentése nem sikerült, hiányzik a(z) %1 "
                                  "munkatábla. A korábbi állomány nem változott...")
                .arg(m);
        zip.Files << f;
    }
    // The component builds the archive under another name and renames it over the old
    // one only after 7zz succeeded.
    if (!zip.add()) {
        // `details` is optional and is written only when 7zz fails, not when a table is missing.
        if (details)
            *details = zip.errDetail();
        return QStringLiteral("A főlap vezérlő mentése nem sikerült, a korábbi állomány nem "
                              "változott...\r\n\r\n") +
               zip.errText();
    }
    return {};
}

void DeleteWorkingTables()
{
    const QString data = dataFolder();
    for (const QString& m : Members()) {
        // A member that is not there is passed over, so a second call on an emptied folder does
        // nothing.
        const QString f = FindIgnoringCase(data, m);
        if (!f.isEmpty())
            QFile::remove(f);
    }
}

// The first sheet only proves the form, and the second holds the lines. Sheets, rows and columns
// count from 1. A workbook of the wrong form comes back as text, while an error in writing the
// table is thrown.
QString ReadWorkbookLines(const QString& workbookNative, const QString& linesNative)
{
    Workbook book;
    try {
        book = ExcelFiles::readExcel(workbookNative);
    } catch (const std::exception&) {
        return QStringLiteral("A kiválasztott állományt nem lehet megnyitni, valószinüleg nem "
                              "Excel munkafüzet vagy sérült...");
    }
    const QString wrong = QStringLiteral("A kiválasztott állomány (Excel munkafüzet) nem felel "
                                         "meg a meghatározott szerkezeti formának vagy sérült...");
    if (book.sheetCount() < 2)
        return wrong;
    auto text = [&](int sheet, int row, int col) { return book.plainText(sheet, row, col).trimmed(); };
    // The captions are looked for in column 1 of rows 1 and 7, and the third one in row 18 or 19,
    // so both positions are accepted.
    if (text(1, 1, 1) != QLatin1String("XML adatok") || text(1, 7, 1) != QStringLiteral("Cégadatok") ||
        (text(1, 18, 1) != QStringLiteral("Állomány adatok") &&
         text(1, 19, 1) != QStringLiteral("Állomány adatok")))
        return wrong;

    // Created only after the form is accepted, so a rejected workbook leaves `linesNative` as it
    // was.
    DbfTable::createTable(linesNative, TableLayouts::fokadat(), fokadatTags());
    DbfTable lines;
    lines.setTableName(linesNative);
    lines.setExclusive(true);
    lines.open();
    try {
        lines.beginBatch();
        const int last = book.sheet(2).lastRow();
        const int fields = lines.fieldCount();
        // Row 1 is skipped. A sheet with nothing below it gives an empty table and no error.
        for (int row = 2; row <= last; ++row) {
            lines.append();
            for (int col = 1; col <= fields; ++col) {
                // Columns go to fields by position, not by heading: column 1 fills field 0. A
                // change in the field order of the table layout therefore changes which columns a
                // workbook needs.
                DbfField& f = lines.field(col - 1);
                const Value v = book.value(2, row, col);
                if (f.type() == FieldType::Character) {
                    // A number (an account number typed as one) gives its text form.
                    f.setAsString(v.kind == ValueKind::Text ? v.text
                                  : v.kind == ValueKind::Number ? book.plainText(2, row, col)
                                                                : QString());
                } else {
                    // A decimal comma is accepted in text: "1234,56" is read as 1234.56 and stored
                    // as 123456 hundredths. Empty cells and text that is no number give 0.
                    double d = 0;
                    if (v.kind == ValueKind::Number)
                        d = v.number;
                    else if (v.kind == ValueKind::Text)
                        d = QString(v.text).replace(u',', u'.').trimmed().toDouble();
                    // Rounded, not truncated: 0.29 * 100 is slightly below 29 in binary floating
                    // point and would otherwise be stored as 28.
                    f.setAsHundredths(qRound64(d * 100));
                }
            }
            lines.post();
        }
        lines.commitBatch();
    } catch (...) {
        // The table is closed before the error goes on; the lines file itself stays on disk.
        lines.close();
        throw;
    }
    lines.close();
    return {};
}

} // namespace ControllerFiles

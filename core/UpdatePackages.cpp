/*
 * Fetches 7z packages from the server, unpacks them over the Data folder and carries the changes
 * that go with them into existing dossiers. ApplyUpdatePackage leaves its download under a
 * temporary name; CommitUpdatePackage renames that to the marker which makes later runs skip the
 * package, and DiscardUpdatePackage drops it so that the package is fetched again. Dossier changes
 * edit rows of tree.dbf and patch workbooks, folder by folder, mostly gathering errors instead of
 * stopping at the first. The table components belong to dm and are shared, so a routine closes the
 * one it opened before another can use it.
 */
#include "UpdatePackages.h"

#include "AppPaths.h"
#include "EarlierEdition.h"
#include "Formats.h"
#include "KnownTables.h"
#include "SharedRoutines.h"
#include "TableResort.h"
#include "uDM.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfTable.h"
#include "platform/files/FileSet.h"
#include "platform/files/RunLock.h"
#include "platform/ftp/FtpClient.h"
#include "platform/sheet/SheetBook.h"
#include "platform/shell/Dialogs.h"
#include "workspace/uMainState.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The staging folder of an unpacking, inside its target folder (never packed into a backup).
const QString kStagingPrefix = QLatin1String(kOwnWorkPrefix) + QStringLiteral("update-");

// Decodes what() as UTF-8, so that accented Hungarian messages reach the error lists intact; text
// in another encoding would come out garbled.
QString errorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

QString dataFolder()
{
    return AppPaths::path(QStringLiteral("Data"));
}

// The existing entry of `folder` whose name equals `name` ignoring case; `name` itself
// when there is none.
QString entryIgnoringCase(const QString& folder, const QString& name)
{
    // An exact match wins before the folder is listed. Where a case-sensitive file system holds
    // both Tree.dbf and tree.dbf, the spelling asked for is the one chosen.
    if (QFileInfo::exists(folder + '/' + name))
        return name;
    // Hidden and system entries are listed too: one missed here would get a second file of another
    // case beside it on a case-sensitive file system.
    const QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return name;
}

// Names every file under `from` for its place under `to` (each name onto the existing one
// of any case) in the set, making the folders they need.
QString collectTreeOver(const QString& from, const QString& to, FileSet& set)
{
    const QFileInfoList entries = QDir(from).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // The matched folder is passed down as the next target, so names are matched at every
        // level: a member xml/a.dbf lands in an existing XML folder and not in a new one beside
        // it.
        const QString target = to + '/' + entryIgnoringCase(to, entry.fileName());
        const QFileInfo existing(target);
        // A symbolic link to a folder is not descended into; it goes on to the file branch and
        // enters the set as one entry.
        if (entry.isDir() && !entry.isSymLink()) {
            if (existing.exists() && !existing.isDir())
                return QStringLiteral("a(z) \"%1\" fájl útban van egy mappa helyén").arg(target);
            // Folders are made at once, while files are merely named for the set. A conflict found
            // later can therefore leave new empty folders behind, but no file has been replaced by
            // then.
            if (!QDir().mkpath(target))
                return QStringLiteral("a(z) \"%1\" mappa nem hozható létre").arg(target);
            const QString e = collectTreeOver(entry.filePath(), target, set);
            if (!e.isEmpty())
                return e;
            continue;
        }
        if (existing.isDir() && !existing.isSymLink())
            return QStringLiteral("a(z) \"%1\" mappa útban van egy fájl helyén").arg(target);
        set.replace(entry.filePath(), target);
    }
    return {};
}

// Brings a shared table back to rest from any point, catch blocks included. A failing close is
// swallowed so that it cannot take the place of the error already on its way to the caller.
void closeQuietly(DbfTable* t)
{
    try {
        if (t->active())
            t->close();
    } catch (...) {
    }
    // Calls of disableControls may be outstanding more than once, so this goes on until none is
    // left; a table left disabled would keep its bound controls from following it. When nothing is
    // disabled the loop does not run.
    while (t->controlsDisabled())
        t->enableControls();
}

// Walks a dossier's tree in stored order and lets `edit` change the rows it wants (set()
// puts the row into edit mode); `edit` returns true when it changed the current row,
// which is then posted.
template <typename F>
void editTree(const QString& dossierFolder, F&& edit)
{
    DbfTable* t = dm->tblTree;
    Tdm::OpenTable(t, AppPaths::resolveCase(dossierFolder + QStringLiteral("/tree.dbf")));
    t->disableControls();
    try {
        t->first();
        while (!t->eof()) {
            // The state is asked as well because a callback may return true without having set a
            // field; the row is then still in Browse and there is nothing to post.
            if (edit(*t) && t->state() == Dataset::State::Edit)
                t->post();
            t->next();
        }
    } catch (...) {
        closeQuietly(t);
        throw;
    }
    closeQuietly(t);
}

// Trimmed so that comparisons such as ID against 15700 do not depend on the blanks that pad a
// fixed-width column.
QString field(DbfTable& t, const char* name)
{
    return t.fieldByName(QString::fromLatin1(name)).asString().trimmed();
}

// Enters edit mode from Browse alone, so the same helper serves a row just appended, one opened
// with edit() and one that an earlier set() has already changed. The value reaches the table when
// the caller posts.
void set(DbfTable& t, const char* name, const QString& value)
{
    if (t.state() == Dataset::State::Browse)
        t.edit();
    t.fieldByName(QString::fromLatin1(name)).setAsString(value);
}

// The counterpart of set() for numeric columns such as LEVEL, SHEET and ZOOM, with the same
// handling of the edit state.
void setInt(DbfTable& t, const char* name, qint64 value)
{
    if (t.state() == Dataset::State::Browse)
        t.edit();
    t.fieldByName(QString::fromLatin1(name)).setAsInteger(value);
}

// Tree changes by node ID.
void editTreeById(const QString& folder, const QString& id,
                  const std::function<void(DbfTable&)>& change)
{
    // The walk goes on after a match, so every row bearing the ID is changed. An ID the tree does
    // not have changes nothing and raises no error.
    editTree(folder, [&](DbfTable& t) {
        if (field(t, "ID") != id)
            return false;
        change(t);
        return true;
    });
}

const QString kMaterialityLine = QStringLiteral("Egyértelműen elhanyagolható hibás állítás (eFt):");

CellChange text(int row, int col, const QString& value)
{
    return {CellChange::Text, row, col, value};
}

// Formulas are given without a leading equals sign, for example (E18*E20/100).
CellChange formula(int row, int col, const QString& value)
{
    return {CellChange::Formula, row, col, value};
}

// WorkbookPatch answers false for a workbook the dossier does not have, and that answer is dropped
// here: the migration passes over the absent file and goes on. An exception from the patching
// still reaches the caller.
void patchIn(const QString& folder, const QString& workbook, const QList<SheetPatch>& patches)
{
    WorkbookPatch(AppPaths::resolveCase(folder + '/' + workbook), patches);
}

void migrateM1(const QString& folder)
{
    // A patch reads as sheet, changes, then the row and column of the cell left active: here sheet
    // 1 ends with row 12, column 4 selected.
    patchIn(folder, QStringLiteral("II.B5.vts"), {{1, {text(7, 1, kMaterialityLine)}, 12, 4}});
    for (const QString& wb : AuditProgrammeWorkbooks())
        patchIn(folder, wb, {{1, {text(5, 1, kMaterialityLine)}, 10, 6}});

    const QString aToB = QStringLiteral("A -hoz"), bTo = QStringLiteral("B -hez"),
                  pct = QStringLiteral("%");
    const QString l18 = QStringLiteral(
        "Figyelembe véve a vállalkozásról szerzett ismereteket, a pénzügyi kimutatások "
        "egészére vonatkozó lényegesség (eFt)");
    const QString l19 = QStringLiteral(
        "Végrehajtási lényegesség. A pü-i kimutatások egészére vonatkozó lényegesség 50-80 "
        "%-a (eFt)");
    const QString l20 = QStringLiteral(
        "Egyértelműen elhanyagolható hibás állítás. A pü-i kimutatások egészére vonatkozó "
        "lényegesség 1-10 %-a (eFt)");
    const QString l23 = QStringLiteral(
        "Fentiek alapján, és figyelembe véve a vállalkozásról szerzett ismereteket, az "
        "egyértelműen elhanyagolható hibás állítás (eFt)");
    // Sheet 62 holds the same block twice, twenty rows apart: whatever goes into rows 7 to 23 goes
    // into rows 27 to 43 as well, and the formulas differ in their row numbers alone. A change to
    // one half needs its twin in the other. With 200000 in E18 and 5 in E20 the first formula
    // gives 10000.
    patchIn(folder, QStringLiteral("osszes.vts"),
            {{62,
              {text(7, 3, aToB), text(7, 4, bTo), text(8, 3, pct), text(8, 4, pct),
               text(27, 3, aToB), text(27, 4, bTo), text(28, 3, pct), text(28, 4, pct),
               text(18, 1, l18), text(19, 1, l19), text(20, 1, l20), text(23, 1, l23),
               text(38, 1, l18), text(39, 1, l19), text(40, 1, l20), text(43, 1, l23),
               formula(20, 6, QStringLiteral("(E18*E20/100)")),
               formula(40, 6, QStringLiteral("(E38*E40/100)"))},
              9, 2}});
}

void migrateM3(const QString& folder)
{
    const QStringList texts = {QStringLiteral("II.B2.0.1 Üzleti tevékenység megismerése"),
                               QStringLiteral("II/B3.2.1 Az informatikai rendszer felmérése")};
    // The match is on the whole trimmed caption and not on the ID, so a node whose caption was
    // reworded in a dossier keeps its orientation.
    editTree(folder, [&](DbfTable& t) {
        if (!texts.contains(field(t, "TEXT")))
            return false;
        set(t, "PAGEORIENT", QStringLiteral("A"));
        return true;
    });
}

void migrateM4(const QString& folder)
{
    const QString plan = QStringLiteral("A vizsgált mérlegsor értéke - Tárgyévi terv (eFt):");
    for (const QString& wb : AuditProgrammeWorkbooks())
        patchIn(folder, wb, {{1, {text(7, 1, plan)}, 12, 4}});

    const QString detail = QStringLiteral("Részletes kidolgozás, a III. Munkalapon ajánlott!");
    // The sheets where the note's row is not the usual 22: sheet 7 takes it in row 16, while sheet
    // 1, which is not listed, takes it in row 22. Sheet 17 gets no note at all.
    const QHash<int, int> rowOfSheet = {{7, 16}, {11, 32}, {14, 34}, {15, 26}, {16, 28}, {18, 15}};
    QList<SheetPatch> summary;
    for (int sheet = 1; sheet <= 18; ++sheet) {
        if (sheet == 17)
            continue;
        summary.append({sheet, {text(rowOfSheet.value(sheet, 22), 1, detail)}, 9, 5});
    }
    SheetPatch growth{66, {}, 7, 2};
    for (int r = 6; r <= 39; ++r) {
        // Rows 17 and 26 keep what they hold.
        if (r == 17 || r == 26)
            continue;
        const QString n = QString::number(r);
        // For row 6 this builds IF(B6=0,0,((C6-B6)/B6)*100), the change from B to C in percent:
        // 200 in B6 and 250 in C6 give 25. A zero in B6 gives 0 instead of a division by zero.
        growth.changes << CellChange{CellChange::Active, r, 5, {}}
                       << CellChange{CellChange::NumberFormat, r, 5, QStringLiteral("0")}
                       << formula(r, 5,
                                  QStringLiteral("IF(B") + n + QStringLiteral("=0,0,((C") + n +
                                      QStringLiteral("-B") + n + QStringLiteral(")/B") + n +
                                      QStringLiteral(")*100)"));
    }
    // Appended to the same list as the notes, so that osszes.vts is read, recalculated and written
    // once for both kinds of change.
    summary.append(growth);
    patchIn(folder, QStringLiteral("osszes.vts"), summary);

    editTree(folder, [](DbfTable& t) {
        const QString id = field(t, "ID");
        if (id == QLatin1String("18500"))
            set(t, "TEXT", QStringLiteral("II/E. JELENTÉSEK 2023.01. hónaptól"));
        else if (id == QLatin1String("18600"))
            set(t, "TEXT",
                QStringLiteral("II.E1.0 Független, MELLÉKLETES  könyvvizsgálói jelentés(ek)"));
        else
            return false;
        return true;
    });
}

void migrateM5(const QString& folder)
{
    // The columns are set in one edit and posted together, so node 15700 is not stored with the
    // new file name beside the old sheet or heading range. Its STATUS is overwritten too, whatever
    // the dossier had there.
    editTreeById(folder, QStringLiteral("15700"), [](DbfTable& t) {
        set(t, "TYPE", QStringLiteral("6"));
        set(t, "TEXT",
            QStringLiteral("II/B5. KOCKÁZATBECSLÉSI ELJÁRÁSOK/ AZ ÁLLÍTÁSOK SZINTJÉN "
                           "AZONOSÍTOTT KOCKÁZATOK"));
        set(t, "NAME", QStringLiteral("II.B5_kieg.vts"));
        setInt(t, "SHEET", 1);
        set(t, "STATUS", QStringLiteral("3"));
        setInt(t, "ZOOM", 100);
        set(t, "HEADLINE", QStringLiteral("A1:IV3"));
        set(t, "PAGEORIENT", QStringLiteral("F"));
        set(t, "LAST_COL", QStringLiteral("T"));
    });
}

void migrateM6(const QString& folder)
{
    // Node 15700 also gets a caption from migrateM5, which this one replaces. M5 therefore has to
    // run before M6, as the package list has it; the other way round M5 would put its own caption
    // back.
    editTree(folder, [](DbfTable& t) {
        const QString id = field(t, "ID");
        if (id == QLatin1String("15700"))
            set(t, "TEXT",
                QStringLiteral("II/B5. SZÜK KOCKÁZATBECSLÉSI ELJÁRÁSOK/ AZ ÁLLÍTÁSOK SZINTJÉN "
                               "AZONOSÍTOTT KOCKÁZATOK"));
        else if (id == QLatin1String("15800"))
            set(t, "TEXT",
                QStringLiteral("II/B5. érvénytelen dok. Kockázatbecslési eljárások/ az "
                               "állítások szintjén azonosított kockázatok"));
        else
            return false;
        return true;
    });
}

void migrateM7(const QString& folder)
{
    editTreeById(folder, QStringLiteral("12300"),
                 [](DbfTable& t) { set(t, "PAGEORIENT", QStringLiteral("F")); });
}

// Split by type because readInsertPack reads these as text and the numeric ones as integers. ID is
// in neither list, being read apart as the key of the merge. A column added to the tree has to be
// named in one of them, or packs will not carry it over.
const char* const kTreeTextFields[] = {"TYPE",     "SHORT",    "TEXT",       "NAME",
                                       "STATUS",   "CHECKED",  "USER",       "DATETIME",
                                       "READONLY", "HEADLINE", "PAGEORIENT", "LINK_TYPE",
                                       "LAST_COL"};
const char* const kTreeNumberFields[] = {"LEVEL", "SHEET", "ZOOM", "PAGE_FROW"};

// One row of an insert pack, kept in memory so that the pack is read once and then merged into
// many trees with its own table closed. A column the pack lacks has no entry here, and the merged
// row keeps for it what append() gave.
struct PackRow
{
    QString id;
    QHash<QString, QString> texts;
    QHash<QString, qint64> numbers;
};

QList<PackRow> readInsertPack(const QString& path)
{
    DbfTable* t = dm->tblTreeInsert;
    Tdm::OpenTable(t, path);
    QList<PackRow> rows;
    try {
        for (t->first(); !t->eof(); t->next()) {
            PackRow row;
            // Read through field() and so trimmed, because mergeInsertPack compares it with the
            // tree's IDs, which it trims in the same way. The other texts are taken as asString()
            // gives them.
            row.id = field(*t, "ID");
            for (const char* f : kTreeTextFields)
                if (DbfField* fld = t->findField(QString::fromLatin1(f)))
                    row.texts.insert(QString::fromLatin1(f), fld->asString());
            for (const char* f : kTreeNumberFields)
                if (DbfField* fld = t->findField(QString::fromLatin1(f)))
                    row.numbers.insert(QString::fromLatin1(f), fld->asInteger());
            rows << row;
        }
    } catch (...) {
        closeQuietly(t);
        throw;
    }
    closeQuietly(t);
    return rows;
}

// Backs the tree up, appends the pack's rows whose ID the tree lacks and re-sorts the file. Rows
// posted before an error stay in the tree; a repeated merge skips them and adds the rest. The
// re-sort runs even when nothing was added, so a merge that stopped just before it is completed by
// running it again.
void mergeInsertPack(const QString& folder, const QList<PackRow>& pack)
{
    const QString tree = AppPaths::resolveCase(folder + QStringLiteral("/tree.dbf"));
    // The shared component may still be open on a tree, so it is closed before the file is copied
    // and then opened on this dossier.
    closeQuietly(dm->tblTree);
    if (!QFileInfo::exists(tree))
        throw DbfError(QStringLiteral("A tartalomjegyzék (tree.dbf) hiányzik"), tree);
    // Two packs merged within one second (two of one start) each keep their backup.
    const QString backup = FreeFileName(folder, QStringLiteral("tree_") + Formats::FileStamp(Formats::now()),
                                        QStringLiteral(".dbf"));
    // Without a complete backup nothing is appended.
    if (!CopyFileBlockwise(tree, backup))
        throw DbfError(QStringLiteral("A tartalomjegyzék mentése nem készült el"), backup);

    DbfTable* t = dm->tblTree;
    Tdm::OpenTable(t, tree);
    t->disableControls();
    try {
        QSet<QString> ids;
        for (t->first(); !t->eof(); t->next())
            ids.insert(field(*t, "ID"));
        for (const PackRow& row : pack) {
            // A pack merged again (its marker deleted, a repeated command) adds nothing twice.
            if (ids.contains(row.id))
                continue;
            t->append();
            set(*t, "ID", row.id);
            for (auto it = row.numbers.begin(); it != row.numbers.end(); ++it)
                t->fieldByName(it.key()).setAsInteger(it.value());
            for (auto it = row.texts.begin(); it != row.texts.end(); ++it)
                t->fieldByName(it.key()).setAsString(it.value());
            t->post();
            // Recorded at once, so that an ID standing twice in the pack itself is added the first
            // time and skipped the second.
            ids.insert(row.id);
        }
    } catch (...) {
        closeQuietly(t);
        throw;
    }
    closeQuietly(t);
    // The new rows stand at the end of the file until this puts them in ID order. It replaces the
    // file itself, which is why tblTree is closed first and two other components do the work.
    ResortTableById(*dm->tblTreeIn, *dm->tblTreeOut, tree);
}

QString dossierError(const QString& folder, const QString& text)
{
    return QDir::toNativeSeparators(folder) + QStringLiteral(": ") + text;
}

// ---- the attachment-node conversion

struct LinkRow
{
    int position = 0;    // in stored order
    QString id;
};

// What planSync works out and applySync then writes. The two members grow together, one new node
// for each renumbered attachment row. Rows are identified by position because those of one group
// share an ID and could not be told apart by it, so kapcsol.dbf must not be reordered between
// planning and applying.
struct SyncPlan
{
    struct NewNode
    {
        QString id;
        int level = 0;
        QString caption;
    };
    QList<NewNode> nodes;
    QHash<int, QString> newLinkIds;   // stored position of a kapcsol row -> its new ID
};

// Works the dossier's conversion out without changing anything; false when a group's
// document is not in the tree or its hundred has no free ID left.
bool planSync(const QString& folder, SyncPlan& plan)
{
    QHash<QString, int> levelOf;
    QSet<QString> taken;
    {
        DbfTable* t = dm->tblTree;
        Tdm::OpenTable(t, AppPaths::resolveCase(folder + QStringLiteral("/tree.dbf")));
        try {
            for (t->first(); !t->eof(); t->next()) {
                const QString id = field(*t, "ID");
                taken.insert(id);
                // Where an ID is stored twice, the level of its first row counts.
                if (!levelOf.contains(id))
                    levelOf.insert(id, int(t->fieldByName(QStringLiteral("LEVEL")).asInteger()));
            }
        } catch (...) {
            closeQuietly(t);
            throw;
        }
        closeQuietly(t);
    }

    const QString links = AppPaths::resolveCase(folder + QStringLiteral("/kapcsol.dbf"));
    // A dossier without an attachment table succeeds with an empty plan; applySync then does no
    // more than re-sort its tree.
    if (!QFileInfo::exists(links))
        return true;
    QList<LinkRow> rows;
    QList<QString> names;
    {
        DbfTable* k = dm->tblKapcsol;
        Tdm::OpenTable(k, links);
        try {
            // Counts the rows as next() visits them. applySync counts the same way, so both walks
            // have to see the same rows in the same order.
            int position = 0;
            for (k->first(); !k->eof(); k->next(), ++position) {
                rows.append({position, field(*k, "ID")});
                names << field(*k, "NAME");
            }
        } catch (...) {
            closeQuietly(k);
            throw;
        }
        closeQuietly(k);
    }

    int i = 0;
    while (i < rows.size()) {
        const QString group = rows[i].id;
        // The rows to convert have a five-character ID ending in 00. A row converted earlier, such
        // as 15701, does not match and is passed over.
        if (group.size() != 5 || group.mid(3, 2) != QLatin1String("00")) {
            ++i;
            continue;
        }
        if (!levelOf.contains(group))
            return false;
        // The new nodes sit one level below the document they are attached to.
        const int level = levelOf.value(group) + 1;
        // Numbering starts at 1 for each run of equal IDs, and IDs already taken are stepped over.
        // With 15701 in the tree, three attachments of 15700 become 15702, 15703 and 15704. A
        // second run of the same group further down finds those taken and goes on with 15705.
        int counter = 1;
        while (i < rows.size() && rows[i].id == group) {
            // An ID the tree already holds is passed over, so no node is doubled.
            QString id;
            for (; counter <= 99; ++counter) {
                // The counter is padded to two digits, so 15700 and 7 give 15707 and the ID keeps
                // its five characters.
                id = group.left(3) + QStringLiteral("%1").arg(counter, 2, 10, QLatin1Char('0'));
                if (!taken.contains(id))
                    break;
            }
            if (counter > 99)
                return false;
            taken.insert(id);
            // The first three characters of NAME do not go into the caption: 01_letter.pdf becomes
            // letter.pdf. A name of three characters or fewer gives an empty caption.
            const QString caption = names[i].mid(3).trimmed();
            plan.nodes.append({id, level, caption});
            plan.newLinkIds.insert(rows[i].position, id);
            ++counter;
            ++i;
        }
    }
    return true;
}

// Carries a plan out: nodes into tree.dbf, new IDs into kapcsol.dbf, then the re-sort that moves
// the appended nodes from the end of the tree to their place behind their document. The plan must
// come from planSync on the same, unchanged dossier.
void applySync(const QString& folder, const SyncPlan& plan)
{
    const QString tree = AppPaths::resolveCase(folder + QStringLiteral("/tree.dbf"));
    if (!plan.nodes.isEmpty()) {
        // The nodes first: an attachment row never points at a node that is not there.
        DbfTable* t = dm->tblTree;
        Tdm::OpenTable(t, tree);
        try {
            for (const SyncPlan::NewNode& n : plan.nodes) {
                t->append();
                set(*t, "ID", n.id);
                setInt(*t, "LEVEL", n.level);
                set(*t, "TYPE", QStringLiteral("7"));
                set(*t, "SHORT", n.caption);
                set(*t, "TEXT", n.caption);
                t->post();
            }
        } catch (...) {
            closeQuietly(t);
            throw;
        }
        closeQuietly(t);

        DbfTable* k = dm->tblKapcsol;
        Tdm::OpenTable(k, AppPaths::resolveCase(folder + QStringLiteral("/kapcsol.dbf")));
        try {
            int position = 0;
            for (k->first(); !k->eof(); k->next(), ++position) {
                // Looked up by position and not by ID, since the ID is what this loop changes.
                // Rows the plan does not name stay as they are.
                const auto it = plan.newLinkIds.constFind(position);
                if (it == plan.newLinkIds.constEnd())
                    continue;
                k->edit();
                set(*k, "ID", *it);
                k->post();
            }
        } catch (...) {
            closeQuietly(k);
            throw;
        }
        closeQuietly(k);
    }
    ResortTableById(*dm->tblTreeIn, *dm->tblTreeOut, tree);
}

} // namespace

// ---------------------------------------------------------------- the list

const QList<UpdatePackage>& UpdatePackageList()
{
    using M = DossierMigration;
    // Built at the first call and kept, so the returned reference stays valid. The year folder has
    // to be stated for each package because it does not follow from the name: several packages lie
    // under the year before the one they are named for. Nor is the order strictly that of the
    // names.
    static const QList<UpdatePackage> list = {
        {QStringLiteral("upd_20190725.7z"), QStringLiteral("2019")},
        {QStringLiteral("upd_20190830.7z"), QStringLiteral("2019")},
        {QStringLiteral("upd_20190907.7z"), QStringLiteral("2019")},
        {QStringLiteral("upd_20191028.7z"), QStringLiteral("2019")},
        {QStringLiteral("upd_20191120.7z"), QStringLiteral("2019")},
        {QStringLiteral("upd_20200325.7z"), QStringLiteral("2019"), M::M1},
        {QStringLiteral("upd_20200430.7z"), QStringLiteral("2019"), M::M2},
        {QStringLiteral("upd_20200511.7z"), QStringLiteral("2019")},
        {QStringLiteral("upd_20200729.7z"), QStringLiteral("2020")},
        {QStringLiteral("upd_20201118.7z"), QStringLiteral("2020"), M::M3},
        {QStringLiteral("upd_20210408.7z"), QStringLiteral("2020")},
        {QStringLiteral("upd_20210924.7z"), QStringLiteral("2021")},
        {QStringLiteral("upd_20211012.7z"), QStringLiteral("2021")},
        {QStringLiteral("upd_20220616.7z"), QStringLiteral("2021")},
        {QStringLiteral("upd_20221101.7z"), QStringLiteral("2022")},
        {QStringLiteral("upd_20221130.7z"), QStringLiteral("2022")},
        {QStringLiteral("upd_20230115.7z"), QStringLiteral("2022"), M::M4},
        {QStringLiteral("upd_20230625.7z"), QStringLiteral("2022")},
        {QStringLiteral("upd_20230705.7z"), QStringLiteral("2023")},
        {QStringLiteral("upd_20230805.7z"), QStringLiteral("2023")},
        {QStringLiteral("upd_20231012.7z"), QStringLiteral("2023")},
        {QStringLiteral("upd_20240222.7z"), QStringLiteral("2023")},
        {QStringLiteral("upd_20240524.7z"), QStringLiteral("2024")},
        {QStringLiteral("upd_20240629.7z"), QStringLiteral("2024")},
        {QStringLiteral("upd_20240702.7z"), QStringLiteral("2024")},
        {QStringLiteral("upd_20240816.7z"), QStringLiteral("2024")},
        {QStringLiteral("upd_20241026.7z"), QStringLiteral("2024"), M::M5},
        {QStringLiteral("upd_20241116.7z"), QStringLiteral("2024")},
        {QStringLiteral("upd_20241220.7z"), QStringLiteral("2024"), M::M6},
        {QStringLiteral("upd_20250223.7z"), QStringLiteral("2024"), M::M7},
        {QStringLiteral("upd_20250408.7z"), QStringLiteral("2025")},
        {QStringLiteral("upd_20250508.7z"), QStringLiteral("2025")},
        {QStringLiteral("upd_20250923.7z"), QStringLiteral("2025")},
        {QStringLiteral("upd_20250508_2.7z"), QStringLiteral("2025")},
        {QStringLiteral("upd_20260417.7z"), QStringLiteral("2025")},
        {QStringLiteral("upd_20260419.7z"), QStringLiteral("2025")},
        {QStringLiteral("upd_20260709.7z"), QStringLiteral("2026")},
        {QStringLiteral("upd_20260716.7z"), QStringLiteral("2026")},
    };
    return list;
}

QString UpdatePackageServerFolder(const QString& yearFolder)
{
    return QStringLiteral("/web-server/Kestro/") + yearFolder + QStringLiteral("/Help");
}

QString ServiceHelpFolder()
{
    // The year is written in here and not taken from the package list, so a new year in the list
    // does not move this folder.
    return UpdatePackageServerFolder(QStringLiteral("2026"));
}

// migrateM1 and migrateM4 patch the first sheet of each of these workbooks, so a name added here
// is patched by both of them as well.
QStringList AuditProgrammeWorkbooks()
{
    return {QStringLiteral("III.A1.vts"),   QStringLiteral("III.A2.vts"),
            QStringLiteral("III.A3.vts"),   QStringLiteral("III.B1.vts"),
            QStringLiteral("III.B2.vts"),   QStringLiteral("III.B3.vts"),
            QStringLiteral("III.B4.vts"),   QStringLiteral("III.C.vts"),
            QStringLiteral("III.D.vts"),    QStringLiteral("III.E.vts"),
            QStringLiteral("III.F1-2.vts"), QStringLiteral("III.F3.vts"),
            QStringLiteral("III.G.vts"),    QStringLiteral("III.H12.vts"),
            QStringLiteral("III.H1-7.vts"), QStringLiteral("III.H8-9.vts")};
}

// ---------------------------------------------------------------- archives

ArchiveResult PackUpdatePackage(const QString& sourceFolder, const QString& packagePath)
{
    // A missing source folder is reported before the packer is called, with -1 as its code;
    // otherwise the packer's own result is returned.
    if (!QFileInfo(sourceFolder).isDir())
        return {-1, QStringLiteral("A(z) \"%1\" mappa nem létezik.")
                        .arg(QDir::toNativeSeparators(sourceFolder))};
    return Pack7zArchive(packagePath, sourceFolder, FixedArchivePassword);
}

QString UnpackOverFolder(const QString& archive, const QString& targetFolder,
                         const QString& password)
{
    // The staging folder is created inside the target, so the target has to exist before anything
    // else happens.
    if (!QDir().mkpath(targetFolder))
        return QStringLiteral("a(z) \"%1\" mappa nem hozható létre").arg(targetFolder);
    // The package's files go in as one set: a kill leaves the old files or all the new.
    // Its lock first, which settles a killed unpacking (whose new files wait in its
    // staging folder) before that folder is removed as a dead run's.
    FileSet set(targetFolder, QStringLiteral("update"));
    try {
        set.lock();
    } catch (const FileSetError& e) {
        return e.message();
    }
    RunWorkFolder::removeDead(targetFolder, kStagingPrefix);
    // Unpacked beside the target first (same file system), so that each member can be
    // matched against the names already there before it is moved in.
    const auto staging = RunWorkFolder::create(targetFolder, kStagingPrefix);
    if (!staging)
        return QStringLiteral("ideiglenes mappa nem hozható létre: %1").arg(QDir::toNativeSeparators(targetFolder));
    const ArchiveResult r = Extract7zArchive(archive, staging->path(), password);
    // A failure without a text is reported by its code, because an empty string returned from here
    // would be taken for success.
    if (!r.ok())
        return r.text.isEmpty() ? QStringLiteral("hibakód: %1").arg(r.code) : r.text;
    // Unpacked over "Data", its tables must serve as the program reads them before
    // any of its files takes its place.
    if (QDir::cleanPath(QFileInfo(targetFolder).absoluteFilePath()) ==
        QDir::cleanPath(QFileInfo(dataFolder()).absoluteFilePath())) {
        // Both checks are for Data alone; an archive unpacked elsewhere, as in
        // CarryOverPreviousToolData, skips them. The paths are compared absolute and cleaned, so a
        // trailing slash or a ".." in targetFolder does not hide that it is Data.
        if (const QString table = KnownTables::firstNotAFile(staging->path()); !table.isEmpty())
            return QStringLiteral("a csomagban a(z) %1 tábla helyén nem fájl áll, ezért egyetlen fájlja sem "
                                  "került a helyére").arg(table);
        if (const auto [table, problem] = KnownTables::firstDamaged(staging->path()); !table.isEmpty())
            return QStringLiteral("a csomagban a(z) %1 tábla sérült vagy hiányos (%2), ezért egyetlen fájlja "
                                  "sem került a helyére").arg(table, problem);
    }
    const QString collected = collectTreeOver(staging->path(), targetFolder, set);
    if (!collected.isEmpty())
        return collected;
    try {
        // The one step that puts new files in place, so a further check of the package belongs
        // before it. The staging folder has to live until this returns, because the set takes the
        // files from there.
        set.commit();
    } catch (const FileSetError& e) {
        return e.message();
    }
    return {};
}

// ---------------------------------------------------------------- dossiers

QStringList MethodTwoDossierFolders()
{
    // The callers run migrations on the list returned here, so a dossier of another MODSZER is not
    // reached by them. An unreadable register is thrown on, for the callers to word as one error.
    DbfTable* s = dm->tblSave;
    Tdm::OpenTable(s, QStringLiteral("Data\\save.dbf"));
    QStringList folders;
    try {
        for (s->first(); !s->eof(); s->next()) {
            if (field(*s, "MODSZER") != QLatin1String("02"))
                continue;
            // The folder name is joined from four columns: ID 7, TOL 2023, IG 2024 and MODSZER 02
            // give 7_2023_2024_02 under Data\Save.
            const QString folder = AppPaths::path(
                QStringLiteral("Data\\Save\\") + field(*s, "ID") + '_' + field(*s, "TOL") + '_' +
                field(*s, "IG") + '_' + field(*s, "MODSZER"));
            // A register row whose folder is gone has nothing to change.
            if (QFileInfo(folder).isDir())
                folders << folder;
        }
    } catch (...) {
        closeQuietly(s);
        throw;
    }
    closeQuietly(s);
    return folders;
}

// Applies the patches in list order, recalculates the book once and writes it back under its own
// name. False means that there is no such file, and none is created; true does not tell whether a
// cell differed from before.
bool WorkbookPatch(const QString& workbookPath, const QList<SheetPatch>& patches)
{
    if (!QFileInfo(workbookPath).isFile())
        return false;
    // A book of its own: the pane keeps whatever the user has open.
    SheetBook book;
    short type = SheetBook::kTypeVts;
    book.ReadWorkbook(workbookPath, type);
    for (const SheetPatch& p : patches) {
        // The calls that follow carry no sheet number and act on the sheet selected here.
        book.SetSheet(p.sheet);
        // Protection is lifted for the changes and switched on after them, also on a sheet that
        // had none before.
        book.SetEnableProtection(false);
        for (const CellChange& c : p.changes) {
            switch (c.kind) {
            case CellChange::Text:
                book.SetCellText(c.row, c.col, c.value);
                break;
            case CellChange::Formula:
                book.SetCellFormula(c.row, c.col, c.value);
                break;
            case CellChange::Active:
                book.SetActiveCell(c.row, c.col);
                break;
            // The format goes to the active cell, as the call names none. An Active change for the
            // wanted cell has to stand before it in the list, as migrateM4 does for each row.
            case CellChange::NumberFormat:
                book.SetNumberFormatLocal(c.value);
                break;
            }
        }
        // Replaces whatever selection an Active change has left, so that the sheet is saved with
        // the cell the patch names.
        book.SetActiveCell(p.activeRow, p.activeCol);
        book.SetEnableProtection(true);
    }
    book.SetAutoRecalc(true);
    // Minimal recalculation is switched off for this one Recalc and on again before the book is
    // written, whatever the workbook had set.
    book.SetMinimalRecalc(false);
    book.Recalc();
    book.SetMinimalRecalc(true);
    // Written beside the workbook and renamed over it.
    book.WriteWorkbook(workbookPath, SheetBook::kTypeVts);
    return true;
}

void MigrateDossier(DossierMigration migration, const QString& dossierFolder)
{
    // There is no default branch, so a compiler that warns of unhandled enumerators can point here
    // when a migration is added to the enum. An exception passes to the caller, which knows the
    // folder to name in the message.
    switch (migration) {
    case DossierMigration::None:
    case DossierMigration::M2:   // merges its insert pack over all dossiers at once
        return;
    case DossierMigration::M1:
        migrateM1(dossierFolder);
        return;
    case DossierMigration::M3:
        migrateM3(dossierFolder);
        return;
    case DossierMigration::M4:
        migrateM4(dossierFolder);
        return;
    case DossierMigration::M5:
        migrateM5(dossierFolder);
        return;
    case DossierMigration::M6:
        migrateM6(dossierFolder);
        return;
    case DossierMigration::M7:
        migrateM7(dossierFolder);
        return;
    }
}

// An empty result means that every dossier went through or that there was nothing to do. A failed
// dossier adds its folder and error to the list and does not hold up the ones after it.
QStringList MigrateDossiers(DossierMigration migration)
{
    if (migration == DossierMigration::None)
        return {};
    if (migration == DossierMigration::M2) {
        // Without its pack M2 has nothing to insert and counts as done.
        if (!QFileInfo::exists(AppPaths::path(QStringLiteral("Data\\ins_IIC61.dbf"))))
            return {};
        return ApplyTreeInsertPack(QStringLiteral("ins_IIC61.dbf")).errors;
    }
    QStringList folders;
    try {
        folders = MethodTwoDossierFolders();
    } catch (const std::exception& e) {
        return {QStringLiteral("A dossziék nyilvántartása nem olvasható: ") + errorText(e)};
    }
    QStringList errors;
    for (const QString& folder : folders) {
        try {
            MigrateDossier(migration, folder);
        } catch (const std::exception& e) {
            errors << dossierError(folder, errorText(e));
        }
    }
    return errors;
}

// packFound tells a missing pack, which leaves the errors empty, from a pack merged without
// errors. The pack and the register are both read before the first merge, so an unreadable one is
// reported once and no tree has been changed. From then on each dossier fails on its own.
InsertPackResult ApplyTreeInsertPack(const QString& name)
{
    InsertPackResult result;
    const QString pack = AppPaths::path(QStringLiteral("Data\\") + name.trimmed());
    if (!QFileInfo(pack).isFile())
        return result;
    result.packFound = true;
    QList<PackRow> rows;
    QStringList folders;
    try {
        rows = readInsertPack(pack);
        folders = MethodTwoDossierFolders();
    } catch (const std::exception& e) {
        result.errors << errorText(e);
        return result;
    }
    for (const QString& folder : folders) {
        try {
            mergeInsertPack(folder, rows);
        } catch (const std::exception& e) {
            result.errors << dossierError(folder, errorText(e));
        }
    }
    return result;
}

QString SampleClientName()
{
    return QStringLiteral("Halvorn Számítástechnikai Kft.");
}

// Resets the names only when the first stored row of partner.dbf has PA_AZON 00; an empty table or
// another first row is left alone. PA_HNEV2 is emptied along with it, so that no second line of an
// earlier name remains behind the restored one.
void RestoreSampleClientName()
{
    DbfTable* p = dm->tblPartnerKeres;
    Tdm::OpenTable(p, QStringLiteral("Data\\partner.dbf"));
    try {
        p->first();
        if (!p->eof() && field(*p, "PA_AZON") == QLatin1String("00")) {
            p->edit();
            set(*p, "PA_HNEV1", SampleClientName());
            set(*p, "PA_HNEV2", QString());
            set(*p, "PA_RNEV", SampleClientName());
            p->post();
        }
    } catch (...) {
        closeQuietly(p);
        throw;
    }
    closeQuietly(p);
}

// Can be run over the same dossiers repeatedly: rows are found by their old caption, and none of
// the new captions is itself an old one, so a second run changes nothing. A new entry in the list
// has to keep to that.
QStringList ApplyEveryStartTreeCaptions()
{
    struct Rename
    {
        // An empty shortRef leaves SHORT as it is; of the entries below, the last one alone sets
        // it.
        QString from, to, name, shortRef;
    };
    static const QList<Rename> renames = {
        {QStringLiteral("II/B3.1.3 Csalással összefüggő1...fejlesztés alatt"),
         QStringLiteral("II/B3.1.3 Könyvvizsgálói interjú a gazdálkodó egység irányítással "
                        "megbízott személlyel és annak nyilatkozatai"),
         QStringLiteral("II.B3.1.3.doc"), QString()},
        {QStringLiteral("II/B3.1.4 Csalással összefüggő2...fejlesztés alatt"),
         QStringLiteral("II/B3.1.4 Könyvvizsgálói interjú a gazdálkodó egység munkatársával"),
         QStringLiteral("II.B3.1.4.doc"), QString()},
        {QStringLiteral("II/B3.1.5 Csalással összefüggő3...fejlesztés alatt"),
         QStringLiteral("II/B3.1.5 Könyvvizsgálói interjú a gazdálkodó egység belső "
                        "auditorával"),
         QStringLiteral("II.B3.1.5.doc"), QStringLiteral("II/B3.1.5")},
    };
    QStringList folders;
    try {
        folders = MethodTwoDossierFolders();
    } catch (const std::exception& e) {
        return {QStringLiteral("A dossziék nyilvántartása nem olvasható: ") + errorText(e)};
    }
    QStringList errors;
    for (const QString& folder : folders) {
        try {
            editTree(folder, [](DbfTable& t) {
                const QString caption = field(t, "TEXT");
                for (const Rename& r : renames) {
                    if (caption != r.from)
                        continue;
                    if (!r.shortRef.isEmpty())
                        set(t, "SHORT", r.shortRef);
                    set(t, "TEXT", r.to);
                    set(t, "NAME", r.name);
                    set(t, "PAGEORIENT", QStringLiteral("A"));
                    return true;
                }
                return false;
            });
        } catch (const std::exception& e) {
            errors << dossierError(folder, errorText(e));
        }
    }
    return errors;
}

// Converts the dossiers once and records that in the first character of PROGRESS. It stops at the
// first dossier that cannot be converted and returns false without setting the flag, so the next
// call begins again at the first folder. Dossiers finished earlier then yield an empty plan, as
// their attachment IDs no longer end in 00, and are merely re-sorted.
bool AttachmentNodeSync()
{
    const QString progress = AppPaths::path(QStringLiteral("Data\\progress.dbf"));
    if (!QFileInfo::exists(progress))
        return false;
    DbfTable* p = dm->tblProgress;
    QString value;
    try {
        Tdm::OpenTable(p, progress);
        p->first();
        if (!p->eof())
            value = p->fieldByName(QStringLiteral("PROGRESS")).asString();
        // Closed while the dossiers are worked on and opened again below to record the result. An
        // empty table leaves value empty, which counts as not yet converted.
        closeQuietly(p);
    } catch (const std::exception& e) {
        closeQuietly(p);
        Dialogs::error(QStringLiteral("A(z) progress.dbf nem olvasható: ") + errorText(e));
        return false;
    }

    // With the flag already set no dossier is touched, yet the row is still written below and the
    // result is true.
    if (!value.startsWith(QLatin1Char('1'))) {
        QStringList folders;
        try {
            DbfTable* s = dm->tblSave;
            Tdm::OpenTable(s, QStringLiteral("Data\\save.dbf"));
            try {
                // Rows of every MODSZER are taken here, so MethodTwoDossierFolders cannot stand in
                // for this loop.
                for (s->first(); !s->eof(); s->next()) {
                    const QString folder = AppPaths::path(
                        QStringLiteral("Data\\Save\\") + field(*s, "ID") + '_' +
                        field(*s, "TOL") + '_' + field(*s, "IG") + '_' + field(*s, "MODSZER"));
                    if (QFileInfo(folder).isDir())
                        folders << folder;
                }
            } catch (...) {
                closeQuietly(s);
                throw;
            }
            closeQuietly(s);
        } catch (const std::exception& e) {
            Dialogs::error(QStringLiteral("A dossziék nyilvántartása nem olvasható: ") + errorText(e));
            return false;
        }
        for (const QString& folder : folders) {
            try {
                SyncPlan plan;
                // The plan is complete before anything is written, so a refusal leaves this
                // dossier unchanged; the dossiers before it have been converted by then.
                if (!planSync(folder, plan)) {
                    Dialogs::message(MainTitle, kAttachmentSyncError, Dialogs::Icon::None);
                    return false;
                }
                applySync(folder, plan);
            } catch (const std::exception& e) {
                Dialogs::error(kAttachmentSyncError + QStringLiteral("\r\n\r\n") +
                               dossierError(folder, errorText(e)));
                return false;
            }
        }
    }

    try {
        Tdm::OpenTable(p, progress);
        p->first();
        if (p->eof()) {
            p->append();
            set(*p, "PROGRESS", QStringLiteral("1"));
        } else {
            // Just the first character is replaced and the rest is put back as it was read: 0110
            // becomes 1110.
            p->edit();
            set(*p, "PROGRESS", QStringLiteral("1") + value.mid(1));
        }
        p->post();
        closeQuietly(p);
    } catch (const std::exception& e) {
        closeQuietly(p);
        Dialogs::error(QStringLiteral("A(z) progress.dbf nem írható: ") + errorText(e));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the server

QString UpdatePackageMarker(const QString& name)
{
    // The marker is the package archive itself, kept in Data under its own name. Deleting it makes
    // the package be fetched and unpacked again.
    return AppPaths::path(QStringLiteral("Data\\") + name);
}

namespace {
// Lies in the same folder as the marker, so that CommitUpdatePackage can finish with a plain
// rename. The suffix keeps a download that is unfinished or not yet committed from being taken for
// the marker.
QString downloadName(const QString& name)
{
    return dataFolder() + QStringLiteral("/") + name + QStringLiteral(".letoltes");
}
} // namespace

// After Unpacked the download is still waiting, and the caller has to end with CommitUpdatePackage
// or DiscardUpdatePackage. If the program dies before that, the marker is absent and the next run
// fetches and unpacks the package again, so whatever is done in between must bear repeating.
PackageFetchResult ApplyUpdatePackage(FtpClient& ftp, const QString& serverFolder,
                                      const QString& name)
{
    // The folder is changed before the marker is looked for, so a successful change leaves the
    // connection in serverFolder even when the package is already applied.
    ftp.changeRemoteDir(QStringLiteral("/"));
    const bool inFolder = ftp.changeRemoteDir(serverFolder);
    if (QFileInfo::exists(UpdatePackageMarker(name)))
        return {PackageFetch::AlreadyApplied, {}};
    // Not connected, or the package is not published: nothing to fetch this time.
    if (!inFolder || !ftp.isConnected() || ftp.remoteSize(name) < 0)
        return {PackageFetch::NotOnServer, {}};
    const QString temp = downloadName(name);
    // Removes what an earlier run may have left, so that the file unpacked below comes from this
    // download.
    QFile::remove(temp);
    if (!ftp.download(name, temp)) {
        const QString why = ftp.lastError();
        QFile::remove(temp);
        return {PackageFetch::Failed,
                QStringLiteral("A(z) %1 frissítőcsomag letöltése nem sikerült (%2).").arg(name, why)};
    }
    const QString unpacked = UnpackOverFolder(temp, dataFolder());
    if (!unpacked.isEmpty()) {
        QFile::remove(temp);
        return {PackageFetch::Failed,
                QStringLiteral("A(z) %1 frissítőcsomag nem bontható ki: %2").arg(name, unpacked)};
    }
    return {PackageFetch::Unpacked, {}};
}

// To be called once everything belonging to the package is done, since ApplyUpdatePackage skips it
// from then on. False means that the rename failed and that this call has not marked the package
// as applied.
bool CommitUpdatePackage(const QString& name)
{
    const QString temp = downloadName(name);
    const QString marker = dataFolder() + QStringLiteral("/") + name;
    return std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(marker).constData()) == 0;
}

// Files already unpacked into Data stay there; without a marker the package is taken again at the
// next check.
void DiscardUpdatePackage(const QString& name)
{
    QFile::remove(downloadName(name));
}

// True means that a new copy was downloaded. False covers a local file that is recent enough as
// well as a lost connection, an unknown server time and a failed download, so it cannot serve as
// an error sign. The remote name is looked up in the connection's current folder.
bool RefreshServerFile(FtpClient& ftp, const QString& remoteName, const QString& localRelative)
{
    if (!ftp.isConnected())
        return false;
    const QString local = AppPaths::path(localRelative);
    const QFileInfo info(local);
    // A missing local file is downloaded without asking for the server's time; an existing one is
    // kept when that time cannot be learned.
    if (info.exists()) {
        const QDateTime server = ftp.remoteTime(remoteName);
        if (!server.isValid())
            return false;
        // The server tells whole seconds: a local file of the same second is not older.
        if (info.lastModified().toUTC().toSecsSinceEpoch() >= server.toUTC().toSecsSinceEpoch())
            return false;
    }
    QDir().mkpath(info.absolutePath());
    return ftp.download(remoteName, local);
}

// A test package lying in Data takes precedence, and the connection is then not used. Otherwise
// dorva.7z is downloaded at each call, with no marker or time compared, and unpacked over Data. An
// unreachable server or an unpublished package gives an empty string, just as success does.
QString ApplyOutsideToolPackage(FtpClient& ftp)
{
    const QString testPackage = AppPaths::path(QStringLiteral("Data\\dorva_teszt.7z"));
    if (QFileInfo::exists(testPackage)) {
        const QString e = UnpackOverFolder(testPackage, dataFolder());
        return e.isEmpty() ? QString()
                           : QStringLiteral("A(z) dorva_teszt.7z nem bontható ki: ") + e;
    }
    ftp.changeRemoteDir(QStringLiteral("/"));
    if (!ftp.changeRemoteDir(ServiceHelpFolder()) || !ftp.isConnected() ||
        ftp.remoteSize(QStringLiteral("dorva.7z")) < 0)
        return {};
    const QString local = AppPaths::path(QStringLiteral("Data\\dorva.7z"));
    if (!ftp.download(QStringLiteral("dorva.7z"), local))
        return QStringLiteral("A(z) dorva.7z letöltése nem sikerült (%1).").arg(ftp.lastError());
    const QString e = UnpackOverFolder(local, dataFolder());
    return e.isEmpty() ? QString() : QStringLiteral("A(z) dorva.7z nem bontható ki: ") + e;
}

// Brings the earlier edition's folder over by packing it and unpacking the archive into the new
// place, so that the files arrive through the same staging and file set as a package. An empty
// result stands for success and for nothing to carry over alike.
QString CarryOverPreviousToolData()
{
    const QString previous = EarlierEditionDataFolder(25);
    if (previous == QLatin1String("-"))
        return {};
    // The parts are joined without a separator, so previous has to end with one.
    const QString oldFolder = AppPaths::resolveCase(previous + QStringLiteral("XML/Dorva/KESTRO"));
    const QString newFolder = AppPaths::path(QStringLiteral("Data\\XML\\Dorva\\KESTRO"));
    // Anything already standing at the new place ends the carry-over, so that data gathered there
    // is not overwritten with the older files.
    if (!QFileInfo(oldFolder).isDir() || QFileInfo::exists(newFolder))
        return {};
    const QString archive = AppPaths::path(QStringLiteral("Data\\dorva_kestro_2021.7z"));
    const ArchiveResult packed = Pack7zArchive(archive, oldFolder, FixedArchivePassword);
    // The packer's result alone is not enough: the archive must also be there before it is
    // unpacked.
    if (!packed.ok() || !QFileInfo::exists(archive))
        return QStringLiteral("Az előző évi elemző adatok nem csomagolhatók be: ") + packed.text;
    const QString e = UnpackOverFolder(archive, newFolder);
    return e.isEmpty() ? QString()
                       : QStringLiteral("Az előző évi elemző adatok nem bonthatók ki: ") + e;
}

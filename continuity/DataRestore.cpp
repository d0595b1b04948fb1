#include "continuity/DataRestore.h"
#include "continuity/RunLeftovers.h"

#include "core/AppPaths.h"
#include "core/Formats.h"
#include "core/TableLayouts.h"
#include "ledger/ControllerFiles.h"
#include "ledger/LedgerImport.h"
#include "ledger/LedgerTables.h"
#include "platform/archive/ArchiveListing.h"
#include "platform/archive/SevenZip.h"
#include "platform/archive/SevenZipErrors.h"
#include "platform/dbf/RowUndo.h"
#include "platform/dbf/TableImage.h"
#include "platform/dbf/TableCheck.h"
#include "platform/files/FileSet.h"
#include "platform/files/FreeSpace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void (*g_stageHook)(int) = nullptr;

void stage(int n)
{
    if (g_stageHook)
        g_stageHook(n);
}

const QString kHead = QStringLiteral("Az adatok helyreállítása a kiválasztott archivumból nem sikerült !!!\r\n\r\n");
const QString kNoSpace = kHead + QStringLiteral("Elképzelhető, hogy nincs elég hely az archivum visszatöltéséhez...");
const QString kWrongPassword =
    kHead + QStringLiteral("Az archivum jelszava nem egyezik: nem ennek a programnak a biztonsági mentése, "
                           "vagy más jelszóval készült. A jelenlegi adatok érintetlenek maradtak...");
const QString kDamaged = kHead + QStringLiteral("Az archivum sérült, vagy nem biztonsági mentés. "
                                                "A jelenlegi adatok érintetlenek maradtak...");
const QString kUnsafe = kHead + QStringLiteral("Az archivum nem biztonságos elemet tartalmaz (%1): az adatkönyvtáron "
                                               "kívülre mutató nevet vagy hivatkozást. A jelenlegi adatok "
                                               "érintetlenek maradtak...");
const QString kDamagedTable = kHead + QStringLiteral("Az archivumban a(z) %1 tábla sérült vagy hiányos (%2). "
                                                     "A jelenlegi adatok érintetlenek maradtak...");
const QString kOther = kHead + QStringLiteral("%1\r\n\r\nA jelenlegi adatok érintetlenek maradtak...");
const QString kNotABackup = QStringLiteral(
    "A kiválasztott archivum nem az adatkönyvtár biztonsági mentése (hiányzik belőle a "
    "work.dbf, a save.dbf vagy a ceg.dbf), ezért az adatok nem állíthatók vissza belőle...");
const QString kDone = QStringLiteral("Az adatok archiválásból történő, visszaállítása sikeresen befejezödött...");
const QString kSettingsFile = QStringLiteral("kestro26.ini");
const QStringList kTables = {QStringLiteral("work.dbf"), QStringLiteral("save.dbf"), QStringLiteral("ceg.dbf")};

QString dataFolder()
{
    return QDir::cleanPath(AppPaths::path(QStringLiteral("Data")));
}

QString programFolder()
{
    return QFileInfo(dataFolder()).absolutePath();
}

// The three tables of a data folder lie at its root (any spelling of their names).
bool hasItsTables(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    const QStringList names = QDir(folder).entryList(QDir::Files);
    for (const QString& table : kTables) {
        bool found = false;
        for (const QString& n : names)
            found = found || n.compare(table, Qt::CaseInsensitive) == 0;
        if (!found)
            return false;
    }
    return true;
}

// A table of a restored data folder whose layout the program knows: its path relative
// to the folder, the fields it must have (the whole layout the program creates it with,
// or what the program reads of it) and, for the keyed controller tables, the catalogue.
struct KnownTable
{
    QString relative;
    QList<FieldDef> fields;
    QString index;
    QList<IndexDef> tags;
};

// The entries of `folder` of that kind, by lower-case name (names are matched ignoring
// case, as the program looks them up).
QHash<QString, QString> entriesByName(const QString& folder, QDir::Filters kind)
{
    QHash<QString, QString> out;
    if (folder.isEmpty())
        return out;
    for (const QString& n : QDir(folder).entryList(kind | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
        out.insert(n.toLower(), n);
    return out;
}

QString childFolder(const QString& folder, const QString& name)
{
    const QString found = entriesByName(folder, QDir::Dirs).value(name.toLower());
    return found.isEmpty() ? QString() : folder + QLatin1Char('/') + found;
}

// Every table of the data folder `root` whose layout the program knows, found ignoring
// case: the settings and master tables at its root (work, save and ceg first), the
// controller's working tables, the ledger analysis's tables, the chamber report's
// tables, and the tables of each dossier and of each method template.
QList<KnownTable> knownTables(const QString& root)
{
    QList<KnownTable> out;
    const auto add = [&out](const QString& folder, const QString& prefix, const QString& name,
                            const QList<FieldDef>& fields, const QString& index = {},
                            const QList<IndexDef>& tags = {}) {
        const QHash<QString, QString> files = entriesByName(folder, QDir::Files);
        const QString found = files.value(name.toLower());
        if (found.isEmpty() || fields.isEmpty())
            return;
        const QString foundIndex = index.isEmpty() ? QString() : files.value(index.toLower());
        out << KnownTable{prefix + found, fields, foundIndex.isEmpty() ? QString() : prefix + foundIndex,
                          foundIndex.isEmpty() ? QList<IndexDef>() : tags};
    };

    // ("zaro.dbf" is not among them: the yearly opening makes it anew before it reads it)
    for (const char* name : {"work", "save", "ceg", "partner", "modszer", "status", "tablafel"})
        add(root, {}, QLatin1String(name) + QStringLiteral(".dbf"), TableLayouts::byName(QLatin1String(name)));
    // An older installation's "progress.dbf" (and the one start-up downloads) has a
    // narrower folder field, which the backup widens itself: any width serves there.
    QList<FieldDef> progress = TableLayouts::progress();
    for (FieldDef& f : progress)
        if (f.name == QLatin1String("ARCH_UT"))
            f.length = 1;
    add(root, {}, QStringLiteral("progress.dbf"), progress);
    for (const ControllerFiles::MemberLayout& l : ControllerFiles::MemberLayouts())
        add(root, {}, l.table, l.fields, l.index, l.tags);
    // the ledger analysis's tables under "Data" ("lista.dbf" lies in the program folder)
    const QString dataPrefix = QStringLiteral("Data\\");
    for (const LedgerTables::Table& t : LedgerTables::catalogue()) {
        if (!t.path.startsWith(dataPrefix, Qt::CaseInsensitive))
            continue;
        QStringList parts = t.path.mid(dataPrefix.size()).split(QLatin1Char('\\'));
        const QString name = parts.takeLast();
        QString folder = root;
        QString prefix;
        for (const QString& part : parts) {
            folder = childFolder(folder, part);
            if (folder.isEmpty())
                break;
            prefix += QFileInfo(folder).fileName() + QLatin1Char('/');
        }
        if (!folder.isEmpty())
            add(folder, prefix, name, t.fields);
    }
    if (const QString stat = childFolder(root, QStringLiteral("xmlstat")); !stat.isEmpty()) {
        const QString prefix = QFileInfo(stat).fileName() + QLatin1Char('/');
        QStringList names = {QStringLiteral("xmlstat"), QStringLiteral("xmlstat15"), QStringLiteral("xmlstat16")};
        names += TableLayouts::xmlStatCodeTables();
        for (const QString& n : names)
            add(stat, prefix, n + QStringLiteral(".dbf"), TableLayouts::byName(n));
    }
    // the dossiers (Save\<dossier>) and the method templates (Orig\<letter>)
    for (const QString& parent : {QStringLiteral("Save"), QStringLiteral("Orig")}) {
        const QString folder = childFolder(root, parent);
        if (folder.isEmpty())
            continue;
        for (const QString& sub : QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
            const QString prefix = QFileInfo(folder).fileName() + QLatin1Char('/') + sub + QLatin1Char('/');
            add(folder + QLatin1Char('/') + sub, prefix, QStringLiteral("tree.dbf"), TableLayouts::tree());
            add(folder + QLatin1Char('/') + sub, prefix, QStringLiteral("kapcsol.dbf"), TableLayouts::kapcsol());
        }
    }
    return out;
}

// The first table of the restored folder that the program could not use as it reads
// it ("member", "what is wrong"); empty names when all serve.
QPair<QString, QString> damagedTable(const QString& folder)
{
    for (const KnownTable& t : knownTables(folder)) {
        const QString table = folder + QLatin1Char('/') + t.relative;
        QString problem = TableCheck::problem(table, t.fields);
        if (!problem.isEmpty())
            return {t.relative, problem};
        if (t.index.isEmpty())
            continue;
        problem = TableCheck::problem(table, {}, folder + QLatin1Char('/') + t.index, t.tags);
        if (!problem.isEmpty())
            return {t.index, problem};
    }
    return {};
}

bool listsItsTables(const std::vector<ArchiveMember>& members)
{
    for (const QString& table : kTables) {
        bool found = false;
        for (const ArchiveMember& m : members)
            found = found || (!m.isFolder && m.path.compare(table, Qt::CaseInsensitive) == 0);
        if (!found)
            return false;
    }
    return true;
}

DataRestoreOutcome failedBy(const SevenZip& zip)
{
    switch (zip.errCode()) {
    case SevenZipError::DiskFull: return {false, kNoSpace, zip.errDetail()};
    case SevenZipError::InvalidPassword: return {false, kWrongPassword, zip.errDetail()};
    case SevenZipError::DamagedArchive: return {false, kDamaged, zip.errDetail()};
    case SevenZipError::UnsafeMember: return {false, kUnsafe.arg(zip.errDetail()), {}};
    default: return {false, kOther.arg(zip.errText()), zip.errDetail()};
    }
}

// The restored data folder keeps this installation's settings (role, server account,
// login password): the running installation's file replaces the restored one, and a
// restored file is removed when this installation had none.
bool keepInstallationSettings(const QString& previous, const QString& restored)
{
    const QString own = AppPaths::resolveCase(previous + QLatin1Char('/') + kSettingsFile);
    const QString incoming = AppPaths::resolveCase(restored + QLatin1Char('/') + kSettingsFile);
    if (QFileInfo::exists(incoming) && !QFile::remove(incoming))
        return false;
    if (!QFileInfo::exists(own))
        return true;
    return QFile::copy(own, restored + QLatin1Char('/') + QFileInfo(own).fileName());
}

QString nativeName(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

QString RestoreStagingFolder()
{
    return programFolder() + QStringLiteral("/.kestro-restore-Data");
}

void SetRestoreStageHookForTests(void (*hook)(int))
{
    g_stageHook = hook;
}

DataRestoreOutcome RestoreDataFolder(SevenZip& zip, const std::function<void()>& closeTables)
{
    // What the archive holds is judged before anything moves.
    std::vector<ArchiveMember> members;
    if (!zip.listMembers(members))
        return failedBy(zip);
    for (const ArchiveMember& m : members)
        if (m.isLink || !isSafeMemberPath(m.path))
            return {false, kUnsafe.arg(m.path), {}};
    if (!listsItsTables(members))
        return {false, kNotABackup, {}};
    // The staging folder lies beside "Data": the whole backup must fit there, and it is
    // told before the tables close.
    const qint64 needed = declaredSize(members);
    const qint64 room = FreeSpace::available(programFolder());
    if (room >= 0 && needed > room)
        return {false, kNoSpace, SevenZipError::noRoomDetail(needed, room)};

    const QString data = dataFolder();
    const QString staging = RestoreStagingFolder();
    FileSet set(programFolder(), QStringLiteral("data"));
    try {
        if (closeTables)
            closeTables();
        set.lock(); // settles what a killed restore left, so its staging folder is ours now
        if (QFileInfo::exists(staging) && !QDir(staging).removeRecursively())
            return {false, kOther.arg(QStringLiteral("A(z) %1 mappa nem törölhető.").arg(nativeName(staging))), {}};

        // the work folder of the unpacking exists in the staging folder from here on
        QObject::connect(&zip, &SevenZip::OnPreProgress, &zip, [] { stage(1); }, Qt::SingleShotConnection);
        zip.ExtrBaseDir = staging;
        zip.ExtractOptions = SevenZip::ExtractOverwrite;
        if (!zip.extract() || zip.errCode() != 0) {
            const DataRestoreOutcome out = failedBy(zip);
            QDir(staging).removeRecursively();
            return out;
        }
        if (!hasItsTables(staging)) {
            QDir(staging).removeRecursively();
            return {false, kNotABackup, {}};
        }
        if (const auto [table, problem] = damagedTable(staging); !table.isEmpty()) {
            QDir(staging).removeRecursively();
            return {false, kDamagedTable.arg(table, problem), {}};
        }
        if (!keepInstallationSettings(data, staging)) {
            QDir(staging).removeRecursively();
            return {false, kOther.arg(QStringLiteral("A telepítés beállításai (%1) nem vihetők át.").arg(kSettingsFile)),
                    {}};
        }
        stage(2);

        // A "Data_S" left by an interrupted restore of the earlier kind may be the only
        // good copy: it is put aside, never deleted.
        const QString saved = programFolder() + QStringLiteral("/Data_S");
        if (QFileInfo::exists(saved)) {
            const QString aside = programFolder() + QStringLiteral("/Data_S_") + Formats::FileStamp(Formats::now());
            if (!QDir().rename(saved, aside)) {
                QDir(staging).removeRecursively();
                return {false, kOther.arg(QStringLiteral("A(z) %1 mappa nem nevezhető át.").arg(nativeName(saved))), {}};
            }
        }
        set.replace(staging, data, saved);
        set.commit();
    } catch (const FileSetError& e) {
        // before the journal was complete the old "Data" is back in its place
        if (QFileInfo::exists(staging) && QFileInfo::exists(data))
            QDir(staging).removeRecursively();
        return {false, kOther.arg(e.message()), {}};
    }
    return {true, kDone, {}};
}

QStringList SettleDataFolders()
{
    QStringList said;
    const QString program = programFolder();
    const QString data = dataFolder();
    said += FileSet::settle(program);

    // "Data" without its tables beside a "Data_S" that has them: a restore of the
    // earlier kind was killed while it unpacked. The incomplete folder is kept aside.
    const QString saved = program + QStringLiteral("/Data_S");
    if (!hasItsTables(data) && hasItsTables(saved)) {
        bool ok = true;
        QString kept;
        if (QFileInfo::exists(data)) {
            kept = program + QStringLiteral("/Data_hianyos_") + Formats::FileStamp(Formats::now());
            ok = QDir().rename(data, kept);
        }
        ok = ok && QDir().rename(saved, data);
        if (ok)
            said << QStringLiteral("Az adatkönyvtár (%1) egy félbeszakadt visszatöltés miatt hiányos volt: "
                                   "a korábbi adatok (%2) kerültek vissza a helyére.%3")
                        .arg(nativeName(data), nativeName(saved),
                             kept.isEmpty() ? QString()
                                            : QStringLiteral(" A hiányos mappa itt maradt: %1.").arg(nativeName(kept)));
        else
            said << QStringLiteral("Az adatkönyvtár (%1) hiányos, és a korábbi adatok (%2) nem tehetők vissza a helyére.")
                        .arg(nativeName(data), nativeName(saved));
    }
    said += FileSet::settle(data);

    // Work folders no journal needs any more: a restore's staging folder, the import's
    // staging folder, the archive component's hidden folders. A run still alive holds
    // its set's lock (or its folder's) and keeps them.
    try {
        FileSet restoreSet(program, QStringLiteral("data"));
        restoreSet.lock();
        QDir(RestoreStagingFolder()).removeRecursively();
    } catch (const FileSetError&) {
    }
    if (QFileInfo(data).isDir()) {
        try {
            FileSet ledgerSet(data, QStringLiteral("ledger"));
            ledgerSet.lock();
            QDir(data + QLatin1Char('/') + LedgerImport::stagingFolder()).removeRecursively();
        } catch (const FileSetError&) {
        }
        SevenZip::removeLeftWorkFolders(data);
    }
    SevenZip::removeLeftWorkFolders(program);
    said += RemoveRunLeftovers();

    // Rows that a killed writer left half written are put back now, not at the table's
    // next open: a backup made before that open would keep the torn row.
    if (QFileInfo(data).isDir()) {
        said += RowUndo::replayLeftOverUnder(data);
        // likewise a table switch killed halfway, whose new files wait beside the table
        said += TableImage::recoverSwitchesUnder(data);
    }
    return said;
}

#include "continuity/DataRestore.h"
#include "continuity/RunLeftovers.h"

#include "core/AppPaths.h"
#include "core/Formats.h"
#include "core/KnownTables.h"
#include "ledger/LedgerImport.h"
#include "platform/archive/ArchiveListing.h"
#include "platform/archive/SevenZip.h"
#include "platform/archive/SevenZipErrors.h"
#include "platform/files/FileSet.h"
#include "platform/files/FreeSpace.h"
#include "platform/files/NoFollow.h"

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
const QString kMissingTable = kHead + QStringLiteral("Az archivumból hiányzik a(z) %1 tábla, amely nélkül a program "
                                                     "nem indul el. A jelenlegi adatok érintetlenek maradtak...");
const QString kNotATable = kHead + QStringLiteral("Az archivumban a(z) %1 tábla helyén nem fájl, hanem mappa vagy más "
                                                  "elem áll. A jelenlegi adatok érintetlenek maradtak...");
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

// The data folder as it really is: "Data" itself, or where "Data" leads when the
// installation keeps its data elsewhere through a link (another disk). A restore swaps
// that folder, so that "Data" stays the same link.
QString realDataFolder()
{
    const QString data = dataFolder();
    if (!IsLinkItself(data))
        return data;
    const QString real = QFileInfo(data).canonicalFilePath();
    // a link that leads nowhere now: the restore makes the folder it names
    return real.isEmpty() ? QDir::cleanPath(QFileInfo(data).symLinkTarget()) : real;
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

QString DataSetFolder()
{
    return QFileInfo(realDataFolder()).absolutePath();
}

QString RestoreStagingFolder()
{
    return DataSetFolder() + QStringLiteral("/.kestro-restore-Data");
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
    // The restored folder must start: every table start-up needs, each a plain file.
    if (const QString table = KnownTables::firstNotAFileListed(members); !table.isEmpty())
        return {false, kNotATable.arg(table), {}};
    if (const QString table = KnownTables::firstMissingAtStartListed(members); !table.isEmpty())
        return {false, kMissingTable.arg(table), {}};
    // The staging folder, the old data folder's aside and the set's journal lie beside
    // where the data folder really is (one file system, so the swap is a rename): the
    // whole backup must fit there, and it is told before the tables close.
    const QString home = DataSetFolder();
    const qint64 needed = declaredSize(members);
    const qint64 room = FreeSpace::available(home);
    if (room >= 0 && needed > room)
        return {false, kNoSpace, SevenZipError::noRoomDetail(needed, room)};

    const QString data = dataFolder();
    const QString target = realDataFolder();
    const QString staging = RestoreStagingFolder();
    FileSet set(home, QStringLiteral("data"));
    try {
        if (closeTables)
            closeTables();
        set.lock(); // settles what a killed restore left, so its staging folder is ours now
        if (!RemoveEntryNoFollow(staging))
            return {false, kOther.arg(QStringLiteral("A(z) %1 mappa nem törölhető.").arg(nativeName(staging))), {}};

        // the work folder of the unpacking exists in the staging folder from here on
        QObject::connect(&zip, &SevenZip::OnPreProgress, &zip, [] { stage(1); }, Qt::SingleShotConnection);
        zip.ExtrBaseDir = staging;
        zip.ExtractOptions = SevenZip::ExtractOverwrite;
        if (!zip.extract() || zip.errCode() != 0) {
            const DataRestoreOutcome out = failedBy(zip);
            RemoveEntryNoFollow(staging);
            return out;
        }
        if (!hasItsTables(staging)) {
            RemoveEntryNoFollow(staging);
            return {false, kNotABackup, {}};
        }
        if (const QString table = KnownTables::firstNotAFile(staging); !table.isEmpty()) {
            RemoveEntryNoFollow(staging);
            return {false, kNotATable.arg(table), {}};
        }
        if (const QString table = KnownTables::firstMissingAtStart(staging); !table.isEmpty()) {
            RemoveEntryNoFollow(staging);
            return {false, kMissingTable.arg(table), {}};
        }
        if (const auto [table, problem] = KnownTables::firstDamaged(staging); !table.isEmpty()) {
            RemoveEntryNoFollow(staging);
            return {false, kDamagedTable.arg(table, problem), {}};
        }
        if (!keepInstallationSettings(data, staging)) {
            RemoveEntryNoFollow(staging);
            return {false, kOther.arg(QStringLiteral("A telepítés beállításai (%1) nem vihetők át.").arg(kSettingsFile)),
                    {}};
        }
        stage(2);

        // A "Data_S" left by an interrupted restore of the earlier kind may be the only
        // good copy: it is put aside, never deleted.
        const QString saved = home + QStringLiteral("/Data_S");
        if (QFileInfo::exists(saved) || IsLinkItself(saved)) {
            const QString aside = home + QStringLiteral("/Data_S_") + Formats::FileStamp(Formats::now());
            if (!QDir().rename(saved, aside)) {
                RemoveEntryNoFollow(staging);
                return {false, kOther.arg(QStringLiteral("A(z) %1 mappa nem nevezhető át.").arg(nativeName(saved))), {}};
            }
        }
        set.replace(staging, target, saved);
        set.commit();
    } catch (const FileSetError& e) {
        // before the journal was complete the old "Data" is back in its place
        if (QFileInfo::exists(staging) && QFileInfo::exists(target))
            RemoveEntryNoFollow(staging);
        return {false, kOther.arg(e.message()), {}};
    }
    return {true, kDone, {}};
}

QStringList SettleDataFolders()
{
    QStringList said;
    const QString program = programFolder();
    const QString data = dataFolder();
    // beside where a "Data" link leads, when it is one: the restore's set lives there
    const QString home = DataSetFolder(), real = realDataFolder();
    said += FileSet::settle(program);
    if (home != program)
        said += FileSet::settle(home);

    // "Data" without its tables beside a "Data_S" that has them: a restore of the
    // earlier kind was killed while it unpacked. The incomplete folder is kept aside.
    const QString saved = home + QStringLiteral("/Data_S");
    if (!hasItsTables(data) && hasItsTables(saved)) {
        bool ok = true;
        QString kept;
        if (QFileInfo::exists(real)) {
            kept = home + QStringLiteral("/Data_hianyos_") + Formats::FileStamp(Formats::now());
            ok = QDir().rename(real, kept);
        }
        ok = ok && QDir().rename(saved, real);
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
    // its set's lock (or its folder's) and keeps them. A link under a staging folder's
    // name goes as a link: what it leads to is the user's.
    try {
        FileSet restoreSet(home, QStringLiteral("data"));
        restoreSet.lock();
        RemoveEntryNoFollow(RestoreStagingFolder());
    } catch (const FileSetError&) {
    }
    if (QFileInfo(data).isDir()) {
        try {
            FileSet ledgerSet(data, QStringLiteral("ledger"));
            ledgerSet.lock();
            RemoveEntryNoFollow(data + QLatin1Char('/') + LedgerImport::stagingFolder());
        } catch (const FileSetError&) {
        }
    }
    SevenZip::removeLeftWorkFolders(program);
    // One walk over "Data" for the rest: the journals of its folders, the work of dead
    // runs, and the rows and table switches killed writers left halfway, put right now
    // and not at the table's next open, since a backup made before that open would keep
    // the torn row or the half switch.
    said += SettleDataTree();
    return said;
}

/*
 * Names, fills, checks and takes in the 7z archives that carry one dossier between machines. The
 * 21-character dossier key ties the parts together: it opens the archive's name, names the folder
 * under "Save" that members may lie in, and gives the register rebuild its field values. An import
 * locks its file set, unpacks into a work folder inside "Data", compares the result with the
 * listing, pairs each entry with its place and commits them all as one set. ImportIntoData does
 * not call RefusedMember; it only holds the unpacked files against the listing it is given.
 */
#include "TransferArchive.h"

#include "core/AppPaths.h"
#include "core/Formats.h"
#include "core/KnownTables.h"
#include "core/SharedRoutines.h"
#include "platform/archive/SevenZip.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfTable.h"
#include "platform/files/FileSet.h"
#include "platform/files/RunLock.h"
#include "platform/files/SystemError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace TransferArchive {

namespace {

// Compares with '0' to '9' because QChar::isDigit also accepts the digits of other scripts, which
// must not get into a code or a month.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// False for an empty text, so a missing part never counts as a number.
bool allDigits(QStringView s)
{
    for (QChar c : s)
        if (!isAsciiDigit(c))
            return false;
    return !s.isEmpty();
}

// Two characters that can stand in a file name and name a client: no separator, no
// blank (the code is two characters after trimming), no control character.
bool isClientCode(QStringView s)
{
    if (s.size() != 2)
        return false;
    for (QChar c : s)
        if (c.unicode() < 32 || c.unicode() == 127 || c == QLatin1Char('/') ||
            c == QLatin1Char('\\') || c.isSpace())
            return false;
    return true;
}

// "yyyy.mm" with a real month.
bool isMonth(QStringView s)
{
    if (s.size() != 7 || s[4] != QLatin1Char('.') || !allDigits(s.left(4)) ||
        !allDigits(s.mid(5, 2)))
        return false;
    const int month = s.mid(5, 2).toInt();
    return month >= 1 && month <= 12;
}

// "01" to "06" only; "00", "07" and "11" fail.
bool isMethodCode(QStringView s)
{
    return s.size() == 2 && s[0] == QLatin1Char('0') && s[1] >= QLatin1Char('1') &&
           s[1] <= QLatin1Char('6');
}

// "_yyyy.mm.dd_hh.nn" with a real date and time.
bool isStamp(QStringView s)
{
    if (s.size() != 17 || s[0] != QLatin1Char('_') || s[11] != QLatin1Char('_') ||
        s[14] != QLatin1Char('.'))
        return false;
    // QDate turns down days that do not exist, such as 2023.02.30; the digit checks after it hold
    // every part to plain ASCII digits.
    const QDate date = QDate::fromString(s.mid(1, 10).toString(), QStringLiteral("yyyy.MM.dd"));
    if (!date.isValid() || !allDigits(s.mid(1, 4)) || !allDigits(s.mid(6, 2)) ||
        !allDigits(s.mid(9, 2)) || !allDigits(s.mid(12, 2)) || !allDigits(s.mid(15, 2)))
        return false;
    return s.mid(12, 2).toInt() < 24 && s.mid(15, 2).toInt() < 60;
}

QString fieldText(DbfTable& t, const char* name)
{
    return t.fieldByName(QString::fromLatin1(name)).asString().trimmed();
}

} // namespace

// Gives "2024.02.15_09.30" for half past nine: the stamp part of an archive name without the
// underscore that isStamp expects before it. The hour runs from 00 to 23.
QString ArchiveStamp(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyy.MM.dd_HH.mm"));
}

// With the part widths ParseName demands this is 2+1+7+1+7+1+2 = 21 characters, for example
// "AB_2023.01_2023.12_01". RefusedMember compares it letter for letter with the folder name inside
// the archive.
QString ArchiveName::dossierKey() const
{
    return id + '_' + from + '_' + to + '_' + methodCode;
}

// The reverse of ParseName. An empty stampDate alone decides that the stamp is left out, whatever
// the hour and minute hold. Without ".7z" the name has 32 characters, with a stamp 49.
QString ArchiveName::fileName() const
{
    QString name = dossierKey() + QStringLiteral("_E_") + chamberId + '_' + role;
    if (!stampDate.isEmpty())
        name += '_' + stampDate + '_' + stampHour + '.' + stampMinute;
    return name + QStringLiteral(".7z");
}

bool IsChamberId(const QString& text)
{
    return text.size() == 6 && allDigits(text);
}

// Same layout as the key at the head of an archive name, but the last two characters may be any
// two digits here, while ParseName takes only "01" to "06".
bool IsDossierKey(const QString& folderName)
{
    const QStringView s(folderName);
    return s.size() == 21 && isClientCode(s.left(2)) && s[2] == QLatin1Char('_') &&
           isMonth(s.mid(3, 7)) && s[10] == QLatin1Char('_') && isMonth(s.mid(11, 7)) &&
           s[18] == QLatin1Char('_') && allDigits(s.mid(19, 2));
}

// Reads the name by fixed positions, so the length check has to come before any indexing.
// "AB_2023.01_2023.12_01_E_123456_0.7z" has 32 characters before the ending: the key at 0-20,
// "_E_" at 21-23, the chamber number at 24-29 and the role at 31.
std::optional<ArchiveName> ParseName(const QString& fileName)
{
    const QString& name = fileName;
    if (!name.endsWith(QStringLiteral(".7z"), Qt::CaseInsensitive))
        return std::nullopt;
    const QStringView s = QStringView(name).chopped(3);
    if (s.size() != 32 && s.size() != 49)
        return std::nullopt;
    const QStringView key = s.left(21);
    if (!isClientCode(key.left(2)) || key[2] != QLatin1Char('_') || !isMonth(key.mid(3, 7)) ||
        key[10] != QLatin1Char('_') || !isMonth(key.mid(11, 7)) || key[18] != QLatin1Char('_') ||
        !isMethodCode(key.mid(19, 2)))
        return std::nullopt;
    if (s.mid(21, 3) != QLatin1String("_E_") || !allDigits(s.mid(24, 6)) ||
        s[30] != QLatin1Char('_') || (s[31] != QLatin1Char('0') && s[31] != QLatin1Char('1')))
        return std::nullopt;
    if (s.size() == 49 && !isStamp(s.mid(32)))
        return std::nullopt;

    ArchiveName n;
    n.id = s.left(2).toString();
    n.from = s.mid(3, 7).toString();
    n.to = s.mid(11, 7).toString();
    n.methodCode = s.mid(19, 2).toString();
    n.chamberId = s.mid(24, 6).toString();
    n.role = s.mid(31, 1).toString();
    // The stamp begins at 32 with its underscore, so isStamp's offsets 1, 12 and 15 become 33, 44
    // and 47. Without a stamp the three fields stay empty, which fileName() relies on.
    if (s.size() == 49) {
        n.stampDate = s.mid(33, 10).toString();
        n.stampHour = s.mid(44, 2).toString();
        n.stampMinute = s.mid(47, 2).toString();
    }
    return n;
}

// Collects the full paths of the files to pack. The partner tables go only from the main machine,
// the dossier's own tables go whatever is ticked, and the rest follows the ticked nodes. A file
// that does not exist is left out without a word.
QStringList ExportMembers(const QList<ExportNode>& nodes, const QString& dataFolder,
                          const QString& dossierFolder, bool withAttachments,
                          bool fromMainMachine)
{
    QStringList files;
    auto addIfFile = [&files](const QString& path) {
        // The name on disk may differ in case from the one recorded in a table, so the path found
        // is what goes into the list.
        const QString found = AppPaths::resolveCase(path);
        if (QFileInfo(found).isFile())
            files << found;
    };
    const QString data = QDir(dataFolder).absolutePath();
    const QString dossier = QDir(dossierFolder).absolutePath();

    if (fromMainMachine) {
        addIfFile(data + QStringLiteral("/partner.dbf"));
        addIfFile(data + QStringLiteral("/partner.mdx"));
    }
    for (const char* f : {"tree.dbf", "kapcsol.dbf", "kapcsol.dbt"})
        addIfFile(dossier + '/' + QString::fromLatin1(f));

    // The attachment rows are read once, before the nodes, so the table is closed again before the
    // walk and not reopened for every node. Only rows whose TYPE is "0" count.
    struct Attachment
    {
        QString id, name;
    };
    QList<Attachment> copied;
    const QString attachments = AppPaths::resolveCase(dossier + QStringLiteral("/kapcsol.dbf"));
    if (withAttachments && QFileInfo(attachments).isFile()) {
        DbfTable k;
        k.setTableName(attachments);
        k.open();
        for (k.first(); !k.eof(); k.next())
            if (fieldText(k, "TYPE") == QLatin1String("0"))
                copied.append({fieldText(k, "ID"), fieldText(k, "NAME")});
        k.close();
    }

    bool summaryTaken = false;
    for (const ExportNode& node : nodes) {
        // A node that is only partly ticked brings nothing itself, and neither does one of type
        // "0"; this skips their attachments too.
        if (!node.fullyChecked || node.type.trimmed() == QLatin1String("0"))
            continue;
        const QString name = node.name.trimmed();
        // Several nodes may name the summary workbook, but it goes into the list once. It counts
        // as taken only when the file was really found, hence the comparison of the list's size
        // before and after.
        const bool summary = name.compare(QStringLiteral("osszes.vts"), Qt::CaseInsensitive) == 0;
        if (!name.isEmpty() && !(summary && summaryTaken)) {
            const int before = files.size();
            addIfFile(dossier + '/' + name);
            if (summary && files.size() > before)
                summaryTaken = true;
        }
        if (!withAttachments)
            continue;
        for (const Attachment& a : copied)
            if (a.id == node.id.trimmed() && !a.name.isEmpty())
                addIfFile(dossier + '/' + a.name);
    }
    return files;
}

// Returns the first member that may not go into "Data". Allowed are the folders "Save" and
// "Save/<key>", files directly in "Save/<key>", and the two partner tables at the top. So
// "Save/<key>/tree.dbf" passes, while "Save/<key>/sub/x" has four parts and is refused.
QString RefusedMember(const std::vector<ArchiveMember>& members, const ArchiveName& name)
{
    const QString key = name.dossierKey();
    for (const ArchiveMember& m : members) {
        // A backslash inside a name is either a Windows folder or a trick; neither goes
        // into Data as it stands.
        if (m.path.contains('\\') || m.isLink)
            return m.path;
        const QStringList parts = m.path.split('/');
        bool allowed = false;
        // Partner tables are accepted only under role "0", and only with these exact lower-case
        // names. A plain file called "Save" also lands in this branch and is refused.
        if (parts.size() == 1 && !m.isFolder)
            allowed = name.role == QLatin1String("0") &&
                      (parts[0] == QLatin1String("partner.dbf") ||
                       parts[0] == QLatin1String("partner.mdx"));
        else if (parts[0] == QLatin1String("Save") && m.isFolder)
            allowed = parts.size() == 1 || (parts.size() == 2 && parts[1] == key);
        else if (parts.size() == 3 && parts[0] == QLatin1String("Save") && parts[1] == key &&
                 !m.isFolder)
            allowed = !parts[2].isEmpty() && parts[2] != QLatin1String(".") &&
                      parts[2] != QLatin1String("..");
        if (!allowed)
            return m.path;
    }
    return {};
}

// Makes the register anew from the folder names under "Data\Save": one row for each folder whose
// name is a dossier key. Returns the other folder names, which get no row. What the old rows held
// is not carried over.
QStringList RebuildWorkstationRegister(const QDateTime& now)
{
    const QString saveFolder = AppPaths::path(QStringLiteral("Data\\Save"));
    QStringList folders =
        QDir(saveFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    QStringList skipped;
    QStringList keys;
    for (const QString& f : folders)
        (IsDossierKey(f) ? keys : skipped) << f;

    const QString registerPath = AppPaths::path(QStringLiteral("Data\\save.dbf"));
    const QString indexPath = AppPaths::path(QStringLiteral("Data\\save.mdx"));
    const QString work = QFileInfo(registerPath).absolutePath() + QStringLiteral("/save_uj.dbf");
    const QString stamp = Formats::RecordStamp(now);

    // The rows go into a copy of the register first; the register itself changes only
    // when the copy is complete.
    try {
        DbfTable::copyTable(registerPath, work);
        DbfTable t;
        t.setTableName(work);
        t.setExclusive(true);
        t.open();
        t.emptyTable();
        for (const QString& key : keys) {
            // The balance day is the last day of the closing month: in "AB_2023.01_2023.12_01" the
            // year stands at 11 and the month at 16, which gives 2023.12.31.
            const QDate lastDay = LastDayOfMonth(
                QDate(key.mid(11, 4).toInt(), key.mid(16, 2).toInt(), 1));
            // Client, period, balance day and method come from the folder name. The remaining
            // fields get the same fixed values in every row, and the two time fields share the one
            // stamp taken from `now`.
            t.append();
            t.fieldByName(QStringLiteral("ID")).setAsString(key.mid(0, 2));
            t.fieldByName(QStringLiteral("TOL")).setAsString(key.mid(3, 7));
            t.fieldByName(QStringLiteral("IG")).setAsString(key.mid(11, 7));
            t.fieldByName(QStringLiteral("FORDNAP"))
                .setAsString(lastDay.toString(QStringLiteral("yyyy.MM.dd")));
            t.fieldByName(QStringLiteral("MODSZER")).setAsString(key.mid(19, 2));
            t.fieldByName(QStringLiteral("HOL_VAN")).setAsString(QStringLiteral("N"));
            t.fieldByName(QStringLiteral("UTVONAL")).setAsString(QString());
            t.fieldByName(QStringLiteral("EV")).setAsString(QString());
            t.fieldByName(QStringLiteral("LETREJOTT")).setAsString(stamp);
            t.fieldByName(QStringLiteral("UTOLSO")).setAsString(stamp);
            t.fieldByName(QStringLiteral("USER")).setAsString(QStringLiteral("1"));
            t.fieldByName(QStringLiteral("STATUS")).setAsString(QStringLiteral("f"));
            t.fieldByName(QStringLiteral("NYITOKEPZ")).setAsInteger(0);
            t.post();
        }
        t.close();
        // Written beside the register and switched over it as one file.
        DbfTable::copyTable(work, registerPath);
    } catch (...) {
        // The half-made copy must not stay beside the register; the error itself goes on to the
        // caller.
        if (DbfTable::tableExists(work))
            DbfTable::deleteTable(work);
        throw;
    }
    DbfTable::deleteTable(work);

    // The rows were exchanged by a table copy, so the index is built again from what the register
    // now holds.
    DbfTable s;
    s.setTableName(registerPath);
    s.setIndexFile(indexPath);
    s.setExclusive(true);
    s.open();
    s.regenerateIndexes();
    s.close();
    return skipped;
}

// ---------------------------------------------------------------- the import

namespace {

// Null unless a test sets it. Stage 1 comes at the archive program's first progress signal, stage
// 2 when everything is staged and nothing in "Data" has been replaced yet.
void (*g_importStageHook)(int) = nullptr;

void importStage(int n)
{
    if (g_importStageHook)
        g_importStageHook(n);
}

const QString kSetName = QStringLiteral("transfer");

QString stagingPrefix()
{
    return QLatin1String(kOwnWorkPrefix) + QStringLiteral("transfer-");
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// What stands at a place in "Data", the place itself never followed: a link to a folder
// is a folder of the user's set-up (another disk), any other link is nothing we replace.
enum class Place { Free, PlainFile, Folder, Other };

Place placeOf(const QString& path)
{
    // lstat looks at the entry itself, so a link is seen as a link. Only ENOENT means a free
    // place; any other error gives Other, so that a place that cannot be examined is not taken for
    // an empty one.
    struct stat st;
    if (::lstat(encoded(path).constData(), &st) != 0)
        return errno == ENOENT ? Place::Free : Place::Other;
    if (S_ISREG(st.st_mode))
        return Place::PlainFile;
    if (S_ISDIR(st.st_mode))
        return Place::Folder;
    // The second call follows the link. A link to a file and one that leads nowhere both fall
    // through to Other.
    if (S_ISLNK(st.st_mode) && ::stat(encoded(path).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return Place::Folder;
    return Place::Other;
}

// The first entry under `staging` that is not what the listing promised (a link, a special
// file, a name it does not list), or a listed file that did not come out; empty when what
// came out is exactly the listing.
QString unpackedDiffers(const QString& staging, const std::vector<ArchiveMember>& members)
{
    QSet<QString> files, folders;
    for (const ArchiveMember& m : members) {
        (m.isFolder ? folders : files).insert(m.path);
        // An archive may list a file without listing its folders, so every parent is added:
        // "Save/K/a.dbf" also allows "Save/K" and "Save".
        for (QString up = m.path.section(QLatin1Char('/'), 0, -2); !up.isEmpty(); up = up.section(QLatin1Char('/'), 0, -2))
            folders.insert(up);
    }
    const QDir root(staging);
    QSet<QString> found;
    QDirIterator it(staging, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = root.relativeFilePath(path);
        struct stat st;
        if (::lstat(encoded(path).constData(), &st) != 0)
            return relative;
        // The type must fit as well as the name: a link under a listed folder's name is not a
        // directory for lstat and is reported below.
        if (S_ISDIR(st.st_mode) && folders.contains(relative))
            continue;
        if (!S_ISREG(st.st_mode) || !files.contains(relative))
            return relative;
        found.insert(relative);
    }
    for (const QString& f : files)
        if (!found.contains(f))
            return f;
    return {};
}

// One entry the import brings and the place it takes.
struct Incoming
{
    QString staged;
    QString target;
};

// Pairs what lies in `stagedFolder` with its place in `targetFolder` (which exists): an
// entry whose place is free goes whole, a file replaces a plain file, a folder's content
// is paired with the folder already there (the files the archive does not bring stay).
// Returns the member whose place holds anything else (a folder where a file comes, a
// link, a file where a folder comes), empty when every entry has its place.
QString pairUp(const QString& stagedFolder, const QString& targetFolder, const QDir& staging, QList<Incoming>& incoming)
{
    const QFileInfoList entries = QDir(stagedFolder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& e : entries) {
        const QString target = AppPaths::resolveCase(targetFolder + QLatin1Char('/') + e.fileName());
        const Place place = placeOf(target);
        // QFileInfo::isDir follows links, so links are ruled out separately.
        const bool folder = e.isDir() && !e.isSymLink();
        if (place == Place::Free || (!folder && place == Place::PlainFile)) {
            // A free place takes a whole folder as one entry. A dossier new to "Save" is thus a
            // single move, while one already there is paired file by file.
            incoming.append({e.filePath(), target});
        } else if (folder && place == Place::Folder) {
            if (const QString refused = pairUp(e.filePath(), target, staging, incoming); !refused.isEmpty())
                return refused;
        } else {
            return staging.relativeFilePath(e.filePath());
        }
    }
    return {};
}

// stat follows links, so a linked folder gives the disk it leads to. A failed call gives
// dev_t(-1), which does not match a real device.
dev_t deviceOf(const QString& path)
{
    struct stat st;
    return ::stat(encoded(path).constData(), &st) == 0 ? st.st_dev : dev_t(-1);
}

// Copies a file, or a folder with everything in it, to `to` (which must not exist).
bool copyEntry(const QString& from, const QString& to)
{
    // Neither QFile::copy nor mkdir overwrites, so an existing target makes the copy fail. The
    // first failure ends it and leaves what was copied so far; the caller's work folder holds
    // those pieces.
    const QFileInfo info(from);
    if (!info.isDir())
        return QFile::copy(from, to);
    if (!QDir().mkdir(to))
        return false;
    for (const QFileInfo& e : QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (!copyEntry(e.filePath(), to + QLatin1Char('/') + e.fileName()))
            return false;
    return true;
}

ImportOutcome refused(const QString& reason)
{
    return {ImportOutcome::Kind::Refused, reason, {}};
}

ImportOutcome failed(const QString& reason, const QString& details = {})
{
    return {ImportOutcome::Kind::Failed, reason, details};
}

} // namespace

void SetImportStageHookForTests(void (*hook)(int))
{
    g_importStageHook = hook;
}

// Every step up to the file set's replacement works in work folders, so a refusal or failure there
// leaves the user's files as they were. Returns Refused for an archive whose content does not fit,
// ArchiveFailed when unpacking went wrong, and Failed for trouble with folders, copies or the set.
ImportOutcome ImportIntoData(SevenZip& zip, const std::vector<ArchiveMember>& members)
{
    const QString data = QDir::cleanPath(AppPaths::path(QStringLiteral("Data")));
    // Added only to failures that come before the set is touched; the set's own errors are passed
    // on in its own words.
    const QString unchanged = QStringLiteral(" Az adatok nem változtak.");
    // Declared before the work folders: the set's lock is let go only after they are gone.
    FileSet set(data, kSetName);
    try {
        set.lock(); // a killed import's set is settled first
    } catch (const FileSetError& e) {
        return failed(e.message(), e.details());
    }
    const std::unique_ptr<RunWorkFolder> staging = RunWorkFolder::create(data, stagingPrefix());
    if (!staging) {
        // errno is saved first, because building the message may change it.
        const int err = errno;
        return failed(QStringLiteral("Az importálás munkamappája nem hozható létre a(z) %1 mappában (%2).")
                              .arg(native(data), SystemErrorText(err)) +
                          unchanged,
                      SystemWords(err));
    }

    // Progress is signalled repeatedly; the single-shot connection reports the stage once and then
    // drops itself.
    QObject::connect(&zip, &SevenZip::OnPreProgress, &zip, [] { importStage(1); }, Qt::SingleShotConnection);
    zip.ExtrBaseDir = staging->path();
    zip.ExtractOptions = {};
    // Both the start and the exit code have to be good. The outcome carries no text here.
    if (!zip.extract() || zip.errCode() != 0)
        return {ImportOutcome::Kind::ArchiveFailed, {}, {}};

    if (const QString odd = unpackedDiffers(staging->path(), members); !odd.isEmpty())
        return refused(QStringLiteral("Az import archívum %1 eleme nem az, aminek a tartalomjegyzéke mutatja "
                                      "(hivatkozás, különleges fájl, hiányzó vagy fel nem sorolt elem).")
                           .arg(odd));
    if (const auto [table, problem] = KnownTables::firstDamaged(staging->path()); !table.isEmpty())
        return refused(QStringLiteral("Az import archívumban a(z) %1 tábla sérült vagy hiányos (%2).").arg(table, problem));

    QList<Incoming> incoming;
    const QDir stagingDir(staging->path());
    if (const QString member = pairUp(staging->path(), data, stagingDir, incoming); !member.isEmpty())
        return refused(QStringLiteral("Az import archívum %1 eleme nem kerülhet a helyére: az adatkönyvtárban "
                                      "ott nem közönséges fájl áll (hanem mappa vagy hivatkozás).")
                           .arg(member));

    // A rename stays on one file system: what goes into a folder on another one (a
    // dossier folder or "Save" linked to another disk) waits in a work folder of ours
    // there, reached through the same written path as its place.
    const dev_t home = deviceOf(staging->path());
    std::map<QString, std::unique_ptr<RunWorkFolder>> beside;
    for (Incoming& in : incoming) {
        const QString folder = QFileInfo(in.target).absolutePath();
        // Entries on the staging folder's own file system can be renamed from where they lie.
        if (deviceOf(folder) == home)
            continue;
        // One work folder for each target folder, shared by all entries that go there. The map
        // keeps them alive until the commit is over.
        auto& work = beside[folder];
        if (!work) {
            // Created at the real location behind any link, so that it lies on the same disk as
            // the place it serves.
            work = RunWorkFolder::create(QFileInfo(folder).canonicalFilePath(), stagingPrefix());
            if (!work) {
                const int err = errno;
                return failed(QStringLiteral("Az importálás munkamappája nem hozható létre a(z) %1 mappában (%2).")
                                      .arg(native(folder), SystemErrorText(err)) +
                                  unchanged,
                              SystemWords(err));
            }
        }
        const QString name = QFileInfo(in.target).fileName();
        if (!copyEntry(in.staged, work->filePath(name)))
            return failed(QStringLiteral("A(z) %1 nem másolható a(z) %2 mappába.").arg(native(in.staged), native(folder)) +
                          unchanged);
        // The path is put together from the folder as written in the target, not from the
        // canonical one, and only the work folder's own name is taken from it.
        in.staged = folder + QLatin1Char('/') + QFileInfo(work->path()).fileName() + QLatin1Char('/') + name;
    }
    importStage(2);

    try {
        // All pairs are handed to the set before the single commit, so the import is carried out
        // as one change and not file by file.
        for (const Incoming& in : incoming)
            set.replace(in.staged, in.target);
        set.commit();
    } catch (const FileSetError& e) {
        return failed(e.message(), e.details());
    }
    // A default-made outcome is the answer for success. On return the work folders go first and
    // the set's lock last, in reverse order of declaration.
    return {};
}

} // namespace TransferArchive

#include "platform/files/FileSet.h"
#include "platform/files/FlushedFile.h"
#include "platform/files/FolderEntries.h"
#include "platform/files/HolderLock.h"
#include "platform/files/NoFollow.h"
#include "platform/files/OwnWorkNames.h"
#include "platform/files/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The journal is a small text file: a header line, then one line per entry,
// "E<tab>new<tab>target<tab>aside<tab>0|1" (1: the target existed) with paths relative to the journal's folder (an
// empty "new" removes the target). The journal appears whole or not at all (written
// under a temporary name, flushed, renamed); the completion mark is the journal
// renamed to its ".done" name. Kills are what this guards against: the data files
// themselves are not flushed, only the journal and the folders' entries are.
//
// A journal is followed only when every word of it is understood and every entry is one
// this program could have written: a journal can reach the folder from outside (a
// restored or copied folder), and following it blindly would rename or delete whatever it
// names. An entry is judged by its path as written under the journal's folder, never by
// where links on the way lead: an installation may keep Data, Data/Save, Data/XML or a
// dossier on another disk through a link, and that is its own set-up. What is judged is
// that the path stays below the folder, that the entry itself is no link, and that an
// aside is one of our own aside names. The only ways out of the folder are the exact ones
// a set's own code uses (besideRules()); a folder beside it (Data itself among them)
// never is one.

namespace {

const QByteArray kHeader = "KESTRO-FILESET 1";
const QString kPrefix = QStringLiteral(".kestro-set-");
const QString kJournalSuffix = QStringLiteral(".journal");
const QString kDoneSuffix = QStringLiteral(".done");
const QString kLockSuffix = QStringLiteral(".lock");
const QString kAsideMark = QStringLiteral(".kestro-old-");

// What a set's own code puts right beside the folder its journal lives in. The ledger
// import keeps its list table in the program folder while its journal lies in Data; the
// controller unpacks its tables into a work folder of its own beside Data. Start-up
// settles by the journal files alone, so these are known here, by set name, and for a
// journal in any other folder (the program folder's own journals among them) nothing
// beside it is.
struct BesideRule
{
    QString set;
    QString journalFolderName;  // the name of the folder the set's journal lives in
    QStringList files;          // plain files right beside that folder
    QString newEntryWorkPrefix; // new entries may wait in a work folder "<prefix>*" beside it
};

const QList<BesideRule>& besideRules()
{
    static const QList<BesideRule> rules = {
        {QStringLiteral("ledger"), QStringLiteral("Data"), {QStringLiteral("lista.dbf"), QStringLiteral("lista.mdx")}, {}},
        {QStringLiteral("controller"), QStringLiteral("Data"), {}, QStringLiteral(".controller-")},
    };
    return rules;
}

// The one aside name a set may use beside its target other than its default one: the
// restore keeps the old data folder as "Data_S" (the name an earlier kind of restore
// used, which start-up still puts back).
const QList<std::pair<QString, QString>>& namedAsides()
{
    static const QList<std::pair<QString, QString>> asides = {{QStringLiteral("data"), QStringLiteral("Data_S")}};
    return asides;
}


// The ending of a file an unfinished replacement leaves (its journal, its done mark, a
// journal half written); empty for any other name.
QString unsettledSuffix(const QString& name)
{
    for (const QString& suffix : {kJournalSuffix, kDoneSuffix, kJournalSuffix + QStringLiteral(".tmp")})
        if (name.endsWith(suffix))
            return suffix;
    return {};
}

// The set a file of ours belongs to: its lock (a holder killed outside its swap leaves
// nothing else), its journal, done mark or half-written journal. Empty for other names.
QString setNameOf(const QString& fileName)
{
    if (!fileName.startsWith(kPrefix))
        return {};
    const QString suffix = fileName.endsWith(kLockSuffix) ? kLockSuffix : unsettledSuffix(fileName);
    if (suffix.isEmpty() || fileName.size() <= kPrefix.size() + suffix.size())
        return {};
    return fileName.mid(kPrefix.size(), fileName.size() - kPrefix.size() - suffix.size());
}

void (*g_stepHook)(int) = nullptr;

QMutex g_heldMutex;
QSet<QString> g_held; // sets locked by this process, by their lock file

struct Entry
{
    QString newPath; // empty: the target is removed
    QString target;
    QString aside;
    bool hadTarget = false; // the target existed when the journal was written
};

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

bool exists(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Strictly below `folder`: the folder itself is no entry of its own.
bool isBelow(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.size() > base.size() && path.startsWith(base);
}

void flushFolder(const QString& folder)
{
    FlushFolder(folder);
}

void step(int n)
{
    if (g_stepHook)
        g_stepHook(n);
}

// Renames, saying in Hungarian what could not be renamed.
void move(const QString& from, const QString& to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        const int err = errno;
        throw FileSetError(QStringLiteral("A(z) %1 nem nevezhető át erre: %2 (%3).")
                               .arg(native(from), native(to), SystemErrorText(err)),
                           SystemWords(err));
    }
}

// An aside goes as it stands: a link as a link (what it leads to stays), a folder with
// everything in it (links inside go as links), never walked through a top link.
void removeEntry(const QString& path)
{
    struct stat st;
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        if (!RemoveEntryNoFollow(path))
            throw FileSetError(QStringLiteral("A(z) %1 mappa nem törölhető.").arg(native(path)));
    } else if (::unlink(name.constData()) != 0 && errno != ENOENT) {
        const int err = errno;
        throw FileSetError(QStringLiteral("A(z) %1 nem törölhető (%2).").arg(native(path), SystemErrorText(err)),
                           SystemWords(err));
    }
}

void writeFlushed(const QString& path, const QByteArray& bytes)
{
    if (const int err = WriteFlushedFile(path, bytes))
        throw FileSetError(QStringLiteral("A(z) %1 nem írható (%2).").arg(native(path), SystemErrorText(err)),
                           SystemWords(err));
}

class Journal
{
public:
    Journal(const QString& folder, const QString& name) : m_dir(folder), m_name(name) {}

    QString path() const { return m_dir.filePath(kPrefix + m_name + kJournalSuffix); }
    QString donePath() const { return m_dir.filePath(kPrefix + m_name + kDoneSuffix); }
    QString lockPath() const { return m_dir.filePath(kPrefix + m_name + kLockSuffix); }
    QString folder() const { return m_dir.absolutePath(); }

    QByteArray encode(const QList<Entry>& entries) const
    {
        QByteArray out = kHeader + '\n';
        for (const Entry& e : entries) {
            out += "E\t" + rel(e.newPath) + '\t' + rel(e.target) + '\t' + rel(e.aside) + '\t'
                + (e.hadTarget ? '1' : '0') + '\n';
        }
        out += "END\n";
        return out;
    }

    // The entries of a journal file. False when it cannot be read, is not one of ours, is
    // not whole, or names anything we must not touch; `why` then says which, in Hungarian.
    bool decode(const QString& file, QList<Entry>& entries, QString* why = nullptr) const
    {
        QString reason;
        const bool ok = decodeChecked(file, entries, reason);
        if (!ok) {
            entries.clear();
            if (why)
                *why = reason;
        }
        return ok;
    }

    // Empty when every path of the entries may be acted on, else the Hungarian reason.
    QString check(const QList<Entry>& entries) const
    {
        struct stat st;
        if (::stat(QFile::encodeName(folder()).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return QStringLiteral("a mappája nem található");
        const QSet<QString> ownFiles{path(), donePath(), lockPath(), path() + QStringLiteral(".tmp")};
        QSet<QString> named;
        for (const Entry& e : entries) {
            if (e.target.isEmpty() || e.aside.isEmpty())
                return QStringLiteral("hiányos bejegyzés");
            if (!isOwnAside(e))
                return QStringLiteral("a(z) %1 nem a fájlcsere saját félretett neve").arg(native(e.aside));
            for (const QString* p : {&e.newPath, &e.target, &e.aside}) {
                if (p->isEmpty())
                    continue;
                if (!isBelow(*p, folder()) && !fileBeside(*p, p == &e.aside) && !(p == &e.newPath && besideInOwnWork(*p)))
                    return QStringLiteral("a(z) %1 a napló mappáján kívül van").arg(native(*p));
                if (ownFiles.contains(*p))
                    return QStringLiteral("a(z) %1 a fájlcsere saját fájlja").arg(native(*p));
                if (IsLinkItself(*p))
                    return QStringLiteral("a(z) %1 szimbolikus hivatkozás").arg(native(*p));
                if (named.contains(*p))
                    return QStringLiteral("a(z) %1 többször szerepel").arg(native(*p));
                named.insert(*p);
            }
        }
        // one entry inside another: the removal of an aside would take the other with it
        for (const QString& p : named)
            for (QString up = QFileInfo(p).absolutePath(); up.size() > m_dir.absolutePath().size();
                 up = QFileInfo(up).absolutePath())
                if (named.contains(up))
                    return QStringLiteral("a(z) %1 egy másik bejegyzés (%2) része").arg(native(p), native(up));
        return {};
    }

private:
    // A journal larger than this was never written by us (a line is a few hundred bytes).
    static constexpr qint64 kMaxJournalBytes = 16 * 1024 * 1024;

    bool decodeChecked(const QString& file, QList<Entry>& entries, QString& why) const
    {
        // never read through a link, nor wait on a FIFO put under a journal's name
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            why = errno == ELOOP ? QStringLiteral("szimbolikus hivatkozás") : QStringLiteral("nem olvasható");
            return false;
        }
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            why = QStringLiteral("nem közönséges fájl");
            return false;
        }
        QFile f;
        if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            why = QStringLiteral("nem olvasható");
            return false;
        }
        if (f.size() > kMaxJournalBytes) {
            why = QStringLiteral("túl nagy");
            return false;
        }
        const QList<QByteArray> lines = f.readAll().split('\n');
        if (lines.isEmpty() || lines.first() != kHeader) {
            why = QStringLiteral("ismeretlen formátum");
            return false;
        }
        int end = -1;
        for (int i = 1; i < lines.size() && end < 0; ++i) {
            const QByteArray& line = lines[i];
            if (line == "END") {
                end = i;
                break;
            }
            const QList<QByteArray> parts = line.split('\t');
            Entry e;
            if (parts.size() != 5 || parts[0] != "E" || (parts[4] != "0" && parts[4] != "1")
                || !pathText(parts[1], true, e.newPath) || !pathText(parts[2], false, e.target)
                || !pathText(parts[3], false, e.aside)) {
                why = QStringLiteral("a(z) %1. sora érthetetlen").arg(i + 1);
                return false;
            }
            e.hadTarget = parts[4] == "1";
            entries.append(e);
        }
        // whole: the end mark, then nothing but the last line's end
        if (end < 0 || end + 2 < lines.size() || (end + 2 == lines.size() && !lines.last().isEmpty())) {
            why = QStringLiteral("hiányos");
            return false;
        }
        why = check(entries);
        return why.isEmpty();
    }

    // A path as written by encode(): relative, and climbing out ("..") only one level, to
    // a name right beside the journal's folder or, for a new entry, into a work folder of
    // ours there. Whether this set may name it is for check() to judge.
    bool pathText(const QByteArray& text, bool isNew, QString& out) const
    {
        if (text.isEmpty()) {
            out.clear();
            return true;
        }
        const QString s = QString::fromUtf8(text);
        if (s.toUtf8() != text || s.contains(QChar(0)) || QDir::isAbsolutePath(s) || s.startsWith(QLatin1Char('\\'))
            || (s.size() >= 2 && s[1] == QLatin1Char(':')))
            return false;
        const QStringList parts = s.split(QRegularExpression(QStringLiteral(R"([/\\])")));
        for (int i = 0; i < parts.size(); ++i) {
            if (parts[i] != QLatin1String(".."))
                continue;
            const bool beside = i == 0 && parts.size() == 2 && !parts[1].isEmpty() && parts[1] != QLatin1String(".")
                && parts[1] != QLatin1String("..");
            const bool inOwnWork = isNew && i == 0 && parts.size() > 2 && IsOwnWorkName(parts[1]);
            if (!beside && !inOwnWork)
                return false;
        }
        out = abs(text);
        return true;
    }

    // The rule for what this set's own code puts beside the journal's folder; null when
    // it puts nothing there.
    const BesideRule* besideRule() const
    {
        const QString folderName = QFileInfo(folder()).fileName();
        for (const BesideRule& r : besideRules())
            if (r.set == m_name && folderName.compare(r.journalFolderName, Qt::CaseInsensitive) == 0)
                return &r;
        return nullptr;
    }

    // "../<name>": one of the files the set's own code keeps right in the folder above
    // (or, for an aside, such a file's aside), a plain file or nothing yet. A name's case
    // may differ: the installation's files keep the case they were made with.
    bool fileBeside(const QString& p, bool isAside) const
    {
        const BesideRule* rule = besideRule();
        const QString rel = m_dir.relativeFilePath(p);
        if (!rule || !rel.startsWith(QLatin1String("../")) || rel.count(QLatin1Char('/')) != 1)
            return false;
        const QString name = rel.mid(3);
        bool known = false;
        for (const QString& f : rule->files)
            known = known || name.compare(f, Qt::CaseInsensitive) == 0
                || (isAside && name.compare(f + kAsideMark + m_name, Qt::CaseInsensitive) == 0);
        struct stat st;
        const bool there = ::lstat(QFile::encodeName(p).constData(), &st) == 0;
        return known && (!there || S_ISREG(st.st_mode));
    }

    // A new entry "../<work folder of this set's kind>/...": the work folder a real folder
    // (or gone with its run), never a link.
    bool besideInOwnWork(const QString& p) const
    {
        const BesideRule* rule = besideRule();
        const QString rel = m_dir.relativeFilePath(p);
        if (!rule || rule->newEntryWorkPrefix.isEmpty() || !rel.startsWith(QLatin1String("../"))
            || rel.count(QLatin1Char('/')) < 2)
            return false;
        const QString work = rel.section(QLatin1Char('/'), 1, 1);
        if (!work.startsWith(rule->newEntryWorkPrefix) || work.size() == rule->newEntryWorkPrefix.size()
            || work.contains(QLatin1String("..")))
            return false;
        const QString workPath = QFileInfo(folder()).absolutePath() + QLatin1Char('/') + work;
        struct stat st;
        return ::lstat(QFile::encodeName(workPath).constData(), &st) != 0 || S_ISDIR(st.st_mode);
    }

    // The old entry waits under the set's default aside name beside it, or under the one
    // other name a set is known to use (beside it too).
    bool isOwnAside(const Entry& e) const
    {
        if (e.aside == e.target + kAsideMark + m_name)
            return true;
        const QFileInfo aside(e.aside);
        for (const auto& [set, name] : namedAsides())
            if (set == m_name && aside.fileName() == name && aside.absolutePath() == QFileInfo(e.target).absolutePath())
                return true;
        return false;
    }

    QByteArray rel(const QString& path) const
    {
        return path.isEmpty() ? QByteArray() : m_dir.relativeFilePath(path).toUtf8();
    }
    QString abs(const QByteArray& text) const
    {
        return text.isEmpty() ? QString() : QDir::cleanPath(m_dir.absoluteFilePath(QString::fromUtf8(text)));
    }

    QDir m_dir;
    QString m_name;
};

void flushFolders(const Journal& journal, const QList<Entry>& entries)
{
    QSet<QString> folders{journal.folder()};
    for (const Entry& e : entries) {
        folders.insert(QFileInfo(e.target).absolutePath());
        if (!e.newPath.isEmpty())
            folders.insert(QFileInfo(e.newPath).absolutePath());
    }
    for (const QString& f : folders)
        flushFolder(f);
}

// A replace entry whose new entry is gone moved it into the target already. An old
// target is moved aside before the new one comes in, so without the aside the target
// is still the old one (and its new entry was lost by someone else).
bool movedIn(const Entry& e)
{
    return !e.newPath.isEmpty() && !exists(e.newPath) && exists(e.target)
        && (!e.hadTarget || exists(e.aside));
}

// Every new entry is still beside its place or already in it.
bool canGoForward(const QList<Entry>& entries)
{
    for (const Entry& e : entries)
        if (!e.newPath.isEmpty() && !exists(e.newPath) && !movedIn(e))
            return false;
    return true;
}

// The moves of a set from wherever a kill stopped them; each is skipped when done.
void moveForward(const QList<Entry>& entries, int& stepNo)
{
    // a rename would put the target over whatever stands at its aside's name
    auto moveAside = [](const Entry& e) {
        if (exists(e.aside))
            throw FileSetError(QStringLiteral("A(z) %1 és a korábbi változata (%2) is megvan, a csere nem folytatható.")
                                   .arg(native(e.target), native(e.aside)));
        move(e.target, e.aside);
    };
    for (const Entry& e : entries) {
        if (e.newPath.isEmpty()) {
            if (exists(e.target))
                moveAside(e);
            step(++stepNo);
            continue;
        }
        if (exists(e.newPath)) {
            if (exists(e.target))
                moveAside(e);
            step(++stepNo);
            move(e.newPath, e.target);
        } else {
            step(++stepNo);
        }
        step(++stepNo);
    }
}

// Puts every old entry back and the new ones where the caller made them.
void moveBack(const QList<Entry>& entries)
{
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        const Entry& e = *it;
        if (movedIn(e)) {
            if (QFileInfo(QFileInfo(e.newPath).absolutePath()).isDir())
                move(e.target, e.newPath);
            else // its folder is gone: the new entry has nowhere to wait
                removeEntry(e.target);
        }
        if (exists(e.aside)) {
            if (exists(e.target)) // nothing of ours puts anything there: leave both for a person
                throw FileSetError(QStringLiteral("A(z) %1 és a korábbi változata (%2) is megvan, a csere nem vonható vissza.")
                                       .arg(native(e.target), native(e.aside)));
            move(e.aside, e.target);
        }
    }
}

void finishDone(const Journal& journal, const QList<Entry>& entries)
{
    for (const Entry& e : entries)
        removeEntry(e.aside);
    flushFolders(journal, entries);
    QFile::remove(journal.donePath());
    flushFolder(journal.folder());
}

void markDone(const Journal& journal, const QList<Entry>& entries, int& stepNo)
{
    flushFolders(journal, entries);
    move(journal.path(), journal.donePath());
    flushFolder(journal.folder());
    step(++stepNo);
}

QString describe(const QList<Entry>& entries)
{
    QStringList names;
    for (const Entry& e : entries)
        names << native(e.target);
    return names.join(QStringLiteral(", "));
}

// True when a journal of the set `name` lies set aside in `folder`.
bool hasSetAsideJournal(const QString& folder, const QString& name)
{
    const QStringList kept = QDir(folder).entryList({kPrefix + name + QStringLiteral(".*.nem-megbizhato*")},
                                                    QDir::Files | QDir::Hidden | QDir::System);
    return !kept.isEmpty();
}

// A journal we do not follow is renamed to a name no settling looks for, so that it is
// not met again at every start, and kept for whoever wants to see where it came from.
// Returns the line that tells the user.
QString setAside(const QString& file, const QString& why)
{
    QString kept;
    for (int n = 1; n < 1000 && kept.isEmpty(); ++n) {
        const QString candidate = file + QStringLiteral(".nem-megbizhato") + (n > 1 ? QString::number(n) : QString());
        if (!exists(candidate))
            kept = candidate;
    }
    const QString head = QStringLiteral("A(z) %1 fájlcsere-napló nem megbízható (%2), ezért a program nem követte: "
                                        "semmit nem törölt és semmit nem nevezett át.")
                             .arg(native(file), why);
    if (!kept.isEmpty() && ::rename(QFile::encodeName(file).constData(), QFile::encodeName(kept).constData()) == 0) {
        FlushFolder(QFileInfo(file).absolutePath());
        return head + QStringLiteral(" A napló félretéve: %1.").arg(native(kept));
    }
    return head + QStringLiteral(" A naplót nem sikerült félretenni, ezért a következő indításkor is jelentkezik.");
}

// Settles the set's leftovers; the caller holds the set's lock. Returns the line to
// tell the user, empty when nothing needed settling.
QString settleHeld(const Journal& journal)
{
    QStringList said;
    QList<Entry> entries;
    QString why;
    if (exists(journal.donePath())) {
        if (journal.decode(journal.donePath(), entries, &why)) {
            finishDone(journal, entries);
            return QStringLiteral("Egy félbeszakadt fájlcsere befejeződött, az új állapot maradt meg: %1.")
                .arg(describe(entries));
        }
        said << setAside(journal.donePath(), why);
    }
    if (!exists(journal.path())) {
        QFile::remove(journal.path() + QStringLiteral(".tmp")); // the journal never began
        return said.join(QStringLiteral("\r\n"));
    }
    // A journal is renamed into place only whole, so one we cannot follow was never ours.
    // Nor was one whose old entry stands both in its place and aside while its new entry
    // has not come in: a kill never leaves that, and moving it aside would put one over
    // the other.
    if (!journal.decode(journal.path(), entries, &why)) {
        said << setAside(journal.path(), why);
        return said.join(QStringLiteral("\r\n"));
    }
    for (const Entry& e : entries)
        if (exists(e.target) && exists(e.aside) && (e.newPath.isEmpty() || exists(e.newPath))) {
            said << setAside(journal.path(), QStringLiteral("a(z) %1 és a korábbi változata (%2) is megvan")
                                                 .arg(native(e.target), native(e.aside)));
            return said.join(QStringLiteral("\r\n"));
        }
    int stepNo = 0;
    if (canGoForward(entries)) {
        moveForward(entries, stepNo);
        markDone(journal, entries, stepNo);
        finishDone(journal, entries);
        said << QStringLiteral("Egy félbeszakadt fájlcsere befejeződött, az új állapot maradt meg: %1.")
                    .arg(describe(entries));
        return said.join(QStringLiteral("\r\n"));
    }
    moveBack(entries);
    flushFolders(journal, entries);
    QFile::remove(journal.path());
    flushFolder(journal.folder());
    said << QStringLiteral("Egy félbeszakadt fájlcsere visszaállt, a korábbi állapot maradt meg: %1.")
                .arg(describe(entries));
    return said.join(QStringLiteral("\r\n"));
}

} // namespace

namespace {
QString busyMessage(const QString& folder)
{
    return QStringLiteral(
               "A(z) %1 mappában egy másik folyamat éppen most cseréli ugyanezeket a fájlokat.\r\n"
               "Várja meg, amíg befejeződik, majd próbálja újra.")
        .arg(native(folder));
}

QString lockFailedMessage(const QString& lockPath, int err)
{
    return QStringLiteral("A(z) %1 zárolófájl nem hozható létre (%2).").arg(native(lockPath), SystemErrorText(err));
}

// The set's lock, or null when a live holder (this process or another) has it; `err`
// is set when the lock file itself cannot be made. A lock file nobody holds (a killed
// holder's, even one killed before it wrote a word into it) is taken over.
std::unique_ptr<HolderLock> takeLock(const Journal& journal, int* err = nullptr)
{
    const QString path = journal.lockPath();
    {
        QMutexLocker guard(&g_heldMutex);
        if (g_held.contains(path))
            return nullptr;
    }
    auto lock = std::make_unique<HolderLock>(path);
    if (!lock->tryLock()) {
        if (err)
            *err = lock->error();
        return nullptr;
    }
    QMutexLocker guard(&g_heldMutex);
    g_held.insert(path);
    return lock;
}

void releaseLock(std::unique_ptr<HolderLock>& lock)
{
    if (!lock)
        return;
    {
        QMutexLocker guard(&g_heldMutex);
        g_held.remove(lock->path());
    }
    lock->unlock();
    lock.reset();
}
} // namespace

struct FileSet::Impl
{
    Journal journal;
    QString name;
    std::unique_ptr<HolderLock> lock;
    QList<Entry> entries;

    Impl(const QString& folder, const QString& setName) : journal(folder, setName), name(setName) {}
};

FileSet::FileSet(const QString& journalFolder, const QString& name) : d(std::make_unique<Impl>(journalFolder, name))
{
}

FileSet::~FileSet()
{
    releaseLock(d->lock);
}

QString FileSet::lock()
{
    if (d->lock)
        return {};
    if (!QDir().mkpath(d->journal.folder()))
        throw FileSetError(QStringLiteral("A(z) %1 mappa nem hozható létre.").arg(native(d->journal.folder())));
    int err = 0;
    d->lock = takeLock(d->journal, &err);
    if (!d->lock)
        throw FileSetError(err ? lockFailedMessage(d->journal.lockPath(), err) : busyMessage(d->journal.folder()));
    return settleHeld(d->journal);
}

void FileSet::replace(const QString& newPath, const QString& target, const QString& aside)
{
    const QString t = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    QString a = aside.isEmpty() ? t + kAsideMark + d->name : QDir::cleanPath(QFileInfo(aside).absoluteFilePath());
    d->entries.append({QDir::cleanPath(QFileInfo(newPath).absoluteFilePath()), t, a});
}

void FileSet::remove(const QString& target)
{
    const QString t = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    d->entries.append({QString(), t, t + kAsideMark + d->name});
}

void FileSet::commit()
{
    lock();
    QList<Entry> entries = d->entries;
    if (entries.isEmpty())
        return;
    for (Entry& e : entries)
        e.hadTarget = exists(e.target);
    auto refuse = [this](const QString& why) {
        return FileSetError(QStringLiteral("A(z) %1 mappában a fájlcsere nem kezdhető el (%2).")
                                .arg(native(d->journal.folder()), why));
    };
    // nothing is removed, not even a leftover aside, for a set settling could not follow
    if (const QString why = d->journal.check(entries); !why.isEmpty())
        throw refuse(why);
    for (const Entry& e : entries) {
        if (!e.newPath.isEmpty() && !exists(e.newPath))
            throw FileSetError(QStringLiteral("A(z) %1 nem található, a csere nem kezdhető el.").arg(native(e.newPath)));
        if (exists(e.aside)) {
            // Our own default aside name: a leftover of a set long settled, unless a journal
            // of this set was set aside untrusted: then it may be the only old copy that
            // journal kept, and the user was told that nothing had been deleted.
            if (e.aside.endsWith(kAsideMark + d->name) && !hasSetAsideJournal(d->journal.folder(), d->name))
                removeEntry(e.aside);
            else
                throw FileSetError(QStringLiteral("A(z) %1 már létezik, a csere nem kezdhető el.").arg(native(e.aside)));
        }
    }
    const QString tmp = d->journal.path() + QStringLiteral(".tmp");
    // whatever stands under the name now is no journal of a live run (we hold the lock):
    // a link there goes as a link, never written through
    ::unlink(QFile::encodeName(tmp).constData());
    writeFlushed(tmp, d->journal.encode(entries));
    // Only a journal that settling would follow may begin (one it would set aside could
    // not put the set right after a kill; a name holding a tab or a line end would not
    // read back), and what follows acts on the journal as it reads back.
    QList<Entry> understood;
    QString why;
    if (!d->journal.decode(tmp, understood, &why)) {
        QFile::remove(tmp);
        throw refuse(why);
    }
    entries = understood;
    move(tmp, d->journal.path());
    flushFolder(d->journal.folder());
    int stepNo = 0;
    step(stepNo);
    try {
        moveForward(entries, stepNo);
        markDone(d->journal, entries, stepNo);
    } catch (const FileSetError& e) {
        try {
            moveBack(entries);
            flushFolders(d->journal, entries);
            QFile::remove(d->journal.path());
            flushFolder(d->journal.folder());
        } catch (const FileSetError& undo) {
            // The journal stays: the next use or start-up puts the old entries back.
            throw FileSetError(e.message() + QStringLiteral("\r\nA korábbi fájlok visszaállítása sem sikerült (")
                               + undo.message() + QStringLiteral("); a program következő indításakor újra megpróbálja."));
        }
        throw FileSetError(e.message() + QStringLiteral("\r\nA korábbi állapot megmaradt."));
    }
    d->entries.clear();
    // The new set stands; a failure to delete the old entries is finished by the next user.
    try {
        finishDone(d->journal, entries);
    } catch (const FileSetError&) {
    }
}

bool FileSet::isSetFile(const QString& fileName)
{
    return !setNameOf(QFileInfo(fileName).fileName()).isEmpty();
}

bool FileSet::isJournalFile(const QString& fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    return name.startsWith(kPrefix) && !unsettledSuffix(name).isEmpty();
}

QStringList FileSet::settle(const QString& journalFolder)
{
    QStringList said;
    const QDir dir(journalFolder);
    if (!dir.exists())
        return said;
    QSet<QString> names;
    const QStringList files = dir.entryList({kPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& f : files)
        if (const QString name = setNameOf(f); !name.isEmpty())
            names.insert(name);
    for (const QString& name : names) {
        const Journal journal(journalFolder, name);
        int err = 0;
        auto held = takeLock(journal, &err);
        if (!held) {
            // a live holder is replacing it right now; a journal nobody can lock is told
            if (err && (exists(journal.path()) || exists(journal.donePath())))
                said << lockFailedMessage(journal.lockPath(), err);
            continue;
        }
        try {
            const QString line = settleHeld(journal);
            if (!line.isEmpty())
                said << line;
        } catch (const FileSetError& e) {
            said << e.message();
        }
        releaseLock(held); // and its lock file goes with it
    }
    return said;
}

QList<FileSet::Place> FileSet::setsUnder(const QString& tree)
{
    QList<Place> found;
    // the same folders start-up settles: Save or a dossier kept elsewhere through a link
    // once, our own work folders never
    WalkFolders(QDir::cleanPath(QFileInfo(tree).absoluteFilePath()), [&found](const QString& folder, FolderEntries& entries) {
        QSet<QString> names;
        for (const FolderEntry& e : entries) {
            const QString name = setNameOf(e.name);
            if (name.isEmpty() || names.contains(name) || e.isFolder()
                || (e.isLink() && QFileInfo(folder + QLatin1Char('/') + e.name).isDir()))
                continue;
            names.insert(name);
            found.append({folder, name});
        }
    });
    return found;
}

void FileSet::setStepHookForTests(void (*hook)(int step))
{
    g_stepHook = hook;
}

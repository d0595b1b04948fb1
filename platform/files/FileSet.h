#pragma once
#include "platform/files/ErrorDetails.h"

#include <QString>
#include <QList>
#include <QStringList>

#include <exception>
#include <memory>

// A failure to replace a set of files; the message is Hungarian and names the file or folder,
// the system's own words for the reason are its details.
class FileSetError : public std::exception, public ErrorDetails
{
public:
    explicit FileSetError(QString message, const QString& details = {})
        : m_message(std::move(message)), m_utf8(m_message.toUtf8())
    {
        setDetails(details);
    }
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Replaces a set of files or folders all at once, even when the process is killed
// in the middle. The new entries are made complete beside their places (same file
// system); commit() writes and flushes a journal naming every move before the first
// rename, keeps the old entries aside until the journal is marked complete, then
// deletes them. An unfinished journal is settled by the next user of the set and
// at start-up: forward when every new entry is in place or still beside it,
// otherwise back, so the set is wholly old or wholly new, never mixed.
//
// The journal and the lock live in `journalFolder` (".kestro-set-<name>.journal",
// ".kestro-set-<name>.lock"); `name` is plain ASCII ("ledger", "controller", "data").
class FileSet
{
public:
    FileSet(const QString& journalFolder, const QString& name);
    ~FileSet(); // releases the lock; entries never committed are left where the caller made them
    FileSet(const FileSet&) = delete;
    FileSet& operator=(const FileSet&) = delete;

    // Takes the set's lock, then settles an unfinished journal of this set; returns
    // the Hungarian line saying what that settled, empty when nothing needed it. While
    // another process (or another FileSet in this one) holds the lock, throws
    // FileSetError with a Hungarian message saying that the set is being replaced now.
    // The lock lasts as long as its holder lives: the lock file of a holder that is
    // gone (empty, half written or naming another process) is simply taken over.
    QString lock();

    // `newPath` (a complete file or folder) takes the place of `target`, which need not
    // exist. The old `target` waits under `aside` (default: a name of our own beside it)
    // until the replacement is complete; `aside` must not exist.
    void replace(const QString& newPath, const QString& target, const QString& aside = QString());
    // `target` goes with the set (kept aside until the replacement is complete).
    void remove(const QString& target);

    // Carries out the moves named so far. Before the journal is marked complete a
    // failure puts the old entries back and throws FileSetError; the new entries are
    // then left where the caller made them.
    void commit();

    // A set's journal, done mark or half-written journal: a folder holding one has a
    // replacement to settle.
    static bool isJournalFile(const QString& fileName);
    // Such a journal or a set's lock: a folder holding one has a set to settle (a holder
    // killed before its journal existed leaves only the lock).
    static bool isSetFile(const QString& fileName);

    // Where a set keeps its journal and lock, and its name.
    struct Place
    {
        QString folder;
        QString name;
        bool operator==(const Place&) const = default;
    };
    // Every set that has a lock file or a journal in `tree` or in any folder below it, found
    // by those files alone. Our own work folders are not walked into; a folder that is a
    // link is walked once, unless it leads back above `tree`.
    static QList<Place> setsUnder(const QString& tree);

    // Settles every unfinished journal in `journalFolder` whose set nobody is replacing
    // now, and removes the lock files of holders that are gone. Returns one Hungarian
    // line per set that needed settling, naming what was kept; empty when nothing did.
    // A journal that is not wholly understood, that names anything outside its folder but
    // the files its own set keeps beside it, an aside that is not one of our aside names,
    // or an entry that is a link itself (links on the way are the installation's own), is
    // never followed, nor is a journal file that is a link: it is renamed so that it is no
    // longer a journal, and its line names it.
    static QStringList settle(const QString& journalFolder);

    // Test seam: called after each step of commit() and of settling with its number
    // (0: the journal is written; then one per rename; then the completion mark). A
    // test's child process kills itself there.
    static void setStepHookForTests(void (*hook)(int step));

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

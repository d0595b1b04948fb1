#pragma once
// Work folders and temporary files that belong to one run of the program, and the
// removal of those a killed run left behind.
//
// Each is tied to a lock that lives exactly as long as its owner: an flock on a small
// file, which the kernel drops when the process ends however it ends. A lock file whose
// flock is free belongs to nobody, whatever it holds (empty, garbage, an old PID), so a
// clean-up never needs a time limit nor a PID check and never takes a live run's work.
#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// The name every work folder of ours in the data folder starts with (followed by what it
// is for): never packed into an archive, removed by start-up once its run is gone.
inline constexpr char kOwnWorkPrefix[] = ".kestro-work-";

// An exclusive flock on a file, held until release() or destruction.
class RunLock
{
public:
    RunLock() = default;
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Creates `path` (which must not exist) and holds it. False when it exists or
    // cannot be made.
    bool create(const QString& path);
    // Holds `path`, made when missing, without waiting. False with errno EWOULDBLOCK when
    // a live owner holds it, ESTALE when the file was removed under us (look again).
    bool takeOrCreate(const QString& path);
    // Holds the existing `path` without waiting. False when a live owner holds it or the
    // file is gone.
    bool takeExisting(const QString& path);

    bool held() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    QString path() const { return m_path; }
    // Removes the file while still holding it, then lets go.
    void releaseAndRemove();
    // Lets go and keeps the file.
    void release();

private:
    bool holdOpened(int fd, const QString& path);
    int m_fd = -1;
    QString m_path;
};

// Work of a run in a folder that start-up does not walk on its own (outside the data
// folder) is announced by a mark in the program folder: a small file ".kestro-mark-XXXXXX"
// naming that folder, held by an flock for as long as the work lives. Start-up follows
// the marks whose flock is free and cleans the folders they name; a live run's mark and
// work stay.
//
// Sets where marks go (`markFolder`, empty: nowhere) and which folders need none: the
// mark folder itself and everything under `walkedFolder`.
void SetOutsideWorkMarks(const QString& markFolder, const QString& walkedFolder);

class OutsideWorkMark
{
public:
    // Marks `folder` when it lies where start-up does not look; otherwise holds nothing.
    explicit OutsideWorkMark(const QString& folder);
    ~OutsideWorkMark(); // removes the mark
    OutsideWorkMark(const OutsideWorkMark&) = delete;
    OutsideWorkMark& operator=(const OutsideWorkMark&) = delete;

    bool held() const { return m_lock.held(); }

    // Calls `clean` with the folder of every mark in `markFolder` whose run is gone, then
    // removes the mark. A mark naming no existing absolute folder just goes. Returns how
    // many marks went.
    static int followDead(const QString& markFolder, const std::function<void(const QString&)>& clean);

private:
    RunLock m_lock;
};

// A hidden work folder "<prefix>XXXXXX" in `parent` with its lock "<prefix>XXXXXX.lock"
// beside it, held for the folder's life. The lock is made before the folder and removed
// after it, so a folder without a held lock is always a dead run's. A folder outside the
// data folder is marked for start-up (OutsideWorkMark) for the same life.
class RunWorkFolder
{
public:
    // Null when the folder cannot be made, errno saying why.
    static std::unique_ptr<RunWorkFolder> create(const QString& parent, const QString& prefix);
    ~RunWorkFolder(); // removes the folder, then its lock, then its mark

    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + QLatin1Char('/') + name; }

    // Removes the work folders "<prefix>*" (and their lone locks) in `parent` whose
    // runs are gone; a live run's stay. Returns how many folders went.
    static int removeDead(const QString& parent, const QString& prefix);

private:
    RunWorkFolder() = default;
    QString m_path;
    std::unique_ptr<OutsideWorkMark> m_mark; // declared first: it goes last
    RunLock m_lock;
};

// Writes `bytes` into a temporary file beside `target` (".kestro-tmp-<name>-XXXXXX",
// locked for its life by an flock on itself), flushes it and renames it over `target`,
// so a kill leaves the old file or the new one. Returns 0 or the system error number.
int ReplaceFileLocked(const QString& target, const QByteArray& bytes);

// Removes the temporary files of ReplaceFileLocked in `folder` that killed writers left
// (their flock is free); a live writer's stay. Returns how many went.
int RemoveDeadTemporaries(const QString& folder);

// True for the name of such a temporary file. A user's name that merely looks like a
// copy ("osszes.vts.backup", "a.dbf.123456") is never one.
bool IsReplacementTemporary(const QString& fileName);

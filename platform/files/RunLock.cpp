#include "platform/files/RunLock.h"
#include "platform/files/NoFollow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kTemporaryPrefix = QStringLiteral(".kestro-tmp-");
const QString kMarkPrefix = QStringLiteral(".kestro-mark-");

QString g_markFolder;   // empty: no marks
QString g_walkedFolder; // with a trailing separator

QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

bool exists(const QString& path)
{
    struct stat st;
    return ::lstat(encoded(path).constData(), &st) == 0;
}

QString randomTail()
{
    static const char chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString tail;
    for (int i = 0; i < 6; ++i)
        tail += QLatin1Char(chars[QRandomGenerator::global()->bounded(int(sizeof chars - 1))]);
    return tail;
}

// Holds a new file "<prefix>XXXXXX" in `folder`; false when none can be made.
bool createRandom(RunLock& lock, const QString& folder, const QString& prefix)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (lock.create(folder + QLatin1Char('/') + prefix + randomTail()))
            return true;
        if (errno != EEXIST && errno != EWOULDBLOCK && errno != ESTALE)
            return false;
    }
    return false;
}

// Every open of a lock, mark or temporary of ours: never through a link (ELOOP), never
// waiting on a FIFO put under the name.
constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

} // namespace

RunLock::~RunLock()
{
    release();
}

bool RunLock::holdOpened(int fd, const QString& path)
{
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno; // EWOULDBLOCK: a live holder's
        ::close(fd);
        errno = err;
        return false;
    }
    // A clean-up that found the file free may have removed it between our open and our
    // flock: then we hold a file nobody can see, and the name is not ours.
    struct stat held {}, named {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
        ::close(fd);
        errno = EINVAL; // a FIFO, device or folder under our name is nothing of ours to hold
        return false;
    }
    if (::lstat(encoded(path).constData(), &named) != 0 || held.st_ino != named.st_ino
        || held.st_dev != named.st_dev) {
        ::close(fd);
        errno = ESTALE; // not EAGAIN, which is EWOULDBLOCK here: nobody holds this name
        return false;
    }
    m_fd = fd;
    m_path = path;
    return true;
}

bool RunLock::create(const QString& path)
{
    release();
    return holdOpened(::open(encoded(path).constData(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0644), path);
}

bool RunLock::takeOrCreate(const QString& path)
{
    release();
    const int fd = ::open(encoded(path).constData(), O_RDWR | O_CREAT | kOpenFlags, 0666);
    if (fd < 0 && errno == ELOOP) {
        // A link under the lock's name is no lock of anyone's: it goes as a link (what it
        // leads to is never opened, truncated nor written), and the caller looks again.
        ::unlink(encoded(path).constData());
        errno = ESTALE;
        return false;
    }
    return holdOpened(fd, path);
}

bool RunLock::takeExisting(const QString& path)
{
    release();
    int fd = ::open(encoded(path).constData(), O_RDWR | kOpenFlags);
    if (fd < 0 && errno == EACCES)
        fd = ::open(encoded(path).constData(), O_RDONLY | kOpenFlags);
    return holdOpened(fd, path);
}

void RunLock::releaseAndRemove()
{
    if (m_fd >= 0)
        ::unlink(encoded(m_path).constData());
    release();
}

void RunLock::release()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

void SetOutsideWorkMarks(const QString& markFolder, const QString& walkedFolder)
{
    g_markFolder = markFolder.isEmpty() ? QString() : cleanAbsolute(markFolder);
    g_walkedFolder = walkedFolder.isEmpty() ? QString() : cleanAbsolute(walkedFolder) + QLatin1Char('/');
}

OutsideWorkMark::OutsideWorkMark(const QString& folder)
{
    if (g_markFolder.isEmpty())
        return;
    const QString where = cleanAbsolute(folder);
    if (where == g_markFolder || (!g_walkedFolder.isEmpty() && (where + QLatin1Char('/')).startsWith(g_walkedFolder)))
        return; // start-up looks there anyway
    // A folder the mark cannot be made in leaves the work unmarked: the next run into
    // the same folder still removes it.
    if (!createRandom(m_lock, g_markFolder, kMarkPrefix))
        return;
    // The folder as it really is: start-up follows a mark only to a folder with no link on
    // the way, so that a mark never leads it anywhere a link points to now.
    const QString real = QFileInfo(where).canonicalFilePath();
    const QByteArray text = (real.isEmpty() ? where : real).toUtf8();
    if (::pwrite(m_lock.fd(), text.constData(), size_t(text.size()), 0) != text.size())
        m_lock.releaseAndRemove();
}

OutsideWorkMark::~OutsideWorkMark()
{
    m_lock.releaseAndRemove();
}

int OutsideWorkMark::followDead(const QString& markFolder, const std::function<void(const QString&)>& clean)
{
    const QDir dir(markFolder);
    int followed = 0;
    for (const QString& name : dir.entryList({kMarkPrefix + QLatin1Char('*')},
                                                QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive)) {
        const QString path = dir.filePath(name);
        if (IsLinkItself(path)) {
            // no mark of ours: it is neither read through nor followed, and goes as a link
            if (::unlink(encoded(path).constData()) == 0)
                ++followed;
            continue;
        }
        RunLock mark;
        if (!mark.takeExisting(path))
            continue; // its run is still at work
        // a mark is a path, never more: anything longer is not one of ours
        struct stat st {};
        if (::fstat(mark.fd(), &st) == 0 && st.st_size <= 64 * 1024) {
            QByteArray text(qsizetype(st.st_size), '\0');
            const ssize_t n = ::pread(mark.fd(), text.data(), size_t(text.size()), 0);
            const QString folder = QString::fromUtf8(text.left(qMax<qsizetype>(n, 0)));
            // followed only to a real folder with no link on the way, as the mark was written
            if (n == st.st_size && QDir::isAbsolutePath(folder) && !folder.contains(QLatin1Char('\0'))
                && QFileInfo(folder).isDir() && QFileInfo(folder).canonicalFilePath() == QDir::cleanPath(folder))
                clean(QDir::cleanPath(folder));
        }
        mark.releaseAndRemove();
        ++followed;
    }
    return followed;
}

std::unique_ptr<RunWorkFolder> RunWorkFolder::create(const QString& parent, const QString& prefix)
{
    std::unique_ptr<RunWorkFolder> work(new RunWorkFolder);
    // the mark comes before the lock and the folder and goes after them
    work->m_mark = std::make_unique<OutsideWorkMark>(parent);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = QDir(parent).absoluteFilePath(prefix + randomTail());
        if (exists(path))
            continue;
        if (!work->m_lock.create(path + QStringLiteral(".lock"))) {
            if (errno == EEXIST || errno == EWOULDBLOCK || errno == ESTALE)
                continue;
            return nullptr;
        }
        if (::mkdir(encoded(path).constData(), 0700) == 0) {
            work->m_path = path;
            return work;
        }
        const int err = errno;
        work->m_lock.releaseAndRemove();
        errno = err;
        if (err != EEXIST)
            return nullptr;
    }
    return nullptr;
}

RunWorkFolder::~RunWorkFolder()
{
    if (!m_path.isEmpty())
        RemoveEntryNoFollow(m_path);
    m_lock.releaseAndRemove();
}

int RunWorkFolder::removeDead(const QString& parent, const QString& prefix)
{
    const QDir dir(parent);
    const QStringList names = dir.entryList({prefix + QLatin1Char('*')},
                                            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    int removed = 0;
    for (const QString& name : names) {
        if (name.endsWith(QLatin1String(".lock")))
            continue;
        const QString work = dir.filePath(name);
        const QString lockPath = work + QStringLiteral(".lock");
        // a link under the lock's name is no lock of a run: it goes as a link
        if (IsLinkItself(lockPath))
            ::unlink(encoded(lockPath).constData());
        RunLock lock;
        // the lock comes before the folder and goes after it: no lock file, no owner
        if (exists(lockPath) && !lock.takeExisting(lockPath))
            continue;
        // a link under the folder's name goes as a link, never walked
        RemoveEntryNoFollow(work);
        lock.releaseAndRemove();
        ++removed;
    }
    for (const QString& name : names) {
        if (!name.endsWith(QLatin1String(".lock")) || exists(dir.filePath(name.chopped(5))))
            continue;
        const QString lockPath = dir.filePath(name);
        if (IsLinkItself(lockPath)) {
            ::unlink(encoded(lockPath).constData());
            continue;
        }
        RunLock lock;
        if (lock.takeExisting(lockPath))
            lock.releaseAndRemove();
    }
    return removed;
}

int ReplaceFileLocked(const QString& target, const QByteArray& bytes)
{
    struct stat old {};
    const bool hadTarget = ::stat(encoded(target).constData(), &old) == 0;
    const QFileInfo info(target);
    const OutsideWorkMark mark(info.absolutePath());
    // The target's name is there only for whoever looks into the folder; it is cut so
    // that the whole name stays within the file system's limit.
    QString shown = info.fileName();
    while (!shown.isEmpty() && encoded(kTemporaryPrefix + shown + QStringLiteral("-XXXXXX")).size() > 255)
        shown.chop(1);
    RunLock lock;
    if (!createRandom(lock, info.absolutePath(), kTemporaryPrefix + shown + QLatin1Char('-')))
        return errno ? errno : EIO;
    const QString temp = lock.path();
    const int fd = lock.fd();
    int err = 0;
    if (hadTarget)
        ::fchmod(fd, old.st_mode & 07777);
    qint64 done = 0;
    while (!err && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            err = n < 0 ? errno : EIO;
        else
            done += n;
    }
    if (!err && ::fsync(fd) != 0)
        err = errno;
    // the temporary file keeps its flock through the rename: it is the same file
    if (!err && ::rename(encoded(temp).constData(), encoded(target).constData()) != 0)
        err = errno;
    if (err)
        lock.releaseAndRemove();
    else
        lock.release();
    return err;
}

int RemoveDeadTemporaries(const QString& folder)
{
    const QDir dir(folder);
    int removed = 0;
    for (const QString& name : dir.entryList({kTemporaryPrefix + QLatin1Char('*')},
                                                QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive)) {
        const QString path = dir.filePath(name);
        // our temporaries are made as files of their own: a link under such a name goes
        // as a link, and what it leads to is never opened
        if (IsLinkItself(path)) {
            if (::unlink(encoded(path).constData()) == 0)
                ++removed;
            continue;
        }
        RunLock lock;
        if (!lock.takeExisting(path))
            continue; // a writer still at work
        lock.releaseAndRemove();
        ++removed;
    }
    return removed;
}

bool IsReplacementTemporary(const QString& fileName)
{
    return QFileInfo(fileName).fileName().startsWith(kTemporaryPrefix);
}

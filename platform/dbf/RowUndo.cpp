#include "platform/dbf/RowUndo.h"

#include "platform/dbf/DbfError.h"
#include "platform/files/FolderEntries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// magic, image length, offset in the table, the table's inode, hash of all that and the image
constexpr char kMagic[4] = {'K', 'R', 'U', '1'};
constexpr int kHead = 32;
constexpr quint32 kMaxImage = 1u << 20; // far above the widest row dBase allows

std::function<void(int)>& stepHook()
{
    static std::function<void(int)> hook;
    return hook;
}

void step(int n)
{
    if (stepHook())
        stepHook()(n);
}

void put32(char* p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

void put64(char* p, quint64 v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

quint64 get64(const char* p)
{
    quint64 v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | quint64(static_cast<unsigned char>(p[i]));
    return v;
}

// FNV-1a: the record is checked whole, so a torn record (killed while it was
// being written, before the row was touched) is never replayed
quint64 hashOf(const char* head, const char* image, qint64 length)
{
    quint64 h = 1469598103934665603ull;
    auto feed = [&h](const char* p, qint64 n) {
        for (qint64 i = 0; i < n; ++i) {
            h ^= static_cast<unsigned char>(p[i]);
            h *= 1099511628211ull;
        }
    };
    feed(head + 4, 20);
    feed(image, length);
    return h;
}

// Writes (or reads) all of `size` bytes at `offset`, going on after short transfers.
bool transferAll(int fd, char* data, qint64 size, qint64 offset, bool write)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = write ? ::pwrite(fd, data + done, size_t(size - done), off_t(offset + done))
                                : ::pread(fd, data + done, size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool writeAll(int fd, const char* data, qint64 size, qint64 offset)
{
    return transferAll(fd, const_cast<char*>(data), size, offset, true);
}

bool readAll(int fd, char* into, qint64 size, qint64 offset)
{
    return transferAll(fd, into, size, offset, false);
}

QString writeFailed(int err)
{
    return QStringLiteral("A tábla nem írható: %1").arg(dbfSystemError(err));
}

// Puts the old image of one rollback file back into the table when its record
// is valid and belongs to this very table file. The caller holds the file's lock.
void replayOne(int undoFd, const QString& tablePath)
{
    char head[kHead];
    if (!readAll(undoFd, head, kHead, 0) || std::memcmp(head, kMagic, 4) != 0)
        return; // empty, voided or torn before the row was touched
    const quint32 length = quint32(static_cast<unsigned char>(head[4])) | quint32(static_cast<unsigned char>(head[5])) << 8
        | quint32(static_cast<unsigned char>(head[6])) << 16 | quint32(static_cast<unsigned char>(head[7])) << 24;
    if (length == 0 || length > kMaxImage)
        return;
    QByteArray image(qsizetype(length), Qt::Uninitialized);
    if (!readAll(undoFd, image.data(), length, kHead) || hashOf(head, image.constData(), length) != get64(head + 24))
        return;
    const qint64 offset = qint64(get64(head + 8));
    const int fd = ::open(QFile::encodeName(tablePath).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        throw DbfError(QStringLiteral("Egy félbeszakadt sorírás nem állítható vissza: %1").arg(dbfSystemError(errno)),
                       tablePath);
    struct stat st {};
    const bool same = ::fstat(fd, &st) == 0 && quint64(st.st_ino) == get64(head + 16)
        && offset >= 0 && offset + qint64(length) <= qint64(st.st_size);
    // a table switched since (pack, empty) is another file: the record is stale
    const bool ok = !same || (writeAll(fd, image.constData(), length, offset) && ::fdatasync(fd) == 0);
    const int err = errno;
    ::close(fd);
    if (!ok)
        throw DbfError(QStringLiteral("Egy félbeszakadt sorírás nem állítható vissza: %1").arg(dbfSystemError(err)),
                       tablePath);
}

} // namespace

void RowUndo::setStepHook(std::function<void(int)> hook)
{
    stepHook() = std::move(hook);
}

RowUndo::~RowUndo()
{
    close();
}

void RowUndo::close()
{
    if (m_fd < 0)
        return;
    // every rewrite of ours finished (or was undone): the file goes while we still hold its lock
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}

void RowUndo::rewrite(const QString& tablePath, int tableFd, ino_t inode, qint64 offset, const char* row, qint64 length)
{
    // The kernel copies a write page by page and stops for a kill only between
    // pages, so a row inside one page is new or old as a whole; 4 KiB is the
    // smallest page Linux uses. Only a row across a boundary needs the record.
    constexpr qint64 kPage = 4096;
    if (offset / kPage == (offset + length - 1) / kPage) {
        if (!writeAll(tableFd, row, length, offset))
            throw DbfError(writeFailed(errno), tablePath);
        return;
    }
    if (m_fd < 0)
        openRecordFile(tablePath);
    m_record.resize(kHead + length);
    char* head = m_record.data();
    std::memcpy(head, kMagic, 4);
    put32(head + 4, quint32(length));
    put64(head + 8, quint64(offset));
    put64(head + 16, quint64(inode));
    // the old image as the file has it, not as a cache remembers it
    if (!readAll(tableFd, head + kHead, length, offset))
        throw DbfError(QStringLiteral("A tábla nem olvasható: %1").arg(dbfSystemError(errno)), tablePath);
    put64(head + 24, hashOf(head, head + kHead, length));
    if (!writeAll(m_fd, m_record.constData(), m_record.size(), 0))
        throw DbfError(writeFailed(errno), tablePath);
    step(1);
    if (!writeAll(tableFd, row, length, offset)) {
        const int err = errno;
        // a write that failed halfway is put right at once, not left for the next open
        if (writeAll(tableFd, head + kHead, length, offset)) {
            static const char voided[4] = {0, 0, 0, 0};
            writeAll(m_fd, voided, 4, 0);
        }
        throw DbfError(writeFailed(err), tablePath);
    }
    step(2);
    static const char voided[4] = {0, 0, 0, 0};
    if (!writeAll(m_fd, voided, 4, 0))
        throw DbfError(writeFailed(errno), tablePath);
}

void RowUndo::openRecordFile(const QString& tablePath)
{
    // An opener removes a record file nobody holds, and between its creation and our
    // lock this one is such a file. So it is locked before anything goes into it, and
    // it is ours only if it is still in the folder once locked; otherwise an opener
    // took it away (empty, so nothing was lost) and another name is tried. From the
    // lock on, openers leave it alone until we are gone.
    const QString base = tablePath + QLatin1Char('.');
    for (int attempt = 0;; ++attempt) {
        const QString path = base + QString::number(QRandomGenerator::system()->generate64() & 0xFFFFFFFFFFull, 36)
            + QStringLiteral(".undo");
        const QByteArray native = QFile::encodeName(path);
        int err = 0;
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            err = errno;
            if (err == EEXIST && attempt < 8)
                continue;
            throw DbfError(QStringLiteral("A tábla mellé nem írható a sorírás visszaállító fájlja: %1")
                               .arg(dbfSystemError(err)),
                           tablePath);
        }
        step(0);
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            struct stat st {};
            if (::fstat(fd, &st) == 0 && st.st_nlink > 0) {
                m_path = path;
                m_fd = fd;
                return;
            }
            err = ENOENT; // removed by an opener before we locked it
        } else {
            err = errno; // EWOULDBLOCK: an opener holds it for a moment and removes it
        }
        ::close(fd);
        if ((err != ENOENT && err != EWOULDBLOCK) || attempt >= 8)
            throw DbfError(QStringLiteral("A sorírás visszaállító fájlja nem zárolható: %1").arg(dbfSystemError(err)),
                           tablePath);
    }
}

void RowUndo::replayLeftOver(const QString& tablePath)
{
    const QFileInfo table(tablePath);
    const QByteArray folder = QFile::encodeName(table.absolutePath());
    const QByteArray prefix = QFile::encodeName(table.fileName()) + '.';
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    QList<QByteArray> found;
    while (const dirent* e = ::readdir(dir)) {
        const size_t n = std::strlen(e->d_name);
        // the table's name in any spelling: the inode in the record tells whose it is
        if (n > size_t(prefix.size()) + 5 && ::strncasecmp(e->d_name, prefix.constData(), size_t(prefix.size())) == 0
            && std::strcmp(e->d_name + n - 5, ".undo") == 0)
            found << QByteArray(e->d_name);
    }
    ::closedir(dir);
    for (const QByteArray& name : found) {
        const QByteArray path = folder + '/' + name;
        const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            // a link under a record's name is no record of ours: it goes as a link, and
            // what it leads to is neither read nor written
            if (errno == ELOOP)
                ::unlink(path.constData());
            continue;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd); // nothing a writer of ours made
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd); // a live writer's
            continue;
        }
        try {
            replayOne(fd, tablePath);
        } catch (...) {
            ::close(fd);
            throw;
        }
        // voided first: an opener that got here just behind us finds nothing to put back
        static const char voided[4] = {0, 0, 0, 0};
        writeAll(fd, voided, 4, 0);
        ::unlink(path.constData());
        ::close(fd);
    }
}

QStringList RowUndo::replayLeftOverIn(const QString& folder, const FolderEntries& entries)
{
    QStringList tables;
    for (const FolderEntry& e : entries) {
        // a link under a record's name is taken up too: replayLeftOver removes it as a link
        if (e.isFolder() || !e.name.endsWith(QLatin1String(".undo"), Qt::CaseInsensitive))
            continue;
        // "<table file>.<token>.undo"
        const QString name = e.name.chopped(5);
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot > 0 && !tables.contains(name.left(dot)))
            tables << name.left(dot);
    }
    QStringList failed;
    for (const QString& table : tables) {
        // the table's name in another spelling; a table that is gone has no row to put back
        QString path;
        for (const FolderEntry& e : entries)
            if (e.name == table && IsFileOrLinkToFile(folder, e)) {
                path = folder + QLatin1Char('/') + e.name;
                break;
            }
        if (path.isEmpty())
            for (const FolderEntry& e : entries)
                if (e.name.compare(table, Qt::CaseInsensitive) == 0 && IsFileOrLinkToFile(folder, e))
                    path = folder + QLatin1Char('/') + e.name;
        if (path.isEmpty())
            continue;
        try {
            replayLeftOver(path);
        } catch (const DbfError& e) {
            failed << QString::fromUtf8(e.what());
        }
    }
    return failed;
}

QStringList RowUndo::replayLeftOverUnder(const QString& folder)
{
    QStringList failed;
    WalkFolders(folder, [&](const QString& path, FolderEntries& entries) { failed += replayLeftOverIn(path, entries); });
    return failed;
}

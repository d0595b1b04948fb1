/*
 * Writes a file's bytes through to the disk, and separately flushes the folder holding its name,
 * since fsync on a file does not cover its directory entry.
 */
#include "platform/files/FlushedFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int WriteFlushedFile(const QString& path, const QByteArray& bytes)
{
    const QByteArray native = QFile::encodeName(path);
    // never through a link, nor into a FIFO or device put under the name
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    struct stat st;
    // Checked on the open descriptor, so the name cannot be swapped between check and write.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return EINVAL;
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 sets no errno, and a stale 0 would read as success.
            const int err = n < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(native.constData());
            return err;
        }
        done += n;
    }
    if (::fsync(fd) != 0) {
        // Saved first, as close and unlink may overwrite errno.
        const int err = errno;
        ::close(fd);
        ::unlink(native.constData());
        return err;
    }
    ::close(fd);
    return 0;
}

void FlushFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

#include "platform/files/HolderLock.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

HolderLock::HolderLock(const QString& path) : m_path(path) {}

HolderLock::~HolderLock()
{
    unlock();
}

bool HolderLock::tryLock()
{
    if (m_fd >= 0)
        return true;
    m_error = 0;
    const QByteArray native = QFile::encodeName(m_path);
    // A holder that lets go removes the file before its flock ends, so the file we
    // got the flock on may no longer be the one at the path: then we look again.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            m_error = errno;
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            if (err == EWOULDBLOCK)
                return false; // a live holder's
            m_error = err;
            return false;
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) != 0 || ::stat(native.constData(), &named) != 0 || held.st_dev != named.st_dev
            || held.st_ino != named.st_ino) {
            ::close(fd);
            continue;
        }
        // Who holds it, for a person looking at the file; only the flock counts.
        const QByteArray who = QByteArray::number(qint64(::getpid())) + '\n'
            + QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n';
        if (::ftruncate(fd, 0) == 0)
            (void)!::pwrite(fd, who.constData(), size_t(who.size()), 0);
        m_fd = fd;
        return true;
    }
    m_error = EAGAIN;
    return false;
}

void HolderLock::unlock()
{
    if (m_fd < 0)
        return;
    // Removed while still held: whoever gets the flock of this file after us finds
    // that it is no longer the file at the path, and makes a new one.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}

bool HolderLock::removeIfStale(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return true;
    HolderLock lock(path);
    if (!lock.tryLock())
        return false;
    lock.unlock();
    return true;
}

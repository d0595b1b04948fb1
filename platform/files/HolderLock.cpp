#include "platform/files/HolderLock.h"

#include <QCoreApplication>
#include <QSysInfo>

#include <cerrno>
#include <unistd.h>

HolderLock::HolderLock(const QString& path) : m_path(path) {}

HolderLock::~HolderLock()
{
    unlock();
}

bool HolderLock::tryLock()
{
    if (m_lock.held())
        return true;
    m_error = 0;
    // A holder that lets go removes the file before its flock ends, so the file we
    // got the flock on may no longer be the one at the path: then we look again.
    for (int attempt = 0; attempt < 16; ++attempt) {
        if (m_lock.takeOrCreate(m_path)) {
            // Who holds it, for a person looking at the file; only the flock counts.
            const QByteArray who = QByteArray::number(qint64(::getpid())) + '\n'
                + QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n';
            if (::ftruncate(m_lock.fd(), 0) == 0)
                (void)!::pwrite(m_lock.fd(), who.constData(), size_t(who.size()), 0);
            return true;
        }
        if (errno == EWOULDBLOCK)
            return false; // a live holder's
        if (errno != ESTALE) {
            m_error = errno;
            return false;
        }
    }
    m_error = EAGAIN;
    return false;
}

void HolderLock::unlock()
{
    // Removed while still held: whoever gets the flock of this file after us finds
    // that it is no longer the file at the path, and makes a new one.
    m_lock.releaseAndRemove();
}

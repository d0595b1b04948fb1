#pragma once
#include "platform/files/RunLock.h"

#include <QString>

// A lock that lasts exactly as long as its holder lives. The holder keeps an flock on
// the lock file; the kernel lets go of it when the holder dies, however it dies. A lock
// file whose flock is free therefore belongs to nobody, whatever it holds (nothing,
// half a line, another process's number after a power cut) and is taken over.
//
// Two HolderLocks on the same file exclude each other in one process too (an flock
// belongs to an open file, not to the process).
class HolderLock
{
public:
    explicit HolderLock(const QString& path);
    ~HolderLock(); // unlock()
    HolderLock(const HolderLock&) = delete;
    HolderLock& operator=(const HolderLock&) = delete;

    // True when the lock is ours now. False when a live holder has it (error() is 0)
    // or when the lock file cannot be made or locked (error() is the system error).
    bool tryLock();
    // Removes the lock file, then lets go of it.
    void unlock();
    int error() const { return m_error; }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    RunLock m_lock;
    int m_error = 0;
};

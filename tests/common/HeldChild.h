#pragma once
// A child process that takes something (a lock, a set, a work folder) and then waits to be
// killed, for the tests that show what a live holder keeps and what a killed one leaves.
#include <csignal>
#include <functional>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs `hold` in a child and returns once it has; -1 when no child could be made.
inline pid_t holdInChild(const std::function<void()>& hold)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        hold();
        (void)!::write(ready[1], "r", 1);
        for (;;)
            ::pause();
    }
    char r = 0;
    (void)!::read(ready[0], &r, 1);
    ::close(ready[0]);
    ::close(ready[1]);
    return pid;
}

inline void killChild(pid_t pid)
{
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

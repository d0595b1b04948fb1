// Runs one replacement of a file set and kills itself at a chosen step, so that the
// test can see what a kill there leaves behind.
// Usage: fileset_child <journal folder> <set name> <kill step | -1> (<new> <target> <aside|->)...
#include "platform/files/FileSet.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {
int g_killAt = -1;
void killHere(int step)
{
    if (step == g_killAt)
        std::raise(SIGKILL);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    g_killAt = args[3].toInt();
    FileSet::setStepHookForTests(&killHere);
    try {
        FileSet set(args[1], args[2]);
        set.lock();
        for (int i = 4; i + 2 < args.size(); i += 3) {
            if (args[i] == QLatin1String("-"))
                set.remove(args[i + 1]);
            else
                set.replace(args[i], args[i + 1], args[i + 2] == QLatin1String("-") ? QString() : args[i + 2]);
        }
        if (args.size() == 4) {
            // hold the lock until killed
            std::puts("locked");
            std::fflush(stdout);
            for (;;)
                pause();
        }
        set.commit();
    } catch (const FileSetError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

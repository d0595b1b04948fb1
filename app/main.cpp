#include "KestroApplication.h"
#include "StartUp.h"
#include "UnattendedDialogs.h"

#include "platform/shell/AccentRoom.h"
#include "platform/shell/ProgramLocale.h"
#include "platform/shell/SingleInstance.h"
#include "workspace/uMain.h"

#include <memory>

namespace {

// Declared after the application object, so it runs before that object goes, on every
// way out of main.
struct WindowsTakenDown
{
    ~WindowsTakenDown() { StartUp::TearDown(); }
};

} // namespace

int main(int argc, char* argv[])
{
    KestroApplication app(argc, argv);
    std::unique_ptr<UnattendedDialogs> unattended(UnattendedDialogs::fromEnvironment());
    WindowsTakenDown takenDown;
    // Hungarian numbers and dates whatever the system is set to; before any window is built.
    ProgramLocale::install();
    // Message boxes and standard dialogs answer in Hungarian; without the file they keep
    // Qt's English buttons and the program starts all the same.
    InstallQtHungarian();
    AccentRoom::install(app);
    SingleInstance instance(QStringLiteral("Kestro 26"));
    // Another copy runs: it comes to the front and this one ends without touching anything.
    if (instance.activateRunningCopy())
        return 0;
    instance.listen();
    if (!StartUp::Run())
        return 1;
    if (!frmMain)
        return 1;
    QObject::connect(&instance, &SingleInstance::activationRequested, frmMain, [] {
        if (frmMain->isMinimized())
            frmMain->showNormal();
        frmMain->raise();
        frmMain->activateWindow();
    });
    frmMain->show();
    // The first activation brings up the start screen with the login; the window asks for
    // it rather than waiting for a window manager that may not give it.
    frmMain->activateWindow();
    return app.exec();
}

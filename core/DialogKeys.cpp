#include "DialogKeys.h"

#include "AppPaths.h"
#include "platform/shell/DesktopApps.h"
#include "platform/shell/Dialogs.h"

#include <QFileInfo>
#include <QKeyEvent>

void OpenUserGuide(QWidget* owner)
{
    // No help file is shipped with this edition: a missing one has to be told, not
    // passed over in silence.
    const QString file = AppPaths::path(QStringLiteral("Data\\Kestro26.chm"));
    if (QFileInfo(file).isFile() && DesktopApps::openFile(file))
        return;
    Dialogs::warning(QStringLiteral("A Felhasználói Útmutató ezen a rendszeren nem érhető el..."),
                     owner);
}

bool DialogHelpKeys(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && !(event->modifiers() & Qt::AltModifier)) {
        OpenUserGuide();
        return true;
    }
    if (event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier))
        return true;
    return false;
}

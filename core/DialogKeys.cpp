#include "DialogKeys.h"

#include "AppPaths.h"
#include "platform/shell/DesktopApps.h"

#include <QKeyEvent>

bool DialogHelpKeys(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && !(event->modifiers() & Qt::AltModifier)) {
        DesktopApps::openFile(AppPaths::path(QStringLiteral("Data\\Kestro26.chm")));
        return true;
    }
    if (event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier))
        return true;
    return false;
}

/*
 * Keeps an exception that escapes an event handler from ending the program, and loads Qt's
 * Hungarian texts. notify wraps the normal dispatch; its catch asks currentText for the words to
 * show, where an empty string means that nothing is shown.
 */
#include "KestroApplication.h"

#include "platform/dbf/DbfError.h"
#include "platform/shell/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include <exception>

KestroApplication::KestroApplication(int& argc, char** argv) : QApplication(argc, argv) {}

namespace ExceptionBoundary {

QString currentText()
{
    try {
        // Rethrows the exception in flight to sort it by type; with none in flight this would end
        // the program through std::terminate.
        throw;
    } catch (const DbfAbort&) {
        return QString();
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what()).trimmed();
        // A blank what() gets the general text, because notify would take an empty one for a
        // silent refusal.
        if (!text.isEmpty())
            return text;
        return QStringLiteral("Váratlan hiba történt.");
    } catch (...) {
        return QStringLiteral("Váratlan hiba történt.");
    }
}

} // namespace ExceptionBoundary

bool KestroApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const QString text = ExceptionBoundary::currentText();
        if (!text.isEmpty()) {
            // The box runs an event loop of its own; an error raised in there is caught
            // by the same boundary one level down.
            Dialogs::error(text);
        }
        return true;
    }
}

bool InstallQtHungarian(const QStringList& folders)
{
    QStringList where = folders;
    if (where.isEmpty())
        where << QLibraryInfo::path(QLibraryInfo::TranslationsPath)
              << QStringLiteral("/usr/share/qt6/translations");
    for (const QString& folder : where) {
        const QString file = QDir(folder).filePath(QStringLiteral("qtbase_hu.qm"));
        if (!QFileInfo::exists(file))
            continue;
        // installTranslator takes no ownership, so the application object as parent keeps the
        // translator alive.
        auto* translator = new QTranslator(qApp);
        if (translator->load(file)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
        delete translator;
    }
    return false;
}

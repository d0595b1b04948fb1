/*
 * Stands in for the dialogs of a run without a user: each request is written to the record file
 * and answered at once, with no window shown. fromEnvironment installs the handler, after which
 * requests made through Dialogs arrive at the overrides here. Those pack what would have been
 * shown into a Dialogs::Shown, pass it to record, and return a fixed answer. Recording comes
 * first, so the line is written before the caller acts on the answer.
 */
#include "UnattendedDialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The words are what a reader of the record file sees; Icon::None leaves the switch and shares the
// final return.
QString iconName(Dialogs::Icon icon)
{
    switch (icon) {
    case Dialogs::Icon::Information: return QStringLiteral("information");
    case Dialogs::Icon::Warning: return QStringLiteral("warning");
    case Dialogs::Icon::Error: return QStringLiteral("error");
    case Dialogs::Icon::Question: return QStringLiteral("question");
    case Dialogs::Icon::None: break;
    }
    return QStringLiteral("none");
}

} // namespace

UnattendedDialogs::UnattendedDialogs(const QString& recordFile) : m_file(recordFile) {}

UnattendedDialogs::~UnattendedDialogs()
{
    // Withdraws only itself: a handler that was installed later stays in place, and Dialogs is not
    // left pointing at a destroyed object.
    if (&Dialogs::handler() == this)
        Dialogs::setHandler(nullptr);
}

UnattendedDialogs* UnattendedDialogs::fromEnvironment()
{
    // An unset variable and an empty one both read as empty here, and leave the current handler as
    // it was.
    const QString file = qEnvironmentVariable("KESTRO_UNATTENDED");
    if (file.isEmpty())
        return nullptr;
    auto* handler = new UnattendedDialogs(file);
    Dialogs::setHandler(handler);
    return handler;
}

void UnattendedDialogs::record(const Dialogs::Shown& shown)
{
    // The buttons in shown are not written, so the record does not tell which answers a box
    // offered.
    QJsonObject line{{QStringLiteral("kind"), shown.kind},
                     {QStringLiteral("title"), shown.title},
                     {QStringLiteral("text"), shown.text},
                     {QStringLiteral("icon"), iconName(shown.icon)},
                     {QStringLiteral("details"), shown.details}};
    // Opened and closed again for each entry. If the open fails, the entry is dropped without a
    // word and the dialog still gets its answer.
    QFile f(m_file);
    // Appended line by line: what was said before a crash is still there to read.
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

QMessageBox::StandardButton UnattendedDialogs::message(QWidget*, const QString& title,
                                                       const QString& text, Dialogs::Icon icon,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton)
{
    record({QStringLiteral("message"), title, text, icon, buttons, {}});
    // The default counts only if the box has that button. Yes|No with default Yes gives Yes;
    // Yes|No with NoButton goes on to the loop, finds neither Ok nor Cancel, and gives No.
    if (defaultButton != QMessageBox::NoButton && buttons.testFlag(defaultButton))
        return defaultButton;
    for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::No})
        if (buttons.testFlag(b))
            return b;
    // Reached when the box has none of the three, such as one with Yes alone; the caller then gets
    // Cancel although it was not offered.
    return QMessageBox::Cancel;
}

void UnattendedDialogs::messageWithDetails(QWidget*, const QString& title, const QString& text,
                                           Dialogs::Icon icon, const QString& details)
{
    record({QStringLiteral("message"), title, text, icon, QMessageBox::Ok, details});
}

void UnattendedDialogs::notice(QWidget*, const QString& title, const QString& text, int)
{
    record({QStringLiteral("notice"), title, text, Dialogs::Icon::None, {}, {}});
}

QString UnattendedDialogs::openFile(QWidget*, const QString& caption, const QString&,
                                    const QString& filter)
{
    // The filter goes into the text field. openFiles writes the same kind, so the record does not
    // tell the two apart.
    record({QStringLiteral("open"), caption, filter, Dialogs::Icon::None, {}, {}});
    return {};
}

QStringList UnattendedDialogs::openFiles(QWidget*, const QString& caption, const QString&,
                                         const QString& filter)
{
    record({QStringLiteral("open"), caption, filter, Dialogs::Icon::None, {}, {}});
    return {};
}

QString UnattendedDialogs::saveFile(QWidget*, const QString& caption, const QString&,
                                    const QString& filter)
{
    record({QStringLiteral("save"), caption, filter, Dialogs::Icon::None, {}, {}});
    return {};
}

QString UnattendedDialogs::folder(QWidget*, const QString& caption, const QString&)
{
    record({QStringLiteral("folder"), caption, {}, Dialogs::Icon::None, {}, {}});
    return {};
}

// The value parameter is left unnamed and untouched, so the caller's variable keeps what it held.
bool UnattendedDialogs::input(QWidget*, const QString& title, const QString& label, QString&,
                              bool)
{
    record({QStringLiteral("input"), title, label, Dialogs::Icon::None, {}, {}});
    return false;
}

int UnattendedDialogs::modal(QDialog* dialog)
{
    // The object name serves as the text, which identifies a window even when its title is empty.
    record({QStringLiteral("modal"), dialog->windowTitle(), dialog->objectName(),
            Dialogs::Icon::None, {}, {}});
    // Queued: a quit asked for here would close the windows at once, before the caller
    // has taken in the refusal.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    return QDialog::Rejected;
}

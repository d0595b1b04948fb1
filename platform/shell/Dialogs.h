#pragma once
// Every message box, input box, file or folder dialog and modal window run of the
// program goes through here. The program shows the real Qt dialog; a test installs a
// scripted handler that answers from a queue and records what was shown.
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace Dialogs {

enum class Icon { None, Information, Warning, Error, Question };

// What one dialog call looked like, as the scripted handler records it.
struct Shown
{
    QString kind;   // "message", "notice", "open", "save", "folder", "input", "modal"
    QString title;
    QString text;   // message text, input label, file dialog filter, or window objectName
    Icon icon = Icon::None;
    QMessageBox::StandardButtons buttons = QMessageBox::NoButton;
    QString details; // the box's details (a tool's own output), behind its button
};

class Handler
{
public:
    virtual ~Handler() = default;
    virtual QMessageBox::StandardButton message(QWidget* parent, const QString& title,
                                                const QString& text, Icon icon,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton) = 0;
    // An OK box whose details (a tool's own output) sit behind its details button, out
    // of the text the user reads first. A handler without it shows the text alone.
    virtual void messageWithDetails(QWidget* parent, const QString& title, const QString& text, Icon icon,
                                    const QString& details)
    {
        (void)details;
        message(parent, title, text, icon, QMessageBox::Ok, QMessageBox::NoButton);
    }
    // A notice that closes by itself after some seconds.
    virtual void notice(QWidget* parent, const QString& title, const QString& text,
                        int seconds) = 0;
    virtual QString openFile(QWidget* parent, const QString& caption, const QString& dir,
                             const QString& filter) = 0;
    virtual QStringList openFiles(QWidget* parent, const QString& caption,
                                  const QString& dir, const QString& filter) = 0;
    virtual QString saveFile(QWidget* parent, const QString& caption, const QString& dir,
                             const QString& filter) = 0;
    virtual QString folder(QWidget* parent, const QString& caption, const QString& dir) = 0;
    // Returns false when cancelled.
    virtual bool input(QWidget* parent, const QString& title, const QString& label,
                       QString& value, bool password) = 0;
    // Runs a window modally; returns its result code (QDialog::Accepted/Rejected or
    // the window's own modal result).
    virtual int modal(QDialog* dialog) = 0;
};

// The handler in force; the real one unless a test installed another.
Handler& handler();
// Installs a handler (nullptr restores the real one). Does not take ownership.
void setHandler(Handler* h);

// Convenience calls with the program's three standard titles.
QMessageBox::StandardButton message(const QString& title, const QString& text, Icon icon,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                    QMessageBox::StandardButton defaultButton =
                                        QMessageBox::NoButton,
                                    QWidget* parent = nullptr);
// "Figyelem", warning icon.
void warning(const QString& text, QWidget* parent = nullptr);
// "Információ", information icon.
void information(const QString& text, QWidget* parent = nullptr);
// "Hiba", error icon.
void error(const QString& text, QWidget* parent = nullptr);
// "Hiba", error icon, with details behind the box's details button (none when empty).
void errorWithDetails(const QString& text, const QString& details, QWidget* parent = nullptr);
// "Figyelem", warning icon, Yes/No with No as the default; true for Yes.
bool confirm(const QString& text, QWidget* parent = nullptr);
// "Figyelem", Yes/No/Cancel with No as default.
QMessageBox::StandardButton confirmCancel(const QString& text, QWidget* parent = nullptr);
void notice(const QString& title, const QString& text, int seconds = 3,
            QWidget* parent = nullptr);
QString openFile(const QString& caption, const QString& dir = {}, const QString& filter = {},
                 QWidget* parent = nullptr);
QStringList openFiles(const QString& caption, const QString& dir = {},
                      const QString& filter = {}, QWidget* parent = nullptr);
QString saveFile(const QString& caption, const QString& dir = {}, const QString& filter = {},
                 QWidget* parent = nullptr);
QString folder(const QString& caption, const QString& dir = {}, QWidget* parent = nullptr);
bool input(const QString& title, const QString& label, QString& value, bool password = false,
           QWidget* parent = nullptr);
int modal(QDialog* dialog);

// The message box the program shows for a text: a word too long for one line of the box
// (a name or a path with no space) is broken where the line ends instead of widening the
// box past the screen. The words themselves are those of the text.
std::unique_ptr<QMessageBox> messageBox(QWidget* parent, const QString& title,
                                        const QString& text, Icon icon,
                                        QMessageBox::StandardButtons buttons);

} // namespace Dialogs

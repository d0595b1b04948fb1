/*
 * Turns the program's dialog calls into calls on one Handler: the free functions add titles, icons
 * and buttons, then ask handler() for the target. That is g_real, which runs modal Qt dialogs,
 * unless setHandler has put another in g_handler. Text boxes of the real handler are built by
 * messageBox, which makes long words breakable and keeps the added characters out of the
 * clipboard. The calls block until the dialog closes, and a cancelled one comes back as an empty
 * string, an empty list or false.
 */
#include "Dialogs.h"

#include "platform/shell/ProgramLocale.h"

#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>

namespace Dialogs {
namespace {

QMessageBox::Icon qtIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    // Leaves the switch for the return below, which also covers a value outside the enumeration.
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// Qt's own file dialog with the program's Hungarian sizes and dates; nothing chosen gives
// an empty list.
QStringList runFileDialog(QWidget* parent, const QString& caption, const QString& dir,
                          const QString& filter, QFileDialog::FileMode mode,
                          QFileDialog::AcceptMode accept)
{
    QFileDialog dialog(parent, caption, dir, filter);
    ProgramLocale::localiseFileDialog(dialog);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    // Qt honours ShowDirsOnly only in Directory mode, so the option is tied to that mode.
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // The early return matters: selectedFiles may still name a file or folder after a cancel, and
    // callers take an empty list as "nothing chosen".
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

// Words up to this length are left whole: only a run longer than any line of a box can
// hold needs somewhere to break.
constexpr int kLongWord = 30;

// The text with a zero-width break opportunity between the characters of every long
// run of non-space characters. Qt wraps a plain-text label only at word boundaries;
// without these a 100-character name makes the box as wide as the screen and cuts it.
QString breakableText(const QString& text)
{
    // Copies the text run by run, where a run is the stretch between two whitespace characters.
    // With kLongWord at 30, a word of 30 letters is copied as it is, while one of 31 gets 30 break
    // opportunities and grows to 61 characters.
    QString out;
    // At most one character is added per original one, so twice the size is enough without growing
    // again.
    out.reserve(text.size() * 2);
    int runStart = 0;
    // The loop goes one step past the end so that the last run, which no space closes, is also
    // written out.
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !text.at(i).isSpace())
            continue;
        const int length = i - runStart;
        if (length > kLongWord) {
            for (int j = runStart; j < i; ++j) {
                out += text.at(j);
                // Never inside a surrogate pair or before a combining mark.
                const bool last = j + 1 == i;
                // The test of last comes first because j + 1 may lie past the end of the text
                // there. It also keeps a break from being added after the run, where the space or
                // the end already serves.
                if (!last && !text.at(j).isHighSurrogate() && !text.at(j + 1).isMark())
                    out += QChar(0x200B);
            }
        } else {
            out += QStringView(text).mid(runStart, length);
        }
        if (i < text.size())
            out += text.at(i);
        // Two spaces in a row give a run of length 0, which adds nothing, so the original spacing
        // is kept.
        runStart = i + 1;
    }
    return out;
}

class RealHandler final : public Handler
{
public:
    QMessageBox::StandardButton message(QWidget* parent, const QString& title,
                                        const QString& text, Icon icon,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override
    {
        const auto box = messageBox(parent, title, text, icon, buttons);
        // With NoButton the choice of default is left to QMessageBox.
        if (defaultButton != QMessageBox::NoButton)
            box->setDefaultButton(defaultButton);
        // For a box made of standard buttons exec returns the value of the button pressed, so the
        // cast only restores the type.
        return static_cast<QMessageBox::StandardButton>(box->exec());
    }

    void messageWithDetails(QWidget* parent, const QString& title, const QString& text, Icon icon,
                            const QString& details) override
    {
        const auto box = messageBox(parent, title, text, icon, QMessageBox::Ok);
        // Setting a detailed text is what makes the details button appear, so an empty one is not
        // set.
        if (!details.isEmpty())
            box->setDetailedText(details);
        box->exec();
    }

    void notice(QWidget* parent, const QString& title, const QString& text,
                int seconds) override
    {
        const auto box = messageBox(parent, title, text, Icon::Information, QMessageBox::Ok);
        // The box is the timer's context object: if the user closes it sooner, its destruction
        // cancels the pending call. The timer is started before exec, which blocks; 3 seconds
        // become 3000 ms.
        QTimer::singleShot(seconds * 1000, box.get(), &QMessageBox::accept);
        box->exec();
    }

    QString openFile(QWidget* parent, const QString& caption, const QString& dir,
                     const QString& filter) override
    {
        // value(0) gives an empty string for the empty list of a cancelled dialog, where indexing
        // would fail.
        return runFileDialog(parent, caption, dir, filter, QFileDialog::ExistingFile,
                             QFileDialog::AcceptOpen)
            .value(0);
    }

    QStringList openFiles(QWidget* parent, const QString& caption, const QString& dir,
                          const QString& filter) override
    {
        return runFileDialog(parent, caption, dir, filter, QFileDialog::ExistingFiles,
                             QFileDialog::AcceptOpen);
    }

    QString saveFile(QWidget* parent, const QString& caption, const QString& dir,
                     const QString& filter) override
    {
        // AnyFile accepts a name that does not exist yet, which saving needs.
        return runFileDialog(parent, caption, dir, filter, QFileDialog::AnyFile,
                             QFileDialog::AcceptSave)
            .value(0);
    }

    QString folder(QWidget* parent, const QString& caption, const QString& dir) override
    {
        return runFileDialog(parent, caption, dir, QString(), QFileDialog::Directory,
                             QFileDialog::AcceptOpen)
            .value(0);
    }

    bool input(QWidget* parent, const QString& title, const QString& label, QString& value,
               bool password) override
    {
        bool ok = false;
        // The incoming value is shown as the starting text. It is replaced only after OK, so a
        // cancel leaves the caller's string untouched, while an accepted empty text does overwrite
        // it.
        const QString v = QInputDialog::getText(
            parent, title, label, password ? QLineEdit::Password : QLineEdit::Normal, value,
            &ok);
        if (ok)
            value = v;
        return ok;
    }

    int modal(QDialog* dialog) override { return dialog->exec(); }
};

RealHandler g_real;
// Null means g_real is in force. The pointer is not owned, so an installed handler has to outlive
// its use and be taken out with setHandler(nullptr) before it is destroyed.
Handler* g_handler = nullptr;

} // namespace

Handler& handler()
{
    return g_handler ? *g_handler : static_cast<Handler&>(g_real);
}

void setHandler(Handler* h)
{
    g_handler = h;
}

QMessageBox::StandardButton message(const QString& title, const QString& text, Icon icon,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton, QWidget* parent)
{
    return handler().message(parent, title, text, icon, buttons, defaultButton);
}

void warning(const QString& text, QWidget* parent)
{
    message(QStringLiteral("Figyelem"), text, Icon::Warning, QMessageBox::Ok,
            QMessageBox::NoButton, parent);
}

void errorWithDetails(const QString& text, const QString& details, QWidget* parent)
{
    // Goes to the handler's own call, not through message, because message has no place for
    // details. A handler that does not override it falls back to the base class, which shows the
    // text alone.
    handler().messageWithDetails(parent, QStringLiteral("Hiba"), text, Icon::Error, details);
}

void information(const QString& text, QWidget* parent)
{
    message(QStringLiteral("Információ"), text, Icon::Information, QMessageBox::Ok,
            QMessageBox::NoButton, parent);
}

void error(const QString& text, QWidget* parent)
{
    message(QStringLiteral("Hiba"), text, Icon::Error, QMessageBox::Ok, QMessageBox::NoButton,
            parent);
}

bool confirm(const QString& text, QWidget* parent)
{
    // Anything other than Yes counts as a refusal. No is the default button, so pressing Enter at
    // once does not confirm.
    return message(QStringLiteral("Figyelem"), text, Icon::Warning,
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No, parent) ==
           QMessageBox::Yes;
}

QMessageBox::StandardButton confirmCancel(const QString& text, QWidget* parent)
{
    // The button itself is returned because callers must tell No from Cancel; a bool would merge
    // the two.
    return message(QStringLiteral("Figyelem"), text, Icon::Warning,
                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No,
                   parent);
}

void notice(const QString& title, const QString& text, int seconds, QWidget* parent)
{
    handler().notice(parent, title, text, seconds);
}

QString openFile(const QString& caption, const QString& dir, const QString& filter,
                 QWidget* parent)
{
    return handler().openFile(parent, caption, dir, filter);
}

QStringList openFiles(const QString& caption, const QString& dir, const QString& filter,
                      QWidget* parent)
{
    return handler().openFiles(parent, caption, dir, filter);
}

QString saveFile(const QString& caption, const QString& dir, const QString& filter,
                 QWidget* parent)
{
    return handler().saveFile(parent, caption, dir, filter);
}

QString folder(const QString& caption, const QString& dir, QWidget* parent)
{
    return handler().folder(parent, caption, dir);
}

bool input(const QString& title, const QString& label, QString& value, bool password,
           QWidget* parent)
{
    return handler().input(parent, title, label, value, password);
}

int modal(QDialog* dialog)
{
    return handler().modal(dialog);
}

std::unique_ptr<QMessageBox> messageBox(QWidget* parent, const QString& title,
                                        const QString& text, Icon icon,
                                        QMessageBox::StandardButtons buttons)
{
    // A text Qt would take for rich text keeps its markup whole.
    const QString shown = Qt::mightBeRichText(text) ? text : breakableText(text);
    // The comparison below decides whether clipboard handling is needed: shown differs from text
    // only when at least one break opportunity was added.
    auto box = std::make_unique<QMessageBox>(qtIcon(icon), title, shown, buttons, parent);
    if (shown != text) {
        // The break opportunities are for the screen only: a path or name copied out of
        // the box (Ctrl+C or a selection) must paste as the user sees it.
        QClipboard* clipboard = QGuiApplication::clipboard();
        // Only a copy of this box's own words is touched, never what another program copies.
        QObject::connect(clipboard, &QClipboard::dataChanged, box.get(), [clipboard, text] {
            // Setting the clipboard emits dataChanged again. The second pass finds no U+200B and
            // returns here, which ends the recursion.
            const QString copied = clipboard->text();
            if (!copied.contains(QChar(0x200B)))
                return;
            const QString plain = QString(copied).remove(QChar(0x200B));
            // Copying the whole box yields more than the text, so plain contains text; copying a
            // selection yields a part, so text contains plain. Anything else comes from elsewhere
            // and is left alone. The box is the connection's context, so the watching stops when
            // it is destroyed.
            if (plain.contains(text) || text.contains(plain))
                clipboard->setText(plain);
        });
    }
    return box;
}

} // namespace Dialogs

/*
 * Stands in for the real dialogs while tests run. A test queues its answers first, then runs the
 * code that opens dialogs; a dialog that needs a choice takes the front answer from one queue
 * shared by the different kinds, so answers must be queued in the order the dialogs open. Each
 * dialog is recorded before it is answered. An empty queue fails the test but still hands back a
 * cancel, so the code being tested can run on. Notices and plain OK boxes are recorded without
 * using up an answer.
 */
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

ScriptedDialogs::ScriptedDialogs()
{
    Dialogs::setHandler(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    Dialogs::setHandler(nullptr);
    // A leftover answer means a dialog the test counted on did not open, so it fails the test.
    EXPECT_TRUE(m_answers.empty()) << m_answers.size() << " queued dialog answer(s) unused";
}

void ScriptedDialogs::answerButton(QMessageBox::StandardButton b)
{
    m_answers.push_back({Answer::Button, b, {}, {}, {}});
}

void ScriptedDialogs::answerText(const QString& s)
{
    m_answers.push_back({Answer::Text, QMessageBox::NoButton, s, {}, {}});
}

void ScriptedDialogs::answerFiles(const QStringList& files)
{
    m_answers.push_back({Answer::Files, QMessageBox::NoButton, {}, files, {}});
}

void ScriptedDialogs::answerCancel()
{
    m_answers.push_back({Answer::Cancel, QMessageBox::NoButton, {}, {}, {}});
}

void ScriptedDialogs::answerModal(std::function<int(QDialog*)> f)
{
    m_answers.push_back({Answer::Modal, QMessageBox::NoButton, {}, {}, std::move(f)});
}

QStringList ScriptedDialogs::messages() const
{
    QStringList out;
    // The other kinds are left out because their recorded text is a filter, a label or an object
    // name, not a message.
    for (const auto& s : m_shown)
        if (s.kind == QLatin1String("message") || s.kind == QLatin1String("notice"))
            out << s.text;
    return out;
}

ScriptedDialogs::Answer ScriptedDialogs::take(const Dialogs::Shown& s)
{
    m_shown.append(s);
    if (m_answers.empty()) {
        ADD_FAILURE() << "unexpected " << s.kind.toStdString() << " dialog \""
                      << s.title.toStdString() << "\": " << s.text.toStdString();
        return {Answer::Cancel, QMessageBox::NoButton, {}, {}, {}};
    }
    // The answer leaves the queue before it is used, so a modal function may itself open dialogs
    // and take the answers queued after its own.
    Answer a = std::move(m_answers.front());
    m_answers.pop_front();
    return a;
}

QMessageBox::StandardButton ScriptedDialogs::message(QWidget*, const QString& title,
                                                     const QString& text, Dialogs::Icon icon,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton)
{
    // A plain OK box needs no queued answer: there is nothing to choose.
    if (buttons == QMessageBox::Ok || buttons == QMessageBox::NoButton) {
        m_shown.append({"message", title, text, icon, buttons});
        return QMessageBox::Ok;
    }
    const Answer a = take({"message", title, text, icon, buttons});
    // answerCancel() is the wrong kind here too: to cancel a message box, queue
    // answerButton(QMessageBox::Cancel). The mismatched answer is used up all the same.
    if (a.kind != Answer::Button) {
        ADD_FAILURE() << "message box answered with a non-button answer: "
                      << text.toStdString();
        return QMessageBox::Cancel;
    }
    return a.button;
}

void ScriptedDialogs::notice(QWidget*, const QString& title, const QString& text, int)
{
    m_shown.append({"notice", title, text, Dialogs::Icon::Information, QMessageBox::Ok});
}

QString ScriptedDialogs::openFile(QWidget*, const QString& caption, const QString& dir,
                                  const QString& filter)
{
    m_startFolders << dir;
    const Answer a = take({"open", caption, filter, Dialogs::Icon::None, {}});
    // An answer of another kind, such as Files, is used up and reads as a cancelled chooser,
    // without a failure.
    return a.kind == Answer::Text ? a.text : QString();
}

QStringList ScriptedDialogs::openFiles(QWidget*, const QString& caption, const QString& dir,
                                       const QString& filter)
{
    m_startFolders << dir;
    const Answer a = take({"open", caption, filter, Dialogs::Icon::None, {}});
    if (a.kind == Answer::Files)
        return a.files;
    return a.kind == Answer::Text && !a.text.isEmpty() ? QStringList{a.text} : QStringList{};
}

QString ScriptedDialogs::saveFile(QWidget*, const QString& caption, const QString& dir,
                                  const QString& filter)
{
    m_startFolders << dir;
    const Answer a = take({"save", caption, filter, Dialogs::Icon::None, {}});
    return a.kind == Answer::Text ? a.text : QString();
}

QString ScriptedDialogs::folder(QWidget*, const QString& caption, const QString& dir)
{
    m_startFolders << dir;
    const Answer a = take({"folder", caption, {}, Dialogs::Icon::None, {}});
    return a.kind == Answer::Text ? a.text : QString();
}

bool ScriptedDialogs::input(QWidget*, const QString& title, const QString& label,
                            QString& value, bool)
{
    const Answer a = take({"input", title, label, Dialogs::Icon::None, {}});
    // The caller's value stays untouched unless a text was queued. An empty text counts as
    // accepted here, while the file choosers treat it as a cancel.
    if (a.kind != Answer::Text)
        return false;
    value = a.text;
    return true;
}

int ScriptedDialogs::modal(QDialog* dialog)
{
    const Answer a = take({"modal", dialog->windowTitle(), dialog->objectName(),
                           Dialogs::Icon::None, {}});
    // The window is not executed here: the queued function works on it directly and supplies the
    // result code.
    if (a.kind == Answer::Modal && a.modal)
        return a.modal(dialog);
    return QDialog::Rejected;
}

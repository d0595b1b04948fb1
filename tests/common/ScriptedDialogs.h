#pragma once
// Test side of the Dialogs seam: answers come from a queue, everything shown is
// recorded, and a dialog nobody queued an answer for fails the test with its text.
#include "platform/shell/Dialogs.h"

#include <QDialog>
#include <QList>
#include <QVariant>
#include <deque>
#include <functional>

class ScriptedDialogs : public Dialogs::Handler
{
public:
    ScriptedDialogs();   // installs itself
    ~ScriptedDialogs() override;   // restores the real handler

    // Answers, consumed in order by the next dialog of any kind.
    void answerButton(QMessageBox::StandardButton b);
    void answerText(const QString& s);         // file, folder or input text ("" = cancel)
    void answerFiles(const QStringList& files);
    void answerCancel();                       // input box cancelled
    // Drives a modal window: called with the window, returns its result code.
    void answerModal(std::function<int(QDialog*)> f);

    const QList<Dialogs::Shown>& shown() const { return m_shown; }
    const Dialogs::Shown& last() const { return m_shown.last(); }
    // Texts of every message shown, in order.
    QStringList messages() const;
    int pending() const { return int(m_answers.size()); }
    void clear() { m_shown.clear(); }
    // The folder each file or folder chooser was told to start in, in order.
    const QStringList& startFolders() const { return m_startFolders; }

    void messageWithDetails(QWidget*, const QString& title, const QString& text, Dialogs::Icon icon,
                            const QString& details) override
    {
        m_shown.append({"message", title, text, icon, QMessageBox::Ok, details});
    }
    QMessageBox::StandardButton message(QWidget*, const QString& title, const QString& text,
                                        Dialogs::Icon icon, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton) override;
    void notice(QWidget*, const QString& title, const QString& text, int) override;
    QString openFile(QWidget*, const QString& caption, const QString& dir,
                     const QString& filter) override;
    QStringList openFiles(QWidget*, const QString& caption, const QString& dir,
                          const QString& filter) override;
    QString saveFile(QWidget*, const QString& caption, const QString& dir,
                     const QString& filter) override;
    QString folder(QWidget*, const QString& caption, const QString& dir) override;
    bool input(QWidget*, const QString& title, const QString& label, QString& value,
               bool) override;
    int modal(QDialog* dialog) override;

private:
    struct Answer
    {
        enum Kind { Button, Text, Files, Cancel, Modal } kind;
        QMessageBox::StandardButton button = QMessageBox::NoButton;
        QString text;
        QStringList files;
        std::function<int(QDialog*)> modal;
    };
    Answer take(const Dialogs::Shown& s);

    std::deque<Answer> m_answers;
    QList<Dialogs::Shown> m_shown;
    QStringList m_startFolders;
};

#pragma once
// A run without anyone at the screen (KESTRO_UNATTENDED names a record file): every
// dialog is written to that file as one JSON line and answered as a user who chooses
// nothing would answer it, so that a check can start the program and see what it said and
// how it ended. A message box takes its default button (otherwise OK, Cancel or No); file,
// folder and input dialogs are cancelled; a modal window is closed unanswered and the run
// ends, since nothing can drive it.
#include "platform/shell/Dialogs.h"

#include <QString>

class UnattendedDialogs : public Dialogs::Handler
{
public:
    explicit UnattendedDialogs(const QString& recordFile);
    ~UnattendedDialogs() override;

    // Installs a handler for the whole run when the environment asks for one; returns it
    // (owned by the caller) or nullptr.
    static UnattendedDialogs* fromEnvironment();

    QMessageBox::StandardButton message(QWidget*, const QString& title, const QString& text,
                                        Dialogs::Icon icon, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override;
    void messageWithDetails(QWidget*, const QString& title, const QString& text,
                            Dialogs::Icon icon, const QString& details) override;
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
    void record(const Dialogs::Shown& shown);
    QString m_file;
};

#pragma once
// The program's application object: every event the program handles passes through its
// dispatch, which is the one place where an error that no handler caught ends up.
#include <QApplication>
#include <QString>
#include <QStringList>

class KestroApplication : public QApplication
{
public:
    KestroApplication(int& argc, char** argv);

    // An exception thrown while an event was handled is shown as an error ("Hiba") with
    // its text; the event counts as handled and the program goes on. A silent refusal of
    // the table layer (DbfAbort) is swallowed without a word.
    bool notify(QObject* receiver, QEvent* event) override;
};

namespace ExceptionBoundary {
// The text the user is shown for the exception being handled (call inside a catch).
// Empty for the table layer's silent refusal.
QString currentText();
}

// Installs Qt's own Hungarian texts (the buttons of message boxes and standard dialogs)
// from the first of the folders that holds "qtbase_hu.qm"; by default Qt's translation
// folder and the system's. Returns false, and changes nothing, when none does: the
// program then runs with Qt's English button texts.
bool InstallQtHungarian(const QStringList& folders = {});

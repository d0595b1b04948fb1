#pragma once
// The ledger benchmarks work in a fresh copy of the shipped Data folder.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

// Copies the folder tree from into to (created); false when a file cannot be copied.
inline bool copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + '/' + QDir(from).relativeFilePath(src);
        if (it.fileInfo().isDir())
            QDir().mkpath(dst);
        else if (!QFile::copy(src, dst))
            return false;
    }
    return true;
}

#include "platform/shell/Dialogs.h"

// A run without a person: file and folder dialogs and input boxes are cancelled, notices
// pass; a benchmark answers the message boxes and the modal windows itself.
class UnattendedDialogs : public Dialogs::Handler
{
public:
    void notice(QWidget*, const QString&, const QString&, int) override {}
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QStringList openFiles(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString folder(QWidget*, const QString&, const QString&) override { return {}; }
    bool input(QWidget*, const QString&, const QString&, QString&, bool) override { return false; }
};

#pragma once
#include <QString>
#include <QTemporaryDir>

// A temporary folder that tests fill with fixtures; removed at the end of the test.
class TempDir
{
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    // Absolute path of a file or folder inside the temporary folder.
    QString file(const QString& relative) const;
    // Writes bytes into a file, creating parent folders.
    QString write(const QString& relative, const QByteArray& bytes) const;

private:
    QTemporaryDir m_dir;
};

// Copies a folder tree; returns false when anything failed.
bool copyTree(const QString& from, const QString& to);

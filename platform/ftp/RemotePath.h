#pragma once
// The client's current remote folder and the URLs built from it. Paths starting with
// "/" count from the login folder; others from the current folder. Every name is
// percent-encoded, so spaces and accented (UTF-8) names reach the server intact.
#include <QString>
#include <QStringList>

class RemotePath
{
public:
    // The folder reached from this one by path ("..", "." and empty parts allowed).
    RemotePath changedBy(const QString& path) const;

    QStringList parts() const { return m_parts; }
    QString text() const;   // "/a/b"

    // "ftp://host:port/a/b/" for the folder, or with name appended for a file in it.
    QByteArray folderUrl(const QString& host, int port) const;
    QByteArray fileUrl(const QString& host, int port, const QString& name) const;

private:
    QStringList m_parts;
};

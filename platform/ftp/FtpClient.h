#pragma once
// The FTP client of the program: one logged-in session with a current remote folder,
// synchronous operations, and one asynchronous upload or download at a time whose
// flags and byte count the caller polls. Results are plain values (true/false, -1,
// empty text); lastError() says what went wrong. Nothing is thrown.
#include "platform/ftp/CurlFtp.h"
#include "platform/ftp/FtpAsyncTransfer.h"
#include "platform/ftp/RemotePath.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class FtpClient
{
public:
    FtpClient();
    ~FtpClient();   // breaks off a transfer still running, closes the session

    QString Hostname;
    int Port = 21;
    QString Username;
    QString Password;
    bool Passive = true;
    // Giving up on a server that does not answer: start-up must go on within seconds.
    int ConnectTimeoutMs = 4000;

    // Logs in. True on success. Every other operation fails at once until this succeeded.
    bool connect();
    bool isConnected() const { return m_connected; }
    // Ends the session; a transfer still running goes on with its own session.
    void disconnect();

    // Changes the current remote folder; "/..." counts from the login folder. False
    // (and the folder stays) when the folder does not exist.
    bool changeRemoteDir(const QString& path);
    QString remoteDir() const { return m_folder.text(); }
    // Creates one folder in the current folder.
    bool createRemoteDir(const QString& name);

    // Name of the index-th entry of the current folder's listing, in the server's order;
    // empty past the end. The listing is read once and kept until the folder or its
    // content changes through this client.
    QString listEntry(int index);
    // Size in bytes; negative when the file is missing.
    qint64 remoteSize(const QString& name);
    // Last change of the file (local time); invalid when missing or not told.
    QDateTime remoteTime(const QString& name);
    bool deleteRemoteFile(const QString& name);

    // Downloads into localPath; the file is replaced only by a complete download.
    bool download(const QString& remoteName, const QString& localPath);

    // Start a transfer in the background; return at once. False when one still runs.
    bool startUpload(const QString& localPath, const QString& remoteName);
    bool startDownload(const QString& remoteName, const QString& localPath);
    // True once the transfer ended, also after a failure or a failed start.
    bool asyncFinished() const { return m_transfer.finished(); }
    bool asyncSuccess() const { return m_transfer.success(); }
    qint64 asyncBytesSent() const;
    qint64 asyncBytesReceived() const;
    // Why the last transfer failed (empty after success).
    QString asyncError() const { return m_transfer.errorText(); }
    // Waits ms milliseconds while the window's events are processed.
    static void sleepMs(int ms);

    QString lastError() const { return m_lastError; }

private:
    FtpLogin login() const;
    bool requireConnection();
    bool run();
    bool command(const QByteArray& ftpCommand);
    std::optional<QStringList> readListing();

    CurlFtp m_session;
    bool m_connected = false;
    RemotePath m_folder;
    std::optional<QStringList> m_listing;
    FtpAsyncTransfer m_transfer;
    bool m_uploading = false;
    QString m_lastError;
};

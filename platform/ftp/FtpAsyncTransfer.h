#pragma once
// One upload or download that runs on a worker thread with a session of its own, so
// the window keeps working while it polls the flags and byte counts.
#include "platform/ftp/CurlFtp.h"
#include "platform/ftp/RemotePath.h"

#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

class FtpAsyncTransfer
{
public:
    enum class Direction { Upload, Download };

    ~FtpAsyncTransfer();   // a transfer still running is broken off

    // False when a transfer is still running. Otherwise starts one and returns true;
    // a transfer that cannot even begin ends at once as failed.
    bool start(Direction direction, const FtpLogin& login, const RemotePath& folder,
               const QString& remoteName, const QString& localPath);
    // Marks a transfer that could not be started (no connection) as ended and failed.
    void failAtOnce(const QString& why);

    bool finished() const { return m_finished; }
    bool success() const { return m_success; }
    qint64 bytesDone() const { return m_bytes; }
    QString errorText() const;

private:
    void run(Direction direction, FtpLogin login, RemotePath folder, QString remoteName,
             QString localPath);
    bool upload(CurlFtp& ftp, const FtpLogin& login, const RemotePath& folder,
                const QString& remoteName, const QString& localPath, QString& why);
    bool download(CurlFtp& ftp, const FtpLogin& login, const RemotePath& folder,
                  const QString& remoteName, const QString& localPath, QString& why);
    void end(bool ok, const QString& why);
    void join();

    std::thread m_worker;
    std::atomic<bool> m_finished{true};
    std::atomic<bool> m_success{false};
    std::atomic<bool> m_abort{false};
    std::atomic<qint64> m_bytes{0};
    mutable std::mutex m_mutex;
    QString m_error;

    friend int ftpTransferProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
};

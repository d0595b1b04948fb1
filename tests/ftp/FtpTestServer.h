#pragma once
// A real FTP server for one test: Debian's pyftpdlib on 127.0.0.1 at a free port,
// serving a temporary folder to one account. Ready when constructed (it has answered
// with its greeting); stopped when destroyed, also when the test failed.
#include "common/TempDir.h"
#include "platform/ftp/FtpSettings.h"

#include <QProcess>
#include <QString>

class FtpTestServer
{
public:
    FtpTestServer();
    ~FtpTestServer();

    bool isRunning() const { return m_port > 0; }
    QString startError() const { return m_error; }
    FtpSettings settings() const;

    // A path inside the served folder ("" is the login folder itself).
    QString path(const QString& relative = {}) const;

    static constexpr const char* User = "kestro";
    static constexpr const char* Password = "Teszt8Jelszo";

private:
    TempDir m_root;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};

// A port on 127.0.0.1 where nothing listens.
int closedLocalPort();

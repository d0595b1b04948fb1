#pragma once
#include "FtpTestServer.h"
#include "platform/ftp/FtpClient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// Polls an asynchronous transfer the way the windows do, in short steps; gives up after
// a minute so a hung transfer fails the test instead of blocking it.
inline bool waitForTransfer(FtpClient& ftp)
{
    QElapsedTimer clock;
    clock.start();
    while (!ftp.asyncFinished() && clock.elapsed() < 60000)
        FtpClient::sleepMs(20);
    return ftp.asyncFinished();
}

// A test with its own server and a client logged in to it.
class FtpServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning()) << server.startError().toStdString();
        const FtpSettings s = server.settings();
        ftp.Hostname = s.host;
        ftp.Port = s.port;
        ftp.Username = s.user;
        ftp.Password = s.password;
        ASSERT_TRUE(ftp.connect()) << ftp.lastError().toStdString();
    }

    FtpTestServer server;
    FtpClient ftp;
};

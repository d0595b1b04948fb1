/*
 * Runs a Python FTP server as a child process and holds back success until it has really answered.
 * The constructor reads the port from the child's first line of output, then tries connections
 * until a 220 greeting comes; m_port is set at that moment, so isRunning() means a greeted server.
 * Otherwise m_port stays 0 and m_error tells why. The destructor ends the child by closing its
 * input, with a kill as fallback.
 */
#include "FtpTestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

bool answersWithGreeting(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!socket.waitForConnected(1000))
        return false;
    // The greeting may arrive in pieces, so reading goes on to the line end or until a second
    // passes in silence.
    QByteArray greeting;
    while (!greeting.contains('\n') && socket.waitForReadyRead(1000))
        greeting += socket.readAll();
    return greeting.startsWith("220");
}

}  // namespace

FtpTestServer::FtpTestServer()
{
    QDir().mkpath(m_root.file(QStringLiteral("srv")));
    m_process.setProgram(QStringLiteral("/usr/bin/python3"));
    m_process.setArguments({QStringLiteral(KESTRO_SOURCE_DIR "/tests/ftp/ftp_server.py"),
                            path(), QString::fromLatin1(User), QString::fromLatin1(Password)});
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        m_error = m_process.errorString();
        return;
    }
    // One ten-second clock covers both waits: for the port line and for the greeting.
    QElapsedTimer clock;
    clock.start();
    QByteArray line;
    while (!line.contains('\n') && clock.elapsed() < 10000 && m_process.state() == QProcess::Running)
        if (m_process.waitForReadyRead(200))
            line += m_process.readAllStandardOutput();
    // Empty or non-numeric output gives 0, which skips the loop below and puts the text into
    // m_error.
    const int port = line.trimmed().toInt();
    while (port > 0 && clock.elapsed() < 10000) {
        if (answersWithGreeting(port)) {
            m_port = port;
            return;
        }
    }
    m_error = QStringLiteral("the FTP server did not answer: ") + QString::fromUtf8(line);
}

FtpTestServer::~FtpTestServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();   // the server ends when its input closes
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

FtpSettings FtpTestServer::settings() const
{
    return {QStringLiteral("127.0.0.1"), m_port, QString::fromLatin1(User), QString::fromLatin1(Password)};
}

QString FtpTestServer::path(const QString& relative) const
{
    const QString root = m_root.file(QStringLiteral("srv"));
    return relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
}

int closedLocalPort()
{
    QTcpServer probe;
    // Port 0 lets the system pick a free port; closing the probe leaves it without a listener.
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

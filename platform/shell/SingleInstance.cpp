/*
 * Turns the title and user into a socket name, so that copies started with the same two meet on
 * it. listen claims the name and uses activateRunningCopy to tell a live owner from a stale one;
 * each connection that sends "activate" becomes one activationRequested.
 */
#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

namespace {
QString currentUser()
{
    QString u = qEnvironmentVariable("USER");
    if (u.isEmpty())
        u = qEnvironmentVariable("USERNAME");
    return u;
}
} // namespace

SingleInstance::SingleInstance(const QString& title, QObject* parent) : QObject(parent)
{
    // Socket names end up as file names: keep them short and free of blanks and accents.
    const QByteArray digest =
        QCryptographicHash::hash((title + '|' + currentUser()).toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    // The name is 25 characters long whatever the title: the 9 of the prefix and 16 hex digits of
    // the digest.
    m_key = QStringLiteral("kestro26-") + QString::fromLatin1(digest);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::activateRunningCopy(int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(m_key);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write("activate\n");
    // The socket is destroyed on return without passing through the event loop, so the message is
    // pushed out here first.
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_key)) {
        // A stale socket file of a copy that crashed: nobody answers on it, take it over.
        if (activateRunningCopy(200))
            return false;
        QLocalServer::removeServer(m_key);
        if (!m_server->listen(m_key))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (s->readAll().startsWith("activate"))
                    emit activationRequested();
                // The disconnected signal may ask for the deletion as well; Qt still deletes the
                // socket once.
                s->deleteLater();
            });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    return true;
}

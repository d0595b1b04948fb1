/*
 * Offers FTP operations on one session that stays logged in, beginning with connect(). A blocking
 * operation prepares the session, adds its own options and goes through run(), which records the
 * error text. The current folder is kept here in m_folder and put into the URL of each operation,
 * and the names in it are cached in m_listing until something may have changed them. Background
 * transfers go to m_transfer, which gets copies of the login and folder and works on a session of
 * its own, so blocking calls can go on meanwhile.
 */
#include "platform/ftp/FtpClient.h"
#include "platform/files/SystemError.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

#include <thread>

namespace {

size_t appendToBuffer(char* data, size_t size, size_t count, void* buffer)
{
    // Appends, because libcurl delivers the answer in pieces of any size.
    static_cast<QByteArray*>(buffer)->append(data, qsizetype(size * count));
    return size * count;
}

size_t writeToSaveFile(char* data, size_t size, size_t count, void* file)
{
    const qint64 n = static_cast<QSaveFile*>(file)->write(data, qint64(size * count));
    return n < 0 ? 0 : size_t(n);
}

const QString NotConnected = QStringLiteral("Nincs kapcsolat az FTP szerverrel.");
const QString BadName = QStringLiteral("Érvénytelen távoli név.");

// A name goes into an FTP command line as it is; a line break in it would start a
// command of its own.
bool fitsOnOneCommandLine(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('\r')) && !name.contains(QLatin1Char('\n'));
}

}  // namespace

FtpClient::FtpClient() = default;

FtpClient::~FtpClient() = default;

FtpLogin FtpClient::login() const
{
    // The order has to match the fields of FtpLogin. The values are read afresh for each
    // operation, so a change takes effect with the next one.
    return {Hostname, Port, Username, Password, Passive, ConnectTimeoutMs};
}

bool FtpClient::requireConnection()
{
    // Looks only at the flag set by connect(); a connection the server has dropped since shows up
    // when the operation itself fails.
    if (m_connected)
        return true;
    m_lastError = NotConnected;
    return false;
}

bool FtpClient::run()
{
    const bool ok = m_session.perform();
    // After a success the session's text is empty, so this also clears an older error.
    m_lastError = m_session.errorText();
    return ok;
}

bool FtpClient::connect()
{
    // Closing first forces a new login instead of reusing the live connection. Folder and listing
    // start anew as well, even if the login then fails.
    m_session.close();
    m_connected = false;
    m_folder = RemotePath();
    m_listing.reset();
    CURL* curl = m_session.prepare(login(), m_folder.folderUrl(Hostname, Port));
    // No listing is fetched: logging in and reaching the folder is the whole test.
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    m_connected = run();
    return m_connected;
}

void FtpClient::disconnect()
{
    // A background transfer is not affected, as it has its own session.
    m_session.close();
    m_connected = false;
    m_listing.reset();
}

bool FtpClient::changeRemoteDir(const QString& path)
{
    if (!requireConnection())
        return false;
    const RemotePath target = m_folder.changedBy(path);
    CURL* curl = m_session.prepare(login(), target.folderUrl(Hostname, Port));
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    if (!run())
        return false;
    // Taken over only after the server has accepted the folder; a refused change leaves both the
    // folder and the cached names as they were.
    m_folder = target;
    m_listing.reset();
    return true;
}

// Sends one command from inside the current folder (libcurl runs "post" commands after
// it has changed into the folder of the URL).
bool FtpClient::command(const QByteArray& ftpCommand)
{
    if (!requireConnection())
        return false;
    CURL* curl = m_session.prepare(login(), m_folder.folderUrl(Hostname, Port));
    CurlCommands commands;
    commands.add(ftpCommand);
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTQUOTE, commands.list());
    // Dropped before the outcome is known, since a command reported as failed, say by a lost
    // reply, may still have changed the folder.
    m_listing.reset();
    return run();
}

bool FtpClient::createRemoteDir(const QString& name)
{
    // The name is checked before the connection, so a bad name is reported as such even when
    // offline.
    if (!fitsOnOneCommandLine(name)) {
        m_lastError = BadName;
        return false;
    }
    return command("MKD " + name.toUtf8());
}

bool FtpClient::deleteRemoteFile(const QString& name)
{
    if (!fitsOnOneCommandLine(name)) {
        m_lastError = BadName;
        return false;
    }
    return command("DELE " + name.toUtf8());
}

// Returns no value when the listing failed, but an empty list when the server sent no names.
std::optional<QStringList> FtpClient::readListing()
{
    if (!requireConnection())
        return std::nullopt;
    QByteArray body;
    CURL* curl = m_session.prepare(login(), m_folder.folderUrl(Hostname, Port));
    // Asks for bare names (NLST) instead of the detailed listing, whose format differs between
    // servers.
    curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendToBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    if (!run())
        return std::nullopt;
    QStringList names;
    // "a.zip\r\nb.zip\r\n" splits into "a.zip\r", "b.zip\r" and an empty piece; the carriage
    // returns are cut off and the empty piece is skipped.
    for (QByteArray line : body.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        // Some servers answer NLST with paths; the entry is the last part.
        QString name = QString::fromUtf8(line);
        const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
        // "pub/a.zip" becomes "a.zip". A name ending in a slash, such as "pub/", stays whole,
        // since cutting it would leave nothing.
        if (slash >= 0 && slash < name.size() - 1)
            name = name.mid(slash + 1);
        names << name;
    }
    return names;
}

QString FtpClient::listEntry(int index)
{
    // The first call fetches the names and later ones read the cache, so stepping through the
    // indexes costs one listing. After a failure the cache stays empty and the next call asks the
    // server again.
    if (!m_listing)
        m_listing = readListing();
    // A failed listing and an index out of range give the same null string; after a failure
    // m_lastError holds the reason.
    if (!m_listing || index < 0 || index >= m_listing->size())
        return {};
    return m_listing->at(index);
}

qint64 FtpClient::remoteSize(const QString& name)
{
    if (!requireConnection())
        return -1;
    CURL* curl = m_session.prepare(login(), m_folder.fileUrl(Hostname, Port, name));
    // With no body wanted, libcurl asks only for the facts about the file and does not transfer
    // it.
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    if (!run())
        return -1;
    // -1 means unknown, both here and from libcurl when the server gives no size; 0 is a real,
    // empty file.
    curl_off_t size = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    return size;
}

QDateTime FtpClient::remoteTime(const QString& name)
{
    if (!requireConnection())
        return {};
    CURL* curl = m_session.prepare(login(), m_folder.fileUrl(Hostname, Port, name));
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_FILETIME, 1L);
    if (!run())
        return {};
    curl_off_t seconds = -1;
    curl_easy_getinfo(curl, CURLINFO_FILETIME_T, &seconds);
    // libcurl reports an unknown time as -1, which would otherwise turn into one second before
    // 1970.
    if (seconds < 0)
        return {};
    return QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
}

// Blocks the caller until the file is complete. The data goes through a QSaveFile, so a failure
// leaves an existing local file untouched.
bool FtpClient::download(const QString& remoteName, const QString& localPath)
{
    if (!requireConnection())
        return false;
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly)) {
        m_lastError = FileErrorText(file);
        return false;
    }
    CURL* curl = m_session.prepare(login(), m_folder.fileUrl(Hostname, Port, remoteName));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToSaveFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &file);
    if (!run()) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        // run() has just cleared the error after the successful transfer, so the local failure
        // must be recorded here.
        m_lastError = FileErrorText(file);
        return false;
    }
    return true;
}

// False only means that an earlier transfer is still running. A start that fails for another
// reason returns true and shows up as a finished, failed transfer, so the caller's polling handles
// it like any other failure.
bool FtpClient::startUpload(const QString& localPath, const QString& remoteName)
{
    if (!m_transfer.finished())
        return false;
    // Set after the check above, so a refused call does not swap the sent and received counts of
    // the running transfer.
    m_uploading = true;
    m_listing.reset();
    if (!m_connected || !fitsOnOneCommandLine(remoteName)) {
        m_transfer.failAtOnce(m_connected ? BadName : NotConnected);
        return true;
    }
    return m_transfer.start(FtpAsyncTransfer::Direction::Upload, login(), m_folder, remoteName,
                            localPath);
}

bool FtpClient::startDownload(const QString& remoteName, const QString& localPath)
{
    if (!m_transfer.finished())
        return false;
    m_uploading = false;
    if (!m_connected) {
        m_transfer.failAtOnce(NotConnected);
        return true;
    }
    return m_transfer.start(FtpAsyncTransfer::Direction::Download, login(), m_folder, remoteName,
                            localPath);
}

qint64 FtpClient::asyncBytesSent() const
{
    // m_transfer has one counter for both directions; m_uploading decides which of the two getters
    // shows it, and the other gives 0.
    return m_uploading ? m_transfer.bytesDone() : 0;
}

qint64 FtpClient::asyncBytesReceived() const
{
    return m_uploading ? 0 : m_transfer.bytesDone();
}

void FtpClient::sleepMs(int ms)
{
    // Without an application object there are no events to serve, so the thread simply sleeps.
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    // The local loop keeps handling events while it waits, so the window stays alive. Slots may
    // therefore run before this returns, and callers must expect state to change across the call.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

/*
 * Runs one FTP transfer on a worker thread: start() resets the shared state and launches run(),
 * which opens its own session, calls upload() or download() and reports through end(). While
 * libcurl works, ftpTransferProgress() publishes the byte count and picks up the abort flag. The
 * flags and the count are atomics that the owner polls, and the error text is guarded by a mutex.
 * start() and failAtOnce() check m_finished and then join the old thread, so they belong on one
 * controlling thread.
 */
#include "platform/ftp/FtpAsyncTransfer.h"
#include "platform/files/SystemError.h"

#include <QFile>
#include <QSaveFile>

// What the progress callback gets through its data pointer. It lives on the stack of upload() or
// download(), which outlasts the perform() call that uses it.
struct TransferState
{
    FtpAsyncTransfer* transfer;
    bool upload;
};

// libcurl calls this during a transfer; a result other than 0 makes perform() fail, which is how
// m_abort stops the worker. It stands outside the unnamed namespace because the class names it as
// a friend.
int ftpTransferProgress(void* data, curl_off_t, curl_off_t downloaded, curl_off_t,
                        curl_off_t uploaded)
{
    auto* state = static_cast<TransferState*>(data);
    state->transfer->m_bytes = state->upload ? uploaded : downloaded;
    return state->transfer->m_abort ? 1 : 0;
}

namespace {

size_t readFromFile(char* buffer, size_t size, size_t count, void* file)
{
    // read() gives 0 at the end of the file, which tells libcurl that the upload's data is
    // complete. An error has to be reported differently, or a cut-off file would look finished.
    const qint64 n = static_cast<QFile*>(file)->read(buffer, qint64(size * count));
    return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

size_t writeToFile(char* data, size_t size, size_t count, void* file)
{
    const qint64 n = static_cast<QSaveFile*>(file)->write(data, qint64(size * count));
    // Any count other than the one offered makes libcurl end the transfer with a write error.
    return n < 0 ? 0 : size_t(n);
}

// The upload goes to a hidden name and takes its real name only when complete: the
// other machine takes the first name without a leading dot as a finished archive.
QString partialName(const QString& remoteName)
{
    // "a.zip" becomes ".a.zip.part".
    return QLatin1Char('.') + remoteName + QLatin1String(".part");
}

}  // namespace

FtpAsyncTransfer::~FtpAsyncTransfer()
{
    // Set before join(), which would otherwise wait for the whole transfer.
    m_abort = true;
    join();
}

void FtpAsyncTransfer::join()
{
    // A thread that has run to its end stays joinable until joined, and assigning a new
    // std::thread over it would terminate the program.
    if (m_worker.joinable())
        m_worker.join();
}

QString FtpAsyncTransfer::errorText() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

void FtpAsyncTransfer::end(bool ok, const QString& why)
{
    {
        std::lock_guard lock(m_mutex);
        m_error = ok ? QString() : why;
    }
    // m_finished comes last: whoever sees it true also finds the result and error text of this
    // transfer.
    m_success = ok;
    m_finished = true;
}

void FtpAsyncTransfer::failAtOnce(const QString& why)
{
    // A running transfer is left alone, so its own result is not overwritten.
    if (!m_finished)
        return;
    join();
    m_bytes = 0;
    end(false, why);
}

bool FtpAsyncTransfer::start(Direction direction, const FtpLogin& login, const RemotePath& folder,
                             const QString& remoteName, const QString& localPath)
{
    if (!m_finished)
        return false;
    join();
    // All flags are reset before the thread exists. Done later, m_finished = false could wipe out
    // the end of a very quick transfer, which would then seem to run for ever.
    m_bytes = 0;
    m_success = false;
    m_abort = false;
    m_finished = false;
    // std::thread copies the arguments, so the caller's objects need not outlive this call.
    m_worker = std::thread(&FtpAsyncTransfer::run, this, direction, login, folder, remoteName,
                           localPath);
    return true;
}

void FtpAsyncTransfer::run(Direction direction, FtpLogin login, RemotePath folder,
                           QString remoteName, QString localPath)
{
    CurlFtp ftp;
    QString why;
    const bool ok = direction == Direction::Upload
                        ? upload(ftp, login, folder, remoteName, localPath, why)
                        : download(ftp, login, folder, remoteName, localPath, why);
    end(ok, why);
}

bool FtpAsyncTransfer::upload(CurlFtp& ftp, const FtpLogin& login, const RemotePath& folder,
                              const QString& remoteName, const QString& localPath, QString& why)
{
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        why = FileErrorText(file);
        return false;
    }
    const QString partial = partialName(remoteName);
    CURL* curl = ftp.prepare(login, folder.fileUrl(login.host, login.port, partial));
    TransferState state{this, true};
    // libcurl keeps only a pointer to the list, so it must live until perform() returns. The
    // commands are sent after a successful transfer, and a refused rename makes perform() fail
    // too.
    CurlCommands after;
    after.add("RNFR " + partial.toUtf8());
    after.add("RNTO " + remoteName.toUtf8());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readFromFile);
    curl_easy_setopt(curl, CURLOPT_READDATA, &file);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    curl_easy_setopt(curl, CURLOPT_POSTQUOTE, after.list());
    // Progress calls are off by default; without this neither the byte count nor the abort would
    // work.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, ftpTransferProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
    if (ftp.perform()) {
        curl_off_t sent = 0;
        curl_easy_getinfo(curl, CURLINFO_SIZE_UPLOAD_T, &sent);
        m_bytes = sent;
        return true;
    }
    // Saved before the cleanup, whose own perform() replaces the error text.
    why = ftp.errorText();
    // Best effort: no half file stays behind under the hidden name.
    CURL* cleanup = ftp.prepare(login, folder.folderUrl(login.host, login.port));
    CurlCommands remove;
    // The asterisk tells libcurl to carry on if the command is refused, for example because the
    // partial file was never created.
    remove.add("*DELE " + partial.toUtf8());
    curl_easy_setopt(cleanup, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(cleanup, CURLOPT_POSTQUOTE, remove.list());
    ftp.perform();
    return false;
}

bool FtpAsyncTransfer::download(CurlFtp& ftp, const FtpLogin& login, const RemotePath& folder,
                                const QString& remoteName, const QString& localPath, QString& why)
{
    // The file takes its place only when complete; a failure keeps what was there.
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly)) {
        why = FileErrorText(file);
        return false;
    }
    CURL* curl = ftp.prepare(login, folder.fileUrl(login.host, login.port, remoteName));
    TransferState state{this, false};
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &file);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, ftpTransferProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
    if (!ftp.perform()) {
        why = ftp.errorText();
        // Drops the temporary file, leaving an existing file at localPath as it was.
        file.cancelWriting();
        return false;
    }
    curl_off_t received = 0;
    curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &received);
    m_bytes = received;
    // Only now does the complete download replace the file at localPath; this step can still fail,
    // for instance on a full disk.
    if (!file.commit()) {
        why = FileErrorText(file);
        return false;
    }
    return true;
}

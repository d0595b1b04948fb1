#pragma once
// One libcurl easy handle set up for FTP. libcurl keeps the control connection of a
// handle open between operations, so one handle is one logged-in session.
#include <QByteArray>
#include <QString>

#include <curl/curl.h>

struct FtpLogin
{
    QString host;
    int port = 21;
    QString user;
    QString password;
    bool passive = true;
    int connectTimeoutMs = 4000;
};

class CurlFtp
{
public:
    CurlFtp();
    ~CurlFtp();
    CurlFtp(const CurlFtp&) = delete;
    CurlFtp& operator=(const CurlFtp&) = delete;

    // Starts a new operation on url: the options of the previous one are cleared, the
    // live connection is kept.
    CURL* prepare(const FtpLogin& login, const QByteArray& url);
    // Runs the prepared operation; false on failure, with errorText() saying why.
    bool perform();
    QString errorText() const { return m_errorText; }
    CURLcode lastCode() const { return m_lastCode; }

    // Closes the session (QUIT) and starts afresh.
    void close();

private:
    CURL* m_curl = nullptr;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    QByteArray m_url, m_user, m_password;
    QString m_errorText;
    CURLcode m_lastCode = CURLE_OK;
};

// libcurl's header list for commands sent after an operation (POSTQUOTE).
class CurlCommands
{
public:
    ~CurlCommands();
    void add(const QByteArray& command);
    curl_slist* list() const { return m_list; }

private:
    curl_slist* m_list = nullptr;
};

#include "platform/ftp/CurlFtp.h"

#include <mutex>

namespace {

void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A stalled server must not hang the program: a reply to a command has to come within
// this time, and a transfer that moves no byte for a minute has failed. Transfers have
// no limit otherwise, as long as data keeps flowing.
constexpr long ServerResponseSeconds = 30;
constexpr long StalledTransferSeconds = 60;

// Operations without a body of their own still "receive" the facts libcurl learnt
// (size, date) as header text; it goes nowhere unless the operation collects data.
size_t discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

}  // namespace

CurlFtp::CurlFtp()
{
    initialiseCurlOnce();
    m_curl = curl_easy_init();
}

CurlFtp::~CurlFtp()
{
    if (m_curl)
        curl_easy_cleanup(m_curl);
}

CURL* CurlFtp::prepare(const FtpLogin& login, const QByteArray& url)
{
    curl_easy_reset(m_curl);
    m_errorBuffer[0] = 0;
    m_url = url;
    m_user = login.user.toUtf8();
    m_password = login.password.toUtf8();
    curl_easy_setopt(m_curl, CURLOPT_URL, m_url.constData());
    curl_easy_setopt(m_curl, CURLOPT_USERNAME, m_user.constData());
    curl_easy_setopt(m_curl, CURLOPT_PASSWORD, m_password.constData());
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT_MS, long(login.connectTimeoutMs));
    curl_easy_setopt(m_curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, ServerResponseSeconds);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, StalledTransferSeconds);
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, discard);
    if (!login.passive)
        curl_easy_setopt(m_curl, CURLOPT_FTPPORT, "-");
    return m_curl;
}

bool CurlFtp::perform()
{
    m_lastCode = curl_easy_perform(m_curl);
    if (m_lastCode == CURLE_OK) {
        m_errorText.clear();
        return true;
    }
    m_errorText = QString::fromUtf8(m_errorBuffer[0] ? m_errorBuffer : curl_easy_strerror(m_lastCode));
    return false;
}

void CurlFtp::close()
{
    curl_easy_cleanup(m_curl);
    m_curl = curl_easy_init();
}

CurlCommands::~CurlCommands()
{
    curl_slist_free_all(m_list);
}

void CurlCommands::add(const QByteArray& command)
{
    m_list = curl_slist_append(m_list, command.constData());
}

/*
 * Builds a client from an account and tries the login once. The reachability test takes the same
 * path and asks the system about the internet only when that login failed. The system's answer
 * comes from a replaceable function kept in one static slot, or from Qt's network information
 * while the slot is empty.
 */
#include "platform/ftp/ServiceFtp.h"

#include <QCoreApplication>
#include <QNetworkInformation>

namespace {

bool builtInInternetTest()
{
    // No application object, or no backend that can tell reachability, counts as offline.
    if (!QCoreApplication::instance())
        return false;
    if (!QNetworkInformation::instance()
        && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return false;
    return QNetworkInformation::instance()->reachability() == QNetworkInformation::Reachability::Online;
}

std::function<bool()>& internetTest()
{
    static std::function<bool()> test;
    return test;
}

}  // namespace

std::unique_ptr<FtpClient> ConnectServiceFtp(const FtpSettings& account)
{
    auto client = std::make_unique<FtpClient>();
    client->Hostname = account.host;
    client->Port = account.port;
    client->Username = account.user;
    client->Password = account.password;
    client->Passive = true;
    // No server configured: nothing to wait for.
    if (!account.host.isEmpty())
        client->connect();
    return client;
}

bool IsServerReachable(const FtpSettings& account)
{
    bool reachable = false;
    {
        const auto client = ConnectServiceFtp(account);
        reachable = client->isConnected();
        client->disconnect();
    }
    return reachable || systemReportsInternet();
}

void setInternetConnectedTest(std::function<bool()> test)
{
    internetTest() = std::move(test);
}

bool systemReportsInternet()
{
    const auto& test = internetTest();
    return test ? test() : builtInInternetTest();
}

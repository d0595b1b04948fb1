#pragma once
// The connection to the maker's service server and the start-up's reachability test.
#include "platform/ftp/FtpClient.h"
#include "platform/ftp/FtpSettings.h"

#include <functional>
#include <memory>

// A client set up with the account (passive mode) and connected. The connect result is
// left to the caller (isConnected()); operations on a client that did not connect fail
// at once.
std::unique_ptr<FtpClient> ConnectServiceFtp(const FtpSettings& account = ServiceFtpServer());

// True when the service server accepts the account, or else when the system reports a
// working internet connection. Closes its connection before returning.
bool IsServerReachable(const FtpSettings& account = ServiceFtpServer());

// The system's "connected to the internet" test used by IsServerReachable; tests and
// the shell layer may replace it. An empty function restores the built-in test.
void setInternetConnectedTest(std::function<bool()> test);
bool systemReportsInternet();

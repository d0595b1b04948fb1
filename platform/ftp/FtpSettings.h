#pragma once
// The account of an FTP server, and the one place where the installation keeps the
// account of the maker's service server. Start-up fills it from the installation's
// settings file; tests point it at a server of their own.
#include <QString>

struct FtpSettings
{
    QString host;
    int port = 21;
    QString user;
    QString password;
};

// The service server's account (empty host: no server configured).
FtpSettings& ServiceFtpServer();

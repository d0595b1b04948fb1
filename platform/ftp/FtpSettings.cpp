/*
 * Hands out one shared account that callers read or fill in place.
 */
#include "platform/ftp/FtpSettings.h"

FtpSettings& ServiceFtpServer()
{
    static FtpSettings settings;
    return settings;
}

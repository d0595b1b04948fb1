// The online part of the start-up that keeps the installation current.
#include "uMain.h"

#include "platform/ftp/FtpClient.h"

void TfrmMain::ApplyUpdatePackages(FtpClient& ftp)
{
    // The outside tool's package, the update packages with their dossier changes and
    // the every-start renames come here; until they do, an online start changes nothing.
    Q_UNUSED(ftp);
}

// Commands on the dossier tree.
#include "uMain.h"

void TfrmMain::btnFullTreeClick()
{
    LoadDossierTree();
}

// Writing a working paper back into the dossier when its node is left.
#include "uMain.h"

void TfrmMain::vstTreeFocusChanging(QTreeWidgetItem* oldNode, QTreeWidgetItem* newNode)
{
    Q_UNUSED(oldNode);
    Q_UNUSED(newNode);
}

#include "uTorzsek.h"

TfrmTorzsek* frmTorzsek = nullptr;

TfrmTorzsek::TfrmTorzsek(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTorzsek"));
    setWindowTitle(QStringLiteral("Törzsadatok karbantartása"));
}

#include "uAboutBox.h"

TfrmNevjegy* frmNevjegy = nullptr;

TfrmNevjegy::TfrmNevjegy(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNevjegy"));
    setWindowTitle(QStringLiteral("Audit Vandrel 2026 névjegy"));
}

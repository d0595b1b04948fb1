#include "uTreeOrig.h"

TfrmTreeOrig* frmTreeOrig = nullptr;

TfrmTreeOrig::TfrmTreeOrig(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTreeOrig"));
    setWindowTitle(QStringLiteral("Főlap vezérlők müveletei"));
}

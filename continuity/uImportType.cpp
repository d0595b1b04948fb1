#include "uImportType.h"

TfrmImportTipusa* frmImportTipusa = nullptr;

TfrmImportTipusa::TfrmImportTipusa(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImportTipusa"));
    setWindowTitle(QStringLiteral("Importálási folyamat"));
}

#include "Unit1.h"

TfrmExportTipusa* frmExportTipusa = nullptr;

TfrmExportTipusa::TfrmExportTipusa(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmExportTipusa"));
    setWindowTitle(QStringLiteral("Exportálási folyamat"));
}

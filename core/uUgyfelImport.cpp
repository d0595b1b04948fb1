#include "uUgyfelImport.h"

TfrmPartnerImport* frmPartnerImport = nullptr;

TfrmPartnerImport::TfrmPartnerImport(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPartnerImport"));
    setWindowTitle(QStringLiteral("Ügyfél adatok importja"));
}

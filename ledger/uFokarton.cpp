#include "uFokarton.h"

TfrmXML* frmXML = nullptr;

TfrmXML::TfrmXML(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmXML"));
    setWindowTitle(QStringLiteral("Főkönyvi forgalom elemzése"));
}

void TfrmXML::FormCreate()
{
}

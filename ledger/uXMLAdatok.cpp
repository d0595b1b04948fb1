#include "uXMLAdatok.h"

TfrmXMLAdatok* frmXMLAdatok = nullptr;

TfrmXMLAdatok::TfrmXMLAdatok(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmXMLAdatok"));
    setWindowTitle(QStringLiteral("XML adatok"));
}

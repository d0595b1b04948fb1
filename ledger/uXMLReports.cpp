#include "uXMLReports.h"

TfrmXMLReports* frmXMLReports = nullptr;

TfrmXMLReports::TfrmXMLReports(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmXMLReports"));
    setWindowTitle(QStringLiteral("teszt ablak"));
}

#include "uMainXML.h"

TfrmMainXML* frmMainXML = nullptr;

TfrmMainXML::TfrmMainXML(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMainXML"));
    setWindowTitle(QStringLiteral("Könyvvizsgálói program számára átadott adatok  (.xml) tesztelése"));
}

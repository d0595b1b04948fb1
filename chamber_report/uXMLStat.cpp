#include "uXMLStat.h"

TfrmXMLStat* frmXMLStat = nullptr;

TfrmXMLStat::TfrmXMLStat(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmXMLStat"));
    setWindowTitle(QStringLiteral("2019. évi MKVK egységes adatszolgáltatás"));
}

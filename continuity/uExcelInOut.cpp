#include "uExcelInOut.h"

TfrmExcel_in_out* frmExcel_in_out = nullptr;

TfrmExcel_in_out::TfrmExcel_in_out(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmExcel_in_out"));
    setWindowTitle(QStringLiteral("Részletező tábla kihelyezése Excelbe..."));
}

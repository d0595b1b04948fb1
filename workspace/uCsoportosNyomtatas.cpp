#include "uCsoportosNyomtatas.h"

TfrmCsoportosNyomtatas* frmCsoportosNyomtatas = nullptr;

TfrmCsoportosNyomtatas::TfrmCsoportosNyomtatas(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCsoportosNyomtatas"));
    setWindowTitle(QStringLiteral(" Csoportos nyomtatás"));
}

#include "uNyito.h"

TfrmNyito* frmNyito = nullptr;

TfrmNyito::TfrmNyito(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNyito"));
    setWindowTitle(QStringLiteral("Nyitó adatok képzése az elöző időszak záró adataiból"));
}

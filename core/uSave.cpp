#include "uSave.h"

TfrmSave* frmSave = nullptr;

TfrmSave::TfrmSave(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSave"));
    setWindowTitle(QStringLiteral("Könyvvizsgálati dokumentáció dosszié belső mentése"));
}

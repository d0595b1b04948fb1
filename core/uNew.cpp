#include "uNew.h"

TfrmNew* frmNew = nullptr;

TfrmNew::TfrmNew(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNew"));
    setWindowTitle(QStringLiteral("Új könyvvizsgálati dokumentáció dosszié létrehozzása"));
}

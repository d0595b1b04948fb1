#include "uOpen.h"

TfrmOpen* frmOpen = nullptr;

TfrmOpen::TfrmOpen(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOpen"));
    setWindowTitle(QStringLiteral("Könyvvizsgálati dokumentáció dosszié megnyítása"));
}

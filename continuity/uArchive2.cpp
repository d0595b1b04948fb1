#include "uArchive2.h"

TfrmEArchive* frmEArchive = nullptr;

TfrmEArchive::TfrmEArchive(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEArchive"));
    setWindowTitle(QStringLiteral("e-Archiválás"));
}

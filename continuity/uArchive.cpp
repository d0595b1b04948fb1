#include "uArchive.h"

TfrmArchive* frmArchive = nullptr;

TfrmArchive::TfrmArchive(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmArchive"));
    setWindowTitle(QStringLiteral("Biztonsági mentés"));
}

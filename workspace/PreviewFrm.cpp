#include "PreviewFrm.h"

TfrmPreview* frmPreview = nullptr;

TfrmPreview::TfrmPreview(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPreview"));
    setWindowTitle(QStringLiteral("Nyomtatási kép - "));
}

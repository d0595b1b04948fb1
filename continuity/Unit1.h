#pragma once
#include <QDialog>

class TfrmExportTipusa : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmExportTipusa(QWidget* parent = nullptr);
};

extern TfrmExportTipusa* frmExportTipusa;

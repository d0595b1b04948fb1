#pragma once
#include <QDialog>

class TfrmImportTipusa : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmImportTipusa(QWidget* parent = nullptr);
};

extern TfrmImportTipusa* frmImportTipusa;

#pragma once
#include <QDialog>

class TfrmPartnerImport : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPartnerImport(QWidget* parent = nullptr);
};

extern TfrmPartnerImport* frmPartnerImport;

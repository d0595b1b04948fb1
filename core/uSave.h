#pragma once
#include <QDialog>

class TfrmSave : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSave(QWidget* parent = nullptr);
};

extern TfrmSave* frmSave;

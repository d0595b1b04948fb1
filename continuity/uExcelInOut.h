#pragma once
#include <QDialog>

class TfrmExcel_in_out : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmExcel_in_out(QWidget* parent = nullptr);
};

extern TfrmExcel_in_out* frmExcel_in_out;

#pragma once
#include <QDialog>

class TfrmNew : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmNew(QWidget* parent = nullptr);
};

extern TfrmNew* frmNew;

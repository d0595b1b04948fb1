#pragma once
#include <QDialog>

class TfrmNevjegy : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmNevjegy(QWidget* parent = nullptr);
};

extern TfrmNevjegy* frmNevjegy;

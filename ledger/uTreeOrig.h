#pragma once
#include <QDialog>

class TfrmTreeOrig : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmTreeOrig(QWidget* parent = nullptr);
};

extern TfrmTreeOrig* frmTreeOrig;

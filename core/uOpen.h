#pragma once
#include <QDialog>

class TfrmOpen : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOpen(QWidget* parent = nullptr);
};

extern TfrmOpen* frmOpen;

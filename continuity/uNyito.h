#pragma once
#include <QDialog>

class TfrmNyito : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmNyito(QWidget* parent = nullptr);
};

extern TfrmNyito* frmNyito;

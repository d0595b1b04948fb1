#pragma once
#include <QDialog>

class TfrmCsoportosNyomtatas : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCsoportosNyomtatas(QWidget* parent = nullptr);
};

extern TfrmCsoportosNyomtatas* frmCsoportosNyomtatas;

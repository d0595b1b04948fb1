#pragma once
#include <QDialog>

class TfrmTorzsek : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmTorzsek(QWidget* parent = nullptr);
};

extern TfrmTorzsek* frmTorzsek;

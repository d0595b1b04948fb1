#pragma once
#include <QDialog>

class TfrmEArchive : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEArchive(QWidget* parent = nullptr);
};

extern TfrmEArchive* frmEArchive;

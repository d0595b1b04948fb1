#pragma once
#include <QDialog>

class TfrmArchive : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmArchive(QWidget* parent = nullptr);
};

extern TfrmArchive* frmArchive;

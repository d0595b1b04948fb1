#pragma once
#include <QDialog>

class TfrmPreview : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPreview(QWidget* parent = nullptr);
};

extern TfrmPreview* frmPreview;

#pragma once
#include <QDialog>

class TfrmMainXML : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMainXML(QWidget* parent = nullptr);
};

extern TfrmMainXML* frmMainXML;

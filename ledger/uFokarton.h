#pragma once
#include <QDialog>

class TfrmXML : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmXML(QWidget* parent = nullptr);
};

extern TfrmXML* frmXML;

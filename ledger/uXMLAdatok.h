#pragma once
#include <QDialog>

class TfrmXMLAdatok : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmXMLAdatok(QWidget* parent = nullptr);
};

extern TfrmXMLAdatok* frmXMLAdatok;

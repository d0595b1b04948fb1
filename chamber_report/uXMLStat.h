#pragma once
#include <QDialog>

class TfrmXMLStat : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmXMLStat(QWidget* parent = nullptr);
};

extern TfrmXMLStat* frmXMLStat;

#pragma once
#include <QDialog>

class TfrmXMLReports : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmXMLReports(QWidget* parent = nullptr);
};

extern TfrmXMLReports* frmXMLReports;

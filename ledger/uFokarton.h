#pragma once
#include <QDialog>

class TfrmXML : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmXML(QWidget* parent = nullptr);
    // The creation handler; the backup window runs it again when it closes.
    void FormCreate();
};

extern TfrmXML* frmXML;

/*
 * Declares a dialog holding a list and a drop-down, both created as its child widgets.
 */
#pragma once
// A test dialog nothing shows.
#include <QDialog>

class QComboBox;
class QListWidget;

class TfrmXMLReports : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmXMLReports(QWidget* parent = nullptr);

    QListWidget* ComboListBox = nullptr;
    QComboBox* ComboBox = nullptr;
};

extern TfrmXMLReports* frmXMLReports;

/*
 * Declares a dialog whose three public button pointers are filled by its constructor.
 */
#pragma once
#include <QDialog>
#include <QPushButton>

class TfrmExportType : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmExportType(QWidget* parent = nullptr);
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
};

extern TfrmExportType* frmExportType;

/*
 * Declares an empty dialog and the global pointer to it.
 */
#pragma once
#include <QDialog>

class TfrmLoading : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmLoading(QWidget* parent = nullptr);
};

extern TfrmLoading* frmLoading;

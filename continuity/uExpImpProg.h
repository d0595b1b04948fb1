/*
 * Declares a dialog whose one progress bar is public, open to outside code.
 */
#pragma once
#include <QDialog>
#include <QProgressBar>

class TfrmExpImpProgress : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmExpImpProgress(QWidget* parent = nullptr);
    QProgressBar* pbTurelem = nullptr;
};

extern TfrmExpImpProgress* frmExpImpProgress;

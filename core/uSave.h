#pragma once
// The internal-save window: a progress bar that fills, then the notice that the dossier
// is saved. It writes nothing: documents are stored whenever the user leaves them.
#include <QDialog>

class QProgressBar;
class QStatusBar;

class TfrmSave : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSave(QWidget* parent = nullptr);

    QStatusBar* StatusBar1 = nullptr;
    QProgressBar* pbTurelem = nullptr;

    void btnSaveClick();
    // How long the bar takes to fill; tests shorten it.
    int fillMilliseconds = 1000;
};

extern TfrmSave* frmSave;

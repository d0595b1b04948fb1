#pragma once
#include "uMainState.h"

#include <QMainWindow>

class QSplitter;
class QStatusBar;

class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);

    // The work area: the tree and the two panes. Visible exactly while a dossier is open.
    QSplitter* panels = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    bool DossierOpen() const;
    void ShowWorkArea();
    void HideWorkArea();

    // The creation work of the main window; runs from the constructor.
    void FormCreate();
};

extern TfrmMain* frmMain;

#include "uMain.h"

#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

TfrmMain* frmMain = nullptr;

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    panels = new QSplitter(Qt::Horizontal, central);
    panels->setObjectName(QStringLiteral("panels"));
    layout->addWidget(panels);
    setCentralWidget(central);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);
    resize(1024, 720);
    FormCreate();
}

bool TfrmMain::DossierOpen() const
{
    return !panels->isHidden();
}

void TfrmMain::ShowWorkArea()
{
    panels->setVisible(true);
}

void TfrmMain::HideWorkArea()
{
    panels->setVisible(false);
    setWindowTitle(MainCaptionClosed());
}

void TfrmMain::FormCreate()
{
    ResetDossierState();
    PeriodMonths = BuildPeriodMonths();
    panels->setVisible(false);
    setWindowTitle(MainCaptionClosed());
}

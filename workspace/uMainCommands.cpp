// The command layer of the main window: the main toolbar and menu, the function keys, the
// first activation with the login, and leaving the program without losing the open
// document.
#include "uMain.h"
#include "ToolButtons.h"

#include "core/uAboutBox.h"
#include "core/uDM.h"
#include "core/uNew.h"
#include "core/uOpen.h"
#include "core/uSave.h"
#include "core/uTorzsek.h"
#include "platform/shell/Dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

const QString kCloseQuestion = QStringLiteral(
    "le kell zárnom az aktuális dossziét.\r\n\r\nA dosszié mentése automatikusan "
    "megtörténik.\r\n\r\nIndulhat a folyamat ?");
const QString kMasterDataFunction = QStringLiteral(
    "Az ügyféltörzs és a könyvvizsgáló adatainak karbantartása funkció elött, ");


// An error of one step is shown and the command goes on: the steps after it still have
// to run.
template <typename F>
void closingStep(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromUtf8(e.what()));
    }
}

// The clients, methods and settings tables on their files again, and the ledger's working
// tables closed.
void reopenBaseTables()
{
    closingStep([] {
        Tdm::OpenTable(dm->tblPartner, QStringLiteral("Data\\partner.dbf"),
                       QStringLiteral("Data\\partner.mdx"), QStringLiteral("partner"));
        Tdm::OpenTable(dm->tblModszer, QStringLiteral("Data\\modszer.dbf"));
        Tdm::OpenTable(dm->tblWork, QStringLiteral("Data\\work.dbf"));
        dm->tblWork->disableControls();
    });
    for (DbfTable* t : {dm->tblFokarton, dm->tblFokarton2, dm->tblFokartonD, dm->tblFokartonD2})
        if (t->active())
            closingStep([t] { t->close(); });
}

void closeTables(std::initializer_list<DbfTable*> tables)
{
    for (DbfTable* t : tables)
        if (t->active())
            closingStep([t] { t->close(); });
    if (dm->tblWork->controlsDisabled())
        dm->tblWork->enableControls();
}

} // namespace

void TfrmMain::BuildCommandControls()
{
    EndProgram = [] { QCoreApplication::quit(); };

    ToolBar1 = new QToolBar(QStringLiteral("ToolBar1"), this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    insertToolBar(tbCommon, ToolBar1);
    insertToolBarBreak(tbCommon);
    btnNew = AddToolButton(
        ToolBar1, "btnNew",
        QStringLiteral("Új könyvvizsgálati dokumentáció dosszié létrehozása (Ctrl-N, F2)"),
        QStringLiteral("Új dosszié"));
    btnOpen = AddToolButton(
        ToolBar1, "btnOpen",
        QStringLiteral("Könyvvizsgálati dokumentáció dosszié nyitása (Ctrl-O, F3)"),
        QStringLiteral("Dosszié nyitása"));
    btnArchive = AddToolButton(
        ToolBar1, "btnArchive",
        QStringLiteral("Könyvvizsgálati dokumentáció dosszié belső mentése (Ctrl-S)\r\n\r\n"
                       "Figyelem !!! Nem pótolja a biztonsági mentést ! \r\n\r\n"
                       "\"képernyő ideiglenes tárolása\""),
        QStringLiteral("Belső mentés"));
    ToolBar1->addSeparator();
    ToolButton27 = AddToolButton(
        ToolBar1, "ToolButton27",
        QStringLiteral("Ügyféltörzs és a könyvvizsgáló adatainak karbantartása"),
        QStringLiteral("Törzsadatok"));
    ToolBar1->addSeparator();
    ToolButton23 = AddToolButton(ToolBar1, "ToolButton23",
                                 QStringLiteral("Kilépés az alkalmazásból"),
                                 QStringLiteral("Kilépés"));
    connect(btnNew, &QToolButton::clicked, this, &TfrmMain::btnNewClick);
    connect(btnOpen, &QToolButton::clicked, this, &TfrmMain::btnOpenClick);
    connect(btnArchive, &QToolButton::clicked, this, &TfrmMain::btnArchiveClick);
    connect(ToolButton27, &QToolButton::clicked, this, &TfrmMain::ToolButton27Click);
    connect(ToolButton23, &QToolButton::clicked, this, &TfrmMain::ToolButton23Click);

    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    mnuDosszie = bar->addMenu(QStringLiteral("Dosszié"));
    mnuDosszie->setObjectName(QStringLiteral("mnuDosszie"));
    jdossziltrehozzsa1 = mnuDosszie->addAction(QStringLiteral("Új dosszié létrehozása"));
    jdossziltrehozzsa1->setObjectName(QStringLiteral("jdossziltrehozzsa1"));
    jdossziltrehozzsa1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    Dosszinyitsa1 = mnuDosszie->addAction(QStringLiteral("Dosszié nyitása"));
    Dosszinyitsa1->setObjectName(QStringLiteral("Dosszinyitsa1"));
    Dosszinyitsa1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    Dosszimentse1 = mnuDosszie->addAction(QStringLiteral("Dosszié belső mentése"));
    Dosszimentse1->setObjectName(QStringLiteral("Dosszimentse1"));
    Dosszimentse1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuNevjegy = bar->addAction(QStringLiteral("Névjegy"));
    mnuNevjegy->setObjectName(QStringLiteral("mnuNevjegy"));
    mnuKilepes = bar->addAction(QStringLiteral("Kilépés"));
    mnuKilepes->setObjectName(QStringLiteral("mnuKilepes"));
    connect(jdossziltrehozzsa1, &QAction::triggered, this, &TfrmMain::jdossziltrehozzsa1Click);
    connect(Dosszinyitsa1, &QAction::triggered, this, &TfrmMain::Dosszinyitsa1Click);
    connect(Dosszimentse1, &QAction::triggered, this, &TfrmMain::Dosszimentse1Click);
    connect(mnuNevjegy, &QAction::triggered, this, &TfrmMain::mnuNevjegyClick);
    connect(mnuKilepes, &QAction::triggered, this, &TfrmMain::mnuKilepesClick);

    // The window sees the keys before its controls.
    qApp->installEventFilter(this);
}

// ---------------------------------------------------------------- closing the dossier

void TfrmMain::leaveOpenDocument()
{
    if (QTreeWidgetItem* first = vstTree->topLevelItem(0)) {
        // Leaving the document's node writes it back and stamps its row.
        FocusNode(first);
        first->setSelected(true);
        vstTree->viewport()->update();
        vstTreeClick();
    }
    // When the document's node was the first one there was no focus change to write it:
    // what the pane still holds unsaved goes into the dossier now, before the work area
    // goes away or the program ends.
    closingStep([this] { flushPendingPane(); });
}

bool TfrmMain::CloseDossierPrompt(const QString& functionText, bool keepWorkArea)
{
    if (!DossierOpen())
        return true;
    if (Dialogs::confirmCancel(functionText + kCloseQuestion, this) != QMessageBox::Yes)
        return false;
    leaveOpenDocument();
    if (!keepWorkArea)
        HideWorkArea();
    setWindowTitle(MainTitle);
    return true;
}

// ---------------------------------------------------------------- commands

void TfrmMain::btnNewClick()
{
    if (InstallationRole == kRoleWorkstation) {
        Dialogs::warning(QStringLiteral(
                             "A dosszié létrehozás funkció munkahely üzemmódban nem használható..."),
                         this);
        return;
    }
    // The dialog saves the open document itself before it loads the new dossier.
    if (frmNew)
        Dialogs::modal(frmNew);
}

void TfrmMain::btnOpenClick()
{
    if (frmOpen)
        Dialogs::modal(frmOpen);
}

void TfrmMain::btnArchiveClick()
{
    if (!DossierOpen()) {
        Dialogs::warning(QStringLiteral("Nincs megnyitott dosszié..."), this);
        return;
    }
    // The save window reports the dossier saved: the document being edited goes into it
    // first, without leaving its node.
    closingStep([this] { flushPendingPane(); });
    if (frmSave) {
        frmSave->show();
        frmSave->btnSaveClick();
    }
    // The focused node's document is already loaded: this refreshes the toolbar states.
    vstTreeClick();
}

void TfrmMain::ToolButton27Click()
{
    if (InstallationRole == kRoleWorkstation) {
        Dialogs::warning(QStringLiteral("Az ügyféltörzs és a könyvvizsgáló adatainak "
                                        "karbantartása funkció munkahely üzemmódban nem "
                                        "használható..."),
                         this);
        return;
    }
    if (!CloseDossierPrompt(kMasterDataFunction))
        return;
    HideWorkArea();
    TfrmTorzsek::ShowMasterData();
}

void TfrmMain::ToolButton23Click()
{
    if (DossierOpen()) {
        BeginTreeUpdate();
        leaveOpenDocument();
        HideWorkArea();
        EndTreeUpdate();
    }
    reopenBaseTables();
    // The backup reminder belongs with the backup, which this edition does not have: the
    // program ends without a question.
    closeTables({dm->tblModszer, dm->tblPartner, dm->tblWork});
    endProgram();
}

void TfrmMain::jdossziltrehozzsa1Click()
{
    btnNewClick();
}

void TfrmMain::Dosszinyitsa1Click()
{
    btnOpenClick();
}

void TfrmMain::Dosszimentse1Click()
{
    btnArchiveClick();
}

void TfrmMain::mnuNevjegyClick()
{
    AboutBoxMode = true;
    TfrmNevjegy::ShowAboutBox();
}

void TfrmMain::mnuKilepesClick()
{
    ToolButton23Click();
}

// ---------------------------------------------------------------- shell

void TfrmMain::FormActivate()
{
    if (!FirstActivationPending)
        return;
    FirstActivationPending = false;
    if (!TfrmNevjegy::ShowStartScreen()) {
        // "Kilépés" on the start screen: the program ends without a dossier.
        m_ending = true;
        return;
    }
    activateWindow();
    setFocus();
    closingStep([] {
        Tdm::OpenTable(dm->tblCeg, QStringLiteral("Data\\ceg.dbf"));
        Tdm::OpenTable(dm->tblWork, QStringLiteral("Data\\work.dbf"));
    });
}

void TfrmMain::FormClose()
{
    leaveOpenDocument();
    HideWorkArea();
    reopenBaseTables();
    // No backup reminder: see the exit command.
    closeTables({dm->tblCeg, dm->tblModszer, dm->tblPartner, dm->tblWork});
    endProgram();
}

void TfrmMain::endProgram()
{
    m_ending = true;
    if (EndProgram)
        EndProgram();
}

bool TfrmMain::FormKeyDown(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (event->key() == Qt::Key_F4 && (mods & Qt::AltModifier))
        return true;   // swallowed: the window is left through the exit command
    if (mods != Qt::NoModifier)
        return false;
    if (event->key() == Qt::Key_F2) {
        btnNewClick();
        return true;
    }
    if (event->key() == Qt::Key_F3) {
        btnOpenClick();
        return true;
    }
    return false;
}

void TfrmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The start screen runs its own modal loop: it comes after the activation event.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && FirstActivationPending)
        QMetaObject::invokeMethod(this, [this] { FormActivate(); }, Qt::QueuedConnection);
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (!m_ending)
        FormClose();
    event->accept();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this &&
        FormKeyDown(static_cast<QKeyEvent*>(event)))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

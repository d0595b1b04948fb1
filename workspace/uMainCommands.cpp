// The command layer of the main window: the main toolbar and menu, the function keys, the
// first activation with the login, and leaving the program without losing the open
// document.
#include "uMain.h"
#include "ToolButtons.h"

#include "TipOfDay.h"

#include "continuity/uArchive.h"
#include "continuity/uArchive2.h"
#include "continuity/uExcelInOut.h"
#include "continuity/uNyito.h"
#include "core/AppPaths.h"
#include "core/DialogKeys.h"
#include "core/Formats.h"
#include "core/uAboutBox.h"
#include "core/uDM.h"
#include "core/uNew.h"
#include "core/uOpen.h"
#include "core/uSave.h"
#include "core/uTorzsek.h"
#include "ledger/uFokarton.h"
#include "ledger/ControllerFiles.h"
#include "ledger/uTreeOrig.h"
#include "platform/archive/ServiceArchive.h"
#include "platform/ftp/ServiceFtp.h"
#include "platform/shell/DesktopApps.h"
#include "platform/shell/Dialogs.h"
#include "platform/text/TextControl.h"
#include "workspace/uCsoportosNyomtatas.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSlider>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>

namespace {

// This is the tail of a sentence: CloseDossierPrompt puts the command's own text in front of it,
// so it starts in lower case.
const QString kCloseQuestion = QStringLiteral(
    "le kell zárnom az aktuális dossziét.\r\n\r\nA dosszié mentése automatikusan "
    "megtörténik.\r\n\r\nIndulhat a folyamat ?");


// An error of one step is shown and the command goes on: the steps after it still have
// to run.
template <typename F>
void closingStep(F&& f)
{
    // Only errors derived from std::exception are caught and shown here; anything else thrown
    // leaves the step and the command with it.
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
    // The three opens form a single step: when one fails, the ones after it and the disabling of
    // tblWork's controls are skipped, and one message is shown.
    closingStep([] {
        Tdm::OpenTable(dm->tblPartner, QStringLiteral("Data\\partner.dbf"),
                       QStringLiteral("Data\\partner.mdx"), QStringLiteral("partner"));
        Tdm::OpenTable(dm->tblModszer, QStringLiteral("Data\\modszer.dbf"));
        Tdm::OpenTable(dm->tblWork, QStringLiteral("Data\\work.dbf"));
        // tblWork stays with its controls disabled until closeTables, or the refusal branch of
        // FormClose, enables them again. A new way out after reopenBaseTables has to do the same.
        dm->tblWork->disableControls();
    });
    // Here each close is a step of its own, so a table that fails to close does not keep the next
    // ones open.
    for (DbfTable* t : {dm->tblFokarton, dm->tblFokarton2, dm->tblFokartonD, dm->tblFokartonD2})
        if (t->active())
            closingStep([t] { t->close(); });
}

// Counterpart of reopenBaseTables on the way out: closes the given tables that are active, then
// undoes the disabling of tblWork's controls.
void closeTables(std::initializer_list<DbfTable*> tables)
{
    for (DbfTable* t : tables)
        if (t->active())
            closingStep([t] { t->close(); });
    // This runs even when tblWork is not in the list or its close has failed. The test allows the
    // call when reopenBaseTables broke off before it disabled anything.
    if (dm->tblWork->controlsDisabled())
        dm->tblWork->enableControls();
}

} // namespace

namespace {

// One button of the main toolbar, left to right.
struct ToolBar1Button
{
    // A pointer to the window's member that receives the button. It lets one loop in
    // BuildCommandControls fill all these members from the table.
    QToolButton* TfrmMain::*member;
    const char* name;
    const char* hint;
    const char* caption;
    bool visible;
    bool separatorBefore;
    // The picture on the button; the caption is shown beside it only where the button
    // has a caption of its own, so that the whole row fits a 1024 pixel wide screen.
    QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
    // The rows that stop after the two bools take both defaults: SP_CustomBase, which
    // BuildCommandControls reads as "no picture", and no caption beside it.
    bool showCaption = false;
};

// The buttons that other windows' commands reach are here as well, hidden or disabled
// until those commands exist; a hidden button is created invisible.
const ToolBar1Button kToolBar1[] = {
    {&TfrmMain::btnNew, "btnNew",
     "Új könyvvizsgálati dokumentáció dosszié létrehozzása (Ctrl-N, F2)", "Új dosszié", true,
     false, QStyle::SP_FileIcon, false},
    {&TfrmMain::btnOpen, "btnOpen", "Könyvvizsgálati dokumentáció dosszié nyitása (Ctrl-O, F3)",
     "Nyitás", true, false, QStyle::SP_DirOpenIcon, false},
    {&TfrmMain::btnArchive, "btnArchive",
     "Könyvvizsgálati dokumentáció dosszié belső mentése (Ctrl-S)\r\n\r\nFigyelem !!! Nem "
     "pótolja a biztonsági mentést ! \r\n\r\n\"képernyő ideiglenes tárolása\"",
     "Belső mentés", true, false, QStyle::SP_DialogSaveButton, false},
    {&TfrmMain::ToolButton5, "ToolButton5", "Biztonsági mentés", "Archiválás", true, true, QStyle::SP_DriveFDIcon, false},
    {&TfrmMain::ToolButton49, "ToolButton49", "Dosszié nyomtatása (csoportos) (fejlesztés alatt)",
     "Csoportos nyomtatás", false, false},
    {&TfrmMain::ToolButton1, "ToolButton1",
     "Nyitó adatok képzése az elöző időszak záró adataiból",
     "Adatok átvétele az elöző időszakból", true, false, QStyle::SP_MediaSeekBackward, true},
    {&TfrmMain::ToolButton25, "ToolButton25",
     "A IV.-es fejezet tábláinak kihelyezése Excel formátumba\r\n\r\nA funkció csak Pénzügyi "
     "és Takarékszövetkezeti módszerek esetén alkalmazható...",
     "IV. fejezet", false, false},
    {&TfrmMain::btnImport, "btnImport",
     "Könyvvizsgálati dokumentáció dosszié, kiválasztott dokumentumainak importja (Ctrl-I)",
     "Import", true, true, QStyle::SP_ArrowDown, false},
    {&TfrmMain::btnExport, "btnExport",
     "Könyvvizsgálati dokumentáció dosszié, kiválasztott dokumentumainak exportja olyan gépre, "
     "amelyiken az Kestro azonos verziója van telepítve ! (Ctrl-E)",
     "Export", true, false, QStyle::SP_ArrowUp, false},
    {&TfrmMain::gomb, "gomb",
     "Ügyféltől kapott tételes - xml forgalomból - főkönyvi kivonat készítés. \r\nFolyamatosan "
     "bővíthető szempontok szerinti válogatások, lekérdezések, elemzési lehetőségek, Excel "
     "kimenettel. \r\n\r\nAz egyes lekérdezések eredményei nyomtatható dokumentumok, amelyek "
     "csatolhatók a tartalomjegyzék aktuális dokumentumához.\r\n",
     "Főkönyv", true, true, QStyle::SP_FileDialogDetailedView, false},
    {&TfrmMain::gomb2, "gomb2", "Szokatlan tételek elemzése.\r\n\r\nFejlesztés alatt. HAMAROSAN JÖN!",
     "Szokatlan tételek", false, false},
    {&TfrmMain::ToolButton43, "ToolButton43",
     "Mérleg és eredménykimutatás készítése a főkönyvi forgalomból, a főlapok vezérlésével",
     "Főlapok", true, false, QStyle::SP_FileDialogListView, false},
    {&TfrmMain::ToolButton27, "ToolButton27",
     "Ügyféltörzs és a könyvvizsgáló adatainak karbantartása", "Törzsadatok", true, true, QStyle::SP_DirHomeIcon, false},
    {&TfrmMain::ToolButton61, "ToolButton61", "", "asdasd", false, false},
    {&TfrmMain::ToolButton63, "ToolButton63", "e-Archiválás", "e-Archiválás", true, false, QStyle::SP_DriveHDIcon, false},
    {&TfrmMain::ToolButton21, "ToolButton21", "Felhasználói útmutató (F1)", "Súgó", true, true, QStyle::SP_DialogHelpButton, false},
    {&TfrmMain::btn8, "btn8", "Tippek és trükkök...", "Tippek", true, false, QStyle::SP_MessageBoxInformation, false},
    {&TfrmMain::ToolButton66, "ToolButton66", "Mesterséges intellegencia (AI) oldalak...",
     "OpenAI ChatGPT", true, false, QStyle::SP_DesktopIcon, true},
    {&TfrmMain::ToolButton67, "ToolButton67",
     "Az AnyDesk távoli elérést menedzselő szoftver indítása magáncélú alkalmazásként!",
     "AnyDesk", true, false, QStyle::SP_DriveNetIcon, false},
    {&TfrmMain::ToolButton8, "ToolButton8", "Információ a dossziéról (fejlesztés alatt)",
     "Információ", false, false},
    {&TfrmMain::btn3, "btn3", "", "m", false, false},
    {&TfrmMain::ToolButton23, "ToolButton23", "Kilépés az alkalmazásból", "Kilépés", true, true, QStyle::SP_DialogCloseButton, false},
    {&TfrmMain::ToolButton10, "ToolButton10", "", "", false, false},
    {&TfrmMain::ToolButton32, "ToolButton32", "", "", false, false},
    {&TfrmMain::ToolButton44, "ToolButton44", "", "", false, false},
    {&TfrmMain::btn2, "btn2", "", "", false, false},
    {&TfrmMain::ToolButton54, "ToolButton54", "", "", false, false},
};

// Without `keys` the sequence is empty and the item gets no shortcut. The name goes through
// Latin-1 and so must be plain ASCII or Latin-1, while the text arrives as a QString and may hold
// any accented letter.
QAction* addMenuItem(QMenu* menu, const char* name, const QString& text,
                     const QKeySequence& keys = {})
{
    QAction* a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(keys);
    return a;
}

// Puts the action straight on the menu bar with no menu below it, so a click on it fires its
// triggered signal at once.
QAction* addTopItem(QMenuBar* bar, const char* name, const QString& text)
{
    QAction* a = bar->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

} // namespace

// Builds the main toolbar, the menus, the tips dialog and the timer, and wires them to their
// handlers. tbCommon, btnTableToXLS and btnAttachment have to exist before the call, since it
// places a toolbar next to the first and connects the other two.
void TfrmMain::BuildCommandControls()
{
    // How the program ends is held in a replaceable member: endProgram calls whatever is stored
    // here after it has set m_ending.
    EndProgram = [] { QCoreApplication::quit(); };

    ToolBar1 = new QToolBar(QStringLiteral("ToolBar1"), this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    // ToolBar1 goes in before tbCommon, and the break that follows is set before tbCommon too. The
    // result is two rows: ToolBar1 above, tbCommon starting a new one below.
    insertToolBar(tbCommon, ToolBar1);
    insertToolBarBreak(tbCommon);
    for (const ToolBar1Button& b : kToolBar1) {
        // The separator is added without regard to the button's visibility. The rows that ask for
        // one are all visible ones, so a hidden button leaves no stray line; keep that when hiding
        // a button.
        if (b.separatorBefore)
            ToolBar1->addSeparator();
        QToolButton* button = AddToolButton(ToolBar1, b.name, QString::fromUtf8(b.hint),
                                            QString::fromUtf8(b.caption));
        // The members are filled here, so the menu of ToolButton66 and the connects further down
        // must stay after this loop. A row taken out of the table would leave its member unset for
        // them.
        this->*b.member = button;
        // For example btnNew has a picture and showCaption false, so it shows the icon alone;
        // ToolButton1 has showCaption true and shows its text beside the icon; ToolButton49 has no
        // picture and keeps the style AddToolButton gave it.
        if (b.icon != QStyle::SP_CustomBase) {
            button->setIcon(style()->standardIcon(b.icon));
            button->setToolButtonStyle(b.showCaption ? Qt::ToolButtonTextBesideIcon
                                                     : Qt::ToolButtonIconOnly);
        }
        if (!b.visible)
            SetToolButtonVisible(button, false);
    }

    pmAI = new QMenu(this);
    pmAI->setObjectName(QStringLiteral("pmAI"));
    CHAT1 = addMenuItem(pmAI, "CHAT1", QStringLiteral("OpenAI ChatGPT"));
    GoogleGeminiAT1 = addMenuItem(pmAI, "GoogleGeminiAT1", QStringLiteral("Google Gemini AI"));
    // The whole button opens the menu: a face that did nothing would be a dead button.
    ToolButton66->setMenu(pmAI);
    ToolButton66->setPopupMode(QToolButton::InstantPopup);

    connect(btnNew, &QToolButton::clicked, this, &TfrmMain::btnNewClick);
    connect(btnOpen, &QToolButton::clicked, this, &TfrmMain::btnOpenClick);
    connect(btnArchive, &QToolButton::clicked, this, &TfrmMain::btnArchiveClick);
    connect(ToolButton5, &QToolButton::clicked, this, &TfrmMain::ToolButton5Click);
    connect(ToolButton49, &QToolButton::clicked, this, &TfrmMain::ToolButton49Click);
    connect(ToolButton1, &QToolButton::clicked, this, &TfrmMain::ToolButton1Click);
    connect(gomb, &QToolButton::clicked, this, &TfrmMain::gombClick);
    connect(ToolButton43, &QToolButton::clicked, this, &TfrmMain::ToolButton43Click);
    connect(ToolButton27, &QToolButton::clicked, this, &TfrmMain::ToolButton27Click);
    connect(ToolButton63, &QToolButton::clicked, this, &TfrmMain::ToolButton63Click);
    connect(ToolButton21, &QToolButton::clicked, this, &TfrmMain::ToolButton21Click);
    connect(btn8, &QToolButton::clicked, this, &TfrmMain::btn8Click);
    connect(CHAT1, &QAction::triggered, this, &TfrmMain::CHAT1Click);
    connect(GoogleGeminiAT1, &QAction::triggered, this, &TfrmMain::GoogleGeminiAT1Click);
    connect(ToolButton67, &QToolButton::clicked, this, &TfrmMain::ToolButton67Click);
    connect(ToolButton23, &QToolButton::clicked, this, &TfrmMain::ToolButton23Click);
    // These two buttons do not come from kToolBar1; they are built elsewhere and only get their
    // handlers here.
    connect(btnTableToXLS, &QToolButton::clicked, this, &TfrmMain::btnTableToXLSClick);
    connect(btnAttachment, &QToolButton::clicked, this, &TfrmMain::btnAttachmentClick);

    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    mnuDosszie = bar->addMenu(QStringLiteral("Dosszié"));
    mnuDosszie->setObjectName(QStringLiteral("mnuDosszie"));
    // Ctrl-N is a shortcut of the menu action, while F2, named beside it in the button's hint, is
    // handled by FormKeyDown. Both end in btnNewClick, so a change of keys has to be made in two
    // places.
    jdossziltrehozzsa1 = addMenuItem(mnuDosszie, "jdossziltrehozzsa1",
                                     QStringLiteral("Új dosszié létrehozzása"),
                                     QKeySequence(Qt::CTRL | Qt::Key_N));
    Dosszinyitsa1 = addMenuItem(mnuDosszie, "Dosszinyitsa1", QStringLiteral("Dosszié nyitása"),
                                QKeySequence(Qt::CTRL | Qt::Key_O));
    Dosszimentse1 = addMenuItem(mnuDosszie, "Dosszimentse1",
                                QStringLiteral("Dosszié belső mentése"),
                                QKeySequence(Qt::CTRL | Qt::Key_S));
    Archivls1 = addMenuItem(mnuDosszie, "Archivls1", QStringLiteral("Archiválás"));
    Nyitadatokkpzseazelzidszakzradataibl1 = addMenuItem(
        mnuDosszie, "Nyitadatokkpzseazelzidszakzradataibl1",
        QStringLiteral("Nyitó adatok képzése az elöző időszak záró adataiból"));
    mnuEgyebek = bar->addMenu(QStringLiteral("Egyebek"));
    mnuEgyebek->setObjectName(QStringLiteral("mnuEgyebek"));
    Dokumentumokexportja1 = addMenuItem(
        mnuEgyebek, "Dokumentumokexportja1",
        QStringLiteral("Dosszié, kiválasztott dokumentumainak exportja"),
        QKeySequence(Qt::CTRL | Qt::Key_E));
    Dokumentumokimportja1 = addMenuItem(
        mnuEgyebek, "Dokumentumokimportja1",
        QStringLiteral("Dosszié, kiválasztott dokumentumainak importja"),
        QKeySequence(Qt::CTRL | Qt::Key_I));
    mnuIVFejezet = addMenuItem(
        mnuEgyebek, "mnuIVFejezet",
        QStringLiteral("A IV.-es fejezet tábláinak kihelyezése Excel formátumba"));
    // Hidden like ToolButton25, the toolbar button with the same wording.
    mnuIVFejezet->setVisible(false);
    ippek1 = addTopItem(bar, "ippek1", QStringLiteral("Tippek"));
    mnuNevjegy = addTopItem(bar, "mnuNevjegy", QStringLiteral("Névjegy"));
    mnuKilepes = addTopItem(bar, "mnuKilepes", QStringLiteral("Kilépés"));
    connect(jdossziltrehozzsa1, &QAction::triggered, this, &TfrmMain::jdossziltrehozzsa1Click);
    connect(Dosszinyitsa1, &QAction::triggered, this, &TfrmMain::Dosszinyitsa1Click);
    connect(Dosszimentse1, &QAction::triggered, this, &TfrmMain::Dosszimentse1Click);
    connect(Archivls1, &QAction::triggered, this, &TfrmMain::Archivls1Click);
    connect(Nyitadatokkpzseazelzidszakzradataibl1, &QAction::triggered, this,
            &TfrmMain::Nyitadatokkpzseazelzidszakzradataibl1Click);
    connect(ippek1, &QAction::triggered, this, &TfrmMain::ippek1Click);
    connect(mnuNevjegy, &QAction::triggered, this, &TfrmMain::mnuNevjegyClick);
    connect(mnuKilepes, &QAction::triggered, this, &TfrmMain::mnuKilepesClick);

    JvTipOfDay1 = new TipOfDayDialog(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // 600000 ms is ten minutes: while the timer runs, the date in the status bar can lag behind
    // midnight by up to that long.
    Timer1->setInterval(600000);
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);

    // The window sees the keys before its controls.
    qApp->installEventFilter(this);
}

// ---------------------------------------------------------------- closing the dossier

void TfrmMain::leaveOpenDocument()
{
    // An empty tree has no first item; then the focus part is skipped and only the flush below is
    // done.
    if (QTreeWidgetItem* first = vstTree->topLevelItem(0)) {
        // Leaving the document's node writes it back and stamps its row.
        FocusNode(first);
        first->setSelected(true);
        vstTree->viewport()->update();
        // The click handler is called by hand because the focus was moved by code, not by the
        // mouse.
        vstTreeClick();
    }
    // When the document's node was the first one there was no focus change to write it:
    // what the pane still holds unsaved goes into the dossier now, before the work area
    // goes away or the program ends.
    closingStep([this] { flushPendingPane(); });
}

// The gate in front of commands that need the dossier closed: true means the command may go on,
// false that the user refused. With `keepWorkArea` the document is still saved but the work area
// stays on screen, as ToolButton1Click asks for.
bool TfrmMain::CloseDossierPrompt(const QString& functionText, bool keepWorkArea)
{
    // With no dossier open there is nothing to ask or save, but the work area and the title are
    // left as they are too. Callers that need the area gone hide it themselves.
    if (!DossierOpen())
        return true;
    // Any answer but Yes counts as a refusal. Nothing has been saved, hidden or renamed up to
    // here, so the user goes on exactly where they were.
    if (Dialogs::confirmCancel(functionText + kCloseQuestion, this) != QMessageBox::Yes)
        return false;
    // The save has to come before HideWorkArea, because it takes what the pane still holds.
    leaveOpenDocument();
    if (!keepWorkArea)
        HideWorkArea();
    setWindowTitle(MainTitle);
    return true;
}

// ---------------------------------------------------------------- commands

void TfrmMain::btnNewClick()
{
    // The check sits here and not on the button, so it also covers the menu item and F2, which
    // both call this method.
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
        // show() returns at once, unlike Dialogs::modal, so the save can be started from here by
        // calling the window's own button handler; the user does not have to press it.
        frmSave->show();
        frmSave->btnSaveClick();
    }
    // The focused node's document is already loaded: this refreshes the toolbar states.
    vstTreeClick();
}

// Runs from the toolbar, from the menu and from the exit command, which calls it when the last
// backup is not from today and the user agrees to make one. A refusal in CloseDossierPrompt leaves
// without opening the archive window.
void TfrmMain::ToolButton5Click()
{
    if (!CloseDossierPrompt(CloseDossierText::Backup))
        return;
    // Not a repeat in every case: when no dossier was open, CloseDossierPrompt returned true
    // before it reached its own HideWorkArea.
    HideWorkArea();
    if (frmArchive)
        Dialogs::modal(frmArchive);
}

namespace {

// Whether the register lists (outside the recycle bin) the dossier with its opening data
// already made. A cursor of our own: the data store's register may carry a filter.
bool OpeningAlreadyMade(const QString& id, const QString& from, const QString& to,
                        const QString& methodCode)
{
    // Without a method code no row can be identified, so the answer is "not made" and the caller
    // asks no second question.
    if (methodCode.isEmpty())
        return false;
    DbfTable t;
    t.setTableName(AppPaths::path(QStringLiteral("Data\\save.dbf")));
    t.open();
    bool made = false;
    for (t.first(); !t.eof() && !made; t.next()) {
        // Table text is compared trimmed, so padding in a field does not spoil a match.
        // `methodCode` is compared as it comes and must not carry spaces.
        auto text = [&t](const char* field) {
            return t.fieldByName(QString::fromLatin1(field)).asString().trimmed();
        };
        // All of it has to hold for one row. A row marked "N" with the same client, period and
        // method but NYITOKEPZ 0 is the right dossier without opening data, and the search goes
        // on. The first full match ends the loop.
        made = text("HOL_VAN") == QLatin1String("N") && text("ID") == id.trimmed() &&
               text("TOL") == from.trimmed() && text("IG") == to.trimmed() &&
               text("MODSZER") == methodCode &&
               t.fieldByName(QStringLiteral("NYITOKEPZ")).asInteger() > 0;
    }
    // When reading throws, this line is not reached: the local table goes out of scope and the
    // error travels to ToolButton1Click, which shows it.
    t.close();
    return made;
}

} // namespace

// The checks run from the cheapest to the most far-reaching: role, open dossier, consent to close,
// then the register. Only after the third has anything been saved.
void TfrmMain::ToolButton1Click()
{
    if (InstallationRole == kRoleWorkstation) {
        Dialogs::warning(QStringLiteral("A nyitó adatok képzése az elöző időszak záró adataiból "
                                        "funkció munkahely üzemmódban nem használható..."),
                         this);
        return;
    }
    // Both are needed, since the client's ID and the period are what the register is searched by
    // afterwards.
    if (CurrentClientId.trimmed().isEmpty() || !DossierOpen()) {
        Dialogs::warning(QStringLiteral(
                             "A nyitó adatok képzése az elöző időszak záró adataiból müvelethez "
                             "elöször nyisson meg egy létező dossziét, vagy hozzon létre egy "
                             "újat..."),
                         this);
        return;
    }
    if (!CloseDossierPrompt(CloseDossierText::YearlyOpening, true))
        return;
    // The method is named after an open and coded after a new dossier: both give the code.
    bool made = false;
    // A register that cannot be read stops the command. Going on with `made` false would open the
    // window without the warning that existing turnover data will be deleted.
    try {
        made = OpeningAlreadyMade(CurrentClientId, CurrentPeriodFrom, CurrentPeriodTo,
                                  MethodCodeOf(CurrentMethod));
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromUtf8(e.what()), this);
        return;
    }
    // The box appears only when opening data exist, and its default button is Cancel, so a
    // careless Enter does not start a run that deletes the recorded turnover.
    if (made &&
        Dialogs::message(
            QStringLiteral("Figyelem"),
            QStringLiteral(
                "A nyitó adatok képzése, az elöző időszak záró adataiból már végre lett "
                "hajtva...\r\n\r\nA funkció ismételt alkalmazása után, a forgalom adatok "
                "törlődnek, és új nyitó adatok keletkeznek !\r\n\r\nEllenőrizze a nyitó, és az "
                "esetleg már rögzített forgalmi adatokat, mielőtt ismételten elvégzi a nyitó "
                "adatok képzését !"),
            Dialogs::Icon::Warning, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel,
            this) != QMessageBox::Ok)
        return;
    if (frmNyito)
        Dialogs::modal(frmNyito);
}

void TfrmMain::gombClick()
{
    // The client count is checked before CloseDossierPrompt, so that a command which cannot run
    // does not first save and close the user's dossier.
    int clients = 0;
    try {
        DbfTable t;
        t.setTableName(AppPaths::path(QStringLiteral("Data\\partner.dbf")));
        t.open();
        // The count has to be taken while the table is open. A failure anywhere in this block is
        // shown and ends the command.
        clients = t.recordCount();
        t.close();
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromUtf8(e.what()), this);
        return;
    }
    // The sample client alone gives nothing to analyse.
    if (clients <= 1) {
        Dialogs::warning(QStringLiteral("A partnertörzs még nincs feltöltve..."), this);
        return;
    }
    if (!CloseDossierPrompt(CloseDossierText::LedgerAnalysis))
        return;
    if (frmXML) {
        // The window object is kept between uses, so it is put back on its first page before it is
        // shown again.
        frmXML->pgc1->setCurrentIndex(0);
        Dialogs::modal(frmXML);
    }
}

namespace {

// Replaces the controller's tables by those of the empty template. The template is
// unpacked beside "Data" first and the tables in use are replaced as one set only when
// every member came out, so a missing or damaged template leaves them as they were.
// Returns the error to show, or an empty text.
QString ResetControllerTables()
{
    return ControllerFiles::ResetFromTemplate();
}

} // namespace

// Unlike the neighbouring commands this one needs a dossier open and does not ask to close it. It
// empties the controller's tables on each run before the window opens.
void TfrmMain::ToolButton43Click()
{
    // Codes are compared as text with the leading zero: "05" and "06" pass, "5" would not.
    const QString method = OpenedMethodCode.trimmed();
    if (!DossierOpen() || (method != QLatin1String("05") && method != QLatin1String("06"))) {
        Dialogs::warning(QStringLiteral(
                             "A főlap vezérlés funkció, csak az új módszerekkel (összköltséges "
                             "vagy forgalmi költséges kisvállalkozás) megnyitott ill. létrehozott "
                             "dossziék esetén használható..."),
                         this);
        return;
    }
    // The tables are closed before their files are replaced, so that no open cursor is left on a
    // file that is being exchanged. One that fails to close is reported and the others are still
    // tried.
    for (DbfTable* t : {dm->tblTreeOrig, dm->tblFokAdat, dm->tblFok, dm->tblFokJel,
                        dm->tblXML_info})
        if (t->active())
            closingStep([t] { t->close(); });
    const QString problem = ResetControllerTables();
    // An empty text means success. On an error the window is not opened, since it would work on
    // tables that were not reset.
    if (!problem.isEmpty()) {
        Dialogs::error(problem, this);
        return;
    }
    if (frmTreeOrig) {
        // Must come before Dialogs::modal, which does not return until the window is closed.
        frmTreeOrig->PrepareEmpty();
        Dialogs::modal(frmTreeOrig);
    }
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
    if (!CloseDossierPrompt(CloseDossierText::MasterData))
        return;
    // Needed for the case with no open dossier, where CloseDossierPrompt hides nothing.
    HideWorkArea();
    TfrmTorzsek::ShowMasterData();
}

void TfrmMain::ToolButton63Click()
{
    if (!CloseDossierPrompt(CloseDossierText::EArchive))
        return;
    if (frmEArchive)
        Dialogs::modal(frmEArchive);
}

void TfrmMain::btnTableToXLSClick()
{
    if (frmExcel_in_out)
        Dialogs::modal(frmExcel_in_out);
}

void TfrmMain::ToolButton21Click()
{
    OpenUserGuide(this);
}

void TfrmMain::btn8Click()
{
    JvTipOfDay1->prepare();
    Dialogs::modal(JvTipOfDay1);
}

namespace {

// When the desktop cannot open the page, the warning ends with the address itself, so the user can
// still copy it into a browser elsewhere.
void openWebPage(const QString& address, QWidget* owner)
{
    if (!DesktopApps::open(QUrl(address)))
        Dialogs::warning(QStringLiteral("A weboldal ezen a rendszeren nem nyitható meg, nincs "
                                        "hozzá böngésző beállítva...\r\n\r\n") +
                             address,
                         owner);
}

} // namespace

void TfrmMain::CHAT1Click()
{
    openWebPage(ChatGptAddress, this);
}

void TfrmMain::GoogleGeminiAT1Click()
{
    openWebPage(GeminiAddress, this);
}

void TfrmMain::ToolButton67Click()
{
    const QString program = AppPaths::path(RemoteSupportProgram);
    const QFileInfo fi(program);
    // The started program gets the dossier's folder as its working folder when one is set and
    // still exists on disk, otherwise the program's own folder.
    QString folder = CurrentDossierFolder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = AppPaths::programFolder();
    // The tests run in this order, so a start is tried only on an existing executable file. A
    // start that fails falls through to the same warning as a missing program. Being detached, the
    // started program outlives this one.
    if (fi.isFile() && fi.isExecutable() && QProcess::startDetached(program, {}, folder))
        return;
    Dialogs::warning(QStringLiteral("A távoli elérés programja (AnyDesk) ezen a rendszeren nem "
                                    "érhető el..."),
                     this);
}

void TfrmMain::ToolButton49Click()
{
    if (frmCsoportosNyomtatas)
        Dialogs::modal(frmCsoportosNyomtatas);
}

// ---------------------------------------------------------------- leaving the program

void FetchUpdaterProgram()
{
    // With no host set, the updater is simply left as it is. None of the early returns shows a
    // message, so leaving the program is not held up by a box about the server.
    const FtpSettings account = ServiceFtpServer();
    if (account.host.trimmed().isEmpty())
        return;
    std::unique_ptr<FtpClient> ftp = ConnectServiceFtp(account);
    // Both conditions are tested before any local file is touched: without a connection or the
    // server folder the present updater keeps its name.
    if (!ftp->isConnected() || !ftp->changeRemoteDir(UpdaterServerFolder))
        return;
    const QString updater = AppPaths::programFolder() + UpdaterProgram;
    const QString previous = updater + QStringLiteral(".old");
    // QFile::rename does not overwrite, so an older ".old" has to go first or the present updater
    // could not be moved aside.
    if (QFileInfo::exists(previous))
        QFile::remove(previous);
    if (QFileInfo::exists(updater))
        QFile::rename(updater, previous);
    QString entry;
    // Takes the first listed name that does not start with a dot. For a list of ".", "..", "abc"
    // the third call gives "abc" and the loop ends; an empty name marks the end of the list and
    // leaves `entry` empty.
    for (int i = 0; entry.isEmpty(); ++i) {
        const QString name = ftp->listEntry(i);
        if (name.isEmpty())
            break;
        if (!name.trimmed().startsWith(QLatin1Char('.')))
            entry = name;
    }
    bool fetched = false;
    // If moving the present updater aside failed, it is still in place and nothing is downloaded
    // over it.
    if (!entry.isEmpty() && !QFileInfo::exists(updater))
        fetched = ftp->download(entry, updater);
    // With nothing fetched and the place empty, the file set aside gets its old name back, so an
    // unsuccessful fetch does not leave the program without an updater.
    if (!fetched && !QFileInfo::exists(updater) && QFileInfo::exists(previous))
        QFile::rename(previous, updater);
    ftp->disconnect();
}

namespace {

// The time of the last backup from the settings record, read now: a backup made in
// this run counts. Empty when there was none or the record cannot be read.
QString LastBackupTime()
{
    try {
        // A local table opens the settings file afresh, independent of where dm->tblWork stands.
        DbfTable t;
        t.setTableName(AppPaths::path(QStringLiteral("Data\\work.dbf")));
        t.open();
        t.first();
        // An empty table is at its end right after first(), and gives an empty stamp instead of a
        // field read from no row.
        const QString stamp =
            t.eof() ? QString() : t.fieldByName(QStringLiteral("UT_ARCH")).asString().trimmed();
        t.close();
        return stamp;
    } catch (const std::exception&) {
        // An unreadable record counts as no backup at all: the callers then ask the question for
        // "never made one", which errs on the side of a reminder.
        return {};
    }
}

// "yyyy.mm.dd hh:mm:ss" of today, whatever the time.
bool BackupIsFromToday(const QString& stamp)
{
    // Takes characters 0-3, 5-6 and 8-9 and skips the dots, turning "yyyy.mm.dd" into "yyyymmdd".
    // A stamp that is too short gives a shorter text and so does not match today.
    const QString day = stamp.mid(0, 4) + stamp.mid(5, 2) + stamp.mid(8, 2);
    return day == Formats::now().toString(QStringLiteral("yyyyMMdd"));
}

// Used by both ways out. Yes means leaving without a backup.
const QString kNoBackupEver = QStringLiteral(
    "Ön még nem készített, biztonsági mentést az adatairól, a kilépés előtt még van rá "
    "lehetősége...\r\n\r\nBiztosan kilép ?");
// Yes has another meaning here than in the other two texts: it starts the archiving. With No the
// program still ends.
const QString kNoBackupTodayArchive = QStringLiteral(
    "Ön ma még nem készített, biztonsági mentést az adatairól (archiválás), a kilépés előtt "
    "még van rá lehetősége...\r\n\r\nIndulhat az archiválás ?");
// Asked by FormClose, which starts no archiving itself; No keeps the program running.
const QString kNoBackupTodayQuit = QStringLiteral(
    "Ön ma még nem készített, biztonsági mentést az adatairól, a kilépés előtt még van rá "
    "lehetősége...\r\n\r\nBiztosan kilép ?");

} // namespace

// The exit command: saves the open document, refreshes the updater, then settles the backup
// question. Once a backup exists, whatever its day, this path ends the program with any answer;
// the user can stay only when none was ever made.
void TfrmMain::ToolButton23Click()
{
    if (DossierOpen()) {
        // Begin and end must stay paired around the focus change and the hiding, so that the tree
        // is updated as one step.
        BeginTreeUpdate();
        leaveOpenDocument();
        HideWorkArea();
        EndTreeUpdate();
    }
    reopenBaseTables();
    FetchUpdaterProgram();
    const QString lastBackup = LastBackupTime();
    const auto closeBase = [] { closeTables({dm->tblModszer, dm->tblPartner, dm->tblWork}); };
    if (lastBackup.isEmpty()) {
        // The tables are closed before the answer is acted on, so a user who stays finds tblWork's
        // controls enabled again.
        const bool quit = Dialogs::confirm(kNoBackupEver, this);
        closeBase();
        if (quit)
            endProgram();
        return;
    }
    // The question is put only when the backup is from another day. The archive window is modal,
    // so the tables below are closed and the program ended only after it has gone.
    if (!BackupIsFromToday(lastBackup) && Dialogs::confirm(kNoBackupTodayArchive, this))
        ToolButton5Click();
    closeBase();
    endProgram();
}

// The menu handlers from here on mostly just call the toolbar button's handler, so role checks,
// prompts and saving live in one place.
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

void TfrmMain::Archivls1Click()
{
    ToolButton5Click();
}

void TfrmMain::Nyitadatokkpzseazelzidszakzradataibl1Click()
{
    ToolButton1Click();
}

void TfrmMain::ippek1Click()
{
    btn8Click();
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
    // Several activation changes can each queue a call before the first one has run; the flag lets
    // just one through.
    if (!FirstActivationPending)
        return;
    // Cleared before the start screen opens: its own modal loop changes the activation again, and
    // a flag still set would start a second one on top.
    FirstActivationPending = false;
    if (!TfrmNevjegy::ShowStartScreen()) {
        // "Kilépés" on the start screen: the program ends without a dossier.
        m_ending = true;
        // With m_ending set, closeEvent accepts without calling FormClose, so no backup question
        // follows. No tables are opened and no tips are set on this path.
        return;
    }
    activateWindow();
    setFocus();
    closingStep([] {
        Tdm::OpenTable(dm->tblCeg, QStringLiteral("Data\\ceg.dbf"));
        Tdm::OpenTable(dm->tblWork, QStringLiteral("Data\\work.dbf"));
    });
    SetTipsOfDay();
}

void TfrmMain::SetTipsOfDay()
{
    JvTipOfDay1->setTips({
        QStringLiteral(
            "Minimális feltételek:\r\n\r\nOp. rendszer (magyar nyelvű): Windows 7/ 8.x/ "
            "10\r\nKépernyő felbontás: 1024x768 vagy nagyobb felbontás\r\nKözponti memória "
            "(min): 2 Gb ebből 1 GB felhasználható memória, amelyről meggyőződhet, a nyitó "
            "képernyő alsó részén (névjegy)\r\nC: meghajtón legalább 1 Gb üres "
            "terület.\r\nKülső eszköz (pendrive) a biztonsági mentéshez."),
        QStringLiteral(
            "Újdonság! Csökkentheti az unalmas manuális ráfordításokat!\r\nÁthozhat előző évről "
            "szöveges WORD dokumentumot és III. MUNKAPROGRAMOT is!\r\nAz éves nyitás után "
            "áthozott dokumentumok, a tárgy évben továbbmódosíthatók.\r\nA művelet indítása: a "
            "képernyő alsó részén, az aktuális dátum után látható, \r\nelső kék/zöld gombra "
            "kattintással."),
        QStringLiteral(
            "Az új II/B5. Kockázatbecslési táblázat programozott adatai, a II/B1.1 Tervezés és "
            "II/B4.1 Lényegességi táblából érkeznek!"),
        QStringLiteral(
            "Az új III. Auditprogramok kitöltésekor \"pecsételheti\" a dátum és könyvvizsgáló "
            "neve adatokat az egér jobb gomb> egyebek segítségével!"),
        QStringLiteral(
            "A Részletező táblák adatbevitelének komfortját növelheti a tartalomjegyzék neve "
            "alatti kis ikonok alkalmazásával!"),
        QStringLiteral(
            "A táblázatok alatt látható aktuális dátum változtatása után, a dok. dátuma akkor "
            "fog változni, ha volt adatbevitel és átlépett egy következő dok.-ra!\r\nA II/B4.1 "
            "Kockázatbecslés dokumentum belső dátumainak \"aktualizálása\": - vezérlőpult> idő "
            "és dátum beállítása> dátum és idő módosítása>OK után,\r\n- a dok. 23 és 43. "
            "soraiba (külön-külön) \"0\" -t rögzíteni, és a dok.-ról átlépni másik "
            "dok.-ra,\r\n- a dok. 23 és 43. sorát kitölteni és másik dok.-ra átlépés után fog a "
            "dátum változni."),
        QStringLiteral("Az F1 billentyű megnyomásával, azonnal látható a Felhasználói Útmutató!"),
        QStringLiteral(
            "A Tartalomjegyzék alatti első kis ikon segítségével növelheti az áttekinthetőséget, "
            "ha előzőleg (pipával) kijelöli, az éppen szükséges dokumentumokat! pl. az 1. szla. "
            "osztály különböző dokumentumainak, vagy jelölése."),
        QStringLiteral(
            "A munkafolyamat előrehaladását, az egyes dok.-ok készültségi fokát jelölheti jobb "
            "egérgombbal."),
        QStringLiteral("EGY DOSSZIÉ mentésére alkalmas, a dosszié export művelet is!"),
        // The documents folder of this edition is "Kestro26 dokumentumok".
        QStringLiteral(
            "Érdemes alkalmazni az új dosszié létrehozásakor keletkezett mappát, az ügyfelektől "
            "kapott és a saját dokumentumok tárolására! A mappák a Dokumentumok>Kestro26 "
            "dokumentumok könyvtárban vannak!"),
        QStringLiteral(
            "A tárgy évi és az előző 3 év mutatószámait egy Excel táblában hasznosíthatja, az M "
            "jelű, alsó mini ikonról indítva!"),
    });
}

// Returns whether the window may close. The saving and hiding are done before the question, so
// after a refusal the document is already stored and the work area is gone.
bool TfrmMain::FormClose()
{
    // Called without asking whether a dossier is open: with an empty tree only the pending pane is
    // flushed.
    leaveOpenDocument();
    HideWorkArea();
    reopenBaseTables();
    // Closing the window by other means offers no backup and fetches no updater: it only
    // reminds of a missing one.
    const QString lastBackup = LastBackupTime();
    // One box covers both cases and only its text differs: no stamp at all, or a stamp of another
    // day. A backup made today closes the window without a question.
    if (lastBackup.isEmpty() || !BackupIsFromToday(lastBackup)) {
        if (!Dialogs::confirm(lastBackup.isEmpty() ? kNoBackupEver : kNoBackupTodayQuit, this)) {
            // The refusal leaves the base tables open for further work and undoes just the
            // disabling done by reopenBaseTables.
            if (dm->tblWork->controlsDisabled())
                dm->tblWork->enableControls();
            return false;
        }
    }
    // tblCeg, opened at the first activation, is closed here as well, which the exit command's own
    // list leaves out.
    closeTables({dm->tblCeg, dm->tblModszer, dm->tblPartner, dm->tblWork});
    endProgram();
    return true;
}

void TfrmMain::endProgram()
{
    // Must be set before EndProgram runs: a close event that arrives while the application quits
    // is then accepted at once, without a second round of saving and questions.
    m_ending = true;
    if (EndProgram)
        EndProgram();
}

// Returns true when the key has been dealt with; eventFilter then stops the event before the
// focused control sees it.
bool TfrmMain::FormKeyDown(QKeyEvent* event)
{
    // Other modifier bits, such as the one for the numeric keypad, are dropped so that they do not
    // count as a pressed modifier.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Tested before the general modifier check, which would let it through. Just the Alt bit is
    // looked at, so Alt-Shift-F4 is swallowed too.
    if (event->key() == Qt::Key_F4 && (mods & Qt::AltModifier))
        return true;   // swallowed: the window is left through the exit command
    // The function keys act alone: Shift-F2 or Ctrl-F3 goes on to the control that has the focus.
    if (mods != Qt::NoModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_F1:
        ToolButton21Click();
        return true;
    case Qt::Key_F2:
        btnNewClick();
        return true;
    case Qt::Key_F3:
        btnOpenClick();
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- small handlers

void TfrmMain::pnlWordKeyUp()
{
    btnUndo->setEnabled(pnlWord->CanUndo());
}

void TfrmMain::pnlWordZoomed()
{
    // While the text pane is hidden the slider keeps its value instead of following a document
    // that is not on screen.
    if (pnlWord->isVisible())
        trkZoom->setValue(pnlWord->ZoomFactor());
}

void TfrmMain::dtpAktualisDatumChange()
{
    CurrentDate = dtpAktualisDatum->dateTime();
}

void TfrmMain::btnAttachmentClick()
{
    Dialogs::information(QStringLiteral("A dokumentum elérési útvonala, a vágólapra került..."),
                         this);
    QGuiApplication::clipboard()->setText(eAttachment->text());
}

void TfrmMain::ToolBar2Resize()
{
    // Leaves 140 pixels of the tree's panel to what stands beside Panel1: a width of 300 allows
    // 160, and a width of 100 gives 0 instead of a negative maximum, which Qt does not accept.
    Panel1->setMaximumWidth(std::max(0, pnlTree->width() - 140));
}

void TfrmMain::Timer1Timer()
{
    sbMainPanels.at(0)->setText(Formats::dateToText(Formats::now().date()));
}

// ---------------------------------------------------------------- events

void TfrmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The start screen runs its own modal loop: it comes after the activation event.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && FirstActivationPending)
        QMetaObject::invokeMethod(this, [this] { FormActivate(); }, Qt::QueuedConnection);
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // m_ending is tested first, so a program already ending skips FormClose. When FormClose
    // returns false the event is ignored and the window stays open.
    if (m_ending || FormClose())
        event->accept();
    else
        event->ignore();
}

// Installed on the application, so the events of all its objects come through here, dialogs
// included. It must stay quick, and it needs pnlWord to exist from the first key release on.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    // The check makes the static_cast valid: events also come for objects that are not widgets.
    if (watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // Keys typed in another window, such as a modal dialog, are left alone. Without the window
        // test F2 in a dialog would open the new dossier window over it.
        if (event->type() == QEvent::KeyPress && w->window() == this &&
            FormKeyDown(static_cast<QKeyEvent*>(event)))
            return true;
        // The release usually comes from a control inside the text pane, hence the ancestor test.
        // It is watched, not swallowed, and the editor still receives it.
        if (event->type() == QEvent::KeyRelease && (w == pnlWord || pnlWord->isAncestorOf(w)))
            pnlWordKeyUp();
        // A resize can arrive while the window is still being built, so Panel1 is tested before it
        // is used.
        if (event->type() == QEvent::Resize && w == pnlTree && Panel1)
            ToolBar2Resize();
    }
    return QMainWindow::eventFilter(watched, event);
}

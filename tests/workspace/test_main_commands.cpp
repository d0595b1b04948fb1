// The main window's commands: the first activation with the login, the dossier commands of
// the toolbar, the menu and the keys, the master data command's closing of the dossier,
// and leaving the program without losing the open document. On a dossier made from the
// installed templates of method "02" in a temporary program folder.
#include "common/ProgramFolder.h"
#include "common/TreeRows.h"
#include "common/ScriptedDialogs.h"
#include "core/DossierRegister.h"
#include "core/Formats.h"
#include "core/InstallSettings.h"
#include "core/uAboutBox.h"
#include "core/uDM.h"
#include "core/uNew.h"
#include "core/uOpen.h"
#include "core/uSave.h"
#include "core/uTorzsek.h"
#include "platform/dbf/DbfTable.h"
#include "platform/sheet/SheetView.h"
#include "platform/text/TextControl.h"
#include "workspace/uMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

const QDateTime kWorkingDate(QDate(2027, 3, 15), QTime(9, 0));
const QDateTime kNow(QDate(2027, 4, 2), QTime(14, 5, 6));

const QString kTextA1 = "10200";     // I.A1.doc
const QString kTextA2 = "10300";     // I.A2.doc
const QString kWorkbook = "10600";   // I.C.vts
const QString kChapter = "10000";    // the tree's first node

const QString kCloseQuestionEnd =
    "le kell zárnom az aktuális dossziét.\r\n\r\nA dosszié mentése automatikusan "
    "megtörténik.\r\n\r\nIndulhat a folyamat ?";
const QString kMasterDataQuestion =
    "Az ügyféltörzs és a könyvvizsgáló adatainak karbantartása funkció elött, " + kCloseQuestionEnd;

// The plain text of a text document as the dossier holds it.
QString storedText(const QString& path)
{
    TextControl reader;
    reader.LoadDocument(path, WordDocumentFormat);
    return reader.document()->toPlainText();
}

void pressKey(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(target, &press);
}

int rejected(QDialog*)
{
    return QDialog::Rejected;
}

struct MainCommands : ::testing::Test
{
    ProgramFolder program;
    Tdm store;
    ScriptedDialogs dialogs;
    QString folder;
    int ended = 0;

    MainCommands()
    {
        dm = &store;
        Formats::setNowForTesting(kNow);
        QDir().mkpath(program.file("Data\\Save\\AB_2026.01_2026.12_02"));
        folder = program.file("Data\\Save\\AB_2026.01_2026.12_02");
        const QString templates = program.file("Data\\Orig\\K");
        for (const QFileInfo& fi :
             QDir(templates).entryInfoList({"*.dbf", "*.dbt", "*.vts"}, QDir::Files))
            EXPECT_TRUE(QFile::copy(fi.filePath(), folder + '/' + fi.fileName()));
        DossierRegister::WriteSettingsKey("AB", "2026.01", "2026.12", "2026.12.31", "02");
        createMain();
    }
    ~MainCommands() override
    {
        deleteMain();
        dm = nullptr;
        AboutBoxMode = false;
        Formats::setNowForTesting(QDateTime());
    }

    void deleteMain()
    {
        delete frmMain;   // owns the dialogs
        frmMain = nullptr;
        frmNevjegy = nullptr;
        frmNew = nullptr;
        frmOpen = nullptr;
        frmSave = nullptr;
        frmTorzsek = nullptr;
    }
    // The main window with the dialogs its commands reach, as the program creates them,
    // and the open-dossier values of the dossier above.
    void createMain()
    {
        deleteMain();
        ResetDossierState();
        ended = 0;
        frmMain = new TfrmMain;
        frmMain->EndProgram = [this] { ++ended; };
        frmNevjegy = new TfrmNevjegy(frmMain);
        frmNew = new TfrmNew(frmMain);
        frmOpen = new TfrmOpen(frmMain);
        frmSave = new TfrmSave(frmMain);
        frmSave->fillMilliseconds = 10;
        frmTorzsek = new TfrmTorzsek(frmMain);
        InstallationRole = kRoleMain;
        CurrentDossierFolder = folder;
        CurrentClientId = "AB";
        CurrentPeriodFrom = "2026.01";
        CurrentPeriodTo = "2026.12";
        OpenedMethodCode = "02";
        CurrentMethod = "02";
        CurrentBalanceDate = "2026.12.31";
        CurrentClientName = "Alfa Kft.";
        MiscFolder = program.file("Data\\Misc") + '/';
        CurrentUserKind = "0";
        CurrentDate = kWorkingDate;
    }
    void setPassword(const QString& password)
    {
        InstallSettings s = InstallSettings::load();
        s.loginPassword = password;
        ASSERT_TRUE(s.save());
    }
    // The dossier open in the main window, as the open dialog leaves it.
    void openDossier()
    {
        frmMain->LoadDossierTree();
        frmMain->ShowWorkArea();
        frmMain->setWindowTitle(MainCaptionOpen("Alfa Kft.", "2026.01", "2026.12", "02"));
    }
    void click(const QString& id)
    {
        QTreeWidgetItem* item = frmMain->FindNode(id);
        ASSERT_NE(item, nullptr) << id.toStdString();
        frmMain->FocusNode(item);
        frmMain->vstTreeClick();
    }
    void type(const QString& s) { frmMain->pnlWord->InsertText(s); }
    QString stamp() const { return Formats::RecordStamp(kNow); }
    int modalsOf(const QString& objectName) const
    {
        int n = 0;
        for (const auto& s : dialogs.shown())
            n += s.kind == "modal" && s.text == objectName;
        return n;
    }
};

} // namespace

TEST_F(MainCommands, ToolbarAndMenuOfferTheBuiltCommandsWithTheirHints)
{
    QStringList buttons;
    for (QToolButton* b : frmMain->ToolBar1->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (!b->objectName().startsWith("qt_"))
            buttons << b->objectName();
    EXPECT_EQ(buttons, QStringList({"btnNew", "btnOpen", "btnArchive", "ToolButton27", "ToolButton23"}));
    EXPECT_EQ(frmMain->btnNew->toolTip(),
              "Új könyvvizsgálati dokumentáció dosszié létrehozása (Ctrl-N, F2)");
    EXPECT_EQ(frmMain->btnOpen->toolTip(),
              "Könyvvizsgálati dokumentáció dosszié nyitása (Ctrl-O, F3)");
    EXPECT_EQ(frmMain->btnArchive->toolTip(),
              "Könyvvizsgálati dokumentáció dosszié belső mentése (Ctrl-S)\r\n\r\nFigyelem !!! "
              "Nem pótolja a biztonsági mentést ! \r\n\r\n\"képernyő ideiglenes tárolása\"");
    EXPECT_EQ(frmMain->ToolButton23->toolTip(), "Kilépés az alkalmazásból");

    QStringList top;
    for (QAction* a : frmMain->menuBar()->actions())
        top << a->text();
    EXPECT_EQ(top, QStringList({"Dosszié", "Névjegy", "Kilépés"}));
    const struct { QAction* item; const char* text; QKeySequence keys; } items[] = {
        {frmMain->jdossziltrehozzsa1, "Új dosszié létrehozása", QKeySequence("Ctrl+N")},
        {frmMain->Dosszinyitsa1, "Dosszié nyitása", QKeySequence("Ctrl+O")},
        {frmMain->Dosszimentse1, "Dosszié belső mentése", QKeySequence("Ctrl+S")},
    };
    ASSERT_EQ(frmMain->mnuDosszie->actions().size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(frmMain->mnuDosszie->actions()[i], items[i].item);
        EXPECT_EQ(items[i].item->text(), items[i].text);
        EXPECT_EQ(items[i].item->shortcut(), items[i].keys);
    }
}

TEST_F(MainCommands, FirstActivationAsksTheLoginOnceAndReopensTheFirmAndSettingsRecords)
{
    setPassword("titok");
    int logins = 0;
    dialogs.answerModal([&](QDialog* d) {
        ++logins;
        auto* screen = static_cast<TfrmNevjegy*>(d);
        EXPECT_FALSE(AboutBoxMode);
        EXPECT_EQ(screen->PageControl1->currentIndex(), 1);
        // A wrong password keeps the start screen open with an empty field.
        screen->e_jelszo->setText("rossz");
        screen->Button1Click();
        EXPECT_EQ(screen->result(), 0);
        EXPECT_TRUE(screen->e_jelszo->text().isEmpty());
        screen->e_jelszo->setText(" titok ");
        screen->Button1Click();
        return screen->result();
    });
    ASSERT_TRUE(FirstActivationPending);

    // The window's activation starts it, after the activation event.
    frmMain->show();
    frmMain->activateWindow();
    QElapsedTimer clock;
    clock.start();
    while (logins == 0 && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(logins, 1);
    EXPECT_FALSE(FirstActivationPending);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.shown()[1].title, "Hiba");
    EXPECT_TRUE(dialogs.messages()[0].startsWith("Az ön által megadott jelszó helytelen...\r\n\r\n"));
    EXPECT_TRUE(store.tblCeg->active());
    EXPECT_TRUE(store.tblWork->active());
    EXPECT_EQ(ended, 0);

    // Later activations show no start screen.
    frmMain->FormActivate();
    QEvent activation(QEvent::ActivationChange);
    QApplication::sendEvent(frmMain, &activation);
    QApplication::processEvents();
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(modalsOf("frmNevjegy"), 1);
    frmMain->hide();
}

TEST_F(MainCommands, KilepesOnTheStartScreenEndsTheProgram)
{
    dialogs.answerModal([](QDialog* d) {
        static_cast<TfrmNevjegy*>(d)->Button2Click();
        return d->result();
    });
    QTimer::singleShot(0, frmMain, [] { frmMain->FormActivate(); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0);   // the event loop ended, not the guard
    guard.stop();
    EXPECT_FALSE(FirstActivationPending);
    EXPECT_FALSE(store.tblCeg->active());
    EXPECT_FALSE(store.tblWork->active());
    // A window closing as the program goes down runs no closing work of its own.
    frmMain->close();
    EXPECT_EQ(ended, 0);
}

TEST_F(MainCommands, NewAndOpenReachTheirDialogsFromButtonMenuAndKey)
{
    const struct
    {
        const char* how;
        std::function<void()> run;
        const char* window;
    } cases[] = {
        {"btnNew", [] { frmMain->btnNew->click(); }, "frmNew"},
        {"menu new", [] { frmMain->jdossziltrehozzsa1->trigger(); }, "frmNew"},
        {"F2 in the tree", [] { pressKey(frmMain->vstTree, Qt::Key_F2); }, "frmNew"},
        {"btnOpen", [] { frmMain->btnOpen->click(); }, "frmOpen"},
        {"menu open", [] { frmMain->Dosszinyitsa1->trigger(); }, "frmOpen"},
        {"F3 in the text", [] { pressKey(frmMain->pnlWord, Qt::Key_F3); }, "frmOpen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        dialogs.clear();
        dialogs.answerModal(rejected);
        c.run();
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.last().kind, "modal");
        EXPECT_EQ(dialogs.last().text, c.window);
    }

    // A workstation makes no dossier; it still opens them.
    InstallationRole = kRoleWorkstation;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("workstation ") + c.how);
        dialogs.clear();
        const bool opens = QString(c.window) == "frmOpen";
        if (opens)
            dialogs.answerModal(rejected);
        c.run();
        ASSERT_EQ(dialogs.shown().size(), 1);
        if (opens) {
            EXPECT_EQ(dialogs.last().text, "frmOpen");
        } else {
            EXPECT_EQ(dialogs.last().kind, "message");
            EXPECT_EQ(dialogs.last().title, "Figyelem");
            EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Warning);
            EXPECT_EQ(dialogs.last().text,
                      "A dosszié létrehozás funkció munkahely üzemmódban nem használható...");
        }
    }
}

TEST_F(MainCommands, InternalSaveNeedsAnOpenDossierAndLeavesTheEditedDocumentStored)
{
    frmMain->Dosszimentse1->trigger();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Figyelem");
    EXPECT_EQ(dialogs.last().text, "Nincs megnyitott dosszié...");
    EXPECT_EQ(frmSave->pbTurelem->value(), -1);

    openDossier();
    click(kTextA2);
    type("Belső mentés előtt. ");
    dialogs.clear();
    frmMain->btnArchive->click();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Információ");
    EXPECT_TRUE(dialogs.last().text.startsWith("A dosszié mentése sikeresen befejezödött..."));
    EXPECT_EQ(frmSave->pbTurelem->value(), 100);
    EXPECT_FALSE(frmSave->isVisible());
    // The dossier it reports saved holds the document being edited, and the document
    // stays in the pane.
    EXPECT_TRUE(storedText(folder + "/I.A2.doc").contains("Belső mentés előtt."));
    EXPECT_EQ(treeValue(folder, kTextA2, "STATUS"), "1");
    EXPECT_EQ(LoadedNodeId, kTextA2);
    EXPECT_TRUE(frmMain->DossierOpen());
    EXPECT_TRUE(frmMain->pnlWord->document()->toPlainText().contains("Belső mentés előtt."));

    // Ctrl+S from the menu does the same.
    dialogs.clear();
    frmMain->Dosszimentse1->trigger();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_TRUE(dialogs.last().text.startsWith("A dosszié mentése sikeresen befejezödött..."));
}

TEST_F(MainCommands, MasterDataClosesTheDossierOnlyOnYes)
{
    openDossier();
    const QString openCaption = frmMain->windowTitle();
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Cancel}) {
        SCOPED_TRACE(answer);
        click(kTextA2);
        type("Törzsadatok előtt. ");
        dialogs.clear();
        dialogs.answerButton(answer);
        frmMain->ToolButton27->click();
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.last().title, "Figyelem");
        EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Warning);
        EXPECT_EQ(dialogs.last().buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(dialogs.last().text, kMasterDataQuestion);
        // Nothing written, nothing closed.
        EXPECT_FALSE(QFileInfo::exists(folder + "/I.A2.doc"));
        EXPECT_EQ(treeValue(folder, kTextA2, "STATUS"), "");
        EXPECT_TRUE(frmMain->DossierOpen());
        EXPECT_EQ(frmMain->windowTitle(), openCaption);
        EXPECT_EQ(frmMain->FocusedNode(), frmMain->FindNode(kTextA2));
    }

    dialogs.clear();
    dialogs.answerButton(QMessageBox::Yes);
    dialogs.answerModal([](QDialog* d) {
        EXPECT_EQ(static_cast<TfrmTorzsek*>(d)->PageControl1->currentIndex(), 0);
        EXPECT_FALSE(frmMain->DossierOpen());
        return int(QDialog::Accepted);
    });
    frmMain->ToolButton27->click();
    EXPECT_EQ(modalsOf("frmTorzsek"), 1);
    EXPECT_TRUE(storedText(folder + "/I.A2.doc").contains("Törzsadatok előtt."));
    EXPECT_EQ(treeValue(folder, kTextA2, "STATUS"), "1");
    EXPECT_EQ(treeValue(folder, kTextA2, "DATETIME"), stamp());
    EXPECT_FALSE(frmMain->DossierOpen());
    EXPECT_EQ(frmMain->windowTitle(), "Kestro26 v1.01");
    // The dossier state stays for a command that needs the dossier again.
    EXPECT_EQ(CurrentDossierFolder, folder);
    EXPECT_GT(frmMain->vstTree->topLevelItemCount(), 0);

    // With no dossier open there is nothing to ask.
    dialogs.clear();
    dialogs.answerModal(rejected);
    frmMain->ToolButton27->click();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().text, "frmTorzsek");

    // A workstation keeps no master data.
    InstallationRole = kRoleWorkstation;
    openDossier();
    dialogs.clear();
    frmMain->ToolButton27->click();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().kind, "message");
    EXPECT_EQ(dialogs.last().title, "Figyelem");
    EXPECT_TRUE(frmMain->DossierOpen());
}

// Every way out writes the edited document into the dossier and stamps its row, then
// ends the program with the tables closed; no question is asked.
TEST_F(MainCommands, LeavingTheProgramWritesTheEditedDocumentBack)
{
    const struct
    {
        const char* how;
        std::function<void()> leave;
    } ways[] = {
        {"exit button", [] { frmMain->ToolButton23->click(); }},
        {"menu Kilépés", [] { frmMain->mnuKilepes->trigger(); }},
        {"window closed", [] { frmMain->close(); }},
    };
    int round = 0;
    for (const auto& way : ways) {
        for (const bool workbook : {false, true}) {
            SCOPED_TRACE(std::string(way.how) + (workbook ? " workbook" : " text"));
            ++round;
            createMain();
            openDossier();
            dialogs.clear();
            const double figure = 1000 + round;
            const QString words = QString("Kilépés előtt %1. ").arg(round);
            if (workbook) {
                click(kWorkbook);
                frmMain->pnlExcel->SetCellNumberAt(20, 2, figure);
            } else {
                click(kTextA2);
                type(words);
            }
            Formats::setNowForTesting(kNow.addSecs(round));
            way.leave();
            EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.messages().join('\n').toStdString();
            EXPECT_EQ(ended, 1);
            EXPECT_FALSE(frmMain->DossierOpen());
            const QString id = workbook ? kWorkbook : kTextA2;
            EXPECT_EQ(treeValue(folder, id, "STATUS"), "1");
            EXPECT_EQ(treeValue(folder, id, "DATETIME"), Formats::RecordStamp(kNow.addSecs(round)));
            if (workbook) {
                SheetBook saved;
                short t = 12;
                saved.ReadWorkbook(folder + "/I.C.vts", t);
                EXPECT_EQ(saved.CellNumber(1, 20, 2), figure);
            } else {
                EXPECT_TRUE(storedText(folder + "/I.A2.doc").contains(words));
            }
            for (DbfTable* t : {store.tblPartner, store.tblModszer, store.tblWork, store.tblCeg,
                                store.tblFokarton})
                EXPECT_FALSE(t->active()) << t->objectName().toStdString();
        }
    }
    Formats::setNowForTesting(kNow);
}

// The document of the tree's first node has no focus change to write it when the first
// node is focused again on the way out.
TEST_F(MainCommands, LeavingWritesTheDocumentOfTheFirstNodeItself)
{
    setTreeValue(folder, kChapter, "TYPE", "1");
    setTreeValue(folder, kChapter, "NAME", "I.A1.doc");
    for (const bool byExit : {false, true}) {
        SCOPED_TRACE(byExit ? "exit" : "window closed");
        createMain();
        openDossier();
        ASSERT_EQ(frmMain->FocusedNode(), frmMain->FindNode(kChapter));
        click(kChapter);
        ASSERT_EQ(LoadedNodeId, kChapter);
        const QString words = byExit ? "Első csomópont, kilépés. " : "Első csomópont, bezárás. ";
        type(words);
        if (byExit)
            frmMain->ToolButton23Click();
        else
            frmMain->close();
        EXPECT_EQ(ended, 1);
        EXPECT_TRUE(storedText(folder + "/I.A1.doc").contains(words));
        EXPECT_EQ(treeValue(folder, kChapter, "STATUS"), "1");
    }

    // The master data command's closing as well.
    createMain();
    openDossier();
    click(kChapter);
    type("Első csomópont, törzsadatok. ");
    dialogs.answerButton(QMessageBox::Yes);
    dialogs.answerModal(rejected);
    frmMain->ToolButton27Click();
    EXPECT_TRUE(storedText(folder + "/I.A1.doc").contains("Első csomópont, törzsadatok."));
}

TEST_F(MainCommands, AboutBoxFromTheMenu)
{
    dialogs.answerModal([](QDialog* d) {
        EXPECT_TRUE(AboutBoxMode);
        auto* box = static_cast<TfrmNevjegy*>(d);
        box->Button1Click();   // closes without a password
        return box->result();
    });
    frmMain->mnuNevjegy->trigger();
    EXPECT_EQ(modalsOf("frmNevjegy"), 1);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// The real end of the program: the running event loop ends, with the start screen that
// was shown at the login still there (hidden) and refusing to be closed.
TEST_F(MainCommands, ExitAndClosingEndTheRunningProgramAfterTheLogin)
{
    const struct
    {
        const char* how;
        std::function<void()> leave;
    } ways[] = {
        {"exit button", [] { frmMain->ToolButton23->click(); }},
        {"window closed", [] { frmMain->close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        createMain();
        frmMain->EndProgram = [] { QCoreApplication::quit(); };
        dialogs.answerModal([&way](QDialog* d) {
            d->show();
            static_cast<TfrmNevjegy*>(d)->Button1Click();   // no password set
            // The user leaves once the first activation is over.
            QTimer::singleShot(0, frmMain, way.leave);
            return d->result();
        });
        frmMain->show();
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(10000);
        EXPECT_EQ(QCoreApplication::exec(), 0);
        guard.stop();
        EXPECT_EQ(modalsOf("frmNevjegy"), 1);
        EXPECT_FALSE(FirstActivationPending);
        dialogs.clear();
    }
}

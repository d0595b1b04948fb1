// The main window's commands that close the dossier first or hand over to another window,
// leaving the program with its backup reminder and the updater fetch, the help, tips,
// remote support and AI pages, and the small handlers of the work area.
#include "MainWindowFixture.h"
#include "common/FileBytes.h"

#include "ftp/FtpTestServer.h"
#include "core/TableLayouts.h"
#include "ledger/ControllerFiles.h"
#include "ledger/uTreeOrig.h"
#include "platform/archive/ServiceArchive.h"
#include "platform/dbf/DbfTable.h"
#include "platform/ftp/ServiceFtp.h"
#include "platform/shell/DesktopApps.h"
#include "workspace/TipOfDay.h"

#include <QClipboard>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolBar>
#include <QTreeWidget>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

namespace {

// Records what the desktop was asked to open and answers as told.
struct DesktopRecorder
{
    // A request is recorded before the answer is given, so one the desktop refuses is in the list
    // too, and the order of the requests is kept.
    QList<QUrl> opened;
    // Read at the moment of each request, so a test can switch it between two commands without
    // making a new recorder.
    bool answer = true;
    DesktopRecorder()
    {
        // The opener keeps this object's address. A copied or moved recorder would leave the
        // opener writing to the first one, so it has to stay where it was made while commands run.
        DesktopApps::setOpener([this](const QUrl& u) {
            opened << u;
            return answer;
        });
    }
    // Takes the opener out before the captured address dies; otherwise the next command that opens
    // something would call into a destroyed object.
    ~DesktopRecorder() { DesktopApps::setOpener(nullptr); }
};

// The service server's settings live outside the test object, so they are set back to the default
// on both sides of a test. Without the first reset an exit could try to fetch from a server left
// by another test; without the second, a later test would inherit the local server or its closed
// port.
struct MainShell : MainCommands
{
    MainShell() { ServiceFtpServer() = FtpSettings(); }
    ~MainShell() override { ServiceFtpServer() = FtpSettings(); }
};

} // namespace

// ---------------------------------------------------------------- closing the dossier

// Each command that works on more than the open document asks first; No and Cancel
// leave everything as it was, Yes writes the document back and closes the dossier as the
// command needs it, then the command's window opens.
TEST_F(MainShell, CommandsCloseTheDossierOnlyOnYes)
{
    addClient("CD", "Cézár Bt.");   // the ledger analysis needs more than the sample client
    // Buttons and menu entries that lead to the same command have their own rows with the same
    // expected text and window, so an entry connected to something else fails under its own name.
    const struct
    {
        const char* how;
        std::function<void()> run;
        // The part of the question that names the command; the rest, kCloseQuestionEnd, is common
        // to all the rows.
        QString functionText;
        const char* window;
        // True where the dossier is still open while the command's window is shown and after it.
        // The second loop skips these rows, because such a command refuses to run without a
        // dossier.
        bool keepsWorkArea;
    } cases[] = {
        {"ToolButton5", [] { frmMain->ToolButton5->click(); },
         "Archivum készítéshez, vagy archivum visszatöltéshez ", "frmArchive", false},
        {"menu Archiválás", [] { frmMain->Archivls1->trigger(); },
         "Archivum készítéshez, vagy archivum visszatöltéshez ", "frmArchive", false},
        {"ToolButton1", [] { frmMain->ToolButton1->click(); },
         "Nyitó adatok képzése az elöző időszak záró adataiból funkció elött, ", "frmNyito", true},
        {"menu yearly opening", [] { frmMain->Nyitadatokkpzseazelzidszakzradataibl1->trigger(); },
         "Nyitó adatok képzése az elöző időszak záró adataiból funkció elött, ", "frmNyito", true},
        {"ToolButton63", [] { frmMain->ToolButton63->click(); },
         "Az e-Archiválás indítása elött, ", "frmEArchive", false},
        {"gomb", [] { frmMain->gomb->click(); }, "Főkönyvi forgalom elemzéséhez ", "frmXML", false},
    };
    // Numbers the sentence typed before each Yes, from "Lezárás előtt 1. " to "Lezárás előtt 6. ".
    // The stored text can then come from this round alone and not from an earlier row that wrote
    // the same document.
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Each answer gets a new window and a newly opened dossier, so the state left by No cannot
        // hide what Cancel does.
        for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Cancel}) {
            createMain();
            openDossier();
            const QString caption = frmMain->windowTitle();
            click(kTextA2);
            type("Nem zárom le. ");
            // Cleared after the opening and the typing, so the count of one below covers the
            // command alone.
            dialogs.clear();
            dialogs.answerButton(answer);
            c.run();
            ASSERT_EQ(dialogs.shown().size(), 1);
            EXPECT_EQ(dialogs.last().title, "Figyelem");
            EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Warning);
            EXPECT_EQ(dialogs.last().buttons,
                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            EXPECT_EQ(dialogs.last().text, c.functionText + kCloseQuestionEnd);
            // A missing file and a file without the typed words both mean that nothing was written
            // back, so either one passes.
            EXPECT_FALSE(QFileInfo::exists(folder + "/I.A2.doc") &&
                         storedText(folder + "/I.A2.doc").contains("Nem zárom le."));
            EXPECT_TRUE(frmMain->DossierOpen());
            EXPECT_EQ(frmMain->windowTitle(), caption);
        }
        createMain();
        openDossier();
        click(kTextA2);
        const QString words = QString("Lezárás előtt %1. ").arg(++round);
        type(words);
        dialogs.clear();
        dialogs.answerButton(QMessageBox::Yes);
        // Starts as the opposite of what is expected. If the window never opens, the handler below
        // does not run and the comparison fails instead of passing by chance.
        bool openWhileShown = !c.keepsWorkArea;
        dialogs.answerModal([&](QDialog*) {
            // Sampled while the window is up: the state after it closes could not tell whether the
            // dossier was closed before the window or after it.
            openWhileShown = frmMain->DossierOpen();
            return int(QDialog::Rejected);
        });
        c.run();
        EXPECT_EQ(modalsOf(c.window), 1);
        EXPECT_EQ(openWhileShown, c.keepsWorkArea);
        EXPECT_EQ(frmMain->DossierOpen(), c.keepsWorkArea);
        // The caption loses the dossier even where the work area stays open, as with the yearly
        // opening.
        EXPECT_EQ(frmMain->windowTitle(), "Kestro26 v1.01");
        EXPECT_TRUE(storedText(folder + "/I.A2.doc").contains(words));
        EXPECT_EQ(treeValue(folder, kTextA2, "STATUS"), "1");
        // The dossier's values stay for a command that needs it again.
        EXPECT_EQ(CurrentDossierFolder, folder);
    }

    // With no dossier open the windows open without a question (the yearly opening
    // refuses instead, below).
    for (const auto& c : cases) {
        if (c.keepsWorkArea)
            continue;
        SCOPED_TRACE(std::string("closed ") + c.how);
        createMain();
        dialogs.clear();
        dialogs.answerModal(rejected);
        c.run();
        // The command's window is itself recorded as a dialog, with its object name as the text.
        // One record therefore means that the window came and no question came before it.
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.last().text, c.window);
    }
}

// Each row brings one warning and no window, and the dossier stays open or closed as it was before
// the command.
TEST_F(MainShell, RefusalsLeaveEverythingAsItWas)
{
    const QString noDossierForOpening =
        "A nyitó adatok képzése az elöző időszak záró adataiból müvelethez elöször nyisson meg "
        "egy létező dossziét, vagy hozzon létre egy újat...";
    // One text answers two different refusals: method 02 with the dossier open, and method 05,
    // which would do, with no dossier open.
    const QString controllerMethods =
        "A főlap vezérlés funkció, csak az új módszerekkel (összköltséges vagy forgalmi "
        "költséges kisvállalkozás) megnyitott ill. létrehozott dossziék esetén használható...";
    const struct
    {
        const char* how;
        // Both the state set up before the command and the state expected after it.
        bool open;
        QString role;
        QString method;
        std::function<void()> run;
        // When empty, the text is not compared; the title, the icon and the count of one are still
        // checked.
        QString message;
    } cases[] = {
        {"yearly opening, workstation", true, kRoleWorkstation, "02",
         [] { frmMain->ToolButton1Click(); },
         "A nyitó adatok képzése az elöző időszak záró adataiból funkció munkahely üzemmódban "
         "nem használható..."},
        {"yearly opening, no dossier open", false, kRoleMain, "02",
         [] { frmMain->ToolButton1Click(); }, noDossierForOpening},
        {"yearly opening, no client", true, kRoleMain, "02",
         [] {
             // Cleared inside the command, after the dossier was opened: an open dossier without a
             // client gets the same refusal as no dossier at all.
             CurrentClientId.clear();
             frmMain->ToolButton1Click();
         },
         noDossierForOpening},
        {"ledger analysis, only the sample client", true, kRoleMain, "02",
         [] { frmMain->gombClick(); }, "A partnertörzs még nincs feltöltve..."},
        {"controller, method 02", true, kRoleMain, "02", [] { frmMain->ToolButton43Click(); },
         controllerMethods},
        {"controller, method 05 closed", false, kRoleMain, "05",
         [] { frmMain->ToolButton43Click(); }, controllerMethods},
        {"internal save, no dossier", false, kRoleMain, "02",
         [] { frmMain->btnArchiveClick(); }, "Nincs megnyitott dosszié..."},
        {"master data, workstation", true, kRoleWorkstation, "02",
         [] { frmMain->ToolButton27Click(); }, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        createMain();
        if (c.open)
            openDossier();
        // The role and the method are set after the opening, so nothing the opening puts there can
        // replace the row's values.
        InstallationRole = c.role;
        OpenedMethodCode = c.method;
        dialogs.clear();
        c.run();
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.last().kind, "message");
        EXPECT_EQ(dialogs.last().title, "Figyelem");
        EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Warning);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(dialogs.last().text, c.message);
        }
        EXPECT_EQ(frmMain->DossierOpen(), c.open);
    }
    // A workstation reaches every other command.
    createMain();
    // No dossier is open in this new window, so the e-archive window comes up without the closing
    // question, and one answer for the window is enough.
    InstallationRole = kRoleWorkstation;
    dialogs.answerModal(rejected);
    frmMain->ToolButton63Click();
    EXPECT_EQ(modalsOf("frmEArchive"), 1);
}

// ---------------------------------------------------------------- the yearly opening

TEST_F(MainShell, YearlyOpeningAsksAgainOnlyWhenTheOpeningWasMade)
{
    const QString again =
        "A nyitó adatok képzése, az elöző időszak záró adataiból már végre lett hajtva...\r\n\r\n"
        "A funkció ismételt alkalmazása után, a forgalom adatok törlődnek, és új nyitó adatok "
        "keletkeznek !\r\n\r\nEllenőrizze a nyitó, és az esetleg már rögzített forgalmi adatokat, "
        "mielőtt ismételten elvégzi a nyitó adatok képzését !";
    const struct
    {
        const char* how;
        // May hold a code or a name, while the register row holds a code. "Kisvállalkozás" has to
        // match 02 and "Kisvállalkozás összköltséges" 05; a name that is not known matches nothing
        // and so brings no second question.
        QString method;         // CurrentMethod
        QString rowMethod;      // the register row's MODSZER
        QString location;       // HOL_VAN
        // Anything above zero counts as made: 1 and 2 both ask, 0 does not.
        int made;               // NYITOKEPZ
        // Whether a second question follows the one about closing the dossier. It needs all three:
        // the opening made, the same method, and a row that is not in the recycle bin.
        bool asks;
    } cases[] = {
        {"not made yet", "02", "02", "N", 0, false},
        {"made, method as code", "02", "02", "N", 1, true},
        {"made twice, method as name", "Kisvállalkozás", "02", "N", 2, true},
        {"made, method by its other name", "Kisvállalkozás összköltséges", "05", "N", 1, true},
        {"made, but the row is in the recycle bin", "02", "02", "L", 1, false},
        {"made for another method", "02", "01", "N", 1, false},
        {"unknown method name", "Ismeretlen", "02", "N", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        for (const bool ok : {false, true}) {
            // Without a second question there is no second answer to vary, so such a row runs
            // once, with the window expected.
            if (!c.asks && !ok)
                continue;
            createMain();
            {
                DbfTable t;
                t.setTableName(program.file("Data\\save.dbf"));
                t.open();
                // Drops the rows client AB already has in the register, so the row added below
                // decides alone. A row left from an earlier case with NYITOKEPZ at 1 could bring
                // the question in a case that expects none.
                for (t.first(); !t.eof(); t.next())
                    if (t.fieldByName("ID").asString().trimmed() == "AB")
                        t.deleteRecord();
                t.close();
            }
            addRegisterRow("AB", "2026.01", "2026.12", c.rowMethod, c.location, c.made);
            openDossier();
            // Set after the opening, so the row's value is the one the command sees.
            CurrentMethod = c.method;
            dialogs.clear();
            // The answers are used in the order they are queued: Yes for closing the dossier, then
            // Ok or Cancel for making the opening again.
            dialogs.answerButton(QMessageBox::Yes);
            if (c.asks)
                dialogs.answerButton(ok ? QMessageBox::Ok : QMessageBox::Cancel);
            if (ok)
                dialogs.answerModal(rejected);
            frmMain->ToolButton1Click();
            // No answer may be left over; a leftover would mean that an expected question or
            // window did not come.
            EXPECT_EQ(dialogs.pending(), 0);
            const QStringList texts = dialogs.messages();
            // Only the questions are counted here. The window of the yearly opening is not among
            // these texts and is counted by modalsOf below.
            ASSERT_EQ(texts.size(), c.asks ? 2 : 1);
            if (c.asks) {
                EXPECT_EQ(texts[1], again);
                EXPECT_EQ(dialogs.shown()[1].buttons, QMessageBox::Ok | QMessageBox::Cancel);
            }
            // Cancel keeps the window away, but the closing step has already run by then, so the
            // checks that follow hold for both answers.
            EXPECT_EQ(modalsOf("frmNyito"), ok ? 1 : 0);
            // The work area stays, with the first node shown and the caption reset.
            EXPECT_TRUE(frmMain->DossierOpen());
            EXPECT_EQ(frmMain->FocusedNode(), frmMain->vstTree->topLevelItem(0));
            EXPECT_EQ(frmMain->windowTitle(), "Kestro26 v1.01");
        }
    }
}

// ---------------------------------------------------------------- leaving the program

// The exit asks for the backup by the settings record's time of the last one, read at
// the moment of leaving; the window's closing only reminds and may be refused.
TEST_F(MainShell, LeavingRemindsOfTheBackup)
{
    const QString neverExit =
        "Ön még nem készített, biztonsági mentést az adatairól, a kilépés előtt még van rá "
        "lehetősége...\r\n\r\nBiztosan kilép ?";
    // Here Yes means starting the backup, not leaving. The program ends after either answer, and
    // No merely skips the archive window.
    const QString notTodayExit =
        "Ön ma még nem készített, biztonsági mentést az adatairól (archiválás), a kilépés előtt "
        "még van rá lehetősége...\r\n\r\nIndulhat az archiválás ?";
    // On closing, the same situation is put as a question about leaving, so No keeps the program
    // running and Yes ends it without a backup.
    const QString notTodayClose =
        "Ön ma még nem készített, biztonsági mentést az adatairól, a kilépés előtt még van rá "
        "lehetősége...\r\n\r\nBiztosan kilép ?";
    // kNow is 2027.04.02 14:05:06.
    const struct
    {
        const char* how;
        bool byExit;
        // Compared by calendar day, not by hours passed. With now at 14:05:06 on 2 April, both
        // 00:00:00 and 23:59:59 of that day count as today, while 14:05:06 on 1 April does not.
        // The same day in another month or year does not count either. Empty means that no backup
        // was ever made.
        QString lastBackup;
        QMessageBox::StandardButton answer;   // NoButton: nothing asked
        QString question;
        // Set in one row alone: a dated backup from an earlier day, leaving by the exit button and
        // answering Yes. With no backup ever made, Yes simply leaves.
        bool backupOffered;
        bool ends;
    } cases[] = {
        {"exit, never, Yes", true, "", QMessageBox::Yes, neverExit, false, true},
        {"exit, never, No", true, "", QMessageBox::No, neverExit, false, false},
        {"exit, today", true, "2027.04.02 23:59:59", QMessageBox::NoButton, "", false, true},
        {"exit, today at midnight", true, "2027.04.02 00:00:00", QMessageBox::NoButton, "", false, true},
        {"exit, yesterday, Yes", true, "2027.04.01 14:05:06", QMessageBox::Yes, notTodayExit, true, true},
        {"exit, a year ago, No", true, "2026.04.02 14:05:06", QMessageBox::No, notTodayExit, false, true},
        {"close, never, Yes", false, "", QMessageBox::Yes, neverExit, false, true},
        {"close, never, No", false, "", QMessageBox::No, neverExit, false, false},
        {"close, today", false, "2027.04.02 08:00:00", QMessageBox::NoButton, "", false, true},
        {"close, earlier, Yes", false, "2027.03.02 14:05:06", QMessageBox::Yes, notTodayClose, false, true},
        {"close, earlier, No", false, "2027.03.02 14:05:06", QMessageBox::No, notTodayClose, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        createMain();
        // The first activation brings up a window of its own, as the tips test shows. It is
        // switched off so that showing the main window does not add a dialog to those counted
        // here.
        FirstActivationPending = false;
        frmMain->show();
        openDossier();
        click(kTextA2);
        // Left unsaved on purpose: every row expects these words in the stored file, including
        // those where leaving is refused.
        type("Kilépés előtt. ");
        // Written after the window was made: a backup made in this run counts.
        setLastBackup(c.lastBackup);
        dialogs.clear();
        if (c.answer != QMessageBox::NoButton)
            dialogs.answerButton(c.answer);
        if (c.backupOffered)
            dialogs.answerModal([](QDialog*) {
                // Checked while the archive window is up, which shows that the dossier was closed
                // before the backup could begin.
                EXPECT_FALSE(frmMain->DossierOpen());
                return int(QDialog::Accepted);
            });
        bool closed = false;
        // The button gives no result back, so its outcome is read from `ended`; close() also tells
        // whether the window accepted the closing.
        if (c.byExit)
            frmMain->ToolButton23->click();
        else
            closed = frmMain->close();
        EXPECT_EQ(dialogs.pending(), 0);
        const QStringList texts = dialogs.messages();
        ASSERT_EQ(texts.size(), c.question.isEmpty() ? 0 : 1);
        if (!c.question.isEmpty()) {
            EXPECT_EQ(texts[0], c.question);
            EXPECT_EQ(dialogs.shown()[0].title, "Figyelem");
            EXPECT_EQ(dialogs.shown()[0].buttons, QMessageBox::Yes | QMessageBox::No);
        }
        EXPECT_EQ(modalsOf("frmArchive"), c.backupOffered ? 1 : 0);
        // A count and not a flag, so ending the program twice would fail too. It has to start from
        // zero in every row.
        EXPECT_EQ(ended, c.ends ? 1 : 0);
        if (!c.byExit) {
            EXPECT_EQ(closed, c.ends);
            // A refused close must leave the window on the screen, not just return false.
            EXPECT_EQ(frmMain->isVisible(), !c.ends);
        }
        // Whatever the answer, the document is in the dossier and no dossier is open.
        EXPECT_TRUE(storedText(folder + "/I.A2.doc").contains("Kilépés előtt."));
        EXPECT_FALSE(frmMain->DossierOpen());
        if (c.byExit) {
            // This holds for the refused exit as well: after "never, No" the program goes on, but
            // these tables are closed.
            for (DbfTable* t : {store.tblPartner, store.tblModszer, store.tblWork})
                EXPECT_FALSE(t->active()) << t->objectName().toStdString();
        }
        frmMain->hide();
    }
}

// The exit's fetch of the updater from the service server, beside the program.
TEST_F(MainShell, TheExitFetchesTheUpdaterAndKeepsThePreviousOne)
{
    FtpTestServer server;
    ASSERT_TRUE(server.isRunning()) << server.startError().toStdString();
    // A folder on this machine that the local server hands out, so the test fills it with plain
    // file writes and needs no upload.
    const QString remote = server.path("web-server/Kestro/2026/Teszt/KestroUpdate");
    const QString updater = program.path() + "/KestroUpdate.exe";
    const QString previous = updater + ".old";
    const struct
    {
        const char* how;
        // False leaves the default settings in place, and the fetch must then touch neither of the
        // two local files.
        bool configured;
        // False keeps the local server's settings but puts in a port where nothing listens, so the
        // attempt starts and fails at the connection.
        bool reachable;
        QByteArray onServer;     // empty: the folder is empty
        QByteArray before;       // empty: no updater yet
        QByteArray oldBefore;    // empty: no previous copy
        QByteArray after;        // empty: none
        // With an empty server folder "regi" takes the .old name, which drops "nagyon regi", and
        // then gets its own name back, so no previous copy is left. With no server configured the
        // renaming never starts, and "nagyon regi" survives.
        QByteArray oldAfter;
    } cases[] = {
        {"a new updater", true, true, "uj", "regi", "", "uj", "regi"},
        {"a new updater, an older copy dropped", true, true, "uj", "regi", "nagyon regi", "uj", "regi"},
        {"the first updater", true, true, "uj", "", "", "uj", ""},
        {"empty folder: the old name back", true, true, "", "regi", "nagyon regi", "regi", ""},
        {"no server configured", false, false, "uj", "regi", "nagyon regi", "regi", "nagyon regi"},
        {"server not answering", true, false, "uj", "regi", "", "regi", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        QDir(remote).removeRecursively();
        QDir().mkpath(remote);
        if (!c.onServer.isEmpty()) {
            // A hidden file with other content stands beside the updater; if it were fetched, the
            // local program would hold "x" instead of "uj".
            writeFile(remote + "/.rejtett", "x");
            // The name on the server differs from the local one: whatever the updater is called
            // there, it has to arrive as KestroUpdate.exe.
            writeFile(remote + "/KestroUpdate_2027.exe", c.onServer);
        }
        QFile::remove(updater);
        QFile::remove(previous);
        if (!c.before.isEmpty())
            writeFile(updater, c.before);
        if (!c.oldBefore.isEmpty())
            writeFile(previous, c.oldBefore);
        if (c.configured) {
            ServiceFtpServer() = server.settings();
            // Changed after the settings were copied in, so the port is the one thing wrong with
            // them.
            if (!c.reachable)
                ServiceFtpServer().port = closedLocalPort();
        } else {
            ServiceFtpServer() = FtpSettings();
        }
        QElapsedTimer clock;
        clock.start();
        FetchUpdaterProgram();
        // The fetch runs while the user is leaving, so a server that does not answer must not hold
        // the exit for long.
        EXPECT_LT(clock.elapsed(), 6000);
        EXPECT_EQ(readFileOrEmpty(updater), c.after);
        // Checked apart from the content, because an empty file and a missing one read the same.
        EXPECT_EQ(QFileInfo::exists(updater), !c.after.isEmpty());
        EXPECT_EQ(readFileOrEmpty(previous), c.oldAfter);
        EXPECT_EQ(QFileInfo::exists(previous), !c.oldAfter.isEmpty());
    }

    // The exit itself fetches it, reports nothing and ends.
    ServiceFtpServer() = server.settings();
    // Different from the "uj" used in the loop, so finding it beside the program proves that the
    // exit itself fetched.
    writeFile(remote + "/KestroUpdate_2027.exe", "legujabb");
    // A backup stamped with the present moment keeps the reminder away, so any dialog seen here
    // would come from the fetch.
    setLastBackup(Formats::RecordStamp(kNow));
    dialogs.clear();
    frmMain->ToolButton23Click();
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(readFileOrEmpty(updater), "legujabb");
    EXPECT_EQ(ended, 1);
}

// ---------------------------------------------------------------- the lead-sheet controller

TEST_F(MainShell, ControllerTablesAreReplacedOnlyFromAWholeTemplate)
{
    // The index files count as members of their own: a template that lacks one is refused just
    // like one that lacks a table.
    const QStringList tables = {"fokadat.dbf", "foktorzs.dbf", "foktorzs.mdx", "fokjel.dbf",
                                "fokjel.mdx", "treeorig.dbf", "xml_info.dbf", "treeures.dbf"};
    const QString data = program.file("Data");
    const QString archive = program.file("Data\\Save\\orig_sema.7z");
    // An archive of the given members, each a real table of its layout (its tree shown by
    // the window), `damaged` plain text instead.
    QMap<QString, QByteArray> templateBytes;
    // Builds the full set in a temporary folder, removes what `members` does not name, spoils one
    // file if asked, and packs the rest. The bytes of the packed files stay in templateBytes,
    // which outlives the folder, so the unpacked tables can be compared with them later.
    auto makeTemplate = [&](const QStringList& members, const QString& damaged = {}) {
        using namespace TableLayouts;
        TempDir src;
        DbfTable::createTable(src.file("fokadat.dbf"), fokadat());
        DbfTable::createTable(src.file("foktorzs.dbf"), foktorzs(), foktorzsTags());
        DbfTable::createTable(src.file("fokjel.dbf"), fokjel(), fokjelTags());
        DbfTable::createTable(src.file("xml_info.dbf"), xmlInfo());
        DbfTable::createTable(src.file("treeures.dbf"), controllerTree());
        // The single node "ures főlap" is how the test recognises the template's tree in the
        // window.
        ControllerFiles::WriteTree(src.file("treeorig.dbf"), {{1, "ures főlap", 1, 0}});
        for (const QString& t : tables)
            if (!members.contains(t))
                QFile::remove(src.file(t));
        // Spoiled before the bytes are read and packed, so the archive itself is intact and just
        // this member's content is wrong.
        if (!damaged.isEmpty())
            writeFile(src.file(damaged), "ures " + damaged.toUtf8());
        templateBytes.clear();
        for (const QString& m : members)
            templateBytes[m] = readFileOrEmpty(src.file(m));
        QFile::remove(archive);
        // A failed ASSERT leaves the lambda only. The row goes on, and its later checks fail as
        // well.
        ASSERT_TRUE(Pack7zArchive(archive, src.path()).ok());
    };
    const QString failure =
        "A főlap vezérlők üres sablonja (Data\\Save\\orig_sema.7z) hiányzik vagy sérült, a funkció "
        "nem indítható...";
    const struct
    {
        const char* how;
        std::function<void()> prepare;
        // A good template brings the window and replaces the tables. Any other brings one error
        // message and leaves them all as they were.
        bool good;
    } cases[] = {
        {"a whole template", [&] { makeTemplate(tables); }, true},
        {"no template", [&] { QFile::remove(archive); }, false},
        {"a damaged template", [&] { writeFile(archive, "nem 7z archívum"); }, false},
        {"a template without fokjel.mdx", [&] {
             // This archive opens without trouble and seven of its eight members are there; the
             // missing index alone must stop the replacement.
             QStringList some = tables;
             some.removeAll("fokjel.mdx");
             makeTemplate(some);
         }, false},
        {"a template whose fokjel.dbf is no table", [&] { makeTemplate(tables, "fokjel.dbf"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        createMain();
        openDossier();
        // Set after the opening; with 02 the command would be refused for the method before it
        // came to the template.
        OpenedMethodCode = "05";
        // Fills each working file with text that names it, such as "munka fokjel.dbf", so even one
        // file replaced by a failed attempt can be told.
        for (const QString& t : tables)
            writeFile(data + "/" + t, "munka " + t.toUtf8());
        c.prepare();
        dialogs.clear();
        if (c.good)
            dialogs.answerModal(rejected);
        frmMain->ToolButton43->click();
        EXPECT_EQ(modalsOf("frmTreeOrig"), c.good ? 1 : 0);
        for (const QString& t : tables) {
            // Not compared by its bytes; its content is checked further down through the tree that
            // the window shows.
            if (t == "treeorig.dbf" && c.good)
                continue;
            // After a failure all eight files must still hold their own text, including those for
            // which the archive had a usable copy. A mixture of old and new tables is what this
            // guards against.
            EXPECT_EQ(readFileOrEmpty(data + "/" + t), c.good ? templateBytes.value(t) : "munka " + t.toUtf8())
                << t.toStdString();
        }
        if (c.good) {
            // The window opens empty: the template's tree, nothing to edit yet.
            EXPECT_EQ(frmTreeOrig->windowTitle(), "Főlap vezérlők müveletei");
            EXPECT_EQ(frmTreeOrig->StatusPanels[3]->text(), "");
            ASSERT_EQ(frmTreeOrig->vstTreeOrig->topLevelItemCount(), 1);
            EXPECT_EQ(frmTreeOrig->vstTreeOrig->topLevelItem(0)->text(0), "ures főlap");
            EXPECT_FALSE(frmTreeOrig->vstTreeOrig->isEnabled());
            EXPECT_FALSE(frmTreeOrig->btnSemaMentes->isEnabled());
            EXPECT_FALSE(frmTreeOrig->btnFeldolgozas->isEnabled());
        }
        if (!c.good) {
            ASSERT_EQ(dialogs.messages().size(), 1);
            EXPECT_EQ(dialogs.last().title, "Hiba");
            // Only the beginning is compared, so the message may go on with details of what went
            // wrong.
            EXPECT_TRUE(dialogs.last().text.startsWith(failure))
                << dialogs.last().text.toStdString();
        }
        // Nothing of the unpacking is left beside the tables; the dossier stays open.
        EXPECT_EQ(QDir(data).entryList({"orig_sema*"}, QDir::AllEntries).size(), 0);
        EXPECT_TRUE(frmMain->DossierOpen());
    }
}

// ---------------------------------------------------------------- help, remote support, AI

TEST_F(MainShell, HelpOpensTheUserGuideOrSaysItIsNotAvailable)
{
    FirstActivationPending = false;
    const QString guide = program.file("Data\\Kestro26.chm");
    const QString missing = "A Felhasználói Útmutató ezen a rendszeren nem érhető el...";
    const struct
    {
        const char* how;
        std::function<void()> ask;
    } ways[] = {
        {"ToolButton21", [] { frmMain->ToolButton21->click(); }},
        {"F1 in the tree", [] { pressKey(frmMain->vstTree, Qt::Key_F1); }},
        {"F1 in a dialog", [] {
             // Shown without waiting for its end, so the key can be sent from here. F1 has to work
             // with the focus outside the main window too.
             frmOpen->show();
             QTest::keyClick(frmOpen, Qt::Key_F1);
             frmOpen->hide();
         }},
    };
    DesktopRecorder desktop;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        for (const int state : {0, 1, 2}) {   // no file, a file nothing opens, a file opened
            SCOPED_TRACE(state);
            QFile::remove(guide);
            if (state > 0)
                writeFile(guide, "súgó");
            // In state 1 the guide is there but the desktop refuses it, which has to give the user
            // the same message as a missing file.
            desktop.answer = state == 2;
            desktop.opened.clear();
            dialogs.clear();
            way.ask();
            // With no guide on the disk the desktop must not be asked at all.
            EXPECT_EQ(desktop.opened.size(), state > 0 ? 1 : 0);
            if (state > 0) {
                EXPECT_EQ(desktop.opened.first().toLocalFile(), guide);
            }
            if (state == 2) {
                EXPECT_TRUE(dialogs.shown().isEmpty());
            } else {
                ASSERT_EQ(dialogs.messages(), QStringList{missing});
                EXPECT_EQ(dialogs.last().title, "Figyelem");
            }
        }
    }
}

TEST_F(MainShell, RemoteSupportStartsOnlyAProgramThatIsThere)
{
    // The underscore is needed: a local named `program` would hide the fixture's member in its own
    // initialiser.
    const QString program_ = program.file("Data\\AnyDesk.exe");
    const QString missing = "A távoli elérés programja (AnyDesk) ezen a rendszeren nem érhető el...";
    // Not there, there but not a program, then a program that leaves a mark where it ran.
    frmMain->ToolButton67->click();
    EXPECT_EQ(dialogs.messages(), QStringList{missing});
    // Written without the right to run, so the file exists but cannot be started. Once started,
    // the script makes the file "elindult" in its working folder, which shows both that it ran and
    // where.
    writeFile(program_, "#!/bin/sh\ntouch elindult\n");
    dialogs.clear();
    frmMain->ToolButton67->click();
    EXPECT_EQ(dialogs.messages(), QStringList{missing});
    // Adds the missing right to those the file already has; nothing else changes between the
    // refused click and the successful one.
    QFile::setPermissions(program_, QFile::permissions(program_) | QFile::ExeOwner);
    dialogs.clear();
    frmMain->ToolButton67->click();
    EXPECT_TRUE(dialogs.shown().isEmpty());
    // It runs in the open dossier's folder.
    QElapsedTimer clock;
    // The started program runs on its own, so its mark may come later than the click returns. The
    // loop looks every 20 ms and gives up after 5 seconds.
    clock.start();
    while (!QFileInfo::exists(folder + "/elindult") && clock.elapsed() < 5000)
        QTest::qWait(20);
    EXPECT_TRUE(QFileInfo::exists(folder + "/elindult"));
}

TEST_F(MainShell, TheAiPagesOpenInTheBrowser)
{
    DesktopRecorder desktop;
    frmMain->CHAT1->trigger();
    frmMain->GoogleGeminiAT1->trigger();
    EXPECT_EQ(desktop.opened, QList<QUrl>({QUrl("https://chatgpt.com/"),
                                           QUrl("https://gemini.google.com/app")}));
    EXPECT_TRUE(dialogs.shown().isEmpty());
    // Now the desktop refuses. The message must contain the page's address, so the user can still
    // open it by hand.
    desktop.answer = false;
    frmMain->CHAT1->trigger();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Figyelem");
    EXPECT_TRUE(dialogs.last().text.contains("https://chatgpt.com/"));
}

// ---------------------------------------------------------------- tips

TEST_F(MainShell, TipsAreSetAtTheFirstActivationAndCycle)
{
    TipOfDayDialog* tips = frmMain->JvTipOfDay1;
    // The tips are not there from the start: asking for them before the first activation would
    // find an empty list.
    EXPECT_TRUE(tips->tips().isEmpty());
    dialogs.answerModal([](QDialog* d) {
        static_cast<TfrmNevjegy*>(d)->Button1Click();   // no password set
        // Hands back the result the window's own button set, so the caller sees what a real click
        // would give.
        return d->result();
    });
    frmMain->FormActivate();
    ASSERT_EQ(tips->tips().size(), 12);
    EXPECT_TRUE(tips->tips()[0].startsWith("Minimális feltételek:\r\n\r\nOp. rendszer"));
    EXPECT_TRUE(tips->tips()[10].contains("A mappák a Dokumentumok>Kestro26 dokumentumok könyvtárban vannak!"));
    EXPECT_EQ(tips->tips()[11], "A tárgy évi és az előző 3 év mutatószámait egy Excel táblában "
                                "hasznosíthatja, az M jelű, alsó mini ikonról indítva!");

    // Replaces the choice of the first tip with a fixed one, the last but one of the twelve, so
    // that two steps are enough to pass the end of the list.
    tips->StartIndex = [](int count) {
        EXPECT_EQ(count, 12);
        return 10;
    };
    // A null entry stands for the button btn8, the other one for the menu entry; both have to open
    // the same dialog.
    for (QAction* way : {static_cast<QAction*>(nullptr), frmMain->ippek1}) {
        SCOPED_TRACE(way ? "menu" : "button");
        dialogs.clear();
        QList<int> seen;
        dialogs.answerModal([&](QDialog* d) {
            auto* dialog = static_cast<TipOfDayDialog*>(d);
            EXPECT_EQ(d->windowTitle(), "Tippek és trükkök");
            EXPECT_EQ(dialog->lblHeader->text(), "Tudta, hogy...");
            EXPECT_EQ(dialog->btnNext->text(), "&Következő");
            EXPECT_EQ(dialog->btnClose->text(), "&Zárás");
            // The number is noted before each click, which gives 10, 11 and 0. The third click
            // moves on to tip 1, and that is the one the label is compared with afterwards.
            for (int i = 0; i < 3; ++i) {
                seen << dialog->current();
                dialog->btnNext->click();
            }
            // The label shows the tip with its line breaks.
            EXPECT_EQ(dialog->lblTip->text(),
                      QString(dialog->currentText()).replace("\r\n", "\n"));
            dialog->btnClose->click();
            return d->result();
        });
        if (way)
            way->trigger();
        else
            frmMain->btn8->click();
        // The second way gives the same list, so the starting tip is asked for at each opening and
        // not carried on from the last one.
        EXPECT_EQ(seen, QList<int>({10, 11, 0}));
        EXPECT_EQ(modalsOf("JvTipOfDay1"), 1);
    }
}

// ---------------------------------------------------------------- zoom

TEST_F(MainShell, ZoomButtonsAndTheTrackBar)
{
    QSlider* trk = frmMain->trkZoom;
    // The starting text ends with a space, while the text set by a change of zoom does not, so the
    // two are compared separately.
    EXPECT_EQ(frmMain->lblZoom->text(), "100 % ");
    EXPECT_EQ(frmMain->btnZoomMinus10->toolTip(), "A dokumentum kicsinyítése 10 %-al");
    EXPECT_EQ(frmMain->btnZoomPlus10->toolTip(), "A dokumentum nagyítása 10 %-al");
    EXPECT_EQ(frmMain->btnZoom100->toolTip(), "A dokumentum eredeti (100 %-os) méretének beállítása");
    const struct
    {
        // Shows where the upper limit comes from. From 395 the plus button gives 400 under a
        // maximum of 400 but 405 under 1000, so the track bar's range stops it and not the button.
        // Downwards the stop is 10: from 15 the result is 10, not 5.
        int maximum;
        int from;
        QToolButton* button;
        int to;
    } cases[] = {
        {400, 15, frmMain->btnZoomMinus10, 10},
        {400, 20, frmMain->btnZoomMinus10, 10},
        {400, 100, frmMain->btnZoomMinus10, 90},
        {400, 395, frmMain->btnZoomPlus10, 400},
        {400, 390, frmMain->btnZoomPlus10, 400},
        {1000, 395, frmMain->btnZoomPlus10, 405},
        {400, 250, frmMain->btnZoom100, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString() + " " + std::to_string(c.from));
        // Set anew in every row, as the 1000 of one row would otherwise stay for the next.
        trk->setMaximum(c.maximum);
        trk->setValue(c.from);
        c.button->click();
        EXPECT_EQ(trk->value(), c.to);
        EXPECT_EQ(frmMain->lblZoom->text(), QString::number(c.to) + " %");
        EXPECT_EQ(frmMain->lblZoom->toolTip(), " Méretezés: " + QString::number(c.to) + " %");
        EXPECT_EQ(trk->toolTip(), frmMain->lblZoom->toolTip());
    }
}

// The pane that takes the zoom is chosen by the focused node's kind, not by the pane on
// screen; with no focused node only a visible text follows.
TEST_F(MainShell, ZoomReachesThePaneOfTheFocusedNodesKind)
{
    FirstActivationPending = false;
    frmMain->show();
    openDossier();
    click(kWorkbook);
    frmMain->trkZoom->setValue(120);
    EXPECT_EQ(frmMain->pnlExcel->ViewScale(), 120);
    // Noted while the workbook has the focus, to show that the 120 went to the sheet and left the
    // text's zoom alone.
    const int textZoom = frmMain->pnlWord->ZoomFactor();
    EXPECT_NE(textZoom, 120);

    click(kTextA2);
    frmMain->trkZoom->setValue(150);
    EXPECT_EQ(frmMain->pnlWord->ZoomFactor(), 150);
    // The workbook keeps its own scale while the text changes, so the two panes do not share one
    // value.
    EXPECT_EQ(frmMain->pnlExcel->ViewScale(), 120);

    // The focus on a text node while the workbook is still on screen.
    {
        TreeBatchMode = true;
        frmMain->FocusNode(frmMain->FindNode(kTextA1));
        TreeBatchMode = false;
    }
    // Hidden by hand, so what is visible and what is focused disagree. The text still takes the
    // 170, because the focused node is a text.
    frmMain->pnlWord->hide();
    frmMain->trkZoom->setValue(170);
    EXPECT_EQ(frmMain->pnlWord->ZoomFactor(), 170);
    EXPECT_EQ(frmMain->pnlExcel->ViewScale(), 120);

    // With no focused node and the text pane still hidden, neither pane may follow. The text stays
    // at 170 and the sheet at 120, while the label shows the track bar's 180.
    frmMain->vstTree->setCurrentItem(nullptr);
    frmMain->trkZoom->setValue(180);
    EXPECT_EQ(frmMain->pnlWord->ZoomFactor(), 170);
    EXPECT_EQ(frmMain->pnlExcel->ViewScale(), 120);
    EXPECT_EQ(frmMain->lblZoom->text(), "180 %");
    frmMain->hide();
}

// A Ctrl+wheel zoom of a text reaches the track bar and is stored with the node.
TEST_F(MainShell, AWheelZoomOfATextIsStoredWithItsNode)
{
    FirstActivationPending = false;
    frmMain->show();
    openDossier();
    click(kTextA2);
    // A known start, so that the wheel's effect can be told from a zoom stored earlier with the
    // node.
    frmMain->trkZoom->setValue(100);
    QWidget* viewport = nullptr;
    // The wheel event has to go to the viewport inside the scroll area, not to the pane. If
    // several areas are found, the last one is used.
    for (auto* area : frmMain->pnlWord->findChildren<QAbstractScrollArea*>())
        viewport = area->viewport();
    ASSERT_NE(viewport, nullptr);
    const QPointF at(20, 20);
    // An angle of 240 is two notches of an ordinary wheel, turned upwards. Without the Ctrl
    // modifier it would be a plain scroll.
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    const int zoomed = frmMain->pnlWord->ZoomFactor();
    // The size of a step is not fixed here; the value reached is taken as it is, and the track
    // bar, the label and the stored value must agree with it.
    EXPECT_GT(zoomed, 100);
    EXPECT_EQ(frmMain->trkZoom->value(), zoomed);
    EXPECT_EQ(frmMain->lblZoom->text(), QString::number(zoomed) + " %");
    // Moving to another node is what writes the zoom back, so the stored value is read after this
    // click and not before.
    click(kTextA1);
    EXPECT_EQ(treeValue(folder, kTextA2, "ZOOM"), QString::number(zoomed));
    frmMain->hide();
}

// ---------------------------------------------------------------- the work area's small handlers

TEST_F(MainShell, TheUndoButtonFollowsTheTextsUndo)
{
    FirstActivationPending = false;
    frmMain->show();
    openDossier();
    click(kTextA2);
    QWidget* editor = nullptr;
    for (auto* area : frmMain->pnlWord->findChildren<QAbstractScrollArea*>())
        editor = area;
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    EXPECT_FALSE(frmMain->btnUndo->isEnabled());
    // The keys go through the editor itself, with a press and a release for each letter, because
    // the button's state is refreshed on the release.
    QTest::keyClicks(editor, "Áb");
    EXPECT_TRUE(frmMain->pnlWord->CanUndo());
    EXPECT_TRUE(frmMain->btnUndo->isEnabled());
    // Undone on the pane directly, past the button, until nothing is left. The button may still
    // show the earlier state at this point.
    while (frmMain->pnlWord->CanUndo())
        frmMain->pnlWord->Undo();
    // The next key released in the text sets the button again.
    QTest::keyClick(editor, Qt::Key_Shift);
    EXPECT_FALSE(frmMain->btnUndo->isEnabled());
    frmMain->hide();
}

TEST_F(MainShell, TheAttachmentButtonPutsTheDocumentsPathOnTheClipboard)
{
    openDossier();
    click(kTextA2);
    const QString path = QDir::toNativeSeparators(folder + "/I.A2.doc");
    EXPECT_EQ(frmMain->eAttachment->text(), path);
    // Emptied first, so a path left from before cannot pass for the one the button copies.
    QGuiApplication::clipboard()->clear();
    frmMain->btnAttachment->click();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Információ");
    EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Information);
    EXPECT_EQ(dialogs.last().text, "A dokumentum elérési útvonala, a vágólapra került...");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), path);
}

TEST_F(MainShell, TheDocumentToolbarOffersOnlyCommandsThatAct)
{
    FirstActivationPending = false;
    frmMain->show();
    // Before a dossier is opened there is no document to send, so the button is not shown yet.
    EXPECT_FALSE(frmMain->btnAttachment->isVisible());   // no text shown
    openDossier();
    click(kTextA2);
    EXPECT_TRUE(frmMain->btnAttachment->isVisible());
    click(kWorkbook);
    EXPECT_FALSE(frmMain->btnAttachment->isVisible());
    // Hidden until their commands come, whatever the document shown.
    for (const QString& id : {kTextA2, kWorkbook}) {
        SCOPED_TRACE(id.toStdString());
        // The node is clicked again in each round, so the same expectations are checked for the
        // text and for the workbook.
        click(id);
        for (QToolButton* b : {frmMain->btnPrintPreview, frmMain->btnPenzmosas})
            EXPECT_FALSE(b->isVisible()) << b->objectName().toStdString();
        for (QToolButton* b : {frmMain->btnElozoEvbol, frmMain->btnWordRefresh})
            EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
        // Being disabled is checked as well as being hidden, so showing the button by itself would
        // not make it usable.
        EXPECT_FALSE(frmMain->btnPenzmosas->isEnabled());
        // The simplified statements are offered on their own two sheets only.
        EXPECT_TRUE(frmMain->btnExcel->isVisible());
        EXPECT_FALSE(frmMain->btnExcel->isEnabled());
        EXPECT_TRUE(frmMain->ToolButton53->isVisible());
        EXPECT_TRUE(frmMain->ToolButton53->isEnabled());
    }
    EXPECT_EQ(frmMain->btnTableToXLS->toolTip(),
              "A III. Tartalmi rész Részletező tábláinak és minden számszaki dokumentumának mentése "
              "választható eszközre.");
    EXPECT_EQ(frmMain->btnAttachment->toolTip(),
              "Szöveges dokumentum kiküldése levélmellékletként, a Felhasználói Útmutató (F1) IV. rész.");
    dialogs.answerModal(rejected);
    // The signal is sent directly, so this checks the link from the button to its window and says
    // nothing about whether the button can be clicked at that moment.
    emit frmMain->btnTableToXLS->clicked();
    EXPECT_EQ(modalsOf("frmExcel_in_out"), 1);
    frmMain->hide();
}

TEST_F(MainShell, WorkingDateClockAndTreeCaption)
{
    frmMain->dtpAktualisDatum->setDateTime(QDateTime(QDate(2027, 5, 6), QTime(0, 0)));
    // Picking a date in the window sets the program's working date at once; no further step is
    // needed.
    EXPECT_EQ(CurrentDate.date(), QDate(2027, 5, 6));

    // Ten minutes, in milliseconds. It must be read before the test starts the timer, because
    // start(1) replaces the interval.
    EXPECT_EQ(frmMain->Timer1->interval(), 600000);
    EXPECT_FALSE(frmMain->Timer1->isActive());
    // Started here only to see what its tick shows.
    frmMain->Timer1->start(1);
    // Long enough for the 1 ms timer to fire, with the event loop running so that its handler is
    // called.
    QTest::qWait(50);
    frmMain->Timer1->stop();
    // The tick shows the date of the clock, not the working date set to 6 May above.
    EXPECT_EQ(frmMain->sbMainPanels.at(0)->text(), Formats::dateToText(kNow.date()));

    FirstActivationPending = false;
    frmMain->show();
    openDossier();
    for (const int width : {420, 300, 200}) {
        SCOPED_TRACE(width);
        frmMain->panels->setSizes({width, 1000 - width});
        // Lets the new sizes take effect before the widths are read.
        QApplication::processEvents();
        // Measured against the width the tree pane really got, since the splitter may not give
        // exactly the size asked for. If the pane comes out at 300, the caption has to be 160
        // wide.
        EXPECT_EQ(frmMain->Panel1->width(), frmMain->pnlTree->width() - 140);
    }
    frmMain->hide();
}

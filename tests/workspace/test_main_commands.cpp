// The main window's commands: the first activation with the login, the dossier commands of
// the toolbar, the menu and the keys, the master data command's closing of the dossier,
// and leaving the program without losing the open document. On a dossier made from the
// installed templates of method "02" in a temporary program folder.
#include "MainWindowFixture.h"
#include "workspace/ToolButtons.h"

#include <QSlider>
#include <QDateTimeEdit>

namespace {
} // namespace

// The main toolbar left to right and the main menu: what the user sees and can use.
TEST_F(MainCommands, ToolbarAndMenuAsTheUserFindsThem)
{
    // The rows stand in toolbar order and are matched by position, so a button added, moved or
    // removed needs the same change here.
    const struct
    {
        const char* name;
        const char* text;
        const char* hint;   // nullptr: not compared
        bool visible;
        bool enabled;   // a hidden button's action is disabled with it
    } toolbar[] = {
        {"btnNew", "Új dosszié", "Új könyvvizsgálati dokumentáció dosszié létrehozzása (Ctrl-N, F2)", true, true},
        {"btnOpen", "Nyitás", "Könyvvizsgálati dokumentáció dosszié nyitása (Ctrl-O, F3)", true, true},
        {"btnArchive", "Belső mentés",
         "Könyvvizsgálati dokumentáció dosszié belső mentése (Ctrl-S)\r\n\r\nFigyelem !!! Nem pótolja a "
         "biztonsági mentést ! \r\n\r\n\"képernyő ideiglenes tárolása\"", true, true},
        {"ToolButton5", "Archiválás", "Biztonsági mentés", true, true},
        {"ToolButton49", "Csoportos nyomtatás", "Dosszié nyomtatása (csoportos) (fejlesztés alatt)", false, false},
        {"ToolButton1", "Adatok átvétele az elöző időszakból",
         "Nyitó adatok képzése az elöző időszak záró adataiból", true, true},
        {"ToolButton25", "IV. fejezet",
         "A IV.-es fejezet tábláinak kihelyezése Excel formátumba\r\n\r\nA funkció csak Pénzügyi és "
         "Takarékszövetkezeti módszerek esetén alkalmazható...", false, false},
        {"btnImport", "Import",
         "Könyvvizsgálati dokumentáció dosszié, kiválasztott dokumentumainak importja (Ctrl-I)", true, true},
        {"btnExport", "Export",
         "Könyvvizsgálati dokumentáció dosszié, kiválasztott dokumentumainak exportja olyan gépre, "
         "amelyiken az Kestro azonos verziója van telepítve ! (Ctrl-E)", true, true},
        {"gomb", "Főkönyv",
         "Ügyféltől kapott tételes - xml forgalomból - főkönyvi kivonat készítés. \r\nFolyamatosan "
         "bővíthető szempontok szerinti válogatások, lekérdezések, elemzési lehetőségek, Excel "
         "kimenettel. \r\n\r\nAz egyes lekérdezések eredményei nyomtatható dokumentumok, amelyek "
         "csatolhatók a tartalomjegyzék aktuális dokumentumához.\r\n", true, true},
        {"gomb2", "Szokatlan tételek", "Szokatlan tételek elemzése.\r\n\r\nFejlesztés alatt. HAMAROSAN JÖN!", false, false},
        {"ToolButton43", "Főlapok", nullptr, true, true},
        {"ToolButton27", "Törzsadatok", nullptr, true, true},
        {"ToolButton61", "asdasd", nullptr, false, false},
        {"ToolButton63", "e-Archiválás", "e-Archiválás", true, true},
        {"ToolButton21", "Súgó", "Felhasználói útmutató (F1)", true, true},
        {"btn8", "Tippek", "Tippek és trükkök...", true, true},
        {"ToolButton66", "OpenAI ChatGPT", "Mesterséges intellegencia (AI) oldalak...", true, true},
        {"ToolButton67", "AnyDesk",
         "Az AnyDesk távoli elérést menedzselő szoftver indítása magáncélú alkalmazásként!", true, true},
        {"ToolButton8", "Információ", "Információ a dossziéról (fejlesztés alatt)", false, false},
        {"btn3", "m", nullptr, false, false},
        {"ToolButton23", "Kilépés", "Kilépés az alkalmazásból", true, true},
        {"ToolButton10", "", nullptr, false, false},
        {"ToolButton32", "", nullptr, false, false},
        {"ToolButton44", "", nullptr, false, false},
        {"btn2", "", nullptr, false, false},
        {"ToolButton54", "", nullptr, false, false},
    };
    // Separators and other widgets on the toolbar are left out, so that positions count buttons
    // alone.
    QList<QAction*> buttons;
    for (QAction* a : frmMain->ToolBar1->actions())
        if (qobject_cast<QToolButton*>(frmMain->ToolBar1->widgetForAction(a)))
            buttons << a;
    // A different count stops the test here, before the loop could read past the end of the table.
    ASSERT_EQ(buttons.size(), int(std::size(toolbar)));
    // isVisible is true only inside a shown window, so without this every button would count as
    // hidden.
    frmMain->show();
    for (int i = 0; i < buttons.size(); ++i) {
        const auto& want = toolbar[i];
        SCOPED_TRACE(want.name);
        auto* b = static_cast<QToolButton*>(frmMain->ToolBar1->widgetForAction(buttons[i]));
        EXPECT_EQ(b->objectName(), want.name);
        EXPECT_EQ(b->text(), QString::fromUtf8(want.text));
        if (want.hint) {
            EXPECT_EQ(b->toolTip(), QString::fromUtf8(want.hint));
        }
        // The toolbar lays out its buttons by their actions, so button and action are checked
        // separately. A button with a visible action that was pushed into the overflow would fail
        // on the first of the two.
        EXPECT_EQ(b->isVisible(), want.visible);
        EXPECT_EQ(buttons[i]->isVisible(), want.visible);
        EXPECT_EQ(b->isEnabled(), want.enabled);
    }
    frmMain->hide();
    // Our own words where the table describes the hint.
    EXPECT_TRUE(frmMain->ToolButton43->toolTip().contains("főkönyvi forgalomból"));
    EXPECT_TRUE(frmMain->ToolButton27->toolTip().contains("könyvvizsgáló"));
    // The AI button is its menu.
    EXPECT_EQ(frmMain->ToolButton66->menu(), frmMain->pmAI);
    // With InstantPopup a press opens the menu at once, and the button has no action of its own to
    // run.
    EXPECT_EQ(frmMain->ToolButton66->popupMode(), QToolButton::InstantPopup);
    QStringList ai;
    for (QAction* a : frmMain->pmAI->actions())
        ai << a->text();
    EXPECT_EQ(ai, QStringList({"OpenAI ChatGPT", "Google Gemini AI"}));

    const struct
    {
        const char* top;
        const char* name;   // nullptr: the top item itself
        const char* text;
        const char* keys;
        bool visible;
        bool enabled;
    } menu[] = {
        {"Dosszié", "jdossziltrehozzsa1", "Új dosszié létrehozzása", "Ctrl+N", true, true},
        {"Dosszié", "Dosszinyitsa1", "Dosszié nyitása", "Ctrl+O", true, true},
        {"Dosszié", "Dosszimentse1", "Dosszié belső mentése", "Ctrl+S", true, true},
        {"Dosszié", "Archivls1", "Archiválás", "", true, true},
        {"Dosszié", "Nyitadatokkpzseazelzidszakzradataibl1",
         "Nyitó adatok képzése az elöző időszak záró adataiból", "", true, true},
        {"Egyebek", "Dokumentumokexportja1", "Dosszié, kiválasztott dokumentumainak exportja", "Ctrl+E", true, true},
        {"Egyebek", "Dokumentumokimportja1", "Dosszié, kiválasztott dokumentumainak importja", "Ctrl+I", true, true},
        {"Egyebek", "mnuIVFejezet", "A IV.-es fejezet tábláinak kihelyezése Excel formátumba", "", false, false},
        {"Tippek", "ippek1", "Tippek", "", true, true},
        {"Névjegy", "mnuNevjegy", "Névjegy", "", true, true},
        {"Kilépés", "mnuKilepes", "Kilépés", "", true, true},
    };
    // The menu bar is flattened into pairs of top item and entry. A top item without a menu stands
    // for itself and is paired with its own text.
    QList<std::pair<QString, QAction*>> items;
    QStringList tops;
    for (QAction* top : frmMain->menuBar()->actions()) {
        tops << top->text();
        if (top->menu())
            for (QAction* a : top->menu()->actions())
                items.append({top->text(), a});
        else
            items.append({top->text(), top});
    }
    EXPECT_EQ(tops, QStringList({"Dosszié", "Egyebek", "Tippek", "Névjegy", "Kilépés"}));
    ASSERT_EQ(items.size(), int(std::size(menu)));
    for (int i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(menu[i].name);
        EXPECT_EQ(items[i].first, QString::fromUtf8(menu[i].top));
        QAction* a = items[i].second;
        EXPECT_EQ(a->objectName(), menu[i].name);
        EXPECT_EQ(a->text(), QString::fromUtf8(menu[i].text));
        // An empty string makes an empty key sequence, so those rows also check that the entry has
        // no shortcut.
        EXPECT_EQ(a->shortcut(), QKeySequence(menu[i].keys));
        EXPECT_EQ(a->isVisible(), menu[i].visible);
        EXPECT_EQ(a->isEnabled(), menu[i].enabled);
    }
}

TEST_F(MainCommands, FirstActivationAsksTheLoginOnceAndReopensTheFirmAndSettingsRecords)
{
    // With a password set the login can fail, which the handler below needs for its first attempt.
    setPassword("titok");
    int logins = 0;
    // The handler acts as the user while the start screen is up, and the value it returns is the
    // outcome of the dialog. Both attempts run inside one call, so logins counts screens and not
    // attempts.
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
        // Blanks around the password do not count: this is accepted for "titok".
        screen->e_jelszo->setText(" titok ");
        screen->Button1Click();
        return screen->result();
    });
    // Checked before the window is shown, because the first activation clears the flag.
    ASSERT_TRUE(FirstActivationPending);

    // The window's activation starts it, after the activation event.
    frmMain->show();
    frmMain->activateWindow();
    // The activation arrives through the event loop, so the loop is run in short turns until the
    // login has been asked, for at most 5 seconds.
    QElapsedTimer clock;
    clock.start();
    while (logins == 0 && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(logins, 1);
    EXPECT_FALSE(FirstActivationPending);
    ASSERT_EQ(dialogs.messages().size(), 1);
    // Index 0 is the start screen itself and the message about the wrong password follows at 1.
    // messages() leaves the dialogs out, so there the same message has index 0.
    EXPECT_EQ(dialogs.shown()[1].title, "Hiba");
    EXPECT_TRUE(dialogs.messages()[0].startsWith("Az ön által megadott jelszó helytelen...\r\n\r\n"));
    // The two tables are open only once the login has been passed; when it is left with Kilépés,
    // as in the next test, both stay closed.
    EXPECT_TRUE(store.tblCeg->active());
    EXPECT_TRUE(store.tblWork->active());
    EXPECT_EQ(ended, 0);

    // Later activations show no start screen.
    frmMain->FormActivate();
    // After the direct call a real activation event is sent as well, and the event queue is worked
    // off, so that a login put off until later would still be noticed.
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
    // The activation is queued so that it runs inside exec(). Quitting before the event loop has
    // started has no effect, and exec() would then run on until the guard.
    QTimer::singleShot(0, frmMain, [] { frmMain->FormActivate(); });
    QTimer guard;
    guard.setSingleShot(true);
    // The code 99 tells a timeout from a normal end, which returns 0.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0);   // the event loop ended, not the guard
    guard.stop();
    EXPECT_FALSE(FirstActivationPending);
    // The login was never passed, so neither table was opened.
    EXPECT_FALSE(store.tblCeg->active());
    EXPECT_FALSE(store.tblWork->active());
    // A window closing as the program goes down runs no closing work of its own.
    frmMain->close();
    EXPECT_EQ(ended, 0);
}

TEST_F(MainCommands, NewAndOpenReachTheirDialogsFromButtonMenuAndKey)
{
    // The keys are sent to the tree and to the text pane because F2 and F3 have to work from there
    // too; the menu entries themselves carry only the Ctrl shortcuts.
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
        // The dialogs are turned down at once, since reaching them is all that is tested.
        dialogs.answerModal(rejected);
        c.run();
        ASSERT_EQ(dialogs.shown().size(), 1);
        // For a modal window the recorded text is the window's name; for a message it is the
        // message itself.
        EXPECT_EQ(dialogs.last().kind, "modal");
        EXPECT_EQ(dialogs.last().text, c.window);
    }

    // A workstation makes no dossier; it still opens them.
    InstallationRole = kRoleWorkstation;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("workstation ") + c.how);
        dialogs.clear();
        // Only opening still leads to a dialog here, so only then is an answer queued. The
        // commands for a new dossier have to end in a warning.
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
    // -1 is the value of a progress bar that has not been started, so the refused save did not get
    // as far as its progress display. The successful one below ends at 100.
    EXPECT_EQ(frmSave->pbTurelem->value(), -1);

    openDossier();
    click(kTextA2);
    // The text is typed and the node is not left afterwards, so no change of focus can have
    // written it. The save itself has to store the document.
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
    // STATUS is empty in this row until the document is first written into the dossier, and "1"
    // from then on.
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
    // Kept for comparison: a question that is not answered with Yes must leave the title as it
    // was.
    const QString openCaption = frmMain->windowTitle();
    // No and Cancel have to behave alike. Both rounds use the same open dossier, so the second
    // also shows that the first left it working.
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
    // The check inside the handler fixes the order: the dossier is already closed when the master
    // data window opens. A check after the command could not tell.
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
    // The tree also keeps its nodes, although the dossier no longer counts as open.
    EXPECT_GT(frmMain->vstTree->topLevelItemCount(), 0);

    // With no dossier open there is nothing to ask.
    dialogs.clear();
    dialogs.answerModal(rejected);
    frmMain->ToolButton27->click();
    // A single entry, the window itself, shows that the question was left out.
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().text, "frmTorzsek");

    // A workstation keeps no master data.
    InstallationRole = kRoleWorkstation;
    // The dossier is opened again to show that the refusal comes before the question and closes
    // nothing.
    openDossier();
    dialogs.clear();
    frmMain->ToolButton27->click();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().kind, "message");
    EXPECT_EQ(dialogs.last().title, "Figyelem");
    EXPECT_TRUE(frmMain->DossierOpen());
}

// Every way out writes the edited document into the dossier and stamps its row, then
// ends the program with the tables closed; after today's backup no question is asked.
TEST_F(MainCommands, LeavingTheProgramWritesTheEditedDocumentBack)
{
    setLastBackup("2027.04.02 08:00:00");   // a backup made today: nothing to remind of
    // Each way out is run with a text and with a workbook, six rounds in all, because the two
    // kinds of document are edited in different panes and stored in different files.
    const struct
    {
        const char* how;
        std::function<void()> leave;
    } ways[] = {
        {"exit button", [] { frmMain->ToolButton23->click(); }},
        {"menu Kilépés", [] { frmMain->mnuKilepes->trigger(); }},
        {"window closed", [] { frmMain->close(); }},
    };
    // The number goes into the typed words, the figure and the clock, so a file or stamp left by
    // an earlier round cannot satisfy the checks. The second round, a workbook, expects 1002 and a
    // stamp 2 seconds after kNow.
    int round = 0;
    for (const auto& way : ways) {
        for (const bool workbook : {false, true}) {
            SCOPED_TRACE(std::string(way.how) + (workbook ? " workbook" : " text"));
            ++round;
            // The round before has ended its program, so each one needs a new main window with
            // nothing loaded.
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
            // The clock is moved after the editing and before the leaving, so the expected stamp
            // can only come from the writing on the way out.
            Formats::setNowForTesting(kNow.addSecs(round));
            way.leave();
            EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.messages().join('\n').toStdString();
            // Exactly once: ending the program from the command and again from the closing of the
            // window would give 2.
            EXPECT_EQ(ended, 1);
            EXPECT_FALSE(frmMain->DossierOpen());
            const QString id = workbook ? kWorkbook : kTextA2;
            EXPECT_EQ(treeValue(folder, id, "STATUS"), "1");
            EXPECT_EQ(treeValue(folder, id, "DATETIME"), Formats::RecordStamp(kNow.addSecs(round)));
            if (workbook) {
                SheetBook saved;
                short t = 12;
                saved.ReadWorkbook(folder + "/I.C.vts", t);
                // Read back from disk, not from the pane: sheet 1, row 20, column 2 is the cell
                // that was set above.
                EXPECT_EQ(saved.CellNumber(1, 20, 2), figure);
            } else {
                EXPECT_TRUE(storedText(folder + "/I.A2.doc").contains(words));
            }
            // The tables have to be closed whichever way the program was left and whichever kind
            // of document was being edited.
            for (DbfTable* t : {store.tblPartner, store.tblModszer, store.tblWork, store.tblCeg,
                                store.tblFokarton})
                EXPECT_FALSE(t->active()) << t->objectName().toStdString();
        }
    }
    // The last round left the clock 6 seconds ahead.
    Formats::setNowForTesting(kNow);
}

// The document of the tree's first node has no focus change to write it when the first
// node is focused again on the way out.
TEST_F(MainCommands, LeavingWritesTheDocumentOfTheFirstNodeItself)
{
    setLastBackup("2027.04.02 08:00:00");   // a backup made today: nothing to remind of
    // The chapter row is turned into a text document before the dossier is opened, so that the
    // first node of the tree has something to edit.
    setTreeValue(folder, kChapter, "TYPE", "1");
    setTreeValue(folder, kChapter, "NAME", "I.A1.doc");
    for (const bool byExit : {false, true}) {
        SCOPED_TRACE(byExit ? "exit" : "window closed");
        createMain();
        openDossier();
        // Opening has already put the focus on the first node. The click then loads its document
        // without a change of focus, and focusing the first node again on the way out is no change
        // either, so the leaving has to write the document by itself.
        ASSERT_EQ(frmMain->FocusedNode(), frmMain->FindNode(kChapter));
        click(kChapter);
        ASSERT_EQ(LoadedNodeId, kChapter);
        // Both rounds write the same file, so each needs words of its own; otherwise the text of
        // the first would pass for that of the second.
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
    // Turning the master data window down does not undo the closing of the dossier, so the
    // document has to be in the file either way.
    dialogs.answerModal(rejected);
    frmMain->ToolButton27Click();
    EXPECT_TRUE(storedText(folder + "/I.A1.doc").contains("Első csomópont, törzsadatok."));
}

TEST_F(MainCommands, AboutBoxFromTheMenu)
{
    dialogs.answerModal([](QDialog* d) {
        // The login and the about box are the same class. This flag tells them apart; at the login
        // it is false.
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
    setLastBackup("2027.04.02 08:00:00");   // a backup made today: nothing to remind of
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
        // EndProgram is set to the real quit here, so the leaving has to make exec() return and
        // not merely be counted.
        frmMain->EndProgram = [] { QCoreApplication::quit(); };
        dialogs.answerModal([&way](QDialog* d) {
            // Shown for real, so that it is among the program's windows when the program is about
            // to end.
            d->show();
            static_cast<TfrmNevjegy*>(d)->Button1Click();   // no password set
            // The user leaves once the first activation is over.
            QTimer::singleShot(0, frmMain, way.leave);
            return d->result();
        });
        frmMain->show();
        // Without the guard a program that does not end would hold up the whole test run; after 10
        // seconds it becomes a failed comparison instead.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(10000);
        EXPECT_EQ(QCoreApplication::exec(), 0);
        guard.stop();
        EXPECT_EQ(modalsOf("frmNevjegy"), 1);
        EXPECT_FALSE(FirstActivationPending);
        // Cleared for each way, so that modalsOf counts just the login of one round.
        dialogs.clear();
    }
}

// Every visible button of the main toolbar lies inside the window, with nothing pushed
// into the toolbar's overflow, at the window's own size and on a 1024×768 screen.
TEST_F(MainCommands, TheMainToolbarFitsTheWindow)
{
    FirstActivationPending = false;   // no login here
    // Taken before the window is shown or resized, so it is the size the window comes with.
    const QSize defaultSize = frmMain->size();
    frmMain->show();
    for (const QSize size : {defaultSize, QSize(1024, 768)}) {
        SCOPED_TRACE(size.width());
        frmMain->resize(size);
        // The toolbar places its buttons while events are processed; without this the positions of
        // the previous size could be measured.
        QApplication::processEvents();
        int visible = 0;
        for (QAction* a : frmMain->ToolBar1->actions()) {
            QWidget* w = frmMain->ToolBar1->widgetForAction(a);
            // Hidden buttons and separators take part neither in the count nor in the check of
            // positions.
            if (!a->isVisible() || !qobject_cast<QToolButton*>(w))
                continue;
            ++visible;
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_TRUE(w->isVisible());
            // The button's rectangle is carried over into the window's coordinates, so that one
            // lying only partly inside fails too.
            const QRect inWindow(w->mapTo(frmMain, QPoint(0, 0)), w->size());
            EXPECT_TRUE(frmMain->rect().contains(inWindow));
        }
        // This is the number of rows marked visible in the toolbar table of the first test, 16 of
        // 27. Showing or hiding a button there needs a change here.
        EXPECT_EQ(visible, 16);
        // qt_toolbar_ext_button is Qt's own name for the button that opens the overflow. It
        // appears only when something did not fit.
        for (QToolButton* ext : frmMain->ToolBar1->findChildren<QToolButton*>("qt_toolbar_ext_button"))
            EXPECT_FALSE(ext->isVisible());
    }
    frmMain->hide();
}

// With a text document's buttons shown on a 1024×768 screen, the document toolbar keeps
// the zoom slider wide enough to aim with and the date picker in sight, nothing in the
// toolbar's overflow.
TEST_F(MainCommands, TheDocumentToolbarKeepsTheZoomSliderAndTheDate)
{
    FirstActivationPending = false;   // no login here
    frmMain->show();
    frmMain->resize(1024, 768);
    // No document is opened; the buttons are switched on directly, which crowds the toolbar
    // without needing a dossier.
    for (QToolButton* b : {frmMain->btnElozoEvbol, frmMain->btnWordRefresh, frmMain->btnTableToXLS,
                           frmMain->btnExcel, frmMain->ToolButton53, frmMain->btnAttachment,
                           frmMain->btnPDFLetrehozas, frmMain->btnUndo})
        SetToolButtonVisible(b, true);
    frmMain->tbCommon->show();
    QApplication::processEvents();
    EXPECT_GE(frmMain->trkZoom->width(), 90);
    // The casts give both pointers one type, which the braced list needs.
    for (QWidget* w : {static_cast<QWidget*>(frmMain->trkZoom), static_cast<QWidget*>(frmMain->dtpAktualisDatum)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(frmMain->rect().contains(QRect(w->mapTo(frmMain, QPoint(0, 0)), w->size())));
    }
    // Only the toolbar's own buttons are looked at, not those inside its other widgets. A visible
    // one with a caption has to be at least as wide as its text, or the caption would be cut off.
    for (QToolButton* b : frmMain->tbCommon->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        if (b->objectName() == QLatin1String("qt_toolbar_ext_button"))
            EXPECT_FALSE(b->isVisible());
        else if (b->isVisible() && !b->text().isEmpty())
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << qPrintable(b->text());
    }
    frmMain->hide();
}

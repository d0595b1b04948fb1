/*
 * Works the master data window through its own controls, such as navigator buttons, key events and
 * page changes, and checks the controls, the shared client and firm datasets and the table files.
 * Showing the window opens the tables and chooses the current client, so tests that need more than
 * the sample client add rows first and show the window afterwards. Dialog answers are queued
 * before the action that raises the dialog. Where it matters that data was really stored, a test
 * opens the file again through a separate table.
 */
#include "MasterDataFixture.h"

#include "core/ClientRules.h"
#include "core/DbGrid.h"
#include "core/DbNavigator.h"
#include "core/uTorzsek.h"
#include "platform/sheet/ExcelFiles.h"
#include "platform/shell/ExcelExport.h"

#include <QApplication>
#include <QFile>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Types text as key presses carrying the characters (accents included).
void typeText(QWidget* w, const QString& text)
{
    // The events carry key code 0 and the character as their text, which is what a line edit
    // inserts, so letters such as "ő" need no key of their own. They go straight to the given
    // widget, wherever the focus is, and the event loop does not run between them.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

struct Torzsek : MasterData
{
    TfrmTorzsek* window = nullptr;
    Torzsek()
    {
        window = new TfrmTorzsek;
        frmTorzsek = window;
    }
    ~Torzsek() override
    {
        // Cleared first, so that nothing called while the window is being destroyed can reach it
        // through the global.
        frmTorzsek = nullptr;
        delete window;
    }
    // Shows the window as the main window does (modal run replaced by a plain show).
    void show()
    {
        window->show();
        // Qt gives the keyboard focus to a widget only inside the active window. Without this step
        // the later setFocus calls would not show in QApplication::focusWidget(). The event round
        // after it delivers what showing the window has queued.
        QApplication::setActiveWindow(window);
        QApplication::processEvents();
    }
    // True when no client edit is locked. This is not the opposite of fieldsDisabled(): with some
    // edits open and some locked both return false, so a half-switched window fails either check.
    // The code box eID is not among these edits and is checked separately.
    bool fieldsEnabled() const
    {
        for (QLineEdit* e : window->clientFieldEdits())
            if (!e->isEnabled())
                return false;
        return true;
    }
    bool fieldsDisabled() const
    {
        for (QLineEdit* e : window->clientFieldEdits())
            if (e->isEnabled())
                return false;
        return true;
    }
    QString currentCode() const
    {
        // Trimmed so that blanks filling up a fixed-width field do not upset the comparison.
        return dm->tblPartner->fieldByName("PA_AZON").asString().trimmed();
    }
};

} // namespace

TEST_F(Torzsek, FreshMainMachineOpensOnTheSampleClientWithImportOffered)
{
    show();
    EXPECT_EQ(window->PageControl1->currentIndex(), 0);
    EXPECT_EQ(currentCode(), "00");
    EXPECT_TRUE(window->btnPartnerImport->isEnabled());
    EXPECT_EQ(window->DBNavigator1->visibleButtons(), kNavigatorSampleSet);
    EXPECT_TRUE(fieldsDisabled());
    EXPECT_FALSE(window->eID->isEnabled());
    EXPECT_TRUE(dm->tblCeg->active());
    EXPECT_TRUE(dm->tblWork->active());
}

TEST_F(Torzsek, WithClientsTheSecondRowIsCurrentAndImportIsOff)
{
    openClients();
    ASSERT_TRUE(addClient("01"));
    ASSERT_TRUE(addClient("02"));
    // Closed again so that showing the window has to open the table and place it on a row itself.
    // With "00", "01" and "02" in the file the second row is "01".
    dm->tblPartner->close();
    show();
    EXPECT_EQ(currentCode(), "01");
    EXPECT_FALSE(window->btnPartnerImport->isEnabled());
    EXPECT_EQ(window->DBNavigator1->visibleButtons(), kNavigatorFullSet);
    EXPECT_TRUE(fieldsEnabled());
    // Moving onto the sample client from the grid locks it again.
    window->grdUgyfel->setFocus();
    // Moving the dataset does not lock the controls by itself. The click handler, called directly
    // here, sets them by the row that has become current.
    dm->tblPartner->first();
    window->grdUgyfelCellClick();
    EXPECT_EQ(window->DBNavigator1->visibleButtons(), kNavigatorSampleSet);
    EXPECT_TRUE(fieldsDisabled());
}

TEST_F(Torzsek, OnAWorkstationImportIsNeverOffered)
{
    // Has to be set before the window is shown, because showing it already decides whether the
    // import is offered.
    InstallationRole = kRoleWorkstation;
    show();
    EXPECT_FALSE(window->btnPartnerImport->isEnabled());
    // Cancelling an insert is the other moment at which the import can be offered again, so the
    // workstation rule is tried on that path as well.
    window->DBNavigator1->BtnClick(DbNavigator::Insert);
    window->DBNavigator1->BtnClick(DbNavigator::Cancel);
    EXPECT_FALSE(window->btnPartnerImport->isEnabled());
}

TEST_F(Torzsek, InsertFromTheNavigatorRefusedThenCancelled)
{
    show();
    window->DBNavigator1->BtnClick(DbNavigator::Insert);
    EXPECT_TRUE(dm->NewClientPending);
    EXPECT_TRUE(window->eID->isEnabled());
    EXPECT_TRUE(fieldsEnabled());
    EXPECT_FALSE(window->btnPartnerImport->isEnabled());
    EXPECT_EQ(window->DBNavigator1->visibleButtons(), kNavigatorFullSet);
    // What the user types reaches the row when the navigator posts.
    QTest::keyClicks(window->eID, "Q");
    window->DBNavigator1->BtnClick(DbNavigator::Post);
    EXPECT_EQ(dialogs.messages(), QStringList{kClientCodeLengthText});
    EXPECT_EQ(dm->tblPartner->state(), Dataset::State::Insert);
    // Cancel on a main machine whose table holds only the sample client offers the import.
    window->DBNavigator1->BtnClick(DbNavigator::Cancel);
    EXPECT_FALSE(dm->NewClientPending);
    EXPECT_FALSE(window->eID->isEnabled());
    EXPECT_TRUE(window->btnPartnerImport->isEnabled());
    EXPECT_EQ(codesInFile(), QStringList{"00"});
}

TEST_F(Torzsek, TypedClientIsPostedByTheNavigator)
{
    show();
    window->DBNavigator1->BtnClick(DbNavigator::Insert);
    QTest::keyClicks(window->eID, "K1");
    typeText(window->eH_NEV, "Kovács és Társa Bt.");
    window->DBNavigator1->BtnClick(DbNavigator::Post);
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.messages().join('\n').toStdString();
    EXPECT_EQ(dm->tblPartner->state(), Dataset::State::Browse);
    EXPECT_EQ(codesInFile(), (QStringList{"00", "K1"}));
    // Looks the new client up by its key in the window's own dataset, which shows that the posted
    // row is in the index as well as in the file.
    ASSERT_TRUE(dm->tblPartner->findKey({"K1"}));
    EXPECT_EQ(dm->tblPartner->fieldByName("PA_HNEV1").asString(), "Kovács és Társa Bt.");
}

TEST_F(Torzsek, CtrlDeleteInTheGridDeletesNothingAndAsksNothing)
{
    openClients();
    // Gives the table a row besides the sample client, so that a deletion would show in the list
    // of codes.
    ASSERT_TRUE(addClient("01"));
    show();
    window->grdUgyfel->setFocus();
    QTest::keyClick(window->grdUgyfel, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(codesInFile(), (QStringList{"00", "01"}));
}

TEST_F(Torzsek, LeavingSettlesPendingChangesOfBothPages)
{
    openClients();
    ASSERT_TRUE(addClient("01"));
    dm->tblPartner->close();
    show();
    // Kept for the end of the test, where cancelling has to bring exactly this name back.
    const QString firmName = dm->tblCeg->fieldByName("KV_NEV").asString();
    // A change on the auditor page, then back to the clients page.
    window->PageControl1->setCurrentIndex(1);
    QLineEdit* auditor = window->firmEdit("eKV_NEV");
    ASSERT_NE(auditor, nullptr);
    auditor->setFocus();
    typeText(auditor, " Elvesző");
    ASSERT_EQ(dm->tblCeg->state(), Dataset::State::Edit);
    // Changing the page neither posts nor cancels the firm edit. It stays pending out of sight,
    // and with the new client below both datasets have unsaved changes at once.
    window->PageControl1->setCurrentIndex(0);
    // And a new client half typed on the clients page.
    window->DBNavigator1->BtnClick(DbNavigator::Insert);
    QTest::keyClicks(window->eID, "H1");

    // Every way out asks; No keeps the window and the change.
    const auto ways = {std::function<void()>([&] { window->BitBtn1Click(); }),
                       std::function<void()>([&] { window->close(); }),
                       std::function<void()>([&] { window->reject(); }),
                       std::function<void()>([&] { window->accept(); })};
    for (const auto& leave : ways) {
        // One answer is queued for each way out. As No has to leave both datasets as they were,
        // the next way starts from the same situation.
        dialogs.answerButton(QMessageBox::No);
        leave();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(dm->tblCeg->state(), Dataset::State::Edit);
        EXPECT_EQ(dm->tblPartner->state(), Dataset::State::Insert);
        EXPECT_EQ(dialogs.last().text, "Biztosan kilép mielőtt elmentené a változásokat ?");
    }
    // Yes cancels the change of the page that is not in front too, and closes.
    dialogs.answerButton(QMessageBox::Yes);
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(dm->tblCeg->state(), Dataset::State::Browse);
    EXPECT_EQ(dm->tblCeg->fieldByName("KV_NEV").asString(), firmName);
    EXPECT_EQ(dm->tblPartner->state(), Dataset::State::Browse);
    EXPECT_FALSE(dm->NewClientPending);
    EXPECT_EQ(codesInFile(), (QStringList{"00", "01"}));

    // Nothing pending: closing asks nothing.
    dialogs.clear();
    // The callback takes the place of the modal run: it shows the window, presses the exit button
    // and hands back the result that the window has set. ShowMasterData() must pass that result
    // on. The window is the one closed just above, so this also covers opening it a second time.
    dialogs.answerModal([&](QDialog*) {
        show();
        window->BitBtn1Click();
        return window->result();
    });
    EXPECT_EQ(TfrmTorzsek::ShowMasterData(), QDialog::Accepted);
    EXPECT_EQ(window->PageControl1->currentIndex(), 0);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(Torzsek, PostedFirmDataReachTheFile)
{
    show();
    window->PageControl1->setCurrentIndex(1);
    QLineEdit* chamber = window->firmEdit("eKV_KAMARA");
    chamber->setFocus();
    // Selects the stored number, so the typed digits replace it and are not added to it.
    chamber->selectAll();
    QTest::keyClicks(chamber, "123456");
    window->DBNavigator2->BtnClick(DbNavigator::Post);
    // A separate table reads the file from disk. The value is taken from the row on which the
    // table stands after opening, without a search.
    DbfTable ceg;
    ceg.setTableName(program.file("Data\\ceg.dbf"));
    ceg.open();
    EXPECT_EQ(ceg.fieldByName("KV_KAMARA").asString(), "123456");
}

TEST_F(Torzsek, InfoBandCheckBoxesMoveTogether)
{
    show();
    EXPECT_EQ(window->height(), TfrmTorzsek::kHeightWithInfo);
    // One box is used to switch the band off and the other to switch it on. Each time the partner
    // box and the window height have to follow.
    window->chkInfoBand_U->setChecked(false);
    EXPECT_EQ(window->height(), TfrmTorzsek::kHeightWithoutInfo);
    EXPECT_FALSE(window->chkInfoBand_K->isChecked());
    window->chkInfoBand_K->setChecked(true);
    EXPECT_EQ(window->height(), TfrmTorzsek::kHeightWithInfo);
    EXPECT_TRUE(window->chkInfoBand_U->isChecked());
}

namespace {
// A desktop with or without a spreadsheet program registered for .xlsx.
struct FakeDesktop
{
    TempDir dir;
    // The two old values are read by member initialisers, which run before the constructor body
    // changes the environment.
    QByteArray oldHome = qgetenv("XDG_DATA_HOME");
    QByteArray oldDirs = qgetenv("XDG_DATA_DIRS");
    explicit FakeDesktop(bool withSpreadsheet)
    {
        // The desktop entry names the MIME type of .xlsx files, and that is what makes the program
        // count as a spreadsheet program.
        if (withSpreadsheet)
            dir.write("share/applications/calc.desktop",
                      "[Desktop Entry]\nType=Application\nName=Calc\nExec=calc %U\n"
                      "MimeType=application/vnd.openxmlformats-officedocument.spreadsheetml.sheet;\n");
        QDir().mkpath(dir.file("share/applications"));
        qputenv("XDG_DATA_HOME", dir.file("share").toUtf8());
        // Points to a folder that is not created, so programs installed on the machine do not show
        // up and the case without a spreadsheet program gives the same result everywhere.
        qputenv("XDG_DATA_DIRS", dir.file("none").toUtf8());
    }
    ~FakeDesktop()
    {
        // A variable that was not set before comes back empty, which the XDG rules treat like an
        // unset one.
        qputenv("XDG_DATA_HOME", oldHome);
        qputenv("XDG_DATA_DIRS", oldDirs);
    }
};
} // namespace

TEST_F(Torzsek, ClientGridGoesToAWorkbookSheetNamedAfterTheGrid)
{
    FakeDesktop desktop(true);
    openClients();
    ASSERT_TRUE(addClient("01", "Árvíztűrő Tükörfúrógép Kft."));
    dm->tblPartner->close();
    show();
    // The export has to read through the rows of the client table. The code noted here shows at
    // the end that the current client is still the same.
    const QString before = currentCode();
    window->btn1Click();
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.messages().join('\n').toStdString();
    ASSERT_EQ(opened.size(), 1);
    // The address handed over for opening tells where the workbook was written, so the test can
    // read that very file.
    const QString file = opened.first().toLocalFile();
    const Workbook book = ExcelFiles::readXlsx(file);
    ASSERT_EQ(book.sheetCount(), 1);
    EXPECT_EQ(book.sheet(1).name, "grdUgyfel");
    QStringList header;
    // The arguments are sheet, row and column, counted from 1. Row 1 holds the titles, row 2 the
    // client "00" and row 3 the client "01", which is why the last row has to be 3.
    for (int c = 1; c <= 6; ++c)
        header << book.value(1, 1, c).text;
    EXPECT_EQ(header, (QStringList{"##", "Megnevezés", "Irszám", "Település", "Utca", "Házszám"}));
    // Codes stay text, so "01" keeps its zero; a postcode is a number; accents survive.
    EXPECT_EQ(book.value(1, 2, 1).text, "00");
    EXPECT_EQ(book.value(1, 2, 3), Value::num(1051));
    EXPECT_EQ(book.value(1, 3, 1).text, "01");
    EXPECT_EQ(book.value(1, 3, 2).text, "Árvíztűrő Tükörfúrógép Kft.");
    EXPECT_EQ(book.sheet(1).lastRow(), 3);
    EXPECT_EQ(currentCode(), before);
    // The export leaves its workbook on disk, so the test removes it.
    QFile::remove(file);
}

TEST_F(Torzsek, WithoutASpreadsheetProgramTheExportOnlyWarns)
{
    FakeDesktop desktop(false);
    show();
    window->btn1Click();
    EXPECT_EQ(dialogs.messages(), QStringList{ExcelExport::notInstalledText()});
    EXPECT_EQ(dialogs.last().title, "Figyelem");
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(Torzsek, F1OpensTheHelpFileAndAltF4IsSwallowed)
{
    // An empty file is enough, because the test checks which path is opened and not what is in it.
    QFile help(program.file("Data\\Kestro26.chm"));
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();
    show();
    QTest::keyClick(window, Qt::Key_F1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().toLocalFile().endsWith("Data/Kestro26.chm"));
    // Nothing is pending here, so an ordinary close would go through without a question. A window
    // that is still visible means the key itself was swallowed.
    QTest::keyClick(window, Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(window->isVisible());
}

namespace {
// Types as a person does: the event loop runs between the keys, so anything the program
// queued after a key (a synthesised Tab) arrives before the next one.
void typeSlowly(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        // The target is looked up again for each character, as a real keyboard would do. If the
        // program moves the focus after a key, the remaining characters land in another box and
        // the test notices, while typeText() would go on feeding the first one. The widget passed
        // in is used when nothing has the focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w;
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
        QApplication::processEvents();
    }
}
} // namespace

TEST_F(Torzsek, TypingIntoAClientFieldKeepsTheFocusAndEveryCharacter)
{
    openClients();
    ASSERT_TRUE(addClient("01", "Régi"));
    dm->tblPartner->close();
    show();
    ASSERT_EQ(currentCode(), "01");
    window->eH_NEV->setFocus();
    // Puts the cursor behind "Régi" without selecting anything, so the typed text is added and the
    // old name stays.
    window->eH_NEV->end(false);
    typeSlowly(window->eH_NEV, " és Társa");
    EXPECT_EQ(QApplication::focusWidget(), window->eH_NEV);
    EXPECT_EQ(window->eH_NEV->text(), "Régi és Társa");
    // The tax number box is still empty, so no character strayed into it. The same is checked in
    // the file after posting.
    EXPECT_EQ(window->eADOSZAM->text(), "");
    ASSERT_EQ(dm->tblPartner->state(), Dataset::State::Edit);
    window->DBNavigator1->BtnClick(DbNavigator::Post);
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.messages().join('\n').toStdString();
    DbfTable t;
    t.setTableName(program.file("Data\\partner.dbf"));
    t.open();
    ASSERT_TRUE(t.locate("PA_AZON", "01"));
    EXPECT_EQ(t.fieldByName("PA_HNEV1").asString(), "Régi és Társa");
    EXPECT_EQ(t.fieldByName("PA_ADOSZAM").asString(), "");
}

TEST_F(Torzsek, EditStartedAwayFromTheFieldsOpensThemAtTheShortName)
{
    openClients();
    ASSERT_TRUE(addClient("01"));
    dm->tblPartner->close();
    show();
    // Locks the edits by hand while "01" is current, so it is the Edit button that has to open
    // them. It must do so before it sets the focus, as a disabled widget cannot take it.
    window->setClientFieldEditsEnabled(false);
    window->BitBtn1->setFocus();   // neither a data edit nor the grid
    window->DBNavigator1->BtnClick(DbNavigator::Edit);
    EXPECT_EQ(dm->tblPartner->state(), Dataset::State::Edit);
    EXPECT_TRUE(fieldsEnabled());
    // Editing an existing client leaves its code closed. The code box opens for an insert.
    EXPECT_FALSE(window->eID->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), window->eR_NEV);
    // The Tab that follows moves on from the short name, still inside the window.
    QApplication::processEvents();
    EXPECT_NE(QApplication::focusWidget(), window->eR_NEV);
    EXPECT_TRUE(window->isAncestorOf(QApplication::focusWidget()));
    window->DBNavigator1->BtnClick(DbNavigator::Cancel);
}

TEST_F(Torzsek, TheSampleClientStaysUnchangedWhateverTheWindowOffers)
{
    openClients();
    ASSERT_TRUE(addClient("01"));
    dm->tblPartner->close();
    show();
    // Reads the stored name from the file before anything is tried, which gives the later checks a
    // value that does not come from the window.
    const QString sampleName = [this] {
        DbfTable t;
        t.setTableName(program.file("Data\\partner.dbf"));
        t.open();
        t.locate("PA_AZON", "00");
        return t.fieldByName("PA_HNEV1").asString();
    }();
    // Moving with the navigator (the focus is not in a data control) does not lock the
    // controls, so the window still offers every button and field on "00".
    window->BitBtn1->setFocus();
    window->DBNavigator1->BtnClick(DbNavigator::First);
    ASSERT_EQ(currentCode(), "00");
    ASSERT_TRUE(fieldsEnabled());
    ASSERT_EQ(window->DBNavigator1->visibleButtons(), kNavigatorFullSet);

    window->eH_NEV->setFocus();
    typeSlowly(window->eH_NEV, "X");
    EXPECT_EQ(window->eH_NEV->text(), sampleName);   // the box shows the stored name again
    EXPECT_EQ(dm->tblPartner->state(), Dataset::State::Browse);
    window->BitBtn1->setFocus();
    window->DBNavigator1->BtnClick(DbNavigator::Edit);
    EXPECT_EQ(dm->tblPartner->state(), Dataset::State::Browse);
    window->DBNavigator1->BtnClick(DbNavigator::Delete);
    // Three attempts, three refusals: typing a character, pressing Edit and pressing Delete each
    // bring the same message once.
    EXPECT_EQ(dialogs.messages(), QStringList(3, kSampleClientReadOnlyText));
    EXPECT_EQ(codesInFile(), (QStringList{"00", "01"}));
    EXPECT_EQ(currentCode(), "00");
    EXPECT_EQ(dm->tblPartner->fieldByName("PA_HNEV1").asString(), sampleName);

    // Moving with the keys of the focused grid sets the controls by the row.
    window->grdUgyfel->setFocus();
    QTest::keyClick(window->grdUgyfel, Qt::Key_Down);
    EXPECT_EQ(currentCode(), "01");
    EXPECT_EQ(window->DBNavigator1->visibleButtons(), kNavigatorFullSet);
    EXPECT_TRUE(fieldsEnabled());
    QTest::keyClick(window->grdUgyfel, Qt::Key_Up);
    EXPECT_EQ(currentCode(), "00");
    EXPECT_EQ(window->DBNavigator1->visibleButtons(), kNavigatorSampleSet);
    EXPECT_TRUE(fieldsDisabled());
}

TEST_F(Torzsek, TheNavigatorsDeleteGoesThroughTheDossierGuard)
{
    openClients();
    ASSERT_TRUE(addClient("01"));
    ASSERT_TRUE(addClient("02"));
    // The dossier belongs to "01", the client that is current once the window is shown. "02" has
    // none.
    addDossier("01", "N");
    dm->tblPartner->close();
    show();
    ASSERT_EQ(currentCode(), "01");
    window->DBNavigator1->BtnClick(DbNavigator::Delete);
    // The refusal is the only message, so the question whether to delete was not asked first.
    EXPECT_EQ(dialogs.messages(), QStringList{kClientHasDossiersText});
    EXPECT_EQ(currentCode(), "01");
    dialogs.clear();
    // Moves on from "01" to "02". Here the guard lets the deletion through to the question, and
    // the Yes queued below removes the row, leaving "00" and "01".
    dm->tblPartner->next();
    dialogs.answerButton(QMessageBox::Yes);
    window->DBNavigator1->BtnClick(DbNavigator::Delete);
    EXPECT_EQ(dialogs.messages(), QStringList{kClientDeleteQuestion});
    EXPECT_EQ(codesInFile(), (QStringList{"00", "01"}));
}

TEST_F(Torzsek, AFirmTableThatCannotBeOpenedIsReportedWithTheEnginesText)
{
    // Removed before the window is shown, because the firm table is opened at that point.
    ASSERT_TRUE(QFile::remove(program.file("Data\\ceg.dbf")));
    show();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_TRUE(dialogs.last().text.contains("ceg.dbf", Qt::CaseInsensitive))
        << dialogs.last().text.toStdString();
    // The client table was opened before the failure and can be worked on.
    EXPECT_TRUE(dm->tblPartner->active());
    EXPECT_EQ(currentCode(), "00");
}

// A column as narrow as on the original screen may be too narrow for its title in this
// screen's font: the title shows whole ("Irszám" was cut).
TEST_F(Torzsek, EveryColumnTitleOfTheClientGridShowsWhole)
{
    show();
    QHeaderView* header = window->grdUgyfel->horizontalHeader();
    // Makes sure the loop has met the post code column. Without it a grid with no columns would
    // pass without a single check.
    bool sawPostCode = false;
    for (int i = 0; i < header->count(); ++i) {
        const QString title =
            window->grdUgyfel->model()->headerData(i, Qt::Horizontal).toString();
        SCOPED_TRACE(title.toStdString());
        sawPostCode |= title == "Irszám";
        // Two measures of the same thing: the hint includes the margins that the style puts around
        // a title, while the next line compares with the bare width of the text.
        EXPECT_GE(header->sectionSize(i), header->sectionSizeHint(i));
        EXPECT_GE(header->sectionSize(i), header->fontMetrics().horizontalAdvance(title));
    }
    EXPECT_TRUE(sawPostCode);
}

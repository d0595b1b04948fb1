// The report window: opening, status colours, heights, keys, the issuer list, the masked
// tax number, and the client import from an earlier installation.
#include "ChamberFixture.h"

#include "chamber_report/CodeLookupCombo.h"
#include "core/DbGrid.h"
#include "core/DbNavigator.h"
#include "core/TableLayouts.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Colour of a row's status cell as the grid paints it.
QColor statusColour(DbGrid* grid, int row)
{
    // The colour is taken from the painted image, so the model and the painting are tested
    // together. The cell rectangle is in viewport coordinates, which is why the viewport is
    // grabbed and not the whole grid with its headers. The row must be scrolled into view.
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    const QImage image = grid->viewport()->grab().toImage();
    return image.pixelColor(cell.center().x(), cell.center().y());
}

// Types text as key presses carrying the characters, accents included.
void typeText(QWidget* w, const QString& text)
{
    // The key code is 0 and the character travels as the event's text, which is what a line edit
    // inserts. QTest::keyClicks goes through Latin-1, which has no ő or ű.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);

} // namespace

TEST_F(ReportWindow, OpensOnAnEmptyTable)
{
    open();
    EXPECT_EQ(window->pgXMLStat->currentIndex(), 2);
    EXPECT_FALSE(window->pgXMLStat->isTabVisible(0));
    EXPECT_FALSE(window->pgXMLStat->isTabVisible(1));
    EXPECT_FALSE(window->pgXMLStat->isTabEnabled(0));
    EXPECT_EQ(window->pgXMLStat->tabText(2), "2019. évi adatok");
    EXPECT_EQ(window->windowTitle(), "2019. évi MKVK egységes adatszolgáltatás");
    EXPECT_TRUE(window->btnPartnerImport->isEnabled());
    // With no current row there is nothing to decide which amount applies, so both amounts and
    // their labels start disabled.
    for (QWidget* w : {static_cast<QWidget*>(window->Label37), static_cast<QWidget*>(window->Label38),
                       static_cast<QWidget*>(window->eMerlegOsszeg_2016),
                       static_cast<QWidget*>(window->eArbevetOsszeg_2016)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(window->grdxmlsTAT16->model()->rowCount(), 0);
    EXPECT_FALSE(window->gbDownload->isVisible());
    // The lists show the code tables' texts.
    EXPECT_GE(window->dblkcbbBeszamTipus_2016->count(), 7);
    // findData gives -1 for an unknown code, so 0 or more means that code 2 is in the list.
    EXPECT_GE(window->dblkcbbJ_KIADAS_2016->findData("2"), 0);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(ReportWindow, OpensOnAFilledTableWithTheFirstRowsEnabling)
{
    // Type 5 with a zero in ARBEV_O makes the first row switch off Label38 and its amount while
    // Label37 and its amount stay on. The second row must not influence this, since the first is
    // current on opening.
    auto first = completeRow(kTaxA);
    first["BTIPUS"] = "5";
    first["ARBEV_O"] = "0";
    writeRows({first, completeRow(kTaxB, "Béta")});
    open();
    EXPECT_FALSE(window->btnPartnerImport->isEnabled());
    EXPECT_FALSE(window->Label38->isEnabled());
    EXPECT_FALSE(window->eArbevetOsszeg_2016->isEnabled());
    EXPECT_TRUE(window->Label37->isEnabled());
    EXPECT_TRUE(window->eMerlegOsszeg_2016->isEnabled());
    EXPECT_EQ(window->grdxmlsTAT16->model()->rowCount(), 2);
    EXPECT_EQ(window->eAdoszam_2016->text(), kTaxA);
    EXPECT_EQ(window->eMegnevezes_2016->text(), "Alfa Kft.");
    EXPECT_EQ(window->dblkcbbBeszamTipus_2016->currentCode(), "5");
    EXPECT_FALSE(window->eTarsAzon_2016->isEnabled());
}

TEST_F(ReportWindow, StatusCellsAreRedOrGreenAndFollowTheRow)
{
    // An empty V_FAJTA is the one thing missing, so it alone accounts for the red cell.
    auto lacksOpinion = completeRow(kTaxB, "Béta");
    lacksOpinion["V_FAJTA"] = "";
    writeRows({completeRow(kTaxA), lacksOpinion});
    open();
    EXPECT_EQ(statusColour(window->grdxmlsTAT16, 0), kGreen);
    EXPECT_EQ(statusColour(window->grdxmlsTAT16, 1), kRed);
    // Record 2 is grid row 1.
    rows()->setRecNo(2);
    ASSERT_TRUE(window->dblkcbbV_Fajta_2016->choose("1"));
    window->dbnvgrUgyfel_2016->BtnClick(DbNavigator::Post);
    EXPECT_EQ(rows()->state(), Dataset::State::Browse);
    EXPECT_EQ(statusColour(window->grdxmlsTAT16, 1), kGreen);
    // The first row already held 1; the second shows that the choice reached the table and not
    // just the list.
    EXPECT_EQ(column("V_FAJTA"), (QStringList{"1", "1"}));
}

TEST_F(ReportWindow, InstructionsToggleTheHeightAndTheButtonsStayReachable)
{
    open();
    EXPECT_EQ(window->height(), 721);
    EXPECT_EQ(window->width(), 871);
    window->chkInfoXML->setChecked(false);
    EXPECT_EQ(window->height(), 608);
    // The controls must move up with the lower edge when the window shrinks by 113 pixels, or they
    // would end up under the status bar or outside the window.
    for (QWidget* w : {static_cast<QWidget*>(window->btnPartnerImport),
                       static_cast<QWidget*>(window->BitBtn2), static_cast<QWidget*>(window->btnKilepes),
                       static_cast<QWidget*>(window->chkInfoXML)})
        EXPECT_LE(w->geometry().bottom(), window->stat1->geometry().top())
            << w->objectName().toStdString();
    // QRect::bottom() is top + height - 1, so 607 is the last pixel row of a window 608 high.
    EXPECT_EQ(window->stat1->geometry().bottom(), 607);
    window->chkInfoXML->setChecked(true);
    EXPECT_EQ(window->height(), 721);
    EXPECT_TRUE(window->pgInfoPage_K->isVisible());
}

TEST_F(ReportWindow, CtrlDelInTheGridDeletesNothing)
{
    writeRows({completeRow(kTaxA)});
    open();
    window->grdxmlsTAT16->setFocus();
    QTest::keyClick(window->grdxmlsTAT16, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(column("ADOSZAM"), QStringList{kTaxA});
    // An empty dialog list shows that the key was ignored outright, not that a question came up
    // and was declined.
    EXPECT_TRUE(dialogs.shown().isEmpty());
    // The navigator's delete asks first.
    dialogs.answerButton(QMessageBox::No);
    window->dbnvgrUgyfel_2016->BtnClick(DbNavigator::Delete);
    EXPECT_EQ(dialogs.messages(), QStringList{kReportRowDeleteQuestion});
    EXPECT_EQ(column("ADOSZAM"), QStringList{kTaxA});
}

TEST_F(ReportWindow, AnIssuerOtherThanTheFirmEmptiesAndLocksTheFirmId)
{
    // The firm id has leading zeros, so it must be handled as text: 001234 may not come back as
    // 1234.
    auto firm = completeRow(kTaxA);
    firm["J_KIADAS"] = "2";
    firm["TARSAZON"] = "001234";
    writeRows({firm});
    open();
    EXPECT_TRUE(window->eTarsAzon_2016->isEnabled());
    EXPECT_EQ(window->eTarsAzon_2016->text(), "001234");
    // Choosing another issuer empties the field at once, while the row is still being edited; the
    // saved columns are checked after the post below.
    ASSERT_TRUE(window->dblkcbbJ_KIADAS_2016->choose("1"));
    EXPECT_FALSE(window->eTarsAzon_2016->isEnabled());
    EXPECT_FALSE(window->lblTarsasagAzon_2016->isEnabled());
    EXPECT_EQ(window->eTarsAzon_2016->text(), "");
    window->dbnvgrUgyfel_2016->BtnClick(DbNavigator::Post);
    EXPECT_EQ(column("TARSAZON"), QStringList{""});
    EXPECT_EQ(column("J_KIADAS"), QStringList{"1"});
    // Going back to issuer 2 unlocks the field but does not bring the old id back into the saved
    // row.
    ASSERT_TRUE(window->dblkcbbJ_KIADAS_2016->choose("2"));
    EXPECT_TRUE(window->eTarsAzon_2016->isEnabled());
    // The last choice put the row into editing again; the cancel leaves no pending change for the
    // teardown.
    rows()->cancel();
}

TEST_F(ReportWindow, ANewRowFromTheNavigatorStartsAtTheTaxNumberWithItsDefaults)
{
    open();
    window->dbnvgrUgyfel_2016->BtnClick(DbNavigator::Insert);
    EXPECT_EQ(rows()->state(), Dataset::State::Insert);
    // Focus must land here by itself, so that the user can type the number straight after the
    // insert.
    EXPECT_EQ(QApplication::focusWidget(), window->eAdoszam_2016);
    EXPECT_EQ(window->dblkcbbUgyfelTipus_2016->currentCode(), "12");
    // A row entered by hand starts with 2026 here, whereas rows from the client import carry 2019
    // in BFORDNAP.
    EXPECT_EQ(window->dblkcbbFordnap_2016->currentCode(), "2026");
    EXPECT_EQ(window->dblkcbbMNB_2016->currentCode(), "0");
    // Eleven bare digits are typed and the field's mask adds the separators, in groups of eight,
    // one and two.
    QTest::keyClicks(window->eAdoszam_2016, "12345676241");
    EXPECT_EQ(window->eAdoszam_2016->text(), kTaxA);
    // The number is complete, so the field lets the focus go without a message.
    window->eMegnevezes_2016->setFocus();
    typeText(window->eMegnevezes_2016, "Árvíztűrő Tükörfúró Kft.");
    window->dbnvgrUgyfel_2016->BtnClick(DbNavigator::Post);
    EXPECT_EQ(rows()->state(), Dataset::State::Browse);
    EXPECT_EQ(column("ADOSZAM"), QStringList{kTaxA});
    EXPECT_EQ(column("MEGNEVEZ"), QStringList{"Árvíztűrő Tükörfúró Kft."});
    // The import is offered for an empty table, so the first saved row switches its button off.
    EXPECT_FALSE(window->btnPartnerImport->isEnabled());
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(ReportWindow, AnInsertedRowLeftUntouchedIsAbandonedWhenTheGridIsLeft)
{
    writeRows({completeRow(kTaxA)});
    open();
    // The first round leaves the new row untouched and expects it to vanish; the second types one
    // digit, which is enough to keep the row in Insert.
    for (bool typed : {false, true}) {
        SCOPED_TRACE(typed);
        window->dbnvgrUgyfel_2016->BtnClick(DbNavigator::Insert);
        if (typed)
            QTest::keyClicks(window->eAdoszam_2016, "1");
        // The focus has to enter the grid first, since leaving it is what abandons an untouched
        // row.
        window->grdxmlsTAT16->setFocus();
        window->eMegnevezes_2016->setFocus();
        EXPECT_EQ(rows()->state(), typed ? Dataset::State::Insert : Dataset::State::Browse);
    }
    // The row from the second round is still pending; dropping it leaves just the one written at
    // the start.
    rows()->cancel();
    EXPECT_EQ(column("ADOSZAM"), QStringList{kTaxA});
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(ReportWindow, AHalfTypedTaxNumberIsRefusedEachTimeAndEscRestoresIt)
{
    writeRows({completeRow(kTaxA)});
    open();
    window->eAdoszam_2016->setFocus();
    // With everything selected the typing replaces the whole number, leaving 4 of its 11 digits.
    window->eAdoszam_2016->selectAll();
    QTest::keyClicks(window->eAdoszam_2016, "1234");
    EXPECT_EQ(rows()->state(), Dataset::State::Edit);
    // The second round shows that the refusal is not a one-time message. Clearing the dialogs lets
    // each round count its own, and the focus returned at the end of one round is the starting
    // point of the next.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        dialogs.clear();
        window->eMegnevezes_2016->setFocus();
        // Pending events are run before counting, so a message or focus change that was queued is
        // seen as well.
        QApplication::processEvents();
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.last().text, TfrmXMLStat::kIncompleteMaskText);
        EXPECT_EQ(dialogs.last().buttons, QMessageBox::Ok);
        EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::None);
        EXPECT_EQ(QApplication::focusWidget(), window->eAdoszam_2016);
    }
    // Saving with the half number says the same and keeps the row in editing.
    dialogs.clear();
    window->dbnvgrUgyfel_2016->BtnClick(DbNavigator::Post);
    EXPECT_EQ(dialogs.messages(), QStringList{TfrmXMLStat::kIncompleteMaskText});
    EXPECT_EQ(rows()->state(), Dataset::State::Edit);
    // Esc puts the stored number back in the field and must not reach the window as a request to
    // close.
    QTest::keyClick(window->eAdoszam_2016, Qt::Key_Escape);
    EXPECT_EQ(window->eAdoszam_2016->text(), kTaxA);
    EXPECT_TRUE(window->isVisible());
    // With the full number restored, the same move of focus has to pass silently.
    dialogs.clear();
    window->eMegnevezes_2016->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(dialogs.shown().isEmpty());
    window->dbnvgrUgyfel_2016->BtnClick(DbNavigator::Post);
    EXPECT_EQ(column("ADOSZAM"), QStringList{kTaxA});
}

TEST_F(ReportWindow, ErrorsElsewhereStillReachTheUserAfterTheTaxNumberWasLeft)
{
    writeRows({completeRow(kTaxA)});
    open();
    window->eAdoszam_2016->setFocus();
    window->eAdoszam_2016->selectAll();
    QTest::keyClicks(window->eAdoszam_2016, "1");
    window->eMegnevezes_2016->setFocus();
    QApplication::processEvents();
    // First the refusal is provoked, because its handling is what might swallow or replace a later
    // error.
    ASSERT_EQ(dialogs.messages(), QStringList{TfrmXMLStat::kIncompleteMaskText});
    // The field is restored and the edit cancelled so that the window closes with nothing pending.
    QTest::keyClick(window->eAdoszam_2016, Qt::Key_Escape);
    window->eMegnevezes_2016->setFocus();
    window->dbnvgrUgyfel_2016->BtnClick(DbNavigator::Cancel);
    window->close();

    // A code table gone: the next opening says so with the engine's message.
    ASSERT_TRUE(QFile::remove(program.file("Data\\xmlstat\\v_fajta.dbf")));
    dialogs.clear();
    // Showing the same window again makes it open its tables anew, this time without v_fajta.dbf.
    window->show();
    QApplication::setActiveWindow(window);
    QApplication::processEvents();
    ASSERT_FALSE(dialogs.shown().isEmpty());
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_TRUE(dialogs.last().text.contains("v_fajta.dbf")) << dialogs.last().text.toStdString();
    // The error must carry its own text and not that of the half-typed number.
    EXPECT_NE(dialogs.last().text, TfrmXMLStat::kIncompleteMaskText);
}

TEST_F(ReportWindow, ClosingDropsARowBeingEditedAndClosesEveryTable)
{
    writeRows({completeRow(kTaxA)});
    open();
    window->eMegnevezes_2016->setFocus();
    QTest::keyClicks(window->eMegnevezes_2016, "x");
    EXPECT_EQ(rows()->state(), Dataset::State::Edit);
    // The typed x is still unsaved here. Closing discards it, as the name read back from the table
    // below shows.
    window->btnKilepesClick();
    EXPECT_FALSE(window->isVisible());
    for (DbfTable* t : dm->tables())
        EXPECT_FALSE(t->active()) << t->objectName().toStdString();
    EXPECT_EQ(column("MEGNEVEZ"), QStringList{"Alfa Kft."});
    // Esc does not close the window.
    open();
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
}

// ---------------------------------------------------------------- client import

namespace {

// The texts are UTF-8 and are converted explicitly when stored. The tax number goes in exactly as
// given, so a test can supply bare digits, a number with dashes, an empty one or one that is too
// long.
struct Client
{
    const char* code;
    const char* name;
    const char* tax;
};

// An installation of an earlier edition: its Data folder with a register and a client table.
QString installEdition(const TempDir& machine, const QString& folder, const QList<Client>& clients,
                       bool withRegister = true, const QString& dataName = QStringLiteral("Data"),
                       const QString& clientFile = QStringLiteral("partner.dbf"))
{
    const QString data = machine.file(folder + '/' + dataName);
    QDir().mkpath(data);
    // The register is what makes a folder count as an installation; leaving it out gives a
    // look-alike that the search must pass over.
    if (withRegister)
        DbfTable::createTable(data + "/save.dbf", TableLayouts::save());
    const QString file = data + '/' + clientFile;
    DbfTable::createTable(file, TableLayouts::partner());
    DbfTable t;
    t.setTableName(file);
    t.open();
    for (const Client& c : clients) {
        t.append();
        t.fieldByName("PA_AZON").setAsString(QString::fromUtf8(c.code));
        t.fieldByName("PA_HNEV1").setAsString(QString::fromUtf8(c.name));
        t.fieldByName("PA_ADOSZAM").setAsString(QString::fromUtf8(c.tax));
        t.post();
    }
    // Closed before returning, so the import finds a finished table that nobody holds open.
    t.close();
    // The folder is returned because error messages quote the full path of the client table.
    return data;
}

struct ClientImport : ReportWindow
{
    TempDir machine;
    // The search is confined to the test's own folder, so an installation on the real machine
    // cannot affect the result. It is set before a test opens the window.
    ClientImport() { SetEarlierEditionSearchRoots({machine.path()}); }
};

} // namespace

TEST_F(ClientImport, ClientsOfTheEarlierInstallationBecomeReportRows)
{
    // A look-alike without a register comes first and is passed over.
    installEdition(machine, "a/Kestro19 másolat", {{"ZZ", "Hamis Kft.", "99999999999"}}, false);
    // Names are in capitals and the folder lies two levels down, so the search must ignore case
    // and descend. Codes 00 and 1 are not taken over, and 00 does not reserve its number: AB has
    // the same one and still arrives. EF repeats the number of AB, and IJ the empty number of GH,
    // so both are left out and named in the message.
    installEdition(machine, "b/Programok/KESTRO19",
                   {{"00", "Kestro Demo", "12345676241"},
                    {"1", "Egybetűs Bt.", "11111111102"},
                    {"AB", "Alfa Kft.", "12345676241"},
                    {"CD", "Béta Bt.", "22222222-2-13"},
                    {"EF", "Epszilon Kft.", "12345676241"},
                    {"GH", "Gamma & Fiai", ""},
                    {"IJ", "Iota Bt.", ""},
                    {"KL", "Kappa Zrt.", "1234567890123"}},
                   true, "DATA", "PARTNER.DBF");
    open();
    ASSERT_TRUE(window->btnPartnerImport->isEnabled());
    window->btnPartnerImportClick();
    EXPECT_FALSE(StatImportRunning);
    // One message in all: the prompts that saving a faulty row would raise stay silent during the
    // import.
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Információ");
    EXPECT_EQ(dialogs.last().text,
              "A partnertörzs importálása sikeresen befejezödött...\r\n\r\nAz alábbi ügyfelek "
              "adószáma már szerepelt, ezért nem kerültek át: Epszilon Kft., Iota Bt.");
    EXPECT_EQ(column("MEGNEVEZ"),
              (QStringList{"Alfa Kft.", "Béta Bt.", "Gamma & Fiai", "Kappa Zrt."}));
    // Eleven digits are split as 8-1-2 and a number with dashes stays as it is. An empty number
    // leaves the bare separators, and the thirteen digits pass through unchanged.
    EXPECT_EQ(column("ADOSZAM"),
              (QStringList{kTaxA, "22222222-2-13", "--", "1234567890123"}));
    EXPECT_EQ(column("BFORDNAP"), QStringList(4, "2019"));
    EXPECT_EQ(column("UGYTIPUS"), QStringList(4, "12"));
    EXPECT_EQ(column("UGYKOZER"), QStringList(4, "0"));
    EXPECT_EQ(column("UGYMNB"), QStringList(4, "0"));
    EXPECT_EQ(column("UGYERTEK"), QStringList(4, "0"));
    // The issuer is left empty for the user to fill in.
    EXPECT_EQ(column("J_KIADAS"), QStringList(4, ""));
    EXPECT_FALSE(window->btnPartnerImport->isEnabled());
    EXPECT_EQ(rows()->recNo(), 1);
    // Faulty numbers arrive and show red.
    EXPECT_EQ(statusColour(window->grdxmlsTAT16, 3), kRed);
}

TEST_F(ClientImport, NoEarlierInstallationIsReported)
{
    // Each folder meets one condition and fails the other: Kestro25 has a register but belongs to
    // another edition, while the second has the right number in its name but no register.
    installEdition(machine, "Kestro25", {{"AB", "Alfa", "12345676241"}});
    installEdition(machine, "Kestro19 régi", {{"AB", "Alfa", "12345676241"}}, false);
    open();
    dialogs.answerButton(QMessageBox::Cancel);
    window->btnPartnerImportClick();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Figyelem");
    EXPECT_EQ(dialogs.last().text, "A 2019-as (Kestro19) adatok nem találhatóak.");
    EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Warning);
    EXPECT_EQ(dialogs.last().buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // The button goes off although the table is still empty. When an installation is found but its
    // client table cannot be opened, as in the next test, the button stays on.
    EXPECT_FALSE(window->btnPartnerImport->isEnabled());
    EXPECT_FALSE(StatImportRunning);
    EXPECT_TRUE(column("ADOSZAM").isEmpty());
}

TEST_F(ClientImport, ASourceThatCannotBeOpenedIsNamedAndNothingStaysSilenced)
{
    const struct
    {
        const char* what;
        QByteArray content;   // empty: no client table at all
    } cases[] = {{"damaged", "ez nem dBase tábla"}, {"missing", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir other;
        // Each case gets its own folder, so the search roots must be pointed at it anew.
        SetEarlierEditionSearchRoots({other.path()});
        const QString data = installEdition(other, "Kestro19", {});
        // installEdition has just made a valid client table. It is removed in both cases, and the
        // damaged case then puts a file with foreign content in its place.
        QFile::remove(data + "/partner.dbf");
        if (!c.content.isEmpty())
            other.write("Kestro19/Data/partner.dbf", c.content);
        open();
        dialogs.clear();
        window->btnPartnerImportClick();
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.last().title, "Hiba");
        EXPECT_EQ(dialogs.last().text,
                  "A(z) " + data + "/partner.dbf állomány nem nyitható meg.");
        // The flag must be cleared on the failure path too, otherwise later saves by hand would go
        // unquestioned.
        EXPECT_FALSE(StatImportRunning);
        EXPECT_TRUE(window->btnPartnerImport->isEnabled());
        EXPECT_FALSE(dm->tblPartnerImport->active());
        // The save prompts speak again.
        rows()->insert();
        // One character is too short for a tax number, so saving has to ask about its length.
        rows()->fieldByName("ADOSZAM").setAsString("1");
        dialogs.answerButton(QMessageBox::Yes);
        // Answering Yes stops the save, and post() reports that by throwing DbfAbort. Had the
        // prompts stayed silenced, no question would have come up.
        EXPECT_THROW(rows()->post(), DbfAbort);
        EXPECT_EQ(dialogs.last().text, kTaxLengthQuestion);
        // Dropping the row keeps the table empty, which the next case needs to find the import
        // button enabled.
        rows()->cancel();
        window->close();
    }
}

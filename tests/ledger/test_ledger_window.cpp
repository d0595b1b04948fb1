// The ledger analysis window before and around an import: the client list, the criteria
// and their reset, the Excel rule, the page changes, the operator's query display, the
// keys and the fit on a small screen.
#include "common/ProgramFolder.h"
#include "common/ScriptedDialogs.h"
#include "common/SheetDesktop.h"
#include "common/TempDir.h"
#include "core/DbGrid.h"
#include "core/uDM.h"
#include "ledger/LedgerTables.h"
#include "ledger/LedgerImport.h"
#include "ledger/LedgerAmountEdit.h"
#include "ledger/uFokarton.h"
#include "ledger/uXMLAdatok.h"
#include "platform/dbf/DbfTable.h"
#include "platform/shell/DesktopApps.h"
#include "platform/text/TextControl.h"
#include "workspace/uMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QTabBar>
#include <QTableView>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QScreen>
#include <QDir>
#include <gtest/gtest.h>


// Fixture for the ledger window with three clients on file and dialogs answered by script.
// Handlers such as FormShow are called directly, so a test need not show the window unless it
// checks visibility, keys or geometry.
class LedgerWindow : public ::testing::Test
{
protected:
    LedgerWindow()
    {
        // The order matters: dm is set and the clients are written before the window is created,
        // because the client list is read at creation and a later client is not picked up by
        // FormShow.
        dm = new Tdm;
        addClients({{"12", "Zeta Bt."}, {"03", "Alfa Kft."}, {"07", "Éden Zrt."}});
        // Addresses the program would open are collected in a list instead. The callback holds
        // this fixture's pointer, so the destructor has to remove it.
        DesktopApps::setOpener([this](const QUrl& u) {
            opened << u;
            return true;
        });
        window = new TfrmXML;
    }
    ~LedgerWindow() override
    {
        // Taken down in the reverse order of the set-up: the window goes first, then the opener
        // callback, and the tables are closed before dm is deleted.
        delete window;
        DesktopApps::setOpener(nullptr);
        dm->CloseAll();
        delete dm;
        dm = nullptr;
        // This text is global and would otherwise carry one test's query into the next.
        LastLocalSql.clear();
    }

    void addClients(const QList<QPair<const char*, const char*>>& clients)
    {
        // Appends through a table object of its own and closes it again, so the file is free when
        // the window reads it. The table must already exist in the program folder. Names are UTF-8
        // in the source and are decoded as such.
        DbfTable t;
        t.setTableName(program.file(QStringLiteral("Data\\partner.dbf")));
        t.open();
        for (const auto& [code, name] : clients) {
            t.append();
            t.fieldByName(QStringLiteral("PA_AZON")).setAsString(QString::fromUtf8(code));
            t.fieldByName(QStringLiteral("PA_HNEV1")).setAsString(QString::fromUtf8(name));
            t.post();
        }
        t.close();
    }
    QStringList clientEntries() const
    {
        // The full item text is returned, including the long run of blanks and the code behind the
        // visible name.
        QStringList entries;
        for (int i = 0; i < window->cbUgyfel->count(); ++i)
            entries << window->cbUgyfel->itemText(i);
        return entries;
    }
    static QStringList fill(QComboBox* c, const QStringList& entries)
    {
        // The list gets a new model owned by the combo box. The first entry becomes current, or
        // none (-1) when the list is empty. The entries are handed back so that a caller can store
        // them too, as is done for the accounts.
        c->setModel(new QStringListModel(entries, c));
        c->setCurrentIndex(entries.isEmpty() ? -1 : 0);
        return entries;
    }
    // The state an import leaves: lists filled, groups enabled, bounds set.
    void imported()
    {
        // Accounts must be set as well as the combo boxes, because the Excel rule looks at whether
        // accounts were imported.
        window->Accounts = fill(window->cbFokonyviSzamlaszam, {"11. \tGépek", "38411. \tBank"});
        fill(window->cbFokonyviEllenszamlaszam, window->Accounts);
        fill(window->cbNaplo, {"01. Vevők", "02. Szállítók"});
        fill(window->cbPartner, {"Alfa" + QString(100, ' ') + "[P1]"});
        fill(window->cbBizonylatszam, {"B-1", "B-2"});
        // The bounds are set before the reset at the end of this method, since the reset ticks the
        // voucher date criterion only when there are voucher dates. They lie inside the year on
        // both sides, so a date put back to a bound can be told from one put back to 1 January or
        // 31 December.
        window->VoucherDateFirst = QDate(2026, 1, 3);
        window->VoucherDateLast = QDate(2026, 11, 28);
        window->deBizonylatDatumTol->setDateRange(window->VoucherDateFirst, window->VoucherDateLast);
        window->deBizonylatDatumIg->setDateRange(window->VoucherDateFirst, window->VoucherDateLast);
        window->gbKeresesiFeltetelek->setEnabled(true);
        window->gbAdatok->setEnabled(true);
        window->btnAlapallapot->setEnabled(true);
        // Finishing with the reset brings ticks, enabled states and labels into the starting state
        // the tests rely on.
        window->btnAlapallapotClick();
    }
    // An account card of n lines in "fokartd2.dbf", open on its component.
    void card(int lines)
    {
        const LedgerTables::Table t = LedgerTables::byComponent(QStringLiteral("tblFokartonD2"));
        // A fatal assertion in a helper leaves only the helper; the calling test runs on and
        // reports its own failures.
        ASSERT_FALSE(t.path.isEmpty());
        // The catalogue's create call and the file need their folders, so the path is made first;
        // mkpath is content with folders that already exist.
        QDir().mkpath(program.file(LedgerTables::xmlFolder()));
        LedgerTables::create(t, program.file(t.path));
        // The file is created under its full path, while OpenTable is given the path relative to
        // the program folder.
        Tdm::OpenTable(dm->tblFokartonD2, t.path);
        // Only the voucher number is filled in. For the tests that use the card, the number of
        // lines is what counts, and 0 leaves an open but empty table.
        for (int i = 0; i < lines; ++i) {
            dm->tblFokartonD2->append();
            dm->tblFokartonD2->fieldByName(QStringLiteral("BIZONYSZAM")).setAsString(QStringLiteral("B-%1").arg(i));
            dm->tblFokartonD2->post();
        }
    }

    ProgramFolder program;
    ScriptedDialogs dialogs;
    QList<QUrl> opened;
    // Created in the constructor body, after the folder and the scripted dialogs exist, and
    // deleted in the destructor body while they are still there.
    TfrmXML* window = nullptr;
};

TEST_F(LedgerWindow, BeforeAnyImportTheCriteriaAndDataAreDisabledAndTheSampleClientIsNotListed)
{
    window->FormShow();
    // The clients were appended as 12, 03, 07 and must come out ordered by code. Each entry is the
    // visible text, 200 blanks and "~" with the code, so the code is pushed out of sight but can
    // still be read back from the item.
    EXPECT_EQ(clientEntries(),
              (QStringList{"03. Alfa Kft." + QString(200, ' ') + "~03",
                           "07. Éden Zrt." + QString(200, ' ') + "~07",
                           "12. Zeta Bt." + QString(200, ' ') + "~12"}));
    EXPECT_EQ(window->cbUgyfel->currentIndex(), 0);
    EXPECT_FALSE(window->gbKeresesiFeltetelek->isEnabled());
    EXPECT_FALSE(window->gbAdatok->isEnabled());
    EXPECT_FALSE(window->btnAlapallapot->isEnabled());
    EXPECT_FALSE(window->btnValogatas->isEnabled());
    EXPECT_FALSE(window->btnExcel->isEnabled());
    EXPECT_TRUE(window->xmlFileOpen->text().isEmpty());
    // Every page but the journal shows its tab.
    for (int shown : {0, 1, 3, 4})
        EXPECT_TRUE(window->pgc1->isTabVisible(shown)) << shown;
    // Index 2 is the hidden page. The page itself stays in the widget, so the indexes of the pages
    // after it do not shift.
    EXPECT_FALSE(window->pgc1->isTabVisible(2));
    EXPECT_EQ(window->pgc1->tabText(1), "Főkönyvi kivonat");
    EXPECT_EQ(window->pgc1->tabText(3), "NAGYÍTÁS");
    EXPECT_EQ(window->pgc1->tabText(4), "Tudnivalók");
    for (int hidden : {2, 3})
        EXPECT_FALSE(window->pgcAdatok->isTabVisible(hidden)) << hidden;
    // The notes document is loaded with its fields marked.
    EXPECT_TRUE(window->txNews->document()->toPlainText().contains("Főkönyvi forgalom elemzése"));
    EXPECT_TRUE(window->txNews->EnableHyperlinks());
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(LedgerWindow, ANewClientIsListedOnlyAfterTheWindowIsCreatedAgain)
{
    // The window already exists at this point, so this client is on file but not in its list.
    addClients({{"05", "Új Kft."}});
    window->FormShow();
    EXPECT_EQ(window->cbUgyfel->count(), 3);
    // FormCreate reads the client file again. Code 05 sorts between 03 and 07 and therefore lands
    // at index 1, and the first 11 characters are just the visible part "05. Új Kft.".
    window->FormCreate();
    EXPECT_EQ(window->cbUgyfel->count(), 4);
    EXPECT_EQ(window->cbUgyfel->itemText(1).left(11), "05. Új Kft.");
    EXPECT_FALSE(window->gbKeresesiFeltetelek->isEnabled());
}

TEST_F(LedgerWindow, TheResetSetsEveryCriterionAndKeepsTheVoucherDates)
{
    imported();
    // The user changes everything.
    window->chkTeljesitesiDatum->setChecked(true);
    // From here each criterion is moved away from its reset value, so that a control the reset
    // forgets keeps a visible difference.
    window->deTeljesitesiDatumTol->setDate(QDate(2026, 5, 1));
    window->chkFizetesiHatarido->setChecked(true);
    window->deFizetesiHataridoIg->setDate(QDate(2026, 6, 1));
    window->chkBizonylatDatum->setChecked(false);
    // 1 February lies inside the bounds of 3 January and 28 November, so the picker accepts it. It
    // must survive the reset.
    window->deBizonylatDatumTol->setDate(QDate(2026, 2, 1));
    window->chkFokonyviSzamlaszam->setChecked(false);
    for (QCheckBox* c : {window->chkFokonyviEllenszamlaszam, window->chkNaplo, window->chkPartner,
                         window->chkBizonylatszam, window->chkErtekhatar})
        c->setChecked(true);
    window->sbFokT->setChecked(true);
    window->sbEllK->setChecked(true);
    window->cbFokonyviSzamlaszam->setCurrentIndex(1);
    window->cbBizonylatszam->setCurrentIndex(1);
    window->ceErtekhatarMin->setValue(5);
    window->ceErtekhatarMax->setValue(9);
    window->lblTotalSQL->setText("12");
    window->lblSumT2->setText("100 ft");
    // Leaves the first data page, so that the return to page 0 can be observed.
    window->pgcAdatok->setCurrentIndex(1);

    window->btnAlapallapotClick();

    // For each tick box this gives its state after the reset and the controls that are enabled
    // exactly when it is ticked. Only the account and the voucher date start ticked. A new control
    // that depends on a tick belongs in its follows list.
    const struct
    {
        QCheckBox* tick;
        bool ticked;
        QList<QWidget*> follows;
    } ticks[] = {
        {window->chkFokonyviSzamlaszam, true,
         {window->cbFokonyviSzamlaszam, window->btnFokonyviSzamlaszamX, window->sbFokT, window->sbFokK}},
        {window->chkFokonyviEllenszamlaszam, false,
         {window->cbFokonyviEllenszamlaszam, window->btnFokonyviEllenszamlaszamX, window->sbEllT,
          window->sbEllK}},
        {window->chkNaplo, false, {window->cbNaplo, window->btnNaploX}},
        {window->chkPartner, false, {window->cbPartner, window->btnPartnerX}},
        {window->chkBizonylatszam, false, {window->cbBizonylatszam, window->btnBizonylatszamX}},
        {window->chkTeljesitesiDatum, false,
         {window->deTeljesitesiDatumTol, window->deTeljesitesiDatumIg,
          window->btnTeljesitesiDatumTolX, window->btnTeljesitesiDatumIgX}},
        {window->chkFizetesiHatarido, false,
         {window->deFizetesiHataridoTol, window->deFizetesiHataridoIg,
          window->btnFizetesiHataridoTolX, window->btnFizetesiHataridoIgX}},
        {window->chkBizonylatDatum, true,
         {window->deBizonylatDatumTol, window->deBizonylatDatumIg, window->btnBizonylatDatumTolX,
          window->btnBizonylatDatumIgX}},
        {window->chkErtekhatar, false, {window->ceErtekhatarMin, window->ceErtekhatarMax}},
    };
    // A single flag serves for both checks: the tick itself and the enabled state of the widgets
    // that follow it.
    for (const auto& t : ticks) {
        SCOPED_TRACE(t.tick->objectName().toStdString());
        EXPECT_EQ(t.tick->isChecked(), t.ticked);
        for (QWidget* w : t.follows)
            EXPECT_EQ(w->isEnabled(), t.ticked) << w->objectName().toStdString();
    }
    // "*" stays usable with the tick off.
    EXPECT_TRUE(window->sbFokMind->isChecked());
    // The "*" button for the counter account is left out of the follows list above, because it
    // must be enabled although its tick is off.
    EXPECT_TRUE(window->sbEllMind->isChecked());
    EXPECT_TRUE(window->sbEllMind->isEnabled());
    for (QComboBox* c : {window->cbFokonyviSzamlaszam, window->cbFokonyviEllenszamlaszam,
                         window->cbNaplo, window->cbPartner, window->cbBizonylatszam})
        EXPECT_EQ(c->currentIndex(), 0) << c->objectName().toStdString();
    // The performance and due dates go back to the whole year, 1 January to 31 December, and not
    // to the voucher bounds set by imported().
    EXPECT_EQ(window->deTeljesitesiDatumTol->date(), QDate(2026, 1, 1));
    EXPECT_EQ(window->deTeljesitesiDatumIg->date(), QDate(2026, 12, 31));
    EXPECT_EQ(window->deFizetesiHataridoTol->date(), QDate(2026, 1, 1));
    EXPECT_EQ(window->deFizetesiHataridoIg->date(), QDate(2026, 12, 31));
    // The voucher dates keep what the user set.
    EXPECT_EQ(window->deBizonylatDatumTol->date(), QDate(2026, 2, 1));
    // The amounts were 5 and 9 before the reset, so zero here comes from the reset and not from
    // the starting state.
    EXPECT_EQ(window->ceErtekhatarMin->value(), 0);
    EXPECT_EQ(window->ceErtekhatarMax->value(), 0);
    EXPECT_TRUE(window->lblTotalSQL->text().isEmpty());
    for (QLabel* l : {window->lblSumT2, window->lblSumK2, window->lblSumE})
        EXPECT_EQ(l->text(), "0 ft");
    EXPECT_EQ(window->pgcAdatok->currentIndex(), 0);
}

TEST_F(LedgerWindow, WithoutVoucherDatesTheResetLeavesTheVoucherDateCriterionOff)
{
    imported();
    // An empty QDate is invalid and stands for an import without voucher dates. The fields are
    // changed after imported(), so the reset has to be run once more to take them into account.
    window->VoucherDateFirst = QDate();
    window->VoucherDateLast = QDate();
    window->btnAlapallapotClick();
    EXPECT_FALSE(window->chkBizonylatDatum->isChecked());
    // The whole group is disabled, so the user cannot tick the criterion by hand either.
    EXPECT_FALSE(window->gbBizonylatDatum->isEnabled());
    EXPECT_FALSE(window->deBizonylatDatumTol->isEnabled());
}

TEST_F(LedgerWindow, TheXAndEqualsButtons)
{
    imported();
    // Qt ignores click() on a disabled button, so each criterion whose "x" is pressed below must
    // be ticked first. The account and the voucher date are already ticked by the reset.
    window->chkFokonyviEllenszamlaszam->setChecked(true);
    window->chkNaplo->setChecked(true);
    window->chkPartner->setChecked(true);
    window->chkBizonylatszam->setChecked(true);
    window->chkTeljesitesiDatum->setChecked(true);
    window->chkFizetesiHatarido->setChecked(true);
    // Moves the lists off their first entry. The partner list is missing here because imported()
    // gives it a single entry.
    for (QComboBox* c : {window->cbFokonyviSzamlaszam, window->cbFokonyviEllenszamlaszam,
                         window->cbNaplo, window->cbBizonylatszam})
        c->setCurrentIndex(1);
    window->deTeljesitesiDatumTol->setDate(QDate(2026, 4, 4));
    window->deTeljesitesiDatumIg->setDate(QDate(2026, 4, 5));
    window->deFizetesiHataridoTol->setDate(QDate(2026, 4, 4));
    window->deFizetesiHataridoIg->setDate(QDate(2026, 4, 5));
    window->deBizonylatDatumTol->setDate(QDate(2026, 5, 5));
    window->deBizonylatDatumIg->setDate(QDate(2026, 5, 6));
    // Each "x" resets only its own control, so every one of these buttons has to be clicked to
    // bring all the values back.
    for (QToolButton* x : {window->btnFokonyviSzamlaszamX, window->btnFokonyviEllenszamlaszamX,
                           window->btnNaploX, window->btnBizonylatszamX,
                           window->btnTeljesitesiDatumTolX, window->btnTeljesitesiDatumIgX,
                           window->btnFizetesiHataridoTolX, window->btnFizetesiHataridoIgX,
                           window->btnBizonylatDatumTolX, window->btnBizonylatDatumIgX})
        x->click();
    for (QComboBox* c : {window->cbFokonyviSzamlaszam, window->cbFokonyviEllenszamlaszam,
                         window->cbNaplo, window->cbBizonylatszam})
        EXPECT_EQ(c->currentIndex(), 0) << c->objectName().toStdString();
    EXPECT_EQ(window->deTeljesitesiDatumTol->date(), QDate(2026, 1, 1));
    EXPECT_EQ(window->deTeljesitesiDatumIg->date(), QDate(2026, 12, 31));
    EXPECT_EQ(window->deFizetesiHataridoTol->date(), QDate(2026, 1, 1));
    EXPECT_EQ(window->deFizetesiHataridoIg->date(), QDate(2026, 12, 31));
    // Unlike the other two pairs, the voucher dates go back to the first and last voucher date,
    // here 3 January and 28 November.
    EXPECT_EQ(window->deBizonylatDatumTol->date(), QDate(2026, 1, 3));
    EXPECT_EQ(window->deBizonylatDatumIg->date(), QDate(2026, 11, 28));
    // The pickers refuse a date outside the voucher dates.
    window->deBizonylatDatumIg->setDate(QDate(2026, 12, 31));
    // 31 December lies beyond the upper bound of 28 November, so the picker still shows the bound.
    EXPECT_EQ(window->deBizonylatDatumIg->date(), QDate(2026, 11, 28));

    window->chkErtekhatar->setChecked(true);
    // The button beside the amounts copies the lower limit into the upper one. A value with a
    // decimal shows that nothing is cut off on the way.
    window->ceErtekhatarMin->setValue(1234.5);
    window->JvgExtSpeedButton2->click();
    EXPECT_EQ(window->ceErtekhatarMax->value(), 1234.5);

    // Choosing an account presses its "*".
    window->sbFokK->setChecked(true);
    // The handler is called directly, as if the user had picked an entry. Another button was
    // pressed just before, so that the return to "*" can be seen.
    window->cbFokonyviSzamlaszamSelect();
    EXPECT_TRUE(window->sbFokMind->isChecked());
}

TEST_F(LedgerWindow, TheExcelButtonFollowsItsRule)
{
    imported();
    // The first row meets every condition of the rule, and each later row breaks exactly one of
    // them, so a failure points at the condition that is no longer looked at.
    const struct
    {
        const char* name;
        bool excel;
        bool accounts;
        int page;
        int lines;   // -1: the card table is closed
        bool enabled;
    } states[] = {
        {"everything", true, true, 4, 3, true},
        {"no spreadsheet program", false, true, 4, 3, false},
        {"no accounts imported", true, false, 4, 3, false},
        {"another data page", true, true, 0, 3, false},
        {"an empty card", true, true, 4, 0, false},
        {"the card closed", true, true, 4, -1, false},
    };
    // Kept aside because the loop overwrites the window's own list, and the rows that need
    // accounts must get them back.
    const QStringList accounts = window->Accounts;
    for (const auto& s : states) {
        SCOPED_TRACE(s.name);
        // Lives for one pass of the loop, so each row decides for itself whether a spreadsheet
        // program is present.
        SheetDesktop desktop(s.excel);
        window->Accounts = s.accounts ? accounts : QStringList();
        // The card of the previous row is closed before card() creates the same file again. With
        // -1 it simply stays closed.
        dm->tblFokartonD2->close();
        if (s.lines >= 0)
            card(s.lines);
        window->pgcAdatok->setCurrentIndex(s.page);   // runs pgcAdatokChange
        // Called by hand as well, because the tab widget sends no change signal when the page is
        // already current, as between the first three rows, which share page 4.
        window->pgcAdatokChange();
        EXPECT_EQ(window->btnExcel->isEnabled(), s.enabled);
        // The page change and the rule called on its own must agree, so the state is checked again
        // after the direct call.
        window->ApplyExcelRule();
        EXPECT_EQ(window->btnExcel->isEnabled(), s.enabled);
    }
}

TEST_F(LedgerWindow, AMainPageChangeAndBackLeavesAnEmptyCardAndExcelDisabled)
{
    SheetDesktop desktop(true);
    imported();
    card(2);
    // With this table closed, the way back to the first main page has no query result to build a
    // card from.
    dm->tblQuery->close();
    window->pgcAdatok->setCurrentIndex(4);
    // Makes sure that the button was enabled to start with; without this the later checks would
    // prove nothing.
    ASSERT_TRUE(window->btnExcel->isEnabled());
    // Leaving the analysis page and returning closes the card and puts the data pages back to the
    // first one, which the next checks show.
    window->pgc1->setCurrentIndex(4);
    window->pgc1->setCurrentIndex(0);
    EXPECT_FALSE(dm->tblFokartonD2->active());
    EXPECT_EQ(window->pgcAdatok->currentIndex(), 0);
    EXPECT_FALSE(window->btnExcel->isEnabled());
    // Going back to the card page must not enable the button again, since the card is now closed
    // and its grid has no rows.
    window->pgcAdatok->setCurrentIndex(4);
    EXPECT_FALSE(window->btnExcel->isEnabled());
    EXPECT_EQ(window->dbgrid4->model()->rowCount(), 0);
}

TEST_F(LedgerWindow, CtrlAltOnThePictureShowsTheLastQuery)
{
    // Set by hand, so the test needs no real query to have run.
    LastLocalSql = QStringLiteral("SELECT * FROM fokarton WHERE T_SZAMLA = '38411'");
    // Inside the disabled data group the picture takes no clicks.
    window->FormShow();
    // The handler itself reports that it did nothing while the group is disabled, even with the
    // right keys held.
    EXPECT_FALSE(window->img1MouseDown(Qt::ControlModifier | Qt::AltModifier));
    imported();
    // Ctrl and Alt must be held together. A further key such as Shift does not prevent the
    // display, so the test is for these two being included and not for an exact match.
    const struct
    {
        Qt::KeyboardModifiers keys;
        bool shown;
    } presses[] = {
        {Qt::NoModifier, false},
        {Qt::ControlModifier, false},
        {Qt::AltModifier, false},
        {Qt::ControlModifier | Qt::AltModifier, true},
        {Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, true},
    };
    for (const auto& p : presses) {
        // Cleared for each press, so that the count below belongs to this press alone.
        dialogs.clear();
        // The event is built by hand and sent straight to the picture, which allows the modifier
        // keys to be set without a real keyboard.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton,
                          Qt::LeftButton, p.keys);
        QApplication::sendEvent(window->img1, &press);
        ASSERT_EQ(dialogs.shown().size(), p.shown ? 1 : 0) << int(p.keys);
        if (p.shown) {
            EXPECT_EQ(dialogs.last().title, "Local SQL");
            EXPECT_EQ(dialogs.last().text, LastLocalSql);
            EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Information);
        }
    }
}

TEST_F(LedgerWindow, AltF4EscapeAndTheFrameStayOpenKilepesCloses)
{
    window->show();
    QKeyEvent altF4(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
    QApplication::sendEvent(window, &altF4);
    // An accepted event has been dealt with by the window and is not passed on, and the window
    // must still be there afterwards.
    EXPECT_TRUE(altF4.isAccepted());
    EXPECT_TRUE(window->isVisible());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window, &escape);
    EXPECT_TRUE(window->isVisible());
    // close() is also what the button in the window frame leads to. The window refuses it, so only
    // its own exit buttons can close it.
    window->close();
    EXPECT_TRUE(window->isVisible());
    window->btn1->click();
    EXPECT_FALSE(window->isVisible());
    // Every page's "Kilépés" closes the window.
    ASSERT_EQ(window->exitButtons.size(), 5);
    // The window is shown again for each button, because the one before has closed it and the
    // check would otherwise pass without the click doing anything.
    for (QPushButton* b : window->exitButtons) {
        window->show();
        b->click();
        EXPECT_FALSE(window->isVisible()) << b->objectName().toStdString();
    }
}

TEST_F(LedgerWindow, OnAScreenSmallerThanTheWindowEveryControlCanBeScrolledTo)
{
    window->show();
    // Pending layout and resize events must have run before sizes are read.
    QApplication::processEvents();
    const QRect avail = window->screen()->availableGeometry();
    // The test screen is narrower than 1024 pixels, so the rule is tested harder.
    ASSERT_LT(avail.width(), 1024);
    EXPECT_LE(window->width(), avail.width());
    EXPECT_LE(window->height(), avail.height());
    EXPECT_LE(window->width(), TfrmXML::DesignWidth);
    EXPECT_LE(window->height(), TfrmXML::DesignHeight);
    // Every control of the first page lies inside the scrolled area.
    QWidget* area = window->scroller->widget();
    // The scrolled widget must keep at least its natural width and the design height. If it shrank
    // with the window, controls would be squeezed instead of being reachable by scrolling.
    ASSERT_GE(area->width(), area->minimumSizeHint().width());
    ASSERT_GE(area->height(), TfrmXML::DesignHeight);
    const QList<QWidget*> controls = window->pgc1->widget(0)->findChildren<QWidget*>();
    for (QWidget* w : controls) {
        // Hidden controls and those without an area have no place to check. isVisibleTo asks
        // whether the control would be seen when the window is shown.
        if (!w->isVisibleTo(window) || w->size().isEmpty())
            continue;
        // Positions are taken relative to the scrolled widget and not to the visible part, so they
        // do not depend on where the scroll bar stands.
        const QRect r(w->mapTo(area, QPoint(0, 0)), w->size());
        EXPECT_TRUE(area->rect().contains(r))
            << w->metaObject()->className() << " " << w->objectName().toStdString() << " "
            << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    }
    // This is the width that can be reached by scrolling: the furthest scroll position plus the
    // visible width. With a view of 700 and a maximum of 300 it would be 1000, and it must cover
    // the whole area.
    const int hidden = window->scroller->horizontalScrollBar()->maximum() +
                       window->scroller->viewport()->width();
    EXPECT_GE(hidden, area->width());
}

// A 1024×768 screen leaves the window 1016 pixels of width beside a frame: the file field
// with its "…" and "x" and every control of each page shown there fit without a sideways
// scroll, after an import as before it.
TEST_F(LedgerWindow, OnA1024By768ScreenEveryPageFitsWithoutScrollingSideways)
{
    window->show();
    QApplication::processEvents();
    // Takes 8 pixels of width and 32 of height off the screen, which leaves 1016 by 736. boundedTo
    // then takes the smaller value in each direction, so the window never exceeds its design size.
    window->setFixedSize(QSize(1024 - 8, 768 - 32).boundedTo(
        QSize(TfrmXML::DesignWidth, TfrmXML::DesignHeight)));
    // The pages are walked twice in the same window. Filled lists and enabled groups can ask for
    // more width than empty ones, so the second pass repeats the check with them in place.
    for (bool afterImport : {false, true}) {
        if (afterImport)
            imported();
        for (int page = 0; page < window->pgc1->count(); ++page) {
            if (!window->pgc1->isTabVisible(page))
                continue;
            // The layout of a page is settled only after it has become current and the events have
            // run, so it is measured after both.
            window->pgc1->setCurrentIndex(page);
            QApplication::processEvents();
            const std::string where = window->pgc1->tabText(page).toStdString() +
                                      (afterImport ? " after an import" : "");
            EXPECT_EQ(window->scroller->horizontalScrollBar()->maximum(), 0) << where;
            QWidget* viewport = window->scroller->viewport();
            // The client list and the file field with its buttons are added by hand, so that they
            // are measured for every page, not only the page's own children.
            QList<QWidget*> controls = window->pgc1->currentWidget()->findChildren<QWidget*>();
            controls << window->cbUgyfel << window->xmlFileOpen << window->xmlFileOpenButton
                     << window->btnXMLFileClear;
            for (QWidget* w : controls) {
                if (!w->isVisibleTo(window) || w->size().isEmpty())
                    continue;
                // Here the visible part is the reference. That works because the check above has
                // already shown that there is no sideways scroll that would shift the positions.
                const QRect r(w->mapTo(viewport, QPoint(0, 0)), w->size());
                EXPECT_GE(r.left(), 0) << where << " " << w->objectName().toStdString();
                // QRect::right() is the last column inside the rectangle, left plus width minus 1,
                // so the limit is the width of the view minus 1.
                EXPECT_LE(r.right(), viewport->width() - 1)
                    << where << " " << w->metaObject()->className() << " "
                    << w->objectName().toStdString() << " " << r.x() << "+" << r.width();
            }
        }
    }
}

// ---------------------------------------------------------------- an import through the window

namespace {

// A hand-over file: two journals, one period, three accounts, two partners, two vouchers
// and the items given ("bizid|tetid|tartozik|kovetel|osszeg|partner").
QByteArray handOver(const QStringList& items, const char* start = "2026-01-01",
                    const char* end = "2026-12-31", const char* company = "Minta Kft.")
{
    // The fixed part, one element a line: line 14 holds the period's first day.
    const QList<QByteArray> fixed = {
        R"(<?xml version="1.0" encoding="UTF-8"?>)", "<FokonyviAdatok>", "<XMLAdatok>",
        "<Verzio>1.0</Verzio>", "<Program>", "<Nev>Konyvelo</Nev>", "<Verzio>5.2</Verzio>",
        "</Program>", "<Letrehozva>2027-01-15T10:00:00</Letrehozva>", "</XMLAdatok>",
        "<Cegadatok>", "<Nev>" + QByteArray(company) + "</Nev>", "<Adoszam>12345678-2-41</Adoszam>",
        "<KezdoDatum>" + QByteArray(start) + "</KezdoDatum>",
        "<VegsoDatum>" + QByteArray(end) + "</VegsoDatum>", "<Penznem>HUF</Penznem>",
        "<PenzEgyseg>Ft</PenzEgyseg>", "<Cim>", "<Orszag>HU</Orszag>",
        "<Telepules>Budapest</Telepules>", "<Irszam>1011</Irszam>", "<KozterNev>Fo</KozterNev>",
        "<KozterJell>utca</KozterJell>", "<Hazszam>1</Hazszam>", "<Epulet />", "<Lepcsohaz />",
        "<Emelet />", "<Ajto />", "</Cim>", "<KapcsolatTarto>Kiss Anna</KapcsolatTarto>",
        "<Telefonszam>123</Telefonszam>", "</Cegadatok>", "<Parameterek>", "<SzamlaSzamok>",
        "<Vevo>311</Vevo>", "<Szallito>454</Szallito>", "<Penztar>381</Penztar>",
        "<Bank>384</Bank>", "<Deviza />", "<BeAFA>466</BeAFA>", "<ViAFA>467</ViAFA>",
        "<KoAFA />", "</SzamlaSzamok>", "</Parameterek>", "<Ellenorzes>", "<Naplok>2</Naplok>",
        "<Idoszakok>1</Idoszakok>", "<Szamlaszamok>3</Szamlaszamok>",
        "<Partnerek>2</Partnerek>", "<Rogzitok>1</Rogzitok>",
        "<FkBizonylatok>2</FkBizonylatok>",
        "<FkTetelek>" + QByteArray::number(items.size()) + "</FkTetelek>", "</Ellenorzes>"};
    // The fixed part is joined one element a line, and the lists follow. The fixed part states 2
    // journals, 1 period, 3 accounts, 2 partners, 1 recorder and 2 vouchers, which must be kept in
    // step with the lists below; only the number of items is worked out from the argument.
    QByteArray x = fixed.join('\n') + '\n' +
                   "<Naplok>\n<Naplo>\n<Kod>N1</Kod>\n<Nev>Vegyes</Nev>\n</Naplo>\n<Naplo>\n"
                   "<Kod>N2</Kod>\n<Nev>Bank</Nev>\n</Naplo>\n</Naplok>\n<Idoszakok>\n<Idoszak>\n"
                   "<Kod>01</Kod>\n<Nev>Január</Nev>\n</Idoszak>\n</Idoszakok>\n<Szamlaszamok>\n";
    // Items refer to the accounts by K1 to K3, while the window shows the numbers 311, 911 and
    // 384. They are written out of numerical order, so a sorted list can be told from one in file
    // order. Partners and vouchers are written in reverse order for the same reason.
    for (const char* a : {"K1|311|Vevők", "K2|911|árbevétel", "K3|384|Bank"}) {
        const QList<QByteArray> f = QByteArray(a).split('|');
        x += "<Szamlaszam>\n<Kod>" + f[0] + "</Kod>\n<TKod>" + f[1] + "</TKod>\n<Nev>" + f[2] +
             "</Nev>\n<ITKod/>\n<ITNev/>\n</Szamlaszam>\n";
    }
    x += "</Szamlaszamok>\n<Partnerek>\n<Partner>\n<Kod>P1</Kod>\n<TKod>P1</TKod>\n"
         "<Nev>Zeta Bt.</Nev>\n</Partner>\n<Partner>\n<Kod>P2</Kod>\n<TKod>P2</TKod>\n"
         "<Nev>Alfa Kft.</Nev>\n</Partner>\n</Partnerek>\n<Rogzitok>\n<Rogzito>\n<Kod>R1</Kod>\n"
         "<TKod>R1</TKod>\n<Nev>Nagy Béla</Nev>\n</Rogzito>\n</Rogzitok>\n"
         "<FkBizonylatok>\n<Biz>\n<BizID>B1</BizID>\n<Naplo>N1</Naplo>\n<BizSzam>SZ-2</BizSzam>\n"
         "<Datum>2026-03-01</Datum>\n<Idoszak>01</Idoszak>\n</Biz>\n<Biz>\n<BizID>B2</BizID>\n"
         "<Naplo>N2</Naplo>\n<BizSzam>SZ-1</BizSzam>\n<Datum>2026-02-15</Datum>\n"
         "<Idoszak>01</Idoszak>\n</Biz>\n</FkBizonylatok>\n<FkTetelek>\n";
    for (const QString& item : items) {
        // Each item needs all six parts, because they are taken by position. "B1|1|K1|K2|1000|P1"
        // is item 1 of voucher B1, with K1 in Tartozik, K2 in Kovetel, the amount 1000 and the
        // partner P1.
        const QStringList f = item.split('|');
        x += ("<Tet>\n<BizID>" + f[0] + "</BizID>\n<TetID>" + f[1] + "</TetID>\n<Szoveg>tétel " +
              f[1] + "</Szoveg>\n<Tartozik>" + f[2] + "</Tartozik>\n<Kovetel>" + f[3] +
              "</Kovetel>\n<Osszeg>" + f[4] + "</Osszeg>\n<DevOsszeg/>\n<DevNem/>\n<AfaAlap/>\n"
              "<AfaKulcs/>\n<Partner>" + f[5] + "</Partner>\n<PuAzo>PU1</PuAzo>\n"
              "<TeljDatum>2026-03-01</TeljDatum>\n<FizHatarido/>\n<Szt/>\n<SztTetID/>\n"
              "<Rogzito>R1</Rogzito>\n<Rogzitve>2026-03-02 10:11:12</Rogzitve>\n</Tet>\n")
                 .toUtf8();
    }
    // Every call gives a whole document from the XML header to the closing tag, so two results put
    // together make a file with two blocks.
    return x + "</FkTetelek>\n</FokonyviAdatok>\n";
}

QStringList entries(const QComboBox* c)
{
    // Reads the texts as shown, in list order, so that a comparison covers the order too.
    QStringList l;
    for (int i = 0; i < c->count(); ++i)
        l << c->itemText(i);
    return l;
}

QStringList entries(const QListWidget* w)
{
    // The same for a list widget, so that both kinds of list can be compared in one expression.
    QStringList l;
    for (int i = 0; i < w->count(); ++i)
        l << w->item(i)->text();
    return l;
}

} // namespace

// Adds to the window fixture the summary window and two hand-over files of different companies.
// The base constructor has already created the ledger window when this one runs, and the base
// destructor deletes it after this one has finished.
class LedgerWindowImport : public LedgerWindow
{
protected:
    LedgerWindowImport()
    {
        frmXMLAdatok = new TfrmXMLAdatok;
        // The first file has two items, so its import is recognised later by two joined rows.
        fileA = files.write(QStringLiteral("a.xml"),
                            handOver({"B1|1|K1|K2|1000|P1", "B2|2|K3|K1|250|P2"}));
        // The second file has one item and another company name, so both the question and the row
        // count show which file a test is looking at.
        fileB = files.write(QStringLiteral("b.xml"), handOver({"B1|1|K2|K3|5|P1"}, "2026-01-01",
                                                              "2026-12-31", "Más Kft."));
    }
    ~LedgerWindowImport() override
    {
        delete frmXMLAdatok;
        frmXMLAdatok = nullptr;
        // A test may leave a hook that refers to its own local variables. It must be removed
        // before another test starts an import.
        LedgerImport::setSwapStepForTests(nullptr);
    }
    // Chooses the file; Yes or No at the question; the summary closed with "Tovább".
    void choose(const QString& file, QMessageBox::StandardButton answer)
    {
        // The answers are queued first, because setting the text at the end runs the whole import,
        // dialogs included, before it returns.
        dialogs.answerButton(answer);
        // The summary appears only after a Yes. Queuing an answer for it after a No would leave
        // that answer unused and upset the next dialog.
        if (answer == QMessageBox::Yes)
            dialogs.answerModal([this](QDialog* d) {
                summaryShown = d == frmXMLAdatok;
                // FormShow is called here by hand to fill the text that is read on the next line.
                // The button handler then closes the summary as the user would.
                frmXMLAdatok->FormShow();
                summaryText = frmXMLAdatok->txXMLAdatok->document()->toPlainText();
                frmXMLAdatok->Button1Click();
                return int(QDialog::Accepted);
            });
        // Changing the file name is what starts the import; there is no separate button to press.
        window->xmlFileOpen->setText(file);
    }
    int fokartonRows()
    {
        // Counts the joined rows through a table object of its own, so the number comes from the
        // file on disk, whatever the window shows.
        DbfTable t;
        t.setTableName(program.file(QStringLiteral("Data\\XML\\fokarton.dbf")));
        t.open();
        const int n = t.recordCount();
        t.close();
        return n;
    }
    void expectFirstImportShown()
    {
        // Describes the window after the first file was imported. It is used right after that
        // import and again after a refused or declined one, so it must hold only what both
        // situations share. Accounts are ordered by number, 311, 384, 911, although the file has
        // 911 before 384.
        EXPECT_EQ(entries(window->cbFokonyviSzamlaszam),
                  (QStringList{"311. \tVevők", "384. \tBank", "911. \tárbevétel"}));
        EXPECT_EQ(entries(window->cbFokonyviEllenszamlaszam), entries(window->cbFokonyviSzamlaszam));
        EXPECT_EQ(entries(window->cbNaplo), (QStringList{"N1. Vegyes", "N2. Bank"}));
        // Partners are ordered by name, so P2 comes before P1. The code stands behind 100 blanks,
        // out of sight but available to the window.
        EXPECT_EQ(entries(window->cbPartner), (QStringList{"Alfa Kft." + QString(100, ' ') + "[P2]",
                                                           "Zeta Bt." + QString(100, ' ') + "[P1]"}));
        // Voucher numbers are sorted as well; the file gives SZ-2 first.
        EXPECT_EQ(entries(window->cbBizonylatszam), (QStringList{"SZ-1", "SZ-2"}));
        for (QComboBox* c : {window->cbFokonyviSzamlaszam, window->cbFokonyviEllenszamlaszam,
                             window->cbNaplo, window->cbPartner, window->cbBizonylatszam})
            EXPECT_EQ(c->currentIndex(), 0) << c->objectName().toStdString();
        // Entries in the selection lists start with a blank, unlike those in the combo boxes.
        EXPECT_EQ(entries(window->lbKivIdoszakok), QStringList{" 01. Január"});
        EXPECT_EQ(entries(window->lbKivNaplo), (QStringList{" N1. Vegyes", " N2. Bank"}));
        EXPECT_EQ(entries(window->lbNaploN), entries(window->lbKivNaplo));
        EXPECT_EQ(window->lbKivFokonyviszamok->count(), 9);
        for (QListWidget* l : {window->lbKivIdoszakok, window->lbKivNaplo, window->lbNaploN,
                               window->lbKivFokonyviszamok})
            EXPECT_EQ(l->currentRow(), 0) << l->objectName().toStdString();
        // The bounds come from the vouchers themselves, 15 February and 1 March, and not from the
        // period of the file, which covers the whole year. The earlier date belongs to the second
        // voucher, so taking the first one read would fail here.
        EXPECT_EQ(window->deBizonylatDatumTol->minimumDate(), QDate(2026, 2, 15));
        EXPECT_EQ(window->deBizonylatDatumTol->maximumDate(), QDate(2026, 3, 1));
        EXPECT_EQ(window->deBizonylatDatumIg->minimumDate(), QDate(2026, 2, 15));
        EXPECT_EQ(window->deBizonylatDatumIg->maximumDate(), QDate(2026, 3, 1));
        EXPECT_EQ(window->deBizonylatDatumTol->date(), QDate(2026, 2, 15));
        EXPECT_EQ(window->deBizonylatDatumIg->date(), QDate(2026, 3, 1));
        EXPECT_TRUE(window->chkBizonylatDatum->isChecked());
        EXPECT_TRUE(window->gbKeresesiFeltetelek->isEnabled());
        EXPECT_TRUE(window->gbAdatok->isEnabled());
        EXPECT_TRUE(window->btnAlapallapot->isEnabled());
        // One joined row for each of the two items.
        EXPECT_EQ(fokartonRows(), 2);
    }

    TempDir files;
    QString fileA, fileB;
    // Set by the scripted answer, which compares the dialog it was given with the summary window.
    // It is not put back to false between imports.
    bool summaryShown = false;
    QString summaryText;
};

TEST_F(LedgerWindowImport, YesFillsTheListsCriteriaAndBoundsAndShowsTheSummary)
{
    window->FormShow();
    // Another client than the preselected one is chosen, so the client named in the summary must
    // come from the current selection.
    window->cbUgyfel->setCurrentIndex(1);   // 07. Éden Zrt.
    choose(fileA, QMessageBox::Yes);
    // Stops before the first dialog is read from the list; the messages are printed because they
    // usually tell why an import went no further.
    ASSERT_GE(dialogs.shown().size(), 2) << dialogs.messages().join("\n").toStdString();
    const Dialogs::Shown question = dialogs.shown().first();
    EXPECT_EQ(question.title, "Információ");
    EXPECT_EQ(question.icon, Dialogs::Icon::Information);
    EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(question.text.contains("a cég megnevezése: Minta Kft.")) << question.text.toStdString();
    // Exactly two dialogs, the question and the summary, so no error or warning came between them.
    EXPECT_EQ(dialogs.shown().size(), 2) << dialogs.messages().join("\n").toStdString();
    expectFirstImportShown();
    EXPECT_TRUE(summaryShown);
    EXPECT_TRUE(summaryText.contains("07. Éden Zrt.")) << summaryText.toStdString();
    EXPECT_TRUE(summaryText.contains("Minta Kft.")) << summaryText.toStdString();
    EXPECT_EQ(frmXMLAdatok->Data.actual, (std::array<qint64, 4>{2, 2, 2, 1}));
    // The stated figure is kept as the text from the file, while the actual ones beside it are
    // numbers.
    EXPECT_EQ(frmXMLAdatok->Data.stated[0], "2");
    EXPECT_EQ(frmXMLAdatok->Data.firstVoucherDate, QDate(2026, 2, 15));
    EXPECT_EQ(window->xmlFileOpen->text(), fileA);
    // The first data page shows the joined items.
    ASSERT_NE(window->dbgrd1->model(), nullptr);
    EXPECT_EQ(window->dbgrd1->model()->rowCount(), 2);
    EXPECT_FALSE(window->gbBeolvas->isVisible());
    EXPECT_FALSE(window->ImportRunning);
    // No scripted answer is left over, so every expected dialog was really asked for.
    EXPECT_EQ(dialogs.pending(), 0);
}

TEST_F(LedgerWindowImport, NoKeepsTheListsBesideTheKeptTablesAndEmptiesTheFileField)
{
    window->FormShow();
    choose(fileA, QMessageBox::Yes);
    // Forgets the dialogs of the first import, so that the count below covers only the second
    // file.
    dialogs.clear();
    choose(fileB, QMessageBox::No);
    // After a No there is the question alone: no summary and no further message.
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_TRUE(dialogs.last().text.contains("Más Kft."));
    EXPECT_TRUE(window->xmlFileOpen->text().isEmpty());
    // The lists, the bounds and the tables must still be those of the first file.
    expectFirstImportShown();
}

TEST_F(LedgerWindowImport, RefusalsKeepTheWindowAndTheTablesAsTheyWere)
{
    window->FormShow();
    choose(fileA, QMessageBox::Yes);
    QByteArray broken = handOver({"B1|1|K1|K2|1|P1"});
    // Replacing this opening tag makes the start of the file something other than the expected
    // header.
    broken.replace("<XMLAdatok>", "<Valami>");
    const struct
    {
        // The two refusals differ in kind: a file of the wrong form gives an error, while a
        // well-formed one for the year 2025 gives a warning.
        const char* name;
        QByteArray bytes;
        const char* title;
        Dialogs::Icon icon;
    } refusals[] = {
        {"c.xml", broken, "Hiba", Dialogs::Icon::Error},
        {"d.xml", handOver({"B1|1|K1|K2|1|P1"}, "2025-01-01", "2025-12-31"), "Figyelem",
         Dialogs::Icon::Warning},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        dialogs.clear();
        const QString file = files.write(QString::fromLatin1(r.name), r.bytes);
        // No answer is queued, because both files must be turned down before the question is
        // asked. The single box counted below is the refusal.
        window->xmlFileOpen->setText(file);
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.last().title, r.title);
        EXPECT_EQ(dialogs.last().icon, r.icon);
        // After a refusal the file name stays in the field, whereas after a No the field is
        // emptied.
        EXPECT_EQ(window->xmlFileOpen->text(), file);
        expectFirstImportShown();
    }
}

TEST_F(LedgerWindowImport, AFailureAfterYesIsToldAndLeavesTheWindowCleared)
{
    window->FormShow();
    choose(fileA, QMessageBox::Yes);
    dialogs.clear();
    // The hook is called during the swap of the tables. Returning false makes that step fail,
    // which stands for a fault that comes late, after the new data has been read.
    LedgerImport::setSwapStepForTests([](int) { return false; });
    dialogs.answerButton(QMessageBox::Yes);
    window->xmlFileOpen->setText(fileB);
    // The question and the error box; the summary is not reached, so no answer was queued for it.
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Error);
    // Unlike a refusal before the question, a failure after the Yes empties the window: the file
    // field, the voucher list and both groups. The tables on disk keep the first file.
    EXPECT_TRUE(window->xmlFileOpen->text().isEmpty());
    EXPECT_FALSE(window->gbKeresesiFeltetelek->isEnabled());
    EXPECT_FALSE(window->gbAdatok->isEnabled());
    EXPECT_EQ(window->cbBizonylatszam->count(), 0);
    // The tables still hold the first file.
    EXPECT_EQ(fokartonRows(), 2);
    // The running flag must be taken back and the exit button enabled on the failure path too, or
    // the user could not leave the window.
    EXPECT_FALSE(window->ImportRunning);
    EXPECT_TRUE(window->btn1->isEnabled());
}

TEST_F(LedgerWindowImport, EachBlockOfAFileIsAskedAboutAndANoOrABadCountKeepsTheTables)
{
    window->FormShow();
    choose(fileA, QMessageBox::Yes);
    // Two whole documents one after the other in a single file. They differ in company and
    // half-year, so each question can be matched to its block.
    const QByteArray twoBlocks = handOver({"B1|1|K2|K3|5|P1"}, "2026-01-01", "2026-06-30", "Első Kft.")
                                 + handOver({"B1|1|K2|K3|7|P1", "B2|2|K2|K3|8|P1"}, "2026-07-01", "2026-12-31",
                                            "Más Kft.");
    QByteArray badCount = handOver({"B1|1|K2|K3|5|P1"});
    // The stated number of items becomes a word. The import must notice this only after the Yes,
    // as the one question expected for this case shows.
    badCount.replace("<FkTetelek>1</FkTetelek>", "<FkTetelek>egy</FkTetelek>");
    const struct
    {
        const char* name;
        QByteArray bytes;
        // Given in the order in which the blocks are asked about. A No ends the run, so nothing is
        // queued after it.
        QList<QMessageBox::StandardButton> answers;
        int questions;
        const char* error; // start of the error box's text; empty: none
    } cases[] = {
        {"No at the second block", twoBlocks, {QMessageBox::Yes, QMessageBox::No}, 2, ""},
        {"No at the first block", twoBlocks, {QMessageBox::No}, 1, ""},
        {"a count that is no number", badCount, {QMessageBox::Yes}, 1,
         "A kiválasztott xml állomány (főkönyvi adatok) hibás: az ellenőrző adatok <FkTetelek> sorában"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        for (auto b : c.answers)
            dialogs.answerButton(b);
        // Every case writes the same file name again; the field was emptied by the case before, so
        // setting the text is a change each time and starts an import.
        window->xmlFileOpen->setText(files.write(QStringLiteral("c.xml"), c.bytes));
        EXPECT_EQ(dialogs.pending(), 0) << dialogs.messages().join("\n").toStdString();
        // Only boxes with the title of the question are collected, so the error box of the last
        // case is not counted as one.
        QStringList questions;
        for (const Dialogs::Shown& d : dialogs.shown())
            if (d.title == QStringLiteral("Információ"))
                questions << d.text;
        ASSERT_EQ(questions.size(), c.questions);
        if (c.questions == 2) {
            EXPECT_TRUE(questions[0].contains("a cég megnevezése: Első Kft.")) << questions[0].toStdString();
            // The dates stand in the file as 2026-01-01 and are shown as 2026.01.01.
            EXPECT_TRUE(questions[0].contains("időszak: 2026.01.01 - 2026.06.30")) << questions[0].toStdString();
            EXPECT_TRUE(questions[1].contains("a cég megnevezése: Más Kft.")) << questions[1].toStdString();
            EXPECT_TRUE(questions[1].contains("időszak: 2026.07.01 - 2026.12.31")) << questions[1].toStdString();
        }
        // Looks at the first character of the text: an empty string means that this case expects
        // no error box.
        if (*c.error) {
            EXPECT_EQ(dialogs.last().title, "Hiba");
            EXPECT_TRUE(dialogs.last().text.startsWith(QString::fromUtf8(c.error))) << dialogs.last().text.toStdString();
            // The message must quote the wrong value itself, so that the user can find it in the
            // file.
            EXPECT_TRUE(dialogs.last().text.contains("„egy”")) << dialogs.last().text.toStdString();
        }
        EXPECT_TRUE(window->xmlFileOpen->text().isEmpty());
        // the tables still hold the first file, whatever the window shows now
        EXPECT_EQ(fokartonRows(), 2);
        EXPECT_FALSE(window->ImportRunning);
    }

    // Yes to both: both blocks are read into the same tables, then the summary is shown.
    dialogs.clear();
    // One Yes for each block and a single answer for the summary, which comes once at the end and
    // not after every block.
    dialogs.answerButton(QMessageBox::Yes);
    dialogs.answerButton(QMessageBox::Yes);
    dialogs.answerModal([this](QDialog* d) {
        summaryShown = d == frmXMLAdatok;
        return int(QDialog::Accepted);
    });
    window->xmlFileOpen->setText(files.write(QStringLiteral("d.xml"), twoBlocks));
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(summaryShown);
    // One item from the first block and two from the second, together 3 rows, although both blocks
    // use the voucher id B1.
    EXPECT_EQ(fokartonRows(), 3);
    EXPECT_TRUE(window->gbAdatok->isEnabled());
}

TEST_F(LedgerWindowImport, AHugeCompanyNameIsCutForTheQuestionAndTheSummary)
{
    window->FormShow();
    // 20 MB of a name: the stored field keeps 100 characters, and so does every text shown
    const QByteArray name = QByteArray("Óriás Kft. ").repeated(20 * 1024 * 1024 / 12);
    // The cut counts characters and not bytes. The name repeats every 11 characters, so 100 of
    // them are nine full repeats and the first letter of the tenth. It ends in a letter, and
    // trimming takes nothing away here.
    const QString cut = QString::fromUtf8(name).left(100).trimmed();
    choose(files.write(QStringLiteral("c.xml"),
                       handOver({"B1|1|K1|K2|1000|P1"}, "2026-01-01", "2026-12-31", name.constData())),
           QMessageBox::Yes);
    ASSERT_GE(dialogs.shown().size(), 1);
    const QString question = dialogs.shown().first().text;
    // The line break directly after the name shows that nothing follows the 100 characters on that
    // line. Only the start of the text is printed on failure, in case the cut did not work.
    EXPECT_TRUE(question.contains("a cég megnevezése: " + cut + "\r\n")) << question.left(300).toStdString();
    EXPECT_LT(question.size(), 500);
    EXPECT_TRUE(summaryShown);
    EXPECT_TRUE(summaryText.contains(cut));
    // One character more than the limit must not be found, which proves the cut and not only the
    // presence of the shorter text.
    EXPECT_FALSE(summaryText.contains(QString::fromUtf8(name).left(101)));
    EXPECT_EQ(window->ImportedCompanyName, cut);
    EXPECT_EQ(frmXMLAdatok->Data.companyName, cut);
}

TEST_F(LedgerWindowImport, EveryCommandIsDisabledWhileTheImportRuns)
{
    window->FormShow();
    // The swap of the tables comes while the import runs: look at the window then.
    QStringList enabledDuringImport;
    // The swap step can be called more than once; only the first call inspects the window, so that
    // a control is not listed twice.
    bool looked = false;
    LedgerImport::setSwapStepForTests([&](int) {
        if (!looked) {
            looked = true;
            // Collects every button, combo box, line edit and tab bar that is still enabled.
            // isEnabled is also false when a parent is disabled, so it does not matter at which
            // level the window switches them off. Names starting with "qt_" belong to Qt's own
            // inner widgets and are passed over.
            for (QWidget* w : window->findChildren<QWidget*>())
                if ((qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                     qobject_cast<QLineEdit*>(w) || qobject_cast<QTabBar*>(w)) &&
                    w->isEnabled() && !w->objectName().startsWith("qt_"))
                    enabledDuringImport << w->metaObject()->className() + QStringLiteral(" ") +
                                               w->objectName();
        }
        return true;
    });
    dialogs.answerButton(QMessageBox::Yes);
    // The summary is only accepted here; its content is checked in other tests.
    dialogs.answerModal([](QDialog*) { return int(QDialog::Accepted); });
    window->xmlFileOpen->setText(fileA);
    // Without this check an import that never reached the swap would leave the list empty and the
    // test would pass without having looked.
    EXPECT_TRUE(looked);
    EXPECT_EQ(enabledDuringImport, QStringList());
    // Afterwards the window works again.
    EXPECT_TRUE(window->btn1->isEnabled());
    // The controls come back once the import is over, and the criteria, which were disabled before
    // any import, are now enabled as well.
    EXPECT_TRUE(window->xmlFileOpen->isEnabled());
    EXPECT_TRUE(window->gbKeresesiFeltetelek->isEnabled());
    EXPECT_TRUE(window->pgc1->tabBar()->isEnabled());
}

// Rows added to and removed from the growable tables of a protected worksheet, the states
// of the row commands, the view commands, the materiality sheet and the undo button.
#include "DossierWindow.h"

#include <QAction>
#include <QFocusEvent>
#include "platform/sheet/SheetGrid.h"
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <stdexcept>

using namespace dossier_window;

namespace {

const QString kBook = "10600";        // I/C., I.C.vts sheet 1, a workbook of the first kind
const QString kBookSecond = "15700";  // II/B5.1, a workbook of the second kind
const QString kMateriality = "12800"; // II/B1.2, osszes.vts sheet 62
const QString kText = "10200";        // I/A.1

constexpr int A = 1, B = 2, C = 3, D = 4, E = 5;

struct SheetRules : DossierWindow
{
    SheetView* s = nullptr;

    // The workbook of kBook: headings on rows 1-3, a table of three rows (4-6) with its
    // total on row 7, a table of two rows (9-10) with its total on row 11. Column A is
    // unlocked on the tables' rows, E7 is an input cell of the locked total row.
    SheetRules()
    {
        writeBook();
        s = frmMain->pnlExcel;
    }
    void writeBook()
    {
        SheetBook b;
        b.SetEnableProtection(false);
        b.SetCellText(1, A, "Munkaidő");
        b.SetCellText(3, A, "Tétel");
        for (int r = 4; r <= 6; ++r) {
            b.SetCellText(r, A, QString("tétel %1").arg(r));
            b.SetCellNumber(1, r, B, (r - 3) * 10);
            b.SetCellText(r, C, "megjegyzés");
            b.SetCellFormula(r, D, QString("B%1*2").arg(r));
        }
        b.SetCellText(7, A, "Összesen");
        b.SetCellFormula(7, B, "SUM(B4:B6)");
        for (int r = 9; r <= 10; ++r)
            b.SetCellNumber(1, r, B, r);
        b.SetCellFormula(11, B, "SUM(B9:B10)");
        auto unlock = [&](int r1, int c1, int r2, int c2) {
            b.SetActiveCell(r1, c1);
            b.SetSelection(r1, c1, r2, c2);
            b.SetCellProtection(false, false);
        };
        unlock(4, A, 6, D);
        unlock(9, A, 10, B);
        b.SetCellText(7, E, "megj.");
        unlock(7, E, 7, E);
        b.SetSelection(1, 1, 1, 1);
        b.Recalc();
        b.SetEnableProtection(true);
        b.WriteWorkbook(folder + "/I.C.vts", SheetBook::kTypeVts);
    }

    void openBook()
    {
        openTree();
        click(kBook);
        ASSERT_EQ(LoadedNodeId, kBook);
    }
    // The fixture's workbook again, opened from the dossier.
    void reopenFreshBook()
    {
        click(kText);
        writeBook();
        click(kBook);
        ASSERT_EQ(LoadedNodeId, kBook);
    }
    QStringList contents() const
    {
        QStringList out;
        for (int r = 1; r <= 12; ++r)
            for (int c = A; c <= E; ++c)
                out << s->CellFormula(r, c) + "|" + s->PlainText(1, r, c);
        return out;
    }
    // The user's way: the cell clicked, then the button if the click left it enabled.
    void press(QToolButton* button, int row, int col)
    {
        s->SetActiveCell(row, col);
        frmMain->pnlExcelClick();
        button->click();
    }
    std::pair<int, int> active() const
    {
        int r = 0, c = 0;
        s->GetActiveCell(r, c);
        return {r, c};
    }
    // Types into the active cell through the edit bar, as a user does.
    void type(int row, int col, const QString& entry)
    {
        s->SetActiveCell(row, col);
        s->editBar()->clear();
        QTest::keyClicks(s->editBar(), entry);
        QTest::keyClick(s->editBar(), Qt::Key_Return);
    }
    QStringList column(int col, int from, int to) const
    {
        QStringList out;
        for (int r = from; r <= to; ++r)
            out << s->PlainText(1, r, col);
        return out;
    }
};

} // namespace

TEST_F(SheetRules, InsertCopiesTheRowAboveItselfEmptyAndTheTotalTakesItIn)
{
    openBook();
    for (int r : {4, 5, 6}) {
        SCOPED_TRACE(r);
        reopenFreshBook();
        press(frmMain->btnRowInsert, r, B);
        EXPECT_TRUE(s->EnableProtection());
        EXPECT_EQ(active(), std::make_pair(r, A));
        // The new row: constants emptied, formulas moved to it, unlocked like its table.
        EXPECT_EQ(s->CellText(r, A), "");
        EXPECT_EQ(s->CellNumberAt(r, B), 0);
        EXPECT_EQ(s->CellType(r, B), 1);
        EXPECT_EQ(s->CellText(r, C), "");
        EXPECT_EQ(s->CellFormula(r, D), QString("B%1*2").arg(r));
        // The old row one lower with its values; the total over four rows.
        EXPECT_EQ(s->CellText(r + 1, A), QString("tétel %1").arg(r));
        EXPECT_EQ(s->CellNumberAt(r + 1, B), (r - 3) * 10);
        EXPECT_EQ(s->CellFormula(r + 1, D), QString("B%1*2").arg(r + 1));
        EXPECT_EQ(s->CellFormula(8, B), "SUM(B4:B7)");
        EXPECT_EQ(s->CellNumberAt(8, B), 60);
        type(r, B, "7");
        EXPECT_EQ(s->CellNumberAt(8, B), 67);
        EXPECT_EQ(s->CellNumberAt(r, D), 14);
        EXPECT_TRUE(SheetModified);
        click(kText);   // written back
        SheetBook saved;
        short kind = SheetBook::kTypeVts;
        saved.ReadWorkbook(folder + "/I.C.vts", kind);
        EXPECT_EQ(saved.CellNumber(1, 8, B), 67);
    }
}

TEST_F(SheetRules, DeleteInAThreeRowTableTakesTheRowOutOfTheTotal)
{
    struct Case
    {
        int row;
        QStringList names;   // column A of rows 4-5 afterwards
        std::pair<int, int> active;
    };
    const QList<Case> cases = {
        {4, {"tétel 5", "tétel 6"}, {4, A}},
        {5, {"tétel 4", "tétel 6"}, {5, A}},
        {6, {"tétel 4", "tétel 5"}, {5, A}},   // the last row: up to the new last row
    };
    openBook();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        reopenFreshBook();
        press(frmMain->btnRowDelete, c.row, C);
        EXPECT_TRUE(s->EnableProtection());
        EXPECT_EQ(column(A, 4, 5), c.names);
        EXPECT_EQ(s->CellText(6, A), "Összesen");
        EXPECT_EQ(s->CellFormula(6, B), "SUM(B4:B5)");
        const double deleted = (c.row - 3) * 10;
        EXPECT_EQ(s->CellNumberAt(6, B), 60 - deleted);
        EXPECT_EQ(active(), c.active);
        // Two rows are left: neither may be deleted now.
        EXPECT_FALSE(frmMain->btnRowDelete->isEnabled());
        for (int r : {4, 5}) {
            s->SetActiveCell(r, B);
            frmMain->pnlExcelClick();
            EXPECT_FALSE(frmMain->btnRowDelete->isEnabled()) << r;
            EXPECT_FALSE(frmMain->mnuDelete->isEnabled()) << r;
            EXPECT_TRUE(frmMain->btnRowInsert->isEnabled()) << r;
        }
    }
}

TEST_F(SheetRules, RefusedCommandsChangeNothing)
{
    openBook();
    const QStringList before = contents();
    const bool protection = s->EnableProtection();
    struct Case
    {
        const char* name;
        bool insert;
        int row, col;
        bool warning;            // RowDeleteWarning
        std::pair<int, int> active;
        bool message;
    };
    const QList<Case> cases = {
        {"delete in a two-row table", false, 9, B, true, {9, B}, true},
        {"the same for the re-input", false, 10, B, false, {10, B}, false},
        {"delete on a locked row", false, 7, E, true, {7, A}, false},
        {"insert on a locked row", true, 3, B, true, {3, B}, false},
        {"insert on row 2", true, 2, A, true, {2, A}, false},
        {"delete on row 1", false, 1, B, true, {1, B}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        RowDeleteWarning = c.warning;
        s->SetActiveCell(c.row, c.col);
        // As the callers do: straight to the command, whatever the buttons show.
        c.insert ? frmMain->btnRowInsertClick() : frmMain->btnRowDeleteClick();
        EXPECT_EQ(active(), c.active);
        EXPECT_EQ(s->EnableProtection(), protection);
        EXPECT_EQ(contents(), before);
        EXPECT_EQ(column(B, 9, 11), (QStringList{"9", "10", "19"}));
        EXPECT_EQ(column(A, 4, 7),
                  (QStringList{"tétel 4", "tétel 5", "tétel 6", "Összesen"}));
        if (c.message) {
            ASSERT_EQ(dialogs.shown().size(), 1);
            EXPECT_EQ(dialogs.last().title, "Figyelem");
            EXPECT_EQ(dialogs.last().text, "Az aktuális sor nem törölhető...");
            EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Warning);
        } else {
            EXPECT_TRUE(dialogs.shown().isEmpty());
        }
    }
    RowDeleteWarning = true;
}

TEST_F(SheetRules, ClickRuleSetsTheCommandStatesAndMovesNothing)
{
    openBook();
    struct Case
    {
        int row, col;
        bool insert, remove, others;
    };
    const QList<Case> cases = {
        {1, A, false, false, false}, {2, C, false, false, false}, {3, A, false, false, false},
        {4, B, true, true, true},    {5, D, true, true, true},    {7, A, false, false, false},
        {7, E, false, false, true},  // an input cell of a locked row
        {9, A, true, false, true},   {10, B, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        s->SetActiveCell(c.row, c.col);
        frmMain->pnlExcelClick();
        EXPECT_EQ(frmMain->btnRowInsert->isEnabled(), c.insert);
        EXPECT_EQ(frmMain->mnuInsert->isEnabled(), c.insert);
        EXPECT_EQ(frmMain->btnRowDelete->isEnabled(), c.remove);
        EXPECT_EQ(frmMain->mnuDelete->isEnabled(), c.remove);
        EXPECT_EQ(frmMain->MnuMenuEnabled, c.others);
        EXPECT_FALSE(frmMain->mnuMenu->menuAction()->isVisible());
        EXPECT_EQ(active(), std::make_pair(c.row, c.col));
    }
    // A block selected with the keyboard survives the key's release.
    s->SetSelection(4, B, 6, C);
    frmMain->pnlExcelKeyUp();
    int r1, c1, r2, c2;
    s->GetSelection(r1, c1, r2, c2);
    EXPECT_EQ(std::make_tuple(r1, c1, r2, c2), std::make_tuple(4, B, 6, C));
}

TEST_F(SheetRules, AFailureWhileUnprotectedIsShownAndProtectionComesBack)
{
    openBook();
    const QStringList before = contents();
    frmMain->SheetCommandFault = [] { throw std::runtime_error("lemez megtelt"); };

    struct Case
    {
        const char* name;
        std::function<void()> run;
    };
    const QList<Case> cases = {
        {"insert", [&] { press(frmMain->btnRowInsert, 5, B); }},
        {"delete", [&] { press(frmMain->btnRowDelete, 5, B); }},
        {"reset", [&] { frmMain->btnVisszaAllitasClick(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        c.run();
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.last().title, "Hiba");
        EXPECT_TRUE(dialogs.last().text.contains("lemez megtelt"));
        EXPECT_TRUE(s->EnableProtection());
        // The half-done command is taken back whole.
        EXPECT_EQ(contents(), before);
    }
    frmMain->SheetCommandFault = nullptr;
}

TEST_F(SheetRules, HeaderFreezeAndWidthFitFollowTheFirstTableRow)
{
    setTreeValue(folder, kBook, "PAGE_FROW", "5");
    openBook();
    frmMain->btn10->setChecked(false);
    frmMain->btn10->click();   // pressed
    EXPECT_EQ(s->FixedRow(), 1);
    EXPECT_EQ(s->FixedRows(), 4);
    frmMain->btn10->click();   // released
    EXPECT_EQ(s->FixedRows(), 0);

    // Width fit: the long heading above the first table row does not count.
    s->SetEnableProtection(false);
    s->SetCellText(2, C, QString(60, 'W'));
    s->SetEnableProtection(true);
    const int narrow = s->ColWidth(C);
    s->SetActiveCell(5, C);
    frmMain->btnAutoFit->click();
    const int fitted = s->ColWidth(C);
    EXPECT_LT(fitted, 30 * 256);
    s->SetEnableProtection(false);
    s->SetCellText(6, C, QString(40, 'W'));
    s->SetEnableProtection(true);
    frmMain->btnAutoFit->click();
    EXPECT_GT(s->ColWidth(C), fitted);
    EXPECT_GT(s->ColWidth(C), narrow);
    EXPECT_LT(s->ColWidth(C), 60 * 256);

    // A node without a first table row: pressing changes nothing.
    setTreeValue(folder, kBook, "PAGE_FROW", "0");
    click(kText);
    openTree();
    click(kBook);
    s->SetFixedRows(2);
    frmMain->btn10->setChecked(false);
    frmMain->btn10->click();
    EXPECT_EQ(s->FixedRows(), 2);
}

TEST_F(SheetRules, MaterialityResetTwiceAndItsDateCellsOpenOnFocus)
{
    openTree();
    click(kMateriality);
    ASSERT_EQ(s->Sheet(), 62);
    EXPECT_TRUE(frmMain->btnVisszaAllitas->isEnabled());
    // What the user typed, and what the reset must keep.
    s->SetEnableProtection(false);
    s->SetCellNumber(62, 9, C, 99);
    s->SetCellNumber(62, 31, D, 99);
    s->SetCellNumber(62, 40, E, 99);
    s->SetCellText(29, B, "saját");
    s->SetEnableProtection(true);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        frmMain->btnVisszaAllitas->click();
        EXPECT_TRUE(s->EnableProtection());
        EXPECT_EQ(active(), std::make_pair(40, E));
        EXPECT_EQ(s->CellFormula(9, B), "II.B1.1!C38");
        EXPECT_EQ(s->CellFormula(13, B), "II.B1.1!C39");
        EXPECT_EQ(s->CellText(29, B), "saját");
        const double c[] = {5, 0.5, 1, 2, 5}, d[] = {5, 1, 2, 5, 10};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(s->CellNumber(62, 9 + i, C), c[i]);
            EXPECT_EQ(s->CellNumber(62, 29 + i, C), c[i]);
            EXPECT_EQ(s->CellNumber(62, 9 + i, D), d[i]);
            EXPECT_EQ(s->CellNumber(62, 29 + i, D), d[i]);
        }
        for (const auto& [row, v] : {std::pair{19, 75}, std::pair{20, 25}, std::pair{39, 75},
                                     std::pair{40, 25}})
            EXPECT_EQ(s->CellNumber(62, row, E), v) << row;
        s->SetActiveCell(10, C);
        EXPECT_EQ(s->NumberFormatLocal(), "0,0");
        EXPECT_EQ(s->FormattedText(62, 10, C), "0,5");
    }

    // The date cells locked again, then the focus enters the pane.
    s->SetEnableProtection(false);
    for (int row : {5, 25}) {
        s->SetActiveCell(row, B);
        s->SetCellProtection(true, false);
    }
    s->SetActiveCell(12, D);
    s->SetEnableProtection(true);
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(s->grid(), &in);
    bool locked = true, hidden = true;
    EXPECT_EQ(active(), std::make_pair(12, D));
    EXPECT_TRUE(s->EnableProtection());
    for (int row : {5, 25}) {
        s->SetActiveCell(row, B);
        s->GetCellProtection(locked, hidden);
        EXPECT_FALSE(locked) << row;
    }
}

TEST_F(SheetRules, UndoTakesBackTheLastEditOfATextAndOfAFirstKindWorkbook)
{
    openBook();
    frmMain->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(frmMain->btnUndo->isVisible());
    EXPECT_FALSE(frmMain->btnUndo->isEnabled());
    type(4, B, "11");
    type(5, B, "22");
    EXPECT_TRUE(frmMain->btnUndo->isEnabled());
    frmMain->btnUndo->click();
    EXPECT_EQ(s->CellNumberAt(4, B), 11);
    EXPECT_EQ(s->CellNumberAt(5, B), 20);
    EXPECT_EQ(s->CellNumberAt(7, B), 61);
    EXPECT_FALSE(frmMain->btnUndo->isEnabled());
    type(6, B, "33");
    EXPECT_TRUE(frmMain->btnUndo->isEnabled());
    // A row insert is one step.
    press(frmMain->btnRowInsert, 5, B);
    frmMain->btnUndo->click();
    EXPECT_EQ(column(A, 4, 7), (QStringList{"tétel 4", "tétel 5", "tétel 6", "Összesen"}));
    EXPECT_EQ(s->CellNumberAt(6, B), 33);
    // Leaving the workbook writes the state after the undo.
    click(kText);
    EXPECT_FALSE(frmMain->btnUndo->isEnabled());
    SheetBook saved;
    short kind = SheetBook::kTypeVts;
    saved.ReadWorkbook(folder + "/I.C.vts", kind);
    EXPECT_EQ(saved.CellNumber(1, 6, B), 33);
    EXPECT_EQ(saved.CellText(7, A), "Összesen");

    // A text: the control's own undo.
    ASSERT_EQ(LoadedNodeId, kText);
    const QString original = text();
    frmMain->pnlWord->InsertText("Ellenőrizve");
    EXPECT_TRUE(frmMain->btnUndo->isEnabled());
    frmMain->btnUndo->click();
    EXPECT_EQ(text(), original);
    EXPECT_FALSE(frmMain->btnUndo->isEnabled());

    // A workbook of the second kind has no undo.
    click(kBookSecond);
    ASSERT_EQ(LoadedNodeId, kBookSecond);
    int row = 0, col = 0;
    for (int r = 1; r <= 60 && !row; ++r)
        for (int c = 1; c <= 8 && !row; ++c) {
            const Cell* cell = s->book().sheet(s->Sheet()).find(r, c);
            if (cell && !cell->locked && !cell->isFormula())
                row = r, col = c;
        }
    ASSERT_GT(row, 0);
    type(row, col, "1");
    type(row, col, "2");
    EXPECT_FALSE(frmMain->btnUndo->isEnabled());
}

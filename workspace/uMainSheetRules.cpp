// The rules the main window applies on top of the spreadsheet pane: rows added to and
// removed from the growable tables of a protected sheet, the states of those commands,
// the header freeze, the width fit, the edit counter behind the undo button, the reset
// of the materiality sheet and the unlocking of its date cells.
#include "uMain.h"
#include "ToolButtons.h"

#include "platform/sheet/CellRef.h"
#include "platform/sheet/SheetGrid.h"
#include "platform/sheet/SheetView.h"
#include "platform/shell/Dialogs.h"
#include "platform/text/TextControl.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QEvent>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

constexpr int kMaterialitySheet = 62;

// Switches a book's protection off for the life of the object: it is on again along
// every path out, an error included.
class ProtectionOff
{
public:
    explicit ProtectionOff(SheetBook& book) : m_book(book) { m_book.SetEnableProtection(false); }
    ~ProtectionOff() { m_book.SetEnableProtection(true); }
    ProtectionOff(const ProtectionOff&) = delete;
    ProtectionOff& operator=(const ProtectionOff&) = delete;

private:
    SheetBook& m_book;
};

// Whether a row of the shown sheet is locked, by the cell in its first column. Read
// from the book, so that the active cell and a selected block stay as they are.
bool RowLocked(const SheetBook& s, int row)
{
    if (row < 1 || row > CellRef::kMaxRow)
        return true;
    const Cell* c = s.book().sheet(s.Sheet()).find(row, 1);
    return !c || c->locked;
}

// 1, plus one for each unlocked row next to the row, counting a second row on a side
// only when the first one is unlocked too.
int NeighbourCount(const SheetBook& s, int row)
{
    int count = 1;
    if (!RowLocked(s, row - 1)) {
        ++count;
        if (!RowLocked(s, row - 2))
            ++count;
    }
    if (!RowLocked(s, row + 1)) {
        ++count;
        if (!RowLocked(s, row + 2))
            ++count;
    }
    return count;
}

// Every entry of a full calculation, as the table's totals need after a row changes.
void FullRecalc(SheetBook& s)
{
    s.SetMinimalRecalc(false);
    s.Recalc();
    s.SetMinimalRecalc(true);
}

// Runs the focus-entry handler of the pane.
class FocusEntry : public QObject
{
public:
    FocusEntry(QObject* parent, std::function<void()> onEnter)
        : QObject(parent), m_onEnter(std::move(onEnter))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && !m_running) {
            m_running = true;
            m_onEnter();
            m_running = false;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onEnter;
    bool m_running = false;
};

bool s_undoing = false;

// A command that failed half-way is taken back to the undo point set before it, and the
// sheet is protected again whatever the book held.
void TakeBackHalfDone(SheetBook& s)
{
    try {
        s.TransactRollback();
    } catch (...) {
    }
    s.SetEnableProtection(true);
}

} // namespace

void TfrmMain::BuildSheetRuleControls()
{
    btnRowInsert = AddToolButton(tbExcelControls, "btnRowInsert",
                                 QStringLiteral("Sor beszúrása a táblázatba"),
                                 QStringLiteral("Sor beszúrása"));
    btnRowDelete = AddToolButton(tbExcelControls, "btnRowDelete",
                                 QStringLiteral("Sor törlése a táblázatból"),
                                 QStringLiteral("Sor törlése"));
    btnAutoFit = AddToolButton(tbExcelControls, "btnAutoFit",
                               QStringLiteral("Cella méretének automatikus állítása"),
                               QStringLiteral("Oszlopszélesség"));
    btn10->setToolTip(
        QStringLiteral("A táblázat fejlécének rögzítése vagy a rögzítés felodása"));
    btnVisszaAllitas->setToolTip(QStringLiteral(
        "A táblázat adatainak, visszaállítása az alapértelmezett értékekre..."));
    btnVisszaAllitas->setEnabled(true);

    ToolButton6 = AddToolButton(tbCommon, "ToolButton6", QStringLiteral("Számológép"),
                                QStringLiteral("Számológép"));
    btnPrinterSetup = AddToolButton(tbCommon, "btnPrinterSetup",
                                    QStringLiteral("A nyomtató beállítása"),
                                    QStringLiteral("Nyomtató"));
    ToolButton52 = AddToolButton(tbCommon, "ToolButton52", QString(), QString());
    dtpAktualisDatum1 = new QDateTimeEdit(tbCommon);
    dtpAktualisDatum1->setObjectName(QStringLiteral("dtpAktualisDatum1"));
    dtpAktualisDatum1->setToolTip(QStringLiteral("Az aktuális dátum"));
    dtpAktualisDatum1->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    QAction* dateAction = tbCommon->addWidget(dtpAktualisDatum1);
    dateAction->setVisible(false);
    for (QToolButton* hidden : {ToolButton6, btnPrinterSetup, ToolButton52})
        SetToolButtonVisible(hidden, false);

    // The undo button acts on a text and on a workbook of the first kind: shown, and
    // enabled only while it has something to take back.
    btnUndo->setToolTip(QStringLiteral("Az utolsó adatmódosítás visszavonása"));
    SetToolButtonVisible(btnUndo, true);
    btnUndo->setEnabled(false);

    pmExcelTable = new QMenu(pnlExcel);
    pmExcelTable->setObjectName(QStringLiteral("pmExcelTable"));
    mnuInsert = pmExcelTable->addAction(QStringLiteral(" Új sor beszúrása"));
    mnuInsert->setObjectName(QStringLiteral("mnuInsert"));
    N1 = pmExcelTable->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    mnuDelete = pmExcelTable->addAction(QStringLiteral(" Sor törlése"));
    mnuDelete->setObjectName(QStringLiteral("mnuDelete"));
    N10 = pmExcelTable->addSeparator();
    N10->setObjectName(QStringLiteral("N10"));
    N10->setEnabled(false);
    N10->setVisible(false);
    mnuMenu = pmExcelTable->addMenu(QStringLiteral("Egyebek..."));
    mnuMenu->setObjectName(QStringLiteral("mnuMenu"));
    mnuMenu->menuAction()->setEnabled(false);
    mnuMenu->menuAction()->setVisible(false);

    connect(btnRowInsert, &QToolButton::clicked, this, &TfrmMain::btnRowInsertClick);
    connect(btnRowDelete, &QToolButton::clicked, this, &TfrmMain::btnRowDeleteClick);
    connect(btnAutoFit, &QToolButton::clicked, this, &TfrmMain::btnAutoFitClick);
    connect(btn10, &QToolButton::clicked, this, &TfrmMain::btn10Click);
    connect(btnVisszaAllitas, &QToolButton::clicked, this, &TfrmMain::btnVisszaAllitasClick);
    connect(btnPrinterSetup, &QToolButton::clicked, this, &TfrmMain::btnPrinterSetupClick);
    connect(ToolButton52, &QToolButton::clicked, this, &TfrmMain::ToolButton52Click);
    connect(ToolButton6, &QToolButton::clicked, this, &TfrmMain::ToolButton6Click);
    connect(btnUndo, &QToolButton::clicked, this, &TfrmMain::btnUndoClick);
    connect(dtpAktualisDatum1, &QDateTimeEdit::dateTimeChanged, this,
            &TfrmMain::dtpAktualisDatum1Change);
    connect(mnuInsert, &QAction::triggered, this, &TfrmMain::mnuInsertClick);
    connect(mnuDelete, &QAction::triggered, this, &TfrmMain::mnuDeleteClick);

    connect(pnlExcel, &SheetView::Click, this, [this](int, int) { pnlExcelClick(); });
    connect(pnlExcel, &SheetView::KeyUp, this, [this](int) { pnlExcelKeyUp(); });
    connect(pnlExcel, &SheetView::MouseMove, this, &TfrmMain::pnlExcelMouseMove);
    connect(pnlExcel, &SheetView::Modified, this, &TfrmMain::pnlExcelModified);
    connect(pnlExcel, &SheetView::EndEdit, this, &TfrmMain::pnlExcelEndEdit);
    connect(pnlExcel, &SheetView::SafeEndEdit, this, &TfrmMain::pnlExcelSafeEndEdit);
    connect(pnlExcel, &SheetView::BeforeReplace, this, &TfrmMain::pnlExcelBeforeReplace);
    connect(pnlExcel, &SheetView::StartEdit, this, &TfrmMain::pnlExcelStartEdit);
    pnlExcel->grid()->installEventFilter(new FocusEntry(this, [this] { pnlExcelEnter(); }));
    connect(pnlExcel, &SheetView::RClick, this, &TfrmMain::pnlExcelRClick);
    connect(mnuMenu, &QMenu::aboutToShow, this, &TfrmMain::mnuMenuClick);

    // The text pane's right click opens the stamps, rebuilt at every opening.
    QTextEdit* editor = pnlWord->editor();
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(editor, &QWidget::customContextMenuRequested, this, [this, editor](const QPoint& pos) {
        pmStampPopup();
        pmStamp->popup(editor->viewport()->mapToGlobal(pos));
    });

    // A text offers its undo while the control has a step to take back.
    connect(pnlWord, &TextControl::Change, this, [this] {
        if (s_undoing || m_paneEventsQuiet > 0 || !TextModified)
            return;
        const DossierTreeNode* rec = NodeRecord(FocusedNode());
        if (rec && rec->TYPE.trimmed() == QLatin1String("1") && LoadedNodeId == rec->ID)
            btnUndo->setEnabled(pnlWord->CanUndo());
    });
}

// ---------------------------------------------------------------- row commands

void TfrmMain::btnRowInsertClick()
{
    SheetView& s = *pnlExcel;
    int r = 0, c = 0;
    s.GetActiveCell(r, c);
    // The heading rows are no table's rows.
    if (r < 3)
        return;
    s.SetSheet(s.Sheet());
    const bool locked = RowLocked(s, r);
    s.SetActiveCell(r, c);
    s.setFocus();
    if (locked)
        return;
    if (s.LastRow() >= CellRef::kMaxRow) {
        Dialogs::warning(QStringLiteral("A munkalap utolsó sora foglalt, új sor nem szúrható "
                                        "be."),
                         this);
        return;
    }
    // The row command is one step of the undo.
    s.TransactStart();
    try {
        ProtectionOff off(s);
        s.InsertRange(r, c, r, c, SheetBook::kInsertRows + SheetBook::kFixupGrowStart);
        if (SheetCommandFault)
            SheetCommandFault();
        const int lastCol = s.LastCol();
        s.CopyCells(s.Sheet(), r, 1, r, lastCol, s.BookHandle(), s.Sheet(), r + 1, 1, r + 1,
                    lastCol);
        for (int i = 1; i <= lastCol; ++i) {
            if (s.CellType(r, i) == 1)
                s.SetCellNumber(s.Sheet(), r, i, 0);
            if (s.CellType(r, i) == 2)
                s.SetCellText(r, i, QString());
        }
        FullRecalc(s);
    } catch (const std::exception& e) {
        TakeBackHalfDone(s);
        Dialogs::error(QStringLiteral("A sor beszúrása nem sikerült:\r\n\r\n") +
                           QString::fromUtf8(e.what()),
                       this);
    }
    s.SetActiveCell(r, 1);
    s.ShowActiveCell();
    s.setFocus();
    pnlExcelClick();
}

void TfrmMain::btnRowDeleteClick()
{
    SheetView& s = *pnlExcel;
    int r = 0, c = 0;
    s.GetActiveCell(r, c);
    if (r < 3)
        return;
    if (RowLocked(s, r)) {
        s.SetActiveCell(r, 1);
        s.ShowActiveCell();
        s.setFocus();
        return;
    }
    if (NeighbourCount(s, r) < 3) {
        s.SetActiveCell(r, c);
        if (RowDeleteWarning)
            Dialogs::message(QStringLiteral("Figyelem"),
                             QStringLiteral("Az aktuális sor nem törölhető..."),
                             Dialogs::Icon::Warning, QMessageBox::Ok, QMessageBox::NoButton,
                             this);
        s.ShowActiveCell();
        s.setFocus();
        return;
    }
    s.TransactStart();
    try {
        ProtectionOff off(s);
        s.DeleteRange(r, 1, r, s.LastCol(), SheetBook::kDeleteShiftUp);
        if (SheetCommandFault)
            SheetCommandFault();
        FullRecalc(s);
    } catch (const std::exception& e) {
        TakeBackHalfDone(s);
        Dialogs::error(QStringLiteral("A sor törlése nem sikerült:\r\n\r\n") +
                           QString::fromUtf8(e.what()),
                       this);
    }
    // The last row of a table was deleted when a locked row moved up into its place.
    s.SetActiveCell(RowLocked(s, r) ? r - 1 : r, 1);
    pnlExcelClick();
    s.ShowActiveCell();
    s.setFocus();
}

// ---------------------------------------------------------------- command states

void TfrmMain::pnlExcelClick()
{
    SheetView& s = *pnlExcel;
    MnuMenuEnabled = false;
    mnuMenu->menuAction()->setEnabled(false);
    int r = 0, c = 0;
    s.GetActiveCell(r, c);
    auto setInsert = [this](bool on) {
        btnRowInsert->setEnabled(on);
        mnuInsert->setEnabled(on);
    };
    auto setDelete = [this](bool on) {
        btnRowDelete->setEnabled(on);
        mnuDelete->setEnabled(on);
    };
    if (r < 3) {
        setInsert(false);
        setDelete(false);
        return;
    }
    const bool rowLocked = RowLocked(s, r);
    const Cell* cell = s.book().sheet(s.Sheet()).find(r, c);
    MnuMenuEnabled = cell && !cell->locked;
    mnuMenu->menuAction()->setEnabled(MnuMenuEnabled);
    setDelete(!rowLocked && NeighbourCount(s, r) >= 3);
    setInsert(!rowLocked);
}

void TfrmMain::pnlExcelKeyUp()
{
    pnlExcelClick();
}

void TfrmMain::pnlExcelMouseMove(int x, int y)
{
    LastMouseX = x;
    LastMouseY = y;
}

// ---------------------------------------------------------------- the edit counter

namespace {
// Only a workbook of the first kind is taken back by the undo button.
bool UndoableWorkbook(const DossierTreeNode* rec)
{
    return rec && rec->TYPE.trimmed() == QLatin1String("5");
}
} // namespace

void TfrmMain::pnlExcelBeforeReplace()
{
    // The undo point goes before the change: rolling back to it takes this edit back.
    pnlExcel->TransactStart();
    ++SheetEditCount;
    if (SheetEditCount > 1 && UndoableWorkbook(NodeRecord(FocusedNode())))
        btnUndo->setEnabled(true);
}

void TfrmMain::pnlExcelModified()
{
    ++SheetEditCount;
    if (SheetEditCount > 1 && UndoableWorkbook(NodeRecord(FocusedNode())))
        btnUndo->setEnabled(true);
}

void TfrmMain::pnlExcelEndEdit()
{
    pnlExcelModified();
}

void TfrmMain::pnlExcelSafeEndEdit()
{
    pnlExcelModified();
}

void TfrmMain::btnUndoClick()
{
    const DossierTreeNode* rec = NodeRecord(FocusedNode());
    if (!rec || rec->ID != LoadedNodeId)
        return;
    const QString type = rec->TYPE.trimmed();
    if (type == QLatin1String("1")) {
        s_undoing = true;
        pnlWord->Undo();
        s_undoing = false;
        btnUndo->setEnabled(false);
    } else if (type == QLatin1String("5")) {
        if (SheetEditCount > 1 && pnlExcel->TransactRollback()) {
            --SheetEditCount;
            // The book changed back: it is written when its node is left.
            SheetModified = true;
            m_pane.unsaved = m_pane.writable;
            pnlExcelClick();
        }
        btnUndo->setEnabled(false);
    }
}

// ---------------------------------------------------------------- view commands

void TfrmMain::btn10Click()
{
    const DossierTreeNode* rec = NodeRecord(FocusedNode());
    const int pageFrow = rec ? rec->PAGE_FROW : 0;
    if (btn10->isChecked()) {
        if (pageFrow > 0) {
            pnlExcel->SetFixedRow(1);
            pnlExcel->SetFixedRows(pageFrow - 1);
        }
    } else {
        pnlExcel->SetFixedRows(0);
    }
}

void TfrmMain::btnAutoFitClick()
{
    const DossierTreeNode* rec = NodeRecord(FocusedNode());
    int r = 0, c = 0;
    pnlExcel->GetActiveCell(r, c);
    const int from = std::max(1, rec ? rec->PAGE_FROW : 1);
    const int to = std::max(from, pnlExcel->LastRow());
    pnlExcel->SetColWidthAuto(from, c, to, c, true);
    // A wider column is kept with the workbook.
    pnlExcelEndRecalc();
}

void TfrmMain::btnPrinterSetupClick()
{
    const DossierTreeNode* rec = NodeRecord(FocusedNode());
    if (!rec)
        return;
    const QString type = rec->TYPE.trimmed();
    if (type == QLatin1String("1") || type == QLatin1String("8")) {
        QPrinter printer;
        QPageSetupDialog PrinterSetupDialog1(&printer, this);
        PrinterSetupDialog1.setObjectName(QStringLiteral("PrinterSetupDialog1"));
        Dialogs::modal(&PrinterSetupDialog1);
    } else if (type == QLatin1String("5") || type == QLatin1String("9")) {
        pnlExcel->WorkbookPrintSetup();
    }
}

void TfrmMain::dtpAktualisDatum1Change()
{
    CurrentDate = dtpAktualisDatum->dateTime();
}

// ---------------------------------------------------------------- the materiality sheet

void TfrmMain::btnVisszaAllitasClick()
{
    SheetView& s = *pnlExcel;
    constexpr int B = 2, C = 3, D = 4, E = 5;
    // Our book refuses code writes into locked cells under protection, as it refuses
    // typing; the reset writes the template's own cells, so it lifts the protection
    // for its steps.
    s.TransactStart();
    try {
        ProtectionOff off(s);
        auto format = [&](int row, int col) {
            s.SetActiveCell(row, col);
            s.SetNumberFormatLocal(QStringLiteral("0,0"));
        };
        for (int row : {9, 10, 11, 12, 13, 29, 30, 31, 32, 33})
            for (int col : {C, D})
                format(row, col);
        const QStringList formulas = {
            QStringLiteral("II.B1.1!C38"), QStringLiteral("II.B1.1!C27"),
            QStringLiteral("II.B1.1!C16"), QStringLiteral("II.B1.1!C18"),
            QStringLiteral("II.B1.1!C39")};
        for (int i = 0; i < formulas.size(); ++i)
            s.SetCellFormula(9 + i, B, formulas[i]);
        if (SheetCommandFault)
            SheetCommandFault();
        for (int row : {19, 20, 39, 40})
            format(row, E);
        const int sheet = s.Sheet();
        for (const auto& [row, value] : {std::pair{19, 75.0}, std::pair{20, 25.0},
                                         std::pair{39, 75.0}, std::pair{40, 25.0}})
            s.SetCellNumber(sheet, row, E, value);
        const double cValues[] = {5, 0.5, 1, 2, 5};
        const double dValues[] = {5, 1, 2, 5, 10};
        for (int first : {9, 29}) {
            for (int i = 0; i < 5; ++i)
                s.SetCellNumber(sheet, first + i, C, cValues[i]);
            for (int i = 0; i < 5; ++i)
                s.SetCellNumber(sheet, first + i, D, dValues[i]);
        }
    } catch (const std::exception& e) {
        TakeBackHalfDone(s);
        Dialogs::error(QStringLiteral("Az alapértelmezett értékek visszaállítása nem "
                                      "sikerült:\r\n\r\n") +
                           QString::fromUtf8(e.what()),
                       this);
    }
    s.SetActiveCell(40, E);
}

namespace {
void UnlockMaterialityDates(SheetView& s)
{
    if (s.NumSheets() < kMaterialitySheet)
        return;
    s.SetSheet(kMaterialitySheet);
    ProtectionOff off(s);
    int row = 0, col = 0;
    s.GetActiveCell(row, col);
    for (int r : {5, 25}) {
        s.SetActiveCell(r, 2);
        s.SetCellProtection(false, false);
    }
    s.SetActiveCell(row, col);
}
} // namespace

void TfrmMain::pnlExcelEnter()
{
    const DossierTreeNode* rec = NodeRecord(FocusedNode());
    if (!rec || rec->SHEET != kMaterialitySheet)
        return;
    const QString type = rec->TYPE.trimmed();
    if (type != QLatin1String("5") && type != QLatin1String("6") && type != QLatin1String("9"))
        return;
    UnlockMaterialityDates(*pnlExcel);
}

void TfrmMain::ToolButton52Click()
{
    UnlockMaterialityDates(*pnlExcel);
}

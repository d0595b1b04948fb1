/*
 * Shows one sheet of the book with a cell name, an edit bar, a grid and tabs, and turns typing
 * into cell entries. An entry can be open in the grid's editor or in the bar, and m_barEdited
 * marks the second case. Bar entries pass through commitEntry, which checks protection, stores the
 * text and emits the edit signals. Moving the active cell or the selection first closes an open
 * entry through EndCellEditing. Changes flow back to the screen through refreshView, whose
 * m_refreshing flag keeps the tab bar's own signals from being taken for a user's choice.
 */
#include "platform/sheet/SheetView.h"

#include "platform/sheet/SheetError.h"
#include "platform/sheet/SheetGrid.h"
#include "platform/shell/Dialogs.h"
#include "platform/shell/Printers.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTabBar>
#include <QVBoxLayout>

SheetView::SheetView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(2, 2, 2, 2);
    m_cellName = new QLabel(this);
    m_cellName->setObjectName(QStringLiteral("cellName"));
    m_cellName->setMinimumWidth(60);
    m_editBar = new QLineEdit(this);
    m_editBar->setObjectName(QStringLiteral("editBar"));
    bar->addWidget(m_cellName);
    bar->addWidget(m_editBar, 1);
    layout->addLayout(bar);
    m_grid = new SheetGrid(this);
    layout->addWidget(m_grid, 1);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("sheetTabs"));
    m_tabs->setShape(QTabBar::RoundedSouth);
    layout->addWidget(m_tabs);
    setFocusProxy(m_grid);

    // textEdited comes only from the user's typing, not from setText, so syncEditBar can fill the
    // bar without opening an edit.
    connect(m_editBar, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_grid->isEditing()) {
            m_grid->setEditorText(text);
            return;
        }
        // Only the first change opens the edit and emits StartEdit. On a locked cell the bar is
        // put back to the cell's text and no edit begins.
        if (!m_barEdited) {
            if (!mayEdit()) {
                syncEditBar();
                return;
            }
            m_barEdited = true;
            emit StartEdit();
        }
    });
    connect(m_editBar, &QLineEdit::returnPressed, this, [this] {
        if (m_grid->isEditing()) {
            m_grid->setEditorText(m_editBar->text());
            m_grid->commitEditing();
            return;
        }
        // A refused or invalid entry leaves m_barEdited set and the focus in the bar, so the user
        // can correct the text.
        if (m_barEdited && commitEntry(m_editBar->text())) {
            m_barEdited = false;
            m_grid->setFocus();
        }
    });
    m_editBar->installEventFilter(this);
    // Tabs count from 0 and sheets from 1. The index is -1 when the last tab is removed, which is
    // no sheet to show.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_refreshing && index >= 0)
            SetSheet(index + 1);
    });
    refreshView();
}

SheetView::~SheetView() = default;

// Escape in the edit bar drops what was typed there, as it does in the cell.
bool SheetView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editBar && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (m_grid->isEditing()) {
            m_grid->cancelEditing();
        } else if (m_barEdited) {
            m_barEdited = false;
            syncEditBar();
            m_grid->setFocus();
        }
        // Escape is consumed even when no edit is open, so it does not travel on to the line edit
        // or a surrounding dialog.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// A cell that is not stored counts as locked, so under protection an empty position is refused
// unless a cell with locked off exists there.
bool SheetView::mayEdit()
{
    if (!EnableProtection())
        return true;
    const Cell* cell = book().sheet(Sheet()).find(Row(), Col());
    if (cell && !cell->locked)
        return true;
    if (ShowLockedCellsError())
        Dialogs::warning(QStringLiteral("A cella zárolt, nem módosítható."), this);
    return false;
}

bool SheetView::commitEntry(const QString& text)
{
    if (!mayEdit())
        return false;
    emit BeforeReplace();
    try {
        SetText(text);
    } catch (const SheetError& e) {
        Dialogs::error(e.message(), this);
        return false;
    }
    // Cleared before the signals, so a handler that asks isEditing no longer finds the bar's edit
    // open.
    m_barEdited = false;
    emit EndEdit();
    emit SafeEndEdit();
    emit Modified();
    return true;
}

// Afterwards no edit is open: an entry that cannot be taken (a bad formula, told to the
// user) is dropped, so that it never lands later in whatever cell is active by then.
void SheetView::EndCellEditing()
{
    if (m_grid->isEditing()) {
        // A failed commit would leave the grid's editor open, hence the cancel.
        if (!m_grid->commitEditing())
            m_grid->cancelEditing();
    } else if (m_barEdited) {
        commitEntry(m_editBar->text());
        // Cleared whatever commitEntry returned: syncEditBar leaves the bar alone while the flag
        // is set and could not put the cell's own text back.
        m_barEdited = false;
        syncEditBar();
    }
}

void SheetView::SetActiveCell(int row, int col)
{
    EndCellEditing(); // the typed entry belongs to the cell it was typed into
    SheetBook::SetActiveCell(row, col);
}

void SheetView::SetSelection(int row1, int col1, int row2, int col2)
{
    EndCellEditing();
    SheetBook::SetSelection(row1, col1, row2, col2);
}

void SheetView::ShowActiveCell()
{
    m_grid->syncScrollBars();
    m_grid->ensureVisible(Row(), Col());
}

void SheetView::SetShowEditBar(bool on)
{
    SheetBook::SetShowEditBar(on);
    m_editBar->setVisible(on);
    m_cellName->setVisible(on);
}

void SheetView::SetShowTabs(int mode)
{
    SheetBook::SetShowTabs(mode);
    m_tabs->setVisible(mode != 0);
}

void SheetView::SetViewScale(int percent)
{
    SheetBook::SetViewScale(percent);
}

void SheetView::SetAllowResize(bool on)
{
    SheetBook::SetAllowResize(on);
}

void SheetView::WorkbookRefresh()
{
    refreshView();
    // Paints at once, where the update in refreshView only queues a paint for the event loop.
    m_grid->viewport()->repaint();
}

// The grid answers in viewport coordinates, so the corner is mapped to this widget; an invalid
// rectangle becomes an empty one.
QRect SheetView::cellRect(int row, int col) const
{
    const QRect r = m_grid->cellRect(row, col);
    if (!r.isValid())
        return {};
    return QRect(m_grid->viewport()->mapTo(this, r.topLeft()), r.size());
}

QPoint SheetView::cellAt(const QPoint& pos) const
{
    return m_grid->cellAt(m_grid->viewport()->mapFrom(this, pos));
}

bool SheetView::isEditing() const
{
    return m_grid->isEditing() || m_barEdited;
}

void SheetView::onEndRecalc()
{
    emit EndRecalc();
}

void SheetView::syncEditBar()
{
    // The name follows the active cell even during an edit, while the text below is left alone so
    // that typing is not overwritten.
    m_cellName->setText(CellRef::a1(Row(), Col()));
    if (m_grid->isEditing() || m_barEdited)
        return;
    const Cell* cell = book().sheet(Sheet()).find(Row(), Col());
    const bool concealed = EnableProtection() && cell && cell->hidden;
    m_editBar->setText(concealed ? QString() : Text());
}

void SheetView::syncTabs()
{
    const int n = NumSheets();
    // The tabs are rebuilt only when their count or a name differs; a plain change of sheet just
    // moves the current index.
    bool same = m_tabs->count() == n;
    for (int i = 0; same && i < n; ++i)
        same = m_tabs->tabText(i) == SheetName(i + 1);
    if (!same) {
        while (m_tabs->count() > 0)
            m_tabs->removeTab(0);
        for (int i = 1; i <= n; ++i)
            m_tabs->addTab(SheetName(i));
    }
    m_tabs->setCurrentIndex(Sheet() - 1);
    m_tabs->setVisible(ShowTabs() != 0);
}

void SheetView::refreshView()
{
    // Does nothing until the constructor has made the grid, and nothing when a step below leads
    // back here.
    if (m_refreshing || !m_grid)
        return;
    m_refreshing = true;
    syncTabs();
    syncEditBar();
    m_grid->syncScrollBars();
    m_grid->viewport()->update();
    m_refreshing = false;
}

void SheetView::WorkbookPrintSetup()
{
    QPrinter printer(QPrinter::HighResolution);
    // The printer object only carries the orientation into the dialog and back; other choices made
    // there are not kept, and Cancel changes nothing.
    printer.setPageOrientation(PrintLandscape() ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPageSetupDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("WorkbookPrintSetup"));
    if (Dialogs::modal(&dialog) == QDialog::Accepted)
        SetPrintLandscape(printer.pageLayout().orientation() == QPageLayout::Landscape);
}

void SheetView::WorkbookPrintPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("WorkbookPrintPreview"));
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintTo(*p); });
    Printers::fitPreview(dialog);
    Dialogs::modal(&dialog);
}

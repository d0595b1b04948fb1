#pragma once
#include "platform/sheet/SheetBook.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPrinter;
class QTabBar;
class SheetGrid;

// The spreadsheet control on screen: an edit bar, the grid of the shown sheet and
// optional sheet tabs, over the SheetBook it is. The signals carry the control's
// events under their names; the book's calls work the same with or without a screen.
class SheetView : public QWidget, public SheetBook
{
    Q_OBJECT
public:
    explicit SheetView(QWidget* parent = nullptr);
    ~SheetView() override;

    // ---- SheetBook hooks and view properties
    void EndCellEditing() override;
    void SetActiveCell(int row, int col) override;
    void SetSelection(int row1, int col1, int row2, int col2) override;
    void ShowActiveCell() override;
    void SetShowEditBar(bool on) override;
    void SetShowTabs(int mode) override;
    void SetViewScale(int percent) override;
    void SetAllowResize(bool on) override;
    void WorkbookRefresh() override;

    // The control's own print set-up dialog (orientation of the shown sheet) and
    // preview; both run through the Dialogs seam.
    void WorkbookPrintSetup();
    void WorkbookPrintPreview();

    // For tests and callers placing popups: a cell's rectangle in this widget's
    // coordinates (empty when not on screen), and the cell at a point (0, 0 if none).
    QRect cellRect(int row, int col) const;
    QPoint cellAt(const QPoint& pos) const;
    bool isEditing() const;
    QLineEdit* editBar() const { return m_editBar; }
    SheetGrid* grid() const { return m_grid; }

signals:
    void EndRecalc();
    void Modified();
    void StartEdit();
    void EndEdit();
    void SafeEndEdit();
    void BeforeReplace();
    void Click(int row, int col);
    void RClick(int row, int col);
    void DblClick(int row, int col);
    void KeyUp(int key);
    void MouseMove(int x, int y);
    void SelChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void onEndRecalc() override;
    void refreshView() override;

private:
    friend class SheetGrid;
    QLabel* m_cellName = nullptr;
    QLineEdit* m_editBar = nullptr;
    SheetGrid* m_grid = nullptr;
    QTabBar* m_tabs = nullptr;
    bool m_refreshing = false;
    bool m_barEdited = false;

    // Enters text into the active cell as typed; false when refused or invalid.
    bool commitEntry(const QString& text);
    // Whether the active cell may be edited; tells the user when it may not.
    bool mayEdit();
    void syncTabs();
    void syncEditBar();
};

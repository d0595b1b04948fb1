#pragma once
#include <QAbstractScrollArea>

class QLineEdit;
class SheetView;

// The painted grid of SheetView: headers, frozen rows, cells, selection and the
// in-cell editor. It paints only what is on screen, so large sheets stay quick.
class SheetGrid : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit SheetGrid(SheetView* view);

    void syncScrollBars();
    void ensureVisible(int row, int col);
    QRect cellRect(int row, int col) const;   // in viewport coordinates
    QPoint cellAt(const QPoint& pos) const;   // (row, col); 0 where none
    void startEditing(const QString& initial, bool replace);
    bool commitEditing();                     // false when the entry was refused
    void cancelEditing();
    bool isEditing() const;
    QString editorText() const;
    void setEditorText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SheetView* m_view;
    QLineEdit* m_editor;
    int m_anchorRow = 1, m_anchorCol = 1; // selection anchor while extending
    bool m_dragging = false;
    bool m_forwardingKey = false;          // a key is being handed to the editor
    int m_resizeCol = 0;                   // column whose border is dragged
    int m_resizeStartX = 0;
    double m_resizeStartWidth = 0;
    // The used block of the shown sheet, measured again only when the book changed.
    struct Extent
    {
        const void* book = nullptr;
        int sheet = 0;
        quint64 revision = 0;
        int lastRow = 0, lastCol = 0;
    };
    mutable Extent m_extent;
    const Extent& extent() const;

    double zoom() const;
    int headerWidth() const;
    int headerHeight() const;
    int colWidth(int col) const;
    int rowHeight(int row) const;
    int frozenFirst() const;
    int frozenLast() const;   // < frozenFirst when nothing is frozen
    int firstScrollRow() const;
    int topRow() const;
    int leftCol() const;
    int visibleRows() const;
    void moveActive(int dRow, int dCol, bool extend);
    void placeEditor();
    int columnBorderAt(const QPoint& pos) const;
};

#pragma once
// A tree view that prints its items as an indented list with connector lines, expand boxes,
// value columns, a heading and numbered pages. The page is first laid out as a list of
// drawing operations in the device's units, then played onto the device, so the layout
// can be checked without a printer and the same layout serves any tree widget.
#include <QDate>
#include <QList>
#include <QString>
#include <QTreeWidget>
#include <functional>

// One drawing operation of a printed tree. Text stands with its top-left corner at
// (x1, y1); lines and rectangles run from (x1, y1) to (x2, y2).
struct TreeDrawOp
{
    enum Kind { Text, Line, Rect, NewPage } kind = Text;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    QString text;
    int fontSize = 0;
    bool operator==(const TreeDrawOp&) const = default;
};

// One value column: left-aligned at x, or right-aligned to it.
struct TreeColumnPos
{
    bool alignLeft = true;
    int x = 0;
};

// Parses a column placement: groups of six characters, an alignment letter ("L": left),
// four digits of x and a separator (the last group may leave it off). Throws
// std::invalid_argument with a Hungarian message naming the value when it is malformed.
QList<TreeColumnPos> ParseColumnsPos(const QString& columnsPos);

// Fields each ended by "|"; a field without its "|" is empty, and so is every later one.
QString TreeField(const QString& fields, int index);

struct TreePrintJob
{
    int mode = 1;              // 1 every item, 2 down to levelLimit, 3 the visible items
    int levelLimit = 10000;
    QString title;
    QList<TreeColumnPos> columns;
    QString headerCaption;
    int pageWidth = 0;         // device units
    int pageHeight = 0;
    int defaultFontSize = 10;  // the device's font size before the first row
    QDate date;
    // Width of a text at a font size, in device units.
    std::function<int(const QString& text, int fontSize)> textWidth;
    // An item's caption and its value fields ("a|b|"); the defaults read column 0 and
    // TKTreeView::ValuesRole.
    std::function<QString(const QTreeWidgetItem*)> itemText;
    std::function<QString(const QTreeWidgetItem*)> itemValues;
};

// Lays a tree out page by page.
QList<TreeDrawOp> LayoutTreePrint(const QTreeWidget& tree, const TreePrintJob& job);
// Draws the operations on a device in one job; false when the device cannot be painted.
bool PlayTreeDrawOps(const QList<TreeDrawOp>& ops, class QPagedPaintDevice& device);
// Fills the job's page size, font size and text measure from a device.
void MeasureOnDevice(TreePrintJob& job, class QPagedPaintDevice& device);

class TKTreeView : public QTreeWidget
{
    Q_OBJECT
public:
    // The item role that holds an item's value fields.
    static constexpr int ValuesRole = Qt::UserRole + 40;

    explicit TKTreeView(QWidget* parent = nullptr);

    QString PrintTitle;
    QString ColumnsPos;
    QString HeaderCaption;

    // Print on the program's printer: every item, the items down to a level (a negative
    // one counts as 0), the visible items. False with the reason in LastPrintError.
    bool Print();
    bool PrintLevel(int level);
    bool PrintVisible();
    bool PrintTree(int mode, int levelLimit, bool visibleOnly);
    // The layout PrintTree would draw on a device of this size (throws on a malformed
    // ColumnsPos).
    QList<TreeDrawOp> PrintLayout(int mode, int levelLimit, int pageWidth, int pageHeight,
                                  const std::function<int(const QString&, int)>& textWidth) const;
    QString LastPrintError;
};

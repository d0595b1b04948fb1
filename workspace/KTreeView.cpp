/*
 * Prints a tree widget in two stages: a layout turns the items into a flat list of drawing
 * operations, and a player then paints that list on a paged device. A walker decides which items
 * count and in what order, and the layout asks it for siblings and children to choose the
 * connector lines. The job must carry its columns, page size and text measure before the layout
 * starts, so PrintTree parses the placement, gets a device and measures on it, then lays out and
 * plays.
 */
#include "workspace/KTreeView.h"

#include "core/Formats.h"
#include "platform/shell/Printers.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <stdexcept>

namespace {

// Positions in device units. The connector and box offsets further down, such as y + 64 for the
// foot of a row, are plain numbers that fit a row of 64, so changing the row height here alone
// would break the lines between rows.
constexpr int kHeadingY = 128;
constexpr int kRuleY = 184;
constexpr int kFirstRowY = 196;
constexpr int kRowHeight = 64;
constexpr int kIndent = 80;

// Steps through the tree, leaving out hidden items when visibleOnly is set. Siblings are judged
// after that filter, so an item whose later siblings are all hidden counts as the last one and
// gets the closing connector.
struct Walker
{
    const QTreeWidget& tree;
    bool visibleOnly;

    bool shown(const QTreeWidgetItem* item) const { return !visibleOnly || !item->isHidden(); }

    QList<QTreeWidgetItem*> siblings(const QTreeWidgetItem* item) const
    {
        QList<QTreeWidgetItem*> out;
        if (QTreeWidgetItem* parent = item->parent()) {
            for (int i = 0; i < parent->childCount(); ++i)
                if (shown(parent->child(i)))
                    out << parent->child(i);
        } else {
            for (int i = 0; i < tree.topLevelItemCount(); ++i)
                if (shown(tree.topLevelItem(i)))
                    out << tree.topLevelItem(i);
        }
        return out;
    }
    QTreeWidgetItem* previousSibling(const QTreeWidgetItem* item) const
    {
        const auto list = siblings(item);
        const int i = list.indexOf(const_cast<QTreeWidgetItem*>(item));
        return i > 0 ? list[i - 1] : nullptr;
    }
    QTreeWidgetItem* nextSibling(const QTreeWidgetItem* item) const
    {
        const auto list = siblings(item);
        const int i = list.indexOf(const_cast<QTreeWidgetItem*>(item));
        return i >= 0 && i + 1 < list.size() ? list[i + 1] : nullptr;
    }
    QTreeWidgetItem* firstChild(const QTreeWidgetItem* item) const
    {
        for (int i = 0; i < item->childCount(); ++i)
            if (shown(item->child(i)))
                return item->child(i);
        return nullptr;
    }
    bool hasChildren(const QTreeWidgetItem* item) const { return firstChild(item) != nullptr; }
    QTreeWidgetItem* first() const
    {
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            if (shown(tree.topLevelItem(i)))
                return tree.topLevelItem(i);
        return nullptr;
    }
    // The next item in tree order; for the visible items, collapsed items' children are
    // passed over.
    QTreeWidgetItem* next(QTreeWidgetItem* item) const
    {
        // Without visibleOnly the walk enters collapsed items too, which is how modes 1 and 2
        // reach children the widget doesn't show.
        if (!visibleOnly || item->isExpanded())
            if (QTreeWidgetItem* child = firstChild(item))
                return child;
        // With no child to enter, climbs until an ancestor has a next sibling. For A with child
        // A1, then B: A1 has no sibling, its parent A has B, so B follows A1.
        for (QTreeWidgetItem* i = item; i; i = i->parent())
            if (QTreeWidgetItem* sib = nextSibling(i))
                return sib;
        return nullptr;
    }
};

int depthOf(const QTreeWidgetItem* item)
{
    int d = 0;
    for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent())
        ++d;
    return d;
}

// Holds the job by reference, so the job must outlive the object. A second run() would append to
// the first one's operations, as m_ops isn't cleared.
class Layout
{
public:
    Layout(const QTreeWidget& tree, const TreePrintJob& job)
        : m_job(job), m_walk{tree, job.mode == 3}
    {
    }

    QList<TreeDrawOp> run()
    {
        const int limit = m_job.mode == 2 ? std::max(0, m_job.levelLimit)
                                          : (m_job.mode == 1 || m_job.mode == 3 ? 10000 : m_job.levelLimit);
        m_fontSize = m_job.defaultFontSize;
        int page = 1;
        header(page);
        QTreeWidgetItem* item = m_walk.first();
        QTreeWidgetItem* const firstItem = item;
        int y = kFirstRowY;
        while (item) {
            // The walk itself knows no limit, so items that lie too deep are passed over here one
            // by one.
            while (item && depthOf(item) > limit)
                item = m_walk.next(item);
            if (!item)
                break;
            const int d = depthOf(item);
            if (y == kFirstRowY && item != firstItem) {
                // The first row of a later page tells where it stands in the tree.
                QList<const QTreeWidgetItem*> path;
                // The path ends with the item itself, so its caption stands in the small path
                // lines and again as a full row beneath. An item at depth 2 takes path lines at
                // 196, 260 and 324, and its own row stands at 388.
                for (const QTreeWidgetItem* p = item; p; p = p->parent())
                    path.prepend(p);
                for (int k = 1; k <= path.size(); ++k) {
                    text(40 + kIndent * (k - 1), y, itemText(path[k - 1]), 6);
                    y += kRowHeight;
                }
            }
            int next = y + kRowHeight;
            // Guide lines of the ancestors that go on below this row.
            QList<const QTreeWidgetItem*> ancestors;
            for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent())
                ancestors.prepend(p);
            for (int k = 0; k < ancestors.size(); ++k)
                if (m_walk.nextSibling(ancestors[k]))
                    line(40 + kIndent * k, y, 40 + kIndent * k, next);
            connector(item, d, y, limit);
            m_fontSize = 8;
            const int f = 40 + kIndent * d;
            text(f + 48, y, itemText(item), 8);
            const QString values = m_job.itemValues ? m_job.itemValues(item)
                                                    : item->data(0, TKTreeView::ValuesRole).toString();
            for (int i = 0; i < m_job.columns.size(); ++i)
                columnText(m_job.columns[i], y, TreeField(values, i), 8);
            // Rows never run past the page, also when a long path has pushed them low.
            if (next / kRowHeight >= m_job.pageHeight / kRowHeight) {
                // Both sides are compared in whole rows: a page height of 1000 gives 1000 / 64 =
                // 15, and after the first page's twelfth row next is 196 + 12 * 64 = 964, also 15,
                // so the page ends there.
                m_ops << TreeDrawOp{TreeDrawOp::NewPage};
                header(++page);
                next = kFirstRowY;
            }
            item = m_walk.next(item);
            y = next;
        }
        return m_ops;
    }

private:
    QString itemText(const QTreeWidgetItem* item) const
    {
        return m_job.itemText ? m_job.itemText(item) : item->text(0);
    }
    int width(const QString& s, int size) const
    {
        return m_job.textWidth ? m_job.textWidth(s, size) : 0;
    }
    void text(int x, int y, const QString& s, int size)
    {
        if (!s.isEmpty())
            m_ops << TreeDrawOp{TreeDrawOp::Text, x, y, 0, 0, s, size};
    }
    void line(int x1, int y1, int x2, int y2)
    {
        m_ops << TreeDrawOp{TreeDrawOp::Line, x1, y1, x2, y2};
    }
    void columnText(const TreeColumnPos& c, int y, const QString& s, int size)
    {
        // Right-aligned text starts its own width to the left of x: at x 1200 a text 90 wide
        // starts at 1110. Without a text measure the width is 0 and it starts at x.
        text(c.alignLeft ? c.x : c.x - width(s, size), y, s, size);
    }
    void header(int page)
    {
        const int size = page == 1 ? m_job.defaultFontSize : 8;
        text(0, 0, Formats::dateToText(m_job.date), size);
        const QString title = m_job.title.trimmed();
        text((m_job.pageWidth - width(title, 10)) / 2, 0, title, 10);
        const QString label = QStringLiteral("%1. oldal").arg(page);
        text(m_job.pageWidth - width(label, size), 0, label, size);
        text(20, kHeadingY, TreeField(m_job.headerCaption, 0), size);
        // Caption field 0 heads the tree itself, so column i takes field i + 1, while a row's
        // values start at field 0.
        for (int i = 0; i < m_job.columns.size(); ++i)
            columnText(m_job.columns[i], kHeadingY, TreeField(m_job.headerCaption, i + 1), size);
        line(0, kRuleY, m_job.pageWidth, kRuleY);
    }
    void box(int f, int y, bool plus)
    {
        m_ops << TreeDrawOp{TreeDrawOp::Rect, f - 20, y + 8, f + 20, y + 48};
        line(f - 12, y + 28, f + 12, y + 28);
        if (plus)
            line(f, y + 16, f, y + 40);
    }
    // Draws the trunk at f and the arm to g, short of the caption at f + 48: at depth 1 these are
    // 120, 160 and 168. The trunk runs on to y + 64 only when a sibling follows, and meets the
    // next row there. For an item with children it leaves y + 8 to y + 48 open for the box.
    void connector(const QTreeWidgetItem* item, int d, int y, int limit)
    {
        const int f = 40 + kIndent * d;
        const int g = f + 40;
        const bool previous = m_walk.previousSibling(item) != nullptr;
        const bool nextSib = m_walk.nextSibling(item) != nullptr;
        const bool parent = item->parent() != nullptr;
        if (m_walk.hasChildren(item)) {
            // Mode 1 prints the children of every item and mode 2 those of items above the limit,
            // so such items get a minus even when the widget has them collapsed.
            const bool open = item->isExpanded() || m_job.mode == 1 ||
                              (m_job.mode == 2 && d < limit);
            box(f, y, !open);
            if (nextSib) {
                if (previous || parent)
                    line(f, y - 8, f, y + 8);
                line(f, y + 48, f, y + 64);
            } else {
                line(f, y - 8, f, y + 8);
            }
            line(f + 20, y + 28, g, y + 28);
            return;
        }
        if (!previous && !nextSib) {
            line(f, y - 12, f, y + 24);
            line(f, y + 24, g, y + 24);
        } else if (!previous) {
            // A first top-level item has nothing above it, so its trunk begins at y + 32; under a
            // parent it begins at the top of the row.
            line(f, parent ? y : y + 32, f, y + 64);
            line(f, y + 28, g, y + 28);
        } else if (!nextSib) {
            line(f, y - 32, f, y + 24);
            line(f, y + 24, g, y + 24);
        } else {
            line(f, y, f, y + 64);
            line(f, y + 24, g, y + 24);
        }
    }

    const TreePrintJob& m_job;
    Walker m_walk;
    int m_fontSize = 10;
    QList<TreeDrawOp> m_ops;
};

// Measuring and drawing share this font, so the widths used to align columns match what is
// painted. Qt refuses point sizes of 0 or less, hence the floor of 1.
QFont fontOfSize(int size)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(std::max(1, size));
    return f;
}

} // namespace

// "L0400|R1200" splits into "L0400|" and "R1200", giving left at 400 and right at 1200. A letter
// other than "L" means right, and empty input gives no columns.
QList<TreeColumnPos> ParseColumnsPos(const QString& columnsPos)
{
    QList<TreeColumnPos> out;
    for (int at = 0; at < columnsPos.size(); at += 6) {
        const QString group = columnsPos.mid(at, 6);
        bool ok = group.size() >= 5;
        int x = 0;
        if (ok) {
            // isDigit() also accepts digits of other scripts; the test for codes below 128 keeps
            // just 0 to 9.
            for (int i = 1; i <= 4; ++i)
                ok = ok && group[i].isDigit() && group[i].unicode() < 128;
            x = group.mid(1, 4).toInt();
        }
        if (!ok)
            throw std::invalid_argument(
                QStringLiteral("Hibás oszlopelhelyezés (ColumnsPos): \"%1\"").arg(columnsPos).toStdString());
        out << TreeColumnPos{group[0] == QLatin1Char('L'), x};
    }
    return out;
}

// For "a|b|" and index 1, start moves past the first bar to 2, the next bar is at 3, and "b" is
// returned. Index 2 finds no further bar and gives an empty string.
QString TreeField(const QString& fields, int index)
{
    int start = 0;
    for (int i = 0; i <= index; ++i) {
        const int bar = fields.indexOf(QLatin1Char('|'), start);
        if (bar < 0)
            return QString();
        if (i == index)
            return fields.mid(start, bar - start);
        start = bar + 1;
    }
    return QString();
}

QList<TreeDrawOp> LayoutTreePrint(const QTreeWidget& tree, const TreePrintJob& job)
{
    return Layout(tree, job).run();
}

// Must run before the layout, which reads sizes and widths from the job. The measure keeps a plain
// pointer to the device, so textWidth mustn't be called once the device is gone.
void MeasureOnDevice(TreePrintJob& job, QPagedPaintDevice& device)
{
    job.pageWidth = device.width();
    job.pageHeight = device.height();
    job.defaultFontSize = 10;
    QPagedPaintDevice* dev = &device;
    job.textWidth = [dev](const QString& s, int size) {
        return QFontMetrics(fontOfSize(size), dev).horizontalAdvance(s);
    };
}

bool PlayTreeDrawOps(const QList<TreeDrawOp>& ops, QPagedPaintDevice& device)
{
    QPainter p;
    if (!p.begin(&device))
        return false;
    p.setPen(QPen(Qt::black, 0));
    for (const TreeDrawOp& op : ops) {
        switch (op.kind) {
        case TreeDrawOp::Text: {
            p.setFont(fontOfSize(op.fontSize));
            const QFontMetrics fm(p.font(), &device);
            // drawText() takes the baseline, while an operation gives the top of the text, so the
            // ascent is added.
            p.drawText(QPoint(op.x1, op.y1 + fm.ascent()), op.text);
            break;
        }
        case TreeDrawOp::Line:
            p.drawLine(op.x1, op.y1, op.x2, op.y2);
            break;
        case TreeDrawOp::Rect:
            // A QRect made of two points includes both, and its thin outline lies one further out
            // at the right and bottom. Taking one off puts the right edge of a box from 20 to 60
            // at 60, where the connector's arm begins.
            p.drawRect(QRect(QPoint(op.x1, op.y1), QPoint(op.x2 - 1, op.y2 - 1)));
            break;
        case TreeDrawOp::NewPage:
            if (!device.newPage())
                return false;
            break;
        }
    }
    return p.end();
}

TKTreeView::TKTreeView(QWidget* parent) : QTreeWidget(parent) {}

bool TKTreeView::Print()
{
    return PrintTree(1, 10000, false);
}

bool TKTreeView::PrintLevel(int level)
{
    return PrintTree(2, std::max(0, level), false);
}

bool TKTreeView::PrintVisible()
{
    return PrintTree(3, 10000, true);
}

// Leaves defaultFontSize at the job's own 10, the value MeasureOnDevice also sets, so both routes
// lay out alike for the same page size and text measure.
QList<TreeDrawOp> TKTreeView::PrintLayout(int mode, int levelLimit, int pageWidth, int pageHeight,
                                          const std::function<int(const QString&, int)>& textWidth) const
{
    TreePrintJob job;
    job.mode = mode;
    job.levelLimit = levelLimit;
    job.title = PrintTitle;
    job.columns = ParseColumnsPos(ColumnsPos);
    job.headerCaption = HeaderCaption;
    job.pageWidth = pageWidth;
    job.pageHeight = pageHeight;
    job.date = Formats::now().date();
    job.textWidth = textWidth;
    return LayoutTreePrint(*this, job);
}

bool TKTreeView::PrintTree(int mode, int levelLimit, bool /*visibleOnly: mode 3 says it*/)
{
    LastPrintError.clear();
    TreePrintJob job;
    job.mode = mode;
    job.levelLimit = levelLimit;
    job.title = PrintTitle;
    job.headerCaption = HeaderCaption;
    job.date = Formats::now().date();
    // A malformed placement is refused before any job starts.
    try {
        job.columns = ParseColumnsPos(ColumnsPos);
    } catch (const std::invalid_argument& e) {
        LastPrintError = QString::fromStdString(e.what());
        return false;
    }
    std::unique_ptr<QPagedPaintDevice> device = Printers::paperDevice(LastPrintError);
    if (!device)
        return false;
    MeasureOnDevice(job, *device);
    if (!PlayTreeDrawOps(LayoutTreePrint(*this, job), *device)) {
        LastPrintError = QStringLiteral("A nyomtatás nem sikerült.");
        return false;
    }
    return true;
}

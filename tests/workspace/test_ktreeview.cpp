// The printable tree's page layout, checked as drawing operations in device units with a
// text measure of 10 units a character.
#include "core/Formats.h"
#include "platform/shell/Printers.h"
#include "workspace/KTreeView.h"

#include <QPagedPaintDevice>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// The width is the same for every font size, so positions can be worked out by hand. The title
// "Cím" is 30 wide and, centred on 1000 units, starts at (1000 - 30) / 2 = 485; "1. oldal" is 80
// wide and ends at the right edge when it starts at 920.
int tenPerChar(const QString& s, int)
{
    return 10 * int(s.size());
}

using Op = TreeDrawOp;
Op text(int x, int y, const QString& s, int size) { return Op{Op::Text, x, y, 0, 0, s, size}; }
Op line(int x1, int y1, int x2, int y2) { return Op{Op::Line, x1, y1, x2, y2}; }
Op rect(int x1, int y1, int x2, int y2) { return Op{Op::Rect, x1, y1, x2, y2}; }

// A           (expanded)
//   A1
//   A2        (collapsed)
//     A2a
// B
struct KTree : ::testing::Test
{
    TKTreeView view;
    // The view owns the items and deletes them, so after view.clear() these pointers must not be
    // used.
    QTreeWidgetItem *a, *a1, *a2, *a2a, *b;
    KTree()
    {
        // The formats and the clock are shared by the whole program. They are fixed here because
        // the header prints the date, and the destructor puts them back for the tests that follow.
        Formats::installProgramFormats();
        Formats::setNowForTesting(QDateTime(QDate(2027, 4, 2), QTime(10, 0)));
        a = new QTreeWidgetItem(&view, {"A"});
        a1 = new QTreeWidgetItem(a, {"A1"});
        a2 = new QTreeWidgetItem(a, {"A2"});
        a2a = new QTreeWidgetItem(a2, {"A2a"});
        b = new QTreeWidgetItem(&view, {"B"});
        a->setExpanded(true);
    }
    ~KTree() override
    {
        Formats::setNowForTesting(QDateTime());
        Formats::set(Formats::regionalSettings());
    }
    // The page is 1000 units wide. The default height takes all rows on one page, so only the test
    // of page breaks passes its own.
    QList<Op> layout(int mode, int limit, int height = 10000)
    {
        return view.PrintLayout(mode, limit, 1000, height, tenPerChar);
    }
    // The item rows: each text of font size 8, in order.
    static QStringList rows(const QList<Op>& ops)
    {
        QStringList out;
        // The bound on y1 drops the page labels, which are size 8 too from page 2 on. Column
        // values would get through, so the tests that use this list set no columns.
        for (const Op& op : ops)
            if (op.kind == Op::Text && op.fontSize == 8 && op.y1 >= 196)
                out << QStringLiteral("%1@%2,%3").arg(op.text).arg(op.x1).arg(op.y1);
        return out;
    }
};

} // namespace

TEST_F(KTree, ModesAndLevelLimitsChooseTheRows)
{
    // Rows stand 64 apart from y 196, and each level moves the text by 80 from x 88. A2a, on level
    // 2 in the fourth row, is thus at 88 + 160 = 248 and 196 + 3 * 64 = 388. In mode 2 a negative
    // limit acts as 0.
    const struct
    {
        int mode, limit;
        QStringList rows;
    } cases[] = {
        {1, 10000, {"A@88,196", "A1@168,260", "A2@168,324", "A2a@248,388", "B@88,452"}},
        {3, 10000, {"A@88,196", "A1@168,260", "A2@168,324", "B@88,388"}},
        {2, 0, {"A@88,196", "B@88,260"}},
        {2, -3, {"A@88,196", "B@88,260"}},
        {2, 1, {"A@88,196", "A1@168,260", "A2@168,324", "B@88,388"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("mode %1 limit %2").arg(c.mode).arg(c.limit).toStdString());
        EXPECT_EQ(rows(layout(c.mode, c.limit)), c.rows);
    }
    // An item with children is drawn open in mode 1 and as shown in mode 3.
    const QList<Op> all = layout(1, 10000), shown = layout(3, 10000);
    // This is the box of A2: one level in is 20 + 80 = 100 and two rows down is 204 + 2 * 64 =
    // 332. The upright stroke at x 120 is what turns the minus into the plus of a closed item.
    EXPECT_TRUE(all.contains(rect(100, 332, 140, 372)));
    EXPECT_FALSE(all.contains(line(120, 340, 120, 364)));   // no plus
    EXPECT_TRUE(shown.contains(line(120, 340, 120, 364)));
    // Collapsed, an item is drawn open in mode 2 only above the level limit.
    a->setExpanded(false);
    EXPECT_TRUE(layout(2, 0).contains(line(40, 212, 40, 236)));
    EXPECT_FALSE(layout(2, 1).contains(line(40, 212, 40, 236)));
    EXPECT_TRUE(layout(1, 10000).contains(rect(20, 204, 60, 244)));
}

TEST_F(KTree, ConnectorsGuideLinesAndColumnsStandWhereTheTableSays)
{
    // L gives the left edge of a column and R its right edge: "Összeg" is 60 wide and starts at
    // 800 - 60 = 740, "yy" at 780. The first caption belongs to the tree itself, and the blanks
    // around the title are trimmed.
    view.ColumnsPos = "L0300 R0800 ";
    view.HeaderCaption = QStringLiteral("Fa|Érték|Összeg|");
    view.PrintTitle = QStringLiteral(" Cím ");
    a1->setData(0, TKTreeView::ValuesRole, "x|yy|");
    a2->setData(0, TKTreeView::ValuesRole, "v|ww");   // the second field has no "|"
    const QList<Op> ops = layout(3, 10000);
    const QList<Op> expected = {
        // header
        text(0, 0, "2027.04.02.", 10), text(485, 0, QStringLiteral("Cím"), 10),
        text(920, 0, "1. oldal", 10), text(20, 128, "Fa", 10),
        text(300, 128, QStringLiteral("Érték"), 10), text(740, 128, QStringLiteral("Összeg"), 10),
        line(0, 184, 1000, 184),
        // A: open, a next sibling, nothing above
        rect(20, 204, 60, 244), line(28, 224, 52, 224), line(40, 244, 40, 260),
        line(60, 224, 80, 224), text(88, 196, "A", 8),
        // A1: first leaf under a parent; A goes on below, so its guide line runs past
        line(40, 260, 40, 324), line(120, 260, 120, 324), line(120, 288, 160, 288),
        text(168, 260, "A1", 8), text(300, 260, "x", 8), text(780, 260, "yy", 8),
        // A2: closed, the last child
        line(40, 324, 40, 388), rect(100, 332, 140, 372), line(108, 352, 132, 352),
        line(120, 340, 120, 364), line(120, 316, 120, 332), line(140, 352, 160, 352),
        text(168, 324, "A2", 8), text(300, 324, "v", 8),
        // B: the last top-level leaf
        line(40, 356, 40, 412), line(40, 412, 80, 412), text(88, 388, "B", 8),
    };
    // The lists are compared whole, so an extra operation or a changed drawing order fails as
    // well.
    EXPECT_EQ(ops, expected);
}

TEST_F(KTree, LaterPagesStartWithThePathAndCountTheirLabels)
{
    // Three rows a page: 388 div 64 = 6 = 384 div 64.
    const QList<Op> ops = layout(1, 10000, 384);
    // A later page opens with the path to its first item, that item included, in size 6. Page 2
    // lists A, A2 and A2a at 196, 260 and 324, and the row of A2a follows at 388 without causing
    // another break. B goes to page 3, where its path takes one line and its row stands at 260.
    QStringList labels, paths;
    // The first page has no NewPage operation, so the count starts at 1.
    int pages = 1;
    for (const Op& op : ops) {
        if (op.kind == Op::NewPage)
            ++pages;
        if (op.kind == Op::Text && op.text.endsWith(". oldal"))
            labels << QStringLiteral("%1@%2 %3").arg(op.text).arg(op.x1).arg(op.fontSize);
        if (op.kind == Op::Text && op.fontSize == 6)
            paths << QStringLiteral("%1@%2,%3").arg(op.text).arg(op.x1).arg(op.y1);
    }
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(labels, (QStringList{"1. oldal@920 10", "2. oldal@920 8", "3. oldal@920 8"}));
    EXPECT_EQ(paths, (QStringList{"A@40,196", "A2@120,260", "A2a@200,324", "B@40,196"}));
    EXPECT_EQ(rows(ops), (QStringList{"A@88,196", "A1@168,260", "A2@168,324", "A2a@248,388",
                                      "B@88,260"}));
}

TEST_F(KTree, AnEmptyTreeWithoutColumnsPrintsOnlyTheHeader)
{
    view.clear();
    EXPECT_EQ(layout(1, 10000),
              (QList<Op>{text(0, 0, "2027.04.02.", 10), text(920, 0, "1. oldal", 10),
                         line(0, 184, 1000, 184)}));
}

TEST(KTreeColumns, PlacementIsParsedOrRefusedWithItsValue)
{
    // An entry is a letter, four digits and one separator, a blank or a bar, which the last entry
    // may lack. L aligns left; C is taken like R.
    const struct
    {
        const char* value;
        QList<TreeColumnPos> columns;
    } good[] = {
        {"", {}},
        {"L0100 R0200 ", {{true, 100}, {false, 200}}},
        {"L0100|C0200", {{true, 100}, {false, 200}}},
    };
    for (const auto& g : good) {
        SCOPED_TRACE(g.value);
        const QList<TreeColumnPos> got = ParseColumnsPos(g.value);
        // Stops before the loop could index past the end of the shorter list.
        ASSERT_EQ(got.size(), g.columns.size());
        for (int i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].alignLeft, g.columns[i].alignLeft);
            EXPECT_EQ(got[i].x, g.columns[i].x);
        }
    }
    for (const char* bad : {"L01x0 ", "L0100 R02", "L", "L0100 R0200 X"}) {
        SCOPED_TRACE(bad);
        try {
            // Refused are a letter among the digits, an entry cut short, a lone letter and a
            // remainder after the last entry.
            ParseColumnsPos(bad);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_TRUE(QString::fromStdString(e.what()).contains(QString("\"%1\"").arg(bad))) << e.what();
        }
    }
    // A field counts only when a bar closes it, so the c of "a|b|c" reads as empty.
    EXPECT_EQ(TreeField("a|b|c", 0), "a");
    EXPECT_EQ(TreeField("a|b|c", 1), "b");
    EXPECT_EQ(TreeField("a|b|c", 2), "");
    EXPECT_EQ(TreeField("", 0), "");
}

TEST(KTreePrint, AMalformedPlacementIsRefusedBeforeTheJobStarts)
{
    int jobs = 0;
    // The provider is shared by the whole program and holds a reference to the local counter, so
    // it has to be removed before the test returns. It hands out no device; what matters is
    // whether it is asked at all.
    Printers::setPaperDeviceProvider([&jobs] {
        ++jobs;
        return std::unique_ptr<QPagedPaintDevice>();
    });
    TKTreeView view;
    new QTreeWidgetItem(&view, {"A"});
    view.ColumnsPos = "Q12";
    EXPECT_FALSE(view.PrintVisible());
    EXPECT_TRUE(view.LastPrintError.contains("\"Q12\"")) << qPrintable(view.LastPrintError);
    EXPECT_EQ(jobs, 0);
    Printers::setPaperDeviceProvider(nullptr);
}

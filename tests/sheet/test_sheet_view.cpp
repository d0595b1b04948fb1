/*
 * Drives a shown SheetView with synthetic mouse and key events and with its own methods, then
 * checks cells, active cell, signals, dialogs and drawn pixels. The fixture builds a new view and
 * dialog recorder for each test, so dialog counts start at zero. Keys go to the grid until an
 * editor is open, then to the cell editor or the edit bar, and the result is read back through the
 * view. Rows, columns and sheets count from 1, with the row before the column. Later tests load
 * damaged or oversized books from temporary files, and the last one counts how many widgets handle
 * each key press.
 */
#include "common/ScriptedDialogs.h"
#include "common/TempDir.h"
#include "platform/sheet/SheetGrid.h"
#include "platform/sheet/SheetView.h"
#include "platform/sheet/VtsFile.h"
#include "platform/sheet/ZipReader.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>

namespace {

// The dialog recorder is declared before the view, so it is constructed first and destroyed last,
// and covers the view's whole life.
class View : public ::testing::Test
{
protected:
    // Cell rectangles are in pixels, so the view needs a definite size and must be shown before a
    // test clicks or grabs anything.
    void SetUp() override
    {
        view.resize(800, 600);
        view.show();
        view.SetShowTabs(0);
    }
    QWidget* gridViewport() { return view.grid()->viewport(); }
    // Looked up by object name on each call, because the editor may come and go. The result is
    // null when no such child exists, so callers check isEditing() first.
    QLineEdit* editor() { return view.grid()->findChild<QLineEdit*>("cellEditor"); }
    // cellRect() answers in the view's coordinates while mouse events are sent to the grid's
    // viewport, so the point is mapped from one to the other. The cell has to be on screen, as a
    // cell scrolled out of sight has no valid rectangle.
    QPoint centre(int row, int col)
    {
        const QRect r = view.cellRect(row, col);
        return gridViewport()->mapFrom(&view, r.center());
    }
    void click(int row, int col, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(gridViewport(), button, {}, centre(row, col));
    }
    // Counts pixels inside a cell that are clearly not background.
    int inkIn(int row, int col)
    {
        const QImage img = view.grab().toImage();
        // The 3 pixel inset keeps the cell's borders out of the count, so only its contents are
        // measured. View coordinates serve directly as image pixels, which assumes a device pixel
        // ratio of 1.
        const QRect r = view.cellRect(row, col).adjusted(3, 3, -3, -3);
        int ink = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qGray(img.pixel(x, y)) < 128)
                    ++ink;
        return ink;
    }
    ScriptedDialogs dialogs;
    SheetView view;
};

TEST_F(View, TypingEntersValuesAndRaisesTheEditingEvents)
{
    QSignalSpy start(&view, &SheetView::StartEdit), end(&view, &SheetView::EndEdit),
        modified(&view, &SheetView::Modified), recalc(&view, &SheetView::EndRecalc);
    view.SetCellNumber(1, 1, 1, 21);
    // Drops the signals raised by storing 21, so the count of one checked below belongs to the
    // typed formula alone.
    recalc.clear();
    click(1, 2);
    // Every character is sent to the grid, even after the first has opened the editor, so the grid
    // must pass the later ones on. A lost character would show in the stored formula.
    QTest::keyClicks(view.grid(), "=A1*2");
    ASSERT_TRUE(view.isEditing());
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_FALSE(view.isEditing());
    // The formula is stored without its leading equals sign, while the edit bar shows it with one.
    // A1 holds 21, so A1*2 gives 42.
    EXPECT_EQ(view.CellFormula(1, 2), "A1*2");
    EXPECT_EQ(view.CellNumberAt(1, 2), 42);
    EXPECT_EQ(view.Row(), 2); // Enter moves down
    EXPECT_EQ(start.count(), 1);
    EXPECT_EQ(end.count(), 1);
    EXPECT_EQ(modified.count(), 1);
    EXPECT_EQ(recalc.count(), 1);

    // The edit bar shows the formula of the active cell and edits it too.
    view.SetActiveCell(1, 2);
    EXPECT_EQ(view.editBar()->text(), "=A1*2");
    view.editBar()->setFocus();
    // Selecting all makes the typed text replace the formula instead of being added to it. The
    // space groups thousands and the comma is the decimal sign, so "1 500,5" is stored as 1500.5.
    view.editBar()->selectAll();
    QTest::keyClicks(view.editBar(), "1 500,5");
    QTest::keyClick(view.editBar(), Qt::Key_Return);
    EXPECT_EQ(view.CellNumberAt(1, 2), 1500.5);
}

TEST_F(View, LockedCellsAreRefusedWithOrWithoutTheMessage)
{
    view.SetCellNumber(1, 3, 3, 7);
    view.SetActiveCell(4, 3);
    // Works on the active cell, so only row 4 is unlocked here. The cell at row 3 keeps its
    // default lock, which begins to count once protection is switched on.
    view.SetCellProtection(false, false);
    view.SetEnableProtection(true);

    view.SetShowLockedCellsError(true);
    click(3, 3);
    // The refusal comes at the first key: no editor opens and one warning appears, rather than the
    // entry being rejected at the end.
    QTest::keyClicks(view.grid(), "9");
    EXPECT_FALSE(view.isEditing());
    EXPECT_EQ(view.CellNumberAt(3, 3), 7);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Warning);

    view.SetShowLockedCellsError(false);
    QTest::keyClick(view.grid(), Qt::Key_Delete);
    EXPECT_EQ(view.CellNumberAt(3, 3), 7);
    // The count covers the whole test, so a total still at 1 means Delete was refused without a
    // second dialog.
    EXPECT_EQ(dialogs.shown().size(), 1);

    click(4, 3); // unlocked
    QTest::keyClicks(view.grid(), "5");
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_EQ(view.CellNumberAt(4, 3), 5);
}

TEST_F(View, BadFormulaIsReportedAndTheEditorStaysOpen)
{
    click(2, 2);
    QTest::keyClicks(view.grid(), "=SUM(A1");
    // The closing bracket is missing, so Return cannot commit. The editor stays open for
    // correction and the cell remains empty, which is type 0.
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_TRUE(view.isEditing());
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Error);
    EXPECT_EQ(view.CellType(2, 2), 0);
    QTest::keyClick(editor(), Qt::Key_Escape);
    EXPECT_FALSE(view.isEditing());
}

TEST_F(View, AnOpenEntryStaysInItsCellWhenTheProgramMovesOn)
{
    view.SetNumSheets(2);
    click(1, 1);
    QTest::keyClicks(view.grid(), "123");
    ASSERT_TRUE(view.isEditing());
    view.SetSheet(2); // as the worksheet rules do before a row insert
    EXPECT_FALSE(view.isEditing());
    // CellNumber names sheet 1, where the entry began, while CellType looks at the current sheet,
    // now 2. Together they show that 123 was stored on the old sheet and did not leak into the
    // same cell of the new one.
    EXPECT_EQ(view.CellNumber(1, 1, 1), 123);
    EXPECT_EQ(view.CellType(1, 1), 0);

    // Typed into the edit bar, then another cell is chosen: the entry goes where it
    // was typed, not into the new cell.
    view.SetActiveCell(2, 2);
    view.editBar()->setFocus();
    QTest::keyClicks(view.editBar(), "77");
    click(4, 4);
    EXPECT_EQ(view.CellNumber(2, 2, 2), 77);
    EXPECT_EQ(view.CellType(4, 4), 0);

    // Escape in the edit bar drops the entry: moving on afterwards writes nothing.
    view.editBar()->setFocus();
    view.editBar()->selectAll();
    QTest::keyClicks(view.editBar(), "88");
    QTest::keyClick(view.editBar(), Qt::Key_Escape);
    EXPECT_FALSE(view.isEditing());
    EXPECT_EQ(view.editBar()->text(), "");
    // Choosing another cell commits an open entry, so this click would write 88 into row 4, column
    // 4 if Escape had left anything pending.
    click(5, 5);
    EXPECT_EQ(view.CellType(4, 4), 0);

    // An entry that cannot be taken is dropped, with the error told once.
    click(3, 3);
    QTest::keyClicks(view.grid(), "=SUM(");
    // Unlike Return, which keeps a bad formula open, moving the active cell must always end the
    // entry. Neither the old cell nor the new one receives anything.
    view.SetActiveCell(6, 6);
    EXPECT_FALSE(view.isEditing());
    EXPECT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(view.CellType(3, 3), 0);
    EXPECT_EQ(view.CellType(6, 6), 0);
    // Nothing is being edited any more, so this call must not report the dropped formula a second
    // time.
    view.EndCellEditing();
    EXPECT_EQ(dialogs.shown().size(), 1);
}

TEST_F(View, AnOpenEntryMovesWithItsCellWhenRowsGoInOrOut)
{
    // Typed into row 6, then rows are inserted above it: the entry lands in the cell
    // the user typed into, now row 7, and the new row stays empty.
    view.SetActiveCell(6, 1);
    QTest::keyClicks(view.grid(), "5");
    ASSERT_TRUE(view.isEditing());
    // The open entry has to be committed before the rows shift. The 5 is then stored in row 6 and
    // carried to row 7 with its cell; committed afterwards, it would land in the new empty row.
    view.InsertRange(6, 1, 6, 1, SheetBook::kInsertRows);
    EXPECT_FALSE(view.isEditing());
    EXPECT_EQ(view.CellType(6, 1), 0);
    EXPECT_EQ(view.CellNumberAt(7, 1), 5);

    // The same with a delete of the rows above.
    view.SetActiveCell(9, 2);
    QTest::keyClicks(view.grid(), "9");
    // Removes rows 3 and 4 across the columns up to 16384, so everything below moves up by two:
    // the 9 goes from row 9 to row 7, and the earlier 5 from row 7 to row 5.
    view.DeleteRange(3, 1, 4, 16384, SheetBook::kDeleteRows);
    EXPECT_FALSE(view.isEditing());
    EXPECT_EQ(view.CellNumberAt(7, 2), 9);
    EXPECT_EQ(view.CellNumberAt(5, 1), 5);
    EXPECT_EQ(view.CellType(9, 2), 0);

    // A copy onto the cell being edited decides its contents.
    view.SetCellNumber(1, 1, 5, 42);
    view.SetActiveCell(2, 5);
    QTest::keyClicks(view.grid(), "7");
    // The destination comes first, sheet 1 row 2 column 5, then the source book, sheet and range,
    // row 1 column 5. The copied 42 must win over the 7 still in the editor.
    view.CopyCells(1, 2, 5, 2, 5, view.BookHandle(), 1, 1, 5, 1, 5);
    EXPECT_FALSE(view.isEditing());
    EXPECT_EQ(view.CellNumberAt(2, 5), 42);
}

TEST_F(View, ClicksAndKeysRaiseEventsWithTheCell)
{
    QSignalSpy clicks(&view, &SheetView::Click), rclicks(&view, &SheetView::RClick),
        keys(&view, &SheetView::KeyUp);
    click(5, 3);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks[0][0].toInt(), 5);
    EXPECT_EQ(clicks[0][1].toInt(), 3);
    // A right click moves the active cell too, so a handler of RClick can rely on Row() and Col()
    // matching the event's arguments.
    click(7, 2, Qt::RightButton);
    ASSERT_EQ(rclicks.count(), 1);
    EXPECT_EQ(rclicks[0][0].toInt(), 7);
    EXPECT_EQ(view.Row(), 7);
    EXPECT_EQ(view.Col(), 2);
    QTest::keyClick(view.grid(), Qt::Key_Down);
    EXPECT_EQ(view.Row(), 8);
    ASSERT_EQ(keys.count(), 1);
    EXPECT_EQ(keys[0][0].toInt(), int(Qt::Key_Down));
    // Shift extends the selection from the active cell at row 8, column 2 to column 3 instead of
    // moving it.
    QTest::keyClick(view.grid(), Qt::Key_Right, Qt::ShiftModifier);
    int r1, c1, r2, c2;
    view.GetSelection(r1, c1, r2, c2);
    // A QRect takes x before y, so columns go first here. One comparison covers all four bounds:
    // columns 2 to 3 of row 8.
    EXPECT_EQ(QRect(QPoint(c1, r1), QPoint(c2, r2)), QRect(QPoint(2, 8), QPoint(3, 8)));
}

TEST_F(View, FrozenRowsStayWhileTheSheetScrolls)
{
    for (int r = 1; r <= 300; ++r)
        view.SetCellNumber(1, r, 1, r);
    view.SetFixedRow(1);
    view.SetFixedRows(3);
    // Taken before scrolling, so the later comparison shows that the frozen row has not moved by a
    // single pixel.
    const QRect frozen = view.cellRect(2, 1);
    view.SetActiveCell(250, 1);
    view.ShowActiveCell();
    EXPECT_TRUE(view.cellRect(250, 1).isValid());
    EXPECT_EQ(view.cellRect(2, 1), frozen);
    // Row 10 lies below the three frozen rows and has been scrolled away, and an off-screen cell
    // gets an invalid rectangle.
    EXPECT_FALSE(view.cellRect(10, 1).isValid());
    // cellAt() returns the row as x and the column as y, the reverse of the selection rectangle
    // built in the test above.
    EXPECT_EQ(view.cellAt(frozen.center()), QPoint(2, 1));
    // The sheet is still scrolled to around row 250, so row 2 was visible only because it was
    // frozen.
    view.SetFixedRows(0);
    EXPECT_FALSE(view.cellRect(2, 1).isValid());
}

TEST_F(View, ZoomIsClampedAndScalesCells)
{
    const int normal = view.cellRect(1, 1).height();
    view.SetViewScale(200);
    // Heights are whole pixels, so doubling may differ slightly from exactly twice the rounded
    // height; 2 pixels are allowed.
    EXPECT_NEAR(view.cellRect(1, 1).height(), 2 * normal, 2);
    // Scales outside 10 to 400 percent are pulled to the nearer limit, not refused: 5 becomes 10
    // and 1000 becomes 400.
    view.SetViewScale(5);
    EXPECT_EQ(view.ViewScale(), 10);
    view.SetViewScale(1000);
    EXPECT_EQ(view.ViewScale(), 400);
}

TEST_F(View, ZeroValuesAndGridLinesCanBeHidden)
{
    view.SetCellNumber(1, 2, 2, 0);
    // Moves the active cell away so that its highlighting cannot be counted as ink in the cell
    // under test.
    view.SetActiveCell(10, 10);
    EXPECT_GT(inkIn(2, 2), 0);
    view.SetShowZeroValues(false);
    EXPECT_EQ(inkIn(2, 2), 0);

    // Samples the rightmost pixel column of a cell at half height, where the vertical grid line
    // runs. It grabs a new image on each call, so the second call sees the changed setting.
    auto gridPixel = [&] {
        const QRect r = view.cellRect(3, 3);
        return view.grab().toImage().pixelColor(r.right(), r.center().y());
    };
    EXPECT_NE(gridPixel(), QColor(Qt::white));
    view.SetShowGridLines(false);
    EXPECT_EQ(gridPixel(), QColor(Qt::white));
}

TEST_F(View, HiddenFormulaIsNotShownUnderProtection)
{
    view.SetCellFormula(1, 1, "2*3");
    view.SetActiveCell(1, 1);
    view.SetCellProtection(true, true);
    // The hidden flag alone changes nothing: the formula disappears from the edit bar only once
    // protection is on as well.
    EXPECT_EQ(view.editBar()->text(), "=2*3");
    view.SetEnableProtection(true);
    view.SetActiveCell(1, 1);
    EXPECT_EQ(view.editBar()->text(), "");
}

TEST_F(View, LargeSheetScrollsToItsEnd)
{
    for (int r = 1; r <= 5000; ++r)
        for (int c = 1; c <= 30; ++c)
            view.book().setNumber(1, r, c, r * c);
    // The 150,000 cells were written straight into the book, past the view's own setters, so the
    // view has to be told to catch up before it scrolls.
    view.WorkbookRefresh();
    view.SetActiveCell(5000, 30);
    view.ShowActiveCell();
    EXPECT_TRUE(view.cellRect(5000, 30).isValid());
    EXPECT_FALSE(view.grab().isNull());
    QTest::keyClick(view.grid(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_TRUE(view.cellRect(1, 1).isValid());
}

// A one-sheet .xlsx made by hand: the sheet's <sheetViews>/<cols> part, then one row
// with the given attributes holding A1.
QByteArray handMadeXlsx(const QByteArray& beforeData, const QByteArray& rowAttributes)
{
    // The extra part goes ahead of sheetData because the format expects sheetViews and cols there.
    const QByteArray sheet =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + beforeData
        + "<sheetData><row r=\"1\" " + rowAttributes + "><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>";
    // The reader finds the sheet through the relationship: the workbook names rId1, and the rels
    // part maps that to worksheets/sheet1.xml, relative to the xl folder.
    return zipArchive({
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheets><sheet name=\"Munka1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/worksheets/sheet1.xml", sheet},
    });
}

// Widths, heights and frozen rows a damaged file may hold (no number an int or the screen
// can take, infinities, NaN, negatives) are read into the spreadsheet's own limits, 255
// characters and 409 points, or as no size at all; the view draws them at any zoom.
TEST_F(View, SizesFromADamagedFileAreReadIntoRange)
{
    // Widths are in 1/256 of a character and heights in twentieths of a point: 8.43 * 256 is about
    // 2158, and 12.75 * 20 is 255.
    constexpr int kDefaultWidth = 2158, kDefaultHeight = 255; // 8.43 characters, 12.75 points
    constexpr int kWidest = 255 * 256, kTallest = 409 * 20;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // Too large or infinite sizes end at the upper limit, negative ones at 0, and NaN counts as no
    // size, leaving the default. An ordinary height of 30 points becomes 30 * 20 = 600. A huge
    // pane stops one short of the last row, so one row stays unfrozen.
    const struct
    {
        const char* name;
        QByteArray bytes;
        int width, height, fixedRows; // ColWidth(1), RowHeight(1), FixedRows after reading
    } cases[] = {
        {"col-huge.xlsx", handMadeXlsx("<cols><col min=\"1\" max=\"1\" width=\"1e300\"/></cols>", ""),
         kWidest, kDefaultHeight, 0},
        {"col-inf.xlsx", handMadeXlsx("<cols><col min=\"1\" max=\"1\" width=\"inf\"/></cols>", ""),
         kWidest, kDefaultHeight, 0},
        {"col-negative.xlsx", handMadeXlsx("<cols><col min=\"1\" max=\"1\" width=\"-1e300\"/></cols>", ""),
         0, kDefaultHeight, 0},
        {"col-nan.xlsx", handMadeXlsx("<cols><col min=\"1\" max=\"1\" width=\"nan\"/></cols>", ""),
         kDefaultWidth, kDefaultHeight, 0},
        {"row-huge.xlsx", handMadeXlsx("", "customHeight=\"1\" ht=\"1e300\""), kDefaultWidth, kTallest, 0},
        {"row-negative-inf.xlsx", handMadeXlsx("", "customHeight=\"1\" ht=\"-inf\""), kDefaultWidth, 0, 0},
        {"row-nan.xlsx", handMadeXlsx("", "customHeight=\"1\" ht=\"nan\""), kDefaultWidth, kDefaultHeight, 0},
        {"row-ordinary.xlsx", handMadeXlsx("", "customHeight=\"1\" ht=\"30\""), kDefaultWidth, 600, 0},
        {"pane-huge.xlsx",
         handMadeXlsx("<sheetViews><sheetView><pane ySplit=\"1e30\" state=\"frozen\"/></sheetView></sheetViews>", ""),
         kDefaultWidth, kDefaultHeight, CellRef::kMaxRow - 1},
        {"pane-negative.xlsx",
         handMadeXlsx("<sheetViews><sheetView><pane ySplit=\"-1e30\" state=\"frozen\"/></sheetView></sheetViews>", ""),
         kDefaultWidth, kDefaultHeight, 0},
        {"pane-nan.xlsx",
         handMadeXlsx("<sheetViews><sheetView><pane ySplit=\"nan\" state=\"frozen\"/></sheetView></sheetViews>", ""),
         kDefaultWidth, kDefaultHeight, 0},
        {"pane-ordinary.xlsx",
         handMadeXlsx("<sheetViews><sheetView><pane ySplit=\"3\" state=\"frozen\"/></sheetView></sheetViews>", ""),
         kDefaultWidth, kDefaultHeight, 3},
    };
    // Our own file holds whatever its writer was given: the damaged values go in as they
    // are and must come out in range.
    const struct
    {
        const char* name;
        double width, height; // stored for column 1 and row 1
        int expectedWidth, expectedHeight;
    } ownFiles[] = {
        {"huge.vts", 1e300, std::numeric_limits<double>::max(), kWidest, kTallest},
        {"inf.vts", kInf, kInf, kWidest, kTallest},
        {"negative.vts", -1e300, -kInf, 0, 0},
        {"nan.vts", kNaN, kNaN, kDefaultWidth, kDefaultHeight},
        {"ordinary.vts", 20, 30, 20 * 256, 600},
    };
    TempDir dir;
    // Both groups are flattened into one list of name, path and expected values, so the same
    // checks run on .xlsx and .vts files.
    std::vector<std::tuple<std::string, QString, int, int, int>> files;
    for (const auto& c : cases)
        files.emplace_back(c.name, dir.write(c.name, c.bytes), c.width, c.height, c.fixedRows);
    for (const auto& c : ownFiles) {
        Workbook book;
        book.setNumber(1, 1, 1, 1);
        // Written directly into the maps, so the damaged number reaches the encoder unchanged.
        book.sheet(1).colWidths[1] = c.width;
        book.sheet(1).rowHeights[1] = c.height;
        files.emplace_back(c.name, dir.write(c.name, VtsFile::encode(book)), c.expectedWidth,
                           c.expectedHeight, 0);
    }
    for (const auto& [name, path, width, height, fixedRows] : files) {
        SCOPED_TRACE(name);
        // The same type is passed for .xlsx and .vts files alike, and both must still be read
        // correctly.
        short type = SheetBook::kTypeExcel5;
        // The previous pass left the zoom at 400, so it is put back before the next file is read.
        view.SetViewScale(100);
        ASSERT_NO_THROW(view.ReadWorkbook(path, type));
        EXPECT_EQ(view.ColWidth(1), width);
        EXPECT_EQ(view.RowHeight(1), height);
        EXPECT_EQ(view.FixedRows(), fixedRows);
        for (const int zoom : {100, 400}) {
            view.SetViewScale(zoom);
            EXPECT_FALSE(view.grab().isNull());
            // A width or height of 0 leaves nothing to draw, so the cell has no valid rectangle at
            // either zoom. With the negative column width this expects false, although the row
            // height is normal.
            EXPECT_EQ(view.cellRect(1, 1).isValid(), width > 0 && height > 0);
        }
    }
}

// A frozen pane of a million rows, each as tall as a row can be, at the largest zoom: far
// more pixels than an int counts. The view measures only as far as the screen reaches.
TEST_F(View, AFrozenPaneTallerThanAnyScreenIsMeasuredOnlyToTheScreensEdge)
{
    Workbook book;
    Sheet& s = book.sheet(1);
    s.fixedRow = 1;
    s.fixedRows = CellRef::kMaxRow - 1;
    // Keys arrive in rising order, so the hint at the end spares a tree search for each of the
    // rows.
    for (int r = 1; r <= CellRef::kMaxRow; ++r)
        s.rowHeights.emplace_hint(s.rowHeights.end(), r, 409);
    book.setNumber(1, 2, 1, 7);
    TempDir dir;
    short type = SheetBook::kTypeVts;
    view.ReadWorkbook(dir.write("fagyasztott.vts", VtsFile::encode(book)), type);
    view.SetViewScale(400);
    EXPECT_FALSE(view.grab().isNull());
    const QRect first = view.cellRect(1, 1);
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(view.cellAt(first.center()), QPoint(1, 1));
    // This row is inside the frozen pane but far below the screen, so being frozen does not by
    // itself give a row a rectangle.
    EXPECT_FALSE(view.cellRect(CellRef::kMaxRow - 2, 1).isValid());
    // The last row is the only one outside the pane and has no room left on screen. Going there
    // must still return, and the view must still draw.
    view.SetActiveCell(CellRef::kMaxRow, 1);
    view.ShowActiveCell();
    EXPECT_FALSE(view.grab().isNull());
}

} // namespace

namespace {

// One key as a keyboard sends it: a modifier goes down before the key and up after it.
struct Stroke
{
    Qt::Key key;
    Qt::KeyboardModifiers mods = {};
    QString text = {};
};

// Counts how many handlers in the view a key press reaches, propagation included.
class KeyPressCounter : public QObject
{
public:
    // A filter on the application sees each delivery separately, so a key press that a child
    // ignores and Qt passes to its parent is counted twice.
    explicit KeyPressCounter(QWidget* root) : m_root(root) { qApp->installEventFilter(this); }
    ~KeyPressCounter() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* w = qobject_cast<QWidget*>(watched);
        // isAncestorOf() is false for the widget itself, so the root is compared separately.
        // Objects that are not widgets give a null cast and are not counted.
        if (event->type() == QEvent::KeyPress && w && (w == m_root || m_root->isAncestorOf(w)))
            ++count;
        // Returning false lets the event go on to its receiver, so counting does not alter what
        // the key does.
        return false;
    }

private:
    QWidget* m_root;
};

// Events are built by hand so that key, modifiers and text can be set independently, such as
// Ctrl+C with its control character. The release goes to the same widget, so the target must
// outlive the handling of the press.
void press(QWidget* target, const Stroke& s)
{
    QKeyEvent down(QEvent::KeyPress, s.key, s.mods, s.text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, s.key, s.mods, s.text);
    QApplication::sendEvent(target, &up);
}

} // namespace

// Typing into the cell with everything a Hungarian keyboard sends: each key press is
// handled once, by one widget, and the entry holds what was typed.
TEST_F(View, EveryKeyTypedIntoACellReachesOneHandlerOnce)
{
    const Stroke shift{Qt::Key_Shift, Qt::ShiftModifier};
    const Stroke ctrl{Qt::Key_Control, Qt::ControlModifier};
    auto chars = [](const QString& text, Qt::KeyboardModifiers mods = {}) {
        std::vector<Stroke> out;
        for (const QChar c : text)
            out.push_back({Qt::Key(c.toUpper().unicode()), mods, QString(c)});
        return out;
    };
    auto join = [](std::initializer_list<std::vector<Stroke>> parts) {
        std::vector<Stroke> out;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    struct Case
    {
        const char* what;
        std::vector<Stroke> keys;
        QString cellText;   // of the cell typed into, after the entry ended
        int row, col;       // the active cell afterwards
    };
    // Each case starts with "kiss" in an open editor at row 2, column 2. In the copy and paste
    // case Ctrl+A and Ctrl+C copy "kiss", End drops the selection and moves to the end, and Ctrl+V
    // appends, giving "kisskiss".
    const Case cases[] = {
        {"Shift alone", join({{shift}, chars("x")}), "kissx", 3, 2},
        {"Ctrl alone", join({{ctrl}, chars("x")}), "kissx", 3, 2},
        {"capitals", join({{shift}, chars("KA", Qt::ShiftModifier)}), "kissKA", 3, 2},
        {"accents", chars(QStringLiteral("Árvíztűrő")), QStringLiteral("kissÁrvíztűrő"), 3, 2},
        {"punctuation", join({{shift}, chars("(:);", Qt::ShiftModifier), chars(".,-")}),
         "kiss(:);.,-", 3, 2},
        {"copy and paste",
         {{Qt::Key_A, Qt::ControlModifier, "\x01"}, {Qt::Key_C, Qt::ControlModifier, "\x03"},
          {Qt::Key_End}, {Qt::Key_V, Qt::ControlModifier, "\x16"}},
         "kisskiss", 3, 2},
        {"keys the editor has no use for",
         join({{{Qt::Key_PageUp}, {Qt::Key_F5}, {Qt::Key_Alt, Qt::AltModifier}}, chars("!")}),
         "kiss!", 3, 2},
        {"Escape drops the entry", {{Qt::Key_Escape}}, "", 2, 2},
        {"Tab takes it and moves right", {{Qt::Key_Tab}}, "kiss", 2, 3},
        {"Enter takes it and moves down", {{Qt::Key_Return}}, "kiss", 3, 2},
        {"keypad Enter", {{Qt::Key_Enter, Qt::KeypadModifier}}, "kiss", 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.SetCellText(2, 2, QString());
        click(2, 2);
        QTest::keyClick(view.grid(), 'k');
        ASSERT_TRUE(view.isEditing());
        QTest::keyClicks(editor(), "iss");
        for (const Stroke& s : c.keys) {
            KeyPressCounter counter(&view);
            // The target is chosen anew for each stroke, because an earlier one may have closed
            // the editor. A count of 2 would mean the press also reached a parent, and 0 that it
            // never arrived.
            press(view.isEditing() ? static_cast<QWidget*>(editor()) : view.grid(), s);
            EXPECT_EQ(counter.count, 1) << "key " << s.key;
        }
        // Cases that leave the editor open are ended here with Return, which is why they expect
        // row 3. Escape, Tab and both Enter keys have already ended theirs.
        if (view.isEditing())
            press(editor(), {Qt::Key_Return});
        EXPECT_EQ(view.CellText(2, 2), c.cellText);
        EXPECT_EQ(view.Row(), c.row);
        EXPECT_EQ(view.Col(), c.col);
    }
}

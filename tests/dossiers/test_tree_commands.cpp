// The tree commands on an open dossier: views, ticks, stored check marks, statuses, the
// method's narrowed contents and the export of the table of contents.
#include "DossierFixtures.h"
#include "common/ScriptedDialogs.h"
#include "core/DossierRegister.h"
#include "core/uDM.h"
#include "core/uOpen.h"
#include "platform/dbf/DbfTable.h"
#include "platform/sheet/ExcelFiles.h"
#include "platform/sheet/SheetView.h"
#include "platform/shell/DesktopApps.h"
#include "workspace/ToolBarOverflow.h"
#include "workspace/uMain.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>


namespace {

// A dossier tree with a hidden row, an attachment node and a second chapter.
QList<TreeRowFixture> dossierTree()
{
    // The seventh value is the stored check mark, so 00060 is the one row that loads as checked.
    // The expected values in the tests depend on these seven rows and on their order.
    return {
        {"00010", 1, "0", "I.", "Általános dokumentumok"},
        {"00020", 2, "1", "I/A.", "Megbízási szerződés", "I_A.doc"},
        {"00030", 2, "5", "I/B.", "Kockázatértékelés", "I_B.vts"},
        {"00031", 3, "7", "level.pdf", "level.pdf", "cs_level.pdf"},
        {"00040", 1, "0", "II.", "Mérleg", "", "", "0", "1"},   // hidden by USER "1"
        {"00050", 1, "0", "III.", "Eredmény"},
        {"00060", 2, "6", "III/A.", "Összesítő", "Osszes.vts", "1"},
    };
}

// Every test starts from a freshly written template and dossier, already opened through the open
// form. Members are destroyed after the destructor's body, so store is still there while the forms
// go.
struct TreeCommands : ::testing::Test
{
    ProgramFolder program;
    Tdm store;
    ScriptedDialogs dialogs;
    QString folder;

    TreeCommands()
    {
        // The global only borrows the fixture's store. It is set before the forms are built and
        // cleared after they are gone.
        dm = &store;
        ResetDossierState();
        frmMain = new TfrmMain;
        frmOpen = new TfrmOpen(frmMain);
        addClient("AB", "Alfa Kft.");
        // The register is emptied first, so the row added next is row 0, the one open() selects.
        clearRegister();
        addRegisterRow("AB", "2026.01", "2026.12", "02");
        // The method template lacks the attachment node, as templates do.
        QList<TreeRowFixture> tmpl = dossierTree();
        // Index 3 is 00031. A row put in before it in dossierTree() would make the template lack a
        // different node.
        tmpl.removeAt(3);
        makeTemplate(program, "K", tmpl);
        // Client, period and method repeat the register row, which is how the row and this folder
        // belong together.
        folder = makeDossierFolder(program, "AB", "2026.01", "2026.12", "02", dossierTree());
        open();
    }
    ~TreeCommands() override
    {
        // frmOpen was built with frmMain as its parent and goes with it, so it is only set to null
        // here and not deleted a second time.
        delete frmMain;
        frmMain = nullptr;
        frmOpen = nullptr;
        dm = nullptr;
    }

    // Opens the dossier as a user would: show the list, pick its first row, press OK. Dialogs
    // shown on the way are dropped, so a test sees only those of its own commands. A second call
    // reads the marks from the dossier again.
    void open()
    {
        frmOpen->FormShow();
        frmOpen->SelectRow(0);
        frmOpen->btnRendbenClick();
        dialogs.clear();
    }
    QTreeWidgetItem* node(const char* id) { return frmMain->FindNode(id); }
    // The node is looked up at each call and not kept, because narrowing and reopening change the
    // tree's items.
    int state(const char* id) { return TfrmMain::NodeCheck(node(id)); }
    QStringList ids()
    {
        // The iterator goes depth first, a parent before its children, and visits collapsed
        // branches too, so the IDs come out in the order of the tree's rows.
        QStringList out;
        for (QTreeWidgetItemIterator it(frmMain->vstTree); *it; ++it)
            out << NodeRecord(*it)->ID;
        return out;
    }
};

} // namespace

TEST_F(TreeCommands, NarrowedViewAndStoredCheckMarksAcrossAReopen)
{
    // As loaded: a ticked document is checked; nothing else is.
    EXPECT_EQ(state("00060"), csCheckedNormal);
    EXPECT_EQ(state("00030"), csUncheckedNormal);
    // 00060 is checked but its chapter is not: an unchecked chapter goes with its whole
    // subtree, and so does the unchecked attachment below a checked document.
    TfrmMain::SetNodeCheck(node("00010"), csMixedNormal);
    TfrmMain::SetNodeCheck(node("00030"), csCheckedNormal);
    frmMain->FocusNode(node("00020"));
    frmMain->btnFilterTreeClick();
    // Mixed counts as marked, so 00010 stays. 00020 and 00031 go for want of their own tick, and
    // 00050 takes the ticked 00060 with it.
    EXPECT_EQ(ids(), QStringList({"00010", "00030"}));
    // The focused node was unchecked, so the first node took its place.
    EXPECT_EQ(frmMain->vstTree->currentItem(), node("00010"));

    // Storing while narrowed leaves the removed nodes' rows as they were.
    frmMain->btnTreeSaveClick();
    EXPECT_FALSE(store.tblTree->active());
    // Mixed and checked are both stored as "1", so the file alone does not tell them apart.
    EXPECT_EQ(treeValue(folder, "00010", "CHECKED"), "1");   // mixed chapter
    EXPECT_EQ(treeValue(folder, "00030", "CHECKED"), "1");
    // An unchecked node still in the tree would be stored as "0". The empty value shows that this
    // row was not written at all.
    EXPECT_EQ(treeValue(folder, "00020", "CHECKED"), "");
    EXPECT_EQ(treeValue(folder, "00060", "CHECKED"), "1");

    frmMain->btnFullTreeClick();
    // The full view brings back every removed node, but not 00040: a row hidden by USER is no part
    // of the full tree either.
    EXPECT_EQ(ids(), QStringList({"00010", "00020", "00030", "00031", "00050", "00060"}));

    // Reopened, the marks come back from the dossier.
    open();
    // The row holds "1" just as 00030 does, yet the chapter must come back mixed and the document
    // checked.
    EXPECT_EQ(state("00010"), csMixedNormal);
    EXPECT_EQ(state("00020"), csUncheckedNormal);
    EXPECT_EQ(state("00030"), csCheckedNormal);
    EXPECT_EQ(state("00060"), csCheckedNormal);
    // 00030 and 00060. The mixed chapter is not counted.
    EXPECT_EQ(CountCheckedNodes(), 2);
}

TEST_F(TreeCommands, NarrowedViewWithNothingCheckedChangesNothing)
{
    frmMain->btnTreeCheckEmptyClick();
    const QStringList before = ids();
    // By the narrowing rule every node would go. The command leaves the tree whole instead, and
    // without a message.
    frmMain->btnFilterTreeClick();
    EXPECT_EQ(ids(), before);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(TreeCommands, TickAllNoneAndSwapSetEachNodeAlone)
{
    TfrmMain::SetNodeCheck(node("00010"), csMixedNormal);
    frmMain->FocusNode(node("00030"));
    frmMain->btnTreeCheckClick();
    EXPECT_EQ(state("00010"), csMixedNormal) << "a mixed chapter stays mixed";
    for (const char* id : {"00020", "00030", "00031", "00050", "00060"})
        EXPECT_EQ(state(id), csCheckedNormal) << id;
    EXPECT_EQ(frmMain->vstTree->currentItem(), node("00030"));
    // The flag is global, so a command that left it on would change how later focus moves are
    // handled.
    EXPECT_FALSE(TreeBatchMode);

    frmMain->btnTreeCheckChangeClick();
    EXPECT_EQ(state("00010"), csUncheckedNormal) << "a mixed chapter turns unchecked";
    EXPECT_EQ(state("00030"), csUncheckedNormal);

    frmMain->btnTreeCheckChangeClick();
    // Two swaps do not restore a mixed chapter: mixed became unchecked, and unchecked now becomes
    // checked.
    EXPECT_EQ(state("00010"), csCheckedNormal);
    // CountCheckedNodes() passes over mixed nodes, so a count of 0 would not show that this one
    // was cleared. Its state is therefore checked by itself.
    TfrmMain::SetNodeCheck(node("00050"), csMixedNormal);
    frmMain->btnTreeCheckEmptyClick();
    EXPECT_EQ(CountCheckedNodes(), 0);
    EXPECT_EQ(state("00050"), csUncheckedNormal);

    frmMain->btnTreeFullExpandClick();
    // 00030 is a document, but it has the attachment 00031 below it, so expanding must reach the
    // second level.
    EXPECT_TRUE(node("00030")->isExpanded());
    frmMain->btnTreeFullCollapseClick();
    EXPECT_FALSE(node("00010")->isExpanded());
}

TEST_F(TreeCommands, StatusesAreWrittenToTheDossierAtOnce)
{
    // Each case changes the value the one before it left. The base state comes last and is stored
    // as "1", not as the empty value the row began with.
    const struct { void (TfrmMain::*command)(); const char* code; int icon; } cases[] = {
        {&TfrmMain::mnuElkeszultClick, "2", 4},
        {&TfrmMain::mnuFuggobenClick, "3", 8},
        {&TfrmMain::mnuAlapClick, "1", 24},
    };
    frmMain->FocusNode(node("00030"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        (frmMain->*c.command)();
        // One command has to reach three places: the row in the dossier's file, the record held by
        // the node and the icon drawn from it. The table must be closed again afterwards.
        EXPECT_EQ(treeValue(folder, "00030", "STATUS"), c.code);
        EXPECT_EQ(NodeRecord(node("00030"))->STATUS, c.code);
        EXPECT_EQ(frmMain->vstTreeGetImageIndex(node("00030")), c.icon);
        EXPECT_FALSE(store.tblTreeExport->active());
    }
    // A neighbouring row stays empty, so the status went to the focused node's row alone.
    EXPECT_EQ(treeValue(folder, "00020", "STATUS"), "");
}

TEST_F(TreeCommands, PopupMenuOffersWhatTheNodeAllows)
{
    // The popup is asked for by position, and a row has a usable rectangle only when the tree is
    // laid out and its parents are expanded.
    frmMain->show();
    frmMain->btnTreeFullExpandClick();
    auto at = [&](const char* id) {
        return frmMain->vstTree->visualItemRect(node(id)).center();
    };
    EXPECT_FALSE(frmMain->vstTreeContextPopup(at("00010"))) << "no menu on a chapter";
    EXPECT_FALSE(frmMain->vstTreeContextPopup(QPoint(5, 5000))) << "nor on empty space";

    ASSERT_TRUE(frmMain->vstTreeContextPopup(at("00030")));
    // The right click moves the focus first, so the menu's commands act on the node under the
    // pointer.
    EXPECT_EQ(frmMain->vstTree->currentItem(), node("00030"));
    EXPECT_TRUE(frmMain->mnuKeszulseg->menuAction()->isEnabled());
    EXPECT_TRUE(frmMain->mnuCsatolTree->isEnabled());
    EXPECT_FALSE(frmMain->cs_torles->isEnabled());

    ASSERT_TRUE(frmMain->vstTreeContextPopup(at("00031")));
    EXPECT_FALSE(frmMain->mnuKeszulseg->menuAction()->isEnabled());
    EXPECT_FALSE(frmMain->mnuCsatolTree->isEnabled());
    EXPECT_FALSE(frmMain->Klsdokumentumcsatolsalinkeskapcsolattal1->isEnabled());
    EXPECT_TRUE(frmMain->cs_torles->isEnabled());
    frmMain->hide();
}

TEST_F(TreeCommands, MethodNarrowedContentsTravelThroughTheTemplate)
{
    const QString tmplTree = program.file("Data\\Orig\\K");
    // Saving: the ticks of the tree become the template's READONLY.
    frmMain->btnTreeCheckEmptyClick();
    TfrmMain::SetNodeCheck(node("00010"), csMixedNormal);
    TfrmMain::SetNodeCheck(node("00030"), csCheckedNormal);
    // The answer is queued before the click because the question is asked inside the command.
    // After No the template must still hold its earlier "0".
    dialogs.answerButton(QMessageBox::No);
    frmMain->btnTreeSelectedSaveClick();
    EXPECT_EQ(treeValue(tmplTree, "00030", "READONLY"), "0");
    dialogs.answerButton(QMessageBox::Yes);
    frmMain->btnTreeSelectedSaveClick();
    EXPECT_EQ(dialogs.last().title, "Figyelem");
    EXPECT_EQ(treeValue(tmplTree, "00010", "READONLY"), "1");
    EXPECT_EQ(treeValue(tmplTree, "00020", "READONLY"), "0");
    EXPECT_EQ(treeValue(tmplTree, "00030", "READONLY"), "1");
    EXPECT_EQ(treeValue(tmplTree, "00060", "READONLY"), "0");
    EXPECT_EQ(CurrentMethod, "02") << "the method name became its code";

    // Applying: every node takes the template's READONLY; the attachment node, which the
    // template lacks, ends up unchecked; the dossier's file is not written.
    frmMain->btnTreeCheckClick();
    dialogs.answerButton(QMessageBox::Yes);
    frmMain->btnSavedSelectClick();
    // The chapter was saved while mixed, but READONLY "1" brings it back as fully checked.
    EXPECT_EQ(state("00010"), csCheckedNormal) << "chapters included";
    EXPECT_EQ(state("00020"), csUncheckedNormal);
    EXPECT_EQ(state("00030"), csCheckedNormal);
    EXPECT_EQ(state("00031"), csUncheckedNormal);
    EXPECT_EQ(state("00060"), csUncheckedNormal);
    EXPECT_EQ(NodeRecord(node("00030"))->CHECKED, "1");
    // Tree and file differ on purpose here: the node's record already says "1", while the file
    // keeps its old values until the ticks are saved below.
    EXPECT_EQ(treeValue(folder, "00030", "CHECKED"), "");
    EXPECT_EQ(treeValue(folder, "00060", "CHECKED"), "1");
    frmMain->btnTreeSaveClick();
    EXPECT_EQ(treeValue(folder, "00030", "CHECKED"), "1");
    EXPECT_EQ(treeValue(folder, "00060", "CHECKED"), "0");
}

TEST_F(TreeCommands, TableOfContentsExportIsTheOpenDossiersTreeAfterATemplateSave)
{
    // A desktop that opens .xlsx files.
    TempDir xdg;
    xdg.write("applications/kestro-test-sheet.desktop",
              "[Desktop Entry]\nType=Application\nName=Sheet\nExec=true %f\n"
              "MimeType=application/vnd.openxmlformats-officedocument.spreadsheetml.sheet;\n");
    const QByteArray oldXdg = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", xdg.path().toUtf8());
    QStringList opened;
    // The opener notes the file instead of starting a program. It refers to the local list, so it
    // must be taken out again before this test ends.
    DesktopApps::setOpener([&](const QUrl& url) {
        opened << url.toLocalFile();
        return true;
    });

    dialogs.answerButton(QMessageBox::Yes);
    frmMain->btnTreeSelectedSaveClick();   // leaves the table component on the template
    frmMain->btn11Click();
    const QString file = frmMain->LastTreeExportFile;
    ASSERT_FALSE(file.isEmpty());
    const Workbook book = ExcelFiles::readXlsx(file);
    EXPECT_EQ(book.sheet(1).name, "dbgrd1");
    EXPECT_EQ(book.plainText(1, 1, 1), "Szint");
    EXPECT_EQ(book.plainText(1, 1, 2), "Rövid megnevezés");
    EXPECT_EQ(book.plainText(1, 1, 3), "Teljes megnevezés");
    // Every row of the dossier's file, hidden and attachment rows included.
    const QList<TreeRowFixture> rows = dossierTree();
    // Sheets, rows and columns count from 1 and row 1 is the heading, so i = 0 is read from row 2.
    // Row 5 is 00031, which the template lacks: it proves that the dossier's tree was exported.
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].id);
        EXPECT_EQ(book.plainText(1, i + 2, 1).toInt(), rows[i].level);
        EXPECT_EQ(book.plainText(1, i + 2, 2), QString::fromUtf8(rows[i].shortName));
        EXPECT_EQ(book.plainText(1, i + 2, 3), QString::fromUtf8(rows[i].text));
    }
    // Seven rows fill sheet rows 2 to 8, so row 9 must be empty.
    EXPECT_TRUE(book.plainText(1, rows.size() + 2, 3).isEmpty());
    QFile::remove(file);

    EXPECT_EQ(opened, QStringList{file});
    DesktopApps::setOpener(nullptr);
    // A null value means the variable was not set at all. One set to an empty text is not null and
    // is put back as it was.
    if (oldXdg.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldXdg);
}

TEST_F(TreeCommands, ADossierSwitchSavesEveryLoadedDocumentKindByLeavingItsNode)
{
    // Leaving the node is what saves a document; a summary-headed workbook ("6") is
    // left like any other workbook.
    const struct { const char* type; const char* id; bool left; } cases[] = {
        {"6", "00060", true}, {"5", "00030", true}, {"1", "00020", true},
        {"0", "00030", false}, {"7", "00030", false},
    };
    frmMain->btnTreeFullExpandClick();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The flag is on only while the test places the focus, and off again before the call being
        // tested.
        TreeBatchMode = true;
        frmMain->FocusNode(node(c.id));
        TreeBatchMode = false;
        // The kind is set by hand and no document is loaded. The last two cases stand on 00030, a
        // "5" node, so it is this value that decides and not the node's own type.
        LoadedNodeType = c.type;
        SaveLoadedDocumentBeforeSwitch();
        // Leaving shows as the focus moving to the first top-level node. For "0" and "7" it must
        // stay where it was.
        EXPECT_EQ(frmMain->vstTree->currentItem() == frmMain->vstTree->topLevelItem(0), c.left);
    }
}

TEST_F(TreeCommands, NarrowedContentsSavedWhileNarrowedLeaveTheRemovedNodesTemplateRows)
{
    const QString tmplTree = program.file("Data\\Orig\\K");
    // Marks the template had before: one on a node the narrowing removes, one on a
    // node it keeps, one on a chapter it removes.
    auto setTemplate = [&](const char* id, const char* value) {
        DbfTable t;
        t.setTableName(tmplTree + "/tree.dbf");
        t.open();
        // A failed ASSERT returns from the lambda only, not from the test, and needs the lambda to
        // return void.
        ASSERT_TRUE(t.locate("ID", id));
        t.edit();
        t.fieldByName("READONLY").setAsString(value);
        t.post();
        t.close();
    };
    setTemplate("00020", "1");
    setTemplate("00060", "1");
    setTemplate("00050", "1");

    frmMain->btnTreeCheckEmptyClick();
    TfrmMain::SetNodeCheck(node("00010"), csMixedNormal);
    TfrmMain::SetNodeCheck(node("00030"), csCheckedNormal);
    TfrmMain::SetNodeCheck(node("00060"), csCheckedNormal);
    frmMain->btnFilterTreeClick();
    // 00060 is ticked, but its chapter 00050 is not, so it is removed along with the chapter.
    ASSERT_EQ(ids(), QStringList({"00010", "00030"}));
    dialogs.answerButton(QMessageBox::Yes);
    frmMain->btnTreeSelectedSaveClick();
    EXPECT_EQ(treeValue(tmplTree, "00010", "READONLY"), "1");
    EXPECT_EQ(treeValue(tmplTree, "00030", "READONLY"), "1");
    // Removed by the narrowing: as they were.
    EXPECT_EQ(treeValue(tmplTree, "00020", "READONLY"), "1");
    EXPECT_EQ(treeValue(tmplTree, "00050", "READONLY"), "1");
    EXPECT_EQ(treeValue(tmplTree, "00060", "READONLY"), "1");
    EXPECT_EQ(treeValue(tmplTree, "00040", "READONLY"), "0");
    // The dossier's own marks are not touched by it.
    EXPECT_EQ(treeValue(folder, "00030", "CHECKED"), "");
}

TEST_F(TreeCommands, HiddenStatusSelectionTicksWorkedOnDocumentsAndAttachments)
{
    // Status "1" is enough by itself, while "2" gets its tick together with a DATETIME. A "3"
    // without DATETIME, or a DATETIME without a status, gets none. The attachment is ticked with
    // both empty.
    const struct { const char* id; const char* status; const char* datetime; int state; } cases[] = {
        {"00010", "", "", csUncheckedNormal},
        {"00020", "1", "", csCheckedNormal},                       // base state
        {"00030", "2", "2026.03.01 10:00:00", csCheckedNormal},    // worked on and left
        {"00031", "", "", csCheckedNormal},                        // attachment
        {"00050", "3", "", csUncheckedNormal},                     // never left
        {"00060", "", "2026.03.01 10:00:00", csUncheckedNormal},   // only looked at
    };
    // With every node ticked beforehand, the unchecked results show that the command also takes
    // ticks away.
    frmMain->btnTreeCheckClick();
    for (const auto& c : cases) {
        // Only the records in memory are changed, so the selection has to work from them and not
        // from the dossier's file.
        NodeRecord(node(c.id))->STATUS = c.status;
        NodeRecord(node(c.id))->DATETIME = c.datetime;
    }
    frmMain->FocusNode(node("00030"));
    frmMain->btnMarkedClick();
    for (const auto& c : cases)
        EXPECT_EQ(state(c.id), c.state) << c.id;
    EXPECT_EQ(frmMain->vstTree->currentItem(), frmMain->vstTree->topLevelItem(0));
    EXPECT_FALSE(TreeBatchMode);
}

// Beside a working paper the tree pane is too narrow for its button bar: the buttons that
// do not fit are offered behind "»", and choosing one does what the button does.
TEST_F(TreeCommands, EveryTreeCommandStaysReachableBesideAWorkingPaper)
{
    frmMain->resize(1024, 768);
    frmMain->show();
    frmMain->btnTreeFullExpandClick();
    frmMain->FocusNode(node("00030"));
    frmMain->vstTreeClick();
    ASSERT_TRUE(frmMain->pnlExcel->isVisible());
    // The tool bar is laid out again by the event loop, so which buttons fit is known only after
    // it has run.
    QTest::qWait(50);

    QToolBar* bar = frmMain->tbTreeControls;
    QMenu* more = ToolBarOverflow::menu(bar);
    ASSERT_NE(more, nullptr);
    QHash<QString, QAction*> offered;
    for (QAction* a : more->actions())
        offered.insert(a->text(), a);
    int cut = 0;
    for (QAction* a : bar->actions()) {
        auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a));
        // Passes over separators, which have no tool button, buttons hidden on purpose, and
        // buttons that still fit. What remains was cut off for lack of room.
        if (!b || !a->isVisible() || b->isVisibleTo(bar))
            continue;
        ++cut;
        SCOPED_TRACE(b->objectName().toStdString());
        // A button without text is offered under its tool tip.
        const QString caption = b->text().isEmpty() ? b->toolTip() : b->text();
        ASSERT_TRUE(offered.contains(caption));
        EXPECT_EQ(offered.value(caption)->isEnabled(), b->isEnabled());
    }
    EXPECT_GT(cut, 0) << "the bar fits beside the paper: nothing to show here";
    // Together with the loop this makes the match exact: every cut button is offered, and nothing
    // that still fits is offered twice.
    EXPECT_EQ(offered.size(), cut);
    // This is the name Qt itself gives to a tool bar's extension button.
    auto* extension = bar->findChild<QToolButton*>("qt_toolbar_ext_button");
    ASSERT_NE(extension, nullptr);
    EXPECT_TRUE(extension->isVisible());
    EXPECT_TRUE(extension->isEnabled());

    // The ticks are stored through the menu.
    ASSERT_TRUE(offered.contains("Jelölések mentése"));
    TfrmMain::SetNodeCheck(node("00030"), csCheckedNormal);
    offered.value("Jelölések mentése")->trigger();
    EXPECT_EQ(treeValue(folder, "00030", "CHECKED"), "1");
}

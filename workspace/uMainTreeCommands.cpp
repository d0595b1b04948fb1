// Commands on the dossier tree: the whole and the narrowed view, ticks, readiness
// statuses, storing the check marks, the method's narrowed contents and the export of
// the table of contents.
#include "uMain.h"
#include "ToolButtons.h"

#include "core/AppPaths.h"
#include "core/uDM.h"
#include "platform/dbf/DbfError.h"
#include "platform/shell/Dialogs.h"
#include "platform/shell/ExcelExport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHash>
#include <QMenu>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>


namespace {

// The tick commands set each node alone, by these tables (index: the state before).
constexpr int kTickAll[6] = {2, 1, 2, 3, 4, 5};
// The index is the state before, the entry the state after. 1 and 3 map to themselves, so a node
// in either keeps its state, while 2, 4 and 5 all end in 0.
constexpr int kTickNone[6] = {0, 1, 0, 3, 0, 0};
// State 0 becomes 2 and the other five become 0. Swapping twice brings 0 and 2 back, but not the
// mixed states: 4 goes to 0 and then to 2.
constexpr int kTickSwap[6] = {2, 0, 0, 0, 0, 0};

// CHECKED of "tree.dbf" for a check state: checked or mixed, pressed or not, is "1".
QString CheckedValue(int state)
{
    // The comparison rests on the numeric order of the state constants: csCheckedNormal and all
    // above it give "1", all below it "0". Reordering the constants would change what gets stored.
    return state >= csCheckedNormal ? QStringLiteral("1") : QStringLiteral("0");
}

// The first row of each ID, as bookmarks of an open table: every command that looks a
// node's row up takes the first row with its ID.
QHash<QString, Dataset::Bookmark> FirstRowOfEachId(DbfTable* t)
{
    // The scan moves the table's cursor to the end, so callers go to the row they want by bookmark
    // afterwards. One pass builds the map, which spares a search through the table for each node.
    QHash<QString, Dataset::Bookmark> rows;
    for (t->first(); !t->eof(); t->next()) {
        const QString id = t->fieldByName(QStringLiteral("ID")).asString();
        // Without this test a later duplicate would replace the first row. With the IDs 5, 7, 5 in
        // rows 1 to 3 the map holds row 1 for 5 and row 2 for 7.
        if (!rows.contains(id))
            rows.insert(id, t->bookmark());
    }
    return rows;
}

// Gives the path of the method's own tree table. Calling it has a side effect: the global
// CurrentMethod is rewritten as a code and stays that way for whatever runs next.
QString TemplateTreeOfCurrentMethod()
{
    // The current method holds a code after a new dossier and a name after an open.
    CurrentMethod = MethodCodeOf(CurrentMethod);
    // The file name is joined on without a separator, so the folder must come with its trailing
    // one. CurrentDossierFolder is used the other way round, with the slash added at each use.
    return MethodTemplateFolder(CurrentMethod) + QStringLiteral("tree.dbf");
}


} // namespace

// Creates the buttons of the tree toolbar and the popup menu, then wires them to their handlers.
// It is meant to run once, since a second call would add and connect everything again.
void TfrmMain::BuildTreeCommandControls()
{
    btnFilterTree = AddToolButton(tbTreeControls, "btnFilterTree",
        QStringLiteral("Szűkített tartalomjegyzék"), QStringLiteral("Szűkített"));
    btnTreeCheck = AddToolButton(tbTreeControls, "btnTreeCheck",
        QStringLiteral("Minden ág kijelölése"), QStringLiteral("Mind kijelöl"));
    btnTreeCheckEmpty = AddToolButton(tbTreeControls, "btnTreeCheckEmpty",
        QStringLiteral("Minden ág kijelölésének megszűntetése"), QStringLiteral("Kijelölés törlése"));
    btnTreeCheckChange = AddToolButton(tbTreeControls, "btnTreeCheckChange",
        QStringLiteral("Kijelölések cseréje"), QStringLiteral("Kijelölés cseréje"));
    btnTreeFullExpand = AddToolButton(tbTreeControls, "btnTreeFullExpand",
        QStringLiteral("A tartalomjegyzék teljes feltárása"), QStringLiteral("Feltárás"));
    btnTreeFullCollapse = AddToolButton(tbTreeControls, "btnTreeFullCollapse",
        QStringLiteral("A tartalomjegyzék teljes összezárása"), QStringLiteral("Összezárás"));
    ToolButton37 = AddToolButton(tbTreeControls, "ToolButton37", QString(), QString());
    btn11 = AddToolButton(tbTreeControls, "btn11",
        QStringLiteral("A teljes tartalomjegyzék exportálása MS Excel-be..."), QStringLiteral("Excelbe"));
    btnMarked = AddToolButton(tbTreeControls, "btnMarked", QString(), QString());
    btnTreeSave = AddToolButton(tbTreeControls, "btnTreeSave",
        QStringLiteral("A \"szűkített\" tartalomjegyzék jelöléseinek mentése."), QStringLiteral("Jelölések mentése"));
    // Built but hidden in this edition.
    for (QToolButton* hidden : {ToolButton37, btnMarked})
        SetToolButtonVisible(hidden, false);
    // This button and btnTreeSelectedSave are not created here, they just get their tooltips and
    // handlers. Both must exist before this method is called.
    btnSavedSelect->setToolTip(QStringLiteral(
        "A módszerre vonatkozó szűkített tartalomjegyzék bemásolása / létrehozása, az "
        "aktuális dossziéban"));
    btnTreeSelectedSave->setToolTip(QStringLiteral(
        "A szűkített tartalomjegyzék jelöléseinek mentése másik, ugyanilyen módszerrel "
        "megnyitott dossziéban történő alkalmazás céljára"));

    connect(btnFilterTree, &QToolButton::clicked, this, &TfrmMain::btnFilterTreeClick);
    connect(btnTreeCheck, &QToolButton::clicked, this, &TfrmMain::btnTreeCheckClick);
    connect(btnTreeCheckEmpty, &QToolButton::clicked, this, &TfrmMain::btnTreeCheckEmptyClick);
    connect(btnTreeCheckChange, &QToolButton::clicked, this, &TfrmMain::btnTreeCheckChangeClick);
    connect(btnTreeFullExpand, &QToolButton::clicked, this, &TfrmMain::btnTreeFullExpandClick);
    connect(btnTreeFullCollapse, &QToolButton::clicked, this, &TfrmMain::btnTreeFullCollapseClick);
    connect(ToolButton37, &QToolButton::clicked, this, &TfrmMain::ToolButton37Click);
    connect(btn11, &QToolButton::clicked, this, &TfrmMain::btn11Click);
    connect(btnMarked, &QToolButton::clicked, this, &TfrmMain::btnMarkedClick);
    connect(btnTreeSave, &QToolButton::clicked, this, &TfrmMain::btnTreeSaveClick);
    connect(btnSavedSelect, &QToolButton::clicked, this, &TfrmMain::btnSavedSelectClick);
    connect(btnTreeSelectedSave, &QToolButton::clicked, this, &TfrmMain::btnTreeSelectedSaveClick);

    // The tree is the menu's parent, so Qt deletes the menu and its actions together with the
    // tree.
    vstTreePopupMenu = new QMenu(vstTree);
    vstTreePopupMenu->setObjectName(QStringLiteral("vstTreePopupMenu"));
    mnuKeszulseg = vstTreePopupMenu->addMenu(QStringLiteral("Készültségi állapot"));
    mnuKeszulseg->setObjectName(QStringLiteral("mnuKeszulseg"));
    mnuAlap = mnuKeszulseg->addAction(QStringLiteral("Alaphelyzet"));
    mnuAlap->setObjectName(QStringLiteral("mnuAlap"));
    mnuKeszulseg->addSeparator();
    mnuElkeszult = mnuKeszulseg->addAction(QStringLiteral("Kész"));
    mnuElkeszult->setObjectName(QStringLiteral("mnuElkeszult"));
    mnuKeszulseg->addSeparator();
    mnuFuggoben = mnuKeszulseg->addAction(QStringLiteral("Függő"));
    mnuFuggoben->setObjectName(QStringLiteral("mnuFuggoben"));
    vstTreePopupMenu->addSeparator();
    mnuCsatolTree = vstTreePopupMenu->addAction(
        QStringLiteral("Külső dokumentum csatolása (áthelyezéssel a dossziéba)...."));
    mnuCsatolTree->setObjectName(QStringLiteral("mnuCsatolTree"));
    vstTreePopupMenu->addSeparator();
    Klsdokumentumcsatolsalinkeskapcsolattal1 = vstTreePopupMenu->addAction(
        QStringLiteral("Külső dokumentum csatolása (linkes kapcsolattal)...."));
    Klsdokumentumcsatolsalinkeskapcsolattal1->setObjectName(
        QStringLiteral("Klsdokumentumcsatolsalinkeskapcsolattal1"));
    vstTreePopupMenu->addSeparator();
    cs_torles = vstTreePopupMenu->addAction(QStringLiteral("Külső dokumentum csatolásának törlése"));
    cs_torles->setObjectName(QStringLiteral("cs_torles"));
    connect(mnuAlap, &QAction::triggered, this, &TfrmMain::mnuAlapClick);
    connect(mnuElkeszult, &QAction::triggered, this, &TfrmMain::mnuElkeszultClick);
    connect(mnuFuggoben, &QAction::triggered, this, &TfrmMain::mnuFuggobenClick);
    // Opening the menu opens the node's document, as a click does.
    connect(vstTreePopupMenu, &QMenu::aboutToShow, this, [this] { vstTreeClick(); });
    // Qt emits this signal when the tree's context menu policy is Qt::CustomContextMenu, with the
    // position in viewport coordinates, hence the mapping through viewport(). vstTreeContextPopup
    // runs first and focuses the node, so the click made by aboutToShow already finds the right
    // one.
    connect(vstTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (vstTreeContextPopup(pos))
            vstTreePopupMenu->popup(vstTree->viewport()->mapToGlobal(pos));
    });
}

// ---------------------------------------------------------------- views

void TfrmMain::btnFullTreeClick()
{
    // The flag is up while the tree is rebuilt and goes down just before the single vstTreeClick
    // at the end, which then acts on the first node.
    TreeBatchMode = true;
    if (!vstTree->currentItem())
        FocusFirstNode();
    LoadDossierTree();
    // Set again so that focusing the first node runs in batch mode whatever value the load left in
    // the flag.
    TreeBatchMode = true;
    FocusFirstNode();
    vstTree->viewport()->update();
    TreeBatchMode = false;
    vstTreeClick();
}

// Narrows the tree to its ticked nodes and keeps the focus where it was if that node is ticked. An
// unticked focused node gives way to the first top-level node. With no tick at all the tree stays
// as it is.
void TfrmMain::btnFilterTreeClick()
{
    if (CountCheckedNodes() == 0)
        return;
    TreeBatchMode = true;
    if (!vstTree->currentItem())
        FocusFirstNode();
    QTreeWidgetItem* keep = vstTree->currentItem();
    const int state = NodeCheck(keep);
    if (state == csUncheckedNormal || state == csUncheckedPressed)
        keep = vstTree->topLevelItem(0);
    // The narrowing deletes nodes: the kept node is found again by its ID afterwards.
    const DossierTreeNode* rec = NodeRecord(keep);
    // The ID is copied out because the record pointer may not outlive its node once the narrowing
    // has run.
    const QString keepId = rec ? rec->ID : QString();
    if (CountCheckedNodes() > 0)
        ShowCheckedNodesOnly();
    // The lookup may find nothing, for instance when the fallback node was itself removed. The
    // first node left in the tree is then taken, and an empty tree gets no focus.
    keep = FindNode(keepId);
    if (!keep)
        keep = vstTree->topLevelItem(0);
    TreeBatchMode = false;
    if (keep) {
        FocusNode(keep);
        keep->setSelected(true);
    }
    vstTreeClick();
    vstTree->setFocus();
}

void TfrmMain::btnTreeFullExpandClick()
{
    vstTree->expandAll();
}

void TfrmMain::btnTreeFullCollapseClick()
{
    vstTree->collapseAll();
}

// ---------------------------------------------------------------- ticks

namespace {
// Shared body of the three tick commands: each node's state is looked up in the table and replaced
// by the entry found there. The iterator visits collapsed branches too, so the command reaches
// nodes that are not on screen.
void ApplyTickTable(TfrmMain& main, const int (&table)[6])
{
    TreeBatchMode = true;
    main.BeginTreeUpdate();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QTreeWidgetItem* focused = main.vstTree->currentItem();
    for (QTreeWidgetItemIterator it(main.vstTree); *it; ++it) {
        const int s = TfrmMain::NodeCheck(*it);
        // The state is used as an array index, so anything outside 0 to 5 is skipped and that node
        // stays unchanged.
        if (s >= 0 && s < 6)
            TfrmMain::SetNodeCheck(*it, table[s]);
        QCoreApplication::processEvents();
    }
    // The node focused at the start is focused again while batch mode is still on. The pointer is
    // still good because the loop changes states and deletes no node.
    if (focused)
        main.FocusNode(focused);
    QApplication::restoreOverrideCursor();
    main.EndTreeUpdate();
    TreeBatchMode = false;
}
} // namespace

void TfrmMain::btnTreeCheckClick()
{
    ApplyTickTable(*this, kTickAll);
}

void TfrmMain::btnTreeCheckEmptyClick()
{
    ApplyTickTable(*this, kTickNone);
}

void TfrmMain::btnTreeCheckChangeClick()
{
    ApplyTickTable(*this, kTickSwap);
}

// ---------------------------------------------------------------- popup and statuses

bool TfrmMain::vstTreeContextPopup(const QPoint& pos)
{
    // From here to the end the method decides whether the menu may open for the node under the
    // mouse, and prepares its entries. The right-clicked node also becomes the focused one, which
    // the status commands depend on, as they work on the current item.
    TreeBatchMode = false;
    QTreeWidgetItem* node = vstTree->itemAt(pos);
    const DossierTreeNode* rec = NodeRecord(node);
    if (!node || !rec)
        return false;
    FocusNode(node);
    node->setSelected(true);
    vstTree->viewport()->update();

    // A top-level node has no parent, so parentRec is tested before its type is read.
    const DossierTreeNode* parentRec = NodeRecord(node->parent());
    if (rec->SHORT.trimmed() == QLatin1String("I/F.") ||
        (parentRec && parentRec->TYPE.trimmed() == QLatin1String("7"))) {
        // An "I/F." node, or a child of a type "7" node, gets the menu at once: nothing is
        // expanded, the entries keep the enabled state they had, and TreeBatchMode stays set while
        // the menu opens.
        TreeBatchMode = true;
        return true;
    }
    const QString type = rec->TYPE.trimmed();
    if (type != QLatin1String("0")) {
        // Fully, so that the node's attachment nodes come into view.
        std::function<void(QTreeWidgetItem*)> expand = [&](QTreeWidgetItem* n) {
            n->setExpanded(true);
            for (int i = 0; i < n->childCount(); ++i)
                expand(n->child(i));
        };
        expand(node);
    }
    const bool attachment = type == QLatin1String("7");
    // The entries exclude each other: on an attachment node (type "7") just the removal of the
    // attachment is enabled, on other nodes the readiness statuses and the two ways of attaching.
    mnuKeszulseg->menuAction()->setEnabled(!attachment);
    mnuCsatolTree->setEnabled(!attachment);
    Klsdokumentumcsatolsalinkeskapcsolattal1->setEnabled(!attachment);
    cs_torles->setEnabled(attachment);
    const bool text = type == QLatin1String("1") || type == QLatin1String("8");
    const bool workbook = type == QLatin1String("5") || type == QLatin1String("9") ||
                          type == QLatin1String("6");
    // Which picture list the menu shows; an attachment node keeps the one it had.
    if (text)
        vstTreePopupMenu->setProperty("imageList", QStringLiteral("imgTreePopupMenuWord"));
    else if (workbook)
        vstTreePopupMenu->setProperty("imageList", QStringLiteral("imgTreePopupMenuExcel"));
    // The menu opens for types 1, 5, 6, 7, 8 and 9. A type "0" node matches none of the three
    // groups, so the result is false, yet the node has been focused and selected by then.
    const bool opens = text || workbook || attachment;
    TreeBatchMode = false;
    return opens;
}

namespace {
// Stores a readiness code for the focused node in the dossier's "tree.dbf" and then in the node's
// record, and redraws the node. Without a focused node or a record it does nothing.
void SetFocusedNodeStatus(TfrmMain& main, const QString& code)
{
    QTreeWidgetItem* node = main.vstTree->currentItem();
    DossierTreeNode* rec = NodeRecord(node);
    if (!rec)
        return;
    main.BeginTreeUpdate();
    // A table component of its own is used here, so the file and row that tblTree stands on are
    // not disturbed.
    DbfTable* t = dm->tblTreeExport;
    try {
        Tdm::OpenTable(t, CurrentDossierFolder + QStringLiteral("/tree.dbf"));
        for (t->first(); !t->eof(); t->next()) {
            if (t->fieldByName(QStringLiteral("ID")).asString() == rec->ID) {
                t->edit();
                t->fieldByName(QStringLiteral("STATUS")).setAsString(code);
                t->post();
                // The record follows only after the post has succeeded, so the tree does not show
                // a status that the file lacks. If no row has the ID, both keep the old status.
                rec->STATUS = code;
                break;
            }
        }
        t->close();
    } catch (...) {
        // On failure the table is closed and the tree update ended before the exception goes on.
        // Otherwise the BeginTreeUpdate above would stay without its pair.
        if (t->active())
            t->close();
        main.EndTreeUpdate();
        throw;
    }
    main.RefreshNode(node);
    main.EndTreeUpdate();
}
} // namespace

void TfrmMain::mnuAlapClick()
{
    SetFocusedNodeStatus(*this, QStringLiteral("1"));
}

void TfrmMain::mnuElkeszultClick()
{
    SetFocusedNodeStatus(*this, QStringLiteral("2"));
}

void TfrmMain::mnuFuggobenClick()
{
    SetFocusedNodeStatus(*this, QStringLiteral("3"));
}

// ---------------------------------------------------------------- check marks

// Writes each node's check mark into a field of its first row in a tree table.
static void WriteCheckMarks(QTreeWidget* tree, const QString& treeTable, const QString& field)
{
    DbfTable* t = dm->tblTree;
    // Opened outside the try block: if opening fails, there is no edit to cancel and the exception
    // goes straight to the caller.
    Tdm::OpenTable(t, treeTable);
    try {
        // The bookmarks are collected before the first edit, because the scan moves the cursor
        // that the loop below positions for each node.
        const QHash<QString, Dataset::Bookmark> rows = FirstRowOfEachId(t);
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            const DossierTreeNode* rec = NodeRecord(*it);
            // Nodes without a row are skipped, and rows without a node are not touched. Saving
            // from the narrowed view therefore leaves the stored marks of the removed nodes as
            // they were.
            if (!rec || !rows.contains(rec->ID))
                continue;
            t->gotoBookmark(rows.value(rec->ID));
            t->edit();
            // A mixed node is stored as "1", the same as a checked one, so the difference between
            // them is not kept in the table.
            t->fieldByName(field).setAsString(CheckedValue(TfrmMain::NodeCheck(*it)));
            t->post();
        }
    } catch (...) {
        // A table left open here would keep the file in the state of the failure for
        // every later command.
        if (t->state() != Dataset::State::Browse)
            t->cancel();
        t->close();
        throw;
    }
    t->close();
}

void TfrmMain::btnTreeSaveClick()
{
    WriteCheckMarks(vstTree, CurrentDossierFolder + QStringLiteral("/tree.dbf"),
                    QStringLiteral("CHECKED"));
}

// Takes over the ticks saved for the method by btnTreeSelectedSaveClick, matching nodes to
// template rows by ID. The ticks go into the tree on screen and no row is written here;
// btnTreeSaveClick is what stores them in the dossier.
void TfrmMain::btnSavedSelectClick()
{
    if (!Dialogs::confirm(QStringLiteral(
            "A módszerre vonatkozó szűkített tartalomjegyzék bemásolása / létrehozása, az "
            "aktuális dossziéban.\r\n\r\nAz eddigi jelölések megszűnnek, a bevitt adatok "
            "természetesen nem károsodnak.\r\n\r\nIndulhat a folyamat ?"),
                          this))
        return;
    FocusFirstNode();
    if (QTreeWidgetItem* first = vstTree->topLevelItem(0))
        first->setSelected(true);
    vstTreeClick();
    // The tree is loaded anew before the ticks are set, so nodes that an earlier narrowing deleted
    // can receive theirs as well.
    LoadDossierTree();
    FocusFirstNode();
    if (QTreeWidgetItem* first = vstTree->topLevelItem(0))
        first->setSelected(true);
    vstTreeClick();

    const QString templateTree = TemplateTreeOfCurrentMethod();
    DbfTable* t = dm->tblTree;
    Tdm::OpenTable(t, templateTree);
    BeginTreeUpdate();
    const QHash<QString, Dataset::Bookmark> rows = FirstRowOfEachId(t);
    for (QTreeWidgetItemIterator it(vstTree); *it; ++it) {
        DossierTreeNode* rec = NodeRecord(*it);
        if (!rec)
            continue;
        // Stays empty for a node whose ID is not in the template. Such a node ends up unticked,
        // while the CHECKED value in its record is left alone.
        QString value;
        if (rows.contains(rec->ID)) {
            t->gotoBookmark(rows.value(rec->ID));
            value = t->fieldByName(QStringLiteral("READONLY")).asString().trimmed();
            rec->CHECKED = value.left(1);
        }
        SetNodeCheck(*it, value == QLatin1String("1") ? csCheckedNormal : csUncheckedNormal);
    }
    EndTreeUpdate();
    // Points tblTree back at the dossier's own table. Without this, the next code to use the
    // component would find the method template open in it.
    Tdm::OpenTable(t, CurrentDossierFolder + QStringLiteral("/tree.dbf"));
}

void TfrmMain::btnTreeSelectedSaveClick()
{
    if (!Dialogs::confirm(QStringLiteral(
            "A szűkített tartalomjegyzék jelöléseinek mentése másik, ugyanilyen módszerrel "
            "megnyitott dossziéban történő alkalmazás céljára.\r\n\r\nIndulhat a folyamat ?"),
                          this))
        return;
    // The marks go into READONLY of the template table, the field that btnSavedSelectClick reads
    // back. As the template belongs to the method, another dossier of the same method can pick
    // them up.
    WriteCheckMarks(vstTree, TemplateTreeOfCurrentMethod(), QStringLiteral("READONLY"));
}

// ---------------------------------------------------------------- export

void TfrmMain::btn11Click()
{
    // Always the open dossier's table of contents: the table component may still point at
    // the method template after its narrowed contents were saved.
    DbfTable* t = dm->tblTree;
    Tdm::OpenTable(t, CurrentDossierFolder + QStringLiteral("/tree.dbf"));
    // The model lives on the stack and the grid below holds a plain pointer to it, so the export
    // has to finish before this method returns.
    QStandardItemModel dbgrd1;
    dbgrd1.setObjectName(QStringLiteral("dbgrd1"));
    dbgrd1.setHorizontalHeaderLabels({QStringLiteral("Szint"), QStringLiteral("Rövid megnevezés"),
                                      QStringLiteral("Teljes megnevezés")});
    for (t->first(); !t->eof(); t->next()) {
        QList<QStandardItem*> row;
        // The field order must match the three header labels above and the three alignments below,
        // as columns are paired by position alone.
        for (const char* f : {"LEVEL", "SHORT", "TEXT"}) {
            auto* item = new QStandardItem(t->fieldByName(QString::fromLatin1(f)).asString());
            item->setEditable(false);
            row << item;
        }
        // The model takes ownership of the items here and frees them when it goes out of scope.
        dbgrd1.appendRow(row);
    }
    // The values have been copied into the model, so the table need not stay open during the
    // export.
    t->close();
    ExcelExport::Grid grid;
    grid.name = QStringLiteral("dbgrd1");
    grid.model = &dbgrd1;
    grid.alignments = {Qt::AlignRight, Qt::AlignLeft, Qt::AlignLeft};
    LastTreeExportFile = ExcelExport::ExportGridsToExcel({grid});
}

// ---------------------------------------------------------------- hidden commands

void TfrmMain::ToolButton37Click()
{
    // The IDs of the nodes in view, walking expanded branches only.
    QStringList inView;
    // The walk ends after 500 IDs. itemBelow follows the order on screen, and the second loop
    // relies on the list having that same order.
    for (QTreeWidgetItem* n = vstTree->topLevelItem(0); n && inView.size() < 500;
         n = vstTree->itemBelow(n)) {
        if (n->isHidden())
            break;
        if (const DossierTreeNode* rec = NodeRecord(n))
            inView << rec->ID;
    }
    LoadDossierTree();
    TreeBatchMode = true;
    BeginTreeUpdate();
    int next = 0;
    QTreeWidgetItem* n = vstTree->topLevelItem(0);
    while (n) {
        const DossierTreeNode* rec = NodeRecord(n);
        // The next node is fetched first, since n may be deleted below and could not be asked for
        // its successor then.
        QTreeWidgetItem* below = vstTree->itemBelow(n);
        // Both sequences are walked in step. With A and C in the list and the leaves A, B, C, D in
        // the tree, A and C match, B is deleted, and D goes too because the list is used up. A
        // node with children stays even without a match.
        if (next < inView.size() && rec && rec->ID == inView[next])
            ++next;
        else if (n->childCount() == 0)
            delete n;
        n = below;
    }
    EndTreeUpdate();
    FocusFirstNode();
    TreeBatchMode = false;
}

void TfrmMain::btnMarkedClick()
{
    TreeBatchMode = true;
    BeginTreeUpdate();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (QTreeWidgetItemIterator it(vstTree); *it; ++it) {
        const DossierTreeNode* rec = NodeRecord(*it);
        if (!rec)
            continue;
        // Status "1" is enough by itself, any other non-empty status needs a DATETIME as well, and
        // type "7" is always ticked. So status "2" with an empty DATETIME on a type "5" node
        // clears the tick.
        const bool mark = rec->STATUS == QLatin1String("1") ||
                          (!rec->STATUS.isEmpty() && !rec->DATETIME.isEmpty()) ||
                          rec->TYPE == QLatin1String("7");
        // Both outcomes are written, so ticks set earlier by hand are replaced and not added to.
        SetNodeCheck(*it, mark ? csCheckedNormal : csUncheckedNormal);
        QCoreApplication::processEvents();
    }
    QApplication::restoreOverrideCursor();
    EndTreeUpdate();
    FocusFirstNode();
    TreeBatchMode = false;
}

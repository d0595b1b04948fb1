// The dossier tree: how "tree.dbf" rows become nodes (nesting, hidden rows, records,
// check states, attachment markers, icons), the controller tree, the count of checked
// nodes, and the trees of the installed templates and of the sample dossier.
#include "common/ProgramFolder.h"
#include "common/ScriptedDialogs.h"
#include "core/AppPaths.h"
#include "core/TableLayouts.h"
#include "core/UpdatePackages.h"
#include "core/uDM.h"
#include "core/uOpen.h"
#include "platform/archive/ServiceArchive.h"
#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfTable.h"
#include "platform/text/TextControl.h"
#include "workspace/uMain.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QSplitter>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace {

struct Row
{
    const char* id;
    int level;
    const char* type = "0";
    const char* user = "";
    const char* checked = "";
    const char* status = "";
    int zoom = 0;
};

void writeRows(const QString& folder, const QList<Row>& rows)
{
    QDir().mkpath(folder);
    const QString file = folder + "/tree.dbf";
    DbfTable::createTable(file, TableLayouts::tree());
    DbfTable t;
    t.setTableName(file);
    t.open();
    for (const Row& r : rows) {
        t.append();
        t.fieldByName("ID").setAsString(r.id);
        t.fieldByName("LEVEL").setAsInteger(r.level);
        t.fieldByName("TYPE").setAsString(r.type);
        t.fieldByName("TEXT").setAsString(QStringLiteral("Sor ") + r.id);
        t.fieldByName("USER").setAsString(r.user);
        t.fieldByName("CHECKED").setAsString(r.checked);
        t.fieldByName("STATUS").setAsString(r.status);
        t.fieldByName("ZOOM").setAsInteger(r.zoom);
        t.post();
    }
    t.close();
}

void writeAttachments(const QString& folder, const QList<QPair<const char*, const char*>>& rows)
{
    const QString file = folder + "/kapcsol.dbf";
    DbfTable::createTable(file, TableLayouts::kapcsol());
    DbfTable t;
    t.setTableName(file);
    t.open();
    for (const auto& [id, type] : rows) {
        t.append();
        t.fieldByName("ID").setAsString(id);
        t.fieldByName("TYPE").setAsString(type);
        t.fieldByName("NAME").setAsString("cs_level.pdf");
        t.post();
    }
    t.close();
}

// The tree as text: IDs without leading zeros, children in brackets.
QString outline(QTreeWidgetItem* item)
{
    QString s = QString::number(NodeRecord(item)->ID.toInt());
    if (item->childCount() > 0) {
        QStringList children;
        for (int i = 0; i < item->childCount(); ++i)
            children << outline(item->child(i));
        s += '(' + children.join(' ') + ')';
    }
    return s;
}

QString outline(QTreeWidget* tree)
{
    QStringList top;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        top << outline(tree->topLevelItem(i));
    return top.join(' ');
}

int depth(const QTreeWidgetItem* item)
{
    int d = 1;
    for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent())
        ++d;
    return d;
}

struct DossierTree : ::testing::Test
{
    ProgramFolder program;
    Tdm store;
    ScriptedDialogs dialogs;
    QString folder;

    DossierTree()
    {
        dm = &store;
        ResetDossierState();
        frmMain = new TfrmMain;
        folder = program.file("Data\\Save\\AB_2026.01_2026.12_02");
        CurrentDossierFolder = folder;
        OpenedMethodCode = "02";
    }
    ~DossierTree() override
    {
        delete frmMain;
        frmMain = nullptr;
        frmOpen = nullptr;
        dm = nullptr;
    }

    void load(const QList<Row>& rows, const QList<QPair<const char*, const char*>>& links = {})
    {
        // The loader leaves the attachment table open on the dossier.
        if (store.tblKapcsol->active())
            store.tblKapcsol->close();
        writeRows(folder, rows);
        writeAttachments(folder, links);
        frmMain->LoadDossierTree();
    }
    QTreeWidgetItem* node(const char* id) { return frmMain->FindNode(id); }
    DossierTreeNode& rec(const char* id)
    {
        QTreeWidgetItem* n = node(id);
        EXPECT_NE(n, nullptr) << id;
        static DossierTreeNode none;
        return n ? *NodeRecord(n) : none;
    }
};

} // namespace

// Each row goes under the last shown row one level above it; every USER "1" row is left
// out, also the second of a run and the last row of the file.
TEST_F(DossierTree, NestingByLevelLeavesOutEveryHiddenRow)
{
    const struct Case
    {
        const char* name;
        QList<Row> rows;
        const char* tree;
    } cases[] = {
        {"levels", {{"00010", 1}, {"00020", 2}, {"00030", 3}, {"00040", 2}, {"00050", 1}},
         "10(20(30) 40) 50"},
        {"a hidden row", {{"00010", 1}, {"00020", 2, "1", "1"}, {"00030", 2, "1"}}, "10(30)"},
        {"two hidden rows, the second deeper",
         {{"00010", 1}, {"00020", 2, "1"}, {"00030", 2, "0", "1"}, {"00040", 3, "1", "1"},
          {"00050", 2, "5"}},
         "10(20 50)"},
        {"a hidden last row", {{"00010", 1}, {"00020", 2, "1"}, {"00030", 2, "1", "1"}},
         "10(20)"},
        {"back up three levels past a hidden row",
         {{"00010", 1}, {"00020", 2}, {"00030", 3}, {"00040", 4, "1", "1"}, {"00050", 1}},
         "10(20(30)) 50"},
        {"the child of a hidden chapter",
         {{"00010", 1}, {"00020", 2, "0", "1"}, {"00030", 3, "1"}, {"00040", 2}},
         "10(30 40)"},
        {"USER other than 1 is shown", {{"00010", 1, "0", "2"}, {"00020", 2, "1", " "}},
         "10(20)"},
        {"nothing but hidden rows", {{"00010", 1, "0", "1"}, {"00020", 2, "1", "1"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeBatchMode = true;
        load(c.rows);
        EXPECT_EQ(outline(frmMain->vstTree), c.tree);
        // Focusing the first node is a selection change, which ends a batch.
        EXPECT_EQ(TreeBatchMode, QString(c.tree).isEmpty());
        // The first node has the focus and is selected; no document work started.
        QTreeWidgetItem* first = frmMain->vstTree->topLevelItem(0);
        EXPECT_EQ(frmMain->FocusedNode(), first);
        if (first) {
            EXPECT_TRUE(first->isSelected());
        }
        EXPECT_FALSE(store.tblTree->active());
        EXPECT_TRUE(store.tblKapcsol->active());
    }
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.messages().join('\n').toStdString();
}

TEST_F(DossierTree, RecordsTakeEveryFieldAndTheCheckStateByType)
{
    writeRows(folder, {{"00010", 1, "0", "", "1"},
                       {"00020", 2, "5", "", "1", "2", 0},
                       {"00030", 2, "1", "", "0", "", 150},
                       {"00040", 2, "6", "", ""},
                       {"00050", 2, "7", "", "1"}});
    {
        DbfTable t;
        t.setTableName(folder + "/tree.dbf");
        t.open();
        ASSERT_TRUE(t.locate("ID", "00020"));
        t.edit();
        t.fieldByName("SHORT").setAsString("II/B5.1");
        t.fieldByName("NAME").setAsString("II.B5_kieg.vts");
        t.fieldByName("SHEET").setAsInteger(62);
        t.fieldByName("DATETIME").setAsString("2026.03.04 10:11:12");
        t.fieldByName("READONLY").setAsString("1");
        t.fieldByName("HEADLINE").setAsString("A1:IV3");
        t.fieldByName("PAGEORIENT").setAsString("F");
        t.fieldByName("PAGE_FROW").setAsInteger(11);
        t.fieldByName("LAST_COL").setAsString("T");
        t.post();
        t.close();
    }
    writeAttachments(folder, {});
    frmMain->LoadDossierTree();

    const DossierTreeNode& r = rec("00020");
    EXPECT_EQ(r.TYPE, "5");
    EXPECT_EQ(r.LEVEL, 2);
    EXPECT_EQ(r.SHORT, "II/B5.1");
    EXPECT_EQ(r.TEXT, "Sor 00020");
    EXPECT_EQ(r.NAME, "II.B5_kieg.vts");
    EXPECT_EQ(r.SHEET, 62);
    EXPECT_EQ(r.STATUS, "2");
    EXPECT_EQ(r.CHECKED, "1");
    EXPECT_EQ(r.DATETIME, "2026.03.04 10:11:12");
    EXPECT_EQ(r.READONLY, "1");
    EXPECT_EQ(r.ZOOM, 100) << "a stored 0 reads as 100";
    EXPECT_EQ(r.HEADLINE, "A1:IV3");
    EXPECT_EQ(r.PAGEORIENT, "F");
    EXPECT_EQ(r.PAGE_FROW, 11);
    EXPECT_EQ(r.LAST_COL, "T");
    EXPECT_EQ(rec("00030").ZOOM, 150);

    // A ticked chapter loads mixed, a ticked document of any kind checked, others unchecked.
    const struct { const char* id; int state; Qt::CheckState shown; } checks[] = {
        {"00010", csMixedNormal, Qt::PartiallyChecked},
        {"00020", csCheckedNormal, Qt::Checked},
        {"00030", csUncheckedNormal, Qt::Unchecked},
        {"00040", csUncheckedNormal, Qt::Unchecked},
        {"00050", csCheckedNormal, Qt::Checked},
    };
    for (const auto& c : checks) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(TfrmMain::NodeCheck(node(c.id)), c.state);
        EXPECT_EQ(node(c.id)->checkState(0), c.shown);
        EXPECT_TRUE(node(c.id)->flags() & Qt::ItemIsUserCheckable);
    }
    // The loader's states are not propagated: the chapter stays mixed over its children.
    EXPECT_EQ(frmMain->vstTree->topLevelItem(0)->text(0), "Sor 00010");
}

// The marker of a row with an attachment goes up three levels from level 4, two from
// level 3 and one from any other level; the chapter icons show it.
TEST_F(DossierTree, AttachmentMarkersReachTheAncestorsByLevel)
{
    load({{"10000", 1}, {"10100", 2}, {"10200", 3, "1", "", "", "1"}, {"10201", 4, "7"},
          {"20000", 1}, {"20100", 2}, {"20200", 3}, {"20300", 4, "5", "", "", "1"}, {"20301", 5, "7"},
          {"30000", 1}, {"30100", 2, "1"}},
         {{"10201", "0"}, {"20301", "1"}, {"30100", "1"}});
    const struct { const char* id; const char* link; } marks[] = {
        {"10201", "0"}, {"10200", "0"}, {"10100", "0"}, {"10000", "0"},
        {"20301", "1"}, {"20300", "1"}, {"20200", ""},  {"20100", ""}, {"20000", ""},
        {"30100", "1"}, {"30000", "1"},
    };
    for (const auto& m : marks)
        EXPECT_EQ(rec(m.id).LINK, m.link) << m.id;

    const struct { const char* id; bool expanded; int icon; } icons[] = {
        {"10000", false, 34}, {"10000", true, 36}, {"20000", false, 19}, {"20000", true, 20},
        {"10200", false, 22}, {"20300", false, 25}, {"10201", false, 28},
    };
    for (const auto& i : icons) {
        SCOPED_TRACE(i.id);
        node(i.id)->setExpanded(i.expanded);
        EXPECT_EQ(frmMain->vstTreeGetImageIndex(node(i.id)), i.icon);
        // What the widget shows follows the record.
        EXPECT_EQ(node(i.id)->icon(0).cacheKey() != QIcon().cacheKey(), true);
    }
}

TEST(TreeIcons, IndexByTypeStatusMarkerAndExpansion)
{
    const struct { const char* type; const char* status; bool marked; bool expanded; int icon; } cases[] = {
        {"1", "", false, false, 0},   {"8", "", true, false, 0},    {"1", "1", false, false, 23},
        {"1", "1", true, false, 22},  {"8", "2", false, false, 3},  {"1", "3", true, false, 9},
        {"1", "8", false, false, 38}, {"1", "9", false, false, -1},
        {"5", "", false, false, 1},   {"9", "", true, false, 1},    {"6", "1", false, false, 24},
        {"5", "1", true, false, 25},  {"9", "2", false, false, 4},  {"6", "3", true, false, 8},
        {"5", "9", false, false, 38}, {"5", "8", false, false, -1}, {"9", "8", false, false, -1},
        {"0", "", false, false, 19},  {"0", "", false, true, 20},   {"0", "", true, false, 34},
        {"0", "", true, true, 36},    {"0", "2", false, false, -1},
        {"7", "", false, false, 28},  {"7", "3", true, true, 28},   {"4", "", false, false, -1},
    };
    for (const auto& c : cases) {
        DossierTreeNode n;
        n.TYPE = c.type;
        n.STATUS = c.status;
        n.LINK = c.marked ? "*" : "";
        EXPECT_EQ(TreeIconIndex(n, c.expanded), c.icon)
            << "TYPE " << c.type << " STATUS '" << c.status << "' marked " << c.marked
            << " expanded " << c.expanded;
    }
}

// Checked documents count, mixed chapters do not; of the pressed states only "mixed while
// pressed" counts. Nodes below collapsed chapters count as well.
TEST_F(DossierTree, CountCheckedNodesOverTheWholeTree)
{
    load({{"00010", 1, "0", "", "1"}, {"00020", 2, "1"}, {"00030", 3, "5"}, {"00040", 1, "0", "", "1"}});
    EXPECT_EQ(CountCheckedNodes(), 0) << "only chapters loaded as mixed";
    const struct { int state; int count; } cases[] = {
        {csCheckedNormal, 1}, {csCheckedPressed, 0}, {csMixedPressed, 1}, {csUncheckedPressed, 0},
    };
    for (const auto& c : cases) {
        TfrmMain::SetNodeCheck(node("00030"), c.state);
        EXPECT_EQ(CountCheckedNodes(), c.count) << c.state;
    }
    // Setting a node's state in code changes that node alone.
    TfrmMain::SetNodeCheck(node("00030"), csCheckedNormal);
    EXPECT_EQ(TfrmMain::NodeCheck(node("00020")), csUncheckedNormal);
    EXPECT_EQ(TfrmMain::NodeCheck(node("00010")), csMixedNormal);
}

TEST_F(DossierTree, ControllerTreeNestsLikeTheDossierTree)
{
    const QString file = program.file("Data\\treeorig.dbf");
    DbfTable::createTable(file, {{"ID", FieldType::Character, 5, 0}, {"LEVEL", FieldType::Numeric, 2, 0},
                                 {"TEXT", FieldType::Character, 200, 0}, {"SHEET", FieldType::Numeric, 3, 0},
                                 {"ROW", FieldType::Numeric, 5, 0}, {"USER", FieldType::Character, 1, 0}});
    const struct { const char* id; int level; const char* user; int sheet; int row; } rows[] = {
        {"00010", 1, "", 0, 0},   {"00020", 2, "", 1, 6},   {"00030", 2, "1", 1, 7},
        {"00040", 3, "1", 1, 8},  {"00050", 2, "", 2, 6},   {"00060", 1, "1", 0, 0},
    };
    DbfTable t;
    t.setTableName(file);
    t.open();
    for (const auto& r : rows) {
        t.append();
        t.fieldByName("ID").setAsString(r.id);
        t.fieldByName("LEVEL").setAsInteger(r.level);
        t.fieldByName("TEXT").setAsString(QStringLiteral("Főlap ") + r.id);
        t.fieldByName("SHEET").setAsInteger(r.sheet);
        t.fieldByName("ROW").setAsInteger(r.row);
        t.fieldByName("USER").setAsString(r.user);
        t.post();
    }
    t.close();

    QTreeWidget tree;
    LoadTemplateTreeInto(&tree);
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* top = tree.topLevelItem(0);
    ASSERT_EQ(top->childCount(), 2);
    EXPECT_EQ(top->child(0)->childCount(), 0);
    const TemplateTreeNode* second = TemplateNodeRecord(top->child(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->ID, "00050");
    EXPECT_EQ(second->TEXT, "Főlap 00050");
    EXPECT_EQ(second->SHEET, 2);
    EXPECT_EQ(second->ROW, 6);
    EXPECT_EQ(tree.currentItem(), top);
    EXPECT_FALSE(store.tblTreeOrig->active());
}

// The controller's empty template and the sample controller, unpacked over the working
// tables as the controller window does it, load as three-level trees: the eighteen lead
// sheets, their rows, the accounts under the rows carrying their row's place.
TEST_F(DossierTree, ShippedControllersLoadAsLeadSheetTrees)
{
    const struct
    {
        const char* archive;
        bool postings; // accounts with postings, written with "*"
    } controllers[] = {{"Data\\Save\\orig_sema.7z", false}, {"Data\\Save\\demo.zs", true}};
    for (const auto& c : controllers) {
        SCOPED_TRACE(c.archive);
        ASSERT_TRUE(Extract7zArchive(program.file(c.archive), program.file("Data")).ok());
        QTreeWidget tree;
        LoadTemplateTreeInto(&tree);
        ASSERT_EQ(tree.topLevelItemCount(), 18);
        int rows = 0, accounts = 0, starred = 0;
        for (int s = 0; s < 18; ++s) {
            QTreeWidgetItem* sheet = tree.topLevelItem(s);
            const TemplateTreeNode* heading = TemplateNodeRecord(sheet);
            ASSERT_NE(heading, nullptr);
            EXPECT_EQ(heading->LEVEL, 1);
            EXPECT_EQ(heading->SHEET, s + 1);
            EXPECT_GT(sheet->childCount(), 0);
            for (int r = 0; r < sheet->childCount(); ++r) {
                const TemplateTreeNode* row = TemplateNodeRecord(sheet->child(r));
                ASSERT_NE(row, nullptr);
                EXPECT_EQ(row->LEVEL, 2);
                EXPECT_EQ(row->SHEET, s + 1);
                EXPECT_GE(row->ROW, 6);
                ++rows;
                for (int a = 0; a < sheet->child(r)->childCount(); ++a) {
                    const TemplateTreeNode* account = TemplateNodeRecord(sheet->child(r)->child(a));
                    ASSERT_NE(account, nullptr);
                    EXPECT_EQ(account->LEVEL, 3);
                    EXPECT_EQ(account->SHEET, row->SHEET);
                    EXPECT_EQ(account->ROW, row->ROW);
                    EXPECT_EQ(sheet->child(r)->child(a)->childCount(), 0);
                    ++accounts;
                    starred += account->TEXT.contains('*') ? 1 : 0;
                }
            }
        }
        EXPECT_EQ(rows, 118);
        EXPECT_GT(accounts, 200);
        EXPECT_EQ(starred > 0, c.postings);
        EXPECT_FALSE(store.tblTreeOrig->active());
    }
}

// A dossier made from each installed method template: every shown row becomes a node at
// the depth of its LEVEL, in file order, and no hidden row has a node.
TEST_F(DossierTree, InstalledTemplatesLoadWithTheirNesting)
{
    const struct { const char* code; const char* letter; } methods[] = {
        {"01", "M"}, {"02", "K"}, {"03", "P"}, {"04", "T"}, {"05", "O"}, {"06", "F"}};
    for (const auto& m : methods) {
        SCOPED_TRACE(m.letter);
        const QString templ = program.file(QStringLiteral("Data\\Orig\\") + m.letter);
        folder = program.file(QStringLiteral("Data\\Save\\AB_2026.01_2026.12_") + m.code);
        QDir().mkpath(folder);
        for (const QString& f : QDir(templ).entryList({"*.dbf", "*.dbt", "*.vts"}, QDir::Files))
            ASSERT_TRUE(QFile::copy(templ + '/' + f, folder + '/' + f)) << f.toStdString();
        CurrentDossierFolder = folder;
        OpenedMethodCode = m.code;

        QStringList shown;
        QStringList hidden;
        QMap<QString, int> levels;
        DbfTable t;
        t.setTableName(folder + "/tree.dbf");
        t.open();
        for (t.first(); !t.eof(); t.next()) {
            const QString id = t.fieldByName("ID").asString();
            (t.fieldByName("USER").asString().trimmed() == "1" ? hidden : shown) << id;
            levels[id] = int(t.fieldByName("LEVEL").asInteger());
        }
        t.close();
        ASSERT_GE(hidden.size(), 2);

        frmMain->LoadDossierTree();
        EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.messages().join('\n').toStdString();
        QStringList ids;
        for (QTreeWidgetItemIterator it(frmMain->vstTree); *it; ++it) {
            const DossierTreeNode* r = NodeRecord(*it);
            ids << r->ID;
            EXPECT_EQ(depth(*it), levels[r->ID]) << r->ID.toStdString();
        }
        EXPECT_EQ(ids, shown);
        for (const QString& id : hidden)
            EXPECT_EQ(frmMain->FindNode(id), nullptr) << id.toStdString();
        // After the two hidden rows under II/B4-5. the next document is II/B4.'s sibling.
        ASSERT_NE(node("15700"), nullptr);
        ASSERT_NE(node("15700")->parent(), nullptr);
        EXPECT_EQ(NodeRecord(node("15700")->parent())->ID, "13700");
        EXPECT_EQ(node("13800")->childCount(), 0);
        EXPECT_EQ(frmMain->FocusedNode(), frmMain->vstTree->topLevelItem(0));

        // The small-enterprise method paints the two "A" statement captions green.
        const QColor green(0, 179, 89);
        for (QTreeWidgetItemIterator it(frmMain->vstTree); *it; ++it) {
            const bool statement = NodeRecord(*it)->TEXT.startsWith("Egyszerűsített mérleg \"A\"")
                                   || NodeRecord(*it)->TEXT.startsWith("Összköltség eljárással");
            EXPECT_EQ((*it)->foreground(0).color() == green, statement && QString(m.code) == "02")
                << NodeRecord(*it)->ID.toStdString();
        }
    }
}

// The installed register lists the sample dossier; the open dialog keeps it out of the
// recycle bin and opens it with its attachment node and markers.
TEST_F(DossierTree, SampleDossierOpensFromTheInstalledRegister)
{
    frmOpen = new TfrmOpen(frmMain);
    frmOpen->FormShow();
    ASSERT_EQ(frmOpen->grdOpenModel->rowCount(), 1);
    EXPECT_EQ(frmOpen->grdOpenModel->fieldText(0, "ID"), "00");
    EXPECT_EQ(frmOpen->grdOpenModel->fieldText(0, "TOL"), "2026.01");
    EXPECT_EQ(frmOpen->grdOpenModel->fieldText(0, "IG"), "2026.12");
    frmOpen->SelectRow(0);
    frmOpen->grdOpenCellClick();
    EXPECT_FALSE(frmOpen->rgDosszieHelye->isEnabled());
    EXPECT_FALSE(frmOpen->chkLomtar->isEnabled());

    frmOpen->btnRendbenClick();
    EXPECT_TRUE(frmMain->DossierOpen());
    EXPECT_TRUE(CurrentDossierFolder.endsWith("00_2026.01_2026.12_02"));
    EXPECT_TRUE(frmMain->windowTitle().contains("00. Halvorn Számítástechnikai Kft.")) << frmMain->windowTitle().toStdString();
    // Its documents go to the one folder the start-up makes for the sample.
    EXPECT_EQ(OpenedDocumentsFolder(),
              DocumentsFolder("00", SampleClientName(), "2026.01", "2026.12"));
    EXPECT_TRUE(OpenedDocumentsFolder().endsWith(
        "/Kestro26 dokumentumok/00. Halvorn Számítástechnikai Kft. - (2026.01-2026.12)"))
        << OpenedDocumentsFolder().toStdString();
    QTreeWidgetItem* attachment = nullptr;
    for (QTreeWidgetItemIterator it(frmMain->vstTree); *it; ++it)
        if (NodeRecord(*it)->TYPE == "7")
            attachment = *it;
    ASSERT_NE(attachment, nullptr);
    EXPECT_EQ(frmMain->vstTreeGetImageIndex(attachment), 28);
    for (QTreeWidgetItem* p = attachment; p; p = p->parent())
        EXPECT_FALSE(NodeRecord(p)->LINK.isEmpty()) << NodeRecord(p)->ID.toStdString();
    for (const Dialogs::Shown& s : dialogs.shown())
        EXPECT_EQ(s.title, "Információ") << s.text.toStdString();

    // A text the sample holds opens from the dossier, with no question about a newer
    // template: the installed templates are not newer than the sample's texts.
    dialogs.clear();
    frmMain->FocusNode(frmMain->FindNode("10200"));
    frmMain->vstTreeClick();
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.messages().join('\n').toStdString();
    EXPECT_TRUE(frmMain->pnlWord->document()->toPlainText().contains("Ügyfél neve: Halvorn Számítástechnikai Kft."));
}

// The restore button of either caption folds the tree pane to a strip at the edge and
// brings it back at the width it had.
TEST_F(DossierTree, EitherCaptionButtonFoldsTheTreePaneAndBringsItBack)
{
    frmMain->resize(1000, 700);
    frmMain->ShowWorkArea();
    frmMain->show();
    frmMain->panels->setSizes({320, 680});
    const int width = frmMain->panels->sizes()[0];
    auto* treeButton = frmMain->findChild<QToolButton*>("pnlTreeButton");
    auto* workButton = frmMain->findChild<QToolButton*>("pnlWorkButton");
    ASSERT_NE(treeButton, nullptr);
    ASSERT_NE(workButton, nullptr);
    const struct { QToolButton* fold; QToolButton* restore; } ways[] = {
        {treeButton, workButton}, {workButton, treeButton}, {treeButton, treeButton}};
    for (const auto& w : ways) {
        w.fold->click();
        EXPECT_TRUE(frmMain->vstTree->isHidden());
        EXPECT_FALSE(treeButton->isHidden()) << "the folded pane keeps its restore button";
        EXPECT_LT(frmMain->panels->sizes()[0], 60);
        w.restore->click();
        EXPECT_FALSE(frmMain->vstTree->isHidden());
        EXPECT_EQ(frmMain->panels->sizes()[0], width);
    }
}

// A check box the user clicks carries its state down to every node below and sets each
// node above by its children: checked, unchecked or mixed.
TEST_F(DossierTree, AUserClickKeepsTheCheckBoxesConsistent)
{
    load({{"00010", 1}, {"00020", 2}, {"00030", 3, "1"}, {"00040", 3, "5"}, {"00050", 2, "1"},
          {"00060", 1}, {"00070", 2, "1"}});
    auto click = [&](const char* id, Qt::CheckState to) { node(id)->setCheckState(0, to); };
    auto states = [&] {
        QString s;
        for (const char* id : {"00010", "00020", "00030", "00040", "00050", "00060", "00070"})
            s += QString::number(TfrmMain::NodeCheck(node(id)));
        return s;
    };
    click("00020", Qt::Checked);
    EXPECT_EQ(states(), "4222000") << "the chapter and its documents, the top chapter mixed";
    click("00050", Qt::Checked);
    EXPECT_EQ(states(), "2222200");
    click("00030", Qt::Unchecked);
    EXPECT_EQ(states(), "4402200");
    click("00010", Qt::Unchecked);
    EXPECT_EQ(states(), "0000000");
    // The records keep what the file said: the check box alone changed.
    EXPECT_TRUE(rec("00020").CHECKED.isEmpty());
    EXPECT_EQ(CountCheckedNodes(), 0);
}

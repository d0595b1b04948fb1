// Outside files attached under a document: the tree's attach, open and delete commands,
// the hidden tab form, and the rewrite of the dossier's tables in ID order.
#include "DossierWindow.h"

#include "core/TableResort.h"
#include "platform/dbf/DbfError.h"
#include "platform/shell/DesktopApps.h"

#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QTabBar>
#include <QUrl>

using namespace dossier_window;

namespace {

// The last two digits are room for attachments: those of 12300 are numbered from 12301 up to 12399
// at most.
const QString kDoc = "12300";        // II/A.1, a workbook at level 3
const QString kText = "10300";       // I/A.2, a text at level 3
const QString kDocParent = "12100";  // II/A.
const QString kDocTop = "12000";     // II.

// The rewrite in ID order uses work files of this name whichever table it sorts, so an empty list
// means that it left nothing behind.
QStringList workTableFiles(const QString& folder)
{
    return QDir(folder).entryList({"tree_tmp*"}, QDir::Files);
}

// A file that cannot be opened gives the same empty result as an empty file, so comparisons are
// meaningful against known contents.
QByteArray bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The row lands at the end of the table whatever its ID, so the table has to be sorted before the
// tree is loaded from it.
void appendTreeRow(const QString& folder, const QString& id, int level, const QString& type)
{
    setRow(folder + "/tree.dbf",
           {{"ID", id}, {"LEVEL", QString::number(level)}, {"TYPE", type}, {"SHORT", id},
            {"TEXT", id}},
           true);
}

struct Attachments : DossierWindow
{
    QList<QUrl> opened;
    Attachments()
    {
        // Records the address and reports success, so no outside program starts during a test.
        DesktopApps::setOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }
    // The opener holds this fixture's address, so it is taken out before the fixture is gone.
    ~Attachments() override { DesktopApps::setOpener(nullptr); }

    // A file the user picks, in the documents folder.
    QString outside(const QString& name, const QByteArray& contents = "tartalom")
    {
        QDir().mkpath(program.documents());
        const QString path = program.documents() + '/' + name;
        // The file closes when f goes out of scope on return, so the contents are on disk by the
        // time the caller has the path.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contents);
        return path;
    }
    // The tree popup's attach item on a document, answering the chooser with a file
    // ("" cancels).
    void attach(const QString& docId, const QString& file, bool copy = true)
    {
        // The click makes the document the focused node, which the command works on. The answer
        // has to be queued before the trigger, because the chooser is asked for while trigger
        // runs.
        click(docId);
        dialogs.answerText(file);
        (copy ? frmMain->mnuCsatolTree : frmMain->Klsdokumentumcsatolsalinkeskapcsolattal1)
            ->trigger();
    }
    QStringList treeIds() const
    {
        QStringList ids;
        for (const auto& r : rows(folder + "/tree.dbf", {"ID"}))
            ids << r["ID"];
        return ids;
    }
    // The rows come in file order, which is the order of attaching and not of ID.
    QList<QHash<QString, QString>> links() const
    {
        return rows(folder + "/kapcsol.dbf", {"ID", "TYPE", "NAME", "UTVONAL"});
    }
};

} // namespace

// Follows a copy and a link through the tables, the dossier folder and the tree. The copy has type
// 0, an empty path and a cs_ file in the folder; the link has type 1, the path of the outside file
// and no file of its own.
TEST_F(Attachments, CopyAndLinkBecomeNodesRightAfterTheirDocument)
{
    openTree();
    const QString pdf = outside("Mérleg 2026.pdf", "pdf-tartalom");
    const QString big = outside("nagy.zip");
    attach(kDoc, pdf, true);
    attach(kDoc, big, false);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();

    // The rows: after the document, in ID order, with the copy's and the link's fields.
    const QStringList ids = treeIds();
    const int at = ids.indexOf(kDoc);
    // indexOf gives -1 for a missing row, so the test stops here before the position is used.
    ASSERT_GE(at, 0);
    EXPECT_EQ(ids.mid(at, 3), (QStringList{kDoc, "12301", "12302"}));
    EXPECT_EQ(treeValue(folder, "12301", "TYPE"), "7");
    EXPECT_EQ(treeValue(folder, "12301", "LEVEL"), "4");
    EXPECT_EQ(treeValue(folder, "12301", "SHORT"), "Mérleg 2026.pdf");
    EXPECT_EQ(treeValue(folder, "12301", "TEXT"), "Mérleg 2026.pdf");
    EXPECT_EQ(treeValue(folder, "12301", "CHECKED"), "1");
    EXPECT_EQ(treeValue(folder, "12302", "SHORT"), "nagy.zip");
    const auto l = links();
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0], (QHash<QString, QString>{{"ID", "12301"}, {"TYPE", "0"},
                                             {"NAME", "cs_Mérleg 2026.pdf"}, {"UTVONAL", ""}}));
    EXPECT_EQ(l[1], (QHash<QString, QString>{{"ID", "12302"}, {"TYPE", "1"},
                                             {"NAME", "cs_nagy.zip"}, {"UTVONAL", big}}));
    EXPECT_EQ(bytes(folder + "/cs_Mérleg 2026.pdf"), "pdf-tartalom");
    EXPECT_FALSE(QFileInfo::exists(folder + "/cs_nagy.zip"));
    EXPECT_EQ(workTableFiles(folder), QStringList());

    // The nodes: under the document, marked; the document's status set in the tree only.
    QTreeWidgetItem* doc = node(kDoc);
    // Stops the test if a node is missing, since child would return null and the lines below read
    // its record.
    ASSERT_EQ(doc->childCount(), 2);
    EXPECT_EQ(NodeRecord(doc->child(0))->ID, "12301");
    EXPECT_EQ(NodeRecord(doc->child(1))->ID, "12302");
    EXPECT_EQ(NodeRecord(doc->child(1))->LEVEL, 4);
    EXPECT_EQ(NodeRecord(doc)->STATUS, "1");
    EXPECT_EQ(treeValue(folder, kDoc, "STATUS"), "");
    // The marker climbs from the attachment to the top of its branch: 12301, 12300, 12100, 12000.
    for (const QString& id : {QString("12301"), kDoc, kDocParent, kDocTop})
        EXPECT_EQ(NodeRecord(node(id))->LINK, "*") << id.toStdString();
    EXPECT_EQ(frmMain->FocusedNode(), doc);
    EXPECT_TRUE(doc->isExpanded());
    // The flag is shared by the whole program, so it has to be off again once the attachments are
    // in.
    EXPECT_FALSE(TreeBatchMode);

    // A new load of the tree shows the same.
    openTree();
    ASSERT_NE(node("12302"), nullptr);
    // This time the parent comes from the table alone: a level 4 row that follows the level 3
    // document.
    EXPECT_EQ(node("12302")->parent(), node(kDoc));
    EXPECT_EQ(TfrmMain::NodeCheck(node("12301")), csCheckedNormal);
}

// The new ID is one past the document's last attachment, or the document's ID plus one if it has
// none. If that number is taken or falls outside the group, the command refuses and leaves the
// tables, the folder and the node as they were.
TEST_F(Attachments, TheIdFollowsTheDocumentsOwnAttachmentsOrIsRefused)
{
    const QString refused = "";
    struct Case
    {
        const char* name;
        QList<std::tuple<QString, int, QString>> rows;   // extra tree rows: ID, LEVEL, TYPE
        QString expected;
    };
    // Only rows of type 7 count as attachments. With 12301 of type 7 and 12310 of type 5 the next
    // ID is 12302. With 12302 of type 1 that number is taken and is refused, not skipped to 12303.
    // After 12399 the next would be 12400, which belongs to another row of the tree.
    const QList<Case> cases = {
        {"first attachment", {}, "12301"},
        {"after two earlier ones", {{"12301", 4, "7"}, {"12302", 4, "7"}}, "12303"},
        {"a child document follows", {{"12350", 4, "1"}}, "12301"},
        {"attachment, then a child document", {{"12301", 4, "7"}, {"12310", 4, "5"}}, "12302"},
        {"the next ID is taken", {{"12301", 4, "7"}, {"12302", 4, "1"}}, refused},
        {"the group is full", {{"12399", 4, "7"}}, refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh table of contents for each case.
        QFile::remove(folder + "/tree.dbf");
        // QFile::copy does not overwrite, so the table of the previous case has to be removed
        // first.
        ASSERT_TRUE(QFile::copy(templates + "/tree.dbf", folder + "/tree.dbf"));
        QFile::remove(folder + "/kapcsol.dbf");
        // The memo file goes together with its table; one left from the previous case would not
        // belong to the fresh kapcsol.dbf.
        QFile::remove(folder + "/kapcsol.dbt");
        ASSERT_TRUE(QFile::copy(templates + "/kapcsol.dbf", folder + "/kapcsol.dbf"));
        if (QFileInfo::exists(templates + "/kapcsol.dbt")) {
            ASSERT_TRUE(QFile::copy(templates + "/kapcsol.dbt", folder + "/kapcsol.dbt"));
        }
        for (const auto& [id, level, type] : c.rows)
            appendTreeRow(folder, id, level, type);
        DbfTable a, b;
        // Moves the appended rows from the end to their place, so that 12301 stands between 12300
        // and 12400 when the tree is loaded.
        ResortTableById(a, b, folder + "/tree.dbf");
        openTree();
        // Taken after the extra rows are in, so a difference later can come only from the attach
        // command.
        const QStringList before = treeIds();
        // The record of dialogs runs on across the cases; cleared here, it holds this case's
        // messages only.
        dialogs.clear();
        attach(kDoc, outside("x.txt"));
        if (c.expected.isEmpty()) {
            ASSERT_EQ(dialogs.messages().size(), 1);
            EXPECT_EQ(dialogs.last().title, "Figyelem");
            EXPECT_TRUE(dialogs.last().text.contains("további csatolmány nem vehető fel"));
            EXPECT_EQ(treeIds(), before);
            EXPECT_TRUE(links().isEmpty());
            EXPECT_FALSE(QFileInfo::exists(folder + "/cs_x.txt"));
            EXPECT_TRUE(NodeRecord(node(kDoc))->LINK.isEmpty());
            EXPECT_EQ(NodeRecord(node(kDoc))->STATUS, "");
        } else {
            EXPECT_TRUE(dialogs.messages().isEmpty());
            ASSERT_EQ(links().size(), 1);
            EXPECT_EQ(links()[0]["ID"], c.expected);
            EXPECT_EQ(treeValue(folder, c.expected, "TYPE"), "7");
            ASSERT_NE(node(c.expected), nullptr);
            EXPECT_EQ(node(c.expected)->parent(), node(kDoc));
            // Left in the folder, this copy would fail the check of a refused case that cs_x.txt
            // does not exist, and the next copy would be named cs_x_2.txt.
            QFile::remove(folder + "/cs_x.txt");
        }
    }
}

// The tree in memory and the table on disk disagree here. The command has to notice that the
// document's row is missing and add neither a node nor a link row.
TEST_F(Attachments, DocumentRowMissingFromTheTableRefusesTheAttachment)
{
    openTree();
    setTreeValue(folder, kDoc, "ID", "12390");   // the node stays, its row is gone
    attach(kDoc, outside("x.txt"));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.last().text.contains("további csatolmány nem vehető fel"));
    EXPECT_EQ(node(kDoc)->childCount(), 0);
    EXPECT_TRUE(links().isEmpty());
}

// Covers the two ways an attachment can come to nothing before any table is touched: no file
// chosen, and a file that cannot be copied.
TEST_F(Attachments, CancelAndAFailedCopyChangeNothing)
{
    openTree();
    const QStringList before = treeIds();
    attach(kDoc, "");
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // shown also holds the file chooser, while messages holds message boxes only; so one is 1 and
    // the other 0 after a cancel.
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().kind, "open");
    EXPECT_EQ(dialogs.last().title, "Válasszon a csatolmányok közül !");

    // A file that cannot be read: no copy, so no row and no node.
    const QString gone = program.documents() + "/nincs-ilyen.pdf";
    // No file of this name was made, so the copy fails. The single message counted below belongs
    // to this attempt, as the cancelled one gave none.
    attach(kDoc, gone);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_TRUE(dialogs.last().text.contains(QDir::toNativeSeparators(gone)));

    // The list from the start of the test serves for both attempts, so a row added by either would
    // show.
    EXPECT_EQ(treeIds(), before);
    EXPECT_TRUE(links().isEmpty());
    EXPECT_EQ(node(kDoc)->childCount(), 0);
    EXPECT_EQ(NodeRecord(node(kDoc))->STATUS, "");
    EXPECT_TRUE(NodeRecord(node(kDoc))->LINK.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder + "/cs_nincs-ilyen.pdf"));
}

// A copy whose name is taken in the dossier folder gets a number before its extension, or at the
// end if it has none. The number depends on the folder and not on the document: the third
// szerzodes.doc hangs under another document and still becomes cs_szerzodes_3.doc.
TEST_F(Attachments, TheSameFileNameTwiceKeepsBothCopies)
{
    openTree();
    // A second folder allows the same file name with other contents, which shows whether a copy
    // was overwritten.
    QDir().mkpath(program.documents() + "/masik");
    attach(kDoc, outside("szerzodes.doc", "első"));
    QFile f(program.documents() + "/masik/szerzodes.doc");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("második");
    // Closing writes the buffered text out; the attach below copies the file from disk.
    f.close();
    attach(kDoc, f.fileName());
    attach(kText, outside("jegyzek", "harmadik"));   // no extension
    attach(kText, f.fileName() + "", true);
    attach(kText, program.documents() + "/jegyzek");

    EXPECT_EQ(bytes(folder + "/cs_szerzodes.doc"), "első");
    EXPECT_EQ(bytes(folder + "/cs_szerzodes_2.doc"), "második");
    EXPECT_EQ(bytes(folder + "/cs_szerzodes_3.doc"), "második");
    EXPECT_EQ(bytes(folder + "/cs_jegyzek"), "harmadik");
    EXPECT_EQ(bytes(folder + "/cs_jegyzek_2"), "harmadik");
    QStringList names;
    for (const auto& r : links())
        names << r["NAME"];
    // The order is that of attaching, with the IDs 12301, 12302, 10301, 10302 and 10303. The link
    // table is not sorted when a file is attached.
    EXPECT_EQ(names, (QStringList{"cs_szerzodes.doc", "cs_szerzodes_2.doc", "cs_jegyzek",
                                  "cs_szerzodes_3.doc", "cs_jegyzek_2"}));
    // The tree shows the copy's name without the cs_ prefix but with its number.
    EXPECT_EQ(treeValue(folder, "12302", "SHORT"), "szerzodes_2.doc");
    EXPECT_EQ(treeValue(folder, "12302", "TEXT"), "szerzodes_2.doc");
    // The third attachment of 10300, after 10301 for jegyzek and 10302 for szerzodes_3.doc.
    EXPECT_EQ(treeValue(folder, "10303", "TEXT"), "jegyzek_2");
}

// The new node takes over the document's unchecked state in memory, while its row is written with
// CHECKED 1. A reload reads the row, so the node comes back checked.
TEST_F(Attachments, AnUncheckedDocumentGivesAnUncheckedNodeThatLoadsChecked)
{
    openTree();
    TfrmMain::SetNodeCheck(node(kDoc), csUncheckedNormal);
    attach(kDoc, outside("a.txt"));
    EXPECT_EQ(TfrmMain::NodeCheck(node("12301")), csUncheckedNormal);
    EXPECT_EQ(NodeRecord(node("12301"))->CHECKED, "0");
    EXPECT_EQ(treeValue(folder, "12301", "CHECKED"), "1");
    openTree();
    EXPECT_EQ(TfrmMain::NodeCheck(node("12301")), csCheckedNormal);
}

// A double click on an attachment opens the copy in the dossier folder or, for a link, the outside
// file itself. If the file is gone, the message depends on the kind of attachment and nothing is
// opened.
TEST_F(Attachments, ADoubleClickOpensTheFileOrSaysWhyNot)
{
    openTree();
    const QString copied = outside("kep.png");
    const QString linked = outside("film.mkv");
    attach(kDoc, copied, true);
    attach(kDoc, linked, false);
    // Moves to another document first, so that LoadedNodeId can be kDoc in the first case only
    // through the click on its attachment.
    click(kText);

    struct Case
    {
        QString id;
        QString file;       // the file opened, or the one removed before the double click
        bool missing;
        QString message;
    };
    // The missing cases come last because they remove the files that the first two open.
    const QList<Case> cases = {
        {"12301", folder + "/cs_kep.png", false, ""},
        {"12302", linked, false, ""},
        {"12301", folder + "/cs_kep.png", true,
         "Sajnálom, a csatolt dokumentum nem található, a megadott helyen..."},
        {"12302", linked, true,
         "Sajnálom, a (linkes kapcsolattal) csatolt dokumentum nem található, a megadott "
         "helyen..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString() + (c.missing ? " missing" : ""));
        if (c.missing)
            QFile::remove(c.file);
        opened.clear();
        dialogs.clear();
        // A real double click starts with a click, which focuses the attachment and loads its
        // document; the second call does the opening.
        click(c.id);
        frmMain->vstTreeDblClick();
        if (c.missing) {
            EXPECT_TRUE(opened.isEmpty());
            ASSERT_EQ(dialogs.shown().size(), 1);
            EXPECT_EQ(dialogs.last().title, "Hiba");
            EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Error);
            EXPECT_EQ(dialogs.last().text, c.message);
        } else {
            EXPECT_TRUE(dialogs.shown().isEmpty());
            ASSERT_EQ(opened.size(), 1);
            EXPECT_EQ(opened[0].toLocalFile(), c.file);
        }
        // The document of the attachment stays in view, disabled; the focus is back on
        // the attachment.
        EXPECT_EQ(LoadedNodeId, kDoc);
        EXPECT_FALSE(frmMain->pnlWork->isEnabled());
        EXPECT_FALSE(frmMain->tbCommon->isEnabled());
        EXPECT_EQ(frmMain->FocusedNode(), node(c.id));
    }
    // Moving on enables the work area again.
    click(kText);
    // The click on the text document has to undo the disabling that the last attachment left
    // behind.
    EXPECT_TRUE(frmMain->pnlWork->isEnabled());
    EXPECT_TRUE(frmMain->tbCommon->isEnabled());

    // Any other node: nothing opens.
    opened.clear();
    dialogs.clear();
    // The focus is on the text document from the click above, not on an attachment.
    frmMain->vstTreeDblClick();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// Deletes the middle one of three attachments, then the other two, and checks the question, the
// focus and the link rows that remain. The first and third are links, so their paths in the memo
// file have to survive the removal of the row between them.
TEST_F(Attachments, DeletingAsksFirstAndKeepsTheOtherLinksReadable)
{
    openTree();
    const QString a = outside("első.txt"), b = outside("második.txt"), c = outside("harmadik.txt");
    attach(kDoc, a, false);
    attach(kDoc, b, true);
    attach(kDoc, c, false);
    click("12302");
    dialogs.clear();

    // With No the row and the node stay, so the same command can be repeated below with Yes.
    dialogs.answerButton(QMessageBox::No);
    frmMain->cs_torles->trigger();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Figyelem");
    EXPECT_EQ(dialogs.last().text, "Biztosan töröni kivánja, a kiválasztott csatolmányt ?");
    EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Warning);
    EXPECT_EQ(links().size(), 3);
    ASSERT_NE(node("12302"), nullptr);

    dialogs.answerButton(QMessageBox::Yes);
    frmMain->cs_torles->trigger();
    EXPECT_EQ(node("12302"), nullptr);
    // The focus goes to the previous sibling, otherwise to the next one, and to the document when
    // no attachment is left.
    EXPECT_EQ(frmMain->FocusedNode(), node("12301"));   // the previous sibling
    EXPECT_EQ(treeValue(folder, "12302", "ID"), "");
    EXPECT_TRUE(QFileInfo::exists(folder + "/cs_második.txt"));   // the copy stays
    EXPECT_EQ(workTableFiles(folder), QStringList());
    EXPECT_EQ(NodeRecord(node(kDoc))->LINK, "*");

    // Read back by another dBase reader: the remaining rows with their memo paths.
    const QString script =
        "import sys, dbfread\n"
        "for r in dbfread.DBF(sys.argv[1], encoding='cp1250', char_decode_errors='strict'):\n"
        "    print('%s|%s|%s|%s' % (r['ID'].strip(), r['TYPE'].strip(), r['NAME'].strip(),"
        " (r['UTVONAL'] or '').strip()))\n";
    QProcess p;
    p.start("/usr/bin/python3", {"-c", script, folder + "/kapcsol.dbf"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // Without the Python module there is nothing to compare. GTEST_SKIP returns from the test, so
    // the steps below run only where the module is present.
    if (out.isEmpty() && QString::fromUtf8(p.readAllStandardError()).contains("No module"))
        GTEST_SKIP() << "python3-dbfread is not installed";
    // The copy's row 12302 is gone, and both links still carry the full path they were attached
    // with.
    EXPECT_EQ(out.trimmed().split('\n'),
              (QStringList{"12301|1|cs_első.txt|" + a, "12303|1|cs_harmadik.txt|" + c}));

    // Deleting the first of the two leaves the focus on the next one; the last, on the
    // document.
    click("12301");
    dialogs.answerButton(QMessageBox::Yes);
    frmMain->cs_torles->trigger();
    EXPECT_EQ(frmMain->FocusedNode(), node("12303"));
    // No click is needed in between: the focus already moved to 12303, which is what this second
    // command deletes.
    dialogs.answerButton(QMessageBox::Yes);
    frmMain->cs_torles->trigger();
    EXPECT_EQ(frmMain->FocusedNode(), node(kDoc));
    EXPECT_TRUE(links().isEmpty());
    // With all three rows gone, 12400 follows the document directly, as in the template.
    EXPECT_EQ(treeIds().indexOf(kDoc) + 1, treeIds().indexOf("12400"));
}

// In this form an attachment is a tab and a link row under the document's own ID. It gets no tree
// row and no number, so both rows carry 10300, and only the markers show it in the tree.
TEST_F(Attachments, TheHiddenTabFormAttachesOpensAndDeletes)
{
    openTree();
    click(kText);   // I/A.2 at level 3
    const QString f = outside("levél.txt");
    dialogs.answerText(f);
    frmMain->mnuCsatol->trigger();
    dialogs.answerText(outside("kép.png"));
    frmMain->mnuCsatolLink->trigger();
    const auto l = links();
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0]["ID"], kText);
    EXPECT_EQ(l[0]["TYPE"], "0");
    EXPECT_EQ(l[1]["TYPE"], "1");
    EXPECT_TRUE(QFileInfo::exists(folder + "/cs_levél.txt"));
    // Tab 0 is the document itself and the attachments follow, so two files make three tabs. The
    // delete menu has entries for the attachments only, which puts its numbers one behind the
    // tabs'.
    ASSERT_EQ(frmMain->tsLinks->count(), 3);
    EXPECT_EQ(frmMain->tsLinks->tabText(1), " levél.txt ");
    EXPECT_EQ(frmMain->mnuCsatolTorles->actions().size(), 2);
    EXPECT_EQ(node(kText)->childCount(), 0);   // no node in this form
    for (const QString& id : {kText, QString("10100"), QString("10000")})
        EXPECT_EQ(NodeRecord(node(id))->LINK, "*") << id.toStdString();

    frmMain->tsLinksClick(1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toLocalFile(), folder + "/cs_levél.txt");
    // Opening a file leaves the document's tab selected, since the file is shown by an outside
    // program.
    EXPECT_EQ(frmMain->tsLinks->currentIndex(), 0);

    // Deleting the first tab, then the only one left, clears the markers of the branch.
    frmMain->mnuCsatolTorles->actions().at(0)->trigger();
    // The remaining file moves up to tab 1 and to entry 0 of the menu, so the next deletion uses
    // index 0 again.
    ASSERT_EQ(frmMain->tsLinks->count(), 2);
    EXPECT_EQ(frmMain->tsLinks->tabText(1), " kép.png ");
    EXPECT_EQ(links().size(), 1);
    // One link is left, so the marker has to stay until that one is deleted too.
    EXPECT_EQ(NodeRecord(node(kText))->LINK, "*");
    frmMain->mnuCsatolTorles->actions().at(0)->trigger();
    EXPECT_TRUE(links().isEmpty());
    EXPECT_FALSE(frmMain->mnuCsatolTorles->isEnabled());
    for (const QString& id : {kText, QString("10100"), QString("10000")})
        EXPECT_TRUE(NodeRecord(node(id))->LINK.isEmpty()) << id.toStdString();
}

// Sorts a table with a memo field, in the presence of old work files and a deleted row. Rows go in
// as 30002, 10001, 20003; with 20003 deleted, 10001 and 30002 have to come out, with their own
// memo texts.
TEST(TableResort, RewritesInIdOrderWithMemosAndLeavesNoWorkTable)
{
    TempDir dir;
    const QString table = dir.file("kapcsol.dbf");
    // The memo field gives the table a second file, kapcsol.dbt, which has to be replaced together
    // with the .dbf.
    DbfTable::createTable(table, {{"ID", FieldType::Character, 5, 0},
                                  {"NAME", FieldType::Character, 20, 0},
                                  {"UTVONAL", FieldType::Memo, 10, 0}});
    // A leftover of an earlier run that broke off.
    dir.write("tree_tmp.dbf", "régi");
    dir.write("tree_tmp.dbt", "régi");
    for (const auto& [id, memo] : {std::pair{"30002", "/b/második út"}, std::pair{"10001", "/a/első"},
                                   std::pair{"20003", "/c/harmadik"}})
        setRow(table, {{"ID", id}, {"NAME", id}, {"UTVONAL", memo}}, true);
    {
        DbfTable t;
        t.setTableName(table);
        t.open();
        t.locate("ID", "20003");
        t.deleteRecord();
        t.close();
    }
    DbfTable a, b;
    ResortTableById(a, b, table);
    // Both tables are handed back closed, so the caller can use them again and the file can be
    // opened by others.
    EXPECT_FALSE(a.active());
    EXPECT_FALSE(b.active());
    const auto r = rows(table, {"ID", "UTVONAL"});
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0]["ID"], "10001");
    EXPECT_EQ(r[0]["UTVONAL"], "/a/első");
    EXPECT_EQ(r[1]["UTVONAL"], "/b/második út");
    EXPECT_EQ(workTableFiles(dir.path()), QStringList());
    // The full listing would also show a leftover of a name other than tree_tmp.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"kapcsol.dbf", "kapcsol.dbt"}));
}

// If the sort breaks off, the exception reaches the caller, but only after both tables are closed
// and the work files removed. The original pair of files is untouched.
TEST(TableResort, AFailureKeepsTheOriginalAndLeavesNoWorkTable)
{
    TempDir dir;
    // No ID field: the sort fails after the work table was made.
    const QString table = dir.file("tree.dbf");
    DbfTable::createTable(table, {{"KOD", FieldType::Character, 5, 0},
                                  {"MEGJ", FieldType::Memo, 10, 0}});
    setRow(table, {{"KOD", "2"}, {"MEGJ", "b"}}, true);
    setRow(table, {{"KOD", "1"}, {"MEGJ", "a"}}, true);
    // Compares whole files rather than rows, so even a change that leaves the rows readable would
    // be noticed.
    const QByteArray dbf = bytes(table), dbt = bytes(dir.file("tree.dbt"));
    DbfTable a, b;
    EXPECT_THROW(ResortTableById(a, b, table), DbfError);
    EXPECT_FALSE(a.active());
    EXPECT_FALSE(b.active());
    EXPECT_EQ(bytes(table), dbf);
    EXPECT_EQ(bytes(dir.file("tree.dbt")), dbt);
    EXPECT_EQ(workTableFiles(dir.path()), QStringList());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"tree.dbf", "tree.dbt"}));
}

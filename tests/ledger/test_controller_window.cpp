// The lead-sheet controller window on a small template and a small hand-over file: a new
// controller, the account menu, assigning and removing accounts, the two views, saving
// and opening again, and the refusals that keep the tables as they were.
#include "common/ControllerTables.h"
#include "common/FileBytes.h"
#include "common/ProgramFolder.h"
#include "common/ScriptedDialogs.h"
#include "common/SystemFailures.h"
#include "common/TempDir.h"
#include "core/AppPaths.h"
#include "core/Formats.h"
#include "core/uDM.h"
#include "ledger/ControllerAccounts.h"
#include "core/TableLayouts.h"
#include "ledger/ControllerFiles.h"
#include "ledger/ControllerPosting.h"
#include "ledger/uTreeOrig.h"
#include "platform/archive/ServiceArchive.h"
#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfTable.h"
#include "platform/sheet/ExcelFiles.h"
#include "platform/shell/Printers.h"
#include "workspace/DossierTree.h"
#include "workspace/uMainState.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QStyleOptionMenuItem>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using Row = ControllerFiles::TreeRow;

// One posting of the hand-over file. The debit and credit sides name accounts by their code (K1),
// not by their ledger number (3111); the reader under test has to resolve one into the other.
struct Line
{
    // Code of the debited account. It must match the code of an Account passed to the same
    // handOver call for the posting to resolve.
    const char* debit;
    const char* credit;
    // Written into the amount element as text, so the value has no rounding or formatting of its
    // own.
    const char* amount;
};

// One account of the hand-over file. Its three texts go into the XML as they stand, so a name has
// to bring its own escaping, as "Anyag &amp; eszköz" does.
struct Account
{
    // The key the postings refer to; it does not appear in the tree, the menu or the tables the
    // tests read.
    const char* code;
    // The ledger number. Its leading digits decide where the account lands: 3112 goes under a
    // template row of 311, and its first digit gives the class.
    const char* number;
    const char* name;
};

// A hand-over file with the given accounts and one voucher per line.
QByteArray handOver(const QList<Account>& accounts, const QList<Line>& lines,
                    const QByteArray& company = "Minta Kft.")
{
    // One list entry is one line of the file; the join at the end puts CRLF between them. The
    // check block states how many accounts, vouchers and items follow, taken from the arguments,
    // so that the totals agree with the content for any input. Journals, periods, partners and
    // recorders are fixed at one each.
    QByteArrayList l = {R"(<?xml version="1.0" encoding="UTF-8"?>)", "<FokonyviAdatok>",
                        "<XMLAdatok>", "<Verzio>1.0</Verzio>", "<Program>", "<Nev>K</Nev>",
                        "<Verzio>1</Verzio>", "</Program>",
                        "<Letrehozva>2027-01-15T10:00:00</Letrehozva>", "</XMLAdatok>",
                        "<Cegadatok>", "<Nev>" + company + "</Nev>",
                        "<Adoszam>12345678-2-41</Adoszam>", "<KezdoDatum>2026-01-01</KezdoDatum>",
                        "<VegsoDatum>2026-12-31</VegsoDatum>", "<Penznem>HUF</Penznem>",
                        "<PenzEgyseg>Ft</PenzEgyseg>", "<Cim>", "<Orszag>HU</Orszag>",
                        "<Telepules>Budapest</Telepules>", "<Irszam>1011</Irszam>",
                        "<KozterNev>Fo</KozterNev>", "<KozterJell>utca</KozterJell>",
                        "<Hazszam>1</Hazszam>", "<Epulet />", "<Lepcsohaz />", "<Emelet />",
                        "<Ajto />", "</Cim>", "<KapcsolatTarto>Kiss Anna</KapcsolatTarto>",
                        "<Telefonszam>123</Telefonszam>", "</Cegadatok>", "<Parameterek>",
                        "<SzamlaSzamok>", "<Vevo>311</Vevo>", "<Szallito>454</Szallito>",
                        "<Penztar>381</Penztar>", "<Bank>384</Bank>", "<Deviza />",
                        "<BeAFA>466</BeAFA>", "<ViAFA>467</ViAFA>", "<KoAFA />",
                        "</SzamlaSzamok>", "</Parameterek>", "<Ellenorzes>",
                        "<Naplok>1</Naplok>", "<Idoszakok>1</Idoszakok>",
                        "<Szamlaszamok>" + QByteArray::number(accounts.size()) + "</Szamlaszamok>",
                        "<Partnerek>1</Partnerek>", "<Rogzitok>1</Rogzitok>",
                        "<FkBizonylatok>" + QByteArray::number(lines.size()) + "</FkBizonylatok>",
                        "<FkTetelek>" + QByteArray::number(lines.size()) + "</FkTetelek>",
                        "</Ellenorzes>", "<Naplok>", "<Naplo>", "<Kod>N1</Kod>",
                        "<Nev>Vegyes</Nev>", "</Naplo>", "</Naplok>", "<Idoszakok>", "<Idoszak>",
                        "<Kod>01</Kod>", "<Nev>Január</Nev>", "</Idoszak>", "</Idoszakok>",
                        "<Szamlaszamok>"};
    for (const Account& a : accounts)
        l += {"<Szamlaszam>", "<Kod>" + QByteArray(a.code) + "</Kod>",
              "<TKod>" + QByteArray(a.number) + "</TKod>", "<Nev>" + QByteArray(a.name) + "</Nev>",
              "<ITKod/>", "<ITNev/>", "</Szamlaszam>"};
    l += {"</Szamlaszamok>", "<Partnerek>", "<Partner>", "<Kod>P1</Kod>", "<TKod>P1</TKod>",
          "<Nev>Vevő Bt.</Nev>", "</Partner>", "</Partnerek>", "<Rogzitok>", "<Rogzito>",
          "<Kod>R1</Kod>", "<TKod>R1</TKod>", "<Nev>Nagy Béla</Nev>", "</Rogzito>", "</Rogzitok>",
          "<FkBizonylatok>"};
    // The vouchers are numbered from zero: the first line gives the id B0 and the document number
    // SZ-0. The items below rebuild the same id from the same index, which is what ties them
    // together.
    for (int i = 0; i < lines.size(); ++i)
        l += {"<Biz>", "<BizID>B" + QByteArray::number(i) + "</BizID>", "<Naplo>N1</Naplo>",
              "<BizSzam>SZ-" + QByteArray::number(i) + "</BizSzam>", "<Datum>2026-03-01</Datum>",
              "<Idoszak>01</Idoszak>", "</Biz>"};
    l += {"</FkBizonylatok>", "<FkTetelek>"};
    // One item per voucher, so both totals in the check block are lines.size(). The item number
    // starts at 1 while its voucher id starts at 0: the third line is item 3 of voucher B2.
    for (int i = 0; i < lines.size(); ++i)
        l += {"<Tet>", "<BizID>B" + QByteArray::number(i) + "</BizID>",
              "<TetID>" + QByteArray::number(i + 1) + "</TetID>", "<Szoveg>Tétel</Szoveg>",
              "<Tartozik>" + QByteArray(lines[i].debit) + "</Tartozik>",
              "<Kovetel>" + QByteArray(lines[i].credit) + "</Kovetel>",
              "<Osszeg>" + QByteArray(lines[i].amount) + "</Osszeg>", "<DevOsszeg/>",
              "<DevNem/>", "<AfaAlap/>", "<AfaKulcs/>", "<Partner>P1</Partner>",
              "<PuAzo>PU1</PuAzo>", "<TeljDatum>2026-03-01</TeljDatum>", "<FizHatarido/>",
              "<Szt/>", "<SztTetID/>", "<Rogzito>R1</Rogzito>",
              "<Rogzitve>2026-03-02 10:11:12</Rogzitve>", "</Tet>"};
    l += {"</FkTetelek>", "</FokonyviAdatok>"};
    // The closing CRLF lets two results be appended to each other as a file of two blocks; the
    // tests with several companies depend on that.
    return l.join("\r\n") + "\r\n";
}

// The set mixes the cases that matter: 3111 is in the chart too, 3112 and 3811 are not, 0001 fits
// no class of the chart, and 611 belongs to a class that the menu shows inside class 5.
const QList<Account> kAccounts = {
    {"K1", "3111", "Vevő belföld A"}, {"K2", "3112", "Vevő belföld B"},
    {"K3", "911", "Belföldi árbevétel"}, {"K4", "0001", "Technikai"},
    {"K5", "511", "Anyag &amp; eszköz"},     {"K6", "611", "Üzemi költséghely"},
    {"K7", "3811", "Pénztár"}};
// The first line debits K1 and credits K3, so the table of postings gets 3111 and 911 with 1000.
// Reading the debit side down the list gives 3111, 3112, 0001, 511, 611.
const QList<Line> kLines = {{"K1", "K3", "1000"}, {"K2", "K3", "2000"}, {"K4", "K5", "5"},
                            {"K5", "K7", "300"},  {"K6", "K7", "40"}};

// Accounts of the template's own chart, without postings. 3119 is here and not in the hand-over
// file, so it tests an account that hangs in the tree with nothing posted to it.
const QList<QPair<const char*, const char*>> kChart = {
    {"3", "Követelések"}, {"31", "Vevők"}, {"311", "Belföldi vevők"},
    {"3111", "Vevő belföld A"}, {"3119", "Egyéb vevők"}, {"38", "Pénzeszközök"},
    {"381", "Pénztár"}, {"5", "Költségnemek"}, {"51", "Anyagköltség"},
    {"6", "Költséghelyek"}, {"7", "Költségviselők"}, {"9", "Bevételek"},
    {"91", "Belföldi árbevétel"}};
// The values are level, text, sheet and row. Level 1 is a sheet heading with row 0, level 2 a line
// of the sheet, level 3 an account, which repeats the sheet and row of the line above it.
const QList<Row> kTemplateTree = {
    {1, "1. Mérleg", 1, 0}, {2, "Vevők", 1, 10}, {3, "311 Belföldi vevők", 1, 10},
    {3, "3111 Vevő belföld A", 1, 10}, {2, "Pénzeszközök", 1, 20},
    {1, "2. Eredmény", 2, 0}, {2, "Árbevétel", 2, 10}, {2, "Anyag", 2, 20}};

// Reads one field of all records as text, in index order when an index is given and otherwise in
// the table's own order. The tests compare whole lists, so a changed record order fails them just
// as a changed value does.
QStringList column(const QString& table, const char* field, const QString& index = {},
                   const QString& tag = {})
{
    DbfTable t;
    t.setTableName(table);
    // The tag has a meaning only together with an index file, so without a file name both are left
    // unset.
    if (!index.isEmpty()) {
        t.setIndexFile(index);
        t.setIndexName(tag);
    }
    t.open();
    QStringList values;
    for (t.first(); !t.eof(); t.next())
        values << t.fieldByName(QString::fromLatin1(field)).asString();
    t.close();
    return values;
}

// The controller's marks as "number:TIPUS:JELOLVE" in number order.
QStringList marks(const QString& data)
{
    DbfTable t;
    t.setTableName(data + "/fokjel.dbf");
    t.setIndexFile(data + "/fokjel.mdx");
    t.setIndexName("FOKSZAM");
    t.open();
    QStringList values;
    // The account 3111 with postings that hangs in the tree reads "3111:s:1"; 381, which has no
    // postings and hangs nowhere, reads "381::". The mark is trimmed so that a field of blanks and
    // an empty one look the same.
    for (t.first(); !t.eof(); t.next())
        values << t.fieldByName("FOKSZAM").asString() + ":" + t.fieldByName("TIPUS").asString() +
                      ":" + t.fieldByName("JELOLVE").asString().trimmed();
    t.close();
    return values;
}

} // namespace

// Gives each test its own program folder, template archive and window, so nothing a test writes
// reaches the next one. Tests queue the dialog answers first and click afterwards, then read the
// result from the window, from the tables in the data folder and from the recorded dialogs.
class ControllerWindow : public ::testing::Test
{
protected:
    // Declared before the data path because members are initialised in order of declaration and
    // that path is asked from this object.
    ProgramFolder program;
    QString data = program.file("Data");
    ScriptedDialogs dialogs;
    // Owned by the fixture and deleted in its destructor; the global frmTreeOrig points to the
    // same window and owns nothing.
    TfrmTreeOrig* window = nullptr;

    ControllerWindow()
    {
        // The data module and the working tables come before the window, so that the window is
        // created with both in place.
        dm = new Tdm;
        makeTemplate();
        window = new TfrmTreeOrig;
        frmTreeOrig = window;
        // The save tests write their .zs files here. The folder is created at once because several
        // of them put a file into it before the program does.
        CurrentDossierFolder = program.file("Data\\Save\\12_2026.01_2026.12_05");
        QDir().mkpath(CurrentDossierFolder);
        // Fixes the clock at 2026-05-06 10:30, which makes the time part of a saved controller's
        // name, "2026.05.06_10.30", predictable.
        Formats::setNowForTesting(QDateTime(QDate(2026, 5, 6), QTime(10, 30)));
    }
    // Takes down in the reverse order of the set-up. The global pointer is cleared before the
    // window is deleted, so it does not point to a dead window, and the data module outlives the
    // window. The clock and the dossier folder are globals too and would otherwise carry over into
    // later tests.
    ~ControllerWindow() override
    {
        Formats::setNowForTesting(QDateTime());
        frmTreeOrig = nullptr;
        delete window;
        delete dm;
        dm = nullptr;
        CurrentDossierFolder.clear();
    }

    // The empty template: a chart, a tree with two sheets and an account row under
    // "Vevők" that takes every 311 account, and one that an earlier row covers.
    void makeTemplate(const QList<QPair<const char*, const char*>>& accounts = kChart,
                      const QList<Row>& rows = kTemplateTree)
    {
        using namespace TableLayouts;
        // The members are made in a folder of their own and reach the data folder only through the
        // archive, by the same path a template takes in the program. The folder is gone when the
        // function returns.
        TempDir src;
        const QString s = src.path();
        DbfTable::createTable(s + "/fokadat.dbf", fokadat());
        DbfTable::createTable(s + "/fokjel.dbf", fokjel(), fokjelTags());
        DbfTable::createTable(s + "/xml_info.dbf", xmlInfo());
        DbfTable::createTable(s + "/treeures.dbf", TableLayouts::controllerTree());
        DbfTable::createTable(s + "/foktorzs.dbf", foktorzs(), foktorzsTags());
        // The index is opened together with the chart table because both files go into the archive
        // and have to describe the same records.
        DbfTable chart;
        chart.setTableName(s + "/foktorzs.dbf");
        chart.setIndexFile(s + "/foktorzs.mdx");
        chart.open();
        // The names are UTF-8 literals and are decoded before they are stored; the numbers are
        // plain digits and need no decoding.
        for (auto [n, m] : accounts) {
            chart.append();
            chart.fieldByName("FOKSZAM").setAsString(n);
            chart.fieldByName("MEGNEVEZES").setAsString(QString::fromUtf8(m));
            chart.post();
        }
        // Closed before packing, so that the archive is made from finished files.
        chart.close();
        ControllerFiles::WriteTree(s + "/treeorig.dbf", rows);
        QDir().mkpath(program.file("Data\\Save"));
        const QString archive = program.file("Data\\Save\\orig_sema.7z");
        // Some tests call makeTemplate again with a chart of their own after the constructor has
        // run it; the first archive is removed so that nothing of it is left in the second.
        QFile::remove(archive);
        // A failed ASSERT leaves just this function, not the constructor or test that called it.
        // It may stand here because the function returns void; in a constructor body it could not
        // be used.
        ASSERT_TRUE(Pack7zArchive(archive, s).ok());
        // Success is an empty text; otherwise the text itself shows up in the failure output. This
        // step fills the data folder from the archive just packed.
        ASSERT_EQ(ControllerFiles::ResetFromTemplate(), QString());
    }

    // Writes under one fixed name, so a later call replaces the earlier file. Tests that run
    // through several files therefore write each one just before its click.
    QString ledgerFile(const QByteArray& bytes = handOver(kAccounts, kLines))
    {
        const QString f = program.file("Data\\fokonyv.xml");
        writeFile(f, bytes);
        return f;
    }

    // Builds a new controller from the standard file, answering Yes.
    void buildNew(const QByteArray& file = handOver(kAccounts, kLines))
    {
        // Puts the window back to its start state, so a test may build a second controller without
        // leftovers of the first in the tree.
        window->PrepareEmpty();
        // The answers are queued in the order the program asks: the file first, then the question
        // about the company. They have to be in the queue before the click, since the click runs
        // the whole import.
        dialogs.answerText(ledgerFile(file));
        dialogs.answerButton(QMessageBox::Yes);
        window->btnUjSemaClick();
        // Nothing pending means that both answers were used: the program asked neither fewer
        // questions nor stopped before the second one.
        ASSERT_EQ(dialogs.pending(), 0);
        ASSERT_EQ(dialogs.last().text, "Az új főlap vezérlő létrehozzása sikeresen befejezödött...");
        // Drops the dialogs of the build, so that what a test later finds in dialogs belongs to
        // its own steps.
        dialogs.clear();
    }

    // The tree as "level:text" lines in tree order.
    QStringList tree() const
    {
        // Walks the items in depth-first order, collapsed ones included. The text comes from the
        // node's record and not from the column on screen, because the screen shows "3111 Vevő"
        // where the record holds "3111*Vevő", and the star is what tells the two kinds of account
        // apart.
        QStringList l;
        for (QTreeWidgetItemIterator it(window->vstTreeOrig); *it; ++it) {
            const TemplateTreeNode* r = TemplateNodeRecord(*it);
            l << QString::number(r->LEVEL) + ":" + r->TEXT;
        }
        return l;
    }
    // Looks up by the record's text and returns the first match, or null. Pointers should be
    // fetched again after a step that rebuilds the tree, such as opening a file or changing the
    // view.
    QTreeWidgetItem* node(const QString& text) const
    {
        for (QTreeWidgetItemIterator it(window->vstTreeOrig); *it; ++it)
            if (TemplateNodeRecord(*it)->TEXT == text)
                return *it;
        return nullptr;
    }
    // The actions are kept under the index of their entry in AccountList, so the position of the
    // text leads to the action. An unknown entry gives null rather than an action of another
    // account.
    QAction* item(const QString& entry) const
    {
        const int p = int(window->AccountList.indexOf(entry));
        return p >= 0 ? window->AccountMenuItems.value(p) : nullptr;
    }
    // Entries without an action are passed over: "3 Követelések", for instance, is a group of the
    // menu and cannot be chosen. The result keeps the order of AccountList.
    QStringList disabledItems() const
    {
        QStringList l;
        for (int j = 0; j < window->AccountList.size(); ++j)
            if (QAction* a = window->AccountMenuItems[j]; a && !a->isEnabled())
                l << window->AccountList[j];
        return l;
    }
    // Acts as a right click on the node and returns the menu the handler picked, or null when it
    // refuses or the node does not exist. It has to come before AccountMenuItemClick, which gets
    // only the action: the row that receives the account is the one the popup was asked for.
    QMenu* popupOn(const QString& text)
    {
        QTreeWidgetItem* n = node(text);
        if (!n)
            return nullptr;
        if (!window->isVisible())
            window->show();
        // An item inside a collapsed parent or outside the visible area has no usable rectangle.
        // Showing the window, expanding and scrolling come first so that the centre point really
        // hits the node.
        window->vstTreeOrig->expandAll();
        window->vstTreeOrig->scrollToItem(n);
        return window->vstTreeOrigContextPopup(window->vstTreeOrig->visualItemRect(n).center());
    }
    // The raw bytes of all controller files by name. Comparing two of these maps shows that a
    // refused step changed no table and no index, not even by rewriting equal records.
    QMap<QString, QByteArray> tables() const
    {
        QMap<QString, QByteArray> m;
        for (const QString& f : ControllerFiles::Members())
            m[f] = readFile(data + "/" + f);
        return m;
    }
};

TEST_F(ControllerWindow, TheEmptyStateShowsTheTemplateTreeWithEditingOff)
{
    // Caption and period are filled with old texts first; otherwise the two checks below would
    // pass even if PrepareEmpty left them alone.
    window->setWindowTitle("régi");
    window->StatusPanels[3]->setText("régi időszak");
    window->PrepareEmpty();
    EXPECT_EQ(window->windowTitle(), "Főlap vezérlők müveletei");
    EXPECT_EQ(window->StatusPanels[3]->text(), "");
    // The template tree alone: no node carries a star, since no ledger has been read yet.
    EXPECT_EQ(tree(), (QStringList{"1:1. Mérleg", "2:Vevők", "3:311 Belföldi vevők",
                                   "3:3111 Vevő belföld A", "2:Pénzeszközök", "1:2. Eredmény",
                                   "2:Árbevétel", "2:Anyag"}));
    EXPECT_FALSE(window->vstTreeOrig->isEnabled());
    EXPECT_FALSE(window->tbTreeControls->isEnabled());
    EXPECT_FALSE(window->btnSemaMentes->isEnabled());
    EXPECT_FALSE(window->btnFeldolgozas->isEnabled());
    EXPECT_FALSE(window->btnFokImport->isEnabled());
    EXPECT_TRUE(window->btnUjSema->isEnabled());
    EXPECT_TRUE(window->btnSemaNyitas->isEnabled());
    // Enter opens a saved controller in this state.
    EXPECT_TRUE(window->btnSemaNyitas->isDefault());
}

TEST_F(ControllerWindow, ANewControllerHangsTheLedgersAccountsUnderTheTemplatesRows)
{
    buildNew();
    // The template's 311 row takes every 311 account of the list; its 3111 row is covered
    // by them. The chart's 3111 gives way to the entry with postings; 3119 has none.
    EXPECT_EQ(tree(), (QStringList{"1:1. Mérleg", "2:Vevők", "3:311 Belföldi vevők",
                                   "3:3111*Vevő belföld A",
                                   "3:3112*Vevő belföld B", "3:3119 Egyéb vevők",
                                   "2:Pénzeszközök", "1:2. Eredmény", "2:Árbevétel", "2:Anyag"}));
    // What the tree shows: "*" as a blank, icons by kind, the hint on rows and accounts.
    QTreeWidgetItem* a = node("3111*Vevő belföld A");
    EXPECT_EQ(a->text(0), "3111 Vevő belföld A");
    EXPECT_EQ(a->toolTip(0), "Használja az egér jobb gombját...");
    EXPECT_EQ(node("1. Mérleg")->toolTip(0), "");
    // Entries are in order of their number as text, so 0001 comes first and 3811 stands between
    // 381 and 5. A star in place of the blank marks an account with postings. 3111 is in both the
    // chart and the ledger and appears once, with the star.
    EXPECT_EQ(window->AccountList,
              (QStringList{"0001*Technikai", "3 Követelések", "31 Vevők", "311 Belföldi vevők",
                           "3111*Vevő belföld A", "3112*Vevő belföld B", "3119 Egyéb vevők",
                           "38 Pénzeszközök", "381 Pénztár", "3811*Pénztár", "5 Költségnemek",
                           "51 Anyagköltség", "511*Anyag &amp; eszköz", "6 Költséghelyek",
                           "611*Üzemi költséghely", "7 Költségviselők", "9 Bevételek",
                           "91 Belföldi árbevétel", "911*Belföldi árbevétel"}));
    // Marked: exactly what hangs in the tree, with postings or without (3119).
    EXPECT_EQ(marks(data), (QStringList{"0001:s:", "3::", "31::", "311::1", "3111:s:1",
                                        "3112:s:1", "3119::1", "38::", "381::", "3811:s:",
                                        "5::", "51::", "511:s:", "611:s:", "9::", "91::",
                                        "911:s:"}));
    // The same four accounts that carry the mark 1 above: the menu and the marks table have to
    // agree, because one blocks a second assignment now and the other after the controller is
    // opened again.
    EXPECT_EQ(disabledItems(), (QStringList{"311 Belföldi vevők", "3111*Vevő belföld A",
                                            "3112*Vevő belföld B", "3119 Egyéb vevők"}));
    // The codes have been resolved: the third posting debits K4, and the table holds its number,
    // 0001.
    EXPECT_EQ(column(data + "/fokadat.dbf", "T_SZAMLA"),
              (QStringList{"3111", "3112", "0001", "511", "611"}));
    EXPECT_EQ(column(data + "/fokadat.dbf", "OSSZEG"),
              (QStringList{"1000", "2000", "5", "300", "40"}));
    EXPECT_EQ(column(data + "/xml_info.dbf", "CEGNEV"), QStringList{"Minta Kft."});
    // The file has the date as 2026-01-01; the header table and the status bar show it with dots.
    EXPECT_EQ(column(data + "/xml_info.dbf", "TOL"), QStringList{"2026.01.01"});
    // The tree under construction is a working file of the build and must be gone once the build
    // has succeeded.
    EXPECT_FALSE(QFile::exists(data + "/treeures.dbf"));
    EXPECT_EQ(window->windowTitle(), "Főlap vezérlők müveletei | Minta Kft. (2027-01-15T10:00:00)");
    EXPECT_EQ(window->StatusPanels[3]->text(), "könyvelési időszak: 2026.01.01 - 2026.12.31 ");
    EXPECT_TRUE(window->vstTreeOrig->isEnabled());
    EXPECT_TRUE(window->btnSemaMentes->isEnabled());
    // Posting stays off for a controller that has just been built. Opening a saved one turns it
    // on, which other tests here check.
    EXPECT_FALSE(window->btnFeldolgozas->isEnabled());
    // Asked relative to the window, because the window itself has not been shown and a plain
    // visibility check would be false in any case.
    EXPECT_FALSE(window->gbBeolvas->isVisibleTo(window));

    // The menu: the catch-all group first, classes 6 and 7 inside 5.
    QStringList groups;
    for (QAction* g : window->pmFokonyv->actions())
        groups << g->text();
    EXPECT_EQ(groups, (QStringList{ControllerAccounts::CatchAllCaption(), "3 Követelések",
                                   "5 Költségnemek", "9 Bevételek"}));
    // Position 2 is class 5, after the catch-all group and class 3. The accounts of class 6 follow
    // those of class 5 directly; the headings 6 and 7 themselves are not offered.
    QStringList five;
    for (QAction* a : window->pmFokonyv->actions()[2]->menu()->actions())
        five << a->text();
    EXPECT_EQ(five, (QStringList{"51 Anyagköltség", "511*Anyag &amp; eszköz", "611*Üzemi költséghely"}));
}

// A template row of a short number takes accounts that the template does not name and
// that no run of accounts with postings reaches (the chart's 461 without postings stands
// between 46 and 466): each of them is assigned, offered no more, and posted; an account
// with postings right after them that hangs nowhere stays free.
TEST_F(ControllerWindow, EveryAccountHungUnderARowIsAssignedAndPosted)
{
    // Runs a second time with a chart of its own, which replaces the archive and the working
    // tables the constructor made.
    makeTemplate({{"4", "Kötelezettségek"}, {"46", "Költségvetési kapcsolatok"},
                  {"461", "Társasági adó"}, {"9", "Bevételek"}, {"91", "Belföldi árbevétel"}},
                 {{1, "1. Mérleg", 1, 0}, {2, "Adók", 1, 10}, {3, "46 Költségvetési kapcsolatok", 1, 10},
                  {1, "2. Eredmény", 2, 0}, {2, "Árbevétel", 2, 10}, {3, "91 Belföldi árbevétel", 2, 10}});
    // 466, 467 and 4691 all begin with 46 and belong under that row. 471 begins with 4 but not
    // with 46, so it is the account right after the run that has to stay free.
    buildNew(handOver({{"K1", "466", "Előzetes ÁFA"}, {"K2", "467", "Fizetendő ÁFA"},
                       {"K3", "4691", "Helyi adó"}, {"K4", "911", "Árbevétel"},
                       {"K5", "471", "Bérek"}},
                      {{"K1", "K4", "100"}, {"K4", "K2", "300"}, {"K4", "K3", "50"},
                       {"K5", "K4", "7"}}));
    EXPECT_EQ(tree(), (QStringList{"1:1. Mérleg", "2:Adók", "3:46 Költségvetési kapcsolatok",
                                   "3:461 Társasági adó", "3:466*Előzetes ÁFA",
                                   "3:467*Fizetendő ÁFA", "3:4691*Helyi adó", "1:2. Eredmény",
                                   "2:Árbevétel", "3:91 Belföldi árbevétel", "3:911*Árbevétel"}));
    // 471 has postings and hangs nowhere: it has a record but no mark. 461 is the opposite case,
    // marked without any postings.
    EXPECT_EQ(marks(data), (QStringList{"4::", "46::1", "461::1", "466:s:1", "467:s:1",
                                        "4691:s:1", "471:s:", "9::", "91::1", "911:s:1"}));
    // Kept to compare with the state after saving and opening again.
    const QStringList disabled = disabledItems();

    // The posting counts every account under the row: classes 4 and 9 add the credit side.
    const auto posted = [&] {
        // Computes from the files in the data folder, not from the window, so the tree has to be
        // written there before the sums can be right.
        const QList<ControllerPosting::Cell> cells = ControllerPosting::RowCells(
            ControllerFiles::ReadTree(data + "/treeorig.dbf"), ControllerPosting::SumAccounts(data),
            false);
        // If several cells are given for one row, a later one overwrites an earlier one, and the
        // value that counts is the last.
        QMap<QPair<int, int>, qint64> last;
        for (const ControllerPosting::Cell& c : cells)
            last[{c.sheet, c.row}] = c.value;
        return last;
    };
    // Sheet 1, row 10: 466 is debited with 100, 467 credited with 300 and 4691 with 50, which
    // gives 250. Sheet 2, row 10: account 911 is credited with 100 and 7 and debited with 300 and
    // 50, which gives -243. The 7 comes in through 911 alone, since 471 hangs nowhere.
    const QMap<QPair<int, int>, qint64> expected = {{{1, 10}, -100 + 300 + 50},
                                                    {{2, 10}, 100 - 300 - 50 + 7}};
    EXPECT_EQ(posted(), expected);

    // Saved and opened again: the same accounts stay taken, the same sums are posted.
    const QString zs = CurrentDossierFolder + "/negyvenhat.zs";
    dialogs.answerText(zs);
    window->btnSemaMentesClick();
    ASSERT_EQ(dialogs.last().text, "A főlap vezérlő mentése sikeresen befejezödött...");
    // The template tree is put back in between, so what is found afterwards comes from the saved
    // file and not from the window's old state.
    window->PrepareEmpty();
    dialogs.answerText(zs);
    window->btnSemaNyitasClick();
    ASSERT_EQ(dialogs.last().text, "A vezérlő megnyitása befejezödött...");
    EXPECT_EQ(disabledItems(), disabled);
    EXPECT_EQ(disabled, (QStringList{"46 Költségvetési kapcsolatok", "461 Társasági adó",
                                     "466*Előzetes ÁFA", "467*Fizetendő ÁFA", "4691*Helyi adó",
                                     "91 Belföldi árbevétel", "911*Árbevétel"}));
    EXPECT_EQ(posted(), expected);
}

TEST_F(ControllerWindow, ANoOrARefusedFileKeepsTheControllerAsItWas)
{
    buildNew();
    // Taken after a successful build, so that there is a real controller to lose.
    const auto before = tables();
    const QStringList treeBefore = tree();
    // The answers show how far each case gets. The file of another kind is refused before any
    // question; the cut-off file and the bad count pass the question and fail later, while
    // reading; a file of two blocks asks once per block.
    const struct
    {
        const char* how;
        QByteArray file;
        QList<QMessageBox::StandardButton> answers;
        // Null means that the test does not look at the boxes. An empty text means that an error
        // box has to come but its wording is left open, since every text contains the empty one.
        const char* message;
    } cases[] = {
        {"No", handOver(kAccounts, kLines, "Másik Kft."), {QMessageBox::No}, nullptr},
        {"not a hand-over file", "<?xml?>\r\n<a>\r\n<b>\r\n", {}, "nem felel meg"},
        {"cut off", handOver(kAccounts, kLines).left(3000), {QMessageBox::Yes}, ""},
        {"No at the second block", handOver(kAccounts, kLines) + handOver(kAccounts, kLines, "Másik Kft."),
         {QMessageBox::Yes, QMessageBox::No}, nullptr},
        {"a count that is no number",
         handOver(kAccounts, kLines).replace("<Rogzitok>1</Rogzitok>", "<Rogzitok>1 fő</Rogzitok>"),
         {QMessageBox::Yes}, "nem egész szám áll.\r\n\r\nA sor szövege: „1 fő”"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        dialogs.answerText(ledgerFile(c.file));
        // Queued behind the file name, in the order of the questions.
        for (auto b : c.answers)
            dialogs.answerButton(b);
        window->btnUjSemaClick();
        // A leftover answer would show that the program stopped before the question the case is
        // about.
        EXPECT_EQ(dialogs.pending(), 0);
        if (c.message) {
            ASSERT_FALSE(dialogs.messages().isEmpty());
            EXPECT_EQ(dialogs.last().title, "Hiba");
            EXPECT_TRUE(dialogs.last().text.contains(QString::fromUtf8(c.message)));
        }
        // Byte for byte the same. After a Yes the import has already begun when it fails, so this
        // also shows that the working tables are not touched until it has succeeded.
        EXPECT_EQ(tables(), before);
        EXPECT_EQ(tree(), treeBefore);
        EXPECT_TRUE(window->btnSemaMentes->isEnabled());
        // Without this the next case could find its error box among those of the case before.
        dialogs.clear();
    }
    // A cancelled dialog says nothing.
    dialogs.answerText("");
    window->btnUjSemaClick();
    EXPECT_EQ(dialogs.messages(), QStringList());
    EXPECT_EQ(tables(), before);
}

TEST_F(ControllerWindow, AHugeCompanyNameIsCutInTheQuestionTheCaptionAndTheHeader)
{
    // 20 MB of a name in the caption ended the program on X11; the header field keeps 100
    // characters, and that is what every text shows
    const QByteArray name = QByteArray("Óriás Kft. ").repeated(20 * 1024 * 1024 / 12);
    // Decoded before it is cut, because the limit counts characters and not UTF-8 bytes. One
    // repeat is 11 characters long, so nine of them make 99 and the hundredth character is the "Ó"
    // of the next. The trimming would matter if the cut fell on a blank.
    const QString cut = QString::fromUtf8(name).left(100).trimmed();
    window->PrepareEmpty();
    dialogs.answerText(ledgerFile(handOver(kAccounts, kLines, name)));
    dialogs.answerButton(QMessageBox::Yes);
    window->btnUjSemaClick();
    ASSERT_EQ(dialogs.pending(), 0);
    // The success message may carry the same title, so the first box with that title is kept as
    // the question.
    QString question;
    for (const Dialogs::Shown& d : dialogs.shown())
        if (d.title == QStringLiteral("Információ") && question.isEmpty())
            question = d.text;
    // The line break right after the cut name proves that nothing more of the name follows it.
    EXPECT_TRUE(question.contains("a cég megnevezése: " + cut + "\r\n")) << question.left(300).toStdString();
    // Guards the rest of the question as well: the name may take 100 characters, and the whole
    // text has to stay short enough for a box.
    EXPECT_LT(question.size(), 400);
    EXPECT_EQ(dialogs.last().text, "Az új főlap vezérlő létrehozzása sikeresen befejezödött...");
    EXPECT_EQ(window->windowTitle(), "Főlap vezérlők müveletei | " + cut + " (2027-01-15T10:00:00)");
    EXPECT_EQ(window->LedgerCompanyName, cut);
    EXPECT_EQ(column(data + "/xml_info.dbf", "CEGNEV"), QStringList{cut});
}

// The controller's header names one company: after a file of several blocks its name and
// tax number come from one block of the file, the last one that names its company.
TEST_F(ControllerWindow, TheHeaderTakesNameAndTaxNumberFromOneBlock)
{
    using Block = QPair<QByteArray, QByteArray>; // name, tax number
    // Joins complete hand-over documents into one file, one per company, and gives each its own
    // tax number.
    auto fileOf = [](const QList<Block>& blocks) {
        QByteArray bytes;
        for (const Block& b : blocks) {
            QByteArray one = handOver(kAccounts, kLines, b.first);
            const QByteArray tax = "<Adoszam>12345678-2-41</Adoszam>";
            // Replacing a text that does not occur would change nothing and leave all blocks with
            // the same tax number. EXPECT is used because an ASSERT cannot stand in a lambda that
            // returns a value.
            EXPECT_TRUE(one.contains(tax));
            bytes += one.replace(tax, "<Adoszam>" + b.second + "</Adoszam>");
        }
        return bytes;
    };
    // The blocks as the file itself holds them, read apart from the program.
    auto blocksIn = [](const QByteArray& file) {
        // Relies on the layout handOver writes: name and tax number on the two lines after the
        // company element, with CRLF between them. An empty name still matches and gives an empty
        // first part.
        static const QRegularExpression company(
            QStringLiteral("<Cegadatok>\r\n<Nev>(.*)</Nev>\r\n<Adoszam>(.*)</Adoszam>"));
        QList<QPair<QString, QString>> found;
        for (auto m = company.globalMatch(QString::fromUtf8(file)); m.hasNext();) {
            const QRegularExpressionMatch one = m.next();
            found << qMakePair(one.captured(1).trimmed(), one.captured(2).trimmed());
        }
        return found;
    };
    const Block first{"Példa Kft.", "12345678-2-08"}, second{"Második Bt.", "87654321-1-42"},
        third{"Harmadik Zrt.", "11223344-2-13"};
    // Removes the name but keeps the tax number, so a header that took the number from an unnamed
    // block would show it.
    auto unnamed = [](const Block& b) { return Block{QByteArray(), b.second}; };
    const struct
    {
        const char* name;
        QList<Block> blocks;
        // Counted from zero: with the first and second block named and the third not, the value is
        // 1.
        int named; // the block whose pair the header holds
    } cases[] = {
        {"two blocks", {first, second}, 1},
        {"two blocks, the second unnamed", {first, unnamed(second)}, 0},
        {"two blocks, the first unnamed", {unnamed(first), second}, 1},
        {"three blocks", {first, second, third}, 2},
        {"three blocks, the last unnamed", {first, second, unnamed(third)}, 1},
        {"three blocks, the middle unnamed", {first, unnamed(second), third}, 2},
    };
    // Builds from the file with one Yes per block and returns name and tax number from the header
    // table. The old dialogs are cleared first because the function runs many times in one test.
    auto build = [&](const QByteArray& file, int questions) {
        window->PrepareEmpty();
        dialogs.clear();
        dialogs.answerText(ledgerFile(file));
        for (int k = 0; k < questions; ++k)
            dialogs.answerButton(QMessageBox::Yes);
        window->btnUjSemaClick();
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_EQ(dialogs.last().text, "Az új főlap vezérlő létrehozzása sikeresen befejezödött...");
        // An empty column gives an empty text here instead of an access past the end.
        return qMakePair(column(data + "/xml_info.dbf", "CEGNEV").value(0),
                         column(data + "/xml_info.dbf", "ADOSZAM").value(0));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = fileOf(c.blocks);
        const auto inFile = blocksIn(file);
        // Protects the index below, and shows that the file holds as many companies as the case
        // describes.
        ASSERT_EQ(inFile.size(), c.blocks.size());
        const auto header = build(file, int(c.blocks.size()));
        EXPECT_EQ(header, inFile[c.named]);
        // The pair has to occur in the file as a pair. A name from one block beside the tax number
        // of another would fail here even if both values exist.
        EXPECT_TRUE(inFile.contains(header));
        EXPECT_EQ(window->windowTitle(),
                  "Főlap vezérlők müveletei | " + inFile[c.named].first + " (2027-01-15T10:00:00)");
    }
    // A file that names no company gives neither a name nor a tax number, whatever the
    // reading before named.
    const auto none = build(fileOf({unnamed(first), unnamed(second)}), 2);
    // Both blocks do carry a tax number, yet none is kept: a number without its company's name is
    // not taken into the header. The last case of the loop has left a name and number behind, so
    // old values would be noticed too.
    EXPECT_EQ(none, qMakePair(QString(), QString()));
    // The two blanks are the one before and the one after the empty name.
    EXPECT_EQ(window->windowTitle(), "Főlap vezérlők müveletei |  (2027-01-15T10:00:00)");
}

// Two new controllers in a row, the second from a file whose company has no name: nothing of
// the first company reaches the second one's question, caption or header.
TEST_F(ControllerWindow, ANewControllerFromAFileNamingNoCompanyKeepsNothingOfTheOneBefore)
{
    // The bare "&" is written unescaped and has to come back unchanged in the question and the
    // header.
    const QByteArray example = "Példa Kereskedelmi & Szolgáltató Kft.";
    auto fileOf = [](const QByteArray& name, const QByteArray& tax) {
        QByteArray bytes = handOver(kAccounts, kLines, name);
        const QByteArray was = "<Adoszam>12345678-2-41</Adoszam>";
        EXPECT_TRUE(bytes.contains(was));
        return bytes.replace(was, "<Adoszam>" + tax + "</Adoszam>");
    };
    // Returns the questions about the company and not a result, so the caller can check both how
    // many there were and what they said.
    auto build = [&](const QByteArray& file) {
        window->PrepareEmpty();
        dialogs.clear();
        dialogs.answerText(ledgerFile(file));
        dialogs.answerButton(QMessageBox::Yes);
        window->btnUjSemaClick();
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_EQ(dialogs.last().text, "Az új főlap vezérlő létrehozzása sikeresen befejezödött...");
        QStringList questions;
        // The title alone does not separate the question from other information boxes, so the
        // opening words are compared as well.
        for (const Dialogs::Shown& d : dialogs.shown())
            if (d.title == QStringLiteral("Információ") && d.text.startsWith("A főkönyvi adatokat tartalmazó"))
                questions << d.text;
        return questions;
    };
    // Whole columns are compared, so the checks below also require exactly one header record.
    auto header = [&] {
        return qMakePair(column(data + "/xml_info.dbf", "CEGNEV"), column(data + "/xml_info.dbf", "ADOSZAM"));
    };

    const QStringList asked = build(fileOf(example, "12345678-2-08"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains("a cég megnevezése: " + QString::fromUtf8(example) + "\r\n")) << asked[0].toStdString();
    EXPECT_EQ(header(), qMakePair(QStringList{QString::fromUtf8(example)}, QStringList{"12345678-2-08"}));

    // The tax number differs from the first file's, so the check shows whether it was taken from
    // this file or left from the one before; neither may happen.
    const QStringList second = build(fileOf("", "55555555-5-55"));
    ASSERT_EQ(second.size(), 1);
    EXPECT_TRUE(second[0].contains("a cég megnevezése: \r\n")) << second[0].toStdString();
    EXPECT_FALSE(second[0].contains("Példa")) << second[0].toStdString();
    // One record with two empty fields, which is not the same as a table without records.
    EXPECT_EQ(header(), qMakePair(QStringList{QString()}, QStringList{QString()}));
    // The window keeps both values in fields of its own; a value left there would reach the next
    // caption even with a correct table.
    EXPECT_EQ(window->LedgerCompanyName, QString());
    EXPECT_EQ(window->LedgerTaxNumber, QString());
    EXPECT_EQ(window->windowTitle(), "Főlap vezérlők müveletei |  (2027-01-15T10:00:00)");
}

TEST_F(ControllerWindow, AssigningTakesTheFreeSubAccountsAndRemovingGivesOneBack)
{
    buildNew();
    // "Pénzeszközök" takes 38: the chart's 381 and 3811 with postings follow it.
    EXPECT_EQ(popupOn("Pénzeszközök"), window->pmFokonyv);
    // The popup above has set the row; the click says only which account goes there.
    window->AccountMenuItemClick(item("38 Pénzeszközök"));
    QTreeWidgetItem* row = node("Pénzeszközök");
    EXPECT_EQ(window->vstTreeOrig->currentItem(), row);
    QStringList under;
    for (int i = 0; i < row->childCount(); ++i)
        under << TemplateNodeRecord(row->child(i))->TEXT;
    EXPECT_EQ(under, (QStringList{"38 Pénzeszközök", "381 Pénztár", "3811*Pénztár"}));
    // The new nodes take sheet and row from the line they hang under, here sheet 1, row 20. The
    // posting finds its target by these two numbers.
    EXPECT_EQ(TemplateNodeRecord(row->child(2))->SHEET, 1);
    EXPECT_EQ(TemplateNodeRecord(row->child(2))->ROW, 20);
    // The list is searched for the whole entry, so "3811:s:1" means marked and would not match
    // "3811:s:".
    EXPECT_TRUE(marks(data).contains("3811:s:1"));
    EXPECT_TRUE(marks(data).contains("38::1"));

    // "Árbevétel" takes 31: its sub-accounts are all placed already and stay where they are.
    popupOn("Árbevétel");
    // 311, 3111, 3112 and 3119 already hang under "Vevők". An account may hang in one place only,
    // so 31 comes alone.
    window->AccountMenuItemClick(item("31 Vevők"));
    under.clear();
    row = node("Árbevétel");
    for (int i = 0; i < row->childCount(); ++i)
        under << TemplateNodeRecord(row->child(i))->TEXT;
    EXPECT_EQ(under, QStringList{"31 Vevők"});
    EXPECT_FALSE(item("31 Vevők")->isEnabled());

    // The last entry of the list alone.
    popupOn("Anyag");
    // Nothing follows 911 in the list, so the search for sub-accounts ends at the end of the list.
    window->AccountMenuItemClick(item("911*Belföldi árbevétel"));
    EXPECT_EQ(node("Anyag")->childCount(), 1);

    // Removing an account with postings: the node goes, its item and mark come back;
    // the focus moves to the next sibling.
    EXPECT_EQ(popupOn("3811*Pénztár"), window->pmFokonyvTorles);
    // Works on the node the popup was asked for, as the assignment does.
    window->Fknyviszmtrlse1Click();
    EXPECT_EQ(node("3811*Pénztár"), nullptr);
    EXPECT_TRUE(item("3811*Pénztár")->isEnabled());
    EXPECT_TRUE(marks(data).contains("3811:s:"));
    // 3811 was the last child, so there is no sibling below it and the focus goes to the one
    // above.
    EXPECT_EQ(window->vstTreeOrig->currentItem(), node("381 Pénztár"));
    // Its sub-account nodes are nodes of their own and stay.
    popupOn("38 Pénzeszközök");
    // Removing does not mirror assigning: 38 brought 381 along, but takes only itself away.
    window->Fknyviszmtrlse1Click();
    EXPECT_NE(node("381 Pénztár"), nullptr);
    EXPECT_TRUE(marks(data).contains("38::"));

    // A node whose text is no longer in the list: removed, nothing else changes.
    auto* stray = new TemplateTreeItem;
    // The record holds id, level, text, sheet and row. The node is put in by hand because the menu
    // could not produce an account that is missing from the list.
    stray->rec = {QString(), 3, "4711 Ismeretlen", 2, 20};
    node("Anyag")->addChild(stray);
    const QStringList before = marks(data);
    popupOn("4711 Ismeretlen");
    window->Fknyviszmtrlse1Click();
    EXPECT_EQ(node("4711 Ismeretlen"), nullptr);
    // There is no entry to enable and no record to clear, so the marks table stays as it was.
    EXPECT_EQ(marks(data), before);

    // An "&" of the account's own name is kept: the node finds its entry again.
    popupOn("Anyag");
    window->AccountMenuItemClick(item("511*Anyag &amp; eszköz"));
    EXPECT_NE(node("511*Anyag &amp; eszköz"), nullptr);
    EXPECT_FALSE(item("511*Anyag &amp; eszköz")->isEnabled());
    popupOn("511*Anyag &amp; eszköz");
    window->Fknyviszmtrlse1Click();
    // The whole round is needed: the removal finds the action by the node's text, so a change to
    // the ampersand on the way in would leave the item disabled for good.
    EXPECT_TRUE(item("511*Anyag &amp; eszköz")->isEnabled());

    // Headings and empty space open nothing.
    EXPECT_EQ(popupOn("1. Mérleg"), nullptr);
    // A point far below the last row hits no node.
    EXPECT_EQ(window->vstTreeOrigContextPopup(QPoint(5, 5000)), nullptr);
}

TEST_F(ControllerWindow, TheFilteredViewRefusesEditingAndASaveInItKeepsTheWholeTree)
{
    buildNew();
    // 51 has no postings and brings 511, which has. The filtered view then has one account to hide
    // and one to keep under the same row.
    popupOn("Anyag");
    window->AccountMenuItemClick(item("51 Anyagköltség"));
    const QStringList full = tree();
    window->btnFilterClick();
    // Accounts without a star are hidden: 311, 3119 and 51. Headings and lines of the sheet stay
    // even when nothing is left under them, as with "Pénzeszközök".
    EXPECT_EQ(tree(), (QStringList{"1:1. Mérleg", "2:Vevők", "3:3111*Vevő belföld A",
                                   "3:3112*Vevő belföld B", "2:Pénzeszközök", "1:2. Eredmény",
                                   "2:Árbevétel", "2:Anyag", "3:511*Anyag &amp; eszköz"}));
    EXPECT_FALSE(window->btnFilter->isEnabled());
    EXPECT_TRUE(window->btnFull->isEnabled());
    // An edit here would work on a tree with nodes left out, so the popup gives a warning instead
    // of a menu.
    EXPECT_EQ(popupOn("Anyag"), nullptr);
    EXPECT_EQ(dialogs.last().title, "Figyelem");
    EXPECT_TRUE(dialogs.last().text.startsWith("A főlap tartalomjegyzék szerkesztése szűrt"));

    const QString zs = CurrentDossierFolder + "/szurt.zs";
    dialogs.answerText(zs);
    window->btnSemaMentesClick();
    EXPECT_EQ(dialogs.last().text, "A főlap vezérlő mentése sikeresen befejezödött...");
    TempDir out;
    // The archive is unpacked and its tree table read directly, so the check does not depend on
    // the window's own way of opening it.
    ASSERT_TRUE(Extract7zArchive(zs, out.path()).ok());
    QStringList saved;
    // Both columns are read in the same record order, so equal positions belong to the same node.
    const QStringList levels = column(out.file("treeorig.dbf"), "LEVEL");
    const QStringList texts = column(out.file("treeorig.dbf"), "TEXT");
    for (int i = 0; i < texts.size(); ++i)
        saved << levels[i] + ":" + texts[i];
    EXPECT_EQ(saved, full);

    // The hidden nodes come back in their old places; the view must not have cost the tree
    // anything.
    window->btnFullClick();
    EXPECT_EQ(tree(), full);
    EXPECT_TRUE(window->btnFilter->isEnabled());
    EXPECT_FALSE(window->btnFull->isEnabled());
}

TEST_F(ControllerWindow, ASavedControllerOpensWithTheSameTreeAndExactlyTheMarkedItemsDisabled)
{
    // One account is added and one removed, so the saved controller differs both from the template
    // and from a fresh build.
    buildNew();
    popupOn("Anyag");
    window->AccountMenuItemClick(item("511*Anyag &amp; eszköz"));
    popupOn("3112*Vevő belföld B");
    window->Fknyviszmtrlse1Click();
    const QStringList shown = tree();

    dialogs.answerText("");   // the proposal is cancelled: the tree is written, no archive
    window->btnSemaMentesClick();
    EXPECT_EQ(dialogs.last().kind, "save");
    EXPECT_EQ(dialogs.last().text, "főlap-séma adatok (.zs) (*.zs)");
    // Cancelling the file dialog does not undo the writing of the tree. The ids start at 10000 and
    // go up by 10 in tree order.
    EXPECT_EQ(column(data + "/treeorig.dbf", "ID").mid(0, 3),
              (QStringList{"10000", "10010", "10020"}));
    EXPECT_TRUE(QDir(CurrentDossierFolder).entryList({"*.zs"}).isEmpty());

    // The proposal: the dossier folder, the client code, the time.
    DbfTable work;
    work.setTableName(data + "/work.dbf");
    work.open();
    work.first();
    const QString code = work.fieldByName("ID").asString().trimmed();
    work.close();
    const QString zs = CurrentDossierFolder + "/" + code + "_főlap_vezérlő_2026.05.06_10.30.zs";
    // A file is already there, so the save has to replace it; the later comparison shows that the
    // old content is gone.
    writeFile(zs, "régi mentés");
    dialogs.answerText(zs);
    window->btnSemaMentesClick();
    EXPECT_EQ(dialogs.last().text, "A főlap vezérlő mentése sikeresen befejezödött...");
    EXPECT_NE(readFile(zs), "régi mentés");

    // Something else in the tables, then the saved controller again.
    window->PrepareEmpty();
    dialogs.answerText(zs);
    window->btnSemaNyitasClick();
    EXPECT_EQ(dialogs.last().text, "A vezérlő megnyitása befejezödött...");
    // Compared with the tree as it was before saving, edits included.
    EXPECT_EQ(tree(), shown);
    // 3119 still hangs under its row: it is not offered again.
    EXPECT_EQ(disabledItems(), (QStringList{"311 Belföldi vevők", "3111*Vevő belföld A",
                                            "3119 Egyéb vevők", "511*Anyag &amp; eszköz"}));
    // Enabled now, in contrast to a controller that was just built.
    EXPECT_TRUE(window->btnFeldolgozas->isEnabled());
    EXPECT_TRUE(window->btnSemaMentes->isEnabled());
    EXPECT_EQ(window->windowTitle(), "Főlap vezérlők müveletei | Minta Kft. (2027-01-15T10:00:00)");
    EXPECT_EQ(window->StatusPanels[3]->text(), "könyvelési időszak: 2026.01.01 - 2026.12.31 ");
}

TEST_F(ControllerWindow, ASaveThatCannotBeWrittenSaysWhyInHungarianWithTheSystemsWordsInTheDetails)
{
    buildNew();
    // A folder of its own, because one case makes it immutable and the rest of the dossier folder
    // has to stay writable.
    const QString folder = CurrentDossierFolder + "/mentések";
    QDir().mkpath(folder);
    const QString zs = folder + "/vezérlő.zs";
    // Root may write anywhere: an immutable file or folder, or a folder in the way, is what
    // stops a save here.
    const struct {
        const char* name;
        // The cases build on each other: the first leaves a file behind, the second and third
        // remove it, and the third puts a folder in its place.
        std::function<void()> prepare;
        QString locked;   // made immutable for the save
        QString raw;      // the system's words, expected in the details
    } cases[] = {
        {"read-only target file", [&] { writeFile(zs, "régi mentés"); }, zs, "Operation not permitted"},
        {"read-only folder", [&] { QFile::remove(zs); }, folder, "Operation not permitted"},
        {"a folder in the way", [&] { QFile::remove(zs); QDir().mkpath(zs); }, QString(), "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        // Declared inside the loop so that the lock is released at the end of each round; a lock
        // that lasted longer would stop the next case from preparing its files.
        std::optional<Immutable> lock;
        // Where the file or folder cannot be locked, the case is left out rather than failed.
        if (!lockIfGiven(lock, c.locked))
            continue;
        dialogs.clear();
        dialogs.answerText(zs);
        window->btnSemaMentesClick();
        ASSERT_EQ(dialogs.last().kind, "message");
        // The shared check takes the system's own words and the folder path in use; the wording of
        // the message itself is checked after it.
        expectSystemFailureBox(dialogs.last(), c.raw, {CurrentDossierFolder});
        EXPECT_TRUE(dialogs.last().text.startsWith("A főlap vezérlő mentése nem sikerült"))
            << dialogs.last().text.toStdString();
        EXPECT_FALSE(dialogs.messages().contains("A főlap vezérlő mentése sikeresen befejezödött..."));
    }
    // The failed save has left the folder in the way where it was.
    EXPECT_TRUE(QFileInfo(zs).isDir());
}

TEST_F(ControllerWindow, ADamagedControllerFileKeepsTheOpenController)
{
    buildNew();
    const auto before = tables();
    const QStringList treeBefore = tree();
    TempDir src;
    // The archive can be unpacked but holds one member only, and that is not a table. The missing
    // members are what the message has to name.
    writeFile(src.file("treeorig.dbf"), "nem tábla");
    const QString partial = CurrentDossierFolder + "/csonka.zs";
    ASSERT_TRUE(Pack7zArchive(partial, src.path()).ok());
    dialogs.answerText(partial);
    window->btnSemaNyitasClick();
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_TRUE(dialogs.last().text.contains("fokadat.dbf, foktorzs.dbf, foktorzs.mdx"));
    EXPECT_EQ(tables(), before);
    EXPECT_EQ(tree(), treeBefore);

    // A cancelled dialog leaves the tables alone as well.
    dialogs.answerText("");
    window->btnSemaNyitasClick();
    EXPECT_EQ(tables(), before);
}

// A file whose member is not the table it should be: one error naming the member, no
// success after it, and the open controller as it was, still to be saved and posted.
TEST_F(ControllerWindow, AMemberOfAnotherKindIsRefusedWithOneErrorAndTheOpenControllerStays)
{
    buildNew();
    const QString good = CurrentDossierFolder + "/jo.zs";
    dialogs.answerText(good);
    window->btnSemaMentesClick();
    ASSERT_EQ(dialogs.last().text, "A főlap vezérlő mentése sikeresen befejezödött...");
    // Opening the saved file turns posting on. Without this step the check at the end, that it
    // stays on, would have nothing to show.
    dialogs.answerText(good);
    window->btnSemaNyitasClick();
    ASSERT_EQ(dialogs.last().text, "A vezérlő megnyitása befejezödött...");
    const auto before = tables();
    const QStringList treeBefore = tree();
    const QString caption = window->windowTitle();

    using namespace TableLayouts;
    const auto text = [](const QString& p) { writeFile(p, "nem tábla"); };
    // A table of that layout in the member's place; the member's catalogue stays.
    const auto table = [](const QList<FieldDef>& layout) {
        // The layout is copied into the returned function. It is passed as a temporary that ends
        // with its own expression, while the function is called later, in the loop.
        return [layout](const QString& p) { tableInPlaceOf(p, layout); };
    };
    const struct
    {
        const char* member;
        std::function<void(const QString&)> make;
    } cases[] = {
        {"treeorig.dbf", text},           {"treeorig.dbf", table(xmlInfo())},
        {"xml_info.dbf", table(controllerTree())}, {"fokjel.dbf", table(foktorzs())},
        {"fokjel.mdx", text},             {"foktorzs.mdx", text},
    };
    // Numbers the archives, so that each case has a file of its own.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        TempDir src;
        // Starts from an intact copy in each round, so that exactly one member is wrong and the
        // message can be tied to it.
        ASSERT_TRUE(Extract7zArchive(good, src.path()).ok());
        c.make(src.file(c.member));
        const QString zs = CurrentDossierFolder + QStringLiteral("/serult_%1.zs").arg(++n);
        ASSERT_TRUE(Pack7zArchive(zs, src.path()).ok());
        dialogs.clear();
        dialogs.answerText(zs);
        window->btnSemaNyitasClick();
        // One box in all: neither a second error for the same file nor a success message behind
        // it.
        ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join(" | ").toStdString();
        EXPECT_EQ(dialogs.last().title, "Hiba");
        EXPECT_TRUE(dialogs.last().text.startsWith("A kiválasztott főlap vezérlő állomány sérült vagy hiányos"));
        // The bracket after the name is where the reason begins, so the check fails if the member
        // is named without one.
        EXPECT_TRUE(dialogs.last().text.contains(QString::fromUtf8(c.member) + " (")) << dialogs.last().text.toStdString();
        EXPECT_EQ(tables(), before);
        EXPECT_EQ(tree(), treeBefore);
        EXPECT_EQ(window->windowTitle(), caption);
        EXPECT_TRUE(window->btnSemaMentes->isEnabled());
        EXPECT_TRUE(window->btnFeldolgozas->isEnabled());
    }
}

TEST_F(ControllerWindow, LeavingDeletesTheWorkingTablesButNotTheTreeUnderConstruction)
{
    window->PrepareEmpty();
    // The content is a plain marker and no table: the test needs to see only that the file is left
    // untouched.
    writeFile(data + "/treeures.dbf", "épülő");
    window->btnKilepesClick();
    // The member list does not contain treeures.dbf, which is why that file is checked separately.
    for (const QString& f : ControllerFiles::Members())
        EXPECT_FALSE(QFile::exists(data + "/" + f)) << f.toStdString();
    EXPECT_EQ(readFile(data + "/treeures.dbf"), "épülő");
}

TEST_F(ControllerWindow, TheMenuDrawsNumberAndNameApart)
{
    buildNew();
    // The item is painted into an image, without opening a menu. The format has no transparency,
    // so pixels can be compared with plain colours.
    QImage img(300, 24, QImage::Format_RGB32);
    // Starts from white each time, so that colours of the previous drawing cannot answer for the
    // present one.
    auto draw = [&](const QString& caption, QStyle::State state) {
        img.fill(Qt::white);
        QPainter p(&img);
        QStyleOptionMenuItem o;
        o.rect = img.rect();
        o.text = caption;
        o.state = state;
        o.palette = window->palette();
        o.font = window->font();
        TfrmTreeOrig::AccountMenuItemDraw(&p, o);
    };
    // One pixel of exactly this colour is enough. The left bound is included and the right one is
    // not.
    auto hasColour = [&](QColor c, int from, int to) {
        for (int x = from; x < to; ++x)
            for (int y = 0; y < img.height(); ++y)
                if (img.pixelColor(x, y) == c)
                    return true;
        return false;
    };
    // The number stands in the first 60 pixels and the name begins after 65; the gap leaves some
    // room between the two areas. A star in the caption makes the number red.
    draw("3811*Pénztár", QStyle::State_Enabled);
    EXPECT_TRUE(hasColour(Qt::red, 0, 60));
    EXPECT_TRUE(hasColour(Qt::black, 65, 300));
    draw("381 Pénztár", QStyle::State_Enabled);
    EXPECT_TRUE(hasColour(Qt::blue, 0, 60));
    // Without the enabled state the number turns grey, so an account that is already assigned can
    // be told from a free one.
    draw("381 Pénztár", QStyle::State_None);
    EXPECT_FALSE(hasColour(Qt::blue, 0, 60));
    EXPECT_TRUE(hasColour(QColor(128, 128, 128), 0, 60));
}

// ---------------------------------------------------------------- the dormant workbook import

namespace {

// A workbook of the import's shape: markers on sheet 1, ledger lines on sheet 2.
QString ledgerWorkbook(const QString& path, bool markers)
{
    // Positions are sheet, row and column, all counted from 1.
    Workbook book;
    book.setSheetCount(2);
    // Left out for the variant that has to be refused: a readable workbook without the three
    // headings that identify it.
    if (markers) {
        book.setText(1, 1, 1, "XML adatok");
        book.setText(1, 7, 1, "Cégadatok");
        book.setText(1, 19, 1, "Állomány adatok");
    }
    book.setText(2, 1, 1, "BIZONY_AZ");
    // Columns 10-14: T_SZAMLA, T_MEGNEV, K_SZAMLA, K_MEGNEV, OSSZEG.
    const struct
    {
        // The debit account is a number cell and the credit account a text cell. The import has to
        // read both kinds as the same sort of account number, "3111" and not "3111.0".
        double debit;
        const char* debitName;
        const char* credit;
        const char* creditName;
        double amount;
    } lines[] = {{3111, "Vevő A", "911", "Árbevétel", 1500.25}, {511, "Anyag", "3811", "Pénztár", 20}};
    // Row 1 is the heading, so the first posting is in row 2 and gets the id B2.
    int row = 2;
    for (const auto& l : lines) {
        book.setText(2, row, 1, "B" + QString::number(row));
        book.setNumber(2, row, 10, l.debit);
        book.setText(2, row, 11, QString::fromUtf8(l.debitName));
        book.setText(2, row, 12, l.credit);
        book.setText(2, row, 13, QString::fromUtf8(l.creditName));
        book.setNumber(2, row, 14, l.amount);
        ++row;
    }
    ExcelFiles::writeXlsx(book, path);
    return path;
}

} // namespace

TEST_F(ControllerWindow, TheWorkbookImportReadsLinesOnlyFromAWorkbookOfTheRightShape)
{
    buildNew();
    // Taken after a build, so the refused files have existing postings to leave alone.
    const auto before = tables();
    const QString notExcel = program.file("Data\\nem_excel.xlsx");
    // The name ends like a workbook but the content is plain text, so the refusal has to come from
    // reading the file.
    writeFile(notExcel, "szöveg");
    const struct
    {
        const char* how;
        QString file;
        const char* message;
    } refused[] = {
        {"not a workbook", notExcel, "A kiválasztott állományt nem lehet megnyitni, valószinüleg nem "
                                     "Excel munkafüzet vagy sérült..."},
        {"no markers", ledgerWorkbook(program.file("Data\\jelek_nelkul.xlsx"), false),
         "A kiválasztott állomány (Excel munkafüzet) nem felel meg a meghatározott szerkezeti "
         "formának vagy sérült..."},
    };
    // The two messages differ: one for a file that cannot be opened, the other for a workbook that
    // opens but lacks the headings.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.how);
        dialogs.answerText(c.file);
        window->btnFokImportClick();
        EXPECT_EQ(dialogs.last().title, "Hiba");
        EXPECT_EQ(dialogs.last().text, QString::fromUtf8(c.message));
        EXPECT_EQ(tables(), before);
        dialogs.clear();
    }

    dialogs.answerText(ledgerWorkbook(program.file("Data\\fokonyv.xlsx"), true));
    window->btnFokImportClick();
    EXPECT_EQ(dialogs.last().text, "A főkönyvi forgalom beolvasása sikeresen befejezödött...");
    // The five postings of the build are gone: the import replaces them and does not add to them.
    EXPECT_EQ(column(data + "/fokadat.dbf", "T_SZAMLA"), (QStringList{"3111", "511"}));
    EXPECT_EQ(column(data + "/fokadat.dbf", "OSSZEG"), (QStringList{"1500.25", "20"}));
    EXPECT_TRUE(window->AccountList.contains("3811*Pénztár"));
    // Every account item without a marks record got one; the template's tree is back.
    EXPECT_TRUE(marks(data).contains("3811:s:"));
    // 381 has no postings, and still its record now carries the s that a new controller gives only
    // to accounts with postings.
    EXPECT_TRUE(marks(data).contains("381:s:"));
    EXPECT_NE(node("311 Belföldi vevők"), nullptr);
    EXPECT_TRUE(window->btnFeldolgozas->isEnabled());

    // The edit field's import gives classes 6 and 7 groups of their own and hints.
    window->LMDFileOpenEdit1->setText(program.file("Data\\fokonyv.xlsx"));
    QStringList groups;
    for (QAction* g : window->pmFokonyv->actions())
        groups << g->text();
    // In contrast to the build from XML, where the accounts of both classes are found inside class
    // 5.
    EXPECT_TRUE(groups.contains("6 Költséghelyek"));
    EXPECT_TRUE(groups.contains("7 Költségviselők"));
    EXPECT_EQ(item("3811*Pénztár")->toolTip(), "3811*Pénztár");
}

TEST_F(ControllerWindow, AnOversizedTreeIsNotSavedAndF1AndAltF4AreTaken)
{
    buildNew();
    QTreeWidgetItem* row = node("Anyag");
    // The nodes go in directly, without the menu. Together with those already in the tree they
    // pass the limit.
    for (int i = 0; i < ControllerFiles::MaxTreeNodes; ++i) {
        auto* n = new TemplateTreeItem;
        n->rec = {QString(), 3, "5" + QString::number(i) + " Sok", 2, 20};
        row->addChild(n);
    }
    // The bytes show that the size is checked before the tree is written, not after.
    const QByteArray tree = readFile(data + "/treeorig.dbf");
    window->btnSemaMentesClick();
    EXPECT_EQ(dialogs.last().title, "Figyelem");
    EXPECT_TRUE(dialogs.last().text.contains("legfeljebb 9000 elem menthető"));
    EXPECT_EQ(readFile(data + "/treeorig.dbf"), tree);
    // No file name was queued: the refusal has to come before the file dialog opens.
    EXPECT_EQ(dialogs.pending(), 0);

    QKeyEvent altF4(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
    // True means the window has dealt with the key itself.
    EXPECT_TRUE(window->FormKeyDown(&altF4));
    dialogs.clear();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    EXPECT_TRUE(window->FormKeyDown(&f1));
}

// Works without the fixture, whose constructor would replace the shipped archive with the small
// template. The set-up is therefore repeated here by hand.
TEST(ControllerShipped, TheShippedTemplateBuildsSavesAndOpensAController)
{
    ProgramFolder program;
    ScriptedDialogs dialogs;
    dm = new Tdm;
    TfrmTreeOrig window;
    frmTreeOrig = &window;
    // Fills the data folder from the archive that comes with the program folder.
    ASSERT_EQ(ControllerFiles::ResetFromTemplate(), QString());
    window.PrepareEmpty();
    ASSERT_GT(window.vstTreeOrig->topLevelItemCount(), 0);
    const QString xml = program.file("Data\\fokonyv.xml");
    writeFile(xml, handOver(kAccounts, kLines));
    dialogs.answerText(xml);
    dialogs.answerButton(QMessageBox::Yes);
    window.btnUjSemaClick();
    EXPECT_EQ(dialogs.last().text, "Az új főlap vezérlő létrehozzása sikeresen befejezödött...");
    // The ledger's 3111 lands under a row of the shipped tree.
    int withPostings = 0;
    for (QTreeWidgetItemIterator it(window.vstTreeOrig); *it; ++it)
        if (TemplateNodeRecord(*it)->TEXT.startsWith("3111*"))
            ++withPostings;
    // Exactly one: zero would mean that the shipped tree has no place for the account, two that it
    // would be posted twice.
    EXPECT_EQ(withPostings, 1);
    const QString zs = program.file("Data\\Save\\proba.zs");
    dialogs.answerText(zs);
    window.btnSemaMentesClick();
    EXPECT_EQ(dialogs.last().text, "A főlap vezérlő mentése sikeresen befejezödött...");
    // The shipped tree is too long to be written out here, so its nodes are counted before and
    // after instead.
    int nodes = 0;
    for (QTreeWidgetItemIterator it(window.vstTreeOrig); *it; ++it)
        ++nodes;
    dialogs.answerText(zs);
    window.btnSemaNyitasClick();
    EXPECT_EQ(dialogs.last().text, "A vezérlő megnyitása befejezödött...");
    int again = 0;
    for (QTreeWidgetItemIterator it(window.vstTreeOrig); *it; ++it)
        ++again;
    EXPECT_EQ(again, nodes);
    frmTreeOrig = nullptr;
    delete dm;
    dm = nullptr;
}

TEST_F(ControllerWindow, PrintingPutsTheShownTreeOnPaperWithoutAHeader)
{
    buildNew();
    TempDir out;
    const QString pdf = out.file("fa.pdf");
    // The writer is made anew at each call and takes its path by value. Printing thus ends up in a
    // file and needs no printer.
    Printers::setPaperDeviceProvider([pdf] { return std::make_unique<QPdfWriter>(pdf); });
    // Leaves one sheet open to its lines and the other closed, so the output has to show both
    // states.
    window->vstTreeOrig->collapseAll();
    window->vstTreeOrig->expandItem(node("1. Mérleg"));
    window->ToolButton1Click();
    // Taken back before the first ASSERT, so that a failure below cannot leave the provider in
    // place for other tests.
    Printers::setPaperDeviceProvider(nullptr);
    // Reads the text back with the external pdftotext, which has to be installed; the wait fails
    // if it cannot be started.
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains("1. Mérleg")) << text.toStdString();
    EXPECT_TRUE(text.contains("Vevők"));
    EXPECT_TRUE(text.contains("2. Eredmény"));
    // Inside collapsed rows nothing is shown, so nothing is printed; no page heading.
    EXPECT_FALSE(text.contains("3111 Vevő belföld A"));
    EXPECT_FALSE(text.contains("oldal"));
    EXPECT_EQ(dialogs.pending(), 0);
}

// A real chart: thousands of accounts, 800 in one class, the accounts of classes 6 and 7
// inside class 5. Every account is an item somewhere in the menu, in list order, no menu
// is taller than a 768-pixel screen allows, every sub-menu keeps the owner drawing and the
// assigned accounts stay disabled; the keyboard reaches an account deep in a large class.
TEST_F(ControllerWindow, EveryAccountOfALargeChartIsReachableInMenusThatFitTheScreen)
{
    // Owns the bytes the chart's pointers refer to, so it has to live until makeTemplate has run.
    // The pointers are taken only after the last text has been added.
    std::vector<QByteArray> texts;
    texts.reserve(8200);
    // Number and name lie next to each other, so the number is at an even position and its name
    // right after it.
    auto add = [&](const QByteArray& number, const QByteArray& name) {
        texts.push_back(number);
        texts.push_back(name);
    };
    const char* classes[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    for (const char* c : classes)
        add(c, QByteArray("Osztály ") + c);
    // Gives 31000 to 31799, all in one class and with the same first two digits, so that a split
    // by prefix has to go several digits deep.
    for (int i = 0; i < 800; ++i)
        add("3" + QByteArray::number(1000 + i), "Vevő " + QByteArray::number(i));
    for (int i = 0; i < 700; ++i)
        add("4" + QByteArray::number(5000 + i), "Szállító " + QByteArray::number(i));
    // Six classes with 417 accounts each, numbered from 100 within the class: 1100 to 1516 for
    // class 1.
    for (const char* c : {"1", "2", "5", "6", "8", "9"})
        for (int i = 0; i < 417; ++i)
            add(c + QByteArray::number(100 + i), "Számla " + QByteArray::number(i));
    QList<QPair<const char*, const char*>> chart;
    for (size_t i = 0; i < texts.size(); i += 2)
        chart << qMakePair(texts[i].constData(), texts[i + 1].constData());
    // 9 + 800 + 700 + 2502 makes 4011 accounts.
    ASSERT_EQ(chart.size(), 9 + 800 + 700 + 6 * 417);
    makeTemplate(chart);
    buildNew();
    ASSERT_GE(window->AccountList.size(), 4000);

    const int screenHeight = 768;
    QList<int> reached;
    QStringList disabled;
    int deepest = 0;
    // Goes through the menu depth first and collects the accounts it meets. It is a std::function
    // and not a plain lambda because it has to call itself.
    std::function<void(QMenu*, int)> walk = [&](QMenu* menu, int depth) {
        deepest = std::max(deepest, depth);
        EXPECT_LE(menu->actions().size(), ControllerAccounts::MaxMenuRows) << menu->title().toStdString();
        // The 40 pixels are room kept free on the screen. Height is checked as well as the number
        // of rows, since a row's height depends on the font.
        EXPECT_LE(menu->sizeHint().height(), screenHeight - 40) << menu->title().toStdString();
        // The owner drawing comes with the style, so a sub-menu with another style would show its
        // accounts in the plain way.
        EXPECT_EQ(menu->style(), window->pmFokonyv->style()) << menu->title().toStdString();
        for (QAction* a : menu->actions()) {
            if (QMenu* sub = a->menu()) {
                walk(sub, depth + 1);
                continue;
            }
            // An action without a sub-menu is an account and carries its index in AccountList.
            const int j = a->data().toInt();
            reached << j;
            EXPECT_EQ(window->AccountMenuItems.value(j), a);
            EXPECT_EQ(a->text(), window->AccountList[j].trimmed());
            if (!a->isEnabled())
                disabled << window->AccountList[j];
        }
    };
    QList<int> expected;
    QStringList groups;
    for (QAction* g : window->pmFokonyv->actions()) {
        // At the top there are groups only; an account standing there directly would be missed by
        // the captions compared below.
        ASSERT_NE(g->menu(), nullptr);
        groups << g->text();
    }
    EXPECT_EQ(groups, (QStringList{ControllerAccounts::CatchAllCaption(), "1 Osztály 1", "2 Osztály 2",
                                   "3 Osztály 3", "4 Osztály 4", "5 Osztály 5", "8 Osztály 8",
                                   "9 Osztály 9"}));
    walk(window->pmFokonyv, 0);
    for (int j = 0; j < window->AccountList.size(); ++j)
        if (ControllerAccounts::IsAccountItem(window->AccountList[j]))
            expected << j;
    // Equal lists rule out a gap, a duplicate and a change of order at once.
    EXPECT_EQ(reached, expected);   // each account once, in list order
    // The top menu counts as 0, class 3 as 1, "31…" as 2 and "317…" as 3.
    EXPECT_GE(deepest, 3);
    EXPECT_EQ(disabled, disabledItems());
    // 31100 begins with 311, so the template's row has taken it during the build.
    EXPECT_TRUE(disabled.contains("31100 Vevő 100"));

    // Class 3 is split by prefix: the ledger's 3811 stands alone beside "31…", which holds
    // "310…" to "317…", each split again by the next digit.
    QMenu* three = window->pmFokonyv->actions()[3]->menu();
    auto captions = [](QMenu* m) {
        QStringList l;
        for (QAction* a : m->actions())
            l << a->text();
        return l;
    };
    // No prefix here is an account of its own: each caption shows the accounts it holds.
    EXPECT_EQ(captions(three), (QStringList{"31… (31000 – 31799)", "3811*Pénztár"}));
    QStringList tens;
    // The first caption built here is "310… (31000 – 31099)" and the last "317… (31700 – 31799)".
    for (int d = 0; d <= 7; ++d) {
        const QString p = QString::number(310 + d);
        tens << p + "… (" + p + "00 – " + p + "99)";
    }
    EXPECT_EQ(captions(three->actions()[0]->menu()), tens);

    // With the keyboard: down to class 3, into "31…", "317…", "3179…", down to 31799, Return.
    const QString target = "31799 Vevő 799";
    QMenu* menu = popupOn("Anyag");
    ASSERT_EQ(menu, window->pmFokonyv);
    // The handler returns the menu without opening it. Key events need an open menu, so it is
    // opened here and the pending events are worked off.
    menu->popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    // Presses Down until the wanted entry is active. The limit of 40 ends the search if the entry
    // cannot be reached, and the result tells which of the two happened.
    auto reach = [&](QMenu* m, QAction* wanted) {
        for (int i = 0; i < 40 && m->activeAction() != wanted; ++i) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QCoreApplication::sendEvent(m, &down);
        }
        return m->activeAction() == wanted;
    };
    QAction* account = item(target);
    ASSERT_NE(account, nullptr);
    QList<QAction*> chain = {account};   // from the top menu's group down to the account
    // Climbs from the account through the parent menus to the top one and puts each menu's own
    // action in front, which gives the path in the order the keys have to follow.
    for (auto* m = qobject_cast<QMenu*>(account->parent()); m && m != window->pmFokonyv;
         m = qobject_cast<QMenu*>(m->parent()))
        chain.prepend(m->menuAction());
    ASSERT_GE(chain.size(), 3);
    QMenu* current = window->pmFokonyv;
    for (QAction* step : chain) {
        ASSERT_TRUE(reach(current, step)) << step->text().toStdString();
        // Right opens a sub-menu, Return chooses the account at the end of the path.
        QKeyEvent key(QEvent::KeyPress, step->menu() ? Qt::Key_Right : Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(current, &key);
        QCoreApplication::processEvents();
        if (step->menu()) {
            // The next key has to go to the menu that has just opened, since the events are sent
            // to a menu directly and not to whatever has the focus.
            current = step->menu();
            EXPECT_TRUE(current->isVisible()) << step->text().toStdString();
        }
    }
    QTreeWidgetItem* row = node("Anyag");
    // One child only: no account number begins with 31799 apart from itself, so nothing else comes
    // along.
    ASSERT_EQ(row->childCount(), 1);
    EXPECT_EQ(TemplateNodeRecord(row->child(0))->TEXT, target);
    EXPECT_FALSE(item(target)->isEnabled());
}

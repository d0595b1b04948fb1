// Stamps from the right-click menus: what each entry shows and inserts into a text or a
// cell, with awkward data, and what the menus leave alone.
#include "DossierWindow.h"

#include "platform/text/TextDocumentFile.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTextCursor>
#include <QTextEdit>

using namespace dossier_window;

namespace {

// IDs of tree nodes. The tests hand them to click() and compare them with LoadedNodeId to be sure
// that the intended document is open before they touch it.
const QString kText = "10200";       // I/A.1
const QString kTextRef = "10900";    // a read-only reference text
const QString kBook = "10600";       // I/C., sheet 1

// The captions of a menu's entries, separators as "-".
QStringList captions(const QMenu* menu)
{
    // Gives one element per action, separators included, so sizes and positions taken from this
    // list count the separators too.
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Compares the whole caption, so a mnemonic "&", a doubled "&&" or a leading blank must be written
// just as the menu holds it. The first match wins and null means no match. Tests that call
// trigger() straight on the result need the caption to exist.
QAction* entry(const QMenu* menu, const QString& caption)
{
    for (QAction* a : menu->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

// Null has two causes here: no entry with that caption, or an entry that opens no submenu. Tests
// assert the pointer before use where its absence is a likely failure.
QMenu* submenu(const QMenu* menu, const QString& caption)
{
    QAction* a = entry(menu, caption);
    return a ? a->menu() : nullptr;
}

// Prepares a client whose name holds brackets and an ampersand. A caption is built as value plus
// bracketed label, so such a name shows whether the inserted value is kept whole instead of being
// cut at the first bracket or losing its "&".
struct Stamps : DossierWindow
{
    Stamps()
    {
        setRow(program.file("Data\\partner.dbf"), {{"PA_HNEV1", "Béta (Szeged) & Fia Kft."},
                                                   {"PA_ADOSZAM", "12345678-2-06"}});
        // The client row of the dossier is the one with code AB.
        DbfTable t;
        t.setTableName(program.file("Data\\partner.dbf"));
        t.open();
        for (t.first(); !t.eof(); t.next()) {
            // Trimmed so that blanks padding the code field do not spoil the comparison.
            if (t.fieldByName("PA_AZON").asString().trimmed() == "AB") {
                t.edit();
                t.fieldByName("PA_HNEV1").setAsString("Béta (Szeged) & Fia Kft.");
                t.fieldByName("PA_ADOSZAM").setAsString("12345678-2-06");
                t.fieldByName("PA_E2").setAsString("második");
                t.post();
            }
        }
        t.close();
        // The folder is given with its closing slash. The indicator test relies on it as the
        // second place to look for osszes.vts, and later points it elsewhere to make that lookup
        // fail.
        CurrentTemplateFolder = templates + '/';
    }

    // Runs the popup handler directly, without a mouse event. Captions and enabled states are set
    // at this moment, so tests call it again, and fetch submenus again, after they change the
    // selection, the client or a workbook.
    QMenu* open()
    {
        frmMain->pmStampPopup();
        return frmMain->pmStamp;
    }
    // Puts the caret at the end of the text.
    void caretToEnd()
    {
        // textCursor() returns a copy, so moving it has no effect until setTextCursor() puts it
        // back. The move also drops any selection, which an insertion would otherwise replace.
        QTextCursor c = frmMain->pnlWord->editor()->textCursor();
        c.movePosition(QTextCursor::End);
        frmMain->pnlWord->editor()->setTextCursor(c);
    }
    // Writes indicator rows into a summary workbook's sheet 55.
    void writeIndicators(const QString& file, const QList<std::pair<QString, QString>>& rows)
    {
        SheetBook b;
        short kind = SheetBook::kTypeVts;
        b.ReadWorkbook(file, kind);
        // Protection goes off before the first cell is written, and the workbook is saved in that
        // state.
        b.SetEnableProtection(false);
        b.SetSheet(55);
        // Empties both columns down to row 300 first. Rows left over from the template would
        // otherwise be listed beside the test's own, and the indicator test expects exactly four
        // entries.
        for (int r = 1; r <= 300; ++r)
            for (int c = 1; c <= 2; ++c)
                b.SetCellText(r, c, QString());
        int r = 1;
        for (const auto& [name, value] : rows) {
            b.SetCellText(r, 1, name);
            // The value is entered through the active cell, unlike the name. It has to end up as a
            // number: "1,5" is expected in the menu as "1,50", and "-1234" has to obey a number
            // format with brackets.
            b.SetActiveCell(r, 2);
            b.SetText(value);
            ++r;
        }
        b.WriteWorkbook(file, SheetBook::kTypeVts);
    }
};

} // namespace

TEST_F(Stamps, TheTextMenuListsItsEntriesInOrderAndInsertsWhatTheyShow)
{
    openTree();
    click(kText);
    ASSERT_EQ(LoadedNodeId, kText);
    QMenu* m = open();
    // The captions are compared as one ordered list, so an entry or separator that is added,
    // dropped or moved fails here.
    EXPECT_EQ(captions(m),
              (QStringList{"Kivágás", "Másolás", "Beillesztés", "-", " (Pipa)",
                           "Kész (A dokumentum elkészült)", "Függő (A dokumentum függőben van)",
                           "NÉ (Nem értelmehető)", "-", "2026.12.31. (Fordulónap)",
                           "2027.03.15. (Aktuális dátum)", "-",
                           "Kovács Éva (könyvvizsgáló neve)", "Szabó Ödön (közremüködő neve)",
                           "-", "&Mutatók és makrók...", "-", "&Ügyfél...", "-",
                           "&Könyvvizsgáló...", "-", "Keresés", "-", "Keresés és csere"}));
    // These globals keep the full caption with its label, whereas triggering the entry inserts
    // only the name in front of the bracket.
    EXPECT_EQ(StampAuditorName, "Kovács Éva (könyvvizsgáló neve)");
    EXPECT_EQ(StampCoworkerName, "Szabó Ödön (közremüködő neve)");
    QMenu* client = submenu(m, "&Ügyfél...");
    QMenu* firm = submenu(m, "&Könyvvizsgáló...");
    ASSERT_TRUE(client && firm);
    EXPECT_EQ(captions(client).size(), 19);
    EXPECT_EQ(captions(firm).size(), 39);
    // Position 11 counts separators. A Qt menu takes a single "&" as a mnemonic mark, so the "&"
    // of the firm's name has to be doubled in the caption.
    EXPECT_EQ(captions(firm).at(11), "Audit && Társa Könyvvizsgáló Kft. (a könyvvizsgáló cég / "
                                     "egyéni vállalkozó: megnevezés /teljes/)");

    // The caption is looked up in the given menu, and the text must grow by exactly the inserted
    // string.
    struct Case
    {
        QMenu* menu;
        QString caption;
        QString inserted;
    };
    const QList<Case> cases = {
        {m, "Kész (A dokumentum elkészült)", "Kész"},
        {m, "NÉ (Nem értelmehető)", "NÉ"},
        {m, "2026.12.31. (Fordulónap)", "2026.12.31."},
        {m, "2027.03.15. (Aktuális dátum)", "2027.03.15."},
        {m, "Szabó Ödön (közremüködő neve)", "Szabó Ödön"},
        // Brackets and "&" of the data are inserted whole.
        {client, "Béta (Szeged) && Fia Kft. (ügyfél neve)", "Béta (Szeged) & Fia Kft."},
        {client, "12345678-2-06 (az ügyfél adószáma)", "12345678-2-06"},
        {client, "Magyarország (ország)", "Magyarország"},
        {client, "6720. Szeged Kárász utca 5. (a teljes cím)", "6720. Szeged Kárász utca 5."},
        {client, "második (egyéb 2.)", "második"},
        {firm, "Audit && Társa (a könyvvizsgáló cég / egyéni vállalkozó: megnevezés /rövid/)",
         "Audit & Társa"},
        {firm, "1011. Budapest Fő utca 1. (a teljes cím)", "1011. Budapest Fő utca 1."},
        {firm, "001234 (kamarai azonosító)", "001234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        // The assertion stops the test before a missing entry is dereferenced.
        QAction* a = entry(c.menu, c.caption);
        ASSERT_NE(a, nullptr);
        // The expected text is the old text plus the value, which holds only if the caret stands
        // at the end. Insertions pile up from case to case, so the old text is read anew each
        // time.
        caretToEnd();
        const QString before = text();
        a->trigger();
        EXPECT_EQ(text(), before + c.inserted);
    }
    // An empty value: the caption begins with its label and inserts nothing.
    caretToEnd();
    const QString before = text();
    entry(client, " (egyéb 1.)")->trigger();
    EXPECT_EQ(text(), before);
}

TEST_F(Stamps, TickInTheSymbolFontAndTheClipboardEntries)
{
    openTree();
    click(kText);
    caretToEnd();
    // The font at the caret is noted first. The tick brings its own font, and afterwards both the
    // caret and the text typed next must be back in this one.
    const QString font = frmMain->pnlWord->FontName();
    const QString before = text();
    QMenu* m = open();
    EXPECT_FALSE(entry(m, "Kivágás")->isEnabled());   // nothing selected
    EXPECT_FALSE(entry(m, "Másolás")->isEnabled());
    entry(m, " (Pipa)")->trigger();
    // The tick arrives with a blank on each side, three characters in all.
    EXPECT_EQ(text(), before + " √ ");
    EXPECT_EQ(frmMain->pnlWord->FontName(), font);
    frmMain->pnlWord->InsertText("x");
    EXPECT_EQ(frmMain->pnlWord->FontName(), font);

    // A selection: cut and copy offered; paste with something on the clipboard.
    QTextCursor c = frmMain->pnlWord->editor()->textCursor();
    // The caret stands behind the "x" just inserted. One step left with the anchor kept selects
    // that single character, so the cut must leave the tick and its blanks in place.
    c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, 1);
    frmMain->pnlWord->editor()->setTextCursor(c);
    m = open();
    EXPECT_TRUE(entry(m, "Kivágás")->isEnabled());
    EXPECT_TRUE(entry(m, "Másolás")->isEnabled());
    entry(m, "Kivágás")->trigger();
    EXPECT_EQ(text(), before + " √ ");
    EXPECT_EQ(QApplication::clipboard()->text(), "x");
    m = open();
    EXPECT_TRUE(entry(m, "Beillesztés")->isEnabled());
    // The cut left the caret at the end of the text, so pasting restores the "x" where it was.
    entry(m, "Beillesztés")->trigger();
    EXPECT_EQ(text(), before + " √ x");
}

TEST_F(Stamps, AReadOnlyReferenceRefusesEveryInsertion)
{
    openTree();
    click(kTextRef);
    ASSERT_EQ(LoadedNodeId, kTextRef);
    // The clipboard is filled first, so a disabled paste entry can only come from the read-only
    // text and not from an empty clipboard.
    QApplication::clipboard()->setText("vágólap");
    const QString before = text();
    QMenu* m = open();
    EXPECT_FALSE(entry(m, "Beillesztés")->isEnabled());
    EXPECT_FALSE(entry(m, " (Pipa)")->isEnabled());
    // Called directly, past the menu: the handler itself has to refuse. Qt ignores trigger() on a
    // disabled action, so disabled entries alone would not prove this.
    frmMain->InsertTickMark();
    entry(m, "Beillesztés")->trigger();
    entry(m, "Kész (A dokumentum elkészült)")->trigger();
    EXPECT_EQ(text(), before);
}

TEST_F(Stamps, IndicatorsComeFromTheSummaryWorkbookWithoutTouchingThePanes)
{
    // The third name is blank on purpose. Its row is still listed, as "7,00 ()", so a blank name
    // does not drop an indicator.
    writeIndicators(folder + "/osszes.vts", {{"Likviditás", "1,5"},
                                             {"Eredmény", "-1234"},
                                             {"   ", "7"},
                                             {"Árbevétel & egyéb", "100"}});
    {
        // Negative values shown in brackets.
        SheetBook b;
        short kind = SheetBook::kTypeVts;
        b.ReadWorkbook(folder + "/osszes.vts", kind);
        b.SetEnableProtection(false);
        b.SetSheet(55);
        // Row 2, column 2 holds the value of "Eredmény", the second pair written above. Its format
        // puts negative numbers in brackets, so -1234 shows as "(1 234)".
        b.SetActiveCell(2, 2);
        b.SetNumberFormatLocal("# ##0;(# ##0)");
        b.WriteWorkbook(folder + "/osszes.vts", SheetBook::kTypeVts);
    }
    openTree();
    click(kBook);
    SheetView* s = frmMain->pnlExcel;
    const int sheet = s->Sheet();
    const QString cell = s->PlainText(sheet, 4, 2);
    click(kText);
    // Taken after the last click, so the later comparison covers only opening the menu and
    // inserting the stamp, not the loading of a document.
    const bool justLoaded = DocumentJustLoaded;
    const int plusSheets = frmMain->pnlExcelPlus->NumSheets();

    QMenu* ind = submenu(open(), "&Mutatók és makrók...");
    ASSERT_NE(ind, nullptr);
    const QStringList shown = captions(ind);
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0], "1,50 (Likviditás)");
    EXPECT_EQ(shown[1], "(1 234) (Eredmény)");
    EXPECT_EQ(shown[2], "7,00 ()");
    EXPECT_EQ(shown[3], "100,00 (Árbevétel && egyéb)");
    caretToEnd();
    const QString before = text();
    // The value itself starts with a bracket, so the insertion has to end at the bracket of the
    // label and not at the first one.
    ind->actions()[1]->trigger();
    EXPECT_EQ(text(), before + "(1 234)");
    // The panes and their flags are as they were.
    EXPECT_EQ(s->Sheet(), sheet);
    EXPECT_EQ(s->PlainText(sheet, 4, 2), cell);
    EXPECT_EQ(DocumentJustLoaded, justLoaded);
    EXPECT_EQ(frmMain->pnlExcelPlus->NumSheets(), plusSheets);

    // No copy in the dossier: the template's; none anywhere: one disabled entry.
    QFile::remove(folder + "/osszes.vts");
    ind = submenu(open(), "&Mutatók és makrók...");
    ASSERT_FALSE(ind->actions().isEmpty());
    EXPECT_NE(captions(ind).at(0), "1,50 (Likviditás)");
    EXPECT_TRUE(ind->actions().at(0)->isEnabled());
    // Now neither place has the workbook. The submenu keeps a single disabled entry that names the
    // file, so it is not left empty.
    CurrentTemplateFolder = program.file("Data\\Nincs") + '/';
    ind = submenu(open(), "&Mutatók és makrók...");
    ASSERT_EQ(ind->actions().size(), 1);
    EXPECT_FALSE(ind->actions().at(0)->isEnabled());
    EXPECT_TRUE(ind->actions().at(0)->text().contains("osszes.vts"));
}

TEST_F(Stamps, AMissingClientKeepsTheLastClientsEntries)
{
    openTree();
    click(kText);
    QMenu* client = submenu(open(), "&Ügyfél...");
    EXPECT_EQ(client->actions().at(0)->text(), "Béta (Szeged) && Fia Kft. (ügyfél neve)");
    // A code for which no client is expected. The submenu keeps the values read for the previous
    // client and does not turn blank.
    CurrentClientId = "ZZ";
    client = submenu(open(), "&Ügyfél...");
    EXPECT_EQ(client->actions().at(0)->text(), "Béta (Szeged) && Fia Kft. (ügyfél neve)");
    // Counting separators, position 12 is the auditor's name, which the missing client must not
    // disturb either.
    EXPECT_EQ(captions(open()).at(12), "Kovács Éva (könyvvizsgáló neve)");
}

TEST_F(Stamps, AStampIsTheLastEditBeforeLeavingAndIsSaved)
{
    openTree();
    click(kText);
    caretToEnd();
    entry(open(), "Függő (A dokumentum függőben van)")->trigger();
    EXPECT_TRUE(TextModified);
    // Nothing is saved explicitly: leaving the node is what writes the document, so the stamp must
    // already count as a change by then.
    click("10300");
    TextControl saved;
    // Reads the file from disk into a separate control, so the check does not depend on what the
    // editor still holds.
    saved.LoadDocument(folder + "/I.A1.doc");
    EXPECT_TRUE(saved.document()->toPlainText().endsWith("Függő"));
    EXPECT_EQ(treeValue(folder, kText, "STATUS"), "1");
}

TEST_F(Stamps, TheWorksheetMenuOpensAtTheCellAndItsVariantFillsTheActiveCell)
{
    // The window is shown so that the cell rectangle and its screen position, compared below, come
    // from a real layout.
    frmMain->show();
    openTree();
    click(kBook);
    SheetView* s = frmMain->pnlExcel;
    // The first unlocked cell of the sheet.
    int row = 0, col = 0;
    // A nonzero row doubles as the "found" flag and ends both loops at the first hit. Row 0 after
    // them means that no cell qualified, which the assertion catches.
    for (int r = 3; r <= 80 && !row; ++r)
        for (int c = 1; c <= 8 && !row; ++c) {
            const Cell* cell = s->book().sheet(s->Sheet()).find(r, c);
            if (cell && !cell->locked && !cell->isFormula())
                row = r, col = c;
        }
    ASSERT_GT(row, 0);
    frmMain->pnlExcelRClick(row, col);
    // Lets pending events run before the menu's visibility and position are checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(frmMain->pmExcelTable->isVisible());
    const QRect at = s->cellRect(row, col);
    // The top left corner of the menu meets the bottom left corner of the cell, in screen
    // coordinates.
    EXPECT_EQ(frmMain->pmExcelTable->pos(), s->mapToGlobal(at.bottomLeft()));
    frmMain->pmExcelTable->hide();
    int r = 0, c = 0;
    // The right click also has to make the clicked cell the active one, because the menu's
    // commands act there.
    s->GetActiveCell(r, c);
    EXPECT_EQ(std::make_pair(r, c), std::make_pair(row, col));

    // A locked row: both row commands off.
    frmMain->pnlExcelRClick(1, 1);
    EXPECT_FALSE(frmMain->mnuInsert->isEnabled());
    EXPECT_FALSE(frmMain->mnuDelete->isEnabled());
    frmMain->pmExcelTable->hide();

    // The variant under "Egyebek...": the cell takes the entry's text.
    s->SetActiveCell(row, col);
    frmMain->mnuMenuClick();
    QMenu* m = frmMain->mnuMenu;
    // The first entry is already a date: the clipboard and tick entries that open the text menu
    // are not at the top of this variant.
    EXPECT_EQ(captions(m).at(0), "2026.12.31. (Fordulónap)");
    QMenu* client = submenu(m, "&Ügyfél...");
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->actions().at(2)->text(), "12345678-2-06 (az ügyfél adóadószáma)");
    client->actions().at(0)->trigger();
    EXPECT_EQ(s->CellText(row, col), "Béta (Szeged) & Fia Kft.");
    EXPECT_TRUE(SheetModified);
    EXPECT_FALSE(frmMain->mnuMenu->menuAction()->isVisible());
    frmMain->hide();
}

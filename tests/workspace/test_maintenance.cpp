// The makers' hidden maintenance commands of the main window and the update packer.
#include "MainWindowFixture.h"
#include "common/DbfRows.h"

#include "core/TableLayouts.h"
#include "core/UpdatePackages.h"
#include "ledger/uMainXML.h"
#include "platform/archive/ArchiveListing.h"
#include "platform/archive/ServiceArchive.h"
#include "platform/archive/SevenZip.h"
#include "platform/sheet/SheetBook.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>

namespace {

// A file that cannot be opened comes back as an empty array, the same as an empty file, so compare
// the result with known content instead of treating it as proof that the file exists.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The rows must stay in the order they are read: the merge test compares this list with a sorted
// copy to check the order inside the table.
QStringList treeIds(const QString& folder)
{
    return fieldValues(folder + "/tree.dbf", "ID");
}

struct Maintenance : MainCommands
{
    // Keeps only the dialogs titled "Hiba", in the order they were shown. An empty list therefore
    // means that no error was reported, not that no dialog appeared.
    QStringList errors() const
    {
        QStringList out;
        for (const auto& s : dialogs.shown())
            if (s.title == "Hiba")
                out << s.text;
        return out;
    }
    // A workbook of the summary's shape in the spreadsheet pane.
    void summaryBook(const QList<int>& formulaRowsOfColumnB)
    {
        SheetView& s = *frmMain->pnlExcel;
        // The last sheet number the tests read is 45, so the book needs that many. Sheet 21 is
        // selected last, and the cell calls below rely on it because they name no sheet.
        s.SetNumSheets(45);
        s.SetSheetName(3, "A.III");
        s.SetSheetName(21, "A.III.20");
        s.SetSheet(21);
        // The value does not matter, only that column B holds a formula in these rows: row 3 gets
        // "3+0".
        for (int r : formulaRowsOfColumnB)
            s.SetCellFormula(r, 2, QString::number(r) + "+0");
        // Captions go to column A and numbers to column C. Column B stays empty apart from the
        // rows the caller asked for and the total in row 20.
        for (int r = 2; r <= 12; ++r) {
            s.SetCellText(r, 1, QString("sor %1").arg(r));
            s.SetNumberRC(r, 3, r);
        }
        // The total row above the last used row.
        s.SetCellFormula(20, 2, "IF(SUM(B3:B12)=0,0,SUM(B3:B12))");
        s.SetCellText(21, 1, "vége");
    }
};

} // namespace

TEST_F(Maintenance, ButtonsAreHiddenAndCarryTheirFaces)
{
    const struct
    {
        QToolButton* button;
        const char* name;
        const char* caption;
    } cases[] = {
        {frmMain->ToolButton65, "ToolButton65", ""},
        {frmMain->btn4, "btn4", ""},
        {frmMain->btn5, "btn5", ""},
        {frmMain->btn7, "btn7", "bl:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.button, nullptr);
        EXPECT_EQ(c.button->objectName(), c.name);
        EXPECT_EQ(c.button->text(), c.caption);
        // isVisibleTo asks whether the button would show if the form did. A plain isVisible would
        // be false for every button while the form itself is not shown, and would prove nothing.
        EXPECT_FALSE(c.button->isVisibleTo(frmMain));
    }
    EXPECT_EQ(frmMain->ToolButton65->parentWidget(), frmMain->tbCommon);
    EXPECT_EQ(frmMain->btn7->parentWidget(), frmMain->tbExcelControls);
}

TEST_F(Maintenance, NoticesAndTheLedgerTestWindow)
{
    const struct
    {
        // Pointers to member functions let one loop press both buttons and compare the complete
        // notice.
        void (TfrmMain::*handler)();
        const char* text;
    } cases[] = {
        {&TfrmMain::gomb2Click, "Szokatlan tételek elemzése.\r\n\r\nFejlesztés alatt. HAMAROSAN JÖN!"},
        {&TfrmMain::btn3Click,
         "A 2026. évre vonatkozó adatszolgáltatás -  MKVK -döntéstől függően - várhatóan. 2026 "
         "júliusban fog működni."},
    };
    for (const auto& c : cases) {
        dialogs.clear();
        (frmMain->*c.handler)();
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.last().title, "Figyelem");
        EXPECT_EQ(dialogs.last().text, QString::fromUtf8(c.text));
        EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Information);
    }
    // Cleared again so that the empty list can only speak for ToolButton32, which must show
    // nothing.
    dialogs.clear();
    frmMain->ToolButton32Click();
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // The command works with the global window pointer, so the test fills it first and also sets
    // the modal answer before the click.
    frmMainXML = new TfrmMainXML(frmMain);
    dialogs.answerModal(rejected);
    frmMain->ToolButton54Click();
    EXPECT_EQ(modalsOf("frmMainXML"), 1);
    // Reset so that nothing run later reaches this window through the global.
    frmMainXML = nullptr;
}

TEST_F(Maintenance, ThePackerStoresTheFolderContentEncryptedWithRelativePaths)
{
    // One file at the root, one two folders down and one with an accented name, so that both
    // relative paths and non-ASCII names are exercised.
    TempDir source;
    source.write("Orig/K/II.B5.vts", "munkafuzet");
    source.write("ins_IIC61.dbf", "tabla");
    source.write("Misc/al/mély.txt", "szöveg");
    TempDir out;
    const QString package = out.file("upd_20260716.7z");
    ASSERT_TRUE(PackUpdatePackage(source.path(), package).ok());

    // The package is listed by running the archiver directly, so names and encryption are checked
    // apart from the extraction function used below.
    QProcess list;
    list.start(SevenZip::program(), {"l", "-slt", "-pbodzak", package});
    ASSERT_TRUE(list.waitForFinished(30000));
    QStringList files;
    for (const ArchiveMember& m : parseArchiveListing(QString::fromUtf8(list.readAllStandardOutput())))
        if (!m.isFolder) {
            files << m.path;
            EXPECT_TRUE(m.encrypted) << m.path.toStdString();
        }
    // Sorting makes the check independent of the archive's own order. Capitals sort before small
    // letters, which is why "ins_IIC61.dbf" comes last.
    files.sort();
    EXPECT_EQ(files, (QStringList{"Misc/al/mély.txt", "Orig/K/II.B5.vts", "ins_IIC61.dbf"}));

    TempDir wrong;
    // A wrong password has to fail. The second extraction passes none and relies on the default,
    // which must match the packer's. Each goes to its own folder, so leftovers of the first cannot
    // satisfy the content check.
    EXPECT_FALSE(Extract7zArchive(package, wrong.path(), "rossz").ok());
    TempDir back;
    ASSERT_TRUE(Extract7zArchive(package, back.path()).ok());
    EXPECT_EQ(fileBytes(back.file("Misc/al/mély.txt")), "szöveg");

    // A folder that is not there makes no package.
    const ArchiveResult missing = PackUpdatePackage(source.file("nincs"), out.file("masik.7z"));
    // Failure has three parts: the result is not ok, its text names the folder, and no archive
    // file is left behind.
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.text.contains("nincs"));
    EXPECT_FALSE(QFileInfo::exists(out.file("masik.7z")));
}

// The makers' fixed folders are not on this machine: both commands say so instead of
// reporting success.
TEST_F(Maintenance, ThePackerAndTheFieldCommandReportTheirMissingFiles)
{
    frmMain->ToolButton8Click();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_TRUE(dialogs.last().text.contains("Kestro_Update_2026_07_16"))
        << dialogs.last().text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(program.path() + "/upd_20260716.7z"));

    dialogs.clear();
    // The table is opened beforehand so that the check after the click shows the command closes it
    // even when it ends in an error.
    store.tblTree->setTableName(folder + "/tree.dbf");
    store.tblTree->open();
    frmMain->ToolButton44Click();
    EXPECT_FALSE(store.tblTree->active());
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_TRUE(dialogs.last().text.contains("tree.dbf")) << dialogs.last().text.toStdString();
}

TEST_F(Maintenance, TheInsertPackIsMergedOnceWithABackupEachTime)
{
    addRegisterRow("AB", "2026.01", "2026.12", "02", "N", 0);
    const QString pack = program.file("Data\\beszur.dbf");

    // Without the pack nothing is done, and the user is told which file is missing.
    frmMain->btn2Click();
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].contains("beszur.dbf"));
    // Backups are named "tree_" plus a time stamp that begins with 2, so this pattern finds them.
    // A missing pack must stop the command before it makes one.
    EXPECT_TRUE(QDir(folder).entryList({"tree_2*"}).isEmpty());

    DbfTable::createTable(pack, TableLayouts::tree());
    DbfTable t;
    t.setTableName(pack);
    t.open();
    const struct
    {
        const char* id;
        const char* text;
    } rows[] = {{"16470", "Új munkalap"}, {"12300", "Már meglévő azonosító"}, {"10250", "Új szöveg"}};
    // The IDs come in falling order and 12300 is already in the tree, so the merge has to put new
    // rows in their place and leave the existing row's text alone.
    for (const auto& r : rows) {
        t.append();
        t.fieldByName("ID").setAsString(r.id);
        t.fieldByName("LEVEL").setAsInteger(3);
        t.fieldByName("TYPE").setAsString("1");
        t.fieldByName("TEXT").setAsString(QString::fromUtf8(r.text));
        t.fieldByName("ZOOM").setAsInteger(90);
        t.post();
    }
    t.close();
    const QString captionBefore = treeValue(folder, "12300", "TEXT");
    // Taken before the first merge, for the byte comparison with the first backup at the end.
    const QByteArray treeBefore = fileBytes(folder + "/tree.dbf");

    // In the second round all three IDs are already present, so each count must stay at 1 while a
    // backup is still made.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // Moving the clock on by a second per round gives each backup its own name, hence one file
        // after round 1 and two after round 2.
        Formats::setNowForTesting(kNow.addSecs(round));
        dialogs.clear();
        frmMain->btn2Click();
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.last().text, "KÉSZ");
        EXPECT_EQ(dialogs.last().title, MainTitle);
        const QStringList ids = treeIds(folder);
        EXPECT_EQ(ids.count("16470"), 1);
        EXPECT_EQ(ids.count("10250"), 1);
        EXPECT_EQ(ids.count("12300"), 1);
        QStringList sorted = ids;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(ids, sorted);
        EXPECT_EQ(treeValue(folder, "12300", "TEXT"), captionBefore);
        EXPECT_EQ(treeValue(folder, "16470", "ZOOM"), "90");
        EXPECT_EQ(QDir(folder).entryList({"tree_2*.dbf"}).size(), round);
        EXPECT_TRUE(QDir(folder).entryList({"tree_tmp*"}).isEmpty());
    }
    // The first backup is the tree as it was.
    const QString first = folder + "/tree_" + Formats::FileStamp(kNow.addSecs(1)) + ".dbf";
    // Equal bytes prove that the copy was taken before any row was merged.
    EXPECT_EQ(fileBytes(first), treeBefore);
}

TEST_F(Maintenance, WorkbookTestFilesAndTheSmallSheetCommands)
{
    SheetView& s = *frmMain->pnlExcel;
    // One cell of each kind: text with markup characters and accents, a number, a zero and a
    // formula. Protection is switched on so that the command can be seen to switch it off.
    s.SetSheet(1);
    s.SetCellText(1, 1, "Fejléc <és> ékezet");
    s.SetNumberRC(2, 1, 1234.5);
    s.SetNumberRC(3, 1, 0);
    s.SetCellFormula(4, 1, "A2*2");
    s.SetEnableProtection(true);

    frmMain->ToolButton65Click();
    EXPECT_TRUE(errors().isEmpty()) << errors().join('|').toStdString();
    EXPECT_FALSE(s.EnableProtection());
    EXPECT_FALSE(s.ShowZeroValues());
    const QString xlsx = program.file("Data\\proba.xlsx");
    ASSERT_TRUE(QFileInfo::exists(xlsx));
    SheetBook back;
    short type = SheetBook::kTypeExcel5;
    back.ReadWorkbook(xlsx, type);
    EXPECT_EQ(back.CellText(1, 1), "Fejléc <és> ékezet");
    const QString page = QString::fromUtf8(fileBytes(program.file("Data\\proba.htm")));
    EXPECT_TRUE(page.contains("<td>Fejléc &lt;és&gt; ékezet</td>")) << page.toStdString();
    // The page must show the formula's result as the sheet formats it. A2*2 is 1234.5 * 2 = 2469,
    // and the text is taken from the saved workbook so that no number format is written into the
    // test.
    EXPECT_TRUE(page.contains(back.FormattedText(1, 4, 1))) << page.toStdString();

    s.SetAllowFormulas(false);
    frmMain->btn4Click();
    EXPECT_TRUE(s.AllowFormulas());

    // The rows reuse the cells filled above: text gives 2, a number 1 and a formula -1.
    const struct
    {
        int row;
        const char* code;
    } types[] = {{1, "2"}, {2, "1"}, {4, "-1"}};
    for (const auto& c : types) {
        dialogs.clear();
        s.SetActiveCell(c.row, 1);
        frmMain->btn5Click();
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.last().text, c.code) << c.row;
        EXPECT_EQ(dialogs.last().title, MainTitle);
    }
}

TEST_F(Maintenance, ShareholdingRowsStopAtTheLastRowWhenColumnBRunsOut)
{
    summaryBook({});   // only the total row's formula, the scan wants two
    // The total's formula is read before the click, to show that the command changes nothing there
    // when it gives up.
    const QByteArray before = [&] {
        frmMain->pnlExcel->SetSheet(21);
        return frmMain->pnlExcel->CellFormula(20, 2).toUtf8();
    }();
    frmMain->btn7Click();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Figyelem");
    EXPECT_TRUE(dialogs.last().text.contains("A.III.20")) << dialogs.last().text.toStdString();
    EXPECT_EQ(frmMain->pnlExcel->CellFormula(20, 2).toUtf8(), before);
}

TEST_F(Maintenance, ShareholdingRowsAddTheirSubtotalsToTheTotals)
{
    // Formulas in rows 3 and 6 give the scan of column B the two it wants, besides the total in
    // row 20.
    summaryBook({3, 6});
    frmMain->btn7Click();
    EXPECT_TRUE(errors().isEmpty()) << errors().join('|').toStdString();
    SheetView& s = *frmMain->pnlExcel;

    s.SetSheet(21);
    // The subtotal is found by its caption because the command inserts rows. Without a match sub
    // stays 0, and the assertion below stops the test before sub - 3 can give an invalid row.
    int sub = 0;
    for (int r = 1; r <= s.LastRow(); ++r)
        if (s.CellText(r, 1) == "Tartós jelentős tulajdoni részesedés")
            sub = r;
    ASSERT_GT(sub, 3);
    // The subtotal covers the three rows right above it: with sub = 10 the range is B7:B9.
    const QString R = QString::number(sub - 3), R2 = QString::number(sub - 1);
    EXPECT_EQ(s.CellFormula(sub, 2), "IF(SUM(B" + R + ":B" + R2 + ")=0,0,SUM(B" + R + ":B" + R2 + "))");
    EXPECT_EQ(s.CellFormula(sub, 14), "IF(SUM(N" + R + ":N" + R2 + ")=0,0,SUM(N" + R + ":N" + R2 + "))");
    // Some row below must hold a total that still starts at B3 and also takes the subtotal as a
    // separate argument. The separators on both sides of the pattern keep B12 from matching B120
    // or the end of a range such as B3:B12.
    bool totalCounts = false;
    for (int r = sub + 1; r <= s.LastRow(); ++r)
        totalCounts |= s.CellFormula(r, 2).startsWith("IF(SUM(B3:") &&
                       s.CellFormula(r, 2).contains(
                           QRegularExpression("[,;]B" + QString::number(sub) + "[,;)]"));
    EXPECT_TRUE(totalCounts);
    bool loanGroup = false;
    for (int r = 1; r <= s.LastRow(); ++r)
        loanGroup |= s.CellText(r, 1) ==
                     "Tartósan adott kölcsön jelentős tulajdoni részesedési viszonyban álló "
                     "vállalkozásban";
    EXPECT_TRUE(loanGroup);

    s.SetSheet(3);
    EXPECT_EQ(s.CellText(11, 1), "Tartós jelentős tulajdoni részesedés");
    // Only the sheet and column are compared, since the row depends on where the block was
    // inserted.
    EXPECT_TRUE(s.CellFormula(11, 2).startsWith("A.III.20!$M$")) << s.CellFormula(11, 2).toStdString();
    s.SetSheet(45);
    EXPECT_EQ(s.CellText(28, 1), "21.");
    EXPECT_EQ(s.CellText(29, 1), "22.");
    EXPECT_EQ(s.CellText(35, 2), "10. Befektetett pénzügyi eszközök értékelési különbözete");
    // This links to row 11 of sheet 3, the row whose caption was checked above, so the two sheets
    // must move together.
    EXPECT_EQ(s.CellFormula(28, 3), "A.III!$B$11");
    EXPECT_FALSE(s.EnableProtection());
}

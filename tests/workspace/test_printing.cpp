// PDF output, paper printing, the preview and group printing of working papers, on a
// dossier made from the installed templates of method "02" in a temporary program folder.
// PDFs are read back with poppler's pdftotext and pdfinfo.
#include "DossierWindow.h"
#include "common/FileBytes.h"
#include "common/PaperJobs.h"
#include "common/ProgramFolder.h"
#include "common/ScriptedDialogs.h"
#include "common/SystemFailures.h"
#include "common/TreeRows.h"
#include "core/AppPaths.h"
#include "core/DossierRegister.h"
#include "core/Formats.h"
#include "core/InstallSettings.h"
#include "core/uDM.h"
#include "platform/dbf/DbfTable.h"
#include "platform/sheet/SheetView.h"
#include "platform/shell/DesktopApps.h"
#include "platform/shell/Printers.h"
#include "platform/text/TextControl.h"
#include "workspace/KeptEdits.h"
#include "workspace/PreviewFrm.h"
#include "workspace/PrintRoutines.h"
#include "workspace/uCsoportosNyomtatas.h"
#include "workspace/uMain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPdfWriter>
#include <QProgressBar>
#include <QProcess>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <unistd.h>

using dossier_window::setRow;

namespace {

// The clock is fixed, so the stamp in every file name is known in advance: 14:05:06 on 2 April
// 2027 becomes kStamp. Tests that make several files move the clock on from here.
const QDateTime kNow(QDate(2027, 4, 2), QTime(14, 5, 6));
const QString kStamp = "2027_04_02_-_14_05_06";

const QString kTextA1 = "10200";      // I/A.1 …, I.A1.doc
const QString kTextA2 = "10300";      // I/A.2 …, I.A2.doc
const QString kWorkbook = "10600";    // I/C. …, TYPE "5", landscape
const QString kSlashBook = "15700";   // II/B5. SZÜK …/ AZ ÁLLÍTÁS…, TYPE "6"
const QString kTextRef = "10900";     // TYPE "8", Data\Misc\PMT_utmutato.doc
const QString kChapter = "10000";
const QString kSubChapter = "10100";

// The exit code and output of an external tool. The code is -1 for a tool that crashed, so a crash
// is not taken for a code the tool chose to return.
struct ToolRun
{
    int rc = -1;
    QString out;
};

ToolRun tool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // Waits at most 30 seconds, so a tool that hangs cannot hold up the test run for good.
    p.waitForFinished(30000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput())};
}

// The last argument "-" sends the text to the standard output, so no file is written beside the
// PDF. The password goes in as the user password and is left out when empty.
QString pdfText(const QString& file, const QString& password = {})
{
    QStringList args;
    if (!password.isEmpty())
        args << "-upw" << password;
    return tool("pdftotext", args << file << "-").out;
}

// Takes the number from the "Pages:" line of pdfinfo. Without that line the result is -1, which
// can equal no real page count.
int pdfPages(const QString& file)
{
    const QRegularExpressionMatch m =
        QRegularExpression("Pages:\\s+(\\d+)").match(tool("pdfinfo", {file}).out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Compares width with height in the "Page size" line. The result is also false when there is no
// such line, so callers that expect portrait check first that the file exists.
bool pdfLandscape(const QString& file)
{
    const QRegularExpressionMatch m = QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+)")
                                          .match(tool("pdfinfo", {file}).out);
    return m.hasMatch() && m.captured(1).toDouble() > m.captured(2).toDouble();
}

// Every file of a folder with its size and modification time.
QStringList snapshot(const QString& folder)
{
    // Size and time together reveal a file that was rewritten with the same length. The list is
    // sorted because QDirIterator promises no order, and two snapshots are compared as one joined
    // string.
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        out << QStringLiteral("%1 %2 %3").arg(fi.filePath()).arg(fi.size())
                   .arg(fi.lastModified().toMSecsSinceEpoch());
    }
    out.sort();
    return out;
}

// The text documents only: moving through the tree stamps its rows and writes a workbook
// whose header the first visit filled in, which is no printing's doing.
QStringList documentsSnapshot(const QString& folder)
{
    QStringList out = snapshot(folder);
    // The blank after ".doc" belongs to the snapshot line, where the size follows the path. It
    // keeps the lines of files that end in .doc and drops the tables and workbooks.
    out.removeIf([](const QString& line) { return !line.contains(".doc "); });
    return out;
}

QStringList pdfsIn(const QString& folder)
{
    return QDir(folder).entryList({"*.pdf"}, QDir::Files, QDir::Name);
}

// Keeps a folder from taking new files: the immutable attribute for root, a read-only
// folder for an ordinary user.
bool freeze(const QString& folder, bool on)
{
    // Permission bits do not stop root from writing, so root needs the immutable attribute
    // instead. That can fail where the file system or the container does not support it; the
    // result tells the caller whether the folder is really locked.
    if (geteuid() == 0)
        return QProcess::execute("chattr", {on ? "+i" : "-i", folder}) == 0;
    const auto perms = on ? QFile::ReadOwner | QFile::ExeOwner
                          : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    return QFile::setPermissions(folder, perms);
}

// Sets up by hand what the program's dialogs would have set: the register, the dossier folder and
// the global variables of the open dossier. The three windows are the program's own global
// pointers, so only one such fixture can be alive at a time.
struct Printing : ::testing::Test
{
    ProgramFolder program;
    Tdm store;
    ScriptedDialogs dialogs;
    QString folder;
    QString docs;
    QStringList opened;

    Printing()
    {
        dm = &store;
        ResetDossierState();
        Formats::installProgramFormats();
        Formats::setNowForTesting(kNow);
        // No real viewer is started. The path is noted in the opened list and success is reported,
        // so a test can check which file would have been shown to the user.
        DesktopApps::setOpener([this](const QUrl& url) {
            opened << url.toLocalFile();
            return true;
        });
        // The main window comes first because the other two are created as its children.
        frmMain = new TfrmMain;
        frmPreview = new TfrmPreview(frmMain);
        frmCsoportosNyomtatas = new TfrmCsoportosNyomtatas(frmMain);

        setRow(program.file("Data\\partner.dbf"),
               {{"PA_AZON", "AB"}, {"PA_HNEV1", "Alfa Kft."}, {"PA_RNEV", "Alfa"}}, true);
        DossierRegister::WriteSettingsKey("AB", "2026.01", "2026.12", "2026.12.31", "02");
        const QString templates = program.file("Data\\Orig\\K");
        folder = program.file("Data\\Save\\AB_2026.01_2026.12_02");
        QDir().mkpath(folder);
        // Tables and workbooks are copied but the .doc texts are not. A text paper therefore comes
        // from its template until it is edited and left, and several tests rely on the dossier not
        // having the file yet.
        for (const QFileInfo& fi : QDir(templates).entryInfoList({"*.dbf", "*.dbt", "*.vts"}, QDir::Files))
            EXPECT_TRUE(QFile::copy(fi.filePath(), folder + '/' + fi.fileName()));

        CurrentDossierFolder = folder;
        OpenedMethodCode = "02";
        CurrentMethod = "02";
        CurrentBalanceDate = "2026.12.31";
        CurrentClientName = "Alfa Kft.";
        OpenedClientId = "AB";
        OpenedClientText = "AB. Alfa Kft.";
        OpenedPeriodFrom = "2026.01";
        OpenedPeriodTo = "2026.12";
        MiscFolder = program.file("Data\\Misc") + '/';
        CurrentUserKind = "0";
        CurrentDate = kNow;
        // Asked from the register and not spelled out, so the tests follow its naming rule; the
        // literal folder names are checked in a test of their own.
        docs = DossierRegister::DocumentsFolderFor("AB", "Alfa Kft.", "2026.01", "2026.12");
    }
    ~Printing() override
    {
        // The providers and the pointers are global and would outlive the fixture. The opener
        // holds a reference to this object, so it has to be removed before the object is gone.
        Printers::setPaperDeviceProvider(nullptr);
        DesktopApps::setOpener(nullptr);
        // Deleting the main window deletes its children too, so the other two pointers are only
        // cleared; deleting them as well would free them twice.
        delete frmMain;
        frmMain = nullptr;
        frmPreview = nullptr;
        frmCsoportosNyomtatas = nullptr;
        dm = nullptr;
        Formats::setNowForTesting(QDateTime());
        Formats::set(Formats::regionalSettings());
    }

    void openTree()
    {
        frmMain->LoadDossierTree();
        frmMain->ShowWorkArea();
    }
    QTreeWidgetItem* node(const QString& id) { return frmMain->FindNode(id); }
    DossierTreeNode* record(const QString& id) { return NodeRecord(node(id)); }
    // Calls the handler directly, without mouse events or a visible window. That is enough where
    // only the result of opening a node counts; RefusedLeaves::userClick() goes through the real
    // event path.
    void click(const QString& id)
    {
        QTreeWidgetItem* item = node(id);
        ASSERT_NE(item, nullptr) << id.toStdString();
        frmMain->FocusNode(item);
        frmMain->vstTreeClick();
    }
    // Enough text for several pages, each line marked with its number.
    void typeLines(const QString& marker, int lines)
    {
        // Finding the line with the last number in a PDF proves that the final page was printed
        // too.
        QString s;
        for (int i = 1; i <= lines; ++i)
            s += QStringLiteral("%1 sor %2\n").arg(marker).arg(i);
        frmMain->pnlWord->InsertText(s);
    }
    // A row below every used one whose number leaves the given remainder by rows a page.
    int markRowWithRemainder(int rowsPerPage, int remainder, const QString& marker)
    {
        // With 50 rows a page, remainder 2 and a last used row of 60, the search starts at 61 and
        // stops at 102. The remainder must be smaller than the rows of a page, or the loop would
        // not end.
        int row = frmMain->pnlExcel->LastRow() + 1;
        while (row % rowsPerPage != remainder)
            ++row;
        // The sheet is protected in normal use, so protection is lifted for the one write and then
        // put back as it was. The printing after it meets the sheet as a user would have it.
        const bool protection = frmMain->pnlExcel->EnableProtection();
        frmMain->pnlExcel->SetEnableProtection(false);
        frmMain->pnlExcel->SetCellText(row, 1, marker);
        frmMain->pnlExcel->SetEnableProtection(protection);
        EXPECT_EQ(frmMain->pnlExcel->LastRow(), row);
        return row;
    }
    // Gathers the texts of the messages titled "Hiba". Comparing with an empty string, where a
    // count would do, makes a failing test print what the program complained about.
    QString errors() const
    {
        QStringList out;
        for (const Dialogs::Shown& s : dialogs.shown())
            if (s.title == "Hiba")
                out << s.text;
        return out.join("\n");
    }
};


} // namespace

TEST(PrintAreas, OnePageForEveryStartedBlockOfRowsAndNoRowLeftOff)
{
    // A started block is printed whole: with 50 rows a page and the last row 101, the third range
    // runs to row 150 though only one of its rows is used. With the last row 100 there is no third
    // range.
    const struct
    {
        int rows, last;
        const char* lastCol;
        const char* area;
    } cases[] = {
        {50, 120, "H", "A1:H50;A51:H100;A101:H150"},
        {50, 100, "H", "A1:H50;A51:H100"},              // no remainder
        {50, 101, "H", "A1:H50;A51:H100;A101:H150"},    // a remainder of one row
        {50, 102, "H", "A1:H50;A51:H100;A101:H150"},    // and of two
        {50, 52, "G", "A1:G50;A51:G100"},
        {50, 0, "H", "A1:H50"},                         // an empty sheet still has its page
        {50, 1, "H", "A1:H50"},
        {50, 2, "H", "A1:H50"},
        {35, 70, "T", "A1:T35;A36:T70"},                // landscape
        {35, 71, "T", "A1:T35;A36:T70;A71:T105"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 rows, last %2").arg(c.rows).arg(c.last).toStdString());
        EXPECT_EQ(PrintAreaRanges(c.rows, c.last, c.lastCol), QString(c.area));
    }
    // "F" is the only code here that gives landscape and 35 rows; an empty or unknown code falls
    // back to portrait with 50.
    const struct
    {
        const char* orient;
        int rows;
        bool landscape;
    } setups[] = {{"A", 50, false}, {"", 50, false}, {"F", 35, true}, {"X", 50, false}};
    for (const auto& s : setups) {
        SCOPED_TRACE(s.orient);
        EXPECT_EQ(PageSetupFor(s.orient).rowsPerPage, s.rows);
        EXPECT_EQ(PageSetupFor(s.orient).landscape, s.landscape);
    }
}

TEST_F(Printing, FileNamesAreCleanAndLandInTheDossiersOwnFolder)
{
    // Outer blanks and double quotes are dropped, and each of the other characters a file name
    // cannot hold becomes an underscore. Only the caption is treated so: the quotes in the folder
    // "/d "x"" stay. The batch name has no stamp, because its run folder carries one.
    const struct
    {
        const char* caption;
        const char* single;
        const char* batch;
    } names[] = {
        {" II/B5.1 Kockázat ", "II_B5.1 Kockázat_(2027_04_02_-_14_05_06).pdf", "II_B5.1 Kockázat.pdf"},
        {"A \"jó\" terv", "A jó terv_(2027_04_02_-_14_05_06).pdf", "A jó terv.pdf"},
        {"a\\b:c*d?e<f>g|h", "a_b_c_d_e_f_g_h_(2027_04_02_-_14_05_06).pdf", "a_b_c_d_e_f_g_h.pdf"},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.caption);
        EXPECT_EQ(DocumentPdfPath("/d \"x\"", n.caption, kNow), "/d \"x\"/" + QString(n.single));
        EXPECT_EQ(BatchPdfPath("/d", n.caption), "/d/" + QString(n.batch));
    }
    EXPECT_EQ(TreePdfPath("/d", kNow), "/d/Tartalomjegyzék_(2027_04_02_-_14_05_06).pdf");

    // The client text with or without its code, and a long name the register cuts to 50.
    const QString longName = QString("Nagyon Hosszú Nevű \"Idézőjeles\" Kereskedelmi és "
                                     "Szolgáltató Korlátolt Felelősségű Társaság");
    // Only the dossier's own code followed by a full stop and a blank is taken off. "AB. Dr. Alfa
    // Kft." becomes "Dr. Alfa Kft.", while "CD. Alfa Kft." and "AB.Alfa Kft." stay whole for the
    // client AB.
    const struct
    {
        QString text;
        QString name;
    } clients[] = {{"AB. Alfa Kft.", "Alfa Kft."}, {"Alfa Kft.", "Alfa Kft."},
                   {"AB. " + longName, longName},
                   // Another code before the name is part of the name.
                   {"Dr. Alfa Kft.", "Dr. Alfa Kft."}, {"AB. Dr. Alfa Kft.", "Dr. Alfa Kft."},
                   {"CD. Alfa Kft.", "CD. Alfa Kft."}, {"ABC Kft.", "ABC Kft."},
                   {"AB.Alfa Kft.", "AB.Alfa Kft."}};
    for (const auto& c : clients) {
        SCOPED_TRACE(c.text.toStdString());
        OpenedClientText = c.text;
        EXPECT_EQ(ClientNameWithoutCode("AB", c.text), c.name);
        // Both sides go through the register's rule, so any shortening it applies to the long name
        // is the same on each. What is tested is that the name reaches it without the code, and
        // that the folder is really created.
        const QString expected = DossierRegister::DocumentsFolderFor("AB", c.name, "2026.01", "2026.12");
        QString reason;
        EXPECT_EQ(DossierDocumentsFolder(reason), expected);
        EXPECT_TRUE(QFileInfo(expected).isDir()) << qPrintable(reason);
    }
}

// Every PDF of a dossier, whichever dialog set the client text, lands in the one folder the
// dialog made, also for a name that begins like a code ("Dr. ") or with the client's code.
TEST_F(Printing, EveryPdfLandsInTheFolderTheDossierMade)
{
    openTree();
    // The check mark is needed by the batch run, which takes only checked nodes. It is set once,
    // before the loop, and has to survive the runs of the earlier cases.
    TfrmMain::SetNodeCheck(node(kTextA1), csCheckedNormal);
    const QString root = AppPaths::documentsFolder() + "/Kestro26 dokumentumok";
    const struct
    {
        const char* id;
        const char* clientText;
        const char* folder;
    } cases[] = {
        {"05", "Dr. Kovács és Társa Bt.", "05. Dr. Kovács és Társa Bt. - (2026.01-2026.12)"},
        {"05", "05. Dr. Kovács és Társa Bt.", "05. Dr. Kovács és Társa Bt. - (2026.01-2026.12)"},
        {"KO", "KOVÁCS Kft.", "KO. KOVÁCS Kft. - (2026.01-2026.12)"},
        {"KO", "KO. KOVÁCS Kft.", "KO. KOVÁCS Kft. - (2026.01-2026.12)"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clientText);
        // The folder of the case before is removed, so the listing below must show exactly one
        // folder. Two would mean that the printing commands disagree about the client's name.
        QDir(root).removeRecursively();
        OpenedClientId = c.id;
        OpenedClientText = c.clientText;
        // Each case runs a minute later than the last, so its files get a stamp of their own and
        // cannot be mistaken for those of an earlier case.
        const QDateTime when = kNow.addSecs(60 * ++n);
        Formats::setNowForTesting(when);
        const QString stamp = Formats::FileStamp(when);
        dialogs.clear();

        click(kTextA1);
        frmMain->btnPDFLetrehozasClick();
        frmMain->btnTreePrintClick();
        // The batch run asks before it closes the dossier, and the two commands above ask nothing,
        // so the answer is queued just before the call that uses it.
        dialogs.answerButton(QMessageBox::Yes);
        frmMain->ToolButton61Click();
        ASSERT_EQ(errors(), "");

        EXPECT_EQ(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{c.folder});
        const QString made = root + '/' + c.folder;
        // The single document and the table of contents lie in the client's folder with a stamp in
        // the name. The batch file lies in a subfolder named by the stamp and has none in its own
        // name.
        EXPECT_EQ(pdfsIn(made), (QStringList{PdfFileNamePart(record(kTextA1)->TEXT) + "_(" + stamp + ").pdf",
                                             "Tartalomjegyzék_(" + stamp + ").pdf"}));
        EXPECT_EQ(pdfsIn(made + '/' + stamp), QStringList{PdfFileNamePart(record(kTextA1)->TEXT) + ".pdf"});
    }
}

TEST_F(Printing, ATextPdfHoldsEveryPageAndTheDossierStaysUntouched)
{
    openTree();
    // Two sources of a text are covered: a paper of the dossier that still comes from its
    // template, and a reference that lives in the Misc folder and belongs to no dossier.
    for (const QString& id : {kTextA1, kTextRef}) {
        SCOPED_TRACE(id.toStdString());
        click(id);
        if (id == kTextA1)
            typeLines(QStringLiteral("Árvíztűrő"), 120);
        // Taken after the click and the typing, because opening a node stamps its row in the tree
        // table. From here on the PDF command is the only thing that could change the dossier.
        const QString before = snapshot(folder).join('\n');
        const int pages = frmMain->pnlWord->CurrentPages();
        opened.clear();
        frmMain->btnPDFLetrehozasClick();
        ASSERT_EQ(errors(), "");
        const QString file = docs + '/' + PdfFileNamePart(record(id)->TEXT) + "_(" + kStamp + ").pdf";
        EXPECT_EQ(frmMain->LastPdfFile, file);
        ASSERT_TRUE(QFileInfo::exists(file));
        EXPECT_EQ(opened, QStringList{file});
        EXPECT_EQ(pdfPages(file), pages);
        EXPECT_FALSE(pdfLandscape(file));
        const QString text = pdfText(file);
        if (id == kTextA1) {
            EXPECT_GE(pages, 2);
            EXPECT_TRUE(text.contains(QStringLiteral("Árvíztűrő sor 1\n"))) << qPrintable(text.left(300));
            EXPECT_TRUE(text.contains(QStringLiteral("Árvíztűrő sor 120"))) << qPrintable(text.right(300));
        } else {
            // pdftotext breaks lines where the page does, so both texts are reduced to single
            // blanks before they are compared. The first 40 characters are enough to recognise the
            // document.
            const QString paneText = frmMain->pnlWord->document()->toPlainText().simplified();
            EXPECT_TRUE(text.simplified().contains(paneText.left(40))) << qPrintable(text.left(300));
        }
        // Neither the edited template nor the reference is written into the dossier.
        EXPECT_EQ(snapshot(folder).join('\n'), before);
    }
    EXPECT_FALSE(QFileInfo::exists(folder + "/PMT_utmutato.doc"));
}

// The tick stamp reaches the PDF as the radical sign, in a font that draws it: a font
// without the sign leaves a blank on the page and nothing in the PDF's text.
TEST_F(Printing, TheTickStampIsPrintedAsTheRadicalSign)
{
    openTree();
    click(kTextA1);
    // The cursor is moved to the end so that the three pieces become the last text of the
    // document. The check of the pane can then look at the ending alone.
    QTextCursor c = frmMain->pnlWord->editor()->textCursor();
    c.movePosition(QTextCursor::End);
    frmMain->pnlWord->editor()->setTextCursor(c);
    frmMain->pnlWord->InsertText(QStringLiteral("Egyeztetve"));
    frmMain->InsertTickMark();
    frmMain->pnlWord->InsertText(QStringLiteral("rendben"));
    const QString paneText = frmMain->pnlWord->document()->toPlainText();
    // The pane is checked before the PDF, so a failure further down can only come from the
    // printing. The blanks around the sign belong to the stamp; the words inserted beside it have
    // none.
    ASSERT_TRUE(paneText.endsWith(QStringLiteral("Egyeztetve √ rendben"))) << qPrintable(paneText.right(60));
    frmMain->btnPDFLetrehozasClick();
    ASSERT_EQ(errors(), "");
    const QString text = pdfText(frmMain->LastPdfFile);
    EXPECT_TRUE(text.contains(QStringLiteral("Egyeztetve √ rendben"))) << qPrintable(text.right(300));
}

TEST_F(Printing, AWorkbookPdfHoldsEveryRowInTheNodesOrientation)
{
    openTree();
    // The remainders 1, 2 and 0 cover a page started by a single row, one started by two rows, and
    // a last page that is exactly full. The first workbook comes twice, with another orientation
    // the second time.
    const struct
    {
        QString id;
        const char* orient;
        int rows;
        int remainder;
    } cases[] = {{kWorkbook, "F", 35, 1}, {kSlashBook, "A", 50, 2}, {kWorkbook, "", 50, 0}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orient);
        // The first workbook is printed twice under the same caption. A clock one second further
        // on keeps the second file from overwriting the first.
        Formats::setNowForTesting(kNow.addSecs(++n));
        // The orientation is set on the node's record before the click, so the paper is opened
        // with it already in place.
        record(c.id)->PAGEORIENT = c.orient;
        click(c.id);
        // The case number is part of the marker, so the row found in a PDF is known to come from
        // this case even though one workbook is used again.
        const QString marker = QStringLiteral("UTOLSÓ%1").arg(n);
        const int row = markRowWithRemainder(c.rows, c.remainder, marker);
        const QString before = snapshot(folder).join('\n');
        frmMain->btnPDFLetrehozasClick();
        ASSERT_EQ(errors(), "");
        const QString file = frmMain->LastPdfFile;
        ASSERT_TRUE(QFileInfo::exists(file)) << qPrintable(file);
        EXPECT_EQ(QFileInfo(file).absolutePath(), docs);
        EXPECT_TRUE(QFileInfo(file).fileName().startsWith(PdfFileNamePart(record(c.id)->TEXT) + "_("));
        EXPECT_FALSE(QFileInfo(file).fileName().contains('/'));
        EXPECT_EQ(pdfLandscape(file), QString(c.orient) == "F");
        EXPECT_TRUE(pdfText(file).contains(marker)) << "row " << row;
        // The ranges are separated by semicolons, so there is one more range than separators. The
        // expected number is the row divided by the rows of a page, rounded up: row 71 at 35 rows
        // gives 3, and row 100 at 50 rows gives 2.
        const int pagesOfArea = frmMain->pnlExcel->PrintArea().count(';') + 1;
        EXPECT_EQ(pagesOfArea, row / c.rows + (row % c.rows ? 1 : 0));
        if (c.id == kWorkbook && QString(c.orient) == "F") {
            // A narrow sheet: one page for each range, the title rows again on the next.
            EXPECT_EQ(pdfPages(file), pagesOfArea);
            EXPECT_TRUE(tool("pdftotext", {"-f", "2", "-l", "2", file, "-"})
                            .out.startsWith(QStringLiteral("Ügyfél neve")));
        }
        EXPECT_EQ(frmMain->pnlExcel->PrintLandscape(), QString(c.orient) == "F");
        EXPECT_EQ(snapshot(folder).join('\n'), before);
    }
}

TEST_F(Printing, ChaptersAndAttachmentsWriteNothingAndSayNothing)
{
    openTree();
    // The kind is changed in the loaded record, which turns a text into an attachment without
    // needing such a node in the template's tree.
    record(kTextA2)->TYPE = "7";
    for (const QString& id : {kChapter, kTextA2}) {
        SCOPED_TRACE(id.toStdString());
        click(id);
        frmMain->btnPDFLetrehozasClick();
    }
    EXPECT_TRUE(dialogs.shown().isEmpty()) << qPrintable(dialogs.messages().join("\n"));
    EXPECT_TRUE(pdfsIn(docs).isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(Printing, AnUnwritableFolderIsToldWithTheFileName)
{
    openTree();
    click(kTextA1);
    // The folder has to exist before it can be locked; the program itself would create it only
    // when the PDF is made.
    QDir().mkpath(docs);
    ASSERT_TRUE(freeze(docs, true));
    frmMain->btnPDFLetrehozasClick();
    // Unlocked before the first assertion. A failing ASSERT leaves the test at once, and a folder
    // still locked could not be removed with the temporary files.
    freeze(docs, false);
    ASSERT_FALSE(dialogs.shown().isEmpty());
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_TRUE(dialogs.last().text.contains(PdfFileNamePart(record(kTextA1)->TEXT) + "_(" + kStamp + ").pdf"))
        << qPrintable(dialogs.last().text);
    // The name of the last PDF must stay empty after a failure, since other code and tests take it
    // for a file that exists.
    EXPECT_TRUE(frmMain->LastPdfFile.isEmpty());
    EXPECT_TRUE(pdfsIn(docs).isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(Printing, ThePdfPasswordOfTheInstallationProtectsEveryPdf)
{
    // The password is stored in the installation's settings file and not handed to the printing
    // calls, so the test also covers that both kinds of PDF read it from there.
    InstallSettings s = InstallSettings::load();
    s.pdfPassword = "titok";
    ASSERT_TRUE(s.save());
    openTree();
    click(kTextA1);
    typeLines("Titkos", 3);
    frmMain->btnPDFLetrehozasClick();
    Formats::setNowForTesting(kNow.addSecs(1));
    frmMain->btnTreePrintClick();
    ASSERT_EQ(errors(), "");
    ASSERT_EQ(pdfsIn(docs).size(), 2);
    for (const QString& name : pdfsIn(docs)) {
        SCOPED_TRACE(name.toStdString());
        const QString file = docs + '/' + name;
        // Opening without the password must fail and opening with it must succeed. The first check
        // alone would also pass for a damaged file.
        EXPECT_NE(tool("pdftotext", {file, "-"}).rc, 0);
        EXPECT_EQ(tool("pdftotext", {"-upw", "titok", file, "-"}).rc, 0);
    }
    // The list is sorted by name, and the text's caption begins with "I", ahead of
    // "Tartalomjegyzék", so the first file is the document.
    EXPECT_TRUE(pdfText(docs + '/' + pdfsIn(docs).first(), "titok").contains("Titkos sor 3"));
    // The key is absent from the installed settings file: no encryption.
    EXPECT_TRUE(InstallSettings().pdfPassword.isEmpty());
}

TEST_F(Printing, BatchPdfTakesTheCheckedDocumentsIntoOneRunFolder)
{
    openTree();
    // The captions are copied before the run, because the run announces that it closes the dossier
    // and the records belong to the loaded tree.
    const QString a1 = record(kTextA1)->TEXT, book = record(kWorkbook)->TEXT,
                  slash = record(kSlashBook)->TEXT, ref = record(kTextRef)->TEXT;
    // Three check states count as chosen: checked, mixed, and mixed while pressed. Checked while
    // pressed does not, so the reference must be missing from the result; the chapter is left out
    // although it is checked.
    TfrmMain::SetNodeCheck(node(kTextA1), csCheckedNormal);
    TfrmMain::SetNodeCheck(node(kWorkbook), csMixedNormal);
    TfrmMain::SetNodeCheck(node(kSlashBook), csMixedPressed);
    TfrmMain::SetNodeCheck(node(kTextRef), csCheckedPressed);   // out
    TfrmMain::SetNodeCheck(node(kChapter), csCheckedNormal);    // a chapter: out
    record(kTextA2)->TYPE = "7";                                 // an attachment: no PDF
    TfrmMain::SetNodeCheck(node(kTextA2), csCheckedNormal);
    click(kWorkbook);
    // A made-up path that no step of the run would produce. Finding it again afterwards proves
    // that the batch puts back the folder it replaces while it works.
    const QString before = CurrentDocumentsFolder = "/valami/mappa";

    dialogs.answerButton(QMessageBox::Yes);
    frmMain->ToolButton61Click();
    ASSERT_EQ(errors(), "");
    EXPECT_TRUE(dialogs.shown().first().text.startsWith(QStringLiteral(
        "A csoportos nyomtatás funkció elött, le kell zárnom az aktuális dossziét.")));
    const QString run = docs + '/' + kStamp;
    const QStringList expected = {PdfFileNamePart(a1) + ".pdf", PdfFileNamePart(book) + ".pdf",
                                  PdfFileNamePart(slash) + ".pdf"};
    QStringList sorted = expected;
    sorted.sort();
    EXPECT_EQ(pdfsIn(run), sorted);
    // Each file holds its own document.
    EXPECT_TRUE(pdfText(run + '/' + PdfFileNamePart(book) + ".pdf").contains(QStringLiteral("Munkaidő")));
    EXPECT_FALSE(pdfText(run + '/' + PdfFileNamePart(a1) + ".pdf").contains(QStringLiteral("Munkaidő")));
    // The notices show the progress of the run, one for each document in tree order. The
    // attachment is announced too, although no PDF comes of it, so there are four notices for
    // three files.
    QStringList notices;
    for (const Dialogs::Shown& s : dialogs.shown())
        if (s.kind == "notice")
            notices << s.text;
    EXPECT_EQ(notices, (QStringList{a1.trimmed(), record(kTextA2)->TEXT.trimmed(), book.trimmed(), slash.trimmed()}));
    EXPECT_FALSE(PdfBatchMode);
    EXPECT_FALSE(TreeBatchMode);
    EXPECT_EQ(CurrentDocumentsFolder, before);
    EXPECT_TRUE(frmMain->DossierOpen());
    EXPECT_EQ(frmMain->FocusedNode(), frmMain->vstTree->topLevelItem(0));
    EXPECT_FALSE(QFileInfo::exists(folder + "/PMT_utmutato.doc"));

    // Declined: nothing runs.
    dialogs.clear();
    dialogs.answerButton(QMessageBox::No);
    // The clock is moved on a minute so that a run in spite of "No" would need a new folder,
    // 14_06_06. With the old time the folder of the first run would hide it.
    Formats::setNowForTesting(kNow.addSecs(60));
    frmMain->ToolButton61Click();
    EXPECT_FALSE(QFileInfo::exists(docs + "/2027_04_02_-_14_06_06"));
}

TEST_F(Printing, GroupPrintingPrintsEachDocumentWithItsOwnContent)
{
    openTree();
    click(kTextA1);
    typeLines(QStringLiteral("ELSŐ"), 2);
    click(kTextA2);
    typeLines(QStringLiteral("MÁSODIK"), 2);
    // Going to a chapter leaves the second text, which stores it. Without this step its file would
    // first appear later, when another node is opened.
    click(kChapter);
    for (const QString& id : {kTextA1, kTextA2, kSlashBook, kWorkbook})
        TfrmMain::SetNodeCheck(node(id), csCheckedNormal);
    // The run starts with one of its own documents open. The first text must still print with its
    // own content and not with what the pane holds at the start.
    click(kTextA2);   // the document open when the run starts
    const QString before = documentsSnapshot(folder).join('\n');

    // While this object lives, paper jobs end up in files that can be read back, so no printer is
    // needed.
    PaperJobs paper;
    frmCsoportosNyomtatas->FormShow();
    EXPECT_GT(frmCsoportosNyomtatas->pbTurelem->maximum(), 100);
    frmCsoportosNyomtatas->btnNyomtatasClick();
    ASSERT_EQ(errors(), "");
    // Two texts and the "6" workbook on paper; the "5" workbook as a PDF instead.
    ASSERT_EQ(paper.files.size(), 3);
    const QString first = pdfText(paper.files[0]), second = pdfText(paper.files[1]);
    EXPECT_TRUE(first.contains(QStringLiteral("ELSŐ sor 2")));
    EXPECT_FALSE(first.contains(QStringLiteral("MÁSODIK")));
    EXPECT_TRUE(second.contains(QStringLiteral("MÁSODIK sor 2")));
    EXPECT_FALSE(second.contains(QStringLiteral("ELSŐ")));
    EXPECT_TRUE(pdfText(paper.files[2]).contains(QStringLiteral("Lényegesség (eFt)")));
    ASSERT_EQ(pdfsIn(docs).size(), 1);
    EXPECT_TRUE(pdfText(docs + '/' + pdfsIn(docs).first()).contains(QStringLiteral("Munkaidő")));
    // A bar that ends exactly at its maximum shows that the steps counted in FormShow() match the
    // steps the run really took, including the one that went to a PDF.
    EXPECT_EQ(frmCsoportosNyomtatas->pbTurelem->value(), frmCsoportosNyomtatas->pbTurelem->maximum());
    EXPECT_FALSE(TreeBatchMode);
    EXPECT_EQ(frmMain->FocusedNode(), frmMain->vstTree->topLevelItem(0));
    EXPECT_EQ(documentsSnapshot(folder).join('\n'), before);
}

TEST_F(Printing, PaperAndPreviewOfATemplateTextAndAReferenceWriteNothingIntoTheDossier)
{
    openTree();
    click(kTextA1);
    typeLines(QStringLiteral("Előnézet"), 1);
    QString before = snapshot(folder).join('\n');
    {
        PaperJobs paper;
        frmMain->btnCommonPrintClick();
        ASSERT_EQ(paper.files.size(), 1);
        EXPECT_TRUE(pdfText(paper.files[0]).contains(QStringLiteral("Előnézet sor 1")));
    }
    QString caption, shown;
    int zoomAfterPlus = 0, zoomAfterMinus = 0, paneZoom = 0;
    QString label, hint;
    // The function runs while the preview is open and blocks the caller, so it only copies values
    // out. They are checked after btnPrintPreviewClick() has returned and any errors have been
    // looked at.
    dialogs.answerModal([&](QDialog* d) {
        auto* p = qobject_cast<TfrmPreview*>(d);
        caption = p->windowTitle();
        shown = p->txPreview->document()->toPlainText();
        // Ten more than 395 would be 405 and ten less than 15 would be 5. The results 400 and 10
        // show that the buttons stop at the ends of the slider's range.
        p->trkZoomPreview->setValue(395);
        p->btnZoomPlus10Click();
        zoomAfterPlus = p->trkZoomPreview->value();
        paneZoom = p->txPreview->ZoomFactor();
        label = p->lblZoom->text();
        hint = p->trkZoomPreview->toolTip();
        p->trkZoomPreview->setValue(15);
        p->btnZoomMinus10Click();
        zoomAfterMinus = p->trkZoomPreview->value();
        // The preview window is kept and used again, so the zoom is set back to 100 here. The
        // reference previewed later counts on it: one step up must give 110.
        p->btnZoom100Click();
        return int(QDialog::Rejected);
    });
    frmMain->btnPrintPreviewClick();
    ASSERT_EQ(errors(), "");
    EXPECT_EQ(caption, QStringLiteral("Nyomtatási kép: ") + record(kTextA1)->TEXT.trimmed());
    EXPECT_EQ(shown, frmMain->pnlWord->document()->toPlainText());
    EXPECT_EQ(zoomAfterPlus, 400);
    EXPECT_EQ(paneZoom, 400);
    EXPECT_EQ(label, "400 %");
    EXPECT_EQ(hint, QStringLiteral(" Méretezés: 400 %"));
    EXPECT_EQ(zoomAfterMinus, 10);
    EXPECT_EQ(frmPreview->trkZoomPreview->value(), 100);
    EXPECT_EQ(snapshot(folder).join('\n'), before);

    // A text reference: printed and previewed, never copied into the dossier.
    click(kTextRef);
    // A new snapshot is needed, since moving to the reference may have stamped the tree or stored
    // the paper that was left.
    before = snapshot(folder).join('\n');
    {
        PaperJobs paper;
        frmMain->btnCommonPrintClick();
        ASSERT_EQ(paper.files.size(), 1);
        EXPECT_FALSE(pdfText(paper.files[0]).trimmed().isEmpty());
    }
    dialogs.answerModal([&](QDialog* d) {
        auto* p = qobject_cast<TfrmPreview*>(d);
        shown = p->txPreview->document()->toPlainText();
        // A reference zooms like a text.
        p->btnZoomPlus10Click();
        paneZoom = p->txPreview->ZoomFactor();
        return int(QDialog::Rejected);
    });
    frmMain->btnPrintPreviewClick();
    EXPECT_EQ(shown, frmMain->pnlWord->document()->toPlainText());
    EXPECT_EQ(paneZoom, 110);
    EXPECT_EQ(snapshot(folder).join('\n'), before);
    EXPECT_FALSE(QFileInfo::exists(folder + "/PMT_utmutato.doc"));

    // A workbook's preview is the sheet's own.
    click(kSlashBook);
    before = snapshot(folder).join('\n');
    dialogs.answerModal([](QDialog*) { return int(QDialog::Rejected); });
    frmMain->btnPrintPreviewClick();
    // For a workbook, the last dialog recorded is the sheet component's own preview, under this
    // name and not TfrmPreview.
    EXPECT_EQ(dialogs.last().text, "WorkbookPrintPreview");
    EXPECT_EQ(frmMain->pnlExcel->PrintArea().left(3), "A1:");
    EXPECT_EQ(snapshot(folder).join('\n'), before);
}

TEST_F(Printing, TheTableOfContentsPdfShowsTheTreeAsShown)
{
    openTree();
    QTreeWidgetItem* chapter = node(kChapter);
    QTreeWidgetItem* sub = node(kSubChapter);
    // Everything is closed first, so that exactly one level is open whatever state the tree was
    // loaded in. The PDF must then show the chapter and its child, but not the text one level
    // deeper.
    frmMain->vstTree->collapseAll();
    chapter->setExpanded(true);          // its children show
    sub->setExpanded(false);             // the texts under I/A. do not
    // The font is compared afterwards because the tree on the screen must not keep any setting
    // made for the page.
    const QFont fontBefore = frmMain->vstTree->font();
    frmMain->btnTreePrintClick();
    ASSERT_EQ(errors(), "");
    const QString file = docs + QStringLiteral("/Tartalomjegyzék_(") + kStamp + ").pdf";
    EXPECT_EQ(frmMain->LastPdfFile, file);
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(opened, QStringList{file});
    EXPECT_FALSE(pdfLandscape(file));
    const QString text = pdfText(file);
    EXPECT_TRUE(text.contains(QStringLiteral("1. oldal"))) << qPrintable(text.left(400));
    EXPECT_TRUE(text.contains(QStringLiteral("2027.04.02."))) << qPrintable(text.left(400));
    EXPECT_TRUE(text.contains(chapter->text(0).left(20))) << qPrintable(text.left(400));
    EXPECT_TRUE(text.contains(sub->text(0).left(20)));
    EXPECT_FALSE(text.contains(node(kTextA1)->text(0).left(20)));
    EXPECT_EQ(frmMain->vstTree->font(), fontBefore);
}

TEST_F(Printing, APdfNoProgramCanOpenIsNamedToTheUser)
{
    // The fixture's opener is replaced by one that refuses. The PDF itself succeeds, so the user
    // gets information with the path and not an error, and the file stays.
    DesktopApps::setOpener([](const QUrl&) { return false; });
    openTree();
    click(kTextA1);
    frmMain->btnPDFLetrehozasClick();
    ASSERT_EQ(errors(), "");
    ASSERT_FALSE(dialogs.shown().isEmpty());
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Információ"));
    EXPECT_TRUE(dialogs.last().text.contains(frmMain->LastPdfFile)) << qPrintable(dialogs.last().text);
    EXPECT_TRUE(QFileInfo::exists(frmMain->LastPdfFile));
}

TEST_F(Printing, TheToolbarsCarryThePrintingButtonsAsTheEditionShowsThem)
{
    openTree();
    auto* pdf = frmMain->findChild<QToolButton*>("btnPDFLetrehozas");
    auto* tree = frmMain->findChild<QToolButton*>("btnTreePrint");
    ASSERT_NE(pdf, nullptr);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(pdf->toolTip(), QStringLiteral("PDF tipusú dokumentum létrehozása"));
    EXPECT_EQ(tree->toolTip(), QStringLiteral("A megjelenített tartalomjegyzék nyomtatása"));
    // In a QToolBar the visibility of an added widget is governed by its action, so the action
    // that belongs to the button is looked up and checked.
    for (QAction* a : frmMain->tbCommon->actions()) {
        if (frmMain->tbCommon->widgetForAction(a) == pdf) {
            EXPECT_TRUE(a->isVisible());
        }
    }
    EXPECT_TRUE(frmMain->btnCommonPrint->isHidden());
    EXPECT_TRUE(frmMain->btnPrintPreview->isHidden());
    // The hidden batch button runs the batch: it asks to close the dossier first.
    auto* batch = frmMain->findChild<QToolButton*>("ToolButton61");
    ASSERT_NE(batch, nullptr);
    dialogs.answerButton(QMessageBox::Cancel);
    // The signal is sent directly because the button is hidden. What is tested is its connection
    // to the batch command; Cancel at the question ends it before anything is made.
    emit batch->clicked();
    ASSERT_FALSE(dialogs.shown().isEmpty());
    EXPECT_TRUE(dialogs.shown().first().text.startsWith(QStringLiteral("A csoportos nyomtatás funkció elött, ")));
    EXPECT_FALSE(PdfBatchMode);
}

namespace {

// The paper left with unsaved edits, the paper the user moves to and how.
struct RefusedLeave
{
    const char* name;
    QString paper;
    QString file;      // the dossier file of the paper
    bool text;
    QString target;
    bool byKey;        // the Down key in the tree instead of a click
    bool targetSharesTheFile;   // its load offers the kept edits too
};

// GoogleTest finds this function by its name and uses it to print the parameter in its messages;
// without it a failing case would be shown as raw bytes.
void PrintTo(const RefusedLeave& c, std::ostream* os)
{
    *os << c.name;
}

// Works through real mouse and key events, since the return of the tree to the old paper depends
// on the order in which focus, selection and click arrive. Calling the handlers directly would
// skip that order.
struct RefusedLeaves : Printing, ::testing::WithParamInterface<RefusedLeave>
{
    void showWindow()
    {
        frmMain->resize(1000, 700);
        frmMain->show();
        frmMain->activateWindow();
        // Key presses reach the tree reliably only in an active window, so the test waits for that
        // and stops here if the window never gets it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(frmMain));
        frmMain->vstTree->expandAll();
    }
    // A click as the mouse makes it, pressed and released on the row.
    void userClick(const QString& id)
    {
        QTreeWidgetItem* item = node(id);
        ASSERT_NE(item, nullptr) << id.toStdString();
        // The click goes to a point inside the viewport, so the row has to be scrolled into view
        // first. Its parents must be open as well, which showWindow() sees to.
        frmMain->vstTree->scrollToItem(item);
        QTest::mouseClick(frmMain->vstTree->viewport(), Qt::LeftButton, {},
                          frmMain->vstTree->visualItemRect(item).center());
        // Lets queued events run, so that anything the click has only scheduled is done before the
        // caller checks the result.
        QCoreApplication::processEvents();
    }
    void edit(const RefusedLeave& c, const QString& marker)
    {
        if (c.text)
            frmMain->pnlWord->InsertText(marker);
        else
            frmMain->pnlExcel->SetCellTextAt(40, 1, marker);
    }
    // The tree's focused node, and the rows it shows selected.
    QString focused() const
    {
        // A focused item without a record, or no item at all, gives an empty id, which equals none
        // of the ids compared.
        const DossierTreeNode* rec = NodeRecord(frmMain->FocusedNode());
        return rec ? rec->ID : QString();
    }
    QStringList selected() const
    {
        QStringList ids;
        for (QTreeWidgetItem* item : frmMain->vstTree->selectedItems())
            if (const DossierTreeNode* rec = NodeRecord(item))
                ids << rec->ID;
        return ids;
    }
};

} // namespace

// A save refused when the paper is left: the user is told once, the tree comes back to
// the paper still on screen without leaving the clicked node, and "PDF" makes that
// paper's PDF with what was typed. Leaving again with nothing typed goes on, and the
// edits are offered at the next open.
TEST_P(RefusedLeaves, TheTreeComesBackToThePaperOnScreen)
{
    const RefusedLeave& c = GetParam();
    openTree();
    showWindow();
    const QString file = folder + '/' + c.file;
    userClick(c.paper);
    ASSERT_EQ(LoadedNodeId, c.paper);
    // The dossier starts without .doc files, and a missing file cannot be locked. One edited visit
    // creates it; the paper is then opened again, so the test begins from a stored version in
    // every case.
    if (!QFileInfo::exists(file)) {
        // A text reaches the dossier at its first edited leave.
        edit(c, QStringLiteral("Első változat. "));
        userClick(kSubChapter);
        userClick(c.paper);
    }
    ASSERT_TRUE(QFileInfo::exists(file));
    ASSERT_EQ(LoadedNodeId, c.paper);
    // These bytes are the last good version. They must be the same after the refused save and
    // again after the paper is finally left, since the edits are kept elsewhere.
    const QByteArray good = readFileOrEmpty(file);
    // Opening a node writes its time into the tree table. The clock is moved on a minute below, so
    // if the target were opened and left during the refusal, its stamp would differ from this one.
    const QString targetStamp = treeValue(folder, c.target, "DATETIME");
    Formats::setNowForTesting(kNow.addSecs(60));

    const QString marker = QStringLiteral("VISSZAUTASITOTT");
    edit(c, marker);
    dialogs.clear();
    {
        // The file stays locked for the whole block, including the PDF and the second leave. It is
        // released at the end of the block, before the kept edits are taken back.
        Immutable locked(file);
        ASSERT_TRUE(locked.ok());
        if (c.byKey) {
            frmMain->vstTree->setFocus();
            QTest::keyClick(frmMain->vstTree, Qt::Key_Down);
            QCoreApplication::processEvents();
        } else {
            userClick(c.target);
        }
        // The way back saves nothing and tells nothing more.
        QCoreApplication::processEvents();
        // Exactly one message is allowed. If the way back to the paper tried to save again, the
        // same error would appear a second time.
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.last().title, "Hiba");
        EXPECT_TRUE(dialogs.last().text.contains("mentése nem sikerült"))
            << qPrintable(dialogs.last().text);
        EXPECT_EQ(focused(), c.paper);
        EXPECT_EQ(selected(), QStringList{c.paper});
        EXPECT_EQ(LoadedNodeId, c.paper);
        EXPECT_EQ(treeValue(folder, c.target, "DATETIME"), targetStamp) << "the clicked node was left";
        EXPECT_EQ(readFileOrEmpty(file), good);
        // The refused edits are already kept beside the dossier's file at this point, not only in
        // the pane, which is why the paper may be left the next time without another save.
        EXPECT_FALSE(KeptEdits::existing(file).isEmpty());

        // "PDF" makes the paper on screen, typed edits included.
        dialogs.clear();
        auto* pdf = frmMain->findChild<QToolButton*>("btnPDFLetrehozas");
        ASSERT_NE(pdf, nullptr);
        pdf->click();
        ASSERT_EQ(errors(), "");
        const QString made = frmMain->LastPdfFile;
        ASSERT_TRUE(QFileInfo::exists(made)) << qPrintable(made);
        EXPECT_TRUE(QFileInfo(made).fileName().startsWith(PdfFileNamePart(record(c.paper)->TEXT) + "_("));
        EXPECT_TRUE(pdfText(made).contains(marker));

        // Left again with nothing typed: no second attempt, the clicked paper opens.
        dialogs.clear();
        // When the target is another sheet of the same workbook, loading it finds the kept edits
        // of that file and asks about them. "No" must not discard them for good, as they are
        // offered once more below.
        if (c.targetSharesTheFile)
            dialogs.answerButton(QMessageBox::No);
        userClick(c.target);
        EXPECT_EQ(dialogs.shown().size(), c.targetSharesTheFile ? 1 : 0);
        EXPECT_EQ(focused(), c.target);
        EXPECT_EQ(LoadedNodeId, c.target);
        EXPECT_EQ(readFileOrEmpty(file), good);
    }
    // Back on the paper, the kept edits are offered and come back.
    dialogs.clear();
    // The lock is gone now. "Yes" brings the kept edits back into the pane, which is checked by
    // the marker typed before the refusal.
    dialogs.answerButton(QMessageBox::Yes);
    userClick(c.paper);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Figyelem");
    EXPECT_EQ(LoadedNodeId, c.paper);
    if (c.text)
        EXPECT_TRUE(frmMain->pnlWord->document()->toPlainText().contains(marker));
    else
        EXPECT_EQ(frmMain->pnlExcel->CellText(40, 1), marker);
}

// Sheets 19000 and 19100 lie in the same workbook, and 19100 is the row the Down key reaches from
// 19000. The case names become part of the test names, where GoogleTest accepts no blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Papers, RefusedLeaves,
    ::testing::Values(
        RefusedLeave{"SheetClickedToAText", "19000", "osszes.vts", false, kTextA1, false, false},
        RefusedLeave{"SheetClickedToAnotherSheetOfItsBook", "19000", "osszes.vts", false, "19100",
                     false, true},
        RefusedLeave{"SheetLeftByTheDownKey", "19000", "osszes.vts", false, "19100", true, true},
        RefusedLeave{"TextClickedToAnotherText", kTextA2, "I.A2.doc", true, kTextA1, false, false}),
    [](const ::testing::TestParamInfo<RefusedLeave>& info) { return std::string(info.param.name); });

// The open working paper replaced by its empty template or by the same document of the
// client's dossier of the previous year, and stored when its node is left.
#include "DossierWindow.h"

#include "common/TempDir.h"
#include "core/EarlierEdition.h"
#include "platform/sheet/SheetBook.h"

#include <QFile>
#include <QRegularExpression>
#include <QToolButton>

using namespace dossier_window;

namespace {

// These ids are the nodes the tests click. A changed text is stored when its node is left, so most
// text cases open kTextA2, change it, and then click kTextB just to make that save happen.
const QString kTextA2 = "10300";      // I.A2.doc
const QString kTextB = "10500";       // I.B.doc, a text right below a chapter
const QString kWorkbook = "10600";    // I.C.vts, kind "5"
const QString kProgramA1 = "26900";   // III.A1.vts, kind "6"

// The questions are compared letter for letter with what the scripted dialogs recorded, so a
// change of wording in the program has to be repeated here.
const QString kRefreshQuestion =
    "Ha ezt a funkciót választja, a képernyőn látható dokumentum tartalma megszűnik és egy "
    "aktuális, de üres dokumentumot kap !";
const QString kTakeoverQuestion =
    "Ha ezt a funkciót választja, a képernyőn látható dokumentum tartalma megszűnik és az "
    "előző évi dokumentum töltödik be !";
// One message serves four situations: no earlier edition, no dossier of last year, a dossier of
// another method, and a dossier without this document. The user gets an OK button alone, not a
// question.
const QString kNoPreviousYear =
    "Az előző évi dosszié, vagy dokumentum nem létezik, vagy nem volt éves nyitás!";

// The sixteen audit programmes: node, file, and the sheet-66 rows behind their header
// (a row below zero is subtracted).
const struct Programme
{
    const char* id;
    const char* name;
    // The signed row numbers give two header figures, from columns 2 and 3 of sheet 66. With the
    // amounts the takeover test writes (row * 10 and row * 100), {38, -39} gives 380 - 390 = -10
    // and 3800 - 3900 = -100. The loops over this table run to a literal 16, so a new entry needs
    // those bounds changed too.
    QList<int> rows;
} kProgrammes[] = {
    {"26900", "III.A1.vts", {7}},        {"27000", "III.A2.vts", {8}},
    {"27100", "III.A3.vts", {9}},        {"27200", "III.B1.vts", {11}},
    {"27300", "III.B2.vts", {12}},       {"27400", "III.B3.vts", {13}},
    {"27500", "III.B4.vts", {14}},       {"27600", "III.C.vts", {15}},
    {"27700", "III.D.vts", {18}},        {"27800", "III.E.vts", {19}},
    {"27900", "III.F1-2.vts", {21, 22}}, {"28000", "III.F3.vts", {23}},
    {"28100", "III.G.vts", {24}},        {"28200", "III.H1-7.vts", {34}},
    {"28300", "III.H8-9.vts", {37}},     {"28400", "III.H12.vts", {38, -39}},
};

// Reads the raw file, for checks that it was not rewritten at all. A file that cannot be opened
// gives an empty array, just like an empty file, so the comparison presumes that the file is
// there.
QByteArray bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A text document file as the program writes it.
void writeText(const QString& path, const QString& plain)
{
    // Last year's dossier folder does not exist until the first document is written into it, so
    // the path is made here and not by each test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    TextControl writer;
    writer.document()->setPlainText(plain);
    writer.SaveDocument(path, WordDocumentFormat);
}

// Loads the file through the program's own text control, in the format writeText() uses. Only the
// plain text is compared, so a difference in formatting would go unnoticed by the callers.
QString readText(const QString& path)
{
    TextControl reader;
    reader.LoadDocument(path, WordDocumentFormat);
    return reader.document()->toPlainText();
}

// Collects the markers still unfilled: a run of letters and underscores between two tildes. The
// accented letters are listed because of names such as ~Kv_AdóazonosítóJel~. An empty result means
// that no marker of this form is left; a tilde pair with a space or a digit inside is not counted.
QStringList markersIn(const QString& text)
{
    QStringList out;
    static const QRegularExpression re(QStringLiteral("~[A-Za-z_áéíóöőúüűÁÉÍÓÖŐÚÜŰ]+~"));
    for (auto it = re.globalMatch(text); it.hasNext();)
        out << it.next().captured();
    return out;
}

// Reads a workbook file from the disk into a book of its own, apart from the pane. Checks through
// it see what was really stored, where checks on pnlExcel see what is on the screen.
struct Book
{
    SheetBook book;
    explicit Book(const QString& path)
    {
        short type = SheetBook::kTypeVts;
        book.ReadWorkbook(path, type);
    }
    QString text(int sheet, int row, int col) const { return book.PlainText(sheet, row, col); }
    double number(int sheet, int row, int col) const { return book.CellNumber(sheet, row, col); }
};

// Builds on the open dossier of this year and adds a second, temporary machine with the previous
// edition on it. The search for earlier editions is limited to that folder, so an edition
// installed on the computer that runs the tests cannot be found by accident.
struct PrevYear : DossierWindow
{
    TempDir machine;      // the other folders of the machine: the previous edition lives here
    QString edition;      // its data folder

    PrevYear()
    {
        // A previous edition installed beside this one, as the yearly opening finds it.
        edition = machine.file("Programok/Kestro25/Data");
        QDir().mkpath(edition + "/Save");
        // The file holds a single word instead of a table, so no test here can rest on rows in the
        // previous edition's register. What the takeover finds is decided by the folders under
        // Save.
        machine.write("Programok/Kestro25/Data/save.dbf", "register");
        SetEarlierEditionSearchRoots({machine.path()});
        // This value fills ~Kv_AdóazonosítóJel~; the text refresh expects it in brackets behind
        // the auditor's name.
        AuditorTaxId = "12345678";
    }
    // The search roots are set for the whole program, not for this object. They are cleared so
    // that the next test does not search the temporary folder of this one.
    ~PrevYear() override { SetEarlierEditionSearchRoots({}); }

    // The folder name is made of client, first month, last month and method. This is the same
    // client and method with both months one year back. The folder is not created here; the writer
    // of the file has to make the path.
    QString lastYear(const QString& file) const
    {
        return edition + "/Save/AB_2025.01_2025.12_02/" + file;
    }
    // Presses a button with the answer the question gets.
    void press(QToolButton* button, QMessageBox::StandardButton answer)
    {
        // The answer must be queued before the click, because the click runs the question to its
        // end before it returns. A disabled QToolButton ignores click(), so the enabled state is
        // asserted first; otherwise the failure would look like a missing question. An answer left
        // in the queue would go to some later question, hence the check that none is pending.
        dialogs.answerButton(answer);
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        button->click();
        EXPECT_EQ(dialogs.pending(), 0) << "the question was not asked";
    }
    // A workbook template with the four markers and the signer's on its current sheet 1,
    // a marker on sheet 2 and a constant that the dossier's copy lacks.
    void writeMarkedTemplate(const QString& name)
    {
        // Sheet 2 is filled first and sheet 1 selected last, so the file is written with sheet 1
        // current. The refresh fills markers on the current sheet alone, and the marker on sheet 2
        // is there to prove it. The order of the two SetSheet() calls therefore matters.
        SheetBook b;
        b.SetNumSheets(2);
        b.SetSheet(2);
        b.SetCellText(3, 1, "~UGYFELNEV~");
        b.SetSheet(1);
        b.SetCellText(3, 1, "~FORDULONAP~");
        b.SetCellText(3, 2, "~FORDDATUM~");
        b.SetCellText(3, 3, "~DATUM~");
        b.SetCellText(3, 4, "Ügyfél: ~UGYFELNEV~");
        b.SetCellText(3, 5, "~KESZITETTE~");
        b.SetCellText(9, 2, "üres sablon");
        b.WriteWorkbook(templates + '/' + name, SheetBook::kTypeVts);
    }
};

} // namespace

// ---------------------------------------------------------------- refresh from the template

TEST_F(PrevYear, ButtonsAreShownWithTheirHints)
{
    // isVisible() is false for every child of a window that is not shown, so the hints and buttons
    // can be checked only after show().
    frmMain->show();
    // Nothing open: nothing to replace.
    EXPECT_FALSE(frmMain->btnWordRefresh->isEnabled());
    EXPECT_FALSE(frmMain->btnElozoEvbol->isEnabled());
    openTree();
    click(kTextA2);
    EXPECT_TRUE(frmMain->btnWordRefresh->isVisible());
    EXPECT_TRUE(frmMain->btnElozoEvbol->isVisible());
    EXPECT_TRUE(frmMain->btnWordRefresh->isEnabled());
    EXPECT_TRUE(frmMain->btnElozoEvbol->isEnabled());
    EXPECT_EQ(frmMain->btnWordRefresh->toolTip(),
              "Az aktuális dokumentum felülírása, az eredeti üres dokumentummal...");
    click(kWorkbook);   // kind "5", not an audit programme
    EXPECT_FALSE(frmMain->btnWordRefresh->isEnabled());
    EXPECT_FALSE(frmMain->btnElozoEvbol->isEnabled());
    click(kProgramA1);
    EXPECT_TRUE(frmMain->btnWordRefresh->isEnabled());
    EXPECT_TRUE(frmMain->btnElozoEvbol->isEnabled());
    frmMain->hide();
}

TEST_F(PrevYear, TextRefreshFillsTheTemplateAndIsStoredWhenTheNodeIsLeft)
{
    // The template and the dossier's copy share no sentence, so the text in the pane tells which
    // of the two was loaded. The markers include one with accented letters, and two that take the
    // balance date in different forms: the whole date, and the year after it.
    writeText(templates + "/I.A2.doc",
              "Megbízó: ~Ugyfel_Nev~\nKönyvvizsgáló: ~Kv_Nev~ (~Kv_AdóazonosítóJel~)\n"
              "Fordulónap: ~Fordulonap_Datum~, következő év: ~Fordulonap_KovetoEv~");
    writeText(folder + "/I.A2.doc", "A tavalyi szerződés, átírva.");
    openTree();
    click(kTextA2);
    // Typed text stands for unsaved work that the user agrees to lose: it must be gone from the
    // pane, while the dossier file keeps its old content until the node is left.
    frmMain->pnlWord->InsertText("gépelt ");
    dialogs.clear();

    press(frmMain->btnWordRefresh, QMessageBox::Ok);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, "Figyelem");
    EXPECT_EQ(dialogs.shown()[0].text, kRefreshQuestion);
    EXPECT_EQ(dialogs.shown()[0].icon, Dialogs::Icon::Warning);
    EXPECT_EQ(dialogs.shown()[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    // The filled text is kept to be compared with the file after the click on the next node. That
    // way the save is checked against exactly what the user saw.
    const QString shown = text();
    EXPECT_TRUE(markersIn(shown).isEmpty()) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Kovács Éva (12345678)")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Fordulónap: 2026.12.31, következő év: 2027")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("gépelt"));
    EXPECT_TRUE(TextModified);
    // Nothing is written by the command itself.
    EXPECT_EQ(readText(folder + "/I.A2.doc"), "A tavalyi szerződés, átírva.");

    click(kTextB);
    EXPECT_EQ(readText(folder + "/I.A2.doc"), shown);
    EXPECT_TRUE(dialogs.messages().size() == 1) << dialogs.messages().join(" | ").toStdString();
}

// Unlike a text, a workbook is written into the dossier by the command itself, and then its node
// is opened again from there. The file is therefore checked without leaving the node first.
TEST_F(PrevYear, WorkbookRefreshStoresTheFilledTemplateAndReopensIt)
{
    writeMarkedTemplate("III.A1.vts");
    openTree();
    click(kProgramA1);
    frmMain->pnlExcel->SetEnableProtection(false);
    frmMain->pnlExcel->SetCellTextAt(9, 2, "a felhasználó szövege");
    const QString dossierFile = folder + "/III.A1.vts";

    press(frmMain->btnWordRefresh, QMessageBox::Ok);
    EXPECT_EQ(dialogs.messages(), QStringList{kRefreshQuestion});
    // The dossier holds the template with the four markers filled on its current sheet.
    Book stored(dossierFile);
    // Two markers give the balance date and ~DATUM~ gives another day, so a mix-up between them
    // would show. A marker inside a longer text is replaced in place, and ~KESZITETTE~ is not one
    // of the four and stays.
    EXPECT_EQ(stored.text(1, 3, 1), "2026.12.31");
    EXPECT_EQ(stored.text(1, 3, 2), "2026.12.31");
    EXPECT_EQ(stored.text(1, 3, 3), "2027.03.15");
    EXPECT_EQ(stored.text(1, 3, 4), "Ügyfél: Alfa Kft.");
    EXPECT_EQ(stored.text(1, 3, 5), "~KESZITETTE~");
    EXPECT_EQ(stored.text(2, 3, 1), "~UGYFELNEV~");
    EXPECT_EQ(stored.text(1, 9, 2), "üres sablon");

    // The node is open again from the dossier, with the work area usable.
    EXPECT_EQ(frmMain->FocusedNode(), node(kProgramA1));
    EXPECT_EQ(LoadedNodeId, kProgramA1);
    EXPECT_EQ(frmMain->pnlExcel->PlainText(1, 9, 2), "üres sablon");
    EXPECT_TRUE(frmMain->pnlWork->isEnabled());
    EXPECT_TRUE(frmMain->tbCommon->isEnabled());
    EXPECT_TRUE(frmMain->pnlExcel->EnableProtection());
    // The tree records the change.
    const auto tree = rows(folder + "/tree.dbf", {"ID", "STATUS"});
    for (const auto& r : tree) {
        if (r["ID"] == kProgramA1) {
            EXPECT_EQ(r["STATUS"], "1");
        }
    }
}

TEST_F(PrevYear, CancelOrAMissingTemplateChangesNothing)
{
    writeMarkedTemplate("III.A1.vts");
    writeText(folder + "/I.A2.doc", "Saját szöveg.");
    openTree();
    click(kTextA2);
    frmMain->pnlWord->InsertText("Gépelt ");
    // Cancel at the question.
    press(frmMain->btnWordRefresh, QMessageBox::Cancel);
    // The typed word stands at the front because the cursor is at the start of a text just opened.
    // Cancel must leave both the text and its modified flag, or the edit would not be stored
    // later.
    EXPECT_EQ(text(), "Gépelt Saját szöveg.");
    EXPECT_TRUE(TextModified);

    // The template file is gone: an error names it.
    QFile::remove(templates + "/I.A2.doc");
    // Earlier messages are dropped so that the count below covers this press alone: the question
    // and then the error.
    dialogs.clear();
    press(frmMain->btnWordRefresh, QMessageBox::Ok);
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_TRUE(dialogs.last().text.contains(QDir::toNativeSeparators(templates + "/I.A2.doc")))
        << dialogs.last().text.toStdString();
    EXPECT_EQ(text(), "Gépelt Saját szöveg.");
    EXPECT_TRUE(TextModified);
    // The typed text is stored as before.
    click(kTextB);
    EXPECT_EQ(readText(folder + "/I.A2.doc"), "Gépelt Saját szöveg.");

    // The same for a workbook.
    click(kProgramA1);
    // The bytes are taken after the click, so anything that opening the node writes is outside the
    // comparison. What is left to detect is a write by the cancelled or failed command.
    const QByteArray before = bytes(folder + "/III.A1.vts");
    frmMain->pnlExcel->SetEnableProtection(false);
    frmMain->pnlExcel->SetCellTextAt(9, 2, "gépelt");
    press(frmMain->btnWordRefresh, QMessageBox::Cancel);
    EXPECT_EQ(frmMain->pnlExcel->PlainText(1, 9, 2), "gépelt");
    QFile::remove(templates + "/III.A1.vts");
    dialogs.clear();
    press(frmMain->btnWordRefresh, QMessageBox::Ok);
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_TRUE(dialogs.last().text.contains("III.A1.vts"));
    EXPECT_EQ(frmMain->pnlExcel->PlainText(1, 9, 2), "gépelt");
    EXPECT_EQ(LoadedNodeId, kProgramA1);
    EXPECT_EQ(bytes(folder + "/III.A1.vts"), before);
}

TEST_F(PrevYear, RefreshOfAnotherKindDoesNothingAfterTheQuestion)
{
    openTree();
    click(kWorkbook);
    // A figure of the open sheet serves as the sign that the workbook was not replaced. The button
    // has to be enabled by hand, because for kind "5" it is disabled and would swallow the click.
    const double before = frmMain->pnlExcel->CellNumber(1, 8, 5);
    frmMain->btnWordRefresh->setEnabled(true);   // as a stale state would leave it
    press(frmMain->btnWordRefresh, QMessageBox::Ok);
    EXPECT_EQ(dialogs.messages(), QStringList{kRefreshQuestion});
    EXPECT_EQ(frmMain->pnlExcel->CellNumber(1, 8, 5), before);
    EXPECT_EQ(LoadedNodeId, kWorkbook);
}

// ---------------------------------------------------------------- takeover from the previous year

TEST_F(PrevYear, TextTakeoverFillsMarkersRenewsTheFirstBalanceDateAndIsStored)
{
    // The same label and date stand here twice. Only the date behind the first label moves from
    // 2025.12.31 to 2026.12.31; the second one, and the date behind "Kelt", are part of last
    // year's wording and stay.
    writeText(lastYear("I.A2.doc"),
              "Megbízó: ~Ugyfel_Nev~, könyvvizsgáló: ~Kv_Nev~\n"
              "Fordulónap: 2025.12.31\n"
              "A tavalyi beszámoló fordulónapja.\n"
              "Fordulónap: 2025.12.31\n"
              "Kelt: 2026.02.10");
    openTree();
    click(kTextA2);

    press(frmMain->btnElozoEvbol, QMessageBox::Ok);
    EXPECT_EQ(dialogs.messages(), QStringList{kTakeoverQuestion});
    EXPECT_EQ(text(),
              "Megbízó: Alfa Kft., könyvvizsgáló: Kovács Éva\n"
                  "Fordulónap: 2026.12.31\n"
                  "A tavalyi beszámoló fordulónapja.\n"
                  "Fordulónap: 2025.12.31\n"
                  "Kelt: 2026.02.10");
    EXPECT_TRUE(markersIn(text()).isEmpty());
    EXPECT_TRUE(TextModified);

    const QString taken = text();
    click(kTextB);
    EXPECT_EQ(readText(folder + "/I.A2.doc"), taken);
    // Last year's dossier is read only.
    EXPECT_TRUE(readText(lastYear("I.A2.doc")).contains("~Kv_Nev~"));
}

TEST_F(PrevYear, TextTakeoverKeepsTheDatesOfATextWithoutTheLabel)
{
    const struct
    {
        const char* name;
        const char* lastYear;
        const char* expected;
    } cases[] = {
        {"no label", "Mérleg: 2025.12.31\nKelt: 2026.02.10", "Mérleg: 2025.12.31\nKelt: 2026.02.10"},
        // The label before anything but a date is text, and the line after it stays.
        {"label without a date", "Fordulónap: lásd lent\nKelt: 2026.02.10",
         "Fordulónap: lásd lent\nKelt: 2026.02.10"},
        {"label at the end", "Bevezető\nFordulónap: ", "Bevezető\nFordulónap: "},
    };
    openTree();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites last year's file and ends by leaving the node, which stores the text
        // taken. The next case thus opens the previous result and must see it replaced.
        writeText(lastYear("I.A2.doc"), QString::fromUtf8(c.lastYear));
        click(kTextA2);
        dialogs.clear();
        press(frmMain->btnElozoEvbol, QMessageBox::Ok);
        EXPECT_EQ(text(), QString::fromUtf8(c.expected));
        click(kTextB);
    }
}

TEST_F(PrevYear, WorkbookTakeoverOfEveryAuditProgrammeTakesHeaderFiguresFromThisDossier)
{
    // This dossier's summary workbook; the rows an opening reads (18, 23) differ from the
    // ones the takeover reads (38, 43).
    {
        SheetBook sum;
        short type = 12;
        sum.ReadWorkbook(folder + "/osszes.vts", type);
        sum.SetEnableProtection(false);
        // Every row gets amounts that name it: row 21 holds 210 in column 2 and 2100 in column 3.
        // A header figure read from a wrong row or column is then recognisable from its value.
        for (int row = 7; row <= 39; ++row) {
            sum.SetCellNumber(66, row, 2, row * 10);
            sum.SetCellNumber(66, row, 3, row * 100);
        }
        sum.SetCellNumber(62, 18, 5, 1800);
        sum.SetCellNumber(62, 23, 5, 2300);
        sum.SetCellNumber(62, 38, 5, 3800);
        sum.SetCellNumber(62, 43, 5, 4300);
        sum.WriteWorkbook(folder + "/osszes.vts", 12);
    }
    // Another dossier's summary, which the hidden summary book holds when another
    // command read it last.
    const QString other = program.file("Data\\Save\\CD_2026.01_2026.12_02");
    // This summary holds -7 in all the cells concerned. A takeover that used the book already in
    // memory would put -7, or a sum of such values, into the header.
    QDir().mkpath(other);
    {
        SheetBook sum;
        short type = 12;
        sum.ReadWorkbook(folder + "/osszes.vts", type);
        sum.SetEnableProtection(false);
        for (int row = 7; row <= 43; ++row)
            for (int sheet : {62, 66})
                for (int col : {2, 3, 5})
                    sum.SetCellNumber(sheet, row, col, -7);
        sum.WriteWorkbook(other + "/osszes.vts", 12);
    }
    // Last year's programmes: the figures of last year in the header, a marker and a note.
    for (int i = 0; i < 16; ++i) {
        // The 99 in the four header rows stands for last year's figures and must be overwritten,
        // while the note in row 30 must survive. The note carries the index, so programmes cannot
        // be mistaken for one another.
        SheetBook b;
        short type = 12;
        b.ReadWorkbook(templates + '/' + kProgrammes[i].name, type);
        b.SetEnableProtection(false);
        b.SetSheet(1);
        for (int row = 4; row <= 7; ++row)
            b.SetCellNumber(1, row, 5, 99);
        b.SetCellText(3, 1, "~UGYFELNEV~");
        b.SetCellText(30, 2, QStringLiteral("tavalyi megjegyzés %1").arg(i));
        QDir().mkpath(QFileInfo(lastYear(kProgrammes[i].name)).absolutePath());
        b.WriteWorkbook(lastYear(kProgrammes[i].name), 12);
    }

    openTree();
    for (int i = 0; i < 16; ++i) {
        const Programme& p = kProgrammes[i];
        SCOPED_TRACE(p.name);
        click(p.id);
        short type = 12;
        // The hidden book is loaded with the other dossier's summary again before each press,
        // because the takeover before it may have left the right one there.
        frmMain->pnlExcelPlus->ReadWorkbook(other + "/osszes.vts", type);
        dialogs.clear();
        press(frmMain->btnElozoEvbol, QMessageBox::Ok);
        EXPECT_EQ(dialogs.messages(), QStringList{kTakeoverQuestion});
        // The row number brings its own sign, so adding is enough for a difference as well: rows
        // 21 and 22 give 430 and 4300, rows 38 and -39 give -10 and -100.
        double b = 0, c = 0;
        for (int r : p.rows) {
            b += r > 0 ? r * 10 : r * 10;
            c += r > 0 ? r * 100 : r * 100;
        }
        SheetView* s = frmMain->pnlExcel;
        EXPECT_EQ(s->CellNumber(1, 4, 5), 3800);
        EXPECT_EQ(s->CellNumber(1, 5, 5), 4300);
        EXPECT_EQ(s->CellNumber(1, 6, 5), b);
        EXPECT_EQ(s->CellNumber(1, 7, 5), c);
        EXPECT_EQ(s->PlainText(1, 3, 1), "Alfa Kft.");
        EXPECT_EQ(s->PlainText(1, 30, 2), QStringLiteral("tavalyi megjegyzés %1").arg(i));
        EXPECT_TRUE(s->EnableProtection());
    }
    click(kTextA2);   // the last programme is left too

    // Each programme was stored when the next one was clicked. Reading the files after the whole
    // round also shows that no later takeover touched an earlier programme.
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(kProgrammes[i].name);
        Book stored(folder + '/' + kProgrammes[i].name);
        EXPECT_EQ(stored.text(1, 30, 2), QStringLiteral("tavalyi megjegyzés %1").arg(i));
        EXPECT_EQ(stored.number(1, 4, 5), 3800);
        EXPECT_EQ(stored.number(1, 5, 5), 4300);
    }
    // The sum and the difference.
    EXPECT_EQ(Book(folder + "/III.F1-2.vts").number(1, 6, 5), 210 + 220);
    EXPECT_EQ(Book(folder + "/III.F1-2.vts").number(1, 7, 5), 2100 + 2200);
    EXPECT_EQ(Book(folder + "/III.H12.vts").number(1, 6, 5), 380 - 390);
    EXPECT_EQ(Book(folder + "/III.H12.vts").number(1, 7, 5), 3800 - 3900);
}

TEST_F(PrevYear, WithoutLastYearsDocumentTheMessageAndNothingChanged)
{
    const struct
    {
        const char* name;
        // Each step gets the fixture and adds to what is on the disk. Files of an earlier case
        // stay for the later ones, so a new case must not place a file that would satisfy the
        // search of those after it.
        std::function<void(PrevYear&)> arrange;
    } cases[] = {
        {"no earlier edition at all",
         [](PrevYear& t) { SetEarlierEditionSearchRoots({t.machine.file("sehol")}); }},
        {"no dossier of last year", [](PrevYear&) {}},
        {"dossier of another method",
         [](PrevYear& t) {
             writeText(t.edition + "/Save/AB_2025.01_2025.12_01/I.A2.doc", "más módszer");
         }},
        {"dossier without the document",
         [](PrevYear& t) { writeText(t.lastYear("I.A1.doc"), "másik dokumentum"); }},
    };
    writeText(folder + "/I.A2.doc", "Idei szöveg.");
    openTree();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(*this);
        // Going away and back opens the paper afresh from the dossier, so each case starts with an
        // unmodified text.
        click(kTextB);
        click(kTextA2);
        dialogs.clear();
        // press() is not used here, since it queues an answer and expects a question; without last
        // year's document only the message appears.
        frmMain->btnElozoEvbol->click();
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.last().title, "Figyelem");
        EXPECT_EQ(dialogs.last().text, kNoPreviousYear);
        EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Warning);
        EXPECT_EQ(dialogs.last().buttons, QMessageBox::Ok);
        EXPECT_EQ(text(), "Idei szöveg.");
        EXPECT_FALSE(TextModified);
        // The first case points the search to a folder that does not exist; the others need the
        // machine's folder again.
        SetEarlierEditionSearchRoots({machine.path()});
    }
    click(kTextB);
    EXPECT_EQ(readText(folder + "/I.A2.doc"), "Idei szöveg.");
}

TEST_F(PrevYear, YearCrossingDossierFindsLastYearsDocument)
{
    // Both months of the period move back one year: 2026.07 to 2027.06 becomes 2025.07 to 2026.06.
    // One dossier of last year lies in this installation and the other in the previous edition, so
    // both places are covered.
    const struct
    {
        const char* name;
        const char* key;
        bool inEdition;
        const char* lastYearKey;
    } cases[] = {
        {"this installation", "AB_2026.07_2027.06_02", false, "AB_2025.07_2026.06_02"},
        {"the previous edition", "EF_2025.07_2026.06_02", true, "EF_2024.07_2025.06_02"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString key = QString::fromLatin1(c.key);
        const QString dossier = program.file("Data\\Save\\" + key);
        QDir().mkpath(dossier);
        for (const char* f : {"tree.dbf", "kapcsol.dbf", "kapcsol.dbt", "osszes.vts"})
            QFile::copy(folder + '/' + f, dossier + '/' + f);
        const QString base = c.inEdition ? edition + "/Save/" : program.file("Data\\Save") + '/';
        // The file name differs in case from I.A2.doc. On a file system that tells case apart it
        // is found only by a search that ignores case.
        writeText(base + c.lastYearKey + "/i.a2.DOC", QStringLiteral("Tavaly: %1").arg(c.name));
        CurrentDossierFolder = dossier;
        openTree();
        click(kTextA2);
        dialogs.clear();
        press(frmMain->btnElozoEvbol, QMessageBox::Ok);
        EXPECT_EQ(text(), QStringLiteral("Tavaly: %1").arg(c.name));
        click(kTextB);
        EXPECT_EQ(readText(dossier + "/I.A2.doc"), QStringLiteral("Tavaly: %1").arg(c.name));
    }
}

namespace {

// Answers the questions like the scripted dialogs, and runs a step while the question is
// on the screen.
struct DialogsWithAStep : ScriptedDialogs
{
    // Lets a test change the disk between the question and its answer, when the program has
    // already found last year's file but not yet loaded it.
    std::function<void()> whileAsked;
    QMessageBox::StandardButton message(QWidget* parent, const QString& title, const QString& text,
                                        Dialogs::Icon icon, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override
    {
        // A message with a lone OK button is a notice, not a question, so the step does not run
        // for it. The step comes before the base class gives the answer.
        if (whileAsked && buttons != QMessageBox::Ok)
            whileAsked();
        return ScriptedDialogs::message(parent, title, text, icon, buttons, defaultButton);
    }
};

} // namespace

TEST_F(PrevYear, TakeoverCancelledOrItsWorkbookGoneChangesNothing)
{
    writeText(lastYear("I.A2.doc"), "Tavalyi szöveg.");
    writeText(folder + "/I.A2.doc", "Idei szöveg.");
    openTree();
    click(kTextA2);
    press(frmMain->btnElozoEvbol, QMessageBox::Cancel);
    EXPECT_EQ(text(), "Idei szöveg.");
    EXPECT_FALSE(TextModified);

    // Last year's workbook disappears while the question waits: nothing is loaded and
    // nothing more is said.
    SheetBook b;
    b.SetCellText(30, 2, "tavalyi");
    QDir().mkpath(QFileInfo(lastYear("III.A1.vts")).absolutePath());
    b.WriteWorkbook(lastYear("III.A1.vts"), 12);
    click(kProgramA1);
    frmMain->pnlExcel->SetEnableProtection(false);
    frmMain->pnlExcel->SetCellTextAt(30, 2, "idei");
    {
        // These dialogs take the place of the fixture's for this block only. The fixture's own are
        // set as the handler again right after it, since the clicks that follow must reach a
        // living object.
        DialogsWithAStep stepping;
        stepping.whileAsked = [&] { QFile::remove(lastYear("III.A1.vts")); };
        stepping.answerButton(QMessageBox::Ok);
        frmMain->btnElozoEvbol->click();
        EXPECT_EQ(stepping.messages(), QStringList{kTakeoverQuestion});
        EXPECT_EQ(stepping.pending(), 0);
    }
    Dialogs::setHandler(&dialogs);
    EXPECT_EQ(frmMain->pnlExcel->PlainText(1, 30, 2), "idei");
    click(kTextA2);
    // The edit typed before the failed takeover is still in the pane and is stored in the usual
    // way when the node is left.
    EXPECT_EQ(Book(folder + "/III.A1.vts").text(1, 30, 2), "idei");
}

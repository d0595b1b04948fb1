// The detail table open in the pane written as an Excel workbook for another machine, and
// that workbook read back into the same table with its rows added, removed and changed.
#include "ExcelOutputFixture.h"

#include "continuity/uExcelInOut.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

using namespace excel_outputs;

namespace {

const QString kDetailNode = "21300";   // "B.II/1. Vevőkövetelések", sheet 23, first row 12
constexpr int kSheet = 23;
const QString kQuestion =
    "Részletező tábla kihelyezése Excelbe funkció végrehajtása elött, le kell zárnom az "
    "aktuális dossziét.\r\n\r\nA dosszié mentése automatikusan megtörténik.\r\n\r\nIndulhat a "
    "folyamat ?";
const QString kDone =
    "Az aktuális részletező tábla mentése Microsoft Excel(97) formátumba sikeresen elkészült...";

// Fixture with the detail table open in the pane and the exchange dialog ready. Its helpers fill
// the pane, write and edit an exchange file, and run the dialog in either direction.
struct DetailTable : ExcelOutputWindow
{
    TempDir target;
    TfrmExcel_in_out* dialog = nullptr;
    DetailTable()
    {
        dialog = new TfrmExcel_in_out(frmMain);
        // The global must point to this dialog while a test runs; the destructor resets it before
        // the base fixture is torn down, so it is not left dangling.
        frmExcel_in_out = dialog;
        openTree();
        click(kDetailNode);
    }
    ~DetailTable() override { frmExcel_in_out = nullptr; }   // the main window owns it
    SheetView& pane() { return *frmMain->pnlExcel; }
    QString dossierFile() const { return folder + "/osszes.vts"; }
    // The table rows of the pane: column B of rows 12 up to the total.
    QStringList paneTable()
    {
        QStringList rows;
        // The total row ends the table. The limit of 40 keeps the loop finite when no total is
        // found.
        for (int r = 12; pane().CellText(r, 1) != "Összesen" && r < 40; ++r)
            rows << pane().CellText(r, 2);
        return rows;
    }
    // Overwrites rows from 12 on and inserts none, so the table must already have as many rows as
    // there are names.
    void fillPane(const QStringList& names)
    {
        // Protection is lifted only while the cells are written and is restored afterwards.
        pane().SetEnableProtection(false);
        for (int i = 0; i < names.size(); ++i) {
            pane().SetCellText(12 + i, 2, names[i]);
            // Columns D and E get the same amount, 100, 200, 300 and so on, so three names give a
            // total of 600 in D.
            pane().SetCellNumber(kSheet, 12 + i, 4, 100 * (i + 1));
            pane().SetCellNumber(kSheet, 12 + i, 5, 100 * (i + 1));
        }
        pane().SetEnableProtection(true);
    }
    // The exchange file as the output writes it, in the target folder.
    QString exchangeFile(const QString& name = "AB_2026.01_2026.12_02.xlsx")
    {
        const QString path = target.file(name);
        // Writes the pane's workbook directly instead of running the output command, which would
        // close the dossier that re-input needs.
        ExcelFiles::writeXlsx(pane().book(), path);
        return path;
    }
    // Edits the exchange file as a user does in Excel: rows inserted or deleted inside the
    // table (formulas below follow them), values typed.
    void editInExcel(const QString& path, const QString& edits)
    {
        // openpyxl moves cells but does not adjust formulas, so shift rewrites the row numbers
        // itself. With insert(14) a range D12:D14 becomes D12:D15; with delete(13) it becomes
        // D12:D13. ROW()-11 has no cell reference and stays, giving 3 in row 14. The sheet index
        // is lowered by one because Python lists start at 0.
        const QString script = QStringLiteral(
            "import sys, re, copy, openpyxl\n"
            "wb = openpyxl.load_workbook(sys.argv[1]); ws = wb.worksheets[%1 - 1]\n"
            "def shift(at, by):\n"
            "    for row in ws.iter_rows():\n"
            "        for c in row:\n"
            "            if isinstance(c.value, str) and c.value.startswith('='):\n"
            "                c.value = re.sub(r'([A-Z]+)(\\d+)', lambda m: m.group(1) + str(int(m.group(2)) + by if int(m.group(2)) >= at else int(m.group(2))), c.value)\n"
            "def insert(at):\n"
            "    shift(at, 1); ws.insert_rows(at)\n"
            "    for col in range(1, 8):\n"
            "        ws.cell(at, col).protection = copy.copy(ws.cell(at + 1, col).protection)\n"
            "        ws.cell(at, col).number_format = ws.cell(at + 1, col).number_format\n"
            "    ws.cell(at, 1).value = '=ROW()-11'; ws.cell(at, 6).value = '=D%d-E%d' % (at, at)\n"
            "def delete(at):\n"
            "    ws.delete_rows(at); shift(at + 1, -1)\n"
            "%2\n"
            "wb.save(sys.argv[1])\n")
                                   .arg(kSheet)
                                   .arg(edits);
        runPython(script, {path});
    }
    void runReinput(const QString& file)
    {
        dialog->rbBe->setChecked(true);
        // The handler is called directly after the button is checked, so the dialog is in its
        // re-input state before the path is set.
        dialog->rbBeClick();
        dialog->brwHonnan->setText(file);
        dialog->btnInditasClick();
    }
    void runOutput()
    {
        // FormShow puts the dialog in its output state, with rbKi checked and brwHova enabled, so
        // it comes before the folder is entered.
        dialog->FormShow();
        dialog->brwHova->setText(target.path());
        dialog->btnInditasClick();
    }
};

// ---------------------------------------------------------------- output

struct NameCase
{
    const char* method;
    const char* file;
    // A method with a known code is replaced by that code; an unknown one keeps its name, which
    // then also ends the file name.
    const char* methodAfter;
};

TEST_F(DetailTable, FileIsNamedAfterTheDossierKeyAndTheMethodCode)
{
    const QList<NameCase> cases = {
        {"Vezérelt összköltséges", "AB_2026.01_2026.12_05.xlsx", "05"},
        {"Mikróvállalkozás", "AB_2026.01_2026.12_01.xlsx", "01"},
        {"Kisvállalkozás", "AB_2026.01_2026.12_02.xlsx", "02"},
        {"Egyéb módszer", "AB_2026.01_2026.12_Egyéb módszer.xlsx", "Egyéb módszer"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.method);
        // A finished output leaves the dossier closed, so the work area is brought back before the
        // next case.
        frmMain->ShowWorkArea();
        CurrentMethod = QString::fromUtf8(c.method);
        dialogs.clear();
        dialogs.answerButton(QMessageBox::Yes);
        runOutput();
        // The target folder comes from the dialog's field, so the only two dialogs are the
        // question and the final message.
        ASSERT_EQ(dialogs.shown().size(), 2);
        EXPECT_EQ(dialogs.shown()[0].text, kQuestion);
        EXPECT_EQ(dialogs.last().title, "Információ");
        EXPECT_EQ(dialogs.last().text, kDone);
        EXPECT_TRUE(QFileInfo(target.file(QString::fromUtf8(c.file))).isFile());
        EXPECT_EQ(CurrentMethod, QString::fromUtf8(c.methodAfter));
        EXPECT_FALSE(frmMain->DossierOpen());
    }
}

// The placeholders are filled on every sheet; the header lines are refreshed only when
// the workbook was changed since it was loaded.
TEST_F(DetailTable, HeaderLinesAreRefreshedOnlyForAChangedWorkbook)
{
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed);
        click("10600");
        click(kDetailNode);
        frmMain->ShowWorkArea();
        pane().SetEnableProtection(false);
        // Outdated header values, so a refreshed line can be told from one left alone.
        pane().SetCellText(1, 1, "Ügyfél neve: Régi név");
        pane().SetCellText(2, 1, "Fordulónap: 2020.12.31");
        pane().SetEnableProtection(true);
        // Set after the cell writes, so the flag has the value under test whatever those writes
        // did to it.
        SheetModified = changed;
        // A nonzero count and an enabled undo button make the reset after the output visible.
        SheetEditCount = 3;
        frmMain->btnUndo->setEnabled(true);
        CurrentClientName = "Alfa Kft.";
        dialogs.clear();
        dialogs.answerButton(QMessageBox::Yes);
        runOutput();
        EXPECT_EQ(SheetEditCount, 0);
        EXPECT_FALSE(frmMain->btnUndo->isEnabled());
        const QString file = target.file("AB_2026.01_2026.12_02.xlsx");
        const Workbook book = ExcelFiles::readXlsx(file);
        EXPECT_EQ(book.plainText(kSheet, 1, 1),
                  changed ? "Ügyfél neve: Alfa Kft." : "Ügyfél neve: Régi név");
        EXPECT_EQ(book.plainText(kSheet, 2, 1),
                  changed ? "Fordulónap: 2026.12.31" : "Fordulónap: 2020.12.31");
        // Markers of any sheet are filled, within rows and columns 1 to 100.
        int left = 0;
        // The placeholders must be gone in both rounds, since filling them does not depend on
        // SheetModified.
        for (int s = 1; s <= book.sheetCount(); ++s)
            for (const auto& [key, cell] : book.sheet(s).cells)
                if (cell.value.text.contains("~UGYFELNEV~") || cell.value.text.contains("~DATUM~"))
                    ++left;
        EXPECT_EQ(left, 0);
        EXPECT_FALSE(book.protection);
        // The file opens on its first sheet although the pane stood on sheet 23.
        EXPECT_EQ(readWithOpenpyxl(file).active, book.sheet(1).name);
    }
}

TEST_F(DetailTable, MissingFolderAndNoAtTheQuestionWriteNothing)
{
    dialog->brwHova->setText(target.file("nincs"));
    dialog->btnInditasClick();
    // The path is checked before the question, so one message appears and no answer is needed.
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().text, "A megadott elérési út helytelen...");
    dialog->brwHova->clear();
    dialog->btnInditasClick();
    EXPECT_EQ(dialogs.last().text, "A megadott elérési út helytelen...");

    // No and Cancel have the same effect. The dossier stays open after the first, so the second
    // needs no reopening.
    for (auto answer : {QMessageBox::No, QMessageBox::Cancel}) {
        dialogs.answerButton(answer);
        runOutput();
        EXPECT_TRUE(frmMain->DossierOpen());
    }
    EXPECT_TRUE(QDir(target.path()).isEmpty());
}

TEST_F(DetailTable, DialogLayoutAndInfoBand)
{
    dialog->FormShow();
    EXPECT_EQ(dialog->size(), QSize(806, 287));
    EXPECT_TRUE(dialog->rbKi->isChecked());
    EXPECT_TRUE(dialog->brwHova->isEnabled());
    EXPECT_FALSE(dialog->brwHonnan->isEnabled());
    // The re-input controls are hidden and runReinput drives them from code. isHidden is used
    // because the dialog is not shown yet, when isVisible would be false for every child.
    EXPECT_TRUE(dialog->rbBe->isHidden());
    EXPECT_TRUE(dialog->brwHonnan->isHidden());
    EXPECT_TRUE(dialog->btnInditas->isDefault());
    dialog->chkInfoBand->setChecked(false);
    // Switching the info band off takes 132 pixels from the height, 287 to 155, and leaves the
    // width alone.
    EXPECT_EQ(dialog->size(), QSize(806, 155));
    EXPECT_TRUE(dialog->pgArchiveInfo->isHidden());
    dialog->chkInfoBand->setChecked(true);
    EXPECT_EQ(dialog->height(), 287);
    EXPECT_EQ(dialog->pgArchiveInfo->tabText(0), "Fontos tudnivalók");

    // Alt+F4 does not close the dialog; F1 asks for the user guide, which is not installed.
    dialog->show();
    QKeyEvent altF4(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
    // sendEvent delivers the key before it returns, so the state can be checked at once.
    QApplication::sendEvent(dialog, &altF4);
    EXPECT_TRUE(dialog->isVisible());
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(dialog, &f1);
    // The single dialog belongs to F1; Alt+F4 must not have raised one.
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_TRUE(dialogs.last().text.contains("Felhasználói Útmutató"));
    dialog->hide();
}

// ---------------------------------------------------------------- re-input

struct RoundTrip
{
    const char* name;
    const char* edits;          // python over the file's table sheet
    QStringList expectedRows;   // column B of the pane's table afterwards
    double bookTotal;           // D of the total row
};

TEST_F(DetailTable, ReinputTakesTheRowsAndValuesOfTheFile)
{
    // The rows start at 100, 200 and 300. Inserting at 14 moves "Harmadik" to row 15 and the total
    // is 4321 + 200 + 50 + 300 = 4871. Deleting row 13 gives 4321 + 300 = 4621, and the changed
    // value gives 100 + 999 + 300 = 1399.
    const QList<RoundTrip> cases = {
        {"row added",
         "insert(14)\nws['B14'] = 'Új vevő'; ws['D14'] = 50; ws['E14'] = 50\nws['D12'] = 4321",
         {"Első", "Második", "Új vevő", "Harmadik"}, 4321 + 200 + 50 + 300},
        {"row removed", "delete(13)\nws['D12'] = 4321", {"Első", "Harmadik"}, 4321 + 300},
        {"value changed", "ws['B13'] = 'Második (javított)'; ws['D13'] = 999",
         {"Első", "Második (javított)", "Harmadik"}, 100 + 999 + 300},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        // The dossier's table as the template has it, before each case.
        click("10600");
        // QFile::copy does not overwrite, so the old file has to go first. The pane is on another
        // node meanwhile and loads the fresh copy at the next click.
        QFile::remove(dossierFile());
        ASSERT_TRUE(QFile::copy(templates + "/osszes.vts", dossierFile()));
        click(kDetailNode);
        fillPane({"Első", "Második", "Harmadik"});
        const QString file = exchangeFile();
        editInExcel(file, QString::fromUtf8(c.edits));
        // A foreign file beside the exchange file, which re-input must leave untouched.
        target.write("xls_temp_5.xls", "someone's file");
        dialogs.clear();
        runReinput(file);

        // A successful re-input is silent; any dialog here is an error, and its text is printed.
        EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.messages().join("|").toStdString();
        EXPECT_EQ(paneTable(), c.expectedRows);
        EXPECT_TRUE(SheetModified);
        EXPECT_TRUE(RowDeleteWarning);
        // The total follows the last row: row 16 for four rows, 14 for two, 15 for three.
        const int total = 12 + int(c.expectedRows.size());
        EXPECT_EQ(pane().CellText(total, 1), "Összesen");
        // openpyxl saves formulas without computed results, so the new total cannot come from a
        // value stored in the file.
        EXPECT_EQ(pane().CellNumber(kSheet, total, 4), c.bookTotal);
        // Saved into the dossier as it stands in the pane.
        const Workbook saved = VtsFile::read(dossierFile());
        for (int i = 0; i < c.expectedRows.size(); ++i) {
            EXPECT_EQ(saved.plainText(kSheet, 12 + i, 2), c.expectedRows[i]);
            // Inserted rows too must keep the numbering formula, which gives 1 in row 12.
            EXPECT_EQ(saved.formulaText(kSheet, 12 + i, 1), "ROW()-11");
        }
        EXPECT_EQ(saved.value(kSheet, total, 4).number, c.bookTotal);
        EXPECT_EQ(fileBytes(target.file("xls_temp_5.xls")), "someone's file");
        QFile::remove(file);
    }
}

struct Failure
{
    const char* name;
    const char* edits;
    // Part of the error text naming the step that failed; the rest of the message is not fixed by
    // the test.
    const char* step;   // what the error names
};

// A file that cannot be taken over leaves the dossier's workbook and the pane as they
// were: nothing is half written.
TEST_F(DetailTable, FailedReinputLeavesTheDossierAndThePaneAsTheyWere)
{
    // The first case removes "Második" and then "Harmadik", which has moved up to row 13, so one
    // row remains in the file. The second keeps only the first sheet, so sheet 23 cannot be found.
    const QList<Failure> cases = {
        // The main window keeps at least one row of a table: its refusal ends the loop.
        {"deletion refused", "delete(13)\ndelete(13)", "4. lépés"},
        {"sheet missing", "for s in wb.worksheets[1:]: wb.remove(s)", "3. lépés"},
    };
    for (const Failure& c : cases) {
        SCOPED_TRACE(c.name);
        click("10600");
        click(kDetailNode);
        fillPane({"Első", "Második", "Harmadik"});
        frmMain->leaveOpenDocument();   // the dossier holds the table as the pane shows it
        click(kDetailNode);
        // Taken after the pane was saved and the node reopened; otherwise the filled rows would
        // differ from the file before re-input even starts.
        const QByteArray before = fileBytes(dossierFile());
        const QStringList rowsBefore = paneTable();
        // Cleared so that a failed takeover that marks the workbook as changed is noticed.
        SheetModified = false;
        const QString file = exchangeFile();
        editInExcel(file, QString::fromUtf8(c.edits));
        dialogs.clear();
        runReinput(file);

        ASSERT_EQ(dialogs.shown().size(), 1) << dialogs.messages().join("|").toStdString();
        EXPECT_EQ(dialogs.last().title, "Hiba");
        EXPECT_TRUE(dialogs.last().text.contains(c.step)) << dialogs.last().text.toStdString();
        // Compared byte by byte, so even a rewrite with the same cell values would count if the
        // bytes differ.
        EXPECT_EQ(fileBytes(dossierFile()), before);
        EXPECT_EQ(paneTable(), rowsBefore);
        EXPECT_EQ(pane().Sheet(), kSheet);
        EXPECT_FALSE(SheetModified);
        EXPECT_TRUE(RowDeleteWarning);
        QFile::remove(file);
    }
}

TEST_F(DetailTable, ReinputAcceptsOnlyTheExchangeFileOfThisDossier)
{
    fillPane({"Első", "Második", "Harmadik"});
    const QByteArray before = fileBytes(dossierFile());
    // The three files have the same valid content and differ only in name: another extension,
    // another method code, and text before the dossier key. The refusal therefore rests on the
    // name alone.
    for (const QString& name : {QString("AB_2026.01_2026.12_02.xls"),
                                QString("AB_2026.01_2026.12_05.xlsx"),
                                QString("másolat AB_2026.01_2026.12_02.xlsx")}) {
        SCOPED_TRACE(name.toStdString());
        dialogs.clear();
        runReinput(exchangeFile(name));
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.last().title, "Hiba");
        EXPECT_EQ(dialogs.last().text,
                  "A kiválasztott Microsoft Excel file nem egyeztethető össze a betöltött "
                  "dossziéval...");
    }
    // The right name that is no workbook.
    dialogs.clear();
    // The name matches here, so the refusal comes from the content and has its own message.
    runReinput(target.write("AB_2026.01_2026.12_02.xlsx", "not a workbook"));
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().text,
              "A kiválasztott file nem nyitható meg mert nem Microsoft Excel(5.0/95) típusú...");
    EXPECT_EQ(fileBytes(dossierFile()), before);
    // The outer parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(paneTable(), (QStringList{"Első", "Második", "Harmadik"}));
}

} // namespace

// "Feldolgozás" of the controller window on a method "05" dossier open in the main window:
// the refusals, the question, the figures cell by cell in the dossier's "osszes.vts", a
// failed posting that leaves the file as it was, and the pane afterwards.
#include "MainWindowFixture.h"

#include "common/ControllerTables.h"
#include "common/FileBytes.h"
#include "common/SystemFailures.h"
#include "core/TableLayouts.h"
#include "ledger/ControllerFiles.h"
#include "ledger/uTreeOrig.h"
#include "platform/sheet/VtsFile.h"

#include <QCheckBox>

#include <optional>

namespace {

// Each test gets a fresh fixture: a dossier folder filled from the templates, a small summary
// workbook, and a controller ledger with its tree. The tests run the posting by calling
// btnFeldolgozasClick directly and then read the workbook from disk, so they judge what was stored
// and not what a window shows.
struct Posting : MainCommands
{
    QString dossier = program.file("Data\\Save\\AB_2026.01_2026.12_05");
    QString data = program.file("Data");
    // Built from dossier, so it has to stay declared after it; members are initialised in the
    // order of their declaration.
    QString vts = dossier + "/osszes.vts";

    Posting()
    {
        QDir().mkpath(dossier);
        // The templates are copied before the workbook is written. VtsFile::write further down
        // then settles what osszes.vts holds, even if a template has that name.
        for (const QFileInfo& fi : QDir(program.file("Data\\Orig\\O"))
                                       .entryInfoList({"*.dbf", "*.dbt", "*.vts"}, QDir::Files))
            QFile::copy(fi.filePath(), dossier + '/' + fi.fileName());
        // A small summary workbook: two lead sheets, a total formula under sheet 1's rows.
        Workbook book;
        book.setSheetCount(2);
        book.setFormula(1, 12, 4, "D10+D11");
        // The 777 in D11 and the 1 in D5 of the second sheet are old figures that a posting has to
        // replace. Afterwards they are 0 and 1501; adding to the old values would give 777 and
        // 1502.
        book.setNumber(1, 11, 4, 777);
        book.setNumber(2, 5, 4, 1);
        VtsFile::write(book, vts);

        CurrentDossierFolder = dossier;
        // The method code decides whether the posting is allowed at all, and the question before
        // it quotes the client and the period set here.
        OpenedMethodCode = "05";
        OpenedClientText = "Alfa Kft.";
        OpenedPeriodFrom = "2026.01";
        OpenedPeriodTo = "2026.12";
        openDossier();

        // The controller as an opened ".zs" leaves it.
        using namespace TableLayouts;
        DbfTable::createTable(data + "/xml_info.dbf", xmlInfo());
        // A ledger row is debit account, credit account and amount. The next list names the marked
        // accounts and the last one an unmarked account, 384; 611 stands in neither.
        makeControllerLedger(data,
                             {{"311", "911", "1499"}, {"3112", "454", "2000000000"},
                              {"384", "911", "1.5"}, {"311", "0001", "5"}, {"611", "384", "10"}},
                             {"311", "3112", "454", "911", "0001"}, {"384"});
        DbfTable x;
        x.setTableName(data + "/xml_info.dbf");
        x.open();
        x.append();
        x.fieldByName("IDOPONT").setAsString("2027-01-15T10:00:00");
        x.fieldByName("CEGNEV").setAsString("Alfa Kft.");
        x.fieldByName("TOL").setAsString("2026.01.01");
        x.fieldByName("IG").setAsString("2026.12.31");
        x.post();
        x.close();
        // A tree row is level, text, sheet and row. Level 1 names a sheet, level 2 a line on it,
        // and level 3 an account, written before the asterisk. Accounts may share a line: 311 and
        // 3112 both go to sheet 1, row 10.
        ControllerFiles::WriteTree(data + "/treeorig.dbf",
                                   {{1, "A. főlap", 1, 0},
                                    {2, "Vevők", 1, 10},
                                    {3, "311*Vevő", 1, 10},
                                    {3, "3112*Vevő B", 1, 10},
                                    {2, "Pénz", 1, 11},
                                    {3, "384*Bank", 1, 11},
                                    {1, "B. főlap", 2, 0},
                                    {2, "Árbevétel", 2, 5},
                                    {3, "911*Árbevétel", 2, 5},
                                    {2, "Szállítók", 2, 6},
                                    {3, "454*Szállító", 2, 6}});
    }
    // Reads the file anew on each call. Column 4 is D, the column the posting fills.
    double cell(int sheet, int row) const { return VtsFile::read(vts).value(sheet, row, 4).number; }
};

} // namespace

TEST_F(Posting, RefusesWithoutADossierOfTheControlledMethodsOrItsSummaryWorkbook)
{
    const QByteArray before = readFile(vts);
    // Each case breaks one condition and leaves the others met, so the message can be tied to that
    // condition. No answer is queued, because the refusal has to come before the question.
    const struct
    {
        const char* how;
        std::function<void()> prepare;
        const char* text;
    } cases[] = {
        {"no dossier", [] { frmMain->panels->hide(); },
         "A főlap vezérlő feldolgozásához elöször nyisson meg egy létező dossziét, vagy hozzon "
         "létre egy újat..."},
        {"no client", [] { CurrentClientId.clear(); },
         "A főlap vezérlő feldolgozásához elöször nyisson meg egy létező dossziét, vagy hozzon "
         "létre egy újat..."},
        {"method 02", [] { OpenedMethodCode = "02"; },
         "A főlap vezérlő feldolgozásánál az aktuális dosszié módszer eltérés miatt nem "
         "használható..."},
        {"no osszes.vts", [this] { QFile::rename(vts, vts + ".el"); }, "A dossziéban nincs meg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        c.prepare();
        dialogs.clear();
        frmTreeOrig->btnFeldolgozasClick();
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.last().text.startsWith(QString::fromUtf8(c.text)))
            << dialogs.last().text.toStdString();
        // Only the last case needs this. In the others there is no .el file, so the rename fails
        // and changes nothing.
        QFile::rename(vts + ".el", vts);
        EXPECT_EQ(readFile(vts), before);
        frmMain->ShowWorkArea();
        // Puts back what the cases changed, so that the next one starts from a dossier that could
        // be posted.
        CurrentClientId = "AB";
        OpenedMethodCode = "05";
    }
}

TEST_F(Posting, NoLeavesTheWorkbookAndYesWritesEveryRowsTotal)
{
    const QByteArray before = readFile(vts);
    dialogs.answerButton(QMessageBox::No);
    frmTreeOrig->btnFeldolgozasClick();
    EXPECT_EQ(dialogs.last().title, "Figyelem");
    EXPECT_TRUE(dialogs.last().text.startsWith("aktuális dosszié\r\n~~~~~~~~~~\r\n\r\ncég: Alfa Kft."
                                               "\r\n\r\nidőszak: 2026.01 - 2026.12\r\n\r\n" +
                                               QString(79, '-')));
    EXPECT_TRUE(dialogs.last().text.endsWith("\r\n\r\nIndulhat a feldolgozás ?"));
    EXPECT_EQ(readFile(vts), before);
    EXPECT_EQ(frmTreeOrig->windowTitle(), "Főlap vezérlők müveletei | Alfa Kft. (2027-01-15T10:00:00)");

    // In forints: 311 debit 1499 + 5, 3112 debit 2e9; 384 is not marked; 911 credit 1499 + 2;
    // 454 credit 2e9; the 0001 and 611 sides add nothing.
    frmTreeOrig->chkEzres->setChecked(false);
    dialogs.answerButton(QMessageBox::Yes);
    frmTreeOrig->btnFeldolgozasClick();
    EXPECT_EQ(dialogs.last().text, "A főlap vezérlő feldolgozása sikeresen befejezödött...");
    // 311 gives 1504 and 3112 gives 2000000000. The second amount counts once, although 3112 also
    // begins with 311.
    EXPECT_EQ(cell(1, 10), 2000001504.0 + 0);
    EXPECT_EQ(cell(1, 11), 0.0);
    EXPECT_EQ(cell(1, 12), 2000001504.0);   // recalculated
    // The 1.5 becomes 2 before it is added. Rounding the raw sum 1500.5 to the even neighbour
    // would give 1500 instead.
    EXPECT_EQ(cell(2, 5), 1501.0);
    EXPECT_EQ(cell(2, 6), 2000000000.0);

    // In thousands, halves to the even neighbour.
    frmTreeOrig->chkEzres->setChecked(true);
    // This posts over the results of the first run. 2000001.504 becomes 2000002 and 1.501 becomes
    // 2. Rounding each ledger row to thousands first would leave 1 + 0 = 1 in the second sheet.
    dialogs.answerButton(QMessageBox::Yes);
    frmTreeOrig->btnFeldolgozasClick();
    EXPECT_EQ(cell(1, 10), 2000002.0);
    EXPECT_EQ(cell(2, 5), 2.0);
    EXPECT_EQ(cell(2, 6), 2000000.0);
    EXPECT_EQ(CurrentTemplateFolder, program.file("Data\\Orig\\O") + '/');
    EXPECT_TRUE(frmMain->DossierOpen());
    // isVisibleTo leaves the window's own state out: the counter must stay hidden even if the
    // window were shown.
    EXPECT_FALSE(frmTreeOrig->gSzamlalo2->isVisibleTo(frmTreeOrig));
}

TEST_F(Posting, AFailedPostingLeavesTheWorkbookByteIdentical)
{
    Workbook book = VtsFile::read(vts);
    book.setSheetCount(1);   // the tree names a second sheet
    VtsFile::write(book, vts);
    // Taken after the sheet was removed, so this is the state the failed posting has to keep.
    // Figures written for sheet 1 alone would show up in the comparison.
    const QByteArray before = readFile(vts);
    dialogs.answerButton(QMessageBox::Yes);
    frmTreeOrig->btnFeldolgozasClick();
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_TRUE(dialogs.last().text.startsWith(
        "A főlap vezérlő feldolgozása nem sikerült, az \"osszes.vts\" munkafüzet nem változott..."));
    EXPECT_EQ(readFile(vts), before);
}

TEST_F(Posting, AWorkbookThatCannotBeWrittenIsReportedInHungarianWithTheSystemsWordsInTheDetails)
{
    const QByteArray before = readFile(vts);
    // Root may write anywhere: an immutable workbook or dossier folder, or a folder in the
    // workbook's place, is what stops the posting here.
    const struct {
        const char* name;
        QString locked;   // made immutable for the posting
        bool folderInPlace;
        QString raw;      // the system's or Qt's words, expected in the details
    } cases[] = {
        {"read-only workbook", vts, false, "Operation not permitted"},
        {"read-only dossier folder", dossier, false, "not permitted"},
        {"a folder in the workbook's place", QString(), true, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.folderInPlace) {
            QFile::rename(vts, vts + ".el");
            QDir().mkpath(vts);
        }
        // Holds the lock for one round. As an optional it can be lifted right after the posting,
        // before the dossier is put back in order.
        std::optional<Immutable> lock;
        if (!lockIfGiven(lock, c.locked))
            continue;
        dialogs.clear();
        // With a folder in the workbook's place no answer is queued: the failure has to be
        // reported without asking first.
        if (!c.folderInPlace)
            dialogs.answerButton(QMessageBox::Yes);
        frmTreeOrig->btnFeldolgozasClick();
        lock.reset();
        ASSERT_FALSE(dialogs.shown().isEmpty());
        expectSystemFailureBox(dialogs.last(), c.raw, {dossier});
        EXPECT_FALSE(dialogs.messages().contains("A főlap vezérlő feldolgozása sikeresen befejezödött..."));
        if (c.folderInPlace) {
            // rmdir removes only an empty folder. If the posting had left something in it, the
            // workbook could not return to its place and the comparison below would fail.
            QDir().rmdir(vts);
            QFile::rename(vts + ".el", vts);
        }
        EXPECT_EQ(readFile(vts), before);
    }
}

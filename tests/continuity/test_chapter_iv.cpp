// The chapter IV tables of the financial methods written as Excel workbooks into a folder
// the user picks.
#include "ExcelOutputFixture.h"

using namespace excel_outputs;

namespace {

const QString kQuestion =
    "A IV.-es fejezet tábláinak kihelyezése Excel formátumba funkció végrehajtása elött, le "
    "kell zárnom az aktuális dossziét.\r\n\r\nA dosszié mentése automatikusan "
    "megtörténik.\r\n\r\nIndulhat a folyamat ?";
const QString kDone = "A IV.-es fejezet tábláinak kihelyezése Excel formátumba sikeresen elkészült...";
// The markers are searched as substrings. The leading tilde keeps ~DATUM~ from matching inside
// ~FORDDATUM~, so a leftover is reported under its own name only.
const QStringList kMarkers = {"~FORDULONAP~", "~FORDDATUM~", "~DATUM~", "~UGYFELNEV~", "~KESZITETTE~"};

// Fixture for the chapter IV command: it prepares a dossier of a financial method and inspects the
// workbooks written to target.
struct ChapterIv : ExcelOutputWindow
{
    TempDir target;
    // A dossier of a financial method whose own IV.vts differs from the template.
    QString financialDossier(const QString& code)
    {
        // The folder name ends in the method code, and the tests expect an output folder of the
        // same name under target.
        const QString dir = program.file("Data\\Save\\AB_2026.01_2026.12_" + code);
        QDir().mkpath(dir);
        // Code "03" takes its templates from P, any other value from T; the tests pass only "03"
        // and "04".
        const QString letter = code == "03" ? "P" : "T";
        // QFile::copy does not replace an existing file, so a repeated call for the same code
        // would keep the earlier IV.vts.
        QFile::copy(program.file("Data\\Orig\\" + letter + "\\IV.vts"), dir + "/IV.vts");
        // Sheet 1, row 7, column 3 gets 12345. The first test reads it back as C7 of IV.xlsx,
        // which shows that the dossier's copy was used and not the template.
        setNumbers(dir + "/IV.vts", {{1, 7, 3, 12345}});
        CurrentDossierFolder = dir;
        return dir;
    }
    // Every text cell of every sheet of a written workbook, for the markers left in it.
    static QStringList markersLeft(const QString& file)
    {
        // Entries look like "2:~DATUM~", so a failed comparison with the empty list names the
        // sheet and the marker.
        QStringList left;
        const Workbook book = ExcelFiles::readXlsx(file);
        for (int s = 1; s <= book.sheetCount(); ++s)
            for (const auto& [key, cell] : book.sheet(s).cells)
                for (const QString& m : kMarkers)
                    if (cell.value.text.contains(m))
                        left << QString("%1:%2").arg(s).arg(m);
        return left;
    }
};

struct IvCase
{
    const char* methodValue;   // what CurrentMethod holds when the command starts
    // The code CurrentMethod must hold after the command; it also selects the dossier folder.
    const char* code;
    QStringList files;
};

TEST_F(ChapterIv, EachMethodWritesItsSetWithTheMarkersFilledOnEverySheet)
{
    // The first case starts from the method's name and must end with its code; the second starts
    // from the code, which must stay as it is.
    const QList<IvCase> cases = {
        {"Pénzügyi vállalkozás", "03", {"IV", "IV.1.pui", "IV.2.pui", "IV.4", "IV.5"}},
        {"04", "04", {"IV", "IV.1.08", "IV.2", "IV.4", "IV.5", "IV.6"}},
    };
    CurrentUserKind = "1";
    for (const IvCase& c : cases) {
        SCOPED_TRACE(c.code);
        financialDossier(c.code);
        CurrentMethod = QString::fromUtf8(c.methodValue);
        dialogs.clear();
        // The answer is queued before the click because the folder dialog is answered while the
        // click handler runs.
        dialogs.answerText(target.path());
        frmMain->ToolButton25Click();

        EXPECT_EQ(CurrentMethod, c.code);
        // No dossier is open in this test, so the closing question is not asked: the folder dialog
        // and the final message are the two. The assertion also guards the index below.
        ASSERT_EQ(dialogs.shown().size(), 2);
        EXPECT_EQ(dialogs.shown()[0].kind, "folder");
        EXPECT_EQ(dialogs.last().title, "Információ");
        EXPECT_EQ(dialogs.last().text, kDone);
        const QDir out(target.file(QString("AB_2026.01_2026.12_") + c.code));
        QStringList expected;
        for (const QString& f : c.files)
            expected << f + ".xlsx";
        QStringList written = out.entryList(QDir::Files);
        written.sort();
        expected.sort();
        // Both lists are sorted, so the order in the case table is free, while a missing or an
        // extra file fails.
        EXPECT_EQ(written, expected);
        for (const QString& f : expected) {
            SCOPED_TRACE(f.toStdString());
            const QString file = out.filePath(f);
            EXPECT_EQ(markersLeft(file), QStringList());
            // openpyxl reads the file independently of the program's own reader.
            const OpenpyxlBook book = readWithOpenpyxl(file);
            ASSERT_GE(book.titles.size(), 2);
            EXPECT_EQ(book.active, book.titles.first());
            // The second sheet carries the signer and the date in its body.
            EXPECT_EQ(book.value(2, "A6").toString(),
                      "Készítette: Szabó Ödön (közreműködő), 2027.03.15");
            EXPECT_EQ(book.value(1, "A4").toString(),
                      "Adatok eFt-ban. Készült: 2026.12.31 fordulónapra.");
            EXPECT_FALSE(ExcelFiles::readXlsx(file).protection);
        }
        // The dossier's own workbook, where it has one; the template for the rest.
        EXPECT_EQ(readWithOpenpyxl(out.filePath("IV.xlsx")).value(1, "C7").toDouble(), 12345);
    }
}

TEST_F(ChapterIv, OpenDossierIsClosedFirstAndASecondRunOverwritesTheSet)
{
    // The tree is opened first, so there is a dossier to close; financialDossier then makes the 03
    // folder the current one, whose name the output folder takes.
    openTree();
    financialDossier("03");
    CurrentMethod = "03";
    dialogs.answerButton(QMessageBox::Yes);
    dialogs.answerText(target.path());
    frmMain->ToolButton25Click();
    ASSERT_GE(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].text, kQuestion);
    EXPECT_EQ(dialogs.shown()[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_FALSE(frmMain->DossierOpen());
    EXPECT_EQ(dialogs.last().text, kDone);
    // A1 holds the client name, which lets the second run be told from the first.
    const QString iv = target.file("AB_2026.01_2026.12_03/IV.xlsx");
    EXPECT_EQ(readWithOpenpyxl(iv).value(1, "A1").toString(), "Ügyfél neve: Alfa Kft.");

    // The same folder again: the set is replaced without a question.
    CurrentClientName = "Béta Zrt.";
    dialogs.clear();
    dialogs.answerText(target.path());
    frmMain->ToolButton25Click();
    // The first run closed the dossier, so only the folder dialog and the final message remain.
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(readWithOpenpyxl(iv).value(1, "A1").toString(), "Ügyfél neve: Béta Zrt.");
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{"AB_2026.01_2026.12_03"});
}

TEST_F(ChapterIv, NoAtTheQuestionOrCancelAtTheFolderWritesNothing)
{
    openTree();
    financialDossier("04");
    CurrentMethod = "Takarékszövetkezet";
    dialogs.answerButton(QMessageBox::No);
    frmMain->ToolButton25Click();
    EXPECT_TRUE(frmMain->DossierOpen());
    dialogs.answerButton(QMessageBox::Yes);
    dialogs.answerText("");
    frmMain->ToolButton25Click();
    // The dossier is closed before the folder is asked for, so cancelling there leaves it closed
    // although nothing was written.
    EXPECT_FALSE(frmMain->DossierOpen());
    EXPECT_TRUE(QDir(target.path()).isEmpty());
}

struct Refusal
{
    const char* role;
    const char* method;
    const char* message;
};

TEST_F(ChapterIv, WorkstationsAndOtherMethodsAreRefused)
{
    // Each case has one reason for refusal: the workstation has the accepted method "03", and the
    // other two have an accepted role.
    const QList<Refusal> cases = {
        {"munkahely", "03",
         "A IV.-es fejezet tábláinak kihelyezése Excel formátumba funkció munkahely üzemmódban "
         "nem használható..."},
        {"főgép", "Kisvállalkozás",
         "A IV.-es fejezet tábláinak kihelyezése Excel formátumba funkció csak Pénzügyi és "
         "Takarékszövetkezeti módszerek esetén alkalmazható..."},
        {"főgép", "Vezérelt összköltséges",
         "A IV.-es fejezet tábláinak kihelyezése Excel formátumba funkció csak Pénzügyi és "
         "Takarékszövetkezeti módszerek esetén alkalmazható..."},
    };
    // Opened once for all cases, since a refusal must leave the dossier open.
    openTree();
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.method);
        InstallationRole = QString::fromUtf8(c.role);
        CurrentMethod = QString::fromUtf8(c.method);
        dialogs.clear();
        frmMain->ToolButton25Click();
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.last().title, "Figyelem");
        EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Warning);
        EXPECT_EQ(dialogs.last().text, QString::fromUtf8(c.message));
        EXPECT_TRUE(frmMain->DossierOpen());
    }
}

// A workbook that neither the dossier nor the templates hold is named before the dossier
// is closed and before any file is written.
TEST_F(ChapterIv, SourceMissingEverywhereIsRefusedBeforeAnyWrite)
{
    openTree();
    financialDossier("03");
    CurrentMethod = "03";
    // financialDossier copies only IV.vts, so removing this template leaves IV.4 in neither place.
    // The assertion proves that it was there before.
    ASSERT_TRUE(QFile::remove(program.file("Data\\Orig\\P\\IV.4.vts")));
    // No answers are queued: the error must come before the question and the folder dialog.
    frmMain->ToolButton25Click();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_TRUE(dialogs.last().text.contains("IV.4.vts")) << dialogs.last().text.toStdString();
    EXPECT_TRUE(frmMain->DossierOpen());
    EXPECT_TRUE(QDir(target.path()).isEmpty());
}

TEST_F(ChapterIv, HiddenButtonAndMenuItemRunTheCommand)
{
    EXPECT_FALSE(frmMain->ToolButton25->isVisible());
    EXPECT_FALSE(frmMain->mnuIVFejezet->isVisible());
    // The workstation role makes the command stop at its refusal, so each of the two triggers
    // leaves exactly one dialog and needs no answer.
    InstallationRole = kRoleWorkstation;
    frmMain->mnuIVFejezet->trigger();
    emit frmMain->ToolButton25->clicked();
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_TRUE(dialogs.last().text.contains("munkahely üzemmódban"));
}

} // namespace

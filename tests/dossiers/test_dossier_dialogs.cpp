// The open and new dossier dialogs against the main window, in a temporary program folder.
#include "DossierFixtures.h"
#include "common/ScriptedDialogs.h"
#include "core/AppPaths.h"
#include "core/DossierRegister.h"
#include "core/InstallSettings.h"
#include "core/uDM.h"
#include "core/uNew.h"
#include "core/uOpen.h"
#include "core/uSave.h"
#include "platform/dbf/DbfTable.h"
#include "platform/sheet/SheetBook.h"
#include "platform/sheet/SheetView.h"
#include "platform/sheet/VtsFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/text/TextControl.h"
#include "platform/shell/DesktopApps.h"
#include "workspace/uMain.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace DossierRegister;

namespace {

// Pairs each method code with its template folder under Data\Orig. The parameter list of
// NewDossierPerMethod repeats the same pairs, so a new method has to be added in both places.
const struct { const char* code; const char* letter; } kMethods[] = {
    {"01", "M"}, {"02", "K"}, {"03", "P"}, {"04", "T"}, {"05", "O"}, {"06", "F"},
};

// Keeps a file from being deleted: read-only folder for an ordinary user, the immutable
// attribute for root. False when the file system offers neither.
bool makeUndeletable(const QString& file)
{
    // Root ignores permission bits, so a read-only folder would not stop it. QProcess::execute
    // gives a negative number when chattr cannot be started, which also counts as false here.
    if (geteuid() == 0)
        return QProcess::execute("chattr", {"+i", file}) == 0;
    // Deleting a file needs write permission on its folder, not on the file, so the folder is what
    // loses it.
    return QFile::setPermissions(QFileInfo(file).absolutePath(),
                                 QFile::ReadOwner | QFile::ExeOwner);
}
// Takes the same branch as makeUndeletable, since each branch lifts only its own kind of lock.
void makeDeletable(const QString& file)
{
    if (geteuid() == 0)
        QProcess::execute("chattr", {"-i", file});
    else
        QFile::setPermissions(QFileInfo(file).absolutePath(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Builds the main window and both dialogs on a temporary program folder and hangs them on the
// program's global pointers. The tests call the form handlers directly, mostly without showing a
// window, and then compare the globals, the register and the files on disk.
struct DossierDialogs : ::testing::Test
{
    // Members are built in this order and destroyed in reverse: the folder is there before the
    // data module and outlives it.
    ProgramFolder program;
    Tdm store;
    ScriptedDialogs dialogs;

    DossierDialogs()
    {
        // The forms reach the register and client tables through this global, so it is set before
        // they are built.
        dm = &store;
        // The dossier values are program-wide: start each test as after start-up.
        ResetDossierState();
        // The installed sample row would otherwise add one to each count the tests expect of
        // registerRowCount.
        clearRegister();
        // The main window comes first because it is the parent of both dialogs.
        frmMain = new TfrmMain;
        frmOpen = new TfrmOpen(frmMain);
        frmNew = new TfrmNew(frmMain);
        // Fixed here because expected window captions spell it out.
        MainTitle = "Kestro26 v1.01";
        // Installed templates are left as they are; only a method without a tree.dbf gets the
        // small fixture tree.
        for (const auto& m : kMethods)
            if (!QFileInfo::exists(program.file(QString("Data\\Orig\\") + m.letter + "\\tree.dbf")))
                makeTemplate(program, m.letter);
    }
    ~DossierDialogs() override
    {
        // The windows go while the store they use is still alive, as members are destroyed after
        // this body. Clearing the globals keeps the next test from meeting pointers to deleted
        // objects.
        delete frmMain;   // owns both dialogs
        frmMain = nullptr;
        frmOpen = nullptr;
        frmNew = nullptr;
        dm = nullptr;
    }

    // Sets the role in both places it is kept, the saved settings and the running program's
    // global. If saving fails, the assertion returns before the global changes, so the two do not
    // drift apart.
    void setRole(const QString& role)
    {
        InstallSettings s = InstallSettings::load();
        s.role = role;
        ASSERT_TRUE(s.save());
        InstallationRole = role;
    }

    // Fills the new dialog as the user would and presses "Rendben".
    void createDossier(const QString& clientId, const QString& from, const QString& methodCode,
                       bool documentsFolder = true)
    {
        // The dialog is not shown here, so the two handlers that fill its lists are called by
        // hand, in the order a real showing would run them.
        frmNew->FormShow();
        frmNew->FormActivate();
        ASSERT_TRUE(frmNew->SelectClient(clientId));
        // Choosing the start month also sets the end month and balance date: "2026.01" leads to
        // "2026.12" and "2026.12.31". The method is chosen separately because FormShow starts from
        // a default.
        frmNew->cbTol->setCurrentText(from);
        ASSERT_TRUE(frmNew->SelectMethod(methodCode));
        frmNew->chkMappa->setChecked(documentsFolder);
        frmNew->btnRendbenClick();
    }

    // Shows the open dialog's lists and selects the register row of a dossier.
    void selectInOpenDialog(const QString& id, const QString& from)
    {
        // Reloads the list, so register rows added since the last call can be found.
        frmOpen->FormShow();
        // Client and start month are enough to name one row, as two dossiers of a client may not
        // overlap in time.
        for (int r = 0; r < frmOpen->grdOpenModel->rowCount(); ++r)
            if (frmOpen->grdOpenModel->fieldText(r, "ID") == id &&
                frmOpen->grdOpenModel->fieldText(r, "TOL") == from) {
                frmOpen->SelectRow(r);
                return;
            }
        // This does not stop the test: the calls after it go on with whatever row is selected.
        ADD_FAILURE() << "no register row " << id.toStdString() << " " << from.toStdString();
    }

    // Joins the stored key into one string, such as "AB|2026.01|2026.12|2026.12.28|03", so that a
    // single comparison covers all five values.
    QString settingsKey()
    {
        const SettingsKey k = ReadSettingsKey();
        return k.id + "|" + k.from + "|" + k.to + "|" + k.balanceDate + "|" + k.methodCode;
    }
};

} // namespace

// One dossier per method, from the templates the program installs.
struct NewDossierPerMethod : DossierDialogs,
                             ::testing::WithParamInterface<std::pair<const char*, const char*>>
{
};

// Runs once per method. Code "05" with letter "O", for example, makes client "C5" and the folder
// C5_2026.01_2026.12_05.
TEST_P(NewDossierPerMethod, FromTheShippedTemplate)
{
    const QString code = GetParam().first;
    const QString letter = GetParam().second;
    const QString tmpl = program.file("Data\\Orig\\" + letter);
    // The installed template, not a test's own: its table of contents and summary workbook.
    ASSERT_FALSE(TreeTableOf(tmpl).isEmpty());
    ASSERT_TRUE(QFileInfo::exists(tmpl + "/osszes.vts"));
    // makeTemplate leaves three .vts files, the "~" one included, so more than five can only be
    // the installed template.
    ASSERT_GT(QDir(tmpl).entryList({"*.vts"}, QDir::Files).size(), 5);

    const QString client = "C" + code.right(1);
    addClient(client, "Ügyfél " + client + " Kft.");
    const bool controlled = code == "05" || code == "06";
    // The answer has to be queued before the dossier is created, because the question comes up
    // inside that call.
    if (controlled)
        dialogs.answerButton(QMessageBox::Ok);
    createDossier(client, "2026.01", code);
    // Only the two controlled methods ask first.
    EXPECT_EQ(dialogs.messages().join('\n').contains("Figyelem! Ezzel a módszerrel"), controlled);

    const QString folder = program.file("Data\\Save\\" + client + "_2026.01_2026.12_" + code);
    // Tables, memo files and workbooks of the template are copied; texts and "~" files not.
    int copiedCount = 0;
    // The expectation is worked out from the template's own file list, so files added to a
    // template later are checked without changing the test.
    for (const QString& f : QDir(tmpl).entryList(QDir::Files)) {
        // Lower-casing the suffix makes "DBF" and "dbf" count alike.
        const QString suffix = QFileInfo(f).suffix().toLower();
        const bool copied = !f.startsWith('~') &&
                            (suffix == "dbf" || suffix == "dbt" || suffix == "vts");
        EXPECT_EQ(QFileInfo::exists(folder + "/" + f), copied) << f.toStdString();
        copiedCount += copied;
    }
    // The loop above looks only at names the template has; comparing the totals also catches a
    // file that the template does not have.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), copiedCount);
    EXPECT_EQ(CurrentDossierFolder, folder);
    EXPECT_TRUE(HasRow(client, "2026.01", "2026.12", code));
    EXPECT_EQ(registerRowCount(), 1);
    // The balance date is the last day of the end month, proposed by the dialog and not changed
    // here.
    EXPECT_EQ(settingsKey(), client + "|2026.01|2026.12|2026.12.31|" + code);
    EXPECT_EQ(CurrentClientId, client);
    // After creation this global holds the method's code. Opening a dossier puts the method's name
    // there instead, as the open test expects.
    EXPECT_EQ(CurrentMethod, code);
    EXPECT_EQ(OpenedMethodCode, code);
    // Here the text carries the code and a dot before the name; after an open it is the name
    // alone.
    EXPECT_EQ(OpenedClientText, client + ". Ügyfél " + client + " Kft.");
    EXPECT_EQ(CurrentClientName, "Ügyfél " + client + " Kft.");
    EXPECT_EQ(CurrentBalanceDate, "2026.12.31");
    EXPECT_EQ(LoadedNodeType, "0");
    EXPECT_TRUE(frmMain->DossierOpen());
    EXPECT_EQ(frmMain->windowTitle(),
              MainCaptionOpen(OpenedClientText, "2026.01", "2026.12", code));
    // The tree is the new dossier's, with its first node focused.
    ASSERT_GT(frmMain->vstTree->topLevelItemCount(), 0);
    EXPECT_EQ(frmMain->vstTree->currentItem(), frmMain->vstTree->topLevelItem(0));
    // A freshly opened table stands on its first record, which is compared with the first node on
    // screen.
    DbfTable tree;
    tree.setTableName(folder + "/tree.dbf");
    tree.open();
    EXPECT_EQ(NodeRecord(frmMain->vstTree->topLevelItem(0))->ID,
              tree.fieldByName("ID").asString());
    tree.close();
    // The first node, a chapter, was opened: the document panel stays closed and the
    // chapter is the node the panes belong to.
    EXPECT_EQ(NodeRecord(frmMain->vstTree->topLevelItem(0))->TYPE, "0");
    // The main window is never shown in this test, so isVisible would be false for everything in
    // it; isVisibleTo asks whether the panel would show if the window did.
    EXPECT_FALSE(frmMain->pnlWork->isVisibleTo(frmMain));
    EXPECT_EQ(LoadedNodeId, NodeRecord(frmMain->vstTree->topLevelItem(0))->ID);
    // The dossier's first text then comes from the method's template, filled with the new
    // dossier's client and balance-sheet date.
    QTreeWidgetItem* text = frmMain->FindNode("10200");
    // The node number must exist in all six installed templates, since every parameter passes
    // through here.
    ASSERT_NE(text, nullptr);
    frmMain->FocusNode(text);
    frmMain->vstTreeClick();
    EXPECT_EQ(LoadedNodeId, "10200");
    EXPECT_TRUE(frmMain->pnlWork->isVisibleTo(frmMain));
    const QString shown = frmMain->pnlWord->document()->toPlainText();
    EXPECT_TRUE(shown.contains("Ügyfél " + client + " Kft."));
    EXPECT_TRUE(shown.contains("2026.12.31"));
    // A marker still in the text would mean that the template was shown without being filled in.
    EXPECT_FALSE(shown.contains("~Ugyfel_Nev~"));
    // The documents folder and the notice that names it.
    EXPECT_TRUE(QFileInfo(CurrentDocumentsFolder).isDir());
    // The folder is worked out again from the four values, so creation and the shared naming
    // function have to agree.
    EXPECT_EQ(CurrentDocumentsFolder,
              DocumentsFolderFor(client, "Ügyfél " + client + " Kft.", "2026.01", "2026.12"));
    EXPECT_TRUE(dialogs.messages().last().contains(QDir::toNativeSeparators(CurrentDocumentsFolder)));
}

// The template letter becomes the test's name, so a failure names the method folder at once.
INSTANTIATE_TEST_SUITE_P(SixMethods, NewDossierPerMethod,
                         ::testing::Values(std::pair{"01", "M"}, std::pair{"02", "K"},
                                           std::pair{"03", "P"}, std::pair{"04", "T"},
                                           std::pair{"05", "O"}, std::pair{"06", "F"}),
                         [](const auto& info) { return std::string(info.param.second); });

// Follows how the dialog's fields depend on each other: the start month sets the list of end
// months, and the end month sets the range of the balance date.
TEST_F(DossierDialogs, NewDialogPeriodsAndMethodChoice)
{
    addClient("AB", "Alfa Kft.");
    frmNew->FormShow();
    frmNew->FormActivate();
    // The sample client is not offered; the list hides the code behind blanks.
    ASSERT_EQ(frmNew->cbUgyfel->count(), 1);
    EXPECT_TRUE(frmNew->cbUgyfel->itemText(0).startsWith("AB. Alfa Kft.   "));
    EXPECT_EQ(EntryCode(frmNew->cbUgyfel->itemText(0)), "AB");
    EXPECT_EQ(EntryCode(frmNew->cbModszer->currentText()), "02");
    // Twenty-four consecutive months ending with 2027.12 start at 2026.01, which makes two full
    // years.
    ASSERT_EQ(frmNew->cbTol->count(), 24);
    EXPECT_EQ(frmNew->cbTol->itemText(23), "2027.12");
    EXPECT_EQ(frmNew->cbIg->currentText(), "2026.12");
    EXPECT_EQ(frmNew->dtFordulonap->date(), QDate(2026, 12, 31));

    // The end list holds twelve months counted from the start, 2027.12 to 2028.11, and the last is
    // preselected. A start in December therefore reaches into the next year.
    frmNew->cbTol->setCurrentText("2027.12");
    EXPECT_EQ(frmNew->cbIg->itemText(0), "2027.12");
    EXPECT_EQ(frmNew->cbIg->itemText(frmNew->cbIg->count() - 1), "2028.11");
    EXPECT_EQ(frmNew->cbIg->currentText(), "2028.11");
    EXPECT_EQ(frmNew->dtFordulonap->date(), QDate(2028, 11, 30));

    // February 2028 falls in a leap year, so the range and the proposed day must end at 29, not
    // 28.
    frmNew->cbIg->setCurrentText("2028.02");
    EXPECT_EQ(frmNew->dtFordulonap->date(), QDate(2028, 2, 29));
    EXPECT_EQ(frmNew->dtFordulonap->minimumDate(), QDate(2028, 2, 1));
    EXPECT_EQ(frmNew->dtFordulonap->maximumDate(), QDate(2028, 2, 29));
    // The check is on the month alone: whichever day the editor settles on, the balance date may
    // not leave the end month.
    frmNew->dtFordulonap->setDate(QDate(2028, 3, 15));   // outside the end month
    EXPECT_EQ(frmNew->dtFordulonap->date().month(), 2);

    // Picking the first method gives the second.
    frmNew->cbModszer->setCurrentIndex(0);
    // Setting the index from code does not send the signal of a user's choice, so the handler is
    // called directly.
    frmNew->cbModszerSelect();
    EXPECT_EQ(frmNew->cbModszer->currentIndex(), 1);
}

// The installed client table offers nothing here, because the dialog leaves the sample client out.
// The list stays empty, and the user gets one warning and a disabled "Rendben".
TEST_F(DossierDialogs, NewDialogWithoutClientsOnlyWarns)
{
    frmNew->FormShow();
    frmNew->FormActivate();
    EXPECT_EQ(dialogs.messages(), QStringList{"A partnertörzs még nincs feltöltve..."});
    EXPECT_FALSE(frmNew->btnRendben->isEnabled());
}

// The clash depends on client and period alone. The existing row has another method and lies in
// the bin, and it still blocks the new dossier.
TEST_F(DossierDialogs, PeriodClashIncludingTheRecycleBinIsRefusedAndChangesNothing)
{
    addClient("AB", "Alfa Kft.");
    addRegisterRow("AB", "2026.01", "2026.12", "01", "L");
    const QString before = settingsKey();
    const QString title = frmMain->windowTitle();
    // Starting in 2026.07 gives 2026.07 to 2027.06, which shares the months 2026.07 to 2026.12
    // with the existing row.
    createDossier("AB", "2026.07", "02");
    ASSERT_EQ(dialogs.shown().size(), 1);
    // The title begins with a blank, unlike the "Hiba" of the other refusals; the comparison is
    // exact.
    EXPECT_EQ(dialogs.last().title, " Hiba");
    EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Error);
    EXPECT_TRUE(dialogs.last().text.startsWith("A megadott időszakra (vagy az időszak egy részére)"));
    EXPECT_EQ(registerRowCount(), 1);
    EXPECT_EQ(settingsKey(), before);
    EXPECT_EQ(frmMain->windowTitle(), title);
    EXPECT_FALSE(QFileInfo::exists(program.file("Data\\Save\\AB_2026.07_2027.06_02")));

    // The next year is free.
    dialogs.clear();
    // 2027.01 follows directly after 2026.12 without sharing a month, so neighbouring periods are
    // accepted.
    createDossier("AB", "2027.01", "02");
    EXPECT_TRUE(HasRow("AB", "2027.01", "2027.12", "02"));
    EXPECT_EQ(registerRowCount(), 2);
}

// The check for the template comes before every write, so a refusal has nothing to undo: no
// register row, no settings key, no dossier folder and no documents folder.
TEST_F(DossierDialogs, MissingTemplateIsRefusedBeforeAnythingIsWritten)
{
    addClient("AB", "Alfa Kft.");
    // Only the table goes; the rest of the template folder stays. It has to be removed after the
    // fixture is set up, which would otherwise put a new one there.
    QFile::remove(program.file("Data\\Orig\\K\\tree.dbf"));
    const QString before = settingsKey();
    createDossier("AB", "2026.01", "02");
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_TRUE(dialogs.last().text.contains("tree.dbf"));
    EXPECT_EQ(registerRowCount(), 0);
    EXPECT_EQ(settingsKey(), before);
    EXPECT_FALSE(QFileInfo::exists(program.file("Data\\Save\\AB_2026.01_2026.12_02")));
    EXPECT_FALSE(QFileInfo::exists(program.documents() + "/Kestro26 dokumentumok/AB. Alfa Kft. - (2026.01-2026.12)"));
    EXPECT_FALSE(frmMain->DossierOpen());
}

// Creation finds a folder that already has the name it needs. It must add the missing row and
// leave the files alone, because copying the template over them would destroy the user's work.
TEST_F(DossierDialogs, FolderWithoutRegisterRowIsKeptAndRegistered)
{
    addClient("AB", "Alfa Kft.");
    // A dossier whose register row was lost: its own tree and a worked-on workbook.
    const QString folder = makeDossierFolder(program, "AB", "2026.01", "2026.12", "02",
                                             {{"00100", 1, "0", "X.", "Saját fejezet"},
                                              {"00110", 2, "5", "X/1.", "Saját munkalap", "I_B.vts"}});
    // These bytes are no workbook. They serve only to be compared, and nothing loads them because
    // the first node is a chapter.
    QFile wb(folder + "/I_B.vts");
    ASSERT_TRUE(wb.open(QIODevice::WriteOnly));
    wb.write("the auditor's work");
    wb.close();
    createDossier("AB", "2026.01", "02");
    EXPECT_TRUE(HasRow("AB", "2026.01", "2026.12", "02"));
    QFile again(folder + "/I_B.vts");
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), "the auditor's work");
    // The text and the id 00100 below exist only in this folder's own tree, so they prove that the
    // template's tree did not replace it.
    EXPECT_EQ(treeValue(folder, "00110", "TEXT"), "Saját munkalap");
    EXPECT_TRUE(QFileInfo::exists(folder + "/kapcsol.dbf"));
    EXPECT_TRUE(dialogs.messages().join("\n").contains("már létezett"));
    EXPECT_EQ(NodeRecord(frmMain->vstTree->topLevelItem(0))->ID, "00100");
}

// The name has a slash and a colon and is longer than the 30 characters addClient puts in the
// short name field. Creation and opening must still arrive at the same folder.
TEST_F(DossierDialogs, ClientNameWithSlashGivesOneDocumentsFolderAtCreationAndOpening)
{
    addClient("AB", "Alfa/Béta: Kereskedelmi és Szolgáltató Korlátolt Felelősségű Társaság");
    createDossier("AB", "2026.01", "02");
    const QString created = CurrentDocumentsFolder;
    EXPECT_TRUE(QFileInfo(created).isDir());
    // If the slash reached the path unchanged, the folder would lie one level deeper and its
    // parent would not be the documents root.
    EXPECT_EQ(QFileInfo(created).absolutePath(), program.documents() + "/Kestro26 dokumentumok");
    EXPECT_FALSE(QFileInfo(created).fileName().contains('/'));

    dialogs.clear();
    selectInOpenDialog("AB", "2026.01");
    frmOpen->btnRendbenClick();
    EXPECT_EQ(CurrentDocumentsFolder, created);
    EXPECT_EQ(frmMain->dlgCsatolasok, created);
    // A second spelling of the name at opening would show up here as a third folder.
    EXPECT_EQ(QDir(program.documents() + "/Kestro26 dokumentumok").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1 + 1)
        << "the sample dossier's folder and this one";
}

// The new dialog's entry is "<code>. <name>": the documents folder takes the name with the
// whole code off, a one-letter code too, and opening the dossier later finds it.
TEST_F(DossierDialogs, DocumentsFolderKeepsTheWholeNameForOneAndTwoLetterCodes)
{
    // The names are chosen to mislead a careless cut: "KOVÁCS" begins with its own code "KO", and
    // "Dr. Alfa" has a dot and a blank of its own after the one that ends the code "D".
    const struct { const char* id; const char* name; const char* folder; } cases[] = {
        {"K", "Kovács és Társa Bt.", "K. Kovács és Társa Bt. - (2026.01-2026.12)"},
        {"KO", "KOVÁCS Kft.", "KO. KOVÁCS Kft. - (2026.01-2026.12)"},
        {"D", "Dr. Alfa Bt.", "D. Dr. Alfa Bt. - (2026.01-2026.12)"},
    };
    // All cases share one program folder; the clients differ, so the equal periods do not clash.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        addClient(c.id, c.name);
        createDossier(c.id, "2026.01", "02");
        const QString expected = program.documents() + "/Kestro26 dokumentumok/" + QString::fromUtf8(c.folder);
        EXPECT_EQ(CurrentDocumentsFolder, expected);
        EXPECT_TRUE(QFileInfo(expected).isDir());

        // Opening works the folder out again from the stored client, so it must not depend on how
        // the new dialog's entry was cut.
        selectInOpenDialog(c.id, "2026.01");
        frmOpen->btnRendbenClick();
        EXPECT_EQ(CurrentDocumentsFolder, expected);
    }
}

// Walks through everything a successful open changes: the settings key, the globals, the window
// caption, the tree, the tables left open and the dated copy of the summary workbook.
TEST_F(DossierDialogs, OpenMakesTheDossierCurrentAndKeepsASummaryCopy)
{
    addClient("AB", "Alfa Kft.");
    addRegisterRow("AB", "2026.01", "2026.12", "03", "N", "5");
    const QString folder = makeDossierFolder(program, "AB", "2026.01", "2026.12", "03");
    selectInOpenDialog("AB", "2026.01");
    EXPECT_TRUE(frmOpen->btnRendben->isEnabled());
    // Deleting is for rows in the bin; this row has location "N".
    EXPECT_FALSE(frmOpen->btnDosszieTorles->isEnabled());
    EXPECT_EQ(frmOpen->DBText1->text(), "2026.01.05 10:00:00");
    EXPECT_EQ(frmOpen->dblkcbbSTATUS->currentData().toString(), "5");
    frmOpen->btnRendbenClick();

    // The balance date is the 28th that addRegisterRow stored, not the month's last day, so it was
    // read from the register and not worked out again.
    EXPECT_EQ(settingsKey(), "AB|2026.01|2026.12|2026.12.28|03");
    EXPECT_EQ(CurrentDossierFolder, folder);
    EXPECT_EQ(CurrentClientId, "AB");
    EXPECT_EQ(CurrentClientName, "Alfa Kft.");
    // Opening stores the method's name here, while the code "03" goes into OpenedMethodCode.
    EXPECT_EQ(CurrentMethod, "Pénzügyi vállalkozás");
    EXPECT_EQ(CurrentBalanceDate, "2026.12.28");
    EXPECT_EQ(OpenedClientText, "Alfa Kft.");
    EXPECT_EQ(OpenedMethodCode, "03");
    EXPECT_TRUE(MiscFolder.endsWith("/Data/Misc/"));
    EXPECT_EQ(frmMain->windowTitle(),
              "Kestro26 v1.01 - [ AB. Alfa Kft. ( 2026.01 - 2026.12 ) - Pénzügyi vállalkozás ]");
    EXPECT_TRUE(frmMain->DossierOpen());
    EXPECT_TRUE(frmMain->btnFullTree->isEnabled());
    EXPECT_EQ(NodeRecord(frmMain->vstTree->topLevelItem(0))->ID, "00010");
    // The register is closed once the dossier is open; the client table stays open.
    EXPECT_FALSE(store.tblSave->active());
    EXPECT_TRUE(store.tblCeg->active());
    EXPECT_TRUE(QFileInfo(CurrentDocumentsFolder).isDir());
    // The underscore in the pattern leaves out Osszes.vts itself, so only dated copies count.
    const QStringList copies = QDir(folder).entryList({"Osszes_*.vts"});
    ASSERT_EQ(copies.size(), 1);
    // The name holds date and time down to the second, for example
    // Osszes_2026_01_05_-_10_00_00.vts.
    EXPECT_TRUE(QRegularExpression("^Osszes_\\d{4}_\\d\\d_\\d\\d_-_\\d\\d_\\d\\d_\\d\\d\\.vts$")
                    .match(copies[0]).hasMatch());
    ASSERT_FALSE(dialogs.shown().isEmpty());
    EXPECT_EQ(dialogs.last().kind, "notice");
    EXPECT_EQ(dialogs.last().text,
              "A megadott könyvvizsgálati dokumentáció dosszié betöltése sikeresen befejezödött...");
}

// With AB open, two broken dossiers are tried: CD has a folder without tree.dbf, EF has no folder.
// Both must fail before the first global or setting changes, so that AB stays fully usable.
TEST_F(DossierDialogs, OpenRefusesAMissingFolderOrTreeBeforeChangingAnything)
{
    addClient("AB", "Alfa Kft.");
    addClient("CD", "Cédé Kft.");
    addRegisterRow("AB", "2026.01", "2026.12", "02");
    addRegisterRow("CD", "2026.01", "2026.12", "02");
    makeDossierFolder(program, "AB", "2026.01", "2026.12", "02");
    const QString cd = makeDossierFolder(program, "CD", "2026.01", "2026.12", "02");
    QFile::remove(cd + "/tree.dbf");
    selectInOpenDialog("AB", "2026.01");
    frmOpen->btnRendbenClick();
    // The values to compare with are taken after AB is open; a refused open has to leave exactly
    // these.
    const QString before = settingsKey();
    const QString title = frmMain->windowTitle();
    const QString folder = CurrentDossierFolder;

    for (const char* id : {"CD", "EF"}) {
        SCOPED_TRACE(id);
        if (QString(id) == "EF")
            addRegisterRow("EF", "2026.01", "2026.12", "02");   // no folder at all
        dialogs.clear();
        selectInOpenDialog(id, "2026.01");
        frmOpen->btnRendbenClick();
        // One message and no more: the refusal must not be followed by the notice of success.
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.last().title, "Hiba");
        EXPECT_EQ(settingsKey(), before);
        EXPECT_EQ(CurrentDossierFolder, folder);
        EXPECT_EQ(CurrentClientId, "AB");
        EXPECT_EQ(frmMain->windowTitle(), title);
        EXPECT_TRUE(frmMain->DossierOpen());
    }
}

// Moves one dossier into the bin, back out, and in again for good. The buttons follow the location
// chosen on the form at once; the register changes only when the row is posted.
TEST_F(DossierDialogs, RecycleBinAndBackThenDelete)
{
    addClient("AB", "Alfa Kft.");
    addRegisterRow("AB", "2026.01", "2026.12", "02");
    const QString folder = makeDossierFolder(program, "AB", "2026.01", "2026.12", "02");
    // A file in a subfolder makes sure that the delete goes below the top level.
    QDir().mkpath(folder + "/csatolt");
    QFile sub(folder + "/csatolt/level.pdf");
    ASSERT_TRUE(sub.open(QIODevice::WriteOnly));
    sub.close();

    selectInOpenDialog("AB", "2026.01");
    ASSERT_TRUE(frmOpen->rgDosszieHelye->isEnabled());
    // click acts as the user would and sends the button's signals.
    frmOpen->rgDosszieHelyeBin->click();
    EXPECT_TRUE(frmOpen->btnDosszieTorles->isEnabled());
    EXPECT_FALSE(frmOpen->btnRendben->isEnabled());
    // Until this post the register still holds "N"; AllRows shows what is stored.
    frmOpen->dbnvgr1Post->click();
    EXPECT_EQ(AllRows()[0].location, "L");
    // A double click follows the disabled open button.
    frmOpen->grdOpenDblClick();
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_FALSE(frmMain->DossierOpen());
    // A bin row is drawn blue on white unless selected.
    const RegisterCellColours c = RegisterCellColoursFor("L", "", false, false);
    EXPECT_TRUE(c.set);
    // The arguments are location, status, whether it is the first column, and whether the row is
    // selected. A selected bin row gets no colours of its own, so the grid's selection colours
    // stay visible.
    EXPECT_EQ(c.text, QColor(Qt::blue));
    EXPECT_EQ(c.background, QColor(Qt::white));
    EXPECT_FALSE(RegisterCellColoursFor("L", "", false, true).set);

    // Back among the saved ones.
    frmOpen->rgDosszieHelyeSaved->click();
    frmOpen->dbnvgr1Post->click();
    EXPECT_EQ(AllRows()[0].location, "N");
    EXPECT_TRUE(frmOpen->btnRendben->isEnabled());
    EXPECT_FALSE(frmOpen->btnDosszieTorles->isEnabled());

    // Into the bin again and deleted: the whole folder and the row go.
    frmOpen->rgDosszieHelyeBin->click();
    // The answer "No" must leave both folder and row in place. The move into the bin has not been
    // posted at this point, yet the delete button already works on it.
    dialogs.answerButton(QMessageBox::No);
    frmOpen->btnDosszieTorlesClick();
    EXPECT_TRUE(QFileInfo::exists(folder));
    EXPECT_EQ(registerRowCount(), 1);
    dialogs.answerButton(QMessageBox::Yes);
    frmOpen->btnDosszieTorlesClick();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(registerRowCount(), 0);
    EXPECT_EQ(dialogs.last().kind, "notice");
    EXPECT_EQ(dialogs.last().text, "A dosszié törlése sikeresen befejezödött...");
}

// The row may go only after the folder has. If the row went first, the remaining files would
// belong to a dossier that no list shows.
TEST_F(DossierDialogs, DeleteThatCannotRemoveTheFolderKeepsTheRowAndSaysSo)
{
    addClient("AB", "Alfa Kft.");
    addRegisterRow("AB", "2026.01", "2026.12", "02", "L");
    const QString folder = makeDossierFolder(program, "AB", "2026.01", "2026.12", "02");
    QDir().mkpath(folder + "/csatolt");
    const QString stuck = folder + "/csatolt/level.pdf";
    QFile f(stuck);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Without a real obstacle the delete would succeed and the test would prove nothing, so it is
    // skipped.
    if (!makeUndeletable(stuck))
        GTEST_SKIP() << "this file system cannot keep a file from being deleted";

    selectInOpenDialog("AB", "2026.01");
    EXPECT_TRUE(frmOpen->btnDosszieTorles->isEnabled());
    dialogs.answerButton(QMessageBox::Yes);
    frmOpen->btnDosszieTorlesClick();
    // The lock is lifted before the results are checked, because the temporary program folder
    // could not be cleaned up with the file still locked.
    makeDeletable(stuck);
    EXPECT_EQ(registerRowCount(), 1);
    EXPECT_TRUE(QFileInfo::exists(stuck));
    EXPECT_EQ(dialogs.last().title, "Hiba");
    // The message names the folder the way the user sees paths, so that the leftover files can be
    // found.
    EXPECT_TRUE(dialogs.last().text.contains(QDir::toNativeSeparators(folder)));
    // Once the file is free the same delete finishes the work.
    dialogs.answerButton(QMessageBox::Yes);
    // The row is still selected and still in the bin, so the second try needs no new selection.
    frmOpen->btnDosszieTorlesClick();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(registerRowCount(), 0);
}

// Three rows cover the cases: the sample dossier "00", an ordinary one, and one in the bin. Which
// controls work depends on the selected row and on which dossier is current.
TEST_F(DossierDialogs, RecycleBinBoxFiltersAndProtectedRows)
{
    addClient("AB", "Alfa Kft.");
    addRegisterRow("00", "2026.01", "2026.12", "02");
    addRegisterRow("AB", "2026.01", "2026.12", "02");
    addRegisterRow("AB", "2027.01", "2027.12", "02", "L");
    makeDossierFolder(program, "AB", "2026.01", "2026.12", "02");
    frmOpen->FormShow();
    EXPECT_EQ(store.tblSave->filter(), kFilterListedAndBin);
    // With the bin included all three rows are listed; without it the "L" row drops out and two
    // remain.
    EXPECT_EQ(frmOpen->grdOpenModel->rowCount(), 3);
    frmOpen->chkLomtar->setChecked(false);
    frmOpen->chkLomtarClick();
    EXPECT_EQ(store.tblSave->filter(), kFilterListed);
    EXPECT_EQ(frmOpen->grdOpenModel->rowCount(), 2);
    EXPECT_FALSE(frmOpen->rgDosszieHelye->isEnabled());
    EXPECT_TRUE(frmOpen->btnRendben->isEnabled());
    frmOpen->chkLomtar->setChecked(true);
    frmOpen->chkLomtarClick();

    // The sample dossier cannot go into the bin.
    selectInOpenDialog("00", "2026.01");
    // For the sample row the bin box is locked as well as the location group.
    EXPECT_FALSE(frmOpen->rgDosszieHelye->isEnabled());
    EXPECT_FALSE(frmOpen->chkLomtar->isEnabled());
    // Nor the current one.
    selectInOpenDialog("AB", "2026.01");
    // The same row is tried before and after it is opened. Being the current dossier is the one
    // thing that changes, and it alone locks the location group.
    EXPECT_TRUE(frmOpen->rgDosszieHelye->isEnabled());
    frmOpen->btnRendbenClick();
    dialogs.clear();
    selectInOpenDialog("AB", "2026.01");
    EXPECT_FALSE(frmOpen->rgDosszieHelye->isEnabled());
    EXPECT_TRUE(frmOpen->chkLomtar->isEnabled());
    // A bin row cannot be opened.
    selectInOpenDialog("AB", "2027.01");
    // The bin row is the reverse of a saved one: it can be deleted but not opened.
    EXPECT_FALSE(frmOpen->btnRendben->isEnabled());
    EXPECT_TRUE(frmOpen->btnDosszieTorles->isEnabled());
    // The filter stays on the shared component after the dialog.
    EXPECT_EQ(store.tblSave->filter(), kFilterListedAndBin);
}

// The row rules hold for whatever row a filter change or a move leaves selected.
TEST_F(DossierDialogs, ProtectedRowsStayProtectedAfterFilterChanges)
{
    addClient("AB", "Alfa Kft.");
    addRegisterRow("00", "2026.01", "2026.12", "02");
    addRegisterRow("AB", "2026.01", "2026.12", "02");
    addRegisterRow("AB", "2027.01", "2027.12", "02", "L");
    makeDossierFolder(program, "AB", "2026.01", "2026.12", "02");
    // Checks the controls against whichever row is selected now, so it can run after any step. A
    // failed assertion in it ends only this check, not the test.
    auto checkSelectedRow = [&](const char* step) {
        SCOPED_TRACE(step);
        const int row = frmOpen->SelectedRow();
        ASSERT_GE(row, 0);
        const QString id = frmOpen->grdOpenModel->fieldText(row, "ID");
        const QString location = frmOpen->grdOpenModel->fieldText(row, "HOL_VAN");
        SCOPED_TRACE(id.toStdString() + " " + location.toStdString());
        // The sample row has rules beyond those of its location, so it is checked separately
        // first.
        if (id == "00") {
            EXPECT_FALSE(frmOpen->rgDosszieHelye->isEnabled());
            EXPECT_FALSE(frmOpen->btnDosszieTorles->isEnabled());
        }
        // The two buttons exclude each other: exactly one of them works for any row, and the
        // location decides which.
        EXPECT_EQ(frmOpen->btnDosszieTorles->isEnabled(), location == "L");
        EXPECT_EQ(frmOpen->btnRendben->isEnabled(), location != "L");
    };
    selectInOpenDialog("AB", "2027.01");
    checkSelectedRow("bin row selected");
    // The second round starts from the state the first one left behind, which shows whether a
    // control stays wrongly enabled after a full cycle.
    for (int round = 0; round < 2; ++round) {
        frmOpen->chkLomtar->setChecked(false);
        frmOpen->chkLomtarClick();
        checkSelectedRow("box cleared");
        frmOpen->chkLomtar->setChecked(true);
        frmOpen->chkLomtarClick();
        checkSelectedRow("box ticked again");
        // Moving through every row, as the arrow keys do.
        for (int r = 0; r < frmOpen->grdOpenModel->rowCount(); ++r) {
            // Moves through the data source instead of SelectRow, so the dialog has to react to a
            // row change it did not start.
            store.dsrSave->setCurrentRow(r);
            checkSelectedRow("moved");
        }
    }
    // The sample row cannot be deleted, even when a register puts it into the bin.
    selectInOpenDialog("00", "2026.01");
    // The group is disabled for this row, so the change is forced from code and its handler called
    // by hand.
    frmOpen->rgDosszieHelyeBin->setChecked(true);
    frmOpen->rgDosszieHelyeChange();
    EXPECT_FALSE(frmOpen->btnDosszieTorles->isEnabled());
    // Calling the handler goes past the disabled button; the handler itself must refuse, and all
    // three rows stay.
    frmOpen->btnDosszieTorlesClick();
    EXPECT_EQ(registerRowCount(), 3);
}

// On a workstation the dialog can open dossiers but not move, filter or delete them. Each limit is
// tried twice: through the state of the control and by calling its handler directly.
TEST_F(DossierDialogs, WorkstationCannotBinOrFilterAndLosesTreeButtons)
{
    addClient("AB", "Alfa Kft.");
    addRegisterRow("AB", "2026.01", "2026.12", "02");
    addRegisterRow("AB", "2027.01", "2027.12", "02", "L");
    makeDossierFolder(program, "AB", "2026.01", "2026.12", "02");
    // The role is set before the dialog is filled, because the controls are set up from it when
    // the dialog is shown.
    setRole(kRoleWorkstation);
    // Whatever filter the register component carries stays.
    store.tblSave->setFilter(kFilterListed);
    store.tblSave->setFiltered(true);

    selectInOpenDialog("AB", "2026.01");
    EXPECT_EQ(store.tblSave->filter(), kFilterListed);
    // The filter for listed dossiers hides the "L" row, so one of the two rows remains.
    EXPECT_EQ(frmOpen->grdOpenModel->rowCount(), 1);
    EXPECT_FALSE(frmOpen->chkLomtar->isEnabled());
    EXPECT_FALSE(frmOpen->rgDosszieHelye->isEnabled());
    EXPECT_FALSE(frmOpen->btnDosszieTorles->isEnabled());
    // The handler is run although the box is disabled; the filter must stay as it was.
    frmOpen->chkLomtar->setChecked(false);
    frmOpen->chkLomtarClick();
    EXPECT_EQ(store.tblSave->filter(), kFilterListed);

    // A workstation never deletes a dossier, whatever the row says.
    store.tblSave->setFilter(kFilterListedAndBin);
    // This row can be selected only because the filter was widened from outside; the dialog on a
    // workstation would not do it.
    selectInOpenDialog("AB", "2027.01");
    EXPECT_TRUE(frmOpen->rgDosszieHelyeBin->isChecked());
    EXPECT_FALSE(frmOpen->btnDosszieTorles->isEnabled());
    frmOpen->btnDosszieTorlesClick();   // a stray call removes nothing and asks nothing
    EXPECT_EQ(registerRowCount(), 2);
    store.tblSave->setFilter(kFilterListed);
    selectInOpenDialog("AB", "2026.01");

    // Opening itself is allowed; what the workstation loses is the three tree buttons.
    frmOpen->btnRendbenClick();
    EXPECT_TRUE(frmMain->DossierOpen());
    EXPECT_FALSE(frmMain->btnFullTree->isEnabled());
    EXPECT_FALSE(frmMain->btnSavedSelect->isEnabled());
    EXPECT_FALSE(frmMain->btnTreeSelectedSave->isEnabled());
    // The new dialog applies the same rule when it is shown.
    for (QToolButton* b : {frmMain->btnFullTree, frmMain->btnSavedSelect, frmMain->btnTreeSelectedSave})
        b->setEnabled(true);
    // The buttons were switched on by hand just before, so finding them off below shows that
    // FormShow applies the rule itself.
    addClient("CD", "Cédé Kft.");
    frmNew->FormShow();
    EXPECT_FALSE(frmMain->btnFullTree->isEnabled());
    EXPECT_FALSE(frmMain->btnSavedSelect->isEnabled());
    EXPECT_FALSE(frmMain->btnTreeSelectedSave->isEnabled());

    // Back on the main machine the full-tree button comes back at the next open.
    setRole(kRoleMain);
    // The role is read again at each open, so the same dialog objects follow a change without
    // being rebuilt.
    dialogs.clear();
    selectInOpenDialog("AB", "2026.01");
    frmOpen->btnRendbenClick();
    EXPECT_TRUE(frmMain->btnFullTree->isEnabled());
}

// A new status stays an unsaved edit until the row is posted, and moving to another row posts it
// as well. Cancel brings the old value back.
TEST_F(DossierDialogs, StatusChangeIsStoredByPostOrByMovingToAnotherRow)
{
    addClient("AB", "Alfa Kft.");
    addRegisterRow("AB", "2026.01", "2026.12", "02", "N", "1");
    addRegisterRow("AB", "2027.01", "2027.12", "02", "N", "1");
    selectInOpenDialog("AB", "2026.01");
    // The status code is kept as the entry's data, so the lookup does not depend on the text
    // shown.
    const int done = frmOpen->dblkcbbSTATUS->findData("5");
    ASSERT_GE(done, 0);
    // Setting the index from code does not send the activated signal, so it is sent by hand, as a
    // user's choice would.
    frmOpen->dblkcbbSTATUS->setCurrentIndex(done);
    emit frmOpen->dblkcbbSTATUS->activated(done);
    EXPECT_TRUE(frmOpen->dbnvgr1Cancel->isEnabled());
    frmOpen->dbnvgr1Cancel->click();
    // Cancel has to restore both sides, the register and the box on the form.
    EXPECT_EQ(AllRows()[0].status, "1");
    EXPECT_EQ(frmOpen->dblkcbbSTATUS->currentData().toString(), "1");

    frmOpen->dblkcbbSTATUS->setCurrentIndex(done);
    emit frmOpen->dblkcbbSTATUS->activated(done);
    // No post button is pressed: leaving the row is what stores the status.
    frmOpen->SelectRow(1);
    EXPECT_EQ(frmOpen->grdOpenModel->fieldText(1, "TOL"), "2027.01");
    EXPECT_EQ(AllRows()[0].status, "5");
    // The edit must go to the row that was left, not to the one moved to.
    EXPECT_EQ(AllRows()[1].status, "1");
}

// The fixture has already emptied the register, so the dialog opens without any row to select.
// Every action that needs a row must be off or do nothing.
TEST_F(DossierDialogs, EmptyRegisterLeavesOnlyCancel)
{
    frmOpen->FormShow();
    EXPECT_EQ(frmOpen->grdOpenModel->rowCount(), 0);
    EXPECT_FALSE(frmOpen->btnRendben->isEnabled());
    EXPECT_FALSE(frmOpen->btnDosszieTorles->isEnabled());
    EXPECT_TRUE(frmOpen->btnMegsem->isEnabled());
    // A double click calls the same action as the button, so it too must do nothing without a row.
    frmOpen->grdOpenDblClick();
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_FALSE(frmMain->DossierOpen());
    // The amount of memory differs between machines, so only the fixed start of the text is
    // compared.
    EXPECT_TRUE(frmOpen->StatusBar1Panels[0]->text().startsWith("Telepített memória: "));
}

// In the first column the status colour comes before the bin colour and before the selection.
TEST_F(DossierDialogs, StatusColoursOfTheFirstColumn)
{
    const struct { const char* status; QColor bg; QColor fg; } cases[] = {
        {"3", Qt::red, Qt::white},   {"4", Qt::red, Qt::white},     {"6", Qt::red, Qt::white},
        {"5", Qt::green, Qt::white}, {"7", Qt::green, Qt::white},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        for (const bool selected : {false, true}) {
            // Location "L" alone would give blue on white, so red or green here shows that the
            // status wins.
            const RegisterCellColours r = RegisterCellColoursFor("L", c.status, true, selected);
            EXPECT_TRUE(r.set);
            EXPECT_EQ(r.background, c.bg);
            EXPECT_EQ(r.text, c.fg);
        }
        // Away from the first column the status has no effect, and an unselected "N" row gets no
        // colours at all.
        EXPECT_EQ(RegisterCellColoursFor("N", c.status, false, false).set, false);
    }
    // The code may carry a leading blank and still counts as a status; an empty one gives no
    // colours.
    EXPECT_EQ(RegisterCellColoursFor("N", " 1", true, false).text, QColor(Qt::black));
    EXPECT_EQ(RegisterCellColoursFor("N", "2", true, false).text, QColor(Qt::black));
    EXPECT_FALSE(RegisterCellColoursFor("N", "", true, false).set);
}

TEST_F(DossierDialogs, InternalSaveFillsTheBarAndWritesNothing)
{
    TfrmSave save;
    // The bar normally takes longer to fill; a short time keeps the test quick.
    save.fillMilliseconds = 20;
    save.show();
    save.btnSaveClick();
    // The handler returns after the bar has filled, so the end value can be read at once.
    EXPECT_EQ(save.pbTurelem->value(), 100);
    EXPECT_FALSE(save.isVisible());
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Információ");
    EXPECT_TRUE(dialogs.last().text.startsWith("A dosszié mentése sikeresen befejezödött..."));
}

// Takes dossiers made from installed templates through their whole life, with a second one to
// switch to. The second is needed because the current dossier can go neither into the bin nor from
// there to deletion.
TEST_F(DossierDialogs, ShippedDossierOpenedBinnedRestoredAndDeleted)
{
    addClient("AB", "Alfa Kft.");
    createDossier("AB", "2026.01", "02");
    const QString first = CurrentDossierFolder;
    const int files = QDir(first).entryList(QDir::Files).size();
    // The small fixture template has far fewer files, so more than ten means that the installed
    // one was copied.
    ASSERT_GT(files, 10);
    // The same client may have another dossier because the years do not overlap.
    createDossier("AB", "2027.01", "01");
    const QString second = CurrentDossierFolder;

    // Open the first: it becomes current and leaves a summary copy.
    dialogs.clear();
    selectInOpenDialog("AB", "2026.01");
    frmOpen->btnRendbenClick();
    EXPECT_EQ(CurrentDossierFolder, first);
    // This row was made by the new dialog, so the balance date is the 31st and not the 28th of
    // addRegisterRow.
    EXPECT_EQ(settingsKey(), "AB|2026.01|2026.12|2026.12.31|02");
    EXPECT_EQ(QDir(first).entryList({"Osszes_*.vts"}, QDir::Files).size(), 1);
    // The current dossier cannot go into the bin.
    selectInOpenDialog("AB", "2026.01");
    EXPECT_FALSE(frmOpen->rgDosszieHelye->isEnabled());

    // Another dossier opened, the first goes into the bin and comes back.
    selectInOpenDialog("AB", "2027.01");
    frmOpen->btnRendbenClick();
    EXPECT_EQ(CurrentDossierFolder, second);
    selectInOpenDialog("AB", "2026.01");
    // With the second dossier current, the first is no longer locked.
    ASSERT_TRUE(frmOpen->rgDosszieHelye->isEnabled());
    frmOpen->rgDosszieHelyeBin->click();
    frmOpen->dbnvgr1Post->click();
    EXPECT_EQ(AllRows()[0].location, "L");
    selectInOpenDialog("AB", "2026.01");
    EXPECT_FALSE(frmOpen->btnRendben->isEnabled());
    frmOpen->rgDosszieHelyeSaved->click();
    // There are two rows, so the other index is always 0 or 1; the move stores the location
    // without a post.
    frmOpen->SelectRow(frmOpen->SelectedRow() == 0 ? 1 : 0);   // moving on stores it
    EXPECT_EQ(AllRows()[0].location, "N");

    // Into the bin once more and deleted: every file of the folder, the folder and the row.
    selectInOpenDialog("AB", "2026.01");
    frmOpen->rgDosszieHelyeBin->click();
    dialogs.clear();
    dialogs.answerButton(QMessageBox::Yes);
    frmOpen->btnDosszieTorlesClick();
    // The first message is the question, the last one the notice of success.
    EXPECT_EQ(dialogs.shown().first().title, "Figyelem");
    EXPECT_EQ(dialogs.last().text, "A dosszié törlése sikeresen befejezödött...");
    EXPECT_FALSE(QFileInfo::exists(first));
    ASSERT_EQ(AllRows().size(), 1);
    EXPECT_EQ(AllRows()[0].from, "2027.01");
    // The open dossier is untouched.
    EXPECT_EQ(CurrentDossierFolder, second);
    // Deleting one dossier must leave the files of the other, which is open, where they are.
    EXPECT_FALSE(TreeTableOf(second).isEmpty());
}

// No folder is made for this row. The delete must treat a missing folder as done; otherwise such a
// row could never be removed from the list.
TEST_F(DossierDialogs, DeletingABinRowWhoseFolderIsAlreadyGoneRemovesTheRow)
{
    addClient("AB", "Alfa Kft.");
    addRegisterRow("AB", "2026.01", "2026.12", "02", "L");
    selectInOpenDialog("AB", "2026.01");
    dialogs.answerButton(QMessageBox::Yes);
    frmOpen->btnDosszieTorlesClick();
    EXPECT_EQ(registerRowCount(), 0);
    EXPECT_EQ(dialogs.last().text, "A dosszié törlése sikeresen befejezödött...");
}

TEST_F(DossierDialogs, HelpKeyOpensTheHelpFileAndAltF4IsSwallowed)
{
    QFile help(program.file("Data\\Kestro26.chm"));
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();
    QStringList opened;
    // The opener is replaced so that no real program starts, and it keeps the path it was asked to
    // open.
    DesktopApps::setOpener([&](const QUrl& url) {
        opened << url.toLocalFile();
        return true;
    });
    for (QDialog* dialog : {static_cast<QDialog*>(frmOpen), static_cast<QDialog*>(frmNew)}) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        // Emptied for each dialog, so the second cannot pass on the first one's call.
        opened.clear();
        dialog->show();
        QTest::keyClick(dialog, Qt::Key_F1);
        EXPECT_EQ(opened, QStringList{program.file("Data\\Kestro26.chm")});
        // The dialog must still be visible after Alt+F4, which would normally close it.
        QTest::keyClick(dialog, Qt::Key_F4, Qt::AltModifier);
        EXPECT_TRUE(dialog->isVisible());
        dialog->hide();
    }
    // The replacement refers to a local list, so it has to be taken out before the test ends.
    DesktopApps::setOpener(nullptr);
}

TEST_F(DossierDialogs, NewAndOpenedDossiersShowTheirFirstNode)
{
    // A template whose first node is a workbook, so that the first node has something
    // to show.
    makeTemplate(program, "K", {{"00010", 1, "5", "A.", "Első munkalap", "I_B.vts", "", "0", "", ""},
                                {"00020", 1, "0", "B.", "Fejezet"},
                                {"00030", 2, "1", "B/1.", "Szöveg", "I_A.doc"}});
    // Its client marker shows whose dossier the first document was filled for.
    {
        // Written after makeTemplate, which puts its own I_B.vts there. The second cell now holds
        // a marker that is replaced with the client's name when the workbook is shown.
        Workbook book;
        book.setText(1, 1, 1, "workbook");
        book.setText(1, 1, 2, "~UGYFELNEV~");
        VtsFile::write(book, program.file("Data\\Orig\\K\\I_B.vts"));
    }
    addClient("AB", "Alfa Kft.");
    addClient("CD", "Cédé Kft.");
    createDossier("AB", "2026.01", "02");
    const QString ab = CurrentDossierFolder;
    // The indexes are row and column on the first sheet, so (1, 2) is the cell that held the
    // marker.
    EXPECT_EQ(frmMain->pnlExcel->CellText(1, 1), "workbook") << "from the copied template";
    EXPECT_EQ(frmMain->pnlExcel->CellText(1, 2), "Alfa Kft.");
    EXPECT_EQ(frmMain->lblWorkCaption->text(), "Első munkalap");
    EXPECT_TRUE(frmMain->pnlWork->isVisibleTo(frmMain));
    EXPECT_EQ(LoadedNodeId, "00010") << "the first node's document counts as loaded";
    EXPECT_EQ(LoadedNodeType, "5");

    // The dossier's own copy of the workbook, changed outside.
    {
        SheetBook own;
        short type = 12;
        // The file is changed on disk while AB is the current dossier. Its own text tells it from
        // the template's, and the marker is put back so that opening has to fill it again.
        own.ReadWorkbook(ab + "/I_B.vts", type);
        own.SetCellText(1, 1, "AB saját");
        own.SetCellText(1, 2, "~UGYFELNEV~");
        own.WriteWorkbook(ab + "/I_B.vts", 12);
    }
    createDossier("CD", "2026.01", "02");
    // Both dossiers have a file of the same name and a node of the same id. Seeing the template's
    // text shows that the pane was loaded again and did not keep AB's document.
    EXPECT_EQ(frmMain->pnlExcel->CellText(1, 1), "workbook");
    EXPECT_EQ(frmMain->pnlExcel->CellText(1, 2), "Cédé Kft.") << "the new dossier's client, not the last one's";

    selectInOpenDialog("AB", "2026.01");
    frmOpen->btnRendbenClick();
    EXPECT_EQ(frmMain->vstTree->currentItem(), frmMain->vstTree->topLevelItem(0));
    EXPECT_EQ(LoadedNodeId, "00010");
    EXPECT_EQ(LoadedNodeType, "5");
    // The switch back must load the file from AB's folder, with the change made outside it.
    EXPECT_EQ(frmMain->pnlExcel->CellText(1, 1), "AB saját") << "the opened dossier's file";
    EXPECT_EQ(frmMain->pnlExcel->CellText(1, 2), "Alfa Kft.") << "the opened dossier's client";
    EXPECT_TRUE(frmMain->pnlWork->isVisibleTo(frmMain));
}

// The first node of a new dossier holds a document that the user may type into at once:
// leaving it writes it into the new dossier like any other.
TEST_F(DossierDialogs, TheFirstDocumentOfANewDossierIsSaved)
{
    // One case per kind of document, as workbooks and texts are edited in different panes.
    const struct { const char* type; const char* file; bool workbook; } cases[] = {
        {"5", "I_B.vts", true},
        {"1", "I_A.doc", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ++n;
        makeTemplate(program, "K", {{"00010", 1, c.type, "A.", "Első dokumentum", c.file},
                                    {"00020", 1, "0", "B.", "Fejezet"}});
        // Each round takes a new client, "A1" then "A2", so that the equal periods do not clash.
        const QString client = QString("A%1").arg(n);
        addClient(client, "Alfa Kft.");
        createDossier(client, "2026.01", "02");
        const QString folder = CurrentDossierFolder;
        // Without a loaded node the edit below would belong to no document and would not be
        // written.
        ASSERT_EQ(LoadedNodeId, "00010");
        // Row 30, column 3 lies away from the one cell the template fills, so the number can come
        // only from this edit.
        if (c.workbook)
            frmMain->pnlExcel->SetCellNumberAt(30, 3, 4242);
        else
            frmMain->pnlWord->InsertText("Első bekezdés. ");

        // Moving to a chapter is what triggers the save; no save command is given.
        frmMain->FocusNode(frmMain->FindNode("00020"));
        frmMain->vstTreeClick();

        const QString path = folder + "/" + c.file;
        ASSERT_TRUE(QFileInfo::exists(path));
        if (c.workbook) {
            SheetBook saved;
            short type = 12;
            saved.ReadWorkbook(path, type);
            EXPECT_EQ(saved.CellNumber(1, 30, 3), 4242);
        } else {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // The text file is searched as raw bytes, so the sentence must be stored unbroken and
            // in UTF-8.
            EXPECT_TRUE(f.readAll().contains("Első bekezdés."));
        }
        // The template's row has no status, so "1" was set by the save. The field may be padded,
        // hence the trim.
        EXPECT_EQ(treeValue(folder, "00010", "STATUS").trimmed(), "1");
    }
}

TEST_F(DossierDialogs, ADossierSwitchWritesTheLoadedDocumentBack)
{
    // Nodes of the installed method "02" template.
    enum class Route { Open, New };
    // The last case repeats the first node and cell with the other way of switching, by creating a
    // dossier instead of opening one.
    const struct { const char* id; const char* file; bool workbook; Route route; } cases[] = {
        {"15700", "II.B5_kieg.vts", true, Route::Open},   // header values from the summary
        {"10600", "I.C.vts", true, Route::Open},
        {"10300", "I.A2.doc", false, Route::Open},
        {"15700", "II.B5_kieg.vts", true, Route::New},
    };
    addClient("AB", "Alfa Kft.");
    addClient("CD", "Cédé Kft.");
    // CD is created first, so it is there to switch to and AB ends up as the current dossier.
    createDossier("CD", "2026.01", "02");
    createDossier("AB", "2026.01", "02");
    const QString ab = CurrentDossierFolder;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + (c.route == Route::New ? " new" : " open"));
        ++n;
        // Each round returns to AB, because the one before left another dossier open.
        selectInOpenDialog("AB", "2026.01");
        frmOpen->btnRendbenClick();
        ASSERT_EQ(CurrentDossierFolder, ab);
        frmMain->btnTreeFullExpandClick();
        QTreeWidgetItem* item = frmMain->FindNode(c.id);
        ASSERT_NE(item, nullptr);
        frmMain->FocusNode(item);
        frmMain->vstTreeClick();
        ASSERT_EQ(LoadedNodeId, c.id);
        if (c.workbook)
            frmMain->pnlExcel->SetCellNumberAt(40, 8, 1000 + n);
        else
            frmMain->pnlWord->InsertText(QString("Megjegyzes %1. ").arg(n));

        dialogs.clear();
        if (c.route == Route::Open) {
            selectInOpenDialog("CD", "2026.01");
            frmOpen->btnRendbenClick();
        } else {
            // The fourth round makes client "N4", a new one each time, so its period is free.
            addClient(QString("N%1").arg(n), "Új Kft.");
            createDossier(QString("N%1").arg(n), "2026.01", "02");
        }
        ASSERT_NE(CurrentDossierFolder, ab);

        // Written into the dossier it belongs to, and its row stamped; never into the
        // dossier switched to.
        auto carriesEdit = [&](const QString& folder) {
            const QString path = folder + "/" + c.file;
            // The dossier switched to may not have the file at all; that counts as not carrying
            // the edit.
            if (!QFileInfo::exists(path))
                return false;
            if (c.workbook) {
                SheetBook saved;
                short type = 12;
                saved.ReadWorkbook(path, type);
                return saved.CellNumber(1, 40, 8) == 1000 + n;
            }
            QFile f(path);
            return f.open(QIODevice::ReadOnly) &&
                   f.readAll().contains(QString("Megjegyzes %1.").arg(n).toUtf8());
        };
        EXPECT_TRUE(carriesEdit(ab));
        // Checked as well because saving after the current folder has changed would put AB's edit
        // into the other dossier.
        EXPECT_FALSE(carriesEdit(CurrentDossierFolder));
        // The row's status is stamped in AB's tree, which is no longer the one on screen.
        EXPECT_EQ(treeValue(ab, c.id, "STATUS").trimmed(), "1");
    }
}

// The template marks a narrowed selection of its nodes. The test applies it, stores it, filters by
// it, and checks that it comes back with this dossier and does not spread to another.
TEST_F(DossierDialogs, ShippedNarrowedContentsAppliedStoredAndBackAfterAReopen)
{
    addClient("AB", "Alfa Kft.");
    createDossier("AB", "2026.01", "02");
    const QString folder = CurrentDossierFolder;
    const QString tmpl = program.file("Data\\Orig\\K");
    // Reads the mark from the template and not from the dossier, so the expectation does not
    // depend on what the program stores.
    auto inNarrowed = [&](QTreeWidgetItem* item) {
        return treeValue(tmpl, NodeRecord(item)->ID, "READONLY").trimmed() == "1";
    };
    int all = 0, narrowed = 0;
    for (QTreeWidgetItemIterator it(frmMain->vstTree); *it; ++it, ++all)
        narrowed += inNarrowed(*it);
    // With no marks or with marks on everything, the comparisons below would hold without proving
    // anything.
    ASSERT_GT(narrowed, 0);
    ASSERT_LT(narrowed, all);

    // Applying the selection asks first, so the answer is queued beforehand.
    dialogs.answerButton(QMessageBox::Yes);
    frmMain->btnSavedSelectClick();
    for (QTreeWidgetItemIterator it(frmMain->vstTree); *it; ++it)
        EXPECT_EQ(TfrmMain::NodeCheck(*it), inNarrowed(*it) ? csCheckedNormal : csUncheckedNormal)
            << NodeRecord(*it)->ID.toStdString();
    // Stores the marks in the dossier; the reopening below reads them back.
    frmMain->btnTreeSaveClick();

    // The narrowed view keeps only marked nodes.
    frmMain->btnFilterTreeClick();
    int shown = 0;
    for (QTreeWidgetItemIterator it(frmMain->vstTree); *it; ++it, ++shown)
        EXPECT_TRUE(inNarrowed(*it)) << NodeRecord(*it)->ID.toStdString();
    EXPECT_GT(shown, 0);
    // The view may show fewer nodes than are marked but never more, so the count is a limit and
    // not an exact value.
    EXPECT_LE(shown, narrowed);

    // Stored, the marks come back with the dossier.
    frmMain->btnFullTreeClick();
    int full = 0;
    for (QTreeWidgetItemIterator it(frmMain->vstTree); *it; ++it)
        ++full;
    EXPECT_EQ(full, all) << "the whole tree is back";
    addClient("CD", "Cédé Kft.");
    createDossier("CD", "2026.01", "02");
    EXPECT_EQ(CountCheckedNodes(), 0) << "another dossier of the method has its own marks";
    selectInOpenDialog("AB", "2026.01");
    frmOpen->btnRendbenClick();
    ASSERT_EQ(CurrentDossierFolder, folder);
    int count = 0;
    // Compared with "unchecked" rather than "checked", so any other check state counts as marked.
    for (QTreeWidgetItemIterator it(frmMain->vstTree); *it; ++it, ++count)
        EXPECT_EQ(TfrmMain::NodeCheck(*it) != csUncheckedNormal, inNarrowed(*it))
            << NodeRecord(*it)->ID.toStdString();
    EXPECT_EQ(count, all);
    frmMain->btnFilterTreeClick();
    int again = 0;
    for (QTreeWidgetItemIterator it(frmMain->vstTree); *it; ++it)
        ++again;
    // Filtering after the reopening must give as many nodes as before it, which shows that the
    // stored marks lead to the same view.
    EXPECT_EQ(again, shown);
}

// With the information page shown, as it is at first, the list still shows several
// dossiers, and the dialog fits a 1024×768 screen.
TEST_F(DossierDialogs, OpenDialogListShowsSeveralRowsBesideTheInformationPage)
{
    // Eight rows are more than the five the list must show, so the height of the list is the limit
    // and not the number of rows.
    for (int i = 0; i < 8; ++i) {
        const QString id = QString("C%1").arg(i);
        addClient(id, "Ügyfél Kft.");
        addRegisterRow(id, "2026.01", "2026.12", "02");
    }
    frmOpen->show();
    // The layout is worked out while events are handled; measured earlier, the sizes would be the
    // old ones.
    QCoreApplication::processEvents();
    for (bool info : {true, false}) {
        SCOPED_TRACE(info ? "information page shown" : "information page hidden");
        frmOpen->chkInfoBand->setChecked(info);
        frmOpen->chkInfoBandClick();
        QCoreApplication::processEvents();
        // Needs at least one row and a laid-out list; a height of zero would make the division
        // below impossible.
        const int rowHeight = frmOpen->grdOpen->rowHeight(0);
        ASSERT_GT(rowHeight, 0);
        EXPECT_GE(frmOpen->grdOpen->viewport()->height() / rowHeight, 5);
        // 768 less 40 leaves 728 pixels for the dialog with its frame.
        EXPECT_LE(frmOpen->frameGeometry().height(), 768 - 40);
        EXPECT_LE(frmOpen->frameGeometry().width(), 1024);
        // The dialog also keeps a least height, which is lower when the information page is
        // hidden.
        EXPECT_GE(frmOpen->height(), info ? 587 : 383);
    }
    frmOpen->hide();
}

// The attachment chooser starts in the folder of the dossier just made, whether or not its
// folder was made with it; never in the folder of the dossier open before.
TEST_F(DossierDialogs, TheAttachmentChooserStartsInTheNewDossiersFolder)
{
    addClient("AB", "Alfa Kft.");
    addClient("CD", "Céda Bt.");
    const QString root = program.documents() + "/Kestro26 dokumentumok";
    const struct
    {
        const char* client;
        const char* from;
        bool folderMade;
        // The first two cases make a documents folder, the third does not. The third has the same
        // client as the first, so a start folder left from the earlier dossier would be noticed.
        QString expected;
    } cases[] = {
        {"AB", "2026.01", true, root + "/AB. Alfa Kft. - (2026.01-2026.12)"},
        {"CD", "2026.01", true, root + "/CD. Céda Bt. - (2026.01-2026.12)"},
        // No folder of its own: the chooser starts where the dossiers' folders are.
        {"AB", "2027.01", false, root},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.client) + " " + c.from);
        createDossier(c.client, c.from, "02", c.folderMade);
        // In the third case this is the common root, which is there already.
        EXPECT_EQ(QFileInfo(c.expected).isDir(), true);
        EXPECT_EQ(frmMain->dlgCsatolasok, c.expected);
        // The chooser of the "attach" command is the one that starts there.
        QTreeWidgetItem* text = nullptr;
        // Takes the first text node, as the attach command is tried on a text document.
        for (QTreeWidgetItemIterator it(frmMain->vstTree); *it && !text; ++it)
            if (NodeRecord(*it)->TYPE == "1")
                text = *it;
        ASSERT_NE(text, nullptr);
        frmMain->FocusNode(text);
        dialogs.clear();
        dialogs.answerText("");
        frmMain->Klsdokumentumcsatolsalinkeskapcsolattal1Click(nullptr);
        // Without this check, last() on an empty list would end the whole run.
        ASSERT_FALSE(dialogs.startFolders().isEmpty());
        EXPECT_EQ(dialogs.startFolders().last(), c.expected);
    }
}

// The method list shows each method's name alone, as narrow as the names: the code that
// follows the blanks in an entry stays the program's.
TEST_F(DossierDialogs, TheMethodListShowsTheNamesAlignedAndNoWiderThanThem)
{
    // One client is enough to get past the warning that stops the dialog when it has none to
    // offer.
    addClient("AB", "Alfa Kft.");
    frmNew->show();
    QApplication::processEvents();
    QComboBox* methods = frmNew->cbModszer;
    ASSERT_EQ(methods->count(), 6);
    QAbstractItemView* list = methods->view();
    int widest = 0;
    for (int i = 0; i < methods->count(); ++i) {
        const QModelIndex index = methods->model()->index(i, 0);
        auto* delegate = qobject_cast<QStyledItemDelegate*>(methods->itemDelegate());
        ASSERT_NE(delegate, nullptr);
        // The entry's own text still holds the code; the delegate turns it into what the user
        // sees, so the delegate is asked and not the model.
        const QString shown = delegate->displayText(index.data(), QLocale());
        EXPECT_FALSE(shown.contains('~')) << shown.toStdString();
        EXPECT_EQ(shown, shown.trimmed());
        EXPECT_FALSE(shown.isEmpty());
        // The full entry must still give its code, "01" for the first and "06" for the last,
        // because the dialog reads the chosen method from it.
        EXPECT_EQ(EntryCode(methods->itemText(i)), QString("0%1").arg(i + 1));
        widest = std::max(widest, list->fontMetrics().horizontalAdvance(shown));
    }
    // The 40 pixels allow for margins around the widest name. A list sized by the full entries,
    // with their blanks and codes, would be wider.
    EXPECT_LE(list->sizeHintForColumn(0), widest + 40);
    EXPECT_LE(list->sizeHintForColumn(0), methods->width());
    frmNew->hide();
}

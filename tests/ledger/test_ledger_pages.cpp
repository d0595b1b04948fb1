// The ledger window's trial balance page and its outside-tool page, driven as the user
// does: lists ticked, the run with its questions and preview, the tool's buttons.
#include "common/FileBytes.h"
#include "common/PaperJobs.h"
#include "common/ProgramFolder.h"
#include "common/ScriptedDialogs.h"
#include "common/SystemFailures.h"
#include "common/TempDir.h"
#include "TrialBalanceLedger.h"
#include "core/AppPaths.h"
#include "core/uDM.h"
#include "ledger/LedgerImport.h"
#include "ledger/TrialBalance.h"
#include "ledger/uFokarton.h"
#include "platform/archive/SevenZip.h"
#include "platform/dbf/Cp1250.h"
#include "platform/dbf/DbfTable.h"
#include "platform/dbf/LocalSql.h"
#include "platform/shell/Printers.h"
#include "workspace/uMain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <gtest/gtest.h>

#include <optional>

namespace {

// The path is fixed at build time from the source tree, so the tests read the same sample menu
// wherever they run. Captions and line numbers expected below depend on the contents of that file.
QString menuFile()
{
    return QStringLiteral(KESTRO_SOURCE_DIR "/tests/ledger/data/KVE2MENU.MES");
}

// Runs pdftotext with "-" as the output name, which sends the text to standard output. The -layout
// option keeps the columns of a table row on one line, and the totals check needs that. If the
// program doesn't start, the result is an empty string.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A file that can't be opened gives the same empty array as an empty file, so a caller that needs
// to tell them apart must check for existence itself.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each test gets a fresh program folder, a data module in the global dm and scripted answers in
// place of real dialogs. The window is not made here: a test first puts the files it needs on
// disk, then calls create() or imported(), because the tool buttons are built from the menu file
// while the window is being created.
class LedgerPages : public ::testing::Test
{
protected:
    LedgerPages()
    {
        dm = new Tdm;
        DbfTable t;
        t.setTableName(program.file(QStringLiteral("Data\\partner.dbf")));
        t.open();
        // The two clients fill the window's client box in this order. Index 0 gives code 03 and
        // index 1 gives 07, and the parameter file tests expect those codes.
        for (const char* code : {"03", "07"}) {
            t.append();
            t.fieldByName(QStringLiteral("PA_AZON")).setAsString(QString::fromLatin1(code));
            t.fieldByName(QStringLiteral("PA_HNEV1")).setAsString(QStringLiteral("Ügyfél"));
            t.post();
        }
        t.close();
        // The outside tool's folder has to exist before installMenu(), since QFile::copy does not
        // create missing folders.
        QDir().mkpath(program.file(QStringLiteral("Data\\XML\\Dorva")));
    }
    ~LedgerPages() override
    {
        // The window goes first, while the data module it works with still exists; a test that
        // made no window deletes a null pointer, which does nothing. The printer provider, the
        // archive program and the last query text are process-wide, so they are put back here, or
        // one test's settings would reach the next.
        delete window;
        Printers::setPaperDeviceProvider(nullptr);
        SevenZip::setProgram(m_sevenZip);
        dm->CloseAll();
        delete dm;
        dm = nullptr;
        LastLocalSql.clear();
    }
    void create() { window = new TfrmXML; }
    // The fixture ledger imported, and the window's part of an import done.
    void imported()
    {
        create();
        LedgerImportRequest req;
        req.file = files.write(QStringLiteral("a.xml"), ledger(kItems));
        ASSERT_FALSE(readAll(req.file).isEmpty());
        req.clientText = window->cbUgyfel->currentText();
        const LedgerImportOutput out = ImportLedgerFile(req);
        ASSERT_EQ(out.outcome, LedgerImportOutcome::Done) << out.message.toStdString();
        window->ShowImported(out);
        window->ImportedCompanyName = out.result.companyName;
        window->ImportedYear = 2026;
        // With signals blocked, setting the path does not set off the window's reaction to a
        // changed file name. The import state set just above stays as it is.
        const QSignalBlocker quiet(window->xmlFileOpen);
        window->xmlFileOpen->setText(req.file);
    }
    // Returns the ticked entries in list order with their text unchanged, including the leading
    // blank.
    QStringList ticked() const
    {
        QStringList out;
        for (int r = 0; r < window->lbKivIdoszakok->count(); ++r)
            if (window->lbKivIdoszakok->item(r)->checkState() == Qt::Checked)
                out << window->lbKivIdoszakok->item(r)->text();
        return out;
    }
    // Takes account classes counted from 1, while list rows count from 0: select({4, 9}) marks
    // rows 3 and 8. The old selection is cleared first, so an empty list leaves no class selected.
    void select(const QList<int>& classes)
    {
        window->lbKivFokonyviszamok->clearSelection();
        for (int c : classes)
            window->lbKivFokonyviszamok->item(c - 1)->setSelected(true);
    }
    // The state a run must leave behind however it ends: the progress box gone, both buttons
    // enabled and the work tables closed.
    void expectPageUsable()
    {
        // isVisibleTo() asks whether the box would show if the window did. Most callers never show
        // the window, and plain isVisible() would then be false whatever the run had left.
        EXPECT_FALSE(window->gbKivonat->isVisibleTo(window));
        EXPECT_TRUE(window->btnKivValogatas->isEnabled());
        EXPECT_TRUE(window->Button1->isEnabled());
        for (DbfTable* t : {dm->tblFokarton3, dm->tblFokartonD3, dm->tblLista, window->tbl1})
            EXPECT_FALSE(t->active()) << t->objectName().toStdString();
        EXPECT_FALSE(dm->tblQuery->active());
    }
    QString parameterFile() const { return program.file(QStringLiteral("Data\\XML\\Dorva\\KESTROPRG.MES")); }
    // Must come before create(). QFile::copy refuses to overwrite, so a second call in the same
    // test would fail the assertion.
    void installMenu() { ASSERT_TRUE(QFile::copy(menuFile(), program.file("Data\\XML\\Dorva\\KVE2MENU.MES"))); }

    // Members are built in the order declared and destroyed in reverse, after the destructor body.
    // The program folder is therefore there before the constructor makes the data module, and
    // still there while the tables are being closed.
    ProgramFolder program;
    TempDir files;
    ScriptedDialogs dialogs;
    TfrmXML* window = nullptr;
    // Read when the fixture is built, before a test can change the program, so both the destructor
    // and the pack test can restore it.
    const QString m_sevenZip = SevenZip::program();
};

// ---------------------------------------------------------------- trial balance page

TEST_F(LedgerPages, TheImportLeavesUntickedPeriodsAndTheFirstClassSelected)
{
    imported();
    ASSERT_EQ(window->lbKivIdoszakok->count(), 3);
    for (int r = 0; r < 3; ++r) {
        QListWidgetItem* item = window->lbKivIdoszakok->item(r);
        EXPECT_TRUE(item->flags() & Qt::ItemIsUserCheckable);
        EXPECT_EQ(item->checkState(), Qt::Unchecked);
    }
    ASSERT_EQ(window->lbKivFokonyviszamok->count(), 9);
    ASSERT_EQ(window->lbKivFokonyviszamok->selectedItems().size(), 1);
    EXPECT_EQ(window->lbKivFokonyviszamok->selectedItems()[0]->text(), " 1. Befektetett eszközök");
    EXPECT_TRUE(window->btnKivValogatas->isEnabled());

    // SpeedButton1 extends the single selected class to all nine.
    window->SpeedButton1->click();
    EXPECT_EQ(window->lbKivFokonyviszamok->selectedItems().size(), 9);
}

// The imported ledger gives three periods, with the opening one in row 0. The button only adds
// ticks: the first click gives two, and after the user ticks row 0 a second click still leaves
// three.
TEST_F(LedgerPages, TheWholeYearButtonTicksEveryPeriodButTheOpeningOneAndClearsNoTick)
{
    imported();
    window->SpeedButton2->click();
    EXPECT_EQ(ticked(), (QStringList{" 01. Január", " 02. Február"}));
    // A tick the user set on the opening period stays.
    window->lbKivIdoszakok->item(0)->setCheckState(Qt::Checked);
    window->SpeedButton2->click();
    EXPECT_EQ(ticked().size(), 3);

    // Two things mark an opening period in these entries: a number made only of zeros, such as 00
    // or 000, or a name with "nyitó" in it in either letter case, whatever the number. Zeros
    // inside another number, as in 10 or 2011000, do not count, and neither does an entry with no
    // digits at all.
    const struct
    {
        const char* entry;
        bool opening;
    } entries[] = {{" 00. Január", true},     {" 000. Nyitó", true}, {" 13. NYITÓ forgalom", true},
                   {" 01. nyitómérleg", true}, {" 01. Január", false}, {" 10. Október", false},
                   {" 2011000", false},       {" . ", false}};
    for (const auto& e : entries)
        EXPECT_EQ(TrialBalance::isOpeningPeriod(QString::fromUtf8(e.entry)), e.opening) << e.entry;
}

TEST_F(LedgerPages, ARunShowsThePreviewAndPrintsOnTheProgramsPrinter)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext missing";
    imported();
    PaperJobs jobs;
    // A reference, not a copy: the list is still empty here and gains its file while the run below
    // is printing.
    const QStringList& printed = jobs.files;
    window->pgc1->setCurrentIndex(1);
    select({4, 9});
    window->eFejlec->setText(QStringLiteral("  Próba fejléc  "));
    dialogs.answerButton(QMessageBox::Ok);   // the question; "done" needs no answer
    QString previewName;
    // This function runs while the preview is open, inside the click call further down, so
    // printing has to be triggered from here. The name is stored in a local variable and checked
    // once the run has returned.
    dialogs.answerModal([&](QDialog* d) {
        previewName = d->objectName();
        EXPECT_TRUE(window->gbKivonat->isHidden());
        // The ASSERT macros of googletest return without a value and can't be used in a function
        // that returns int. The check is therefore an EXPECT, and the pointer is tested again
        // before use.
        QAction* print = d->findChild<QAction*>(QStringLiteral("printAction"));
        EXPECT_NE(print, nullptr);
        if (print)
            print->trigger();
        return int(QDialog::Accepted);
    });
    window->btnKivValogatasClick();

    // The question, the completion message and the preview make three.
    ASSERT_EQ(dialogs.shown().size(), 3);
    EXPECT_EQ(dialogs.shown()[0].title, "Figyelem");
    EXPECT_EQ(dialogs.shown()[0].icon, Dialogs::Icon::Warning);
    EXPECT_EQ(dialogs.shown()[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(dialogs.shown()[0].text,
              "Figyelem! \r\n\r\nEz a művelet, a tételszámtól és a számítógép kapacitásától függően, "
              "néhány perc is lehet!");
    EXPECT_EQ(dialogs.shown()[1].title, "Információ");
    EXPECT_EQ(dialogs.shown()[1].text, "A főkönyvi kivonat elkészült...");
    EXPECT_EQ(previewName, "qckrp1");
    // A completed run leaves its query on the detail work table as the last one. A run that breaks
    // off early leaves the first query instead, as the next test shows.
    EXPECT_TRUE(LastLocalSql.startsWith("SELECT * FROM '" + program.file("Data\\fokartd3.dbf") + "' WHERE"));
    expectPageUsable();
    EXPECT_EQ(window->pgc1->currentIndex(), 1);

    ASSERT_EQ(printed.size(), 1);
    const QString text = pdfText(printed[0]);
    EXPECT_TRUE(text.contains("Minta Kft.")) << text.toStdString();
    EXPECT_TRUE(text.contains("Próba fejléc"));
    EXPECT_TRUE(text.contains("Nyitómérleg számla"));
    // The totals row must add up: an opening -600,00 less the 750,00 credit turnover is -1 350,00.
    // The pattern accepts any run of blanks between figures, because pdftotext pads the columns to
    // keep the layout.
    EXPECT_TRUE(text.contains(QRegularExpression("Mindösszesen:\\s+-600,00\\s+K\\s+0,00\\s+750,00\\s+750,00\\s+K\\s+-1 350,00\\s+K")))
        << text.toStdString();
}

TEST_F(LedgerPages, CancelNoClassAndAnEngineErrorLeaveThePageUsable)
{
    imported();
    // A marker text: if it is still there after Cancel, no query has run.
    LastLocalSql = QStringLiteral("előző");

    // Cancel at the question: nothing runs.
    dialogs.answerButton(QMessageBox::Cancel);
    window->btnKivValogatasClick();
    EXPECT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(LastLocalSql, "előző");
    expectPageUsable();

    // No class selected.
    dialogs.clear();
    // The missing selection is noticed only after the question has been accepted, so two dialogs
    // appear and only the first needs an answer.
    select({});
    dialogs.answerButton(QMessageBox::Ok);
    window->btnKivValogatasClick();
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.last().title, "Figyelem");
    EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Information);
    EXPECT_EQ(dialogs.last().text, "Kérem adja meg pontosabban, a válogatás paramétereit...");
    expectPageUsable();

    // A work table gone in the middle of the run: the engine's reason in a Hungarian box.
    dialogs.clear();
    // The previous case left no class selected. Without this line the run would stop at the
    // request for parameters and never reach the missing table.
    select({3});
    ASSERT_TRUE(QFile::remove(program.file(QStringLiteral("Data\\fokartd3.dbf"))));
    dialogs.answerButton(QMessageBox::Ok);
    window->btnKivValogatasClick();
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_TRUE(dialogs.last().text.startsWith("A főkönyvi kivonat nem készült el.")) << dialogs.last().text.toStdString();
    EXPECT_TRUE(dialogs.last().text.contains("fokartd3")) << dialogs.last().text.toStdString();
    expectPageUsable();
    // The first query of the run is what the operator's display shows.
    EXPECT_TRUE(LastLocalSql.contains("fokarton.dbf"));
}

// ---------------------------------------------------------------- outside tool page

TEST_F(LedgerPages, OneButtonPerMenuLineInFileOrder)
{
    installMenu();
    create();
    const QList<QPushButton*> buttons = window->ToolButtons();
    QStringList captions;
    for (QPushButton* b : buttons)
        captions << b->text();
    // A line of ten characters gives a button captioned with one blank.
    EXPECT_EQ(captions, (QStringList{" Főkönyvi kivonat elemzése", " Vevők korosítása", " ", " Szállítók"}));
    // The window keeps one menu line for each button.
    EXPECT_EQ(window->ToolMenuLines.size(), 4);
    for (QPushButton* b : buttons) {
        // Equal minimum and maximum fix the height, so the layout can't stretch or squeeze a
        // button.
        EXPECT_EQ(b->minimumHeight(), 36);
        EXPECT_EQ(b->maximumHeight(), 36);
    }
    // The rebuild replaces the buttons instead of adding to them.
    window->FormCreate();
    EXPECT_EQ(window->ToolButtons().size(), 4);
}

// The file has two CR LF lines: a fixed mark, the client code and the year run together, then the
// menu line behind the chosen button. For client 03 and year 2026 the first line is
// KESTRO26032026.
TEST_F(LedgerPages, TheParameterFileByteForByte)
{
    installMenu();
    create();
    const QByteArray menu = readAll(menuFile());
    const QList<QByteArray> lines = menu.split('\n');
    // Splitting at LF leaves the CR on each piece. Trimming removes it, and the expected text adds
    // the full line end back.
    auto line = [&](int i) { return lines[i].trimmed(); };

    // No import in the run: the subject year.
    window->bgEgyebekButtonClicked(1);
    EXPECT_EQ(readAll(parameterFile()), "KESTRO26" "03" "2026\r\n" + line(1) + "\r\n");
    // The parameter file is written even when the tool is not installed; the message comes in
    // addition to it.
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Figyelem");
    EXPECT_EQ(dialogs.last().text, "A külső elemző program (Dorva) nincs telepítve, ezen a rendszeren nem indítható...");

    // After an import: its year; another client chosen: its code.
    window->ImportedYear = 2025;
    {
        const QSignalBlocker quiet(window->xmlFileOpen);
        // Only the text matters here: no file has been written at this path. A non-empty file name
        // together with the imported year is what makes the window use 2025.
        window->xmlFileOpen->setText(files.file("a.xml"));
    }
    window->cbUgyfel->setCurrentIndex(1);
    window->bgEgyebekButtonClicked(0);
    // The accented caption is written in code page 1250.
    EXPECT_EQ(readAll(parameterFile()), "KESTRO26" "07" "2025\r\n" + line(0) + "\r\n");
    // In code page 1250 ő is the single byte F5 and ö is F6, while UTF-8 would need two bytes for
    // each. Spelling the bytes out checks the encoding without relying on the sample file.
    EXPECT_TRUE(readAll(parameterFile()).contains("F\xF5k\xF6nyvi"));

    // The ten-character line is handed over whole.
    window->bgEgyebekButtonClicked(2);
    EXPECT_EQ(readAll(parameterFile()), "KESTRO26" "07" "2025\r\n" "0103000003\r\n");

    // A button moved to the end still hands over its own line.
    window->MoveToolButton(0, 3);
    EXPECT_EQ(window->ToolButtons()[3]->text(), " Főkönyvi kivonat elemzése");
    window->ToolButtons()[3]->click();
    EXPECT_EQ(readAll(parameterFile()), "KESTRO26" "07" "2025\r\n" + line(0) + "\r\n");
    window->ToolButtons()[0]->click();
    EXPECT_EQ(readAll(parameterFile()), "KESTRO26" "07" "2025\r\n" + line(1) + "\r\n");

    // The file picker cleared: the subject year again.
    {
        const QSignalBlocker quiet(window->xmlFileOpen);
        window->xmlFileOpen->clear();
    }
    // ImportedYear is still 2025, but with no file name it no longer counts. The client stays 07,
    // since only the year depends on the import.
    window->ToolButtons()[0]->click();
    EXPECT_TRUE(readAll(parameterFile()).startsWith("KESTRO26072026\r\n"));
}

TEST_F(LedgerPages, DraggingAButtonReordersWithoutHandingAnythingOver)
{
    installMenu();
    create();
    window->resize(1263, 679);
    // The buttons get their real positions only once the window is shown, page 3 is current and
    // pending events have been handled. Before that, the mapping to global coordinates below would
    // be meaningless.
    window->show();
    window->pgc1->setCurrentIndex(3);
    QApplication::processEvents();
    QList<QPushButton*> buttons = window->ToolButtons();
    QPushButton* first = buttons[0];
    const QPoint from = first->rect().center();
    // Mouse events of a drag go to the button that was pressed, even outside its edges. The centre
    // of the third button is therefore expressed in the first button's own coordinates.
    const QPoint to = first->mapFromGlobal(buttons[2]->mapToGlobal(buttons[2]->rect().center()));
    QTest::mousePress(first, Qt::LeftButton, Qt::NoModifier, from);
    // A move event has no button of its own, hence NoButton, while the next argument says that the
    // left button is held down, which makes this a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(first->mapToGlobal(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(first, &move);
    QTest::mouseRelease(first, Qt::LeftButton, Qt::NoModifier, to);
    buttons = window->ToolButtons();
    // Dropped on the third button, the first takes index 2. The release must not count as a click
    // as well, so no parameter file and no message may appear.
    EXPECT_EQ(buttons.indexOf(first), 2);
    EXPECT_FALSE(QFile::exists(parameterFile()));
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(LedgerPages, AMissingMenuFileGivesNoButtonsAndTheWindowWorks)
{
    // The tool folder exists but holds no menu file. That is a normal state: the page stays
    // visible and nothing is reported.
    create();
    EXPECT_TRUE(window->ToolButtons().isEmpty());
    EXPECT_TRUE(window->ToolMenuLines.isEmpty());
    EXPECT_EQ(window->cbUgyfel->count(), 2);
    EXPECT_TRUE(window->pgc1->isTabVisible(3));
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(LedgerPages, AHugeOrDamagedMenuFileKeepsTheStartQuickAndThePageWhole)
{
    const QString menu = program.file("Data\\XML\\Dorva\\KVE2MENU.MES");
    QByteArray lines;
    // Numbers from 1000000000 up keep ten digits for all 100,000 lines, so each has the
    // ten-character code, a blank and then the caption.
    for (int i = 0; i < 100000; ++i)
        lines += QByteArray::number(1000000000 + i) + " " + Cp1250::encode(QStringLiteral("Elemzés %1").arg(i)) + "\r\n";
    QByteArray garbage(64 * 1024, '\0');
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (char& c : garbage)
        c = char(random.bounded(256));
    // Exactly as many lines as buttons allowed: all must be shown and no note may appear, which
    // tests the limit from the inside.
    QByteArray limit;
    for (int i = 0; i < TfrmXML::MaxToolButtons; ++i)
        limit += "0101000001 Funkcio " + QByteArray::number(i) + "\r\n";
    struct Case
    {
        const char* name;
        QByteArray bytes;
        int buttons; // -1: as many as whole lines, within the limit
        bool note;
    };
    // The last piece of the code page case is built with an explicit length of 4, because it
    // begins with a zero byte and a plain C string would end there. That case has two lines and
    // must give two buttons without a note.
    const Case cases[] = {
        {"100,000 lines", lines, TfrmXML::MaxToolButtons, true},
        {"one line of megabytes", QByteArray(8 * 1024 * 1024, 'x'), 0, true},
        {"random bytes", garbage, -1, true},
        // 0x81, 0x83, 0x88, 0x90 and 0x98 stand for no character in code page 1250
        {"bytes outside the code page",
         QByteArray("0101000001 \x81\x83\x88\x90\x98 Elemz\xE9s\r\n") + QByteArray("\0\1\r\n", 4), 2, false},
        {"just the limit", limit, TfrmXML::MaxToolButtons, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile f(menu);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes);
        }
        // The time covers building the window, showing it and handling the first events, since a
        // slow menu could hold up any of the three.
        QElapsedTimer clock;
        clock.start();
        create();
        window->show();
        QApplication::processEvents();
        EXPECT_LT(clock.elapsed(), 2000);
        const QList<QPushButton*> buttons = window->ToolButtons();
        EXPECT_EQ(buttons.size(), window->ToolMenuLines.size());
        EXPECT_LE(buttons.size(), TfrmXML::MaxToolButtons);
        if (c.buttons >= 0)
            EXPECT_EQ(buttons.size(), c.buttons);
        // isHidden() looks at the label's own flag. The label may sit on a tab page that is not
        // current, where isVisible() would be false even with the note switched on.
        EXPECT_EQ(!window->lblToolMenuNote->isHidden(), c.note);
        if (c.name == std::string("one line of megabytes"))
            EXPECT_EQ(window->lblToolMenuNote->text(),
                      QStringLiteral("A Dorva menüállománya (KVE2MENU.MES) első sora túl hosszú (több mint "
                                     "256 KB): egyetlen funkciója sem jeleníthető meg."));
        else if (c.note)
            EXPECT_EQ(window->lblToolMenuNote->text(),
                      buttons.isEmpty()
                          ? QStringLiteral("A Dorva menüállománya (KVE2MENU.MES) sérült vagy túl nagy: egyetlen "
                                           "funkciója sem jeleníthető meg.")
                          : QStringLiteral("A Dorva menüállománya (KVE2MENU.MES) több funkciót tartalmaz, mint "
                                           "amennyi ezen a lapon elfér: csak az első %1 funkció gombja látható.")
                                .arg(buttons.size()));
        // the buttons scroll inside the page: it still fits a 1024x768 screen
        QWidget* page = window->findChild<QWidget*>(QStringLiteral("tsNagyitas"));
        ASSERT_NE(page, nullptr);
        // The page's minimum height must not grow with the number of buttons, or the window would
        // be forced taller than the screen.
        EXPECT_LT(page->minimumSizeHint().height(), 700);
        if (!buttons.isEmpty()) {
            // The last button must hand over the last line kept. The expected bytes come from the
            // window's decoded line and not from the raw file, so bytes that have no character do
            // not upset the comparison.
            buttons.last()->click();
            EXPECT_EQ(readAll(parameterFile()),
                      "KESTRO26" "03" "2026\r\n" + Cp1250::encode(window->ToolMenuLines.last().trimmed()) + "\r\n");
        }
        // The next round overwrites the pointer, so the old window is deleted here. Setting it to
        // null keeps the destructor from deleting it twice if the test ends before another is
        // made.
        delete window;
        window = nullptr;
        dialogs.clear();
    }
    // the last whole line of the limit is the last button
    QFile::remove(menu);
    QFile f(menu);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(lines);
    f.close();
    // Captions are numbered from 0, so with n buttons the last one carries n - 1. This shows that
    // the beginning of the file is kept, in order.
    create();
    EXPECT_EQ(window->ToolButtons().last()->text(), QStringLiteral(" Elemzés %1").arg(TfrmXML::MaxToolButtons - 1));
}

// A menu file over the read limit is cut after its last whole line whatever its line ends
// are, and the note says why the rest is missing: more functions than the limit takes, or
// one line longer than the limit itself.
TEST_F(LedgerPages, AnOversizedMenuFileShowsItsWholeLinesWithAnyLineEnds)
{
    const QString menu = program.file("Data\\XML\\Dorva\\KVE2MENU.MES");
    const QString prefix = QStringLiteral("A Dorva menüállománya (KVE2MENU.MES) ");
    // Builds lines of equal length: a ten-character code, a numbered caption and dots up to the
    // width, then the line end. For i = 1 the line starts "0101100001 Funkcio 1 ". Trimming does
    // not remove dots, so a line cut short shows up as a wrong length.
    auto functions = [](int count, int width, const QByteArray& end) {
        QByteArray bytes;
        for (int i = 0; i < count; ++i) {
            QByteArray line = "0101" + QByteArray::number(100000 + i) + " Funkcio " + QByteArray::number(i) + " ";
            bytes += line.leftJustified(width, '.') + end;
        }
        return bytes;
    };
    // 300 KB in a single line, more than the 256 KB named in the note, so the line can't be read
    // whole wherever it stands.
    const QByteArray longLine(300 * 1024, 'x');
    struct Case
    {
        const char* name;
        QByteArray bytes;
        int buttons;
        QString note;
        int width = 30;   // of every function line
    };
    // Whole lines that fit, rounded down. With the 256 KB of the note, 262144 / 2001 gives 131 and
    // 262144 / 2002 gives 130, so the second byte of CR LF costs one function. These cases need
    // both results to be no more than MaxToolButtons, or the button limit would cut the list
    // first.
    const int perLimit = int(TfrmXML::MaxToolMenuBytes / 2001);   // 2000-byte lines, a 1-byte end
    const int perLimitCrLf = int(TfrmXML::MaxToolMenuBytes / 2002);
    const QString tooMany = prefix + QStringLiteral("több funkciót tartalmaz, mint amennyi ezen a lapon elfér: "
                                                    "csak az első %1 funkció gombja látható.");
    const Case cases[] = {
        {"300 KB of short lines, CR only", functions(12000, 32, "\r"), TfrmXML::MaxToolButtons,
         tooMany.arg(TfrmXML::MaxToolButtons), 32},
        {"300 KB of 2000-byte lines, CR only", functions(150, 2000, "\r"), perLimit, tooMany.arg(perLimit), 2000},
        {"300 KB of 2000-byte lines, LF only", functions(150, 2000, "\n"), perLimit, tooMany.arg(perLimit), 2000},
        {"300 KB of 2000-byte lines, CR LF", functions(150, 2000, "\r\n"), perLimitCrLf,
         tooMany.arg(perLimitCrLf), 2000},
        {"a line over the limit after two functions, CR only",
         functions(2, 30, "\r") + longLine + "\r" + functions(3, 30, "\r"), 2,
         prefix + QStringLiteral("3. sora túl hosszú (több mint 256 KB): csak az előtte álló 2 funkció "
                                 "gombja látható.")},
        {"a line over the limit after two functions, CR LF, at the end of the file",
         functions(2, 30, "\r\n") + longLine, 2,
         prefix + QStringLiteral("3. sora túl hosszú (több mint 256 KB): csak az előtte álló 2 funkció "
                                 "gombja látható.")},
        {"the first line over the limit, CR only", longLine + "\r" + functions(3, 30, "\r"), 0,
         prefix + QStringLiteral("első sora túl hosszú (több mint 256 KB): egyetlen funkciója sem "
                                 "jeleníthető meg.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile f(menu);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes);
        }
        create();
        const QList<QPushButton*> buttons = window->ToolButtons();
        // Stops the test on a wrong count, since the expected text of the last line below is
        // worked out from this number.
        ASSERT_EQ(buttons.size(), c.buttons);
        EXPECT_FALSE(window->lblToolMenuNote->isHidden());
        EXPECT_EQ(window->lblToolMenuNote->text(), c.note);
        // Every shown line is whole: the last one ends as the file's line did.
        if (!buttons.isEmpty()) {
            const QString last = window->ToolMenuLines.last();
            // Functions count from 0, so with 2 buttons the last line must start "0101100001
            // Funkcio 1 ". The blank after the number keeps 1 from matching 10 or 12.
            EXPECT_TRUE(last.startsWith(QStringLiteral("0101%1 Funkcio %2 ").arg(100000 + c.buttons - 1).arg(c.buttons - 1)))
                << last.toStdString();
            EXPECT_FALSE(last.contains(QLatin1Char('\r')));
            // Together with the check for CR, the exact length shows that the line is neither cut
            // short nor carrying part of its line end.
            EXPECT_EQ(last.size(), c.width);
        }
        delete window;
        window = nullptr;
        dialogs.clear();
    }
}

TEST_F(LedgerPages, AnInstalledToolIsStartedInItsFolder)
{
    installMenu();
    const QString folder = program.file(QStringLiteral("Data\\XML\\Dorva"));
    const QString marker = files.file(QStringLiteral("started.txt"));
    // A small shell script stands in for the tool and records the folder it was started in. The
    // inner block closes the file before the start, because a program still open for writing can't
    // be executed.
    const QString tool = folder + QStringLiteral("/DORVA.exe");
    {
        QFile f(tool);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes to a temporary name and then renames it. The marker thus appears only
        // when complete, and the waiting loop can't read it half written.
        f.write("#!/bin/sh\npwd > '" + marker.toUtf8() + ".tmp' && mv '" + marker.toUtf8() + ".tmp' '" +
                marker.toUtf8() + "'\n");
    }
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    create();
    window->bgEgyebekButtonClicked(0);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    // The tool runs as a separate process, so the test waits for its marker, at most 100 times 50
    // ms, or 5 seconds.
    for (int i = 0; i < 100 && !QFile::exists(marker); ++i)
        QThread::msleep(50);
    // The canonical path has symbolic links resolved, so a temporary folder reached through a link
    // still compares equal. Trimming drops the line end that pwd adds.
    EXPECT_EQ(QString::fromUtf8(readAll(marker)).trimmed(), QDir(folder).canonicalPath());
}

TEST_F(LedgerPages, TheTestPackAsksPacksAndReportsTheArchivesFailure)
{
    create();
    const QString archive = program.file(QStringLiteral("Data\\dorva_teszt.7z"));
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    // Without the test folder, or without both keys, nothing happens.
    window->imgLoupeMouseDown(ctrlAlt);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    QDir().mkpath(program.file(QStringLiteral("Data\\XML\\Dorva\\Teszt\\sub")));
    QFile f(program.file(QStringLiteral("Data\\XML\\Dorva\\Teszt\\sub\\a.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("teszt");
    f.close();
    window->imgLoupeMouseDown(Qt::ControlModifier);
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // No at the question.
    dialogs.answerButton(QMessageBox::No);
    window->imgLoupeMouseDown(ctrlAlt);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Figyelem");
    EXPECT_EQ(dialogs.last().text, "Indulhat a dorva.7z előállítása ?");
    EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Warning);
    EXPECT_FALSE(QFile::exists(archive));

    // The archive program fails: its error is shown, not the success.
    dialogs.clear();
    // A path with no program behind it makes the packing fail after the question has been
    // accepted. The two dialogs are then the question and the error.
    SevenZip::setProgram(files.file(QStringLiteral("no-such-7zz")));
    dialogs.answerButton(QMessageBox::Yes);
    window->imgLoupeMouseDown(ctrlAlt);
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_FALSE(dialogs.messages().contains("A dorva.7z előállítása, sikeresen befejezödött..."));
    EXPECT_FALSE(QFile::exists(archive));

    // With the archive program the pack is made.
    if (QStandardPaths::findExecutable("7zz").isEmpty())
        return;
    // Where 7zz is missing the test ends above with a plain return and not a skip, because the
    // earlier checks have already counted.
    dialogs.clear();
    SevenZip::setProgram(m_sevenZip);
    dialogs.answerButton(QMessageBox::Yes);
    window->imgLoupeMouseDown(ctrlAlt);
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.last().text, "A dorva.7z előállítása, sikeresen befejezödött...");
    EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Information);
    EXPECT_TRUE(QFile::exists(archive));
}

TEST_F(LedgerPages, TheOutsideToolsFilesThatCannotBeWrittenAreReportedInHungarian)
{
    installMenu();
    create();
    const QString data = program.file(QStringLiteral("Data"));
    const QString toolFolder = QFileInfo(parameterFile()).absolutePath();
    const QString archive = program.file(QStringLiteral("Data\\dorva_teszt.7z"));
    QDir().mkpath(program.file(QStringLiteral("Data\\XML\\Dorva\\Teszt")));
    writeFile(program.file(QStringLiteral("Data\\XML\\Dorva\\Teszt\\a.txt")), "teszt");
    const bool packs = !QStandardPaths::findExecutable("7zz").isEmpty();
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;

    // Root may write anywhere: an immutable file or folder, or a folder in the way, is what
    // stops these writes here.
    enum What { Parameters, Pack };
    // Each case names one obstacle, and empty fields mean no such step. An old file that is also
    // locked tests overwriting; a locked folder with no old file tests creating a new one.
    const struct {
        const char* name;
        What what;
        QString inTheWay;   // a folder made at this path
        QString oldFile;    // a file written at this path
        QString locked;     // made immutable for the run
        QString raw;        // the system's or Qt's words, expected in the details
    } cases[] = {
        {"parameter file: a folder in the way", Parameters, parameterFile(), {}, {}, "directory"},
        {"parameter file: read-only file", Parameters, {}, parameterFile(), parameterFile(), "is not writable"},
        {"parameter file: read-only folder", Parameters, {}, {}, toolFolder, "not permitted"},
        {"pack: a folder in the way", Pack, archive, {}, {}, "Is a directory"},
        {"pack: read-only file", Pack, {}, archive, archive, "Operation not permitted"},
        {"pack: read-only folder", Pack, {}, {}, data, "Operation not permitted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.what == Pack && !packs)
            continue;
        // Earlier cases may have left a folder or a file at either path, so both kinds are
        // removed. This works only because the previous round has already released its lock.
        for (const QString& path : {parameterFile(), archive}) {
            QDir(path).removeRecursively();
            QFile::remove(path);
        }
        if (!c.inTheWay.isEmpty())
            QDir().mkpath(c.inTheWay);
        if (!c.oldFile.isEmpty())
            writeFile(c.oldFile, "régi");
        // Held in an optional so that the lock can be released in mid-round, and is also released
        // if the round is left early. When the lock can't be set the case is passed over, as the
        // write would then succeed.
        std::optional<Immutable> lock;
        if (!lockIfGiven(lock, c.locked))
            continue;
        dialogs.clear();
        if (c.what == Parameters) {
            window->bgEgyebekButtonClicked(0);
        } else {
            dialogs.answerButton(QMessageBox::Yes);
            window->imgLoupeMouseDown(ctrlAlt);
        }
        // Released as soon as the write has been tried, so the next round can clear the paths.
        lock.reset();
        ASSERT_FALSE(dialogs.shown().isEmpty());
        expectSystemFailureBox(dialogs.last(), c.raw, {QFileInfo(data).absolutePath()});
        // A failed write must leave the old file's contents as they were, neither emptied nor
        // partly replaced.
        if (!c.oldFile.isEmpty())
            EXPECT_EQ(readAll(c.oldFile), "régi");
    }
}

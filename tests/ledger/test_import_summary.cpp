// The import summary: its placeholders, the document filled from the template, the PDF.
#include "common/ProgramFolder.h"
#include "common/ScriptedDialogs.h"
#include "core/Formats.h"
#include "ledger/uXMLAdatok.h"
#include "platform/shell/DesktopApps.h"
#include "platform/text/TextControl.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// Walks the whole list instead of stopping at the first hit, so a key listed twice fails the test
// just as a missing one does. The check does not end the test: a missing key yields an empty
// string, and for a duplicate the last value wins.
QString valueOf(const QList<QPair<QString, QString>>& list, const QString& key)
{
    int found = 0;
    QString value;
    for (const auto& [k, v] : list)
        if (k == key) {
            ++found;
            value = v;
        }
    EXPECT_EQ(found, 1) << key.toStdString();
    return value;
}

// A code of -1 stands for every run without a normal exit: not started, timed out or crashed.
struct ToolRun
{
    int code = -1;
    QString out;
};

// Blocks for at most 60 seconds. Standard output comes first in the text and standard error after
// it, so a failed check can print the tool's own complaint.
ToolRun run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return {};
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is turned into -1
    // here.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

// The four pairs cover the cases of a difference: fewer than stated (120 against 118), more than
// stated (100 against 103), nothing stated against 4, and equal (3 and 3).
ImportSummaryData sample()
{
    ImportSummaryData d;
    d.clientLabel = QStringLiteral("07. Árvíztűrő Kft.");
    d.companyName = QStringLiteral("Árvíztűrő Tükörfúrógép Kft.");
    d.periodText = QStringLiteral("2026.01.01 - 2026.12.31");
    d.creationStamp = QStringLiteral("2027-02-15T10:20:30");
    d.stated = {QStringLiteral("120"), QStringLiteral("100"), QString(), QStringLiteral("3")};
    d.actual = {118, 103, 4, 3};
    d.firstVoucherDate = QDate(2026, 1, 5);
    d.lastVoucherDate = QDate(2026, 12, 30);
    return d;
}

} // namespace

// The program's own date formats, as start-up installs them.
struct ProgramFormats
{
    // The formats are global to the process, so they are held by an object: the destructor puts
    // the regional settings in place even when a failed ASSERT leaves the test early.
    ProgramFormats() { Formats::installProgramFormats(); }
    ~ProgramFormats() { Formats::set(Formats::regionalSettings()); }
};

TEST(ImportSummaryPlaceholders, StatedActualAndDifference)
{
    ProgramFormats formats;
    // The list must be built between the two clock calls, because ~akt_datum~ comes from the time
    // set here. The single-digit hour, minute, second, month and day show the zero padding.
    Formats::setNowForTesting(QDateTime(QDate(2027, 3, 1), QTime(8, 5, 9)));
    const auto list = ImportSummaryPlaceholders(sample());
    Formats::setNowForTesting(QDateTime());
    const struct
    {
        const char* key;
        const char* value;
    } expected[] = {
        {"~akt_datum~", "2027.03.01 08:05:09"},
        {"~ugyfelkod~", "07. Árvíztűrő Kft."},
        {"~ugyfelnev~", "Árvíztűrő Tükörfúrógép Kft."},
        {"~xml_keszites_datum~", "2027.02.15T10:20:30"},
        {"~xml_idoszak~", "2026.01.01 - 2026.12.31"},
        {"~kezdo_bizonylat_datum~", "2026.01.05."},
        {"~utolso_bizonylat_datum~", "2026.12.30."},
        {"~ta_b~", "120"}, {"~ta_t~", "100"}, {"~ta_n~", "0"}, {"~ta_r~", "3"},
        {"~te_b~", "118"}, {"~te_t~", "103"}, {"~te_n~", "4"}, {"~te_r~", "3"},
        // No minus sign; nothing stated gives the actual number as the difference.
        {"~el_b~", "2"},   {"~el_t~", "3"},   {"~el_n~", "4"}, {"~el_r~", "0"},
    };
    // Must be fatal: the loop below uses one index for both the list and the expected table.
    ASSERT_EQ(list.size(), int(std::size(expected)));
    for (int i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        // The order is the order of replacement.
        EXPECT_EQ(list[i].first, QString::fromUtf8(expected[i].key));
        EXPECT_EQ(list[i].second, QString::fromUtf8(expected[i].value));
    }
}

// The actual number stays 2 throughout and the difference has no sign: " 10 " gives 10 - 2 = 8, an
// empty text counts as 0 and gives 2, and -3 gives 5.
TEST(ImportSummaryPlaceholders, OddInputsAreShownAsTheyAre)
{
    const struct
    {
        const char* stated;
        const char* shown;
        const char* difference;
    } cases[] = {
        {"12a", "12a", ""},      // not a whole number: as written, no difference
        {"1,5", "1,5", ""},
        {" 10 ", " 10 ", "8"},   // blanks around a number still make a number
        {"", "0", "2"},
        {"-3", "-3", "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stated);
        ImportSummaryData d;
        d.stated[0] = QString::fromUtf8(c.stated);
        d.actual[0] = 2;
        const auto list = ImportSummaryPlaceholders(d);
        EXPECT_EQ(valueOf(list, "~ta_b~"), QString::fromUtf8(c.shown));
        EXPECT_EQ(valueOf(list, "~el_b~"), QString::fromUtf8(c.difference));
    }
    // The date's hyphens become points only when a full date is there; the T and the time after it
    // stay as they are.
    const struct
    {
        const char* stamp;
        const char* shown;
    } stamps[] = {
        {"2027-02-15T10:20:30", "2027.02.15T10:20:30"},
        {"2027-02-15", "2027.02.15"},
        {"2027-02", "2027-02"},   // shorter than a date: what is there
        {"", ""},
    };
    for (const auto& s : stamps) {
        SCOPED_TRACE(s.stamp);
        ImportSummaryData d;
        d.creationStamp = QString::fromUtf8(s.stamp);
        EXPECT_EQ(valueOf(ImportSummaryPlaceholders(d), "~xml_keszites_datum~"),
                  QString::fromUtf8(s.shown));
    }
    // Without voucher dates both dates are empty.
    ImportSummaryData none;
    EXPECT_EQ(valueOf(ImportSummaryPlaceholders(none), "~kezdo_bizonylat_datum~"), "");
    EXPECT_EQ(valueOf(ImportSummaryPlaceholders(none), "~utolso_bizonylat_datum~"), "");
}

// Each test gets its own program folder, scripted dialogs and window filled with the sample. Tests
// that need other data or another template change them before calling FormShow, which fills the
// document.
class ImportSummaryWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Takes the place of the desktop's opener, so no viewer starts and the tests can check
        // which files would have been opened. Returning true reports success.
        DesktopApps::setOpener([this](const QUrl& url) {
            opened << url.toLocalFile();
            return true;
        });
        window.Data = sample();
    }
    // The opener holds a pointer to this fixture, so it has to go before the fixture is destroyed.
    void TearDown() override { DesktopApps::setOpener(nullptr); }
    QString text() const { return window.txXMLAdatok->document()->toPlainText(); }
    // A failed ASSERT returns from this helper only, and the test goes on. The file is closed on
    // return, so the text is on disk before FormShow reads it.
    void writeTemplate(const QString& html)
    {
        QFile f(program.file(TfrmXMLAdatok::TemplateFile()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(html.toUtf8());
    }

    // Members are built in this order and destroyed in reverse, so the formats, folder and dialogs
    // are in place for the window's whole life.
    ProgramFormats formats;
    ProgramFolder program;
    ScriptedDialogs dialogs;
    TfrmXMLAdatok window;
    QStringList opened;
};

TEST_F(ImportSummaryWindow, TheShippedTemplateHoldsEveryPlaceholderAndIsFilledWhole)
{
    QFile f(program.file(TfrmXMLAdatok::TemplateFile()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString shipped = QString::fromUtf8(f.readAll());
    for (const auto& [key, value] : ImportSummaryPlaceholders(window.Data))
        EXPECT_TRUE(shipped.contains(key)) << key.toStdString();
    window.FormShow();
    const QString shown = text();
    // No sample value holds a tilde, so one left in the text means a placeholder that was not
    // filled.
    EXPECT_FALSE(shown.contains(QLatin1Char('~'))) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Árvíztűrő Tükörfúrógép Kft.")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("2026.01.05.")) << shown.toStdString();
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(ImportSummaryWindow, APlaceholderTwiceAndAValueHoldingItsOwnPlaceholder)
{
    // ~ugyfelkod~ comes before ~ugyfelnev~ in the list. By the time the name brings in another
    // ~ugyfelkod~, that key's turn is over, and the name's own key is not searched again inside
    // the inserted text.
    writeTemplate(QStringLiteral("<html><body><p>A: ~ugyfelnev~</p><p>B: ~ugyfelnev~ / ~ugyfelkod~</p>"
                                 "</body></html>"));
    window.Data.companyName = QStringLiteral("~ugyfelnev~ és ~ugyfelkod~");
    window.FormShow();
    // Each value goes in as it is: the client label was put in before the company name.
    EXPECT_EQ(text(), "A: ~ugyfelnev~ és ~ugyfelkod~\n"
                      "B: ~ugyfelnev~ és ~ugyfelkod~ / 07. Árvíztűrő Kft.");
}

TEST_F(ImportSummaryWindow, AMissingTemplateIsToldOverAnEmptyDocumentAndTovabbStillCloses)
{
    // The document is filled once first, so that the empty text after the second call proves the
    // old summary was cleared.
    window.FormShow();
    ASSERT_FALSE(text().isEmpty());
    QFile::remove(program.file(TfrmXMLAdatok::TemplateFile()));
    window.FormShow();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Error);
    EXPECT_EQ(dialogs.last().text,
              TfrmXMLAdatok::MissingTemplateText(program.file(TfrmXMLAdatok::TemplateFile())));
    // The line above compares with the program's own function; this one pins the wording itself.
    EXPECT_TRUE(dialogs.last().text.startsWith("Az összesítő sablonja nem található: "));
    EXPECT_TRUE(text().isEmpty());
    window.show();
    window.Button1->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
}

TEST_F(ImportSummaryWindow, EscapeAndClosingTheFrameDoNotLeave)
{
    window.show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Delivered directly, without the event queue, so the window has handled the key by the next
    // line.
    QApplication::sendEvent(&window, &escape);
    EXPECT_TRUE(window.isVisible());
    window.close();
    EXPECT_TRUE(window.isVisible());
    window.Button1Click();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ImportSummaryWindow, NyomtatasWritesAPasswordProtectedPdf)
{
    // The PDF is read back with outside tools; a machine without them skips the test instead of
    // failing it.
    if (!QFile::exists("/usr/bin/pdftotext") || !QFile::exists("/usr/bin/pdfinfo"))
        GTEST_SKIP() << "poppler-utils missing";
    window.FormShow();
    window.Button2->click();
    const QString pdf = program.file(TfrmXMLAdatok::OutputFile());
    ASSERT_TRUE(window.LastPdf.ok()) << window.LastPdf.error.toStdString();
    EXPECT_EQ(window.LastPdf.path, pdf);
    EXPECT_EQ(opened, QStringList{pdf});
    EXPECT_TRUE(dialogs.shown().isEmpty());
    // The final "-" sends the extracted text to standard output, where run() collects it.
    const ToolRun withPassword = run("/usr/bin/pdftotext", {"-upw", "dinny", pdf, "-"});
    EXPECT_EQ(withPassword.code, 0);
    EXPECT_TRUE(withPassword.out.contains("Árvíztűrő Tükörfúrógép Kft.")) << withPassword.out.toStdString();
    EXPECT_TRUE(withPassword.out.contains("118")) << withPassword.out.toStdString();
    // The same file opened without the password must fail. The successful run above rules out a
    // missing tool or a broken PDF as the cause.
    EXPECT_NE(run("/usr/bin/pdftotext", {pdf, "-"}).code, 0);
    // The line end in the pattern keeps a count such as 10 from passing as 1.
    EXPECT_TRUE(run("/usr/bin/pdfinfo", {"-upw", "dinny", pdf}).out.contains(QRegularExpression("Pages:\\s+1\\n")));
}

TEST_F(ImportSummaryWindow, ALongSummaryGivesAPdfOfTwoPages)
{
    if (!QFile::exists("/usr/bin/pdfinfo"))
        GTEST_SKIP() << "poppler-utils missing";
    QString html = QStringLiteral("<html><body><p>~ugyfelnev~</p>");
    for (int i = 0; i < 60; ++i)
        html += QStringLiteral("<p>sor %1</p>").arg(i);
    writeTemplate(html + QStringLiteral("</body></html>"));
    window.FormShow();
    // Checked before printing, so a wrong count in the PDF can be told from a wrong layout in the
    // control.
    ASSERT_EQ(window.txXMLAdatok->CurrentPages(), 2);
    window.Button2Click();
    ASSERT_TRUE(window.LastPdf.ok()) << window.LastPdf.error.toStdString();
    const ToolRun info = run("/usr/bin/pdfinfo", {"-upw", "dinny", window.LastPdf.path});
    EXPECT_TRUE(info.out.contains(QRegularExpression("Pages:\\s+2\\n"))) << info.out.toStdString();
}

TEST_F(ImportSummaryWindow, AFailedPdfIsToldWithTheFileAndLeavesNoFileThere)
{
    window.FormShow();
    // A file where the output folder should be: nothing can be written under it.
    const QString folder = program.file(QStringLiteral("Data\\XML"));
    // The folder has to go first, since a file cannot be created under a name a directory holds.
    QDir(folder).removeRecursively();
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    window.Button2Click();
    EXPECT_FALSE(window.LastPdf.ok());
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_TRUE(dialogs.last().text.contains("xml_adatok.pdf")) << dialogs.last().text.toStdString();
    // A failed print must stop before the opener is called.
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(QFile::exists(program.file(TfrmXMLAdatok::OutputFile())));
}

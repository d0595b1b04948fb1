// The chamber's report file written from the report window.
#include "ChamberFixture.h"

#include "chamber_report/ChamberReportXml.h"
#include "core/DbGrid.h"
#include "core/Formats.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QProcess>

namespace {

// An unopenable file and an empty one both come back as an empty array, so a comparison of two
// results means something only once one side is known to have content. The file is opened without
// text translation, so the CRLF line ends stay in the bytes compared.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The rows of the golden file: escapes in the name and the firm id, nil amounts, and
// halves rounded to the even neighbour.
QList<QMap<QString, QString>> goldenRows()
{
    // The name holds all five characters XML reserves, plus a ready-made "&lt;" that must be
    // escaped again and not taken for an escape already done.
    auto a = completeRow(kTaxA, QStringLiteral("Alfa & Társa \"Kft.\" <Pécs> 'Ő' &lt;"));
    a["J_KIADAS"] = "2";
    a["TARSAZON"] = "001234";
    // 12.5 and 13.5 lie on either side of an even number: rounding to even gives 12 and 14,
    // rounding up would give 13 and 14. Below, 1.5 and 2.5 both become 2.
    a["MEGBDIJA"] = "12.5";
    a["RAFORA"] = "13.5";
    a["UGYMNB"] = "1";
    a["V_FAJTA"] = "2";
    a["ARBEV_O"] = "1.5";
    a["MERLEG_O"] = "2.5";
    auto b = completeRow(kTaxB, QStringLiteral("Béta Bt."));
    b["BTIPUS"] = "9";
    b["MEGBDIJA"] = "0.5";
    b["ARBEV_O"] = "0";
    b["MERLEG_O"] = "0";
    b["UGYKOZER"] = "1";
    b["UGYERTEK"] = "1";
    b["UGYTIPUS"] = "2";
    b["BFORDNAP"] = "2025";
    auto c = completeRow(kTaxC, QStringLiteral("Gamma Zrt."));
    c["J_KIADAS"] = "2";
    c["TARSAZON"] = "&1";
    c["BTIPUS"] = "5";
    c["ARBEV_O"] = "0";
    // Not a half: .49 drops to 100000 under either way of rounding.
    c["MERLEG_O"] = "100000.49";
    c["MEGBDIJA"] = "1000";
    c["RAFORA"] = "2.5";
    c["UGYTIPUS"] = "3";
    return {a, b, c};
}

struct ReportFile : ReportWindow
{
    TempDir target;
    // The report's file name carries the minute, so the clock must stand still while the window
    // writes and the test builds its expected name. The destructor passes a null date-time so this
    // minute is not left behind for the next test.
    ReportFile() { Formats::setNowForTesting(QDateTime(QDate(2026, 5, 4), QTime(7, 8, 59))); }
    ~ReportFile() override { Formats::setNowForTesting(QDateTime()); }

    QString expectedPath() const
    {
        // 07:08:59 appears as 07.08: the seconds are cut off, not rounded up to 07.09. The 2019 is
        // the year of the report and does not follow the clock.
        return target.path() + QStringLiteral("/mkvk_kibocsatott_jelentes_2019_2026.05.04_07.08.xml");
    }
    QStringList filesWritten() const
    {
        // Hidden files count too, so a temporary file with a leading dot left beside the report
        // would be noticed.
        return QDir(target.path()).entryList(QDir::Files | QDir::Hidden);
    }
};

} // namespace

TEST_F(ReportFile, WrittenByteForByteAndWellFormed)
{
    writeRows(goldenRows());
    open();
    // The answer is queued before the click, because the handler runs through to its closing
    // message before it returns.
    dialogs.answerText(target.path());
    window->BitBtn2Click();
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown()[0].kind, "folder");
    EXPECT_TRUE(dialogs.shown()[0].title.startsWith(
        "Kérem adja meg az MKVK egységes adatszolgáltatás (.xml) fájl mentési helyét !\r\n\r\n"));
    EXPECT_EQ(dialogs.last().title, "Információ");
    EXPECT_EQ(dialogs.last().text,
              "Az MKVK egységes adatszolgáltatáshoz szükséges adatállomány (.xml) létrehozása, "
              "sikeresen befejezödött...\r\n\r\nAz ügyfélkapus adatszolgáltatáshoz szükséges "
              "adatállományt ezen az elérési úton találja: " +
                  expectedPath());
    const QByteArray golden =
        readFile(QStringLiteral(KESTRO_SOURCE_DIR "/tests/chamber/golden/report.xml"));
    // Without this check a missing golden file and a missing report would compare equal, both
    // being empty.
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(readFile(expectedPath()), golden);
    EXPECT_EQ(filesWritten(), QStringList{QFileInfo(expectedPath()).fileName()});
    // One wait a row while checking, one at the end; the panel is gone afterwards.
    EXPECT_EQ(waits, (QList<int>{250, 250, 250, 1000}));
    EXPECT_FALSE(window->gbDownload->isVisible());
    // The walk over the rows must give the grid back its updates and return to the first record.
    EXPECT_FALSE(rows()->controlsDisabled());
    EXPECT_EQ(rows()->recNo(), 1);

    // A parser outside the program judges well-formedness; no schema is given, so element names
    // and order rest on the golden comparison above.
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), expectedPath()});
    // This is also false when the program could not be started, hence the hint about the package.
    ASSERT_TRUE(lint.waitForFinished(30000)) << "xmllint (libxml2-utils) is needed";
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

TEST_F(ReportFile, EveryTextElementIsEscapedAmpersandFirst)
{
    // Were the ampersand replaced last, "<" would turn into "&lt;" and then into "&amp;lt;". Only
    // text that already held "&lt;" may end that way.
    EXPECT_EQ(ChamberReportEscape("a&b'c\"d<e>f&lt;"), "a&amp;b&apos;c&quot;d&lt;e&gt;f&amp;lt;");
    XmlStatRow r = {};
    r.J_KIADAS = "<";
    r.TARSAZON = "&1";
    r.MEGNEVEZ = "Név";
    r.ADOSZAM = "'";
    r.BTIPUS = "\"";
    r.UGYKOZER = ">";
    r.UGYMNB = "&";
    r.UGYERTEK = "&";
    r.V_FAJTA = "&";
    r.UGYTIPUS = "&";
    r.BFORDNAP = "&";
    const QString text = QString::fromUtf8(ChamberReportXml({r}));
    // Each pattern is a raw value between the end of its opening tag and the start of its closing
    // tag.
    for (const char* raw : {"><<", ">&1<", ">'<", ">\"<", ">><", ">&<"})
        EXPECT_FALSE(text.contains(QLatin1String(raw))) << raw;
    for (const char* escaped : {">&lt;</schema:JelentesKiadasa>", ">&amp;1</schema:Tarsasag",
                                ">&apos;</schema:UgyfelAdoszama>", ">&quot;</schema:MegbizasTipus>",
                                ">&gt;</schema:UgyfelKozerd>", ">&amp;</schema:UgyfelMnb>"})
        EXPECT_TRUE(text.contains(QLatin1String(escaped))) << escaped;
}

TEST_F(ReportFile, AnIncompleteRowStopsTheReportAndBecomesCurrent)
{
    auto rowsWritten = goldenRows();
    // The first two rows stay complete, so the check has to get past them before it fails on the
    // third.
    rowsWritten[2]["V_FAJTA"] = "";
    writeRows(rowsWritten);
    open();
    dialogs.answerText(target.path());
    window->BitBtn2Click();
    EXPECT_TRUE(filesWritten().isEmpty());
    // Three good rows give three waits of 250, so the failing row stops the walk before its own
    // wait.
    EXPECT_EQ(waits, (QList<int>{250, 250}));
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Error);
    EXPECT_TRUE(dialogs.last().text.startsWith("Sajnálom, a folyamat megszakadt"));
    EXPECT_TRUE(dialogs.last().text.endsWith("zöld színű. "));
    // Record numbers start at 1 and grid rows at 0, so record 3 is grid row 2 below.
    EXPECT_EQ(rows()->recNo(), 3);
    EXPECT_FALSE(rows()->controlsDisabled());
    EXPECT_EQ(window->eMegnevezes_2016->text(), "Gamma Zrt.");
    EXPECT_EQ(window->grdxmlsTAT16->currentIndex().row(), 2);
    EXPECT_FALSE(window->gbDownload->isVisible());
}

TEST_F(ReportFile, NothingIsWrittenForAnEmptyTableOrACancelledFolder)
{
    open();
    dialogs.answerText(QString());   // cancelled
    window->BitBtn2Click();
    dialogs.answerText(target.path());
    window->BitBtn2Click();
    EXPECT_EQ(dialogs.messages(), QStringList());
    EXPECT_TRUE(filesWritten().isEmpty());
    EXPECT_TRUE(waits.isEmpty());
    EXPECT_FALSE(rows()->controlsDisabled());
}

TEST_F(ReportFile, AFolderThatCannotBeWrittenIsNamedAndNoHalfFileStays)
{
    writeRows(goldenRows());
    open();
    // A file where the folder should be: nothing can be created under it.
    const QString notAFolder = target.write("foglalt", "x");
    dialogs.answerText(notAFolder);
    window->BitBtn2Click();
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.last().title, "Hiba");
    EXPECT_EQ(dialogs.last().text,
              "A(z) " + notAFolder + "/mkvk_kibocsatott_jelentes_2019_2026.05.04_07.08.xml"
              " állomány nem írható.");
    EXPECT_EQ(filesWritten(), QStringList{"foglalt"});
    EXPECT_FALSE(window->gbDownload->isVisible());
    EXPECT_FALSE(rows()->controlsDisabled());
    // The wait of 1000 belongs to a finished report and must not come after a failed write.
    EXPECT_FALSE(waits.contains(1000));
}

TEST_F(ReportFile, ASecondReportInTheSameMinuteReplacesTheFirst)
{
    writeRows({goldenRows()[0]});
    open();
    QFile old(expectedPath());
    // The fixed clock makes this the very path the report will use.
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("régi");
    old.close();
    dialogs.answerText(target.path());
    window->BitBtn2Click();
    const QByteArray written = readFile(expectedPath());
    // Appending to the old file would leave "régi" at the front.
    EXPECT_TRUE(written.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE(written.contains("Alfa &amp; Társa"));
    EXPECT_EQ(filesWritten().size(), 1);
}

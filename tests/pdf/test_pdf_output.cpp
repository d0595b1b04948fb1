// PDF files written through the one PDF layer, read back with poppler's tools.
#include "common/TempDir.h"
#include "platform/pdf/PdfOutput.h"
#include "platform/shell/DesktopApps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// rc is -1 when the tool crashed, so a crash never compares equal to the success code 0.
struct ToolRun
{
    int rc = -1;
    QString out;
};

// Only standard output comes back; what the tool writes to stderr is not part of out.
ToolRun run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput())};
}

// Two pages, each with its own line of text.
bool drawTwoPages(QPagedPaintDevice& device, QString&)
{
    QPainter p(&device);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    p.drawText(QPointF(100, 300), QStringLiteral("Első oldal árvíztűrő"));
    device.newPage();
    p.drawText(QPointF(100, 300), QStringLiteral("Második oldal"));
    // Ending the painter here, not in its destructor, makes the result of end() the callback's
    // answer to WritePdf.
    return p.end();
}

// Each test gets its own folder and an opener that only records the path it was given, so no real
// viewer starts. An opener that returns true counts as a viewer that started.
struct PdfOutputTest : ::testing::Test
{
    TempDir dir;
    QStringList opened;
    PdfOutputTest()
    {
        DesktopApps::setOpener([this](const QUrl& url) {
            opened << url.toLocalFile();
            return true;
        });
    }
    // The opener captures this, so it has to be taken out before the fixture's members are
    // destroyed. The reset also removes an opener that a test put in itself.
    ~PdfOutputTest() override { DesktopApps::setOpener(nullptr); }
    PdfPrintSettings settings(const QString& name)
    {
        PdfPrintSettings s;
        s.output = dir.file(name);
        return s;
    }
    // Hidden files are listed too, so a temporary file with a leading dot would be seen. Folders
    // are not listed and not searched, which keeps the "zart" folder of the failure test out of
    // the result.
    QStringList leftovers() const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

} // namespace

TEST_F(PdfOutputTest, WritesEveryPageInTheOrientationAndOpensItWhenAsked)
{
    const struct
    {
        const char* orientation;
        const char* show;
        bool landscape;
    } rows[] = {{"portrait", "yes", false}, {"landscape", "no", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.orientation);
        // The list would otherwise still hold the portrait file when the landscape row, which asks
        // for no viewer, expects it empty.
        opened.clear();
        PdfPrintSettings s = settings(QStringLiteral("ki %1.pdf").arg(row.orientation));
        s.Orientation = row.orientation;
        s.ShowPDF = row.show;
        const PdfResult r = WritePdf(s, drawTwoPages);
        ASSERT_TRUE(r.ok()) << qPrintable(r.error);
        EXPECT_EQ(r.path, s.output);
        const ToolRun info = run("pdfinfo", {s.output});
        ASSERT_EQ(info.rc, 0);
        // The closing newline keeps 2 from matching the start of a longer number such as 20.
        EXPECT_TRUE(info.out.contains(QRegularExpression("Pages:\\s+2\\n"))) << qPrintable(info.out);
        EXPECT_TRUE(info.out.contains("(A4)")) << qPrintable(info.out);
        EXPECT_TRUE(info.out.contains(QRegularExpression("Encrypted:\\s+no"))) << qPrintable(info.out);
        const QRegularExpressionMatch m =
            QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+)").match(info.out);
        ASSERT_TRUE(m.hasMatch());
        // Width is compared with height: portrait A4 is about 595 x 842 points, which gives false,
        // and landscape about 842 x 595, which gives true.
        EXPECT_EQ(m.captured(1).toDouble() > m.captured(2).toDouble(), row.landscape);
        const ToolRun text = run("pdftotext", {"-layout", s.output, "-"});
        EXPECT_TRUE(text.out.contains(QStringLiteral("Első oldal árvíztűrő"))) << qPrintable(text.out);
        EXPECT_TRUE(text.out.contains(QStringLiteral("Második oldal"))) << qPrintable(text.out);
        EXPECT_EQ(opened, QString(row.show) == "yes" ? QStringList{s.output} : QStringList{});
        EXPECT_EQ(r.opened, QString(row.show) == "yes");
    }
    // Only the two PDFs: no temporary file stays beside them.
    EXPECT_EQ(leftovers().size(), 2) << qPrintable(leftovers().join(", "));
}

TEST_F(PdfOutputTest, AViewerThatDoesNotStartLeavesTheFileWritten)
{
    // This takes the place of the fixture's recording opener. A refusal shows only in r.opened,
    // while ok() speaks for the file alone.
    DesktopApps::setOpener([](const QUrl&) { return false; });
    const PdfResult r = WritePdf(settings("nyitatlan.pdf"), drawTwoPages);
    EXPECT_TRUE(r.ok()) << qPrintable(r.error);
    EXPECT_FALSE(r.opened);
    EXPECT_TRUE(QFileInfo::exists(r.path));
}

TEST_F(PdfOutputTest, AnExistingFileIsReplaced)
{
    PdfPrintSettings s = settings("régi.pdf");
    s.ShowPDF = "no";
    dir.write("régi.pdf", "not a pdf");
    const PdfResult r = WritePdf(s, drawTwoPages);
    ASSERT_TRUE(r.ok()) << qPrintable(r.error);
    QFile f(s.output);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The old content began with "not a pdf", so the signature at the very start shows that it was
    // replaced, not added to.
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
}

TEST_F(PdfOutputTest, APasswordIsNeededToOpenAndOnlyTheRightOneReads)
{
    PdfPrintSettings s = settings("titkos.pdf");
    s.ShowPDF = "no";
    // The space and the accented letter check that the password reaches the encryption in one
    // piece and in the encoding poppler's tools expect.
    s.UserPassword = QStringLiteral("ab cé");
    const PdfResult r = WritePdf(s, drawTwoPages);
    ASSERT_TRUE(r.ok()) << qPrintable(r.error);
    EXPECT_NE(run("pdftotext", {s.output, "-"}).rc, 0);
    EXPECT_NE(run("pdftotext", {"-upw", "rossz", s.output, "-"}).rc, 0);
    const ToolRun text = run("pdftotext", {"-upw", s.UserPassword, s.output, "-"});
    EXPECT_EQ(text.rc, 0);
    EXPECT_TRUE(text.out.contains(QStringLiteral("Második oldal"))) << qPrintable(text.out);
    const ToolRun info = run("pdfinfo", {"-upw", s.UserPassword, s.output});
    EXPECT_TRUE(info.out.contains("AES-256")) << qPrintable(info.out);
    // The owner password is the same one.
    EXPECT_EQ(run("pdftotext", {"-opw", s.UserPassword, s.output, "-"}).rc, 0);
    // The exact list also rules out an unencrypted copy left beside the protected file.
    EXPECT_EQ(leftovers(), QStringList{"titkos.pdf"});
}

TEST_F(PdfOutputTest, FailuresNameTheFileAndLeaveNothingBehind)
{
    // An unwritable folder.
    {
        PdfPrintSettings s = settings("zart/doku.pdf");
        QDir().mkpath(dir.file("zart"));
        QFile::setPermissions(dir.file("zart"), QFile::ReadOwner | QFile::ExeOwner);
        // Root is not held back by permission bits, so for root the target moves under /proc,
        // where no folder can be created.
        if (geteuid() == 0)
            s.output = "/proc/kestro-nem-irhato/doku.pdf";
        const PdfResult r = WritePdf(s, drawTwoPages);
        // No check stands between the write and this line, so the folder becomes writable again
        // whatever the result was.
        QFile::setPermissions(dir.file("zart"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.path.isEmpty());
        EXPECT_TRUE(r.error.contains(QDir::toNativeSeparators(s.output))) << qPrintable(r.error);
        EXPECT_FALSE(QFileInfo::exists(s.output));
    }
    // A drawing that fails.
    {
        PdfPrintSettings s = settings("rossz.pdf");
        // The callback's reason has to reach r.error together with the file name.
        const PdfResult r = WritePdf(s, [](QPagedPaintDevice&, QString& reason) {
            reason = "elromlott";
            return false;
        });
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.error.contains("rossz.pdf") && r.error.contains("elromlott")) << qPrintable(r.error);
        EXPECT_FALSE(QFileInfo::exists(s.output));
    }
    // Encryption that cannot run: the unencrypted drawing is removed and the error says so.
    {
        PdfPrintSettings s = settings("nyilt.pdf");
        s.UserPassword = "abcde";
        const QByteArray path = qgetenv("PATH");
        // With PATH naming a folder that does not exist, the drawing succeeds but the program
        // needed for encrypting is not found. The variable belongs to the whole test process, so
        // it is put back before anything is checked.
        qputenv("PATH", dir.file("nincs-itt").toLocal8Bit());
        const PdfResult r = WritePdf(s, drawTwoPages);
        qputenv("PATH", path);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.error.contains("nyilt.pdf") && r.error.contains(QStringLiteral("titkosítatlan")))
            << qPrintable(r.error);
        EXPECT_FALSE(QFileInfo::exists(s.output));
    }
    // This covers all three failures at once, so a file left by any of them shows here.
    EXPECT_EQ(leftovers(), QStringList{});
    EXPECT_TRUE(opened.isEmpty());
}

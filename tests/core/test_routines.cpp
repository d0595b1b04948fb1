/*
 * Exercises the shared helpers for month ends, file copying, folder removal, the progress bar,
 * spreadsheet detection and the default printer. File tests work in their own temporary folder,
 * and scripted dialogs record the messages, so a test can tell a silent refusal from a reported
 * failure.
 */
#include "common/FileBytes.h"
#include "common/ScriptedDialogs.h"
#include "common/TempDir.h"
#include "core/SharedRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <gtest/gtest.h>

TEST(LastDayOfMonth, Table)
{
    // February is the hard case: 2028 is a leap year, but 2100 is not, being divisible by 100 and
    // not by 400. A date already on the last day stays put.
    const struct { QDate in, out; } cases[] = {
        {{2028, 2, 10}, {2028, 2, 29}},
        {{2026, 2, 10}, {2026, 2, 28}},
        {{2026, 11, 30}, {2026, 11, 30}},
        {{2026, 12, 1}, {2026, 12, 31}},
        {{2100, 2, 1}, {2100, 2, 28}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(LastDayOfMonth(c.in), c.out);
    }
}

TEST(CopyFileBlockwise, CopiesWholeFilesOfAnySize)
{
    TempDir tmp;
    // Covers the empty file and uneven tails: 4097 is 2 × 2048 + 1, so copying in blocks of 2048
    // would leave a single byte for the last one.
    for (int size : {0, 1, 2048, 4097}) {
        SCOPED_TRACE(size);
        // The content varies with the position, so lost or shifted bytes show up: byte 37 is 259,
        // stored as 3.
        QByteArray bytes(size, '\0');
        for (int i = 0; i < size; ++i)
            bytes[i] = char(i * 7);
        const QString src = tmp.write(QStringLiteral("src%1.bin").arg(size), bytes);
        const QString dst = tmp.file(QStringLiteral("dst%1.bin").arg(size));
        ASSERT_TRUE(CopyFileBlockwise(src, dst));
        QFile f(dst);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes);
    }
}

TEST(CopyFileBlockwise, SkipsFoldersAndOfficeTemporaryFilesSilently)
{
    ScriptedDialogs dialogs;
    TempDir tmp;
    const QString temp = tmp.write(QStringLiteral("~$munka.doc"), "x");
    EXPECT_FALSE(CopyFileBlockwise(temp, tmp.file("copy.doc")));
    EXPECT_FALSE(QFileInfo::exists(tmp.file("copy.doc")));
    QDir().mkpath(tmp.file("mappa"));
    EXPECT_FALSE(CopyFileBlockwise(tmp.file("mappa"), tmp.file("mappa2")));
    // A skipped entry returns false just as a failed copy does; only the absence of a message
    // tells them apart.
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST(CopyFileBlockwise, ReportsAShortWriteAsFailure)
{
    // /dev/full refuses every write with "no space left": the copy must not claim success.
    if (!QFileInfo::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    ScriptedDialogs dialogs;
    TempDir tmp;
    const QString src = tmp.write("adat.bin", QByteArray(5000, 'a'));
    EXPECT_FALSE(CopyFileBlockwise(src, "/dev/full"));
    // Exactly one message per failure, and the list must not be empty before its first entry is
    // read.
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().first(), "Másolási hiba !!! " + src);
    EXPECT_EQ(dialogs.last().title, "Figyelem");
}

TEST(CopyFileBlockwise, ReportsAMissingSource)
{
    ScriptedDialogs dialogs;
    TempDir tmp;
    EXPECT_FALSE(CopyFileBlockwise(tmp.file("nincs.bin"), tmp.file("cel.bin")));
    EXPECT_EQ(dialogs.messages(), QStringList{"Másolási hiba !!! " + tmp.file("nincs.bin")});
}

TEST(RemoveFolderRecursive, RemovesNestedAndHiddenEntries)
{
    TempDir tmp;
    tmp.write("dossz/a.dbf", "1");
    // Qt's folder listings leave out dot files unless asked for them, and one left behind would
    // keep the folder from being removed.
    tmp.write("dossz/.rejtett", "2");
    tmp.write("dossz/al/b/c.vts", "3");
    QDir().mkpath(tmp.file("dossz/ures"));
    EXPECT_TRUE(RemoveFolderRecursive(tmp.file("dossz")));
    EXPECT_FALSE(QFileInfo::exists(tmp.file("dossz")));
    // A folder that is not there: nothing changes, nothing is reported.
    EXPECT_TRUE(RemoveFolderRecursive(tmp.file("nincs")));
}

// A link in the folder's place goes as a link: the folder it leads to keeps every file,
// and a link inside the folder goes without what it leads to.
TEST(RemoveFolderRecursive, RemovesALinkAsALinkAndNeverWhatItLeadsTo)
{
    TempDir tmp;
    tmp.write("felhasznalo/jegyzet.txt", "a user's note");
    tmp.write("felhasznalo/al/level.doc", "a user's letter");
    ASSERT_TRUE(QFile::link(tmp.file("felhasznalo"), tmp.file("dossz")));
    EXPECT_TRUE(RemoveFolderRecursive(tmp.file("dossz")));
    // Asks about the link itself, because exists() follows links and would also say no for a link
    // whose target is gone.
    EXPECT_FALSE(QFileInfo(tmp.file("dossz")).isSymLink());
    tmp.write("valodi/a.dbf", "1");
    ASSERT_TRUE(QFile::link(tmp.file("felhasznalo"), tmp.file("valodi/hivatkozas")));
    EXPECT_TRUE(RemoveFolderRecursive(tmp.file("valodi")));
    EXPECT_FALSE(QFileInfo::exists(tmp.file("valodi")));
    EXPECT_EQ(readFile(tmp.file("felhasznalo/jegyzet.txt")), "a user's note");
    EXPECT_EQ(readFile(tmp.file("felhasznalo/al/level.doc")), "a user's letter");
}

TEST(ExpImpProgress, DrivesTheRegisteredBar)
{
    QProgressBar bar;
    SetExpImpProgressBar(&bar);
    // 100 is QProgressBar's default maximum. Setting it to 0 would turn the bar into a busy
    // indicator.
    ExpImpPreProgress(0);   // a zero total leaves the maximum alone
    EXPECT_EQ(bar.maximum(), 100);
    ExpImpPreProgress(5000);
    EXPECT_EQ(bar.maximum(), 5000);
    ExpImpProgress(1234, 99);
    EXPECT_EQ(bar.value(), 1234);
    // Past 2 GiB the bar keeps the proportion instead of wrapping round.
    const qint64 big = 5LL * 1024 * 1024 * 1024;
    ExpImpPreProgress(big);
    ExpImpProgress(big / 2, 0);
    // Must hold before the division below. The total, 5368709120, does not fit the bar's int
    // range, so both numbers are scaled and half the bytes must still show as about 0.5.
    EXPECT_GT(bar.maximum(), 0);
    EXPECT_NEAR(double(bar.value()) / bar.maximum(), 0.5, 0.001);
    ExpImpProgress(big, 0);
    EXPECT_EQ(bar.value(), bar.maximum());
    // Unregisters the bar before this local object is destroyed.
    SetExpImpProgressBar(nullptr);
    ExpImpProgress(10);   // no bar: nothing to do, no crash
}

TEST(IsExcelInstalled, FollowsTheDesktopRegistration)
{
    TempDir tmp;
    // Points the desktop lookup at folders inside the temporary one, so applications registered on
    // the real machine cannot affect the answer.
    qputenv("XDG_DATA_HOME", tmp.file("home").toUtf8());
    qputenv("XDG_DATA_DIRS", tmp.file("sys").toUtf8());
    EXPECT_FALSE(IsExcelInstalled());
    tmp.write("sys/applications/calc.desktop",
              "[Desktop Entry]\nName=Calc\nMimeType=text/csv;application/"
              "vnd.openxmlformats-officedocument.spreadsheetml.sheet;\n");
    // The same process answered no a moment ago, so the result must not be remembered from the
    // first call.
    EXPECT_TRUE(IsExcelInstalled());
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_DATA_DIRS");
}

TEST(DefaultPrinter, UnknownPrinterIsRefused)
{
    // Read first, to show that the refused call leaves the current default in place.
    const QString before = GetDefaultPrinterName();
    EXPECT_FALSE(SetDefaultPrinter("Nincs ilyen nyomtató"));
    EXPECT_EQ(GetDefaultPrinterName(), before);
}

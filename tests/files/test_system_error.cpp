// The Hungarian reasons of failed file operations: Qt's and the system's own English
// texts are recognised for the reason they stand for, and nothing English is passed on.
#include "platform/files/SystemError.h"

#include "common/SystemFailures.h"
#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <QSaveFile>
#include <QTemporaryDir>

#include <cerrno>
#include <filesystem>

TEST(SystemError, QtAndSystemTextsBecomeTheHungarianReasonTheyStandFor)
{
    const struct {
        QFileDevice::FileError kind;
        QString qtText;
        QString expected;
    } cases[] = {
        {QFileDevice::WriteError, "Existing file /tmp/x/osszes.vts is not writable", "nincs hozzá jogosultság"},
        {QFileDevice::OpenError, "Operation not permitted", "nincs hozzá jogosultság"},
        {QFileDevice::OpenError, "Permission denied", "nincs hozzá jogosultság"},
        {QFileDevice::OpenError, "Filename refers to a directory", "mappa, nem fájl"},
        {QFileDevice::OpenError, "Is a directory", "mappa, nem fájl"},
        {QFileDevice::OpenError, "Not a directory", "az útvonal egy tagja fájl, nem mappa"},
        {QFileDevice::OpenError, "No such file or directory", "a fájl vagy a mappa nem található"},
        {QFileDevice::WriteError, "No space left on device", "betelt a lemez"},
        {QFileDevice::ResourceError, "Disk quota exceeded", "elfogyott a lemezkvóta"},
        {QFileDevice::OpenError, "Read-only file system", "írásvédett adathordozó"},
        {QFileDevice::OpenError, "File name too long", "túl hosszú név"},
        // Words we do not know: the kind of failure.
        {QFileDevice::WriteError, "Something odd happened", "írási hiba"},
        {QFileDevice::ReadError, "", "olvasási hiba"},
        {QFileDevice::OpenError, "Unknown error", "a fájl nem nyitható meg"},
        {QFileDevice::RenameError, "Whatever", "a fájl nem nevezhető át"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qtText.toStdString());
        EXPECT_EQ(FileErrorText(c.kind, c.qtText), c.expected);
    }
    // An errno we have no words for gives its number, never the system's English words.
    EXPECT_EQ(SystemErrorText(EHOSTDOWN), QStringLiteral("rendszerhiba (%1)").arg(EHOSTDOWN));
    EXPECT_EQ(SystemErrorText(std::make_error_code(std::errc::is_a_directory)), "mappa, nem fájl");
    EXPECT_EQ(SystemReasonText("execvp: No such file or directory", "x"), "a fájl vagy a mappa nem található");
    EXPECT_EQ(SystemReasonText("Process crashed", "a program nem indul el"), "a program nem indul el");
}

// Real failures, as root too: the reason from the files themselves is Hungarian.
TEST(SystemError, RealFileFailuresGiveHungarianReasons)
{
    TempDir dir;
    {
        // A folder where the file should be.
        QDir().mkpath(dir.file("folder.vts"));
        QSaveFile f(dir.file("folder.vts"));
        EXPECT_FALSE(f.open(QIODevice::WriteOnly));
        EXPECT_EQ(FileErrorText(f), "mappa, nem fájl") << f.errorString().toStdString();
    }
    {
        // A path under a regular file.
        dir.write("plain.txt", "x");
        QSaveFile f(dir.file("plain.txt/inner.vts"));
        EXPECT_FALSE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(englishWordsIn(FileErrorText(f)).isEmpty()) << FileErrorText(f).toStdString();
        EXPECT_FALSE(f.errorString().isEmpty());
    }
    {
        const QString target = dir.write("locked.vts", "old");
        Immutable locked(target);
        if (!locked.ok())
            GTEST_SKIP() << "the file system does not keep files immutable here";
        QSaveFile f(target);
        const bool written = f.open(QIODevice::WriteOnly) && f.write("new") == 3 && f.commit();
        EXPECT_FALSE(written);
        EXPECT_EQ(FileErrorText(f), "nincs hozzá jogosultság") << f.errorString().toStdString();
    }
}

/*
 * Checks the SHA-512 hex digest of a file in three ways: against fixed digests for tiny contents,
 * against the system's sha512sum for a 5 MiB file, and by the exception a missing file must raise.
 */
#include "common/TempDir.h"
#include "platform/ftp/FileHash.h"

#include <QProcess>

#include <gtest/gtest.h>

TEST(FileHash, Sha512OfKnownContents)
{
    TempDir tmp;
    struct Case
    {
        const char* name;
        QByteArray content;
        const char* digest;
    };
    const Case cases[] = {
        {"empty", "",
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
         "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
        {"abc", "abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
         "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString digest = Sha512HexOfFile(tmp.write(c.name, c.content));
        EXPECT_EQ(digest.toStdString(), c.digest);
    }
}

TEST(FileHash, LargeFileAgreesWithSha512sum)
{
    TempDir tmp;
    QByteArray bytes;
    // Without the shift the bytes would repeat every 256; i >> 9 changes them every 512. Byte 0 is
    // 0, while byte 512 is 15872 + 1, which is 1 in the low eight bits, so swapped or repeated
    // blocks change the digest.
    for (int i = 0; i < 5 * 1024 * 1024; ++i)
        bytes.append(char(i * 31 + (i >> 9)));
    const QString path = tmp.write("KestroArchiv26_05_Ügyfél Kft._2026.12.31.7z", bytes);

    QProcess tool;
    tool.start("sha512sum", {path});
    ASSERT_TRUE(tool.waitForFinished(30000));
    // sha512sum prints the digest, then the file name; the part before the first space is the
    // digest.
    const QString expected = QString::fromLatin1(tool.readAllStandardOutput()).section(' ', 0, 0);
    const QString digest = Sha512HexOfFile(path);
    EXPECT_EQ(digest.size(), 128);
    EXPECT_EQ(digest, expected);
}

TEST(FileHash, MissingFileThrowsNamingIt)
{
    TempDir tmp;
    try {
        Sha512HexOfFile(tmp.file("nincs.7z"));
        FAIL() << "no exception";
    } catch (const FileHashError& e) {
        EXPECT_NE(std::string(e.what()).find("nincs.7z"), std::string::npos) << e.what();
    }
}

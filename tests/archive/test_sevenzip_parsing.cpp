/*
 * Runs text in the form the 7zz console tool prints through the parsers and compares what comes
 * out, so no archive is opened and no process is started. Failure output goes two ways: classify
 * turns it into one error code, while messageLines cuts it down to the lines worth showing.
 * Progress output passes through a parser object that keeps its state between reads. Listings
 * become member records, whose flags and paths are then judged one by one. The inputs are UTF-8
 * with accented names, so a wrong decoding would also show up here.
 */
#include "platform/archive/ArchiveListing.h"
#include "platform/archive/SevenZipErrors.h"
#include "platform/archive/SevenZipProgress.h"

#include <gtest/gtest.h>

TEST(SevenZipErrors, OutputIsMappedToCodes)
{
    struct Case
    {
        const char* output;
        // Count of encrypted members handed to classify beside the text. It decides what "Wrong
        // password?" lines mean: two such lines for 2 members give InvalidPassword, one line for 2
        // members gives DamagedArchive.
        int encryptedMembers;
        int code;
    };
    // A password failure on opening the archive itself is recognised with a count of 0, so that
    // message does not depend on the count. An error that fits none of the specific kinds, like
    // the duplicate file name, ends as General.
    const Case cases[] = {
        {"System ERROR:\nerrno=28 : No space left on device", 0, SevenZipError::DiskFull},
        {"ERROR: There is not enough space on the disk : a.dbf", 3, SevenZipError::DiskFull},
        {"ERROR: Data Error in encrypted file. Wrong password? : a\n"
         "ERROR: Data Error in encrypted file. Wrong password? : b", 2, SevenZipError::InvalidPassword},
        // One of two members failing is damage, not a wrong key.
        {"ERROR: Data Error in encrypted file. Wrong password? : b", 2, SevenZipError::DamagedArchive},
        {"ERROR: x.7z\nCan not open encrypted archive. Wrong password?", 0, SevenZipError::InvalidPassword},
        {"Open ERROR: Cannot open the file as [7z] archive\nERRORS:\nIs not archive", 0,
         SevenZipError::DamagedArchive},
        {"ERRORS:\nUnexpected end of archive", 0, SevenZipError::DamagedArchive},
        {"ERROR: CRC Failed : a.dbf", 0, SevenZipError::DamagedArchive},
        {"ERROR: Duplicate filename on disk: a.txt", 0, SevenZipError::General},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(SevenZipError::classify(QString::fromUtf8(c.output), c.encryptedMembers), c.code);
    }
    // The message has to name the archive with its accented letters intact.
    EXPECT_TRUE(SevenZipError::text(SevenZipError::DiskFull, "/x/mentés.7z").contains("/x/mentés.7z"));
    // For the General code the tool's own words, passed as third argument, must reach the user.
    EXPECT_TRUE(SevenZipError::text(SevenZipError::General, "/x/a.7z", "7zz says no").contains("7zz says no"));
}

// What 7zz prints around a failure, as it printed it here: the message lines stay, the
// banner, the property block, the scan and progress lines and control characters go.
TEST(SevenZipErrors, DetailsKeepOnlyTheMessageLines)
{
    const struct
    {
        const char* name;
        // Raw output, including the backspaces with which the tool overwrites its progress on one
        // line.
        const char* printed;
        // Expected remainder, joined by single \n without blank lines or a final line end, also
        // when the input used \r\n. In the control character case ESC, BEL and DEL vanish but the
        // printable "[31m" after ESC stays, and the tab becomes a space.
        const char* lines;
    } cases[] = {
        {"a damaged member",
         "\n7-Zip (z) 26.02 (x64) : Copyright (c) 1999-2026 Igor Pavlov : 2026-06-25\n"
         " 64-bit locale=C.UTF-8 Threads:8 OPEN_MAX:20000\n\n"
         "Scanning the drive for archives:\n"
         "  0M Scan\b\b\b\b\b\b\b\b\b         \b\b\b\b\b\b\b\b\b1 file, 200232 bytes (196 KiB)\n\n"
         "Extracting archive: d.7z\n--\nPath = d.7z\nType = 7z\nPhysical Size = 200232\n"
         "Method = LZMA2:18 7zAES\nSolid = +\n\n"
         "  0%\b\b\b\b    \b\b\b\b100% 1 - b.bin\b\b\b\b\b\b\b\b\b\b\b\b\b\b              \b\b\b\b\b\b\b\b\b\b\b\b\b\b\n"
         "Sub items Errors: 1\n\nArchives with Errors: 1\n\n"
         "ERROR: Data Error in encrypted file. Wrong password? : b.bin\n",
         "Sub items Errors: 1\nArchives with Errors: 1\n"
         "ERROR: Data Error in encrypted file. Wrong password? : b.bin"},
        {"no archive, Windows line ends",
         "\r\nERROR: n.7z : n.7z\r\nOpen ERROR: Cannot open the file as [7z] archive\r\n\r\n\r\nERRORS:\r\nIs not archive\r\n",
         "ERROR: n.7z : n.7z\nOpen ERROR: Cannot open the file as [7z] archive\nERRORS:\nIs not archive"},
        {"control characters in a name",
         "ERROR: \x1b[31mrossz\x1b[0m\x07 n\xc3\xa9v\x7f.dbf\tCRC Failed\n",
         "ERROR: [31mrossz[0m név.dbf CRC Failed"},
        {"only the banner", "7-Zip (z) 26.02 (x64) : Copyright (c) 1999-2026 Igor Pavlov\n\nEverything is Ok\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SevenZipError::messageLines(QString::fromUtf8(c.printed)), QString::fromUtf8(c.lines));
    }
}

TEST(SevenZipProgress, StepsAreReadAcrossBackspacesAndSplitReads)
{
    // A QByteArray, so the pieces below are cut by bytes and not by letters.
    const QByteArray output =
        "  0%\b\b\b\b    \b\b\b\b 34% 1 + Save/sub/nagy.bin\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b"
        "                         \b\b\b\b 99% 3 - Összes.vts\b\b\b\b\b 100% 3 T árvíz.txt\n"
        "Everything is Ok\n";
    // Fed in pieces that cut a step in two.
    SevenZipProgressParser parser;
    std::vector<SevenZipProgressStep> steps;
    // Bytes 14 to 20 are two backspaces and " 34% ", while the file name only begins in the next
    // piece. The parser must therefore hold a step back until its end is seen, or 34 would be
    // reported without its name. At the end mid() returns whatever is left, even if shorter than
    // 7.
    for (int i = 0; i < output.size(); i += 7)
        for (const auto& s : parser.feed(output.mid(i, 7)))
            steps.push_back(s);

    // Exactly four: the erasing blanks and "Everything is Ok" make no step. The assertion also
    // guards the indexing below.
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].percent, 0);
    EXPECT_EQ(steps[1].percent, 34);
    // The file count and the mark before the name (1 +, 3 -, 3 T) are not part of the name.
    EXPECT_EQ(steps[1].fileName, "Save/sub/nagy.bin");
    EXPECT_EQ(steps[2].percent, 99);
    EXPECT_EQ(steps[2].fileName, "Összes.vts");
    EXPECT_EQ(steps[3].percent, 100);
    EXPECT_EQ(steps[3].fileName, "árvíz.txt");
}

TEST(ArchiveListing, MembersAndTheirSafety)
{
    const QString listing = QString::fromUtf8(
        "Listing archive: a.7z\n--\nPath = a.7z\nType = 7z\n\n----------\n"
        "Path = Save\nSize = 0\nAttributes = D drwxr-xr-x\nEncrypted = -\n\n"
        "Path = Save/tree.dbf\nSize = 1234\nAttributes = A -rw-r--r--\nEncrypted = +\n\n"
        "Path = link\nSize = 4\nAttributes = A lrwxrwxrwx\nEncrypted = -\n");
    const auto members = parseArchiveListing(listing);
    // The "Path = a.7z" above the dashed line describes the archive and is not counted. The last
    // member has no blank line after it, so the end of the text must close a block too.
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].path, "Save");
    EXPECT_TRUE(members[0].isFolder);
    EXPECT_EQ(members[1].size, 1234);
    EXPECT_TRUE(members[1].encrypted);
    EXPECT_FALSE(members[1].isLink);
    // Recognised by the leading l of the Unix mode; the Windows letter A before it says nothing
    // about links.
    EXPECT_TRUE(members[2].isLink);

    struct Case
    {
        const char* path;
        bool safe;
    };
    // Only a whole ".." component is refused, so dots inside a name such as "..hármas pont..txt"
    // pass. Backslashes count as separators and drive letters as absolute on every platform,
    // because an archive may come from another system.
    const Case cases[] = {
        {"Save/00_2026.01_2026.12_02/tree.dbf", true}, {"..hármas pont..txt", true},
        {"../kint.txt", false},  {"Save/../../kint.txt", false}, {"..\\kint.txt", false},
        {"/etc/passwd", false},  {"\\Windows\\x", false},        {"C:/x.txt", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(isSafeMemberPath(QString::fromUtf8(c.path)), c.safe);
    }
}

// The kinds and sizes the rules judge, as 7zz lists them for 7z and for the formats it
// must never be asked to unpack.
TEST(ArchiveListing, KindsSizesAndTheArchiveType)
{
    // Each case appends a single member block to this head, which carries the archive's own Type.
    const QString head = "Listing archive: a\n--\nPath = a\nType = 7z\n\n----------\n";
    const struct
    {
        const char* name;
        const char* block;
        // sizeStated tells a real 0 from a size that is absent or unusable.
        bool link, special, folder, sizeStated;
        qint64 size;
    } cases[] = {
        {"plain file", "Path = a.dbf\nSize = 12\nAttributes = A -rw-r--r--\n", false, false, false, true, 12},
        {"zip symlink without Windows letters", "Path = l\nSize = 11\nAttributes =  lrwxrwxrwx\n", true, false,
         false, true, 11},
        {"folder by Unix mode only", "Path = d\nSize = 0\nAttributes =  drwxr-xr-x\n", false, false, true, true, 0},
        {"folder by Windows letter only", "Path = d\nSize = 0\nAttributes = D\n", false, false, true, true, 0},
        {"fifo", "Path = p\nSize = 0\nAttributes = A prw-r--r--\n", false, true, false, true, 0},
        {"character device", "Path = c\nSize = 0\nAttributes =  crw-rw-rw-\n", false, true, false, true, 0},
        {"socket", "Path = s\nSize = 0\nAttributes = A srwxr-xr-x\n", false, true, false, true, 0},
        {"hard link", "Path = h\nSize = 3\nHard Link = a.dbf\n", true, false, false, true, 3},
        {"empty size", "Path = a.dbf\nSize = \n", false, false, false, false, 0},
        {"no size line", "Path = a.dbf\nAttributes = A -rw-r--r--\n", false, false, false, false, 0},
        {"size that is no number", "Path = a.dbf\nSize = 12kB\n", false, false, false, false, 0},
        {"negative size", "Path = a.dbf\nSize = -5\n", false, false, false, false, -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto members = parseArchiveListing(head + QString::fromUtf8(c.block));
        ASSERT_EQ(members.size(), 1u);
        EXPECT_EQ(members[0].isLink, c.link);
        EXPECT_EQ(members[0].isSpecial, c.special);
        EXPECT_EQ(members[0].isFolder, c.folder);
        EXPECT_EQ(members[0].sizeStated, c.sizeStated);
        // "-5" is still stored as -5 with sizeStated false, and "12kB" leaves 0, so size means
        // something only after sizeStated has been checked.
        EXPECT_EQ(members[0].size, c.size);
    }

    // A compressed stream lists one entry with neither a name nor a size.
    const QString bzip2 = "Listing archive: b.zs\n--\nPath = b.zs\nType = bzip2\n\n----------\nSize = \nPacked Size = \n";
    // A block without a Path line must still yield a member, or such a stream would look like an
    // empty archive.
    const auto stream = parseArchiveListing(bzip2);
    ASSERT_EQ(stream.size(), 1u);
    EXPECT_TRUE(stream[0].path.isEmpty());
    EXPECT_FALSE(stream[0].sizeStated);
    EXPECT_EQ(listedArchiveType(bzip2), "bzip2");
    EXPECT_EQ(listedArchiveType(head + "Path = x\nType = zip\n"), "7z"); // only the archive's own block counts
    EXPECT_EQ(listedArchiveType("----------\nPath = x\n"), "");
}

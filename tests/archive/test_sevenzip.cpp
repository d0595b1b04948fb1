/*
 * Packs, lists and unpacks real archives in temporary folders, through SevenZip itself and through
 * the shorter Pack7zArchive and Extract7zArchive. What was written is also looked at with 7zz
 * directly, so a mistake that packing and unpacking share cannot cancel itself out. Failure tests
 * check three things together: the error code, the text for the user, and that the target folder
 * or archive path is as it should be afterwards. SevenZip::setProgram changes a setting shared by
 * the whole process, so the tests that use it first save the old program and set it again
 * afterwards.
 */
#include "ArchiveTestHelpers.h"
#include "common/TempDir.h"
#include "platform/archive/ServiceArchive.h"
#include "platform/archive/ArchiveListing.h"
#include "platform/archive/SevenZip.h"
#include "platform/archive/SevenZipErrors.h"
#include "platform/files/HolderLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A small data folder: Hungarian names, nested dossier folders, an empty folder, a
// hidden file and a file large enough for 7zz to report progress.
QString makeDataTree(const TempDir& tmp, const QString& name = "Data")
{
    tmp.write(name + "/partner.dbf", "partner rows");
    tmp.write(name + "/árvíztűrő tükörfúrógép.txt", "Őrült szép ünnepi ékezetek");
    tmp.write(name + "/Save/00_2026.01_2026.12_02/tree.dbf", "tree");
    // Noise hardly shrinks, so the archive stays near this size. The damage test relies on that
    // when it changes bytes by position, and the listing test expects exactly 400000 as the
    // member's size.
    tmp.write(name + "/Save/00_2026.01_2026.12_02/Összes mérleg.vts", noise(400000, 7));
    tmp.write(name + "/Save/00_2026.01_2026.12_02/.rejtett", "hidden");
    tmp.write(name + "/Orig/M/kisvállalkozás.doc", "sablon");
    // No file lies in this folder, so readTree cannot see it; tests that care about it must ask
    // for the folder itself.
    QDir().mkpath(tmp.file(name + "/Üres mappa"));
    return tmp.file(name);
}

// The writing settings every archive of the program uses.
void setUpWriter(SevenZip& zip, const QString& archive)
{
    // AddOptions, AddRootDir and Files stay untouched: what goes into the archive is the caller's
    // to set before add(). A caller with another password sets it after this call, or it is
    // overwritten here.
    zip.SZFileName = archive;
    zip.Password = FixedArchivePassword;
    zip.LZMACompressType = SevenZip::CompressType::PPMD;
    zip.LZMACompressStrength = SevenZip::CompressStrength::ULTRA;
}

bool leftoverWorkFolders(const QString& folder)
{
    // The work folder's name begins with a dot, so without QDir::Hidden the list would be empty
    // whatever was left and the check would prove nothing. Subfolders of the given folder are not
    // searched.
    return !QDir(folder).entryList({".kestro7z-*"}, QDir::Dirs | QDir::Hidden).isEmpty();
}

}  // namespace

// The archive is examined from outside with 7zz before it is unpacked again, so a failure shows
// whether the packing or the unpacking went wrong.
TEST(SevenZip, FolderTreeWithHungarianNamesRoundTripsAndOtherToolsReadIt)
{
    TempDir tmp;
    const QString data = makeDataTree(tmp);
    const QString archive = tmp.file("mentés 2026.7z");

    const ArchiveResult packed = Pack7zArchive(archive, data);
    ASSERT_TRUE(packed.ok()) << packed.text.toStdString();

    // Member names are readable without the password, relative to the root folder.
    const QStringList names = memberNames(archive);
    EXPECT_TRUE(names.contains("árvíztűrő tükörfúrógép.txt")) << names.join('|').toStdString();
    EXPECT_TRUE(names.contains("Save/00_2026.01_2026.12_02/Összes mérleg.vts"));
    EXPECT_TRUE(names.contains("Üres mappa"));

    // PPMd, not solid, contents encrypted; 7zz accepts it with the password only.
    const ToolRun info = run7zz({"l", "-slt", "--", archive});
    EXPECT_TRUE(info.output.contains("Method = PPMD")) << info.output.toStdString();
    EXPECT_TRUE(info.output.contains("Solid = -"));
    EXPECT_TRUE(info.output.contains("Encrypted = +"));
    EXPECT_EQ(run7zz({"t", "-pbodzak", "--", archive}).exitCode, 0);
    EXPECT_NE(run7zz({"t", "-pmasik", "--", archive}).exitCode, 0);

    const ArchiveResult extracted = Extract7zArchive(archive, tmp.file("vissza"));
    ASSERT_TRUE(extracted.ok()) << extracted.text.toStdString();
    EXPECT_EQ(readTree(tmp.file("vissza")), readTree(data));
    // The tree comparison above covers files alone; an empty folder lost on the way would pass it
    // unnoticed.
    EXPECT_TRUE(QFileInfo(tmp.file("vissza/Üres mappa")).isDir());
    EXPECT_FALSE(leftoverWorkFolders(tmp.file("vissza")));
    // The folder checked above is the unpacking target, this one holds the archive; neither run
    // may leave its work folder behind.
    EXPECT_FALSE(leftoverWorkFolders(tmp.path()));
}

TEST(SevenZip, ExtractionReplacesExistingFilesAndKeepsOthers)
{
    TempDir tmp;
    const QString data = makeDataTree(tmp);
    const QString archive = tmp.file("a.7z");
    ASSERT_TRUE(Pack7zArchive(archive, data).ok());

    // "partner rows" has 12 characters and the old text more, so a file written over without being
    // cut to its new length would keep a tail and fail the comparison.
    tmp.write("target/partner.dbf", "old rows, longer than the new ones");
    tmp.write("target/sajat.txt", "mine");
    ASSERT_TRUE(Extract7zArchive(archive, tmp.file("target")).ok());
    const auto tree = readTree(tmp.file("target"));
    EXPECT_EQ(tree.value("partner.dbf"), QByteArray("partner rows"));
    // This file is not in the archive: unpacking merges into the folder and does not replace it as
    // a whole.
    EXPECT_EQ(tree.value("sajat.txt"), QByteArray("mine"));

    // Without the overwrite option an existing file stays as it is.
    tmp.write("target/partner.dbf", "kept");
    SevenZip zip;
    zip.SZFileName = archive;
    zip.Password = FixedArchivePassword;
    zip.ExtrBaseDir = tmp.file("target");
    // Leaving an existing file alone is no failure: extract() still returns true.
    ASSERT_TRUE(zip.extract()) << zip.errText().toStdString();
    EXPECT_EQ(readTree(tmp.file("target")).value("partner.dbf"), QByteArray("kept"));
}

TEST(SevenZip, ThreeWaysOfAdding)
{
    TempDir tmp;
    const QString data = makeDataTree(tmp);
    const QString dossier = data + "/Save/00_2026.01_2026.12_02";
    // This file tells recursion apart: it lies one level below the dossier folder, so the first
    // case must pack it and the third, which takes the files of that one folder, must not.
    tmp.write("Data/Save/00_2026.01_2026.12_02/sub/mélyebb.pdf", "below the folder");

    struct Case
    {
        const char* name;
        SevenZip::AddOptionSet options;
        QString root;
        QStringList files;
        QStringList expected;
    };
    // Member names follow from the root and the options. With data as root, dossier + "/tree.dbf"
    // is stored as "Save/00_2026.01_2026.12_02/tree.dbf"; with AddStoreOnlyFilename it becomes
    // "tree.dbf". In the recursive case the empty folder is a member of its own, while Save and
    // Orig appear just as parts of their files' paths. The masks are given once with a backslash
    // and once with a slash, and both must work.
    const Case cases[] = {
        {"root folder recursively, relative to it", SevenZip::AddRecurseDirs, data,
         {data + "\\*.*"},
         {".rejtett", "Orig/M/kisvállalkozás.doc", "Save/00_2026.01_2026.12_02/.rejtett",
          "Save/00_2026.01_2026.12_02/sub/mélyebb.pdf",
          "Save/00_2026.01_2026.12_02/tree.dbf", "Save/00_2026.01_2026.12_02/Összes mérleg.vts",
          "partner.dbf", "árvíztűrő tükörfúrógép.txt", "Üres mappa"}},
        {"file list relative to a root", {}, data,
         {data + "/partner.dbf", dossier + "/tree.dbf", dossier + "/Összes mérleg.vts"},
         {"Save/00_2026.01_2026.12_02/tree.dbf", "Save/00_2026.01_2026.12_02/Összes mérleg.vts",
          "partner.dbf"}},
        {"bare file names of one folder", SevenZip::AddStoreOnlyFilename, dossier,
         {dossier + "/*.*"},
         {".rejtett", "tree.dbf", "Összes mérleg.vts"}},
    };
    // Hidden files count as files, at the top of the tree as well.
    tmp.write("Data/.rejtett", "top hidden");

    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes a new archive (mode1.7z, mode2.7z, mode3.7z) beside Data, not in it, so
        // the recursive case does not meet an archive in the folder it packs.
        const QString archive = tmp.file(QString("mode%1.7z").arg(++n));
        SevenZip zip;
        setUpWriter(zip, archive);
        zip.AddOptions = c.options;
        zip.AddRootDir = c.root;
        zip.Files = c.files;
        ASSERT_TRUE(zip.add()) << zip.errText().toStdString();
        EXPECT_EQ(zip.errCode(), 0);
        QStringList expected = c.expected;
        // memberNames returns a sorted list, so the expected names must be sorted the same way.
        // The comparison is for the whole list: a member too many fails as well as one missing.
        expected.sort();
        EXPECT_EQ(memberNames(archive), expected) << memberNames(archive).join('|').toStdString();
        EXPECT_EQ(run7zz({"t", "-pbodzak", "--", archive}).exitCode, 0);
    }
}

TEST(SevenZip, PackingReplacesAnOlderArchiveOfTheSameName)
{
    TempDir tmp;
    tmp.write("a/first.txt", "1");
    tmp.write("b/second.txt", "2");
    const QString archive = tmp.file("same.7z");
    ASSERT_TRUE(Pack7zArchive(archive, tmp.file("a")).ok());
    ASSERT_TRUE(Pack7zArchive(archive, tmp.file("b")).ok());
    // The "a" command of 7zz adds to an archive that already exists, so first.txt would still be
    // listed here if the old file were not replaced.
    EXPECT_EQ(memberNames(archive), QStringList{"second.txt"});
}

TEST(SevenZip, PackingRefusesMissingFilesAndFilesOutsideTheRoot)
{
    TempDir tmp;
    tmp.write("root/in.txt", "in");
    tmp.write("other/out.txt", "out");
    struct Case
    {
        const char* name;
        QStringList files;
        int code;
    };
    // In the first case one of the two files exists, yet the run must fail as a whole and not pack
    // the part it found. The last file exists too, but has no path relative to the root that stays
    // within it.
    const Case cases[] = {
        {"missing file", {tmp.file("root/in.txt"), tmp.file("root/nincs.txt")},
         SevenZipError::FileNotFound},
        {"missing folder", {tmp.file("nincs/*.*")}, SevenZipError::FileNotFound},
        {"file outside the root", {tmp.file("other/out.txt")}, SevenZipError::General},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SevenZip zip;
        setUpWriter(zip, tmp.file("x.7z"));
        zip.AddRootDir = tmp.file("root");
        zip.Files = c.files;
        // A spy records signals from the moment it is made, so it must stand before add(). One
        // failure sends one message, not one for each file.
        QSignalSpy messages(&zip, &SevenZip::OnMessage);
        EXPECT_FALSE(zip.add());
        EXPECT_EQ(zip.errCode(), c.code);
        EXPECT_FALSE(zip.errText().isEmpty());
        EXPECT_EQ(messages.count(), 1);
        EXPECT_FALSE(QFileInfo::exists(tmp.file("x.7z")));
    }
}

TEST(SevenZip, WrongPasswordIsAnErrorAndLeavesTheTargetAlone)
{
    TempDir tmp;
    const QString data = makeDataTree(tmp);
    const QString archive = tmp.file("a.7z");
    ASSERT_TRUE(Pack7zArchive(archive, data).ok());

    // 7zz itself deletes a file it failed to overwrite; the good copy must survive.
    const QByteArray good = noise(1000, 3);
    // This path is also a member of the archive, so the unpacking has a real file to overwrite,
    // and its content differs from the packed one.
    tmp.write("target/Save/00_2026.01_2026.12_02/Összes mérleg.vts", good);
    const auto before = readTree(tmp.file("target"));

    SevenZip zip;
    zip.SZFileName = archive;
    zip.Password = "masik";
    zip.ExtrBaseDir = tmp.file("target");
    zip.ExtractOptions = SevenZip::ExtractOverwrite;
    QSignalSpy messages(&zip, &SevenZip::OnMessage);
    EXPECT_FALSE(zip.extract());
    EXPECT_EQ(zip.errCode(), SevenZipError::InvalidPassword);
    EXPECT_TRUE(zip.errText().contains("jelszó")) << zip.errText().toStdString();
    EXPECT_TRUE(zip.errText().contains("a.7z"));
    ASSERT_EQ(messages.count(), 1);
    // The first index picks the signal, the second its argument: the message carries the same code
    // that errCode() returns.
    EXPECT_EQ(messages.at(0).at(0).toInt(), SevenZipError::InvalidPassword);
    // The whole tree is compared, so this also fails if any other member had been unpacked into
    // the target.
    EXPECT_EQ(readTree(tmp.file("target")), before);
    EXPECT_FALSE(leftoverWorkFolders(tmp.file("target")));
}

// The archives that exist are opened with the right password, so their damage must be reported as
// damage and not as the wrong password of the test before.
TEST(SevenZip, DamagedAndMissingArchivesAreErrors)
{
    TempDir tmp;
    const QString data = makeDataTree(tmp);
    const QString good = tmp.file("good.7z");
    ASSERT_TRUE(Pack7zArchive(good, data).ok());
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();

    QByteArray flipped = bytes;
    // The length stays the same and each byte in the range changes. A 7z file keeps its index at
    // the end, so this copy can still be listed and fails in a member's data, while the copy cut
    // in half has lost its index.
    for (int i = 1000; i < 6000; ++i)   // inside the big member's data
        flipped[i] = char(~flipped[i]);

    struct Case
    {
        const char* name;
        QString archive;
        int code;
    };
    const Case cases[] = {
        {"bytes changed inside one member", tmp.write("flipped.7z", flipped),
         SevenZipError::DamagedArchive},
        {"cut short", tmp.write("short.7z", bytes.left(bytes.size() / 2)),
         SevenZipError::DamagedArchive},
        {"not an archive at all", tmp.write("text.7z", "just some text"),
         SevenZipError::DamagedArchive},
        {"missing", tmp.file("nincs.7z"), SevenZipError::FileNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // partner.dbf is a member of the good archive too. With overwriting on, a file let through
        // from a damaged one would turn "good rows" into "partner rows".
        tmp.write("target/partner.dbf", "good rows");
        SevenZip zip;
        zip.SZFileName = c.archive;
        zip.Password = FixedArchivePassword;
        zip.ExtrBaseDir = tmp.file("target");
        zip.ExtractOptions = SevenZip::ExtractOverwrite;
        EXPECT_FALSE(zip.extract());
        EXPECT_EQ(zip.errCode(), c.code) << zip.errText().toStdString();
        EXPECT_TRUE(zip.errText().contains(QFileInfo(c.archive).fileName()));
        EXPECT_EQ(readTree(tmp.file("target")), (QMap<QString, QByteArray>{{"partner.dbf", "good rows"}}));
    }
}

TEST(SevenZip, MembersThatWouldLandOutsideTheTargetAreRefused)
{
    TempDir tmp;
    tmp.write("work/inner/x.txt", "x");
    tmp.write("work/escape.txt", "escape");
    // 7zz keeps "../" and absolute paths only when asked for full paths (-spf).
    const QString climbing = tmp.file("climbing.7z");
    // The work folder matters: run from work/inner, 7zz stores the second name as "../escape.txt",
    // one level above wherever the archive is unpacked. The archive also holds the harmless x.txt,
    // which must stay out together with it.
    ASSERT_EQ(run7zz({"a", "-spf", climbing, "x.txt", "../escape.txt"}, tmp.file("work/inner")).exitCode, 0);
    const QString absolute = tmp.file("absolute.7z");
    ASSERT_EQ(run7zz({"a", "-spf", absolute, tmp.file("work/escape.txt")}).exitCode, 0);

    for (const QString& archive : {climbing, absolute}) {
        SCOPED_TRACE(archive.toStdString());
        SevenZip zip;
        zip.SZFileName = archive;
        // The target lies one folder deeper than the place checked below: "../escape.txt" unpacked
        // into target/deep would land in target, where readTree finds it. No password is set
        // because these archives were made without one.
        zip.ExtrBaseDir = tmp.file("target/deep");
        zip.ExtractOptions = SevenZip::ExtractOverwrite;
        EXPECT_FALSE(zip.extract());
        EXPECT_EQ(zip.errCode(), SevenZipError::UnsafeMember);
        EXPECT_TRUE(zip.errText().contains("escape.txt")) << zip.errText().toStdString();
        // If the refusal came before the target was made, there is no folder to read, and readTree
        // gives an empty map for that as well.
        EXPECT_TRUE(readTree(tmp.file("target")).isEmpty());
    }
}

TEST(SevenZip, ProgressRunsFromZeroToTheAnnouncedTotal)
{
    TempDir tmp;
    tmp.write("Data/a.bin", noise(1500000, 1));
    tmp.write("Data/b/c.bin", noise(1500000, 2));
    tmp.write("Data/d.txt", "small");
    // Two files of 1500000 bytes and the 5 of "small" make 3000005. Packing and unpacking must
    // both announce this number, so progress counts the files' own bytes and not those of the
    // archive.
    const qint64 size = 1500000 * 2 + 5;
    const QString archive = tmp.file("p.7z");

    // The operation comes as a pointer to a member function, so add and extract are held to the
    // same rules. A failed ASSERT here leaves the lambda, not the test, so the other operation is
    // still tried.
    auto check = [&](SevenZip& zip, bool (SevenZip::*operation)()) {
        QSignalSpy pre(&zip, &SevenZip::OnPreProgress);
        QSignalSpy progress(&zip, &SevenZip::OnProgress);
        ASSERT_TRUE((zip.*operation)()) << zip.errText().toStdString();
        ASSERT_EQ(pre.count(), 1);
        EXPECT_EQ(pre.at(0).at(0).toLongLong(), size);
        ASSERT_GE(progress.count(), 1);
        // Positions may repeat but not fall back, may not pass the total, and the last one must
        // reach it. The second argument of OnProgress is the position.
        qint64 last = 0;
        for (const auto& call : progress) {
            const qint64 position = call.at(1).toLongLong();
            EXPECT_GE(position, last);
            EXPECT_LE(position, size);
            last = position;
        }
        EXPECT_EQ(last, size);
    };

    SevenZip packer;
    setUpWriter(packer, archive);
    packer.AddOptions = SevenZip::AddRecurseDirs;
    packer.AddRootDir = tmp.file("Data");
    packer.Files = {tmp.file("Data/*.*")};
    {
        SCOPED_TRACE("pack");
        check(packer, &SevenZip::add);
    }

    SevenZip extractor;
    extractor.SZFileName = archive;
    extractor.Password = FixedArchivePassword;
    extractor.ExtrBaseDir = tmp.file("out");
    extractor.ExtractOptions = SevenZip::ExtractOverwrite;
    {
        SCOPED_TRACE("extract");
        check(extractor, &SevenZip::extract);
    }

    // A failed run never reports the whole amount: the backup takes a full bar for success.
    SevenZip wrong;
    wrong.SZFileName = archive;
    wrong.Password = "rossz";
    wrong.ExtrBaseDir = tmp.file("out2");
    QSignalSpy progress(&wrong, &SevenZip::OnProgress);
    EXPECT_FALSE(wrong.extract());
    // The loop also passes when the failed run sends no progress at all; what it forbids is a
    // position that reaches the total.
    for (const auto& call : progress)
        EXPECT_LT(call.at(1).toLongLong(), size);
}

TEST(SevenZip, MissingProgramIsAnErrorForEveryOperation)
{
    TempDir tmp;
    tmp.write("Data/a.txt", "a");
    // Packed while the real program is still set, so the unpacking below has a genuine archive and
    // can fail for the missing program alone.
    ASSERT_TRUE(Pack7zArchive(tmp.file("a.7z"), tmp.file("Data")).ok());

    const QString saved = SevenZip::program();
    SevenZip::setProgram(tmp.file("nincs/7zz"));
    const ArchiveResult packed = Pack7zArchive(tmp.file("b.7z"), tmp.file("Data"));
    const ArchiveResult extracted = Extract7zArchive(tmp.file("a.7z"), tmp.file("out"));
    // Set back before the results are checked: the setting outlives this test, and later ones need
    // the real 7zz.
    SevenZip::setProgram(saved);

    for (const ArchiveResult& r : {packed, extracted}) {
        EXPECT_EQ(r.code, SevenZipError::ProgramMissing);
        EXPECT_TRUE(r.text.contains("nincs/7zz")) << r.text.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(tmp.file("b.7z")));
    EXPECT_FALSE(QFileInfo::exists(tmp.file("out/a.txt")));
}

// The disk-full code is what 7zz really reports, on a small file system of our own.
TEST(SevenZip, FullDiskGivesItsOwnCode)
{
    // GTEST_SKIP leaves the test at once, so nothing below runs without the right to mount.
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    TempDir tmp;
    // Two million bytes of noise cannot be packed into the 256 KB of the file system below; text
    // that shrinks well might fit and the disk would never fill.
    tmp.write("Data/big.bin", noise(2000000, 5));
    const QString mountPoint = tmp.file("kicsi");
    QDir().mkpath(mountPoint);
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=256k", "tmpfs", mountPoint}) != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    // Declared after tmp and therefore destroyed before it: the file system is unmounted before
    // the temporary folder's own clean-up, also when a failed ASSERT leaves the test early.
    struct Unmount
    {
        QString point;
        ~Unmount() { QProcess::execute("umount", {point}); }
    } unmount{mountPoint};

    const ArchiveResult packed = Pack7zArchive(mountPoint + "/mentés.7z", tmp.file("Data"));
    EXPECT_EQ(packed.code, SevenZipError::DiskFull) << packed.text.toStdString();
    // The part written before the disk filled must not stay under the archive's name, where it
    // could be taken for a finished backup.
    EXPECT_FALSE(QFileInfo::exists(mountPoint + "/mentés.7z"));
    EXPECT_FALSE(leftoverWorkFolders(mountPoint));

    // This archive is made outside the small file system, so the unpacking is the one step that
    // meets the full disk.
    ASSERT_TRUE(Pack7zArchive(tmp.file("a.7z"), tmp.file("Data")).ok());
    const ArchiveResult extracted = Extract7zArchive(tmp.file("a.7z"), mountPoint + "/ki");
    EXPECT_EQ(extracted.code, SevenZipError::DiskFull) << extracted.text.toStdString();
}

// The e-archive's way: the plain files of one folder under bare names, with a password
// the user typed (accents included).
TEST(SevenZip, UserPasswordWithAccentsOpensOnlyWithItself)
{
    TempDir tmp;
    tmp.write("eArchive/II.B5 Lényegességi szint.doc", "text");
    tmp.write("eArchive/Osszes.pdf", noise(20000, 9));
    // An earlier run's archive in a subfolder: packing under bare names does not go into
    // subfolders, so régi.7z must be missing from the member list below.
    tmp.write("eArchive/2026_03_14_-_09_30_15/régi.7z", "earlier run");
    // The archive is written into the folder it packs, and its own name fits the mask; the exact
    // member list below shows that it does not take itself in.
    const QString archive = tmp.file("eArchive/KestroArchiv26_05_Ügyfél_2026.12.31.7z");

    SevenZip zip;
    setUpWriter(zip, archive);
    zip.Password = "Jelszó-ŐŰ 2026";
    zip.AddOptions = SevenZip::AddStoreOnlyFilename;
    zip.AddRootDir = tmp.file("eArchive");
    zip.Files = {tmp.file("eArchive/") + "*.*"};
    ASSERT_TRUE(zip.add()) << zip.errText().toStdString();
    EXPECT_EQ(memberNames(archive), (QStringList{"II.B5 Lényegességi szint.doc", "Osszes.pdf"}));

    // The second password is the first with its accents dropped. If the accents were lost on the
    // way to 7zz, both would be the same password and both would open the archive.
    for (const char* password : {"Jelszó-ŐŰ 2026", "Jelszo-OU 2026"}) {
        SCOPED_TRACE(password);
        const ArchiveResult r = Extract7zArchive(archive, tmp.file(QString("ki/") + password),
                                                 QString::fromUtf8(password));
        EXPECT_EQ(r.code, QString::fromUtf8(password) == zip.Password ? 0 : SevenZipError::InvalidPassword)
            << r.text.toStdString();
    }
    // No copy of the packed bytes was kept: the same size and seed give them again.
    EXPECT_EQ(readTree(tmp.file("ki/Jelszó-ŐŰ 2026")).value("Osszes.pdf"), noise(20000, 9));
}

// A typed password must not show in the process list: with the option set it reaches
// 7zz on its standard input, and the archive opens with it all the same.
TEST(SevenZip, PasswordOnStandardInputNeverReachesTheArguments)
{
    TempDir tmp;
    tmp.write("in/dokumentum.doc", "text");
    const QString log = tmp.file("args.log");
    // The wrapper writes each argument on a line of its own, then becomes the real 7zz through
    // exec, which keeps the standard input, so a password sent there still arrives. QString::arg
    // fills %1 with the log's path and leaves the %s of printf alone.
    const QString wrapper = tmp.write("7zz-log",
                                      QString("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\n"
                                              "exec 7zz \"$@\"\n").arg(log).toUtf8());
    QFile::setPermissions(wrapper, QFile::permissions(wrapper) | QFileDevice::ExeOwner);

    struct Case
    {
        const char* name;
        bool onStdin;
        bool passwordInArguments;
    };
    // The second case proves the first: it shows that the wrapper does log a password given as an
    // argument, so its absence with standard input means something.
    const Case cases[] = {{"standard input", true, false}, {"command line", false, true}};
    const QString password = "Titkos Jelszó 8";
    const QString saved = SevenZip::program();
    SevenZip::setProgram(wrapper);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The wrapper appends to its log, so the arguments of the case before would still be found
        // in it.
        QFile::remove(log);
        const QString archive = tmp.file(QString("%1.7z").arg(c.onStdin ? "stdin" : "args"));
        SevenZip zip;
        setUpWriter(zip, archive);
        zip.Password = password;
        zip.PasswordOnStdin = c.onStdin;
        zip.AddOptions = SevenZip::AddStoreOnlyFilename;
        zip.Files = {tmp.file("in/") + "*.*"};
        EXPECT_TRUE(zip.add()) << zip.errText().toStdString();
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString arguments = QString::fromUtf8(f.readAll());
        EXPECT_EQ(arguments.contains("Titkos"), c.passwordInArguments) << arguments.toStdString();
        EXPECT_EQ(run7zz({"t", "-p" + password, "--", archive}).exitCode, 0);
        // The password has spaces; one cut at the first space would have packed the archive with
        // "Titkos", and this would open it.
        EXPECT_NE(run7zz({"t", "-pTitkos", "--", archive}).exitCode, 0);
    }
    SevenZip::setProgram(saved);
}

TEST(SevenZip, MemberListingShowsWhatAnArchiveHoldsWithoutUnpacking)
{
    TempDir tmp;
    const QString data = makeDataTree(tmp);
    const QString archive = tmp.file("lista.7z");
    ASSERT_TRUE(Pack7zArchive(archive, data).ok());

    SevenZip zip;
    zip.SZFileName = archive;
    zip.Password = FixedArchivePassword;
    std::vector<ArchiveMember> members;
    ASSERT_TRUE(zip.listMembers(members)) << zip.errText().toStdString();
    EXPECT_EQ(zip.errCode(), 0);
    QMap<QString, ArchiveMember> byName;
    for (const ArchiveMember& m : members)
        byName.insert(m.path, m);
    ASSERT_TRUE(byName.contains("Save/00_2026.01_2026.12_02/Összes mérleg.vts"));
    // The size is that of the unpacked file, which is what a check of free space before unpacking
    // needs.
    EXPECT_EQ(byName["Save/00_2026.01_2026.12_02/Összes mérleg.vts"].size, 400000);
    EXPECT_FALSE(byName["Save/00_2026.01_2026.12_02/Összes mérleg.vts"].isFolder);
    ASSERT_TRUE(byName.contains("Üres mappa"));
    EXPECT_TRUE(byName["Üres mappa"].isFolder);
    EXPECT_TRUE(byName.contains("partner.dbf"));
    // Listing writes nothing beside the archive.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 2);

    const QString notArchive = tmp.write("szoveg.7z", "just some text");
    const struct
    {
        const char* name;
        QString archive;
        int code;
    } failures[] = {
        {"not an archive", notArchive, SevenZipError::DamagedArchive},
        {"missing", tmp.file("nincs.7z"), SevenZipError::FileNotFound},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.name);
        SevenZip bad;
        bad.SZFileName = c.archive;
        // A member is put in first, so the empty list afterwards shows that a failed listing
        // clears what the caller passed and does not leave old members to be taken for this
        // archive's.
        members.push_back({});
        EXPECT_FALSE(bad.listMembers(members));
        EXPECT_EQ(bad.errCode(), c.code) << bad.errText().toStdString();
        EXPECT_TRUE(members.empty());
    }
}

TEST(SevenZip, KeepingTheListOrderStoresTheMembersAsListed)
{
    TempDir tmp;
    // zeta stands before alfa, so an archive sorted by name would not match this list.
    const QStringList names = {"zeta.dbf", "alfa.dbf", "sub/beta.mdx", "Éva.txt"};
    for (const QString& n : names)
        tmp.write("root/" + n, n.toUtf8());
    for (bool stdinPassword : {false, true}) {
        SCOPED_TRACE(stdinPassword ? "password on stdin" : "password argument");
        SevenZip zip;
        zip.SZFileName = tmp.file("rend.7z");
        zip.Password = "titok";
        zip.PasswordOnStdin = stdinPassword;
        zip.AddOptions = SevenZip::AddKeepListOrder;
        zip.AddRootDir = tmp.file("root");
        for (const QString& n : names)
            zip.Files << tmp.file("root/" + n);
        ASSERT_TRUE(zip.add()) << zip.errText().toStdString();
        std::vector<ArchiveMember> members;
        SevenZip list;
        list.SZFileName = zip.SZFileName;
        list.Password = "titok";
        ASSERT_TRUE(list.listMembers(members));
        QStringList stored;
        // The order is read through listMembers because memberNames sorts its result and would
        // hide a wrong one.
        for (const ArchiveMember& m : members)
            stored << m.path;
        EXPECT_EQ(stored, names);
        // A new target for each round, so files unpacked in the first cannot stand in for ones
        // missing in the second.
        TempDir out;
        ASSERT_TRUE(Extract7zArchive(zip.SZFileName, out.path(), "titok").ok());
        EXPECT_EQ(readTree(out.path()), readTree(tmp.file("root")));
        EXPECT_FALSE(leftoverWorkFolders(tmp.path()));
    }
}

// A work folder is its run's while the run lives, whatever its lock file holds; the
// next clean-up takes a killed run's folder and lock away, even when the run was killed
// before it wrote a word into its lock file.
TEST(SevenZip, LeftWorkFoldersGoWhenTheirRunIsGoneWhateverTheirLockFileHolds)
{
    struct Case
    {
        const char* name;
        const char* lock; // nullptr: no lock file
        bool live;        // a run holds the lock
        bool folder;      // the work folder exists
    };
    // What decides is whether a run holds the lock, not what the file says: process 1 is alive,
    // but it holds no lock here, so that folder must go. The last two rows are the ones whose lock
    // is held, the second of them before its folder exists.
    const Case cases[] = {
        {"no lock file", nullptr, false, true},
        {"an empty lock file", "", false, true},
        {"a garbled lock file", "\x01zz\n\n", false, true},
        {"a lock naming someone else's live process", "1\ninit\nhost\n", false, true},
        {"a lone lock file", "", false, false},
        {"a live run", "", true, true},
        {"a live run whose folder is not made yet", "", true, false},
    };
    TempDir tmp;
    const QString dir = tmp.file("cel");
    QDir().mkpath(dir);
    // Keeps the lock objects until the test ends, so the two live runs still hold theirs during
    // the clean-up and the packing after it.
    std::vector<std::unique_ptr<HolderLock>> runs;
    auto work = [&](int i) { return dir + QStringLiteral("/.kestro7z-Eset%1").arg(i); };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        // The folder gets a file, so the clean-up has to remove a folder that is not empty.
        if (c.folder)
            tmp.write("cel/" + QFileInfo(work(i)).fileName() + "/archive.7z", "half an archive");
        if (c.lock) {
            QFile f(work(i) + ".lock");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.lock);
        }
        if (c.live) {
            runs.push_back(std::make_unique<HolderLock>(work(i) + ".lock"));
            ASSERT_TRUE(runs.back()->tryLock());
        }
    }
    SevenZip::removeLeftWorkFolders(dir);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // The folder of a live run stays if it was there, and none is made for the live run that
        // has no folder yet; its lock alone remains.
        EXPECT_EQ(QFileInfo::exists(work(i)), c.live && c.folder);
        EXPECT_EQ(QFileInfo::exists(work(i) + ".lock"), c.live);
    }
    // a run into the same folder works beside the live ones and leaves nothing of its own
    TempDir src;
    src.write("Data/a.txt", "a");
    ASSERT_TRUE(Pack7zArchive(dir + "/a.7z", src.file("Data")).ok());
    // The three are the folder and the lock of the first live run and the lone lock of the second.
    // The pattern fits the lock files too, so a lock left by the packing would make it four.
    EXPECT_EQ(QDir(dir).entryList({".kestro7z-*"}, QDir::AllEntries | QDir::Hidden).size(), 3);
}

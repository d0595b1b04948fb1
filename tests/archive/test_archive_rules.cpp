// What an archive may bring in, tried on real archives through the archive component:
// other formats, our own work-file names, links and special files, members of unstated
// size. Each refusal leaves the target folder exactly as it was.
#include "ArchiveTestHelpers.h"
#include "common/LoggedArchiver.h"
#include "common/TempDir.h"
#include "platform/archive/ArchiveListing.h"
#include "platform/archive/ServiceArchive.h"
#include "platform/archive/SevenZip.h"
#include "platform/archive/SevenZipErrors.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Every entry under folder with its kind, links never followed: what a refusal must
// leave as it was, including what a plain file listing would not show.
QStringList entriesOf(const QString& folder)
{
    QStringList entries;
    std::error_code ec;
    const fs::path root(folder.toStdString());
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status s = it->symlink_status();
        const char* kind = fs::is_symlink(s) ? "link" : fs::is_directory(s) ? "dir" : fs::is_regular_file(s) ? "file" : "other";
        QString entry = QString::fromStdString(it->path().lexically_relative(root).generic_string()) + " " + kind;
        if (fs::is_regular_file(s))
            entry += " " + QString::fromUtf8(readFileOrEmpty(QString::fromStdString(it->path().string())));
        entries << entry;
    }
    entries.sort();
    return entries;
}

bool runShell(const QString& command, const QString& workDir)
{
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.start("sh", {"-c", command});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A target folder holding the user's data, which every refusal must leave alone.
QString userTarget(const TempDir& tmp)
{
    tmp.write("cel/partner.dbf", "the user's rows");
    tmp.write("cel/Save/AB_2026.01_2026.12_02/I_A.doc", "the user's document");
    return tmp.file("cel");
}

void aimAt(SevenZip& zip, const QString& archive, const QString& target)
{
    zip.SZFileName = archive;
    zip.Password = FixedArchivePassword;
    zip.ExtrBaseDir = target;
    zip.ExtractOptions = SevenZip::ExtractOverwrite;
}

} // namespace

// Compressed streams and archives of other formats, named as the program's archives: with
// little room on the disk nothing is unpacked (a stream states no size and may unpack to
// gigabytes), only the listing runs.
TEST(ArchiveRules, OtherFormatsUnderOurNamesAreRefusedBeforeAnythingIsWritten)
{
    TempDir tmp;
    const QString target = userTarget(tmp);
    tmp.write("src/work.dbf", QByteArray(300000, 'x'));
    const struct
    {
        const char* format;
        const char* command; // run in src, writes ../<name>
        const char* name;
    } cases[] = {
        {"bzip2", "7zz a -tbzip2 ../bzip2.zs work.dbf", "bzip2.zs"},
        {"gzip", "7zz a -tgzip ../gzip.7z work.dbf", "gzip.7z"},
        {"xz", "7zz a -txz ../xz.zs work.dbf", "xz.zs"},
        {"lzma", "lzma -c work.dbf > ../lzma.7z", "lzma.7z"},
        {"zstd", "zstd -q -c work.dbf > ../zstd.zs", "zstd.zs"},
        {"zip", "7zz a -tzip ../zip.zs work.dbf", "zip.zs"},
        {"tar", "7zz a -ttar ../tar.7z work.dbf", "tar.7z"},
    };
    LoggedArchiver archiver(tmp);
    archiver.setFreeSpace([](const QString&) { return qint64(20000); });
    const QStringList before = entriesOf(target);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_TRUE(runShell(c.command, tmp.file("src")));
        archiver.clearLog();
        const QString archive = tmp.file(c.name);

        std::vector<ArchiveMember> members;
        SevenZip lister;
        aimAt(lister, archive, target);
        EXPECT_FALSE(lister.listMembers(members));
        EXPECT_TRUE(members.empty());

        const ArchiveResult r = Extract7zArchive(archive, target);
        EXPECT_EQ(r.code, SevenZipError::DamagedArchive) << r.text.toStdString();
        EXPECT_TRUE(r.text.startsWith("Az archívum sérült vagy nem 7z archívum")) << r.text.toStdString();
        EXPECT_EQ(archiver.log(), "l\nl\n");
        EXPECT_EQ(entriesOf(target), before);
    }
}

// Each kind of work-file name the program gives, carried by a genuine 7z archive beside
// ordinary members (made as another tool would: the program's packing leaves them out):
// refused from the listing, naming the member, nothing written. A journal is shown
// carrying the entry that once made a start delete a folder beside the program folder.
TEST(ArchiveRules, MembersBearingOurWorkFileNamesAreRefusedFromTheListing)
{
    TempDir tmp;
    const QString target = userTarget(tmp);
    const struct
    {
        const char* member;
        const char* named; // the member the refusal names
    } cases[] = {
        {".kestro-set-ledger.done", ".kestro-set-ledger.done"},
        {".kestro-set-data.journal", ".kestro-set-data.journal"},
        {".kestro-set-resort.lock", ".kestro-set-resort.lock"},
        {"Save/AB_2026.01_2026.12_02/kapcsol.dbf.kestro-old-resort", "Save/AB_2026.01_2026.12_02/kapcsol.dbf.kestro-old-resort"},
        {"Save/AB_2026.01_2026.12_02/tree.dbf.k3j9x.undo", "Save/AB_2026.01_2026.12_02/tree.dbf.k3j9x.undo"},
        {".kestro7z-Ab12Cd/archive.7z", ".kestro7z-Ab12Cd"},
        {".kestro7z-Ab12Cd.lock", ".kestro7z-Ab12Cd.lock"},
        {".kestro-work-resort-Xy12ab/tree.dbf", ".kestro-work-resort-Xy12ab"},
        {".controller-Qw12er/treeorig.dbf", ".controller-Qw12er"},
        {".kestro-restore-Data/work.dbf", ".kestro-restore-Data"},
        {".kestro-backup-4242", ".kestro-backup-4242"},
        {"partner.dbf.switch", "partner.dbf.switch"},
        {".kestro-new-partner.dbf", ".kestro-new-partner.dbf"},
        {"Save/AB_2026.01_2026.12_02/.kestro-switch-tree.dbf", "Save/AB_2026.01_2026.12_02/.kestro-switch-tree.dbf"},
    };
    const QStringList before = entriesOf(target);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        const QString src = tmp.file(QStringLiteral("src%1").arg(++n));
        tmp.write(QStringLiteral("src%1/work.dbf").arg(n), "rows");
        tmp.write(QStringLiteral("src%1/").arg(n) + QString::fromUtf8(c.member), "E\t\tXML/x.dbf\t../../victim\t1\n");
        const QString archive = tmp.file(QStringLiteral("hordozo%1.7z").arg(n));
        ASSERT_EQ(run7zz({"a", "-t7z", "-pbodzak", archive, "."}, src).exitCode, 0);
        ASSERT_TRUE(memberNames(archive).contains(QString::fromUtf8(c.member)));

        std::vector<ArchiveMember> members;
        SevenZip lister;
        aimAt(lister, archive, target);
        EXPECT_FALSE(lister.listMembers(members));
        EXPECT_EQ(lister.errCode(), SevenZipError::OwnWorkMember);

        const ArchiveResult r = Extract7zArchive(archive, target);
        EXPECT_EQ(r.code, SevenZipError::OwnWorkMember);
        EXPECT_TRUE(r.text.contains("(" + QString::fromUtf8(c.named) + ")")) << r.text.toStdString();
        EXPECT_TRUE(r.text.contains("saját munkafájljaié")) << r.text.toStdString();
        EXPECT_EQ(entriesOf(target), before);
    }
}

namespace {

// An archiver that unpacks as 7zz does and then leaves `extra` (a shell command run in
// the folder it unpacked into) there too: what a listing did not tell.
QString archiverLeaving(const TempDir& dir, const QString& real, const QString& extra)
{
    const QString path = dir.write("bin/7zz-tobb", QStringLiteral("#!/bin/sh\n'%1' \"$@\"\nrc=$?\n"
                                                                  "if [ \"$1\" = x ] && [ $rc = 0 ]; then\n"
                                                                  "  for a in \"$@\"; do case \"$a\" in -o*) out=\"${a#-o}\";; esac; done\n"
                                                                  "  cd \"$out\" && %2\n"
                                                                  "fi\nexit $rc\n")
                                                       .arg(real, extra)
                                                       .toUtf8());
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

// An archiver whose listing is the given text; it logs every command and unpacks nothing.
QString archiverListing(const TempDir& dir, const QByteArray& listing)
{
    dir.write("bin/lista.txt", listing);
    const QString path = dir.write("bin/7zz-lista", QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n"
                                                                   "[ \"$1\" = l ] && cat '%2'\nexit 0\n")
                                                        .arg(dir.file("bin/parancsok.log"), dir.file("bin/lista.txt"))
                                                        .toUtf8());
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

struct ProgramReset
{
    QString saved = SevenZip::program();
    ~ProgramReset() { SevenZip::setProgram(saved); }
};

} // namespace

// What the unpacking actually left is judged before any of it is moved: a link, a pipe,
// a second name of a file outside, or one of our names that the listing did not show
// keeps everything out, the user's folder and the file outside as they were.
TEST(ArchiveRules, WhatTheUnpackingLeftIsTakenOnlyWhenAllOfItIsPlain)
{
    TempDir tmp;
    const QString target = userTarget(tmp);
    const QString outside = tmp.write("kint/titok.txt", "outside");
    tmp.write("src/work.dbf", "rows");
    tmp.write("src/Save/AB_2026.01_2026.12_02/I_B.vts", "sheet");
    const QString archive = tmp.file("jo.7z");
    ASSERT_TRUE(Pack7zArchive(archive, tmp.file("src")).ok());
    const ProgramReset reset;

    const struct
    {
        const char* name;
        QString extra;
        int code;
        const char* named;
    } cases[] = {
        {"a link to a file outside", "ln -s '" + outside + "' Save/link.dbf", SevenZipError::UnsafeMember,
         "Save/link.dbf"},
        {"a link to a folder outside", "ln -s '" + tmp.file("kint") + "' Save/AB_2026.01_2026.12_02/kint",
         SevenZipError::UnsafeMember, "Save/AB_2026.01_2026.12_02/kint"},
        {"a pipe", "mkfifo cso.dbf", SevenZipError::NotPlainMember, "cso.dbf"},
        {"a second name of a file outside", "ln '" + outside + "' ceg.dbf", SevenZipError::UnsafeMember, "ceg.dbf"},
        {"a journal", "printf 'E\\t\\tx\\t../../victim\\t1\\n' > .kestro-set-ledger.done", SevenZipError::OwnWorkMember,
         ".kestro-set-ledger.done"},
        {"a work folder", "mkdir .controller-Ab12Cd", SevenZipError::OwnWorkMember, ".controller-Ab12Cd"},
    };
    const QStringList before = entriesOf(target);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SevenZip::setProgram(archiverLeaving(tmp, reset.saved, c.extra));
        SevenZip zip;
        aimAt(zip, archive, target);
        EXPECT_FALSE(zip.extract());
        EXPECT_EQ(zip.errCode(), c.code) << zip.errText().toStdString();
        EXPECT_TRUE(zip.errText().contains("(" + QString::fromUtf8(c.named) + ")")) << zip.errText().toStdString();
        EXPECT_EQ(entriesOf(target), before);
        EXPECT_EQ(readFileOrEmpty(outside), "outside");
    }

    // the same archive with nothing added comes in whole
    SevenZip::setProgram(archiverLeaving(tmp, reset.saved, "true"));
    SevenZip zip;
        aimAt(zip, archive, target);
    EXPECT_TRUE(zip.extract()) << zip.errText().toStdString();
    EXPECT_EQ(readFileOrEmpty(target + "/Save/AB_2026.01_2026.12_02/I_B.vts"), "sheet");
    EXPECT_EQ(readFileOrEmpty(target + "/partner.dbf"), "the user's rows");
}

// A listing that does not state a file's size, or that names no member at all, is
// refused before the unpacking runs: the free-space check could not count it.
TEST(ArchiveRules, ListingsThatDoNotTellEverythingAreRefusedBeforeUnpacking)
{
    TempDir tmp;
    const QString target = userTarget(tmp);
    const QString archive = tmp.write("valami.7z", "7z stand-in");
    const QByteArray head = "Listing archive: valami.7z\n--\nPath = valami.7z\nType = 7z\n\n----------\n";
    const struct
    {
        const char* name;
        QByteArray listing;
        int code;
    } cases[] = {
        {"a file without a size", head + "Path = Save\nSize = 0\nAttributes = D drwxr-xr-x\n\n"
                                         "Path = Save/nagy.dbf\nAttributes = A -rw-r--r--\n",
         SevenZipError::UnsizedMember},
        {"an empty size", head + "Path = nagy.dbf\nSize = \nAttributes = A -rw-r--r--\n", SevenZipError::UnsizedMember},
        {"no member at all", head, SevenZipError::DamagedArchive},
        {"a nameless entry", head + "Size = \nPacked Size = \n", SevenZipError::DamagedArchive},
        {"another type", QByteArray(head).replace("Type = 7z", "Type = gzip") + "Path = a.dbf\nSize = 1\n",
         SevenZipError::DamagedArchive},
    };
    const ProgramReset reset;
    const QStringList before = entriesOf(target);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(tmp.file("bin/parancsok.log"));
        SevenZip::setProgram(archiverListing(tmp, c.listing));
        SevenZip zip;
        aimAt(zip, archive, target);
        EXPECT_FALSE(zip.extract());
        EXPECT_EQ(zip.errCode(), c.code) << zip.errText().toStdString();
        EXPECT_EQ(readFileOrEmpty(tmp.file("bin/parancsok.log")), "l\n");
        EXPECT_EQ(entriesOf(target), before);
    }
}

/*
 * Each function sets up its own SevenZip object, runs one operation and copies the outcome into an
 * ArchiveResult, so callers must check ok().
 */
#include "platform/archive/ServiceArchive.h"

#include "platform/archive/SevenZip.h"

#include <QDir>

ArchiveResult Pack7zArchive(const QString& archive, const QString& rootFolder,
                            const QString& password)
{
    SevenZip zip;
    zip.SZFileName = archive;
    zip.Password = password;
    zip.LZMACompressType = SevenZip::CompressType::PPMD;
    zip.LZMACompressStrength = SevenZip::CompressStrength::ULTRA;
    zip.AddOptions = SevenZip::AddRecurseDirs;
    zip.AddRootDir = rootFolder;
    // The mask also matches names without a dot; a folder with nothing in it fails with
    // FileNotFound.
    zip.Files = {QDir(rootFolder).filePath(QStringLiteral("*.*"))};
    zip.add();
    return {zip.errCode(), zip.errText(), zip.errDetail()};
}

ArchiveResult Extract7zArchive(const QString& archive, const QString& targetFolder,
                               const QString& password)
{
    SevenZip zip;
    zip.SZFileName = archive;
    zip.Password = password;
    zip.ExtrBaseDir = targetFolder;
    // Without this flag extract() would skip files that already exist and still report success.
    zip.ExtractOptions = SevenZip::ExtractOverwrite;
    zip.extract();
    return {zip.errCode(), zip.errText(), zip.errDetail()};
}

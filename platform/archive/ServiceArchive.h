#pragma once
// The two ready-made archive operations of the program: the whole-folder pack (update
// packer, carried-over tool data) and the extraction of the program's own archives,
// both with the installation's fixed archive password.
#include <QString>

// The password of every archive the program writes or reads itself (update packages,
// controller template, transfer, backup and controller archives).
inline const QString FixedArchivePassword = QStringLiteral("bodzak");

struct ArchiveResult
{
    int code = 0;    // SevenZipError code, 0 on success
    QString text;    // the component's message when code is not 0
    QString details; // 7zz's or the system's own words for it: the box's details
    bool ok() const { return code == 0; }
};

// Packs every file under rootFolder, recursively, with paths relative to it, into a new
// archive (PPMd, ultra, contents encrypted, names readable).
ArchiveResult Pack7zArchive(const QString& archive, const QString& rootFolder,
                            const QString& password = FixedArchivePassword);

// Unpacks every member under targetFolder with its relative path, replacing existing
// files.
ArchiveResult Extract7zArchive(const QString& archive, const QString& targetFolder,
                               const QString& password = FixedArchivePassword);

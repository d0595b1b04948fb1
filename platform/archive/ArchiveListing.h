#pragma once
// The members of an archive as "7zz l -slt" lists them, and the test that keeps
// extraction inside its target folder.
#include <QString>
#include <vector>

struct ArchiveMember
{
    QString path;
    qint64 size = 0;
    bool isFolder = false;
    bool isLink = false;
    bool encrypted = false;
    bool sizeStated = false; // the listing gave its size as a number
    bool isSpecial = false;  // a device, a pipe or a socket by its Unix mode
};

// Parses the technical listing; the archive's own block before the "----------" line
// is skipped. A block of member lines without a "Path" line gives a member with an empty
// path, so that a listing 7zz could not fully name is never taken as complete.
std::vector<ArchiveMember> parseArchiveListing(const QString& output);

// The archive's type as the listing's own block names it ("7z", "zip", "bzip2"); empty
// when it names none.
QString listedArchiveType(const QString& output);

// The bytes the members unpack to, as the listing declares them (a sum too large for
// the type stays at its largest value).
qint64 declaredSize(const std::vector<ArchiveMember>& members);

// A member path is safe when it is relative and never climbs out of the folder it is
// extracted into ("../", absolute paths, drive letters). Both separators count, since
// archives written on Windows use backslashes.
bool isSafeMemberPath(const QString& path);

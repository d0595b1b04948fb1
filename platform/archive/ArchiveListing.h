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
};

// Parses the technical listing; the archive's own block before the "----------" line
// is skipped.
std::vector<ArchiveMember> parseArchiveListing(const QString& output);

// The bytes the members unpack to, as the listing declares them (a sum too large for
// the type stays at its largest value).
qint64 declaredSize(const std::vector<ArchiveMember>& members);

// A member path is safe when it is relative and never climbs out of the folder it is
// extracted into ("../", absolute paths, drive letters). Both separators count, since
// archives written on Windows use backslashes.
bool isSafeMemberPath(const QString& path);

#pragma once
// What the program lets in from an archive, for every archive it unpacks (backups,
// controller files, the template, transfers, update packages): the format, the member
// names, their sizes and the kinds of entries. The archive component applies them to the
// listing before anything is written and again to what the unpacking actually produced,
// before any of it is moved into place.
#include <QString>

#include <vector>

struct ArchiveMember;

namespace ArchiveRules {

// The only format the program writes and reads. Naming it to 7zz keeps every other
// format it knows (a compressed stream unpacks to any size its header does not state)
// from being opened at all.
inline const QString kFormat = QStringLiteral("7z");
inline const QString kFormatSwitch = QStringLiteral("-t7z");

// A member the archive may not bring in: the SevenZipError code and the member's name as
// the archive lists it (or as it came out, relative to the unpacking folder). A listing
// that is no 7z listing at all names no member but says why, for the details.
struct Refusal
{
    int code = 0;
    QString member;
    QString why;
    explicit operator bool() const { return code != 0; }
};

// Checks the listing of a whole archive of the given type: a member that climbs out of
// the target or has no name, a link, a device, pipe or socket, a member bearing one of
// the program's own work-file names, or a file whose size the listing does not state is
// refused, and so is a listing of another format or one without members.
Refusal checkListing(const QString& type, const std::vector<ArchiveMember>& members);

// Checks what an unpacking left in `folder` without following links: only plain folders
// and plain files with a single name are taken, none bearing our work-file names.
Refusal checkUnpacked(const QString& folder);

} // namespace ArchiveRules

/*
 * Decides whether an archive may be unpacked and whether the result may be kept. checkListing
 * judges what the archive declares about its members; checkUnpacked walks the entries really on
 * disk, since a listing is just the archive's own statement. Both stop at the first offence and
 * return it as a Refusal, which is false when nothing was found.
 */
#include "platform/archive/ArchiveRules.h"

#include "platform/archive/ArchiveListing.h"
#include "platform/archive/SevenZipErrors.h"
#include "platform/files/OwnWorkNames.h"

#include <filesystem>
#include <system_error>

namespace ArchiveRules {

namespace {

namespace fs = std::filesystem;

// The generic form uses forward slashes on every platform, so names read alike in messages.
QString fromPath(const fs::path& p)
{
    return QString::fromStdU16String(p.generic_u16string());
}

QString unreadable(const QString& where)
{
    return QStringLiteral("a kibontott elemek nem vizsgálhatók meg: %1").arg(where);
}

} // namespace

Refusal checkListing(const QString& type, const std::vector<ArchiveMember>& members)
{
    if (type != kFormat)
        return {SevenZipError::DamagedArchive, {}, QStringLiteral("Az archívum típusa: %1").arg(type)};
    if (members.empty())
        return {SevenZipError::DamagedArchive, {}, QStringLiteral("Az archívum listája egyetlen elemet sem tartalmaz.")};
    for (const ArchiveMember& m : members) {
        // Tested before the path rule, which also rejects an empty path but would report an unsafe
        // member without a name to show.
        if (m.path.isEmpty())
            return {SevenZipError::DamagedArchive, {}, QStringLiteral("Az archívum listájában névtelen elem áll.")};
        if (!isSafeMemberPath(m.path) || m.isLink)
            return {SevenZipError::UnsafeMember, m.path};
        if (m.isSpecial)
            return {SevenZipError::NotPlainMember, m.path};
        if (HasOwnWorkPart(m.path))
            return {SevenZipError::OwnWorkMember, m.path};
        // the free-space check can only count what is stated
        if (!m.isFolder && !m.sizeStated)
            return {SevenZipError::UnsizedMember, m.path};
    }
    return {};
}

Refusal checkUnpacked(const QString& folder)
{
    const fs::path root(folder.toStdU16String());
    std::error_code ec;
    // With an error code the walk reports failures instead of throwing, and these options keep it
    // from descending into linked folders.
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
    if (ec)
        return {SevenZipError::General, unreadable(folder), QString::fromStdString(ec.message())};
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            return {SevenZipError::General, unreadable(folder), QString::fromStdString(ec.message())};
        const fs::path relative = it->path().lexically_relative(root);
        const QString name = fromPath(relative);
        // Describes the entry itself; a plain status call would follow a link and report its
        // target.
        const fs::file_status status = it->symlink_status(ec);
        if (ec)
            return {SevenZipError::General, unreadable(name), QString::fromStdString(ec.message())};
        if (fs::is_symlink(status))
            return {SevenZipError::UnsafeMember, name};
        if (fs::is_directory(status)) {
            if (HasOwnWorkPart(name))
                return {SevenZipError::OwnWorkMember, name};
            // Folders skip the link count below, because a directory may normally have several
            // links on Unix systems.
            continue;
        }
        if (!fs::is_regular_file(status))
            return {SevenZipError::NotPlainMember, name};
        // a second name of a file elsewhere would carry our writes out to it
        const auto links = it->hard_link_count(ec);
        // A count that cannot be read is refused like a second name.
        if (ec || links != 1)
            return {SevenZipError::UnsafeMember, name};
        if (HasOwnWorkPart(name))
            return {SevenZipError::OwnWorkMember, name};
    }
    // A failed increment turns the iterator into the end iterator, so the loop stops as if
    // finished; this test tells a broken walk from a complete one.
    if (ec)
        return {SevenZipError::General, unreadable(folder), QString::fromStdString(ec.message())};
    return {};
}

} // namespace ArchiveRules

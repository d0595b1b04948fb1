#include "platform/archive/ArchiveRules.h"

#include "platform/archive/ArchiveListing.h"
#include "platform/archive/SevenZipErrors.h"
#include "platform/files/OwnWorkNames.h"

#include <filesystem>
#include <system_error>

namespace ArchiveRules {

namespace {

namespace fs = std::filesystem;

QString fromPath(const fs::path& p)
{
    return QString::fromStdU16String(p.generic_u16string());
}

} // namespace

Refusal checkListing(const QString& type, const std::vector<ArchiveMember>& members)
{
    if (type != kFormat)
        return {SevenZipError::DamagedArchive, type};
    if (members.empty())
        return {SevenZipError::DamagedArchive, {}};
    for (const ArchiveMember& m : members) {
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
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
    if (ec)
        return {SevenZipError::General, folder};
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            return {SevenZipError::General, folder};
        const fs::path relative = it->path().lexically_relative(root);
        const QString name = fromPath(relative);
        const fs::file_status status = it->symlink_status(ec);
        if (ec)
            return {SevenZipError::General, name};
        if (fs::is_symlink(status))
            return {SevenZipError::UnsafeMember, name};
        if (fs::is_directory(status)) {
            if (HasOwnWorkPart(name))
                return {SevenZipError::OwnWorkMember, name};
            continue;
        }
        if (!fs::is_regular_file(status))
            return {SevenZipError::NotPlainMember, name};
        // a second name of a file elsewhere would carry our writes out to it
        const auto links = it->hard_link_count(ec);
        if (ec || links != 1)
            return {SevenZipError::UnsafeMember, name};
        if (HasOwnWorkPart(name))
            return {SevenZipError::OwnWorkMember, name};
    }
    if (ec)
        return {SevenZipError::General, folder};
    return {};
}

} // namespace ArchiveRules

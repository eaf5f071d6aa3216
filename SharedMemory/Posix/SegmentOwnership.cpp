/*
 * Decides whether a process running as root may write into an attached segment, and words the
 * refusal when it may not. The owner ids the segment reports are compared with root and with the
 * id of the shared group, which is looked up by name. User and group names are fetched only for
 * the refusal text.
 */
#include "SharedMemory/Posix/SegmentOwnership.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace HVX::SharedMemory {
namespace {

std::vector<char> LookupBuffer()
{
    const long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    // sysconf gives -1 when it has no figure; that, or a size of 1 MiB or more, falls back to
    // 16384 bytes.
    return std::vector<char>(size > 0 && size < (1 << 20) ? static_cast<std::size_t>(size) : 16384);
}

std::optional<gid_t> GroupNamed(const std::string& name)
{
    if (name.empty()) return std::nullopt;
    std::vector<char> buffer = LookupBuffer();
    group entry{};
    group* found = nullptr;
    // An unknown name is no error: the call returns 0 and leaves found null, so both are checked.
    if (::getgrnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return std::nullopt;
    return found->gr_gid;
}

std::string UserText(uid_t uid)
{
    std::vector<char> buffer = LookupBuffer();
    passwd entry{};
    passwd* found = nullptr;
    std::string number = std::to_string(uid);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_name == nullptr)
        return number;
    return std::string(found->pw_name) + " (" + number + ")";
}

std::string GroupText(gid_t gid)
{
    std::vector<char> buffer = LookupBuffer();
    group entry{};
    group* found = nullptr;
    std::string number = std::to_string(gid);
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->gr_name == nullptr)
        return number;
    return std::string(found->gr_name) + " (" + number + ")";
}

} // namespace

std::string WhyNotOursToWrite(const SharedMemory& segment, const std::string& sharedGroup)
{
    // Has to come first: an unattached segment reports owner 0, which would pass below as root's
    // own.
    if (segment.GetAddress() == nullptr) return "it is not open";
    if (::geteuid() != 0) return {};
    const uid_t user = static_cast<uid_t>(segment.GetOwnerUser());
    const gid_t owningGroup = static_cast<gid_t>(segment.GetOwnerGroup());
    if (user == 0) return {};
    const auto shared = GroupNamed(sharedGroup);
    // An unknown group matches nothing, so then only segments owned by root pass.
    if (shared && *shared == owningGroup) return {};
    std::string why = "it belongs to user " + UserText(user) + " and group " + GroupText(owningGroup) +
                      ", not to root or the group " + (sharedGroup.empty() ? std::string("(none set)") : sharedGroup);
    if (!sharedGroup.empty() && !shared) why += ", which this system does not have";
    return why;
}

} // namespace HVX::SharedMemory

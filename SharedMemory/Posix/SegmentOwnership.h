#pragma once

#include <string>

#include "SharedMemory/Posix/SharedMemory.h"

namespace HVX::SharedMemory {

// The group that shares the logs between users when the product's processes run under
// several (see the README's sharing section); a setting, with this default.
inline constexpr const char* DefaultSharedGroup = "hvxlog";

// Whether this process may write into an attached segment. A process not running as root
// may write wherever the system let it open the segment for writing. Root passes every
// permission, so another user could lay out a segment for it to write into (and read root's
// entries, forge them, or hold its lock word): root writes only into segments owned by root
// or by the group sharedGroup. Empty when the segment may be written, otherwise why not, as
// "it belongs to user alice (1000) and group alice (1000), not to root or the group hvxlog".
// An unattached segment is never one to write into.
std::string WhyNotOursToWrite(const SharedMemory& segment, const std::string& sharedGroup);

} // namespace HVX::SharedMemory

#pragma once

#include "IniFile/FileAccess.h"

#include <cstddef>

namespace HVX::IniFile {

// FileAccess on the POSIX file system. Stateless, so safe from any thread.
//
// Only regular files of at most MaxFileBytes are opened (a device, FIFO or folder, or a
// larger file, cannot be opened, so it reads as an unreadable file). Opening for writing and
// creating never follow a link: a link under the name makes it unwritable, and a dangling
// link is not created through. Reading may follow a link to a regular file. The stream is
// opened on the checked descriptor through /proc/self/fd, so the file cannot be swapped
// between the check and the read (without /proc, nothing can be opened).
class PosixFileAccess final : public FileAccess {
public:
    static constexpr std::size_t MaxFileBytes = 1 << 20;

    [[nodiscard]] bool OpenReadWrite(std::fstream& stream, const std::string& name) override;
    [[nodiscard]] bool OpenReadOnly(std::fstream& stream, const std::string& name) override;
    [[nodiscard]] bool CreateIfMissing(const std::string& name) override;
    [[nodiscard]] bool Truncate(const std::string& name, std::int32_t length) override;
};

} // namespace HVX::IniFile

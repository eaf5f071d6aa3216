#pragma once

#include "IniFile/FileAccess.h"

namespace HVX::IniFile {

// FileAccess on the POSIX file system. Stateless, so safe from any thread.
class PosixFileAccess final : public FileAccess {
public:
    bool OpenReadWrite(std::fstream& stream, const std::string& name) override;
    bool OpenReadOnly(std::fstream& stream, const std::string& name) override;
    bool CreateIfMissing(const std::string& name) override;
    bool Truncate(const std::string& name, std::int32_t length) override;
};

} // namespace HVX::IniFile

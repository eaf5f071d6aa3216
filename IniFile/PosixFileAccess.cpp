#include "IniFile/PosixFileAccess.h"

#include <fcntl.h>
#include <unistd.h>

namespace HVX::IniFile {

bool PosixFileAccess::OpenReadWrite(std::fstream& stream, const std::string& name)
{
    stream.open(name, std::ios::in | std::ios::out | std::ios::binary);
    return stream.is_open();
}

bool PosixFileAccess::OpenReadOnly(std::fstream& stream, const std::string& name)
{
    stream.open(name, std::ios::in | std::ios::binary);
    return stream.is_open();
}

bool PosixFileAccess::CreateIfMissing(const std::string& name)
{
    // No O_TRUNC: this runs after a failed read-write open, which may have failed for a
    // reason other than a missing file, and a reader must never empty a settings file.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool PosixFileAccess::Truncate(const std::string& name, std::int32_t length)
{
    return ::truncate(name.c_str(), length) == 0;
}

FileAccess& FileAccess::System()
{
    static PosixFileAccess files;
    return files;
}

} // namespace HVX::IniFile

#include "IniFile/PosixFileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace HVX::IniFile {
namespace {

// Opens name with flags (never blocking: a FIFO must not hang the caller) and keeps it only
// when it is a regular file of at most MaxFileBytes; -1 otherwise, with errno set.
int OpenRegular(const std::string& name, int flags)
{
    const int fd = ::open(name.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    int error = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (!S_ISREG(info.st_mode))
        error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    else if (info.st_size > static_cast<off_t>(PosixFileAccess::MaxFileBytes))
        error = EFBIG;
    if (error == 0) return fd;
    ::close(fd);
    errno = error;
    return -1;
}

// The stream opens the very file that was checked, through its descriptor, so nothing can be
// swapped in between.
bool OpenChecked(std::fstream& stream, const std::string& name, int flags, std::ios::openmode mode)
{
    const int fd = OpenRegular(name, flags);
    if (fd < 0) return false;
    stream.open("/proc/self/fd/" + std::to_string(fd), mode | std::ios::binary);
    ::close(fd);
    return stream.is_open();
}

} // namespace

bool PosixFileAccess::OpenReadWrite(std::fstream& stream, const std::string& name)
{
    // Writing goes only into the named file itself, never through a link planted there.
    return OpenChecked(stream, name, O_RDWR | O_NOFOLLOW, std::ios::in | std::ios::out);
}

bool PosixFileAccess::OpenReadOnly(std::fstream& stream, const std::string& name)
{
    // Reading a settings file through a link is harmless once it leads to a regular file.
    return OpenChecked(stream, name, O_RDONLY, std::ios::in);
}

bool PosixFileAccess::CreateIfMissing(const std::string& name)
{
    // No O_TRUNC: this runs after a failed read-write open, which may have failed for a
    // reason other than a missing file, and a reader must never empty a settings file.
    // O_EXCL: a name that exists in any form, a dangling link included, is not created
    // (and a link's target never is).
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return errno == EEXIST;
    ::close(fd);
    return true;
}

bool PosixFileAccess::Truncate(const std::string& name, std::int32_t length)
{
    const int fd = OpenRegular(name, O_WRONLY | O_NOFOLLOW);
    if (fd < 0) return false;
    const bool done = ::ftruncate(fd, length) == 0;
    return ::close(fd) == 0 && done;
}

FileAccess& FileAccess::System()
{
    static PosixFileAccess files;
    return files;
}

} // namespace HVX::IniFile

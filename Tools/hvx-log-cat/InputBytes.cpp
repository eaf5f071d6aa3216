#include "Tools/hvx-log-cat/InputBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace HVX::LogCat {

void InputBytes::Free::operator()(unsigned char* p) const
{
    std::free(p);
}

bool InputBytes::Reserve(std::size_t capacity)
{
    if (capacity <= m_Capacity) return true;
    // Uninitialised on purpose: a large dump is read straight into it.
    auto* grown = static_cast<unsigned char*>(std::realloc(m_Data.get(), capacity));
    if (grown == nullptr) return false;
    (void)m_Data.release();
    m_Data.reset(grown);
    m_Capacity = capacity;
    return true;
}

bool InputBytes::Load(const std::string& path, std::string& error, std::uint64_t limit)
{
    m_Size = 0;
    const bool standardInput = path == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct Closer {
        int fd;
        bool own;
        ~Closer()
        {
            if (own) ::close(fd);
        }
    } closer{fd, !standardInput};

    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = "is a directory";
        return false;
    }
    std::size_t want = 1 << 20;
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        if (static_cast<std::uint64_t>(st.st_size) > limit) {
            error = "larger than " + std::to_string(limit) + " bytes";
            return false;
        }
        want = static_cast<std::size_t>(st.st_size) + 1; // +1 sees the end without another round
    }
    if (!Reserve(want)) {
        error = "out of memory";
        return false;
    }
    for (;;) {
        if (m_Size == m_Capacity) {
            if (m_Capacity >= limit) {
                error = "more than " + std::to_string(limit) + " bytes";
                return false;
            }
            if (!Reserve(m_Capacity * 2)) {
                error = "out of memory";
                return false;
            }
        }
        const ssize_t got = ::read(fd, m_Data.get() + m_Size, m_Capacity - m_Size);
        if (got < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            return false;
        }
        if (got == 0) break;
        m_Size += static_cast<std::size_t>(got);
    }
    if (m_Size > limit) {
        error = "more than " + std::to_string(limit) + " bytes";
        return false;
    }
    return true;
}

} // namespace HVX::LogCat

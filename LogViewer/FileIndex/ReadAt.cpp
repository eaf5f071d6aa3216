/*
 * Repeats pread until size bytes have arrived or the file ends, so that callers need no loop of
 * their own; the descriptor's own position is not moved.
 */
#include "LogViewer/FileIndex/ReadAt.h"

#include <unistd.h>

#include <cerrno>

namespace HVX::LogViewer::FileIndex {

ssize_t ReadAt(int fd, char* into, std::size_t size, std::uint64_t offset)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, into + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

} // namespace HVX::LogViewer::FileIndex

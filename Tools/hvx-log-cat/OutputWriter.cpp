#include "Tools/hvx-log-cat/OutputWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "Util/AtomicFileWriter.h"

namespace HVX::Tools::LogCat {

namespace {
constexpr std::size_t kBufferSize = std::size_t{1} << 20;
constexpr std::size_t kPendingMax = std::size_t{16} << 20;
// The size unprivileged processes may give a pipe by default (/proc/sys/fs/pipe-max-size).
constexpr int kPipeBytes = 1 << 20;
} // namespace

OutputWriter::OutputWriter(int fd) : m_Fd(fd), m_Buffer(kBufferSize, '\0')
{
    // Into a pipe, a larger pipe buffer lets each write go in a few calls instead of a wake-up
    // of the reader every 64 KiB; where it cannot be had, the default does.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) (void)::fcntl(fd, F_SETPIPE_SZ, kPipeBytes);
}

void OutputWriter::WriteAll(const char* data, std::size_t size)
{
    if (!m_Error.empty()) return;
    if (const int error = HVX::Util::WriteAllToFd(m_Fd, data, size); error != 0) m_Error = std::generic_category().message(error);
}

// Does nothing without a pending view; the buffer alone is left to fill further.
void OutputWriter::FlushPending()
{
    if (m_PendingSize == 0) return;
    WriteAll(m_Buffer.data(), m_Used);
    m_Used = 0;
    WriteAll(m_Pending, m_PendingSize);
    m_Pending = nullptr;
    m_PendingSize = 0;
}

// The pointer holds until the next call that writes or reserves. Asking for more than 1 MiB
// enlarges the buffer, after its contents have been written.
char* OutputWriter::Reserve(std::size_t n)
{
    FlushPending();
    if (m_Buffer.size() - m_Used < n) {
        WriteAll(m_Buffer.data(), m_Used);
        m_Used = 0;
        if (m_Buffer.size() < n) m_Buffer.resize(n);
    }
    return m_Buffer.data() + m_Used;
}

void OutputWriter::Commit(std::size_t used)
{
    m_Used += used;
}

void OutputWriter::Put(std::string_view text)
{
    // Large texts skip the copy, but what came earlier has to go out first.
    if (text.size() >= kBufferSize) {
        FlushPending();
        WriteAll(m_Buffer.data(), m_Used);
        m_Used = 0;
        WriteAll(text.data(), text.size());
        return;
    }
    char* out = Reserve(text.size());
    std::memcpy(out, text.data(), text.size());
    Commit(text.size());
}

void OutputWriter::PutStable(std::string_view text)
{
    // Adjacent views merge into one write. The cap is tested before adding, so a run may pass 16
    // MiB by its last text.
    if (m_PendingSize != 0 && m_Pending + m_PendingSize == text.data() && m_PendingSize < kPendingMax) {
        m_PendingSize += text.size();
        return;
    }
    FlushPending();
    if (text.size() < 256 && m_Buffer.size() - m_Used >= text.size() && m_Used != 0) {
        // Short and not next to the last view: cheaper to copy than to start a new write.
        std::memcpy(m_Buffer.data() + m_Used, text.data(), text.size());
        m_Used += text.size();
        return;
    }
    m_Pending = text.data();
    m_PendingSize = text.size();
}

void OutputWriter::PutViews(std::span<const std::string_view> texts)
{
    FlushPending();
    WriteAll(m_Buffer.data(), m_Used);
    m_Used = 0;
    if (!m_Error.empty()) return;
    constexpr std::size_t kMostVectors = 1024; // IOV_MAX on Linux
    std::vector<iovec> vectors;
    vectors.reserve(std::min(texts.size(), kMostVectors));
    std::size_t next = 0;
    for (;;) {
        vectors.clear();
        while (next < texts.size() && vectors.size() < kMostVectors) {
            const std::string_view text = texts[next++];
            if (!text.empty()) vectors.push_back({const_cast<char*>(text.data()), text.size()});
        }
        if (vectors.empty()) return;
        std::size_t first = 0;
        while (first < vectors.size()) {
            const ssize_t n = ::writev(m_Fd, vectors.data() + first, static_cast<int>(vectors.size() - first));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // No progress and no error counts as one: never spin.
                m_Error = std::generic_category().message(n < 0 ? errno : EIO);
                return;
            }
            // Drop what went out; a write that stopped inside a text goes on from there.
            auto left = static_cast<std::size_t>(n);
            while (first < vectors.size() && left >= vectors[first].iov_len) left -= vectors[first++].iov_len;
            if (left > 0) {
                vectors[first].iov_base = static_cast<char*>(vectors[first].iov_base) + left;
                vectors[first].iov_len -= left;
            }
        }
    }
}

bool OutputWriter::Flush()
{
    FlushPending();
    WriteAll(m_Buffer.data(), m_Used);
    m_Used = 0;
    return m_Error.empty();
}

} // namespace HVX::Tools::LogCat

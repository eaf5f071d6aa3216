#include "LogViewer/FileIndex/FileLineIndex.h"

#include "LogViewer/FileIndex/ReadAt.h"
#include "Logging/LogFiles/LogLine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

namespace HVX::LogViewer::FileIndex {
namespace {

std::atomic<std::uint64_t> g_Generations{0};

// The system's text for an error number, safe on any thread.
std::string Reason(int error) { return std::generic_category().message(error); }

std::uint64_t PhysicalMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long size = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size) : 0;
}

// The last block a thread read, so that neighbouring lines (a screen, a scan) cost one read.
struct ReadCache {
    std::uint64_t generation = ~std::uint64_t{0};
    std::uint64_t offset = 0;
    std::vector<char> bytes;
    std::vector<char> big; // a line longer than a block
};
thread_local ReadCache t_Cache;
// A screen of rows, or a run of them in a scan, in one read; small, so that rows read far apart
// (a sample of the file) do not each cost a large copy.
constexpr std::size_t kCacheBytes = std::size_t{32} << 10;

} // namespace

FileLineIndex::FileLineIndex() = default;

FileLineIndex::~FileLineIndex()
{
    {
        std::lock_guard lock(m_Mutex);
        m_StopRequested.store(true, std::memory_order_relaxed);
    }
    m_Changed.notify_all();
    if (m_Thread.joinable()) m_Thread.join();
    if (m_Fd >= 0) ::close(m_Fd);
}

bool FileLineIndex::Open(const std::string& path, std::string& error, bool follow)
{
    m_Path = path;
    m_Follow = follow;
    // Non-blocking, so that a FIFO put in the file's place cannot hold the open.
    m_Fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_Fd < 0) {
        error = path + ": " + Reason(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(m_Fd, &st) != 0) {
        error = path + ": " + Reason(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path + ": not a regular file";
        return false;
    }
    m_Device = st.st_dev;
    m_Inode = st.st_ino;
    m_Generation = ++g_Generations;
    const std::uint64_t memory = PhysicalMemory();
    m_DropBehind = memory > 0 && static_cast<std::uint64_t>(st.st_size) > memory / 4;
    ::posix_fadvise(m_Fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    m_Progress.fileSize = static_cast<std::uint64_t>(st.st_size);
    m_Began = std::chrono::steady_clock::now();
    try {
        m_Thread = std::thread([this] { Run(); });
    } catch (const std::system_error& failure) {
        error = path + ": cannot start the thread that indexes it: " + failure.code().message();
        return false;
    }
    return true;
}

FileLineIndex::Snapshot FileLineIndex::Take() const
{
    std::lock_guard lock(m_Mutex);
    return m_Published;
}

FileLineIndex::Progress FileLineIndex::CurrentProgress() const
{
    std::lock_guard lock(m_Mutex);
    Progress progress = m_Progress;
    if (!m_CaughtUp && progress.state == State::Indexing)
        progress.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Began).count();
    return progress;
}

void FileLineIndex::WaitUntilCaughtUp() const
{
    std::unique_lock lock(m_Mutex);
    m_Changed.wait(lock, [this] { return m_CaughtUp || m_Progress.state != State::Indexing; });
}

void FileLineIndex::WaitForLines(std::uint64_t lines, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_Mutex);
    m_Changed.wait_for(lock, timeout, [&] {
        return m_CaughtUp || m_Progress.state != State::Indexing || m_Published.lines >= lines;
    });
}

std::uint64_t FileLineIndex::BytesHeld() const { return m_Starts.BytesHeld() + kBlockBytes; }

void FileLineIndex::Run()
{
    try {
        std::unique_ptr<char[]> block(new char[kBlockBytes]);
        for (;;) {
            std::uint64_t size = 0;
            if (Changed(size)) return;
            if (size > m_Scanned) {
                if (!IndexTo(size, block.get())) return;
                continue; // look again: it may have grown meanwhile
            }
            Publish(true);
            if (!m_Follow || !Pause()) return;
        }
    } catch (const std::bad_alloc&) {
        Stop(State::Failed, m_Path + ": not enough memory to index the file");
    }
}

bool FileLineIndex::Changed(std::uint64_t& size)
{
    struct stat st {};
    if (::fstat(m_Fd, &st) != 0) {
        Stop(State::Failed, m_Path + ": " + Reason(errno));
        return true;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    struct stat named {};
    if (::stat(m_Path.c_str(), &named) != 0 || named.st_ino != m_Inode || named.st_dev != m_Device) {
        Stop(State::Replaced);
        return true;
    }
    if (size < m_Scanned) {
        Stop(State::Shrunk);
        return true;
    }
    return false;
}

bool FileLineIndex::Pause()
{
    // In short sleeps, so that a stop is seen within one of them.
    for (int i = 0; i < 25 && !StopRequested(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !StopRequested();
}

void FileLineIndex::Stop(State state, std::string error)
{
    Publish(m_CaughtUp);
    {
        std::lock_guard lock(m_Mutex);
        m_Progress.state = state;
        m_Progress.error = std::move(error);
    }
    m_Changed.notify_all();
}

void FileLineIndex::Publish(bool caughtUp)
{
    Snapshot snapshot;
    snapshot.lines = m_Starts.Count();
    snapshot.lastEnd = m_LastFeed;
    // The line not yet ended is shown once the end is reached, as far as it goes; while the
    // first pass runs it waits for its feed.
    if (m_LineOpen && m_StartCounted) {
        if (caughtUp) snapshot.lastEnd = m_Scanned;
        else --snapshot.lines;
    }
    {
        std::lock_guard lock(m_Mutex);
        // A snapshot never loses lines: the line held back while indexing may already be out.
        if (snapshot.lines >= m_Published.lines) m_Published = snapshot;
        m_Progress.bytes = m_Scanned;
        m_Progress.lines = m_Published.lines;
        m_Progress.fileSize = std::max(m_Progress.fileSize, m_Scanned);
        if (caughtUp && !m_CaughtUp) {
            m_CaughtUp = true;
            m_Progress.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Began).count();
        }
        if (caughtUp && m_Progress.state == State::Indexing) m_Progress.state = State::Following;
    }
    m_Changed.notify_all();
}

bool FileLineIndex::IndexTo(std::uint64_t size, char* block)
{
    using HVX::Logging::LogFiles::IsLineHead;
    auto lastPublish = std::chrono::steady_clock::now();
    while (m_Scanned < size) {
        if (StopRequested()) return false;
        // A line whose start came too close to the end of the last block to tell whether it
        // is a head is read again from its start.
        const std::uint64_t from = m_LineOpen && !m_StartCounted ? m_OpenStart : m_Scanned;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockBytes, size - from));
        const ssize_t got = ReadAt(m_Fd, block, want, from);
        if (got < 0) {
            Stop(State::Failed, m_Path + ": " + Reason(errno));
            return false;
        }
        if (got == 0) break; // shorter than it was: the caller looks at it again
        const auto n = static_cast<std::size_t>(got);
        // A short read is the end for now, so that a line start is never waited on for good.
        const bool atEnd = from + n >= size || n < want;
        if (m_DropBehind) ::posix_fadvise(m_Fd, static_cast<off_t>(from), static_cast<off_t>(n), POSIX_FADV_DONTNEED);

        std::size_t pos = static_cast<std::size_t>(m_Scanned - from);
        for (;;) {
            if (!m_LineOpen) {
                if (pos == n) break;
                m_LineOpen = true;
                m_OpenStart = from + pos;
                m_StartCounted = false;
            }
            if (!m_StartCounted) {
                const std::size_t at = static_cast<std::size_t>(m_OpenStart - from);
                const std::size_t look = std::min(n - at, kHeadBytes);
                const auto* feed = static_cast<const char*>(std::memchr(block + at, '\n', look));
                if (feed == nullptr && look < kHeadBytes && !atEnd) {
                    pos = n; // no feed in what is there
                    break;
                }
                const std::size_t length = feed != nullptr ? static_cast<std::size_t>(feed - (block + at)) : look;
                const bool head = IsLineHead(std::string_view(block + at, length));
                m_SeenHead = m_SeenHead || head;
                if (!m_Starts.Append(m_OpenStart, !head && m_SeenHead)) {
                    m_LineOpen = false;
                    m_Scanned = m_OpenStart;
                    Stop(State::Full);
                    return false;
                }
                m_StartCounted = true;
            }
            const auto* feed = static_cast<const char*>(std::memchr(block + pos, '\n', n - pos));
            if (feed == nullptr) {
                pos = n;
                break;
            }
            pos = static_cast<std::size_t>(feed - block) + 1;
            m_LastFeed = from + pos - 1;
            m_LineOpen = false;
        }
        m_Scanned = from + pos;
        const auto now = std::chrono::steady_clock::now();
        // Often at first, so that the first screen comes with the first block.
        if (now - lastPublish > std::chrono::milliseconds(100) || m_Starts.Count() < 65536) {
            Publish(false);
            lastPublish = now;
        }
    }
    return true;
}

std::uint64_t FileLineIndex::LineLength(const Snapshot& snapshot, std::uint64_t line) const
{
    if (line >= snapshot.lines) return 0;
    const std::uint64_t start = m_Starts.Start(line);
    const std::uint64_t end = line + 1 < snapshot.lines ? m_Starts.Start(line + 1) - 1 : snapshot.lastEnd;
    return end > start ? end - start : 0;
}

std::string_view FileLineIndex::ReadLine(const Snapshot& snapshot, std::uint64_t line, std::size_t maxBytes,
                                         bool& truncated) const
{
    truncated = false;
    if (line >= snapshot.lines) return {};
    const std::uint64_t start = m_Starts.Start(line);
    const std::uint64_t length = LineLength(snapshot, line);
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, maxBytes));
    truncated = want < length;
    ReadCache& cache = t_Cache;
    std::string_view bytes;
    if (cache.generation == m_Generation && start >= cache.offset && start + want <= cache.offset + cache.bytes.size()) {
        bytes = std::string_view(cache.bytes.data() + (start - cache.offset), want);
    } else if (want <= kCacheBytes / 2) {
        // A window around the line, so that scrolling either way finds its neighbours.
        const std::uint64_t from = start > kCacheBytes / 4 ? start - kCacheBytes / 4 : 0;
        cache.bytes.resize(kCacheBytes);
        const ssize_t got = ReadAt(m_Fd, cache.bytes.data(), kCacheBytes, from);
        cache.bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        cache.generation = m_Generation;
        cache.offset = from;
        const std::uint64_t have = cache.offset + cache.bytes.size() > start ? cache.offset + cache.bytes.size() - start : 0;
        bytes = std::string_view(cache.bytes.data() + std::min<std::uint64_t>(start - from, cache.bytes.size()),
                                 static_cast<std::size_t>(std::min<std::uint64_t>(want, have)));
    } else {
        cache.big.resize(want);
        const ssize_t got = ReadAt(m_Fd, cache.big.data(), want, start);
        bytes = std::string_view(cache.big.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    if (!truncated && !bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
    return bytes;
}

} // namespace HVX::LogViewer::FileIndex

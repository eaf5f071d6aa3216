/*
 * Finds the entries that hold a literal by searching raw bytes rather than lines. The bytes from
 * fromLine to the snapshot's end are cut into parts, one a thread; a part turns a hit's file
 * offset into a line by binary search over the line starts, then steps back to the entry's first
 * line. Each part fills its own list, and the lists are joined in file order after the threads
 * end.
 */
#include "LogViewer/FileIndex/EntriesHolding.h"

#include "LogViewer/FileIndex/ReadAt.h"
#include "Logging/LogSearch/LiteralFinder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace HVX::LogViewer::FileIndex {
namespace {

// The line that holds byte at, searching lines [from, lines).
std::uint64_t LineHolding(const FileLineIndex& index, std::uint64_t from, std::uint64_t lines, std::uint64_t at)
{
    std::uint64_t low = from, high = lines; // the answer is in [low, high)
    while (high - low > 1) {
        const std::uint64_t mid = low + (high - low) / 2;
        if (index.LineStart(mid) <= at) low = mid;
        else high = mid;
    }
    return low;
}

// Lines before the file's first head are not marked as continuing, so each of them is its own
// head.
std::uint64_t HeadOf(const FileLineIndex& index, std::uint64_t line)
{
    while (line > 0 && index.Continues(line)) --line;
    return line;
}

} // namespace

std::vector<std::uint32_t> EntriesHolding(const FileLineIndex& index, const FileLineIndex::Snapshot& snapshot,
                                          std::uint64_t fromLine, std::string_view literal, bool ignoreCase,
                                          std::string& error, unsigned threads)
{
    std::vector<std::uint32_t> heads;
    // An empty literal must stop here, as the overlap below is its length less one and would wrap.
    if (fromLine >= snapshot.lines || literal.empty()) return heads;
    const std::uint64_t begin = index.LineStart(fromLine);
    const std::uint64_t end = snapshot.lastEnd;
    if (end <= begin) return heads;
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    constexpr std::uint64_t kLeastPart = std::uint64_t{16} << 20;
    // A part is worth at least 16 MiB: 40 MiB gives two threads at most, and anything under 32 MiB
    // gives one.
    threads = static_cast<unsigned>(std::clamp<std::uint64_t>((end - begin) / kLeastPart, 1, threads));
    const HVX::Logging::LogSearch::LiteralFinder finder(literal, ignoreCase);
    const int fd = index.Descriptor();

    std::vector<std::vector<std::uint32_t>> found(threads);
    std::mutex errorMutex;
    // Rounded up so that the parts cover the whole range: 100 bytes in 3 parts give a step of 34,
    // and the last part is cut to 32.
    const std::uint64_t step = (end - begin + threads - 1) / threads;
    auto part = [&](unsigned t) {
        // Hits that start in [from, to); the block is read with the literal's length less one
        // byte more, so that a hit across a block's end is found in the block it starts in.
        const std::uint64_t from = begin + t * step;
        const std::uint64_t to = std::min(end, from + step);
        const std::size_t overlap = literal.size() - 1;
        std::unique_ptr<char[]> block(new char[FileLineIndex::kBlockBytes + overlap]);
        std::uint64_t line = LineHolding(index, fromLine, snapshot.lines, from);
        std::uint64_t lineEnd = line + 1 < snapshot.lines ? index.LineStart(line + 1) : end;
        std::vector<std::uint32_t>& out = found[t];
        for (std::uint64_t at = from; at < to;) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(FileLineIndex::kBlockBytes, to - at) +
                                         std::min<std::uint64_t>(overlap, end - std::min(end, to)));
            const ssize_t got = ReadAt(fd, block.get(), want, at);
            // Zero bytes means the file now ends before this offset; the part stops without an
            // error and keeps its heads.
            if (got <= 0) {
                if (got < 0) {
                    std::lock_guard lock(errorMutex);
                    error = index.Path() + ": " + std::generic_category().message(errno);
                }
                return;
            }
            const std::string_view bytes(block.get(), static_cast<std::size_t>(got));
            const std::size_t owned = static_cast<std::size_t>(std::min<std::uint64_t>(to - at, bytes.size()));
            for (std::size_t hit = finder.Find(bytes, 0); hit != std::string_view::npos && hit < owned;) {
                const std::uint64_t offset = at + hit;
                if (offset >= lineEnd) {
                    // Offsets only grow within a part, so the search can start from the current
                    // line.
                    line = LineHolding(index, line, snapshot.lines, offset);
                    lineEnd = line + 1 < snapshot.lines ? index.LineStart(line + 1) : end;
                }
                const auto head = static_cast<std::uint32_t>(HeadOf(index, line));
                // Heads never decrease within a part, so comparing with the last one drops every
                // repeat.
                if (out.empty() || out.back() != head) out.push_back(head);
                // One hit a line is enough: go on after it.
                if (lineEnd - at >= bytes.size()) break;
                hit = finder.Find(bytes, static_cast<std::size_t>(lineEnd - at));
            }
            at += owned;
        }
    };
    std::vector<std::thread> running;
    for (unsigned t = 1; t < threads; ++t) running.emplace_back(part, t);
    part(0);
    for (std::thread& thread : running) thread.join();
    // An entry that crosses a cut can be reported by both parts; the strict comparison keeps it
    // once.
    for (const auto& f : found)
        for (std::uint32_t head : f)
            if (heads.empty() || heads.back() < head) heads.push_back(head);
    return heads;
}

} // namespace HVX::LogViewer::FileIndex

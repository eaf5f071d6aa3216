#include "Tools/spoolex/ParallelLinePrinter.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "Logging/MemoryLogger/FormattedLineWriter.h"
#include "SharedMemory/Posix/PagesAhead.h"
#include "Util/AtomicFileWriter.h"
#include "Util/FreeCores.h"

namespace HVX::Tools::Spoolex {

namespace {

using HVX::Logging::FormattedLineWriter;

// Slots per chunk: a few MB of lines, written in one call.
constexpr std::uint32_t kChunkSlots = 16384;
// The size unprivileged processes may give a pipe by default (/proc/sys/fs/pipe-max-size).
constexpr int kPipeBytes = 1 << 20;

// The chunks under way: chunk c is formatted into buffer c % buffers once chunk c - buffers is
// written, so memory stays at a few chunks whatever the log's size.
class ChunkRing {
public:
    ChunkRing(std::uint32_t chunks, std::size_t buffers, std::uint32_t recordLength, HVX::Logging::TextForm form)
        : m_Chunks(chunks), m_Ready(buffers, UINT32_MAX)
    {
        for (std::size_t i = 0; i < buffers; ++i) m_Buffers.push_back(std::make_unique<FormattedLineWriter>(recordLength, form));
    }

    // A formatting thread: takes the next chunk, false when none is left or the run stops.
    bool Take(std::uint32_t& chunk)
    {
        std::unique_lock hold(m_Mutex);
        m_Changed.wait(hold, [&] { return m_Stop || m_Next >= m_Chunks || m_Next < m_Written + m_Buffers.size(); });
        if (m_Stop || m_Next >= m_Chunks) return false;
        chunk = m_Next++;
        return true;
    }
    FormattedLineWriter& BufferOf(std::uint32_t chunk) { return *m_Buffers[chunk % m_Buffers.size()]; }
    void Done(std::uint32_t chunk)
    {
        {
            std::lock_guard hold(m_Mutex);
            m_Ready[chunk % m_Buffers.size()] = chunk;
        }
        m_Changed.notify_all();
    }
    // The writing thread: waits until chunk is formatted; false when the run stopped first.
    bool WaitFor(std::uint32_t chunk)
    {
        std::unique_lock hold(m_Mutex);
        m_Changed.wait(hold, [&] { return m_Stop || m_Ready[chunk % m_Buffers.size()] == chunk; });
        return m_Ready[chunk % m_Buffers.size()] == chunk;
    }
    void Written(std::uint32_t chunk)
    {
        {
            std::lock_guard hold(m_Mutex);
            m_Written = chunk + 1;
        }
        m_Changed.notify_all();
    }
    void Stop()
    {
        {
            std::lock_guard hold(m_Mutex);
            m_Stop = true;
        }
        m_Changed.notify_all();
    }

private:
    const std::uint32_t m_Chunks;
    std::vector<std::unique_ptr<FormattedLineWriter>> m_Buffers;
    std::vector<std::uint32_t> m_Ready; // per buffer, the chunk it holds formatted
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::uint32_t m_Next = 0;
    std::uint32_t m_Written = 0; // chunks before this one are written
    bool m_Stop = false;
};

// Maps the chunk's slots in one call (two where it wraps) before they are read: a ring of a
// million slots otherwise costs tens of thousands of page faults, more than its formatting.
void MapSlotsAhead(const HVX::Logging::MemoryLogger& log, std::uint32_t slot, std::uint32_t n)
{
    const std::uint32_t count = log.GetRecordCount();
    const std::uint64_t slotSize = HVX::Logging::MemoryLogger::GetSizeOfEntry(log.GetRecordLength());
    while (n > 0 && slot < count) {
        const std::uint32_t here = std::min(n, count - slot);
        HVX::SharedMemory::MapPagesAhead(log.GetSlotByIndex(slot), static_cast<std::size_t>(here * slotSize));
        n -= here;
        slot = 0;
    }
}

} // namespace

PrintResult PrintLines(HVX::Logging::MemoryLogger& log, int fd, HVX::Logging::TextForm form, unsigned threads)
{
    PrintResult result;
    if (!log.IsAttached() || log.GetRecordCount() == 0) return result;
    // Into a pipe, a larger pipe buffer lets each chunk go in a few calls instead of a wake-up
    // of the reader every 64 KiB; where it cannot be had, the default does.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) (void)::fcntl(fd, F_SETPIPE_SZ, kPipeBytes);
    const std::uint32_t count = log.GetRecordCount();
    const std::uint32_t oldest = log.OldestSlot();
    const std::uint32_t chunks = (count + kChunkSlots - 1) / kChunkSlots;
    // One core is the writer's. On a busy machine more formatters would only wait for their
    // turn (and hold up the chunk the writer waits for): as many as there are free cores.
    if (threads == 0) threads = std::clamp(HVX::Util::FreeCores() - 1, 1u, 8u);
    threads = std::min<unsigned>(threads, chunks);
    ChunkRing ring(chunks, 2 * static_cast<std::size_t>(threads) + 1, log.GetRecordLength(), form);
    const auto format = [&](std::uint32_t chunk) {
        FormattedLineWriter& out = ring.BufferOf(chunk);
        out.Clear();
        const std::uint32_t first = chunk * kChunkSlots;
        const std::uint32_t slot = static_cast<std::uint32_t>((std::uint64_t{oldest} + first) % count);
        const std::uint32_t slots = std::min(kChunkSlots, count - first);
        MapSlotsAhead(log, slot, slots);
        // A chunk's writer only collects in memory: it has no write to fail.
        static_cast<void>(log.AddSlotLinesTo(out, slot, slots));
        ring.Done(chunk);
    };
    std::vector<std::thread> workers;
    std::exception_ptr failure;
    std::mutex failureMutex;
    for (unsigned i = 0; i < threads && chunks > 1; ++i) {
        try {
            workers.emplace_back([&] {
                try {
                    std::uint32_t chunk = 0;
                    while (ring.Take(chunk)) format(chunk);
                } catch (...) {
                    std::lock_guard hold(failureMutex);
                    failure = std::current_exception();
                    ring.Stop();
                }
            });
        } catch (const std::system_error&) {
            break; // the ones started, or this thread alone
        }
    }
    for (std::uint32_t chunk = 0; chunk < chunks; ++chunk) {
        if (workers.empty()) format(chunk);
        else if (!ring.WaitFor(chunk)) break; // a worker failed: rethrown below
        const FormattedLineWriter& out = ring.BufferOf(chunk);
        if (result.error == 0) result.error = HVX::Util::WriteAllToFd(fd, out.Data(), out.Size());
        if (result.error == 0) result.bytes += out.Size();
        ring.Written(chunk);
        if (result.error != 0) break;
    }
    ring.Stop();
    for (std::thread& worker : workers) worker.join();
    if (failure) std::rethrow_exception(failure);
    return result;
}

} // namespace HVX::Tools::Spoolex

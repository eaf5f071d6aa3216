/*
 * Moves the reading of an entry source to a second thread. Produce copies each entry's lines into
 * a batch's arena, points the entry's views at the copy and pushes full batches into a bounded
 * queue; Next hands out the entries of one batch and takes the next when it is used up. The batch
 * marked last ends the stream, after a failure too. m_Mutex guards the queue, the stop flag and
 * the producer's writes to m_Failure, and both sides wait on m_Changed.
 */
#include "Tools/hvx-log-cat/PrefetchedEntries.h"

#include <algorithm>
#include <exception>
#include <new>

#include "Tools/hvx-log-cat/InputBytes.h"
#include <system_error>

namespace HVX::Tools::LogCat {

using HVX::Logging::LogFiles::Entry;

namespace {
// With one batch being filled and one being read, up to five exist: about 20 MiB at the default
// size.
constexpr std::size_t kQueued = 3;
} // namespace

PrefetchedEntries::PrefetchedEntries(std::unique_ptr<HVX::Logging::LogFiles::EntrySource> inner, std::string source,
                                     std::size_t batchBytes)
    : m_Inner(std::move(inner)), m_Source(std::move(source)), m_BatchBytes(batchBytes)
{
    try {
        m_Thread = std::thread([this] { Produce(); }); // once everything it uses is in place
    } catch (const std::system_error&) {
        m_Direct = true;
    }
}

PrefetchedEntries::~PrefetchedEntries()
{
    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        // Only Push looks at this, so the join below can last until the batch being filled is full
        // or the input ends.
        m_Stop = true;
    }
    m_Changed.notify_all();
    if (m_Thread.joinable()) m_Thread.join();
}

bool PrefetchedEntries::Push(std::unique_ptr<Batch> batch)
{
    std::unique_lock<std::mutex> hold(m_Mutex);
    m_Changed.wait(hold, [this] { return m_Stop || m_Queue.size() < kQueued; });
    if (m_Stop) return false; // nobody takes it any more
    m_Queue.push_back(std::move(batch));
    hold.unlock();
    m_Changed.notify_all();
    return true;
}

void PrefetchedEntries::Produce()
{
    auto batch = std::make_unique<Batch>();
    try {
        batch->arena.reserve(m_BatchBytes);
        Entry e;
        while (m_Inner->Next(e)) {
            // Appending within the capacity never reallocates, which keeps the views of earlier
            // entries valid; batches travel by pointer, so the arena stays put.
            if (batch->arena.size() + e.lines.size() > batch->arena.capacity()) {
                // Full: the lines already copied must not move, so the batch goes as it is.
                if (!batch->entries.empty()) {
                    // The next batch first: should it not be had, the full one is still here
                    // to be told last below.
                    auto next = std::make_unique<Batch>();
                    if (!Push(std::move(batch))) return;
                    batch = std::move(next);
                }
                // The arena is empty here. An entry of 10 MiB gets an arena of that size instead
                // of 4 MiB.
                batch->arena.reserve(std::max(m_BatchBytes, e.lines.size()));
            }
            const std::size_t at = batch->arena.size();
            batch->arena.append(e.lines);
            Entry copy = e;
            copy.source = m_Source;
            copy.lines = std::string_view(batch->arena.data() + at, e.lines.size());
            // The text keeps its offset within the lines: 40 bytes in stays 40 bytes in. An empty
            // text need not point into them, so it gets an empty view.
            copy.text = e.text.empty() ? std::string_view()
                                       : std::string_view(copy.lines.data() + (e.text.data() - e.lines.data()), e.text.size());
            batch->entries.push_back(copy);
        }
    } catch (const std::bad_alloc&) {
        std::lock_guard<std::mutex> hold(m_Mutex);
        m_Failure = InputBytes::kNoMemory;
    } catch (const std::exception& error) {
        std::lock_guard<std::mutex> hold(m_Mutex);
        m_Failure = error.what();
    }
    // Sent after a failure too, with the entries read before it; without it Next would wait
    // forever.
    batch->last = true;
    Push(std::move(batch));
}

bool PrefetchedEntries::Next(Entry& entry)
{
    if (m_Direct) {
        if (!m_Inner->Next(entry)) return false;
        entry.source = m_Source;
        return true;
    }
    for (;;) {
        if (m_Current && m_Next < m_Current->entries.size()) {
            entry = m_Current->entries[m_Next++];
            return true;
        }
        if (m_Done) return false;
        if (m_Current && m_Current->last) {
            m_Done = true;
            return false;
        }
        std::unique_lock<std::mutex> hold(m_Mutex);
        m_Changed.wait(hold, [this] { return !m_Queue.empty(); });
        // Frees the previous batch, and with it the views handed out from it.
        m_Current = std::move(m_Queue.front());
        m_Queue.pop_front();
        hold.unlock();
        m_Changed.notify_all();
        m_Next = 0;
    }
}

} // namespace HVX::Tools::LogCat

#pragma once

// Reads another entry source ahead on a thread of its own: the entries, copied into batches of a
// few MiB, wait in a short queue, so that taking a file apart (or deciphering it) runs beside
// the merging and printing. At most a few batches are held at a time.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Logging/LogFiles/EntryCursor.h"

namespace HVX::Tools::LogCat {

class PrefetchedEntries : public HVX::Logging::LogFiles::EntrySource {
public:
    // Starts reading inner at once; every entry's source becomes source. Where no thread can be
    // had, Next reads inner itself. batchBytes: the lines a batch holds (a longer entry gets a
    // batch of its own); a few batches are held at a time.
    static constexpr std::size_t DefaultBatchBytes = std::size_t{4} << 20;
    PrefetchedEntries(std::unique_ptr<HVX::Logging::LogFiles::EntrySource> inner, std::string source,
                      std::size_t batchBytes = DefaultBatchBytes);
    ~PrefetchedEntries() override; // stops the reading and waits for it
    PrefetchedEntries(const PrefetchedEntries&) = delete;
    PrefetchedEntries& operator=(const PrefetchedEntries&) = delete;

    // Views stay valid until the next call.
    bool Next(HVX::Logging::LogFiles::Entry& entry) override;

    // Once Next has returned false: the source that was read, for its report.
    const HVX::Logging::LogFiles::EntrySource& Inner() const { return *m_Inner; }
    const std::string& Failure() const { return m_Failure; } // e.g. out of memory; empty normally

private:
    struct Batch {
        std::string arena; // the entries' lines, one after the other
        std::vector<HVX::Logging::LogFiles::Entry> entries;
        bool last = false;
    };
    void Produce();
    bool Push(std::unique_ptr<Batch> batch); // false: stop reading

    std::unique_ptr<HVX::Logging::LogFiles::EntrySource> m_Inner;
    std::string m_Source;
    std::size_t m_BatchBytes;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::deque<std::unique_ptr<Batch>> m_Queue;
    bool m_Stop = false;
    std::unique_ptr<Batch> m_Current;
    std::size_t m_Next = 0;
    bool m_Done = false;
    std::string m_Failure;
    bool m_Direct = false; // no thread: inner is read by Next
    std::thread m_Thread;
};

} // namespace HVX::Tools::LogCat

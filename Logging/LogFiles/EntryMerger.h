#pragma once

// Interleaves the entries of several cursors by time stamp: at each step the earliest current
// entry, and among equal stamps the one of the input added first. Each input's own order is
// kept, so an input that is not in time order is merged as it stands (like a merge of sorted
// files, not a sort).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Logging/LogFiles/EntryCursor.h"

namespace HVX::Logging::LogFiles {

class EntryMerger {
public:
    // cursors must outlive the merger; their order decides ties.
    explicit EntryMerger(std::vector<EntryCursor*> cursors);

    // The next entry and the index of its cursor; false when all are done. The entry stays
    // valid until the next call.
    bool Next(Entry& entry, std::size_t& input);

private:
    void Push(std::size_t input);
    void SiftDown(std::size_t at);

    struct Head {
        std::int64_t timeStamp;
        std::size_t input;
        bool operator<(const Head& other) const
        {
            return timeStamp != other.timeStamp ? timeStamp < other.timeStamp : input < other.input;
        }
    };
    std::vector<EntryCursor*> m_Cursors;
    std::vector<Entry> m_Current;
    std::vector<Head> m_Heap; // min-heap
    bool m_Started = false;
    std::size_t m_Last = 0;
};

} // namespace HVX::Logging::LogFiles

#pragma once

// Interleaves the entries of several cursors by time stamp, by the rule of MergeByTime.h: at
// each step the earliest current entry, and among equal stamps the one of the input added
// first. Each input's own order is kept, so an input that is not in time order is merged as it
// stands (like a merge of sorted files, not a sort).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Logging/LogFiles/EntryCursor.h"
#include "Logging/LogFiles/MergeByTime.h"

namespace HVX::Logging::LogFiles {

class EntryMerger {
public:
    // The inputs must outlive the merger; their order decides ties.
    explicit EntryMerger(const std::vector<EntryCursor*>& cursors);
    // The same over any entry sources (files read in pieces, for one).
    static EntryMerger OfSources(std::vector<EntrySource*> sources);

    // The next entry and the index of its cursor; false when all are done. The entry stays
    // valid until the next call.
    bool Next(Entry& entry, std::size_t& input);

private:
    struct FromSources {};
    EntryMerger(FromSources, std::vector<EntrySource*> sources);
    static constexpr std::size_t kScanInputs = 6;
    bool NextByScan(Entry& entry, std::size_t& input);
    void Push(std::size_t input);
    void SiftDown(std::size_t at);

    // The same rule as a comparison, for the heap.
    struct Head {
        std::int64_t timeStamp;
        std::size_t input;
        bool operator<(const Head& other) const
        {
            return timeStamp != other.timeStamp ? timeStamp < other.timeStamp : input < other.input;
        }
    };
    std::vector<EntrySource*> m_Cursors;
    std::vector<Entry> m_Current;
    std::vector<Head> m_Heap; // min-heap, for many inputs
    std::vector<char> m_Live; // for a few: which still have a current entry
    bool m_Started = false;
    std::size_t m_Last = 0;
    MergeTurn m_Turn; // scan: whose turn it is, while m_HaveTurn
    bool m_HaveTurn = false;
};

} // namespace HVX::Logging::LogFiles

#pragma once

// Searches a raw block of formatted lines on all cores: the block is cut at entry starts into a
// part per thread, each part searched by a PatternMatcher of its own, and the spans joined in
// order. One owner thread calls it; the pattern must outlive it.

#include <memory>
#include <string_view>
#include <vector>

#include "Logging/LogFiles/WorkerPool.h"
#include "Logging/LogSearch/EntryBounds.h"
#include "Logging/LogSearch/PatternMatcher.h"
#include "Logging/LogSearch/SearchPattern.h"

namespace HVX::Logging::LogSearch {

class ParallelSearch {
public:
    // threads: at most this many (0: as many as the cores this process may run on).
    explicit ParallelSearch(const SearchPattern& pattern, unsigned threads = 0);

    // As PatternMatcher::FindEntries over the whole block (spans replace out's contents).
    // Rethrows what a part threw (the scanner's failure, std::bad_alloc).
    void FindEntries(std::string_view block, bool invert, std::vector<EntrySpan>& out);

    // One thread's matcher, for entries met one at a time.
    PatternMatcher& Matcher() { return *m_Matchers.front(); }

private:
    HVX::Logging::LogFiles::WorkerPool m_Pool;
    std::vector<std::unique_ptr<PatternMatcher>> m_Matchers; // one per part
    std::vector<std::vector<EntrySpan>> m_Found;             // one per part
};

} // namespace HVX::Logging::LogSearch

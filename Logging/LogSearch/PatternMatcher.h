#pragma once

// One thread's matching with a SearchPattern: an entry's text, or every entry of a raw block of
// formatted lines found by a prefilter before any entry is taken apart. Not thread-safe; the
// pattern must outlive it.

#include <memory>
#include <string_view>
#include <vector>

#include "Logging/LogSearch/EntryBounds.h"
#include "Logging/LogSearch/SearchPattern.h"

struct pcre2_real_match_data_8;

namespace HVX::Logging::LogSearch {

class PatternMatcher {
public:
    // Throws std::bad_alloc when its scratch space cannot be had.
    explicit PatternMatcher(const SearchPattern& pattern);
    ~PatternMatcher();
    PatternMatcher(const PatternMatcher&) = delete;
    PatternMatcher& operator=(const PatternMatcher&) = delete;

    bool MatchesText(std::string_view text);

    // Appends to out the entries of block (which starts at an entry's head and ends at an
    // entry's end) whose text matches, or with invert those whose text does not, in order, each
    // run of adjacent entries as one span. Offsets are block's plus base.
    void FindEntries(std::string_view block, bool invert, std::vector<EntrySpan>& out, std::size_t base = 0);

private:
    bool Confirm(std::string_view block, EntrySpan entry);

    const SearchPattern& m_Pattern;
    pcre2_real_match_data_8* m_Match = nullptr;
    std::unique_ptr<HyperscanScratch> m_Scratch;
};

} // namespace HVX::Logging::LogSearch

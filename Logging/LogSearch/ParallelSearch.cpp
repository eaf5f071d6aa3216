/*
 * Splits a large block among the pool's threads and merges what they find. Each part has its own
 * matcher and result list, so parts share only the pattern and the block, which they read.
 * FindEntries chooses the cuts, starts the parts and waits for them before it reads their results.
 */
#include "Logging/LogSearch/ParallelSearch.h"

#include <algorithm>
#include <exception>

namespace HVX::Logging::LogSearch {

namespace {

// Below this a part costs more to hand out than to search.
constexpr std::size_t kLeastPart = std::size_t{256} << 10;

} // namespace

ParallelSearch::ParallelSearch(const SearchPattern& pattern, unsigned threads) : m_Pool(threads)
{
    const unsigned parts = std::max(1u, m_Pool.Threads());
    for (unsigned i = 0; i < parts; ++i) m_Matchers.push_back(std::make_unique<PatternMatcher>(pattern));
    m_Found.resize(parts);
}

void ParallelSearch::FindEntries(std::string_view block, bool invert, std::vector<EntrySpan>& out)
{
    out.clear();
    // 1 MiB with 8 matchers gives 4 parts; a block under 512 KiB is searched whole by the first
    // matcher.
    const std::size_t parts = std::clamp<std::size_t>(block.size() / kLeastPart, 1, m_Matchers.size());
    if (parts == 1) {
        m_Matchers.front()->FindEntries(block, invert, out);
        return;
    }
    std::vector<std::size_t> cuts(parts + 1, block.size());
    cuts[0] = 0;
    // Cuts fall on entry heads, as the matcher requires. A very long entry can push several cuts
    // to the same place, which leaves empty parts.
    for (std::size_t i = 1; i < parts; ++i)
        cuts[i] = NextEntryStart(block, std::max(cuts[i - 1], block.size() / parts * i));
    std::vector<std::exception_ptr> failures(parts);
    m_Pool.Start(parts, [&](std::size_t i) {
        m_Found[i].clear();
        try {
            m_Matchers[i]->FindEntries(block.substr(cuts[i], cuts[i + 1] - cuts[i]), invert, m_Found[i], cuts[i]);
        } catch (...) {
            // Kept until after Wait, so the rethrow does not unwind locals that other parts still
            // use.
            failures[i] = std::current_exception();
        }
    });
    m_Pool.Wait();
    for (const auto& failure : failures)
        if (failure) std::rethrow_exception(failure);
    for (std::size_t i = 0; i < parts; ++i) {
        for (const EntrySpan& span : m_Found[i]) {
            // A run of matches that crosses a cut comes back as two touching spans.
            if (!out.empty() && out.back().end == span.begin) out.back().end = span.end;
            else out.push_back(span);
        }
    }
}

} // namespace HVX::Logging::LogSearch

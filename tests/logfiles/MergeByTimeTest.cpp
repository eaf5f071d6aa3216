// The merge by time over rows held in memory (as the viewer holds them), on one thread and on
// several, and the merge of entry sources: the same order as the rule read out one entry at a
// time.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Logging/LogFiles/EntryMerger.h"
#include "Logging/LogFiles/MergeByTime.h"

using namespace HVX::Logging::LogFiles;

namespace {

constexpr unsigned kInputBits = 28; // room for sixteen inputs

// Rows of entries: each row has its entry's stamp; starts marks an entry's first row.
struct Rows {
    std::vector<std::int64_t> times;
    std::vector<bool> starts;
    std::size_t Size() const { return times.size(); }
    std::int64_t Time(std::size_t row) const { return times[row]; }
    bool StartsEntry(std::size_t row) const { return starts[row]; }
};

// The entries of rows below end, one at a time; an entry's offset is its first row.
class RowEntries : public EntrySource {
public:
    RowEntries(const Rows& rows, std::size_t end) : m_Rows(rows), m_End(std::min(end, rows.Size())) {}
    bool Next(Entry& entry) override
    {
        while (m_Next < m_End && !m_Rows.StartsEntry(m_Next)) ++m_Next;
        if (m_Next >= m_End) return false;
        entry.timeStamp = m_Rows.Time(m_Next);
        entry.offset = m_Next++;
        return true;
    }

private:
    const Rows& m_Rows;
    std::size_t m_End;
    std::size_t m_Next = 0;
};

std::vector<std::uint32_t> ByEntryMerger(const std::vector<Rows>& inputs, std::size_t maxRows)
{
    std::vector<RowEntries> sources;
    sources.reserve(inputs.size());
    for (const auto& rows : inputs) sources.emplace_back(rows, maxRows);
    std::vector<EntrySource*> pointers;
    pointers.reserve(sources.size());
    for (auto& s : sources) pointers.push_back(&s);
    EntryMerger merger = EntryMerger::OfSources(pointers);
    std::vector<std::uint32_t> out;
    Entry entry;
    std::size_t input = 0;
    while (merger.Next(entry, input)) {
        const std::size_t end = std::min(maxRows, inputs[input].Size());
        std::size_t row = entry.offset;
        do {
            out.push_back(static_cast<std::uint32_t>(input << kInputBits | row));
        } while (++row < end && !inputs[input].StartsEntry(row));
    }
    return out;
}

// The rule as it reads: the earliest head, the earlier input on a tie, one entry at a time.
std::vector<std::uint32_t> OneAtATime(const std::vector<Rows>& inputs, std::size_t maxRows)
{
    std::vector<std::uint32_t> out;
    std::vector<std::size_t> next(inputs.size(), 0);
    const auto end = [&](std::size_t l) { return std::min(inputs[l].Size(), maxRows); };
    for (;;) {
        std::size_t best = inputs.size();
        for (std::size_t l = 0; l < inputs.size(); ++l)
            if (next[l] < end(l) && (best == inputs.size() || inputs[l].Time(next[l]) < inputs[best].Time(next[best])))
                best = l;
        if (best == inputs.size()) return out;
        do {
            out.push_back(static_cast<std::uint32_t>(best << kInputBits | next[best]));
        } while (++next[best] < end(best) && !inputs[best].StartsEntry(next[best]));
    }
}

} // namespace

TEST(MergeByTime, RowsAndEntrySourcesMergeInTheOrderOfTheRule)
{
    // Stamps in order with many ties across the inputs, or going back now and then (writers
    // whose clocks differ); sizes small enough for one thread and large enough for several.
    const struct {
        const char* name;
        std::vector<std::size_t> entries;
        bool goingBack;
        std::size_t maxRows;
    } cases[] = {
        {"small, in order", {40, 0, 25}, false, SIZE_MAX},
        {"small, going back, cut", {300, 200, 100}, true, 150},
        {"four inputs, going back", {500, 400, 300, 200}, true, SIZE_MAX},
        {"large, in order", {70000, 50000, 30000}, false, SIZE_MAX},
        {"large, going back", {70000, 60000, 1000}, true, SIZE_MAX},
        {"large, one input empty, cut inside an entry", {90000, 0, 80000}, false, 70001},
        {"sixteen inputs (an archive's members), going back",
         {9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1000, 900, 800, 700, 600, 500, 400, 30000},
         true,
         SIZE_MAX},
    };
    std::mt19937_64 random(11);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Rows> inputs(c.entries.size());
        for (std::size_t l = 0; l < inputs.size(); ++l) {
            std::int64_t time = 1700000000000000;
            for (std::size_t i = 0; i < c.entries[l]; ++i) {
                time += static_cast<std::int64_t>(random() % 3);
                if (c.goingBack && random() % 50 == 0) time -= static_cast<std::int64_t>(random() % 400);
                const std::size_t rows = random() % 40 == 0 ? 3 : 1; // a multi-line entry now and then
                for (std::size_t r = 0; r < rows; ++r) {
                    inputs[l].times.push_back(time);
                    inputs[l].starts.push_back(r == 0);
                }
            }
        }
        std::vector<const Rows*> pointers;
        pointers.reserve(inputs.size());
        for (const auto& rows : inputs) pointers.push_back(&rows);
        const std::vector<std::uint32_t> expected = OneAtATime(inputs, c.maxRows);
        EXPECT_TRUE(ByEntryMerger(inputs, c.maxRows) == expected);
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(threads);
            std::vector<std::uint32_t> merged;
            MergeRowsByTime<Rows>(pointers, c.maxRows, kInputBits, merged, threads);
            ASSERT_EQ(merged.size(), expected.size());
            const auto mismatch = std::mismatch(merged.begin(), merged.end(), expected.begin());
            EXPECT_TRUE(mismatch.first == merged.end()) << "first difference at " << mismatch.first - merged.begin();
        }
    }
}

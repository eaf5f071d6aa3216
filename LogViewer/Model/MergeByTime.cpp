#include "LogViewer/Model/MergeByTime.h"

#include "LogViewer/Model/RunOnThreads.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>

namespace HVX::LogViewer {
namespace {

// The merge that takes the earliest head gives the same sequence as one that ranks each entry
// by the latest stamp of its log up to and including it: an entry stamped earlier than one
// before it waits behind that one either way. Ranks never fall within a log, so all logs can
// be cut where their ranks reach a value (at the first entry stamped at or after it) into
// parts that merge on their own, each part beginning after every entry that ranks lower.
constexpr std::int64_t kNoStamp = std::numeric_limits<std::int64_t>::min();
constexpr std::size_t kMaxLogs = 4;
constexpr std::size_t kBlockRows = 4096;
constexpr std::size_t kThreadedRows = std::size_t{1} << 17;

struct Cursor {
    const LogRows* rows = nullptr;
    std::size_t next = 0;
    std::size_t end = 0;
};

bool StartsHead(const LogRows& rows, std::size_t row) { return row == 0 || rows.StartsEntry(row); }

// Merges what the cursors hold up to their ends into out.
void MergeRange(Cursor* cursors, std::size_t count, unsigned logBits, std::uint32_t* out)
{
    for (;;) {
        std::size_t best = count;
        std::int64_t heads[kMaxLogs] = {};
        for (std::size_t l = 0; l < count; ++l) {
            const Cursor& c = cursors[l];
            if (c.next >= c.end) continue;
            heads[l] = c.rows->Time(c.next);
            if (best == count || heads[l] < heads[best]) best = l;
        }
        if (best == count) return;
        // The best log goes on while its heads are earlier than the earlier logs' heads and
        // not later than the later ones'.
        std::int64_t beforeEarlier = std::numeric_limits<std::int64_t>::max();
        std::int64_t upToLater = std::numeric_limits<std::int64_t>::max();
        for (std::size_t l = 0; l < count; ++l) {
            if (l == best || cursors[l].next >= cursors[l].end) continue;
            if (l < best) beforeEarlier = std::min(beforeEarlier, heads[l]);
            else upToLater = std::min(upToLater, heads[l]);
        }
        Cursor& c = cursors[best];
        const LogRows& rows = *c.rows;
        const std::uint32_t tag = static_cast<std::uint32_t>(best) << logBits;
        for (;;) {
            do {
                *out++ = tag | static_cast<std::uint32_t>(c.next);
                ++c.next;
            } while (c.next < c.end && !rows.StartsEntry(c.next));
            if (c.next >= c.end) break;
            const std::int64_t head = rows.Time(c.next);
            if (head >= beforeEarlier || head > upToLater) break;
        }
    }
}

// Where a log's rows [0, end) are cut for a part that begins at rank from: at its first entry
// stamped at or after it. upTo holds the latest entry stamp up to the end of each block of
// rows (the rank of the block's last entry).
std::size_t CutAt(const LogRows& rows, std::size_t end, const std::vector<std::int64_t>& upTo, std::int64_t from)
{
    const auto block = static_cast<std::size_t>(std::lower_bound(upTo.begin(), upTo.end(), from) - upTo.begin());
    for (std::size_t row = block * kBlockRows; row < std::min(end, (block + 1) * kBlockRows); ++row)
        if (StartsHead(rows, row) && rows.Time(row) >= from) return row;
    return end; // no such block, or (not reached) none in it
}

} // namespace

void MergeByTime(std::span<const LogRows* const> logs, std::size_t maxRows, unsigned logBits,
                 std::vector<std::uint32_t>& out)
{
    const std::size_t count = std::min(logs.size(), kMaxLogs);
    Cursor whole[kMaxLogs];
    std::size_t total = 0;
    for (std::size_t l = 0; l < count; ++l) {
        whole[l] = Cursor{logs[l], 0, std::min(logs[l]->Size(), maxRows)};
        total += whole[l].end;
    }
    out.clear();
    out.resize(total);
    const unsigned cores = CoreCount();
    if (total < kThreadedRows || cores < 2) {
        MergeRange(whole, count, logBits, out.data());
        return;
    }

    // The latest entry stamp up to the end of each block of each log: the maxima of the
    // blocks at once, then their running maxima.
    std::vector<std::int64_t> upTo[kMaxLogs];
    std::vector<std::pair<std::size_t, std::size_t>> blocks; // log, block
    for (std::size_t l = 0; l < count; ++l) {
        upTo[l].assign((whole[l].end + kBlockRows - 1) / kBlockRows, kNoStamp);
        for (std::size_t b = 0; b < upTo[l].size(); ++b) blocks.emplace_back(l, b);
    }
    std::atomic<std::size_t> next{0};
    const auto threads = static_cast<unsigned>(std::min<std::size_t>(cores, blocks.size()));
    RunOnThreads(threads, [&] {
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < blocks.size();) {
            const auto [l, b] = blocks[i];
            const LogRows& rows = *whole[l].rows;
            std::int64_t latest = kNoStamp;
            for (std::size_t row = b * kBlockRows; row < std::min(whole[l].end, (b + 1) * kBlockRows); ++row)
                if (StartsHead(rows, row)) latest = std::max(latest, rows.Time(row));
            upTo[l][b] = latest;
        }
    });
    std::vector<std::int64_t> samples;
    for (std::size_t l = 0; l < count; ++l) {
        for (std::size_t b = 1; b < upTo[l].size(); ++b) upTo[l][b] = std::max(upTo[l][b], upTo[l][b - 1]);
        samples.insert(samples.end(), upTo[l].begin(), upTo[l].end());
    }

    // Parts of about equal size: the ranks at which they begin, from the blocks' ranks.
    std::sort(samples.begin(), samples.end());
    const std::size_t partCount = std::size_t{cores} * 4;
    std::vector<std::int64_t> starts;
    for (std::size_t p = 1; p < partCount; ++p) {
        const std::int64_t rank = samples[p * samples.size() / partCount];
        if (rank != kNoStamp && (starts.empty() || rank > starts.back())) starts.push_back(rank);
    }
    // Each part's rows in each log, and where its rows go: after every row that ranks lower.
    std::vector<std::array<std::size_t, kMaxLogs>> cuts(starts.size() + 2);
    for (std::size_t l = 0; l < count; ++l) {
        cuts.front()[l] = 0;
        cuts.back()[l] = whole[l].end;
        for (std::size_t p = 0; p < starts.size(); ++p) cuts[p + 1][l] = CutAt(*whole[l].rows, whole[l].end, upTo[l], starts[p]);
    }
    next = 0;
    RunOnThreads(static_cast<unsigned>(std::min<std::size_t>(cores, cuts.size() - 1)), [&] {
        for (std::size_t p; (p = next.fetch_add(1, std::memory_order_relaxed)) + 1 < cuts.size();) {
            Cursor part[kMaxLogs];
            std::size_t first = 0;
            for (std::size_t l = 0; l < count; ++l) {
                part[l] = Cursor{whole[l].rows, cuts[p][l], cuts[p + 1][l]};
                first += cuts[p][l];
            }
            MergeRange(part, count, logBits, out.data() + first);
        }
    });
}

} // namespace HVX::LogViewer

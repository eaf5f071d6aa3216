#pragma once

// Merging logs by time, one rule for every reader: at each step the entry at the head of an
// input with the earliest time stamp, on equal stamps the earlier input's. Each input's own
// order is kept (a merge of sorted inputs, not a sort), so an input whose stamps go back is
// merged as it stands. EntryMerger merges entry sources one entry at a time with it; the
// viewer merges the rows it holds with MergeRowsByTime.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "Logging/LogFiles/WorkerPool.h"

namespace HVX::Logging::LogFiles {

// The input whose head goes next, and how long it goes on before another one's head comes
// first: while its next heads are earlier than every earlier input's head and not later than
// every later input's.
struct MergeTurn {
    std::size_t input = 0;
    std::int64_t before = std::numeric_limits<std::int64_t>::max();
    std::int64_t upTo = std::numeric_limits<std::int64_t>::max();
    bool GoesOn(std::int64_t head) const { return head < before && head <= upTo; }
};

// The turn among inputs [0, inputs); head(i, stamp) says whether input i has a head and sets
// its stamp. False when none has.
template <class HeadOf>
bool NextMergeTurn(std::size_t inputs, HeadOf&& head, MergeTurn& turn)
{
    // One look at each head: every input before a new best is an earlier one, every input
    // after the final best a later one.
    constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
    bool found = false;
    std::int64_t bestStamp = 0, earliestSoFar = kNone;
    for (std::size_t i = 0; i < inputs; ++i) {
        std::int64_t stamp = 0;
        if (!head(i, stamp)) continue;
        if (!found || stamp < bestStamp) {
            found = true;
            bestStamp = stamp;
            turn.input = i;
            turn.before = earliestSoFar;
            turn.upTo = kNone;
        } else {
            turn.upTo = std::min(turn.upTo, stamp);
        }
        earliestSoFar = std::min(earliestSoFar, stamp);
    }
    return found;
}

namespace MergeRows {

// The merge that takes the earliest head gives the same sequence as one that ranks each entry
// by the latest stamp of its input up to and including it: an entry stamped earlier than one
// before it waits behind that one either way. Ranks never fall within an input, so all inputs
// can be cut where their ranks reach a value (at the first entry stamped at or after it) into
// parts that merge on their own, each part beginning after every entry that ranks lower.
constexpr std::int64_t kNoStamp = std::numeric_limits<std::int64_t>::min();
constexpr std::size_t kMaxInputs = 16;
constexpr std::size_t kBlockRows = 4096;
constexpr std::size_t kThreadedRows = std::size_t{1} << 17;

template <class Rows>
struct Cursor {
    const Rows* rows = nullptr;
    std::size_t next = 0;
    std::size_t end = 0;
};

template <class Rows>
bool StartsHead(const Rows& rows, std::size_t row)
{
    return row == 0 || rows.StartsEntry(row);
}

// Merges what the cursors hold up to their ends into out.
template <class Rows>
void MergeRange(Cursor<Rows>* cursors, std::size_t count, unsigned inputBits, std::uint32_t* out)
{
    MergeTurn turn;
    const auto head = [cursors](std::size_t l, std::int64_t& stamp) {
        const Cursor<Rows>& c = cursors[l];
        if (c.next >= c.end) return false;
        stamp = c.rows->Time(c.next);
        return true;
    };
    while (NextMergeTurn(count, head, turn)) {
        Cursor<Rows>& c = cursors[turn.input];
        const Rows& rows = *c.rows;
        const std::uint32_t tag = static_cast<std::uint32_t>(turn.input) << inputBits;
        for (;;) {
            do {
                *out++ = tag | static_cast<std::uint32_t>(c.next);
                ++c.next;
            } while (c.next < c.end && !rows.StartsEntry(c.next));
            if (c.next >= c.end || !turn.GoesOn(rows.Time(c.next))) break;
        }
    }
}

// Where an input's rows [0, end) are cut for a part that begins at rank from: at its first
// entry stamped at or after it. upTo holds the latest entry stamp up to the end of each block
// of rows (the rank of the block's last entry).
template <class Rows>
std::size_t CutAt(const Rows& rows, std::size_t end, const std::vector<std::int64_t>& upTo, std::int64_t from)
{
    const auto block = static_cast<std::size_t>(std::lower_bound(upTo.begin(), upTo.end(), from) - upTo.begin());
    for (std::size_t row = block * kBlockRows; row < std::min(end, (block + 1) * kBlockRows); ++row)
        if (StartsHead(rows, row) && rows.Time(row) >= from) return row;
    return end; // no such block, or (not reached) none in it
}

} // namespace MergeRows

// The rows of up to sixteen inputs in one sequence by the time stamps of their entries, each time
// taking the whole entry (its first row and the further rows after it). Rows has Size(),
// Time(row) (the stamp of the row's entry) and StartsEntry(row) (row 0 always does). Each
// position is the input's number shifted by inputBits, or'ed with the row. Rows of an input
// from maxRows on are left out. A large merge is cut into parts that up to threads threads
// (0: one for each core) merge at once, each giving what the one merge would.
template <class Rows>
void MergeRowsByTime(std::span<const Rows* const> inputs, std::size_t maxRows, unsigned inputBits,
                     std::vector<std::uint32_t>& out, unsigned threads = 0)
{
    using namespace MergeRows;
    const std::size_t count = std::min(inputs.size(), kMaxInputs);
    Cursor<Rows> whole[kMaxInputs];
    std::size_t total = 0;
    for (std::size_t l = 0; l < count; ++l) {
        whole[l] = Cursor<Rows>{inputs[l], 0, std::min(inputs[l]->Size(), maxRows)};
        total += whole[l].end;
    }
    out.clear();
    out.resize(total);
    const unsigned cores = threads > 0 ? threads : WorkerPool::UsableCores();
    if (total < kThreadedRows || cores < 2) {
        MergeRange(whole, count, inputBits, out.data());
        return;
    }
    WorkerPool pool(cores);

    // The latest entry stamp up to the end of each block of each input: the maxima of the
    // blocks at once, then their running maxima.
    std::vector<std::int64_t> upTo[kMaxInputs];
    std::vector<std::pair<std::size_t, std::size_t>> blocks; // input, block
    for (std::size_t l = 0; l < count; ++l) {
        upTo[l].assign((whole[l].end + kBlockRows - 1) / kBlockRows, kNoStamp);
        for (std::size_t b = 0; b < upTo[l].size(); ++b) blocks.emplace_back(l, b);
    }
    pool.Start(blocks.size(), [&](std::size_t i) {
        const auto [l, b] = blocks[i];
        const Rows& rows = *whole[l].rows;
        std::int64_t latest = kNoStamp;
        for (std::size_t row = b * kBlockRows; row < std::min(whole[l].end, (b + 1) * kBlockRows); ++row)
            if (StartsHead(rows, row)) latest = std::max(latest, rows.Time(row));
        upTo[l][b] = latest;
    });
    pool.Wait();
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
    // Each part's rows in each input, and where its rows go: after every row that ranks lower.
    std::vector<std::array<std::size_t, kMaxInputs>> cuts(starts.size() + 2);
    for (std::size_t l = 0; l < count; ++l) {
        cuts.front()[l] = 0;
        cuts.back()[l] = whole[l].end;
        for (std::size_t p = 0; p < starts.size(); ++p)
            cuts[p + 1][l] = CutAt(*whole[l].rows, whole[l].end, upTo[l], starts[p]);
    }
    pool.Start(cuts.size() - 1, [&](std::size_t p) {
        Cursor<Rows> part[kMaxInputs];
        std::size_t first = 0;
        for (std::size_t l = 0; l < count; ++l) {
            part[l] = Cursor<Rows>{whole[l].rows, cuts[p][l], cuts[p + 1][l]};
            first += cuts[p][l];
        }
        MergeRange(part, count, inputBits, out.data() + first);
    });
    pool.Wait();
}

} // namespace HVX::Logging::LogFiles

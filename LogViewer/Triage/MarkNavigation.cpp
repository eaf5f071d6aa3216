/*
 * Searches the rows as a ring, one step at a time from the head of the current entry.
 */
#include "LogViewer/Triage/MarkNavigation.h"

#include <cstdint>

namespace HVX::LogViewer::Triage {

int NextMarkedRow(const EntryRows& rows, int row, int direction)
{
    const int count = rows.RowCount();
    if (count <= 0) return -1;
    const int from = row < 0 || row >= count ? (direction > 0 ? -1 : count) : rows.EntryHeadRow(row);
    // Only entries' first rows are looked at, the cheap look first.
    for (int step = 1; step <= count; ++step) {
        const std::int64_t at = static_cast<std::int64_t>(from) + std::int64_t{direction} * step;
        // Adding count keeps the remainder from being negative: with 5 rows, three steps back from
        // row 1 give -2, which becomes row 3.
        const int r = static_cast<int>((at % count + count) % count);
        if (!rows.StartsEntry(r)) continue;
        if (!rows.MayBeMarked(r)) continue;
        if (rows.IsMarked(r)) return rows.EntryHeadRow(r);
    }
    return -1;
}

} // namespace HVX::LogViewer::Triage

#include "LogViewer/Triage/MarkNavigation.h"
#include "LogViewer/Triage/MatchNavigation.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using HVX::LogViewer::Triage::EntryRows;
using HVX::LogViewer::Triage::MatchNavigation;

namespace {

TEST(MatchNavigationTest, NextAndPreviousWrapAndStartFromTheSelectedEntry)
{
    const std::vector<int> matches{2, 5, 9};
    const struct {
        int selected;
        int direction;
        int found;
    } cases[] = {
        {-1, 1, 2}, {-1, -1, 9}, // nothing selected: the first, or the last
        {2, 1, 5},
        {5, -1, 2}, // from a match to its neighbour
        {3, 1, 5},
        {3, -1, 2}, // from between two matches
        {9, 1, 2},
        {2, -1, 9},
        {0, -1, 9}, // wrapping round
        {11, 1, 2},
        {11, -1, 9}, // past the last match
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchNavigation(matches).Next(c.selected, c.direction), c.found) << c.selected << " " << c.direction;

    const std::vector<int> none;
    EXPECT_EQ(MatchNavigation(none).Next(-1, 1), -1);
    EXPECT_EQ(MatchNavigation(none).Next(3, -1), -1);
    EXPECT_EQ(MatchNavigation(none).PositionOf(3), std::nullopt);

    EXPECT_EQ(MatchNavigation(matches).PositionOf(2), 1);
    EXPECT_EQ(MatchNavigation(matches).PositionOf(9), 3);
    for (int notOne : {-1, 0, 3, 10}) EXPECT_EQ(MatchNavigation(matches).PositionOf(notOne), std::nullopt) << notOne;
}

// Rows given as the entry each belongs to, with the entries marked; entries whose stamp
// tells at once that they are not marked are never asked about.
struct FakeRows final : EntryRows {
    std::vector<int> entryOfRow;
    std::vector<bool> marked; // by entry
    mutable int fullLooks = 0;
    int RowCount() const override { return static_cast<int>(entryOfRow.size()); }
    bool StartsEntry(int row) const override { return row == 0 || entryOfRow[row] != entryOfRow[row - 1]; }
    int EntryHeadRow(int row) const override
    {
        while (row > 0 && !StartsEntry(row)) --row;
        return row;
    }
    bool MayBeMarked(int row) const override { return marked[entryOfRow[row]]; }
    bool IsMarked(int row) const override
    {
        ++fullLooks;
        return marked[entryOfRow[row]];
    }
};

TEST(MarkNavigationTest, NextMarkedEntryWrapsAndSkipsFurtherLines)
{
    // Rows 0..4: entry 0, entry 1 (two lines), entry 2, entry 3; entries 1 and 3 marked.
    FakeRows rows;
    rows.entryOfRow = {0, 1, 1, 2, 3};
    rows.marked = {false, true, false, true};
    const struct {
        int from;
        int direction;
        int found;
    } steps[] = {
        {-1, 1, 1}, {1, 1, 4}, {2, 1, 4}, {4, 1, 1}, // wraps to the top
        {-1, -1, 4},
        {4, -1, 1},
        {2, -1, 4}, // from a further line: before its entry
        {0, -1, 4},
        {5, 1, 1},
        {99, -1, 4}, // out of range: from the top or the bottom
    };
    for (const auto& s : steps)
        EXPECT_EQ(HVX::LogViewer::Triage::NextMarkedRow(rows, s.from, s.direction), s.found) << s.from << " " << s.direction;
    EXPECT_EQ(rows.fullLooks, static_cast<int>(std::size(steps))) << "only marked entries' heads are looked at in full";

    // One marked entry: every way round comes back to it, itself included.
    rows.marked = {false, true, false, false};
    EXPECT_EQ(HVX::LogViewer::Triage::NextMarkedRow(rows, 2, 1), 1);
    EXPECT_EQ(HVX::LogViewer::Triage::NextMarkedRow(rows, 1, -1), 1);

    rows.marked = {false, false, false, false};
    EXPECT_EQ(HVX::LogViewer::Triage::NextMarkedRow(rows, -1, 1), -1);
    FakeRows empty;
    EXPECT_EQ(HVX::LogViewer::Triage::NextMarkedRow(empty, -1, 1), -1);
}

} // namespace

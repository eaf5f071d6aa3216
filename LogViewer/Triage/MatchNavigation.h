#pragma once

#include <optional>
#include <vector>

namespace HVX::LogViewer::Triage {

// Moving between the matches of a search: matches are the first rows shown of the matching
// entries, rising; selected is the first row of the selected entry, -1 when none is selected.
class MatchNavigation {
public:
    explicit MatchNavigation(const std::vector<int>& matches) : m_Matches(matches) {}

    // The next match after selected (direction 1) or the one before it (-1), wrapping round;
    // with none selected, the first or the last. -1 when there are no matches.
    int Next(int selected, int direction) const;
    // Which match selected is, from 1; none when it is not one.
    std::optional<int> PositionOf(int selected) const;

private:
    const std::vector<int>& m_Matches;
};

} // namespace HVX::LogViewer::Triage

/*
 * Finds neighbours by binary search in the caller's vector, which is held by reference and so must
 * outlive this object and stay sorted.
 */
#include "LogViewer/Triage/MatchNavigation.h"

#include <algorithm>

namespace HVX::LogViewer::Triage {

int MatchNavigation::Next(int selected, int direction) const
{
    if (m_Matches.empty()) return -1;
    if (direction > 0) {
        // With -1 selected this is already the first match. For matches 3, 8 and 12, 8 leads to 12
        // and 12 wraps to 3.
        const auto after = std::upper_bound(m_Matches.begin(), m_Matches.end(), selected);
        return after != m_Matches.end() ? *after : m_Matches.front();
    }
    // Nothing selected: from past the end, so that the last match comes first.
    if (selected < 0) return m_Matches.back();
    const auto before = std::lower_bound(m_Matches.begin(), m_Matches.end(), selected);
    return before != m_Matches.begin() ? *(before - 1) : m_Matches.back();
}

std::optional<int> MatchNavigation::PositionOf(int selected) const
{
    const auto at = std::lower_bound(m_Matches.begin(), m_Matches.end(), selected);
    if (at == m_Matches.end() || *at != selected) return std::nullopt;
    return static_cast<int>(at - m_Matches.begin()) + 1;
}

} // namespace HVX::LogViewer::Triage

#pragma once

// What the reading of one collector file keeps from piece to piece: the ids of the entries
// already handed out (a collector that was sent an entry twice writes it twice), whether the
// file keeps control characters as they are, and the station names the entries point at.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

namespace HVX::Logging::LogFiles {

class CollectedState {
public:
    // True the first time an id is seen.
    bool FirstSight(std::uint64_t id) { return m_Seen.insert(id).second; }

    // Escapes ("#012") are undone until the file shows a raw control character (a text that goes
    // on over several lines): a collector that writes them raw escapes none.
    bool Escaped() const { return m_Escaped; }
    void SawRawControl() { m_Escaped = false; }

    // A lasting copy of a station's name (entries view it for as long as this state lives).
    std::string_view Station(std::string_view name)
    {
        if (name == m_Last) return m_Last;
        m_Last = *m_Stations.emplace(name).first;
        return m_Last;
    }

private:
    std::unordered_set<std::uint64_t> m_Seen;
    bool m_Escaped = true;
    std::unordered_set<std::string> m_Stations; // nodes stay put
    std::string_view m_Last;
};

} // namespace HVX::Logging::LogFiles

#pragma once

// What the store knows of each station: its newest entry and its last heartbeat, and how long
// the collector has heard nothing from it (by the collector's clock, which a station's wrong
// clock cannot move).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Logging/CollectedStore/StoreConnection.h"
#include "Util/Result.h"

namespace HVX::Logging::CollectedStore {

struct StationStatus {
    std::string station;
    std::optional<std::int64_t> lastEntry;         // the newest entry's stamp (the station's clock)
    std::optional<std::int64_t> lastEntryReceived; // when an entry last arrived
    std::optional<std::int64_t> heartbeatSent;     // the last heartbeat, by the station's clock
    std::optional<std::int64_t> heartbeatReceived;
    std::int64_t entriesSent = 0, entriesLost = 0, backlog = 0; // as the last heartbeat told
    std::int64_t now = 0;                                       // the server's time of the query
    // Microseconds since anything last arrived from the station.
    std::int64_t SilentFor() const;
};

// Every station with entries or heartbeats (only those named, when stations is not empty), by
// name; or why the store cannot be read ("the store: cannot read the stations: ...").
HVX::Util::Result<std::vector<StationStatus>> ReadStationStatus(StoreConnection& connection,
                                                                const std::vector<std::string>& stations);

} // namespace HVX::Logging::CollectedStore

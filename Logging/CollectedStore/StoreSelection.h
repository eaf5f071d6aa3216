#pragma once

// Which of the store's entries to read, and the query that selects them. Every value chosen
// (a station's name, a time) goes to the server as a parameter, never into the query's text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace HVX::Logging::CollectedStore {

struct StoreSelection {
    std::vector<std::string> stations; // empty: every station
    std::vector<std::string> logs;     // "main", "remote", "utility"; empty: all
    std::optional<std::int64_t> since; // microseconds since 1970, inclusive
    std::optional<std::int64_t> until; // inclusive
    std::vector<std::uint32_t> types;  // empty: every type
};

struct StoreQuery {
    std::string sql;                 // $1, $2, ... stand for params
    std::vector<std::string> params; // in text form
};

// The entries selected, oldest first (ties by station, log, the station's order of writes,
// then arrival and id): station, log, stamp, type, thread, indent, text, seq.
StoreQuery EntryQuery(const StoreSelection& selection);

// Whether name is one of the store's log names (main, remote, utility).
bool IsStoreLogName(std::string_view name);

// The name a log goes by on the station, as its dumps are named: main Tavrin, remote
// TavrinRemote, utility Utility; anything else as it is.
std::string_view LogDisplayName(std::string_view storeLog);

} // namespace HVX::Logging::CollectedStore

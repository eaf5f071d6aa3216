#pragma once

// What the forwarder counts per log, for its heartbeats and its metrics file.

#include <cstdint>
#include <string>
#include <vector>

namespace HVX::Tools::LogForward {

struct LogCounters {
    std::string log;              // main, remote, utility
    std::uint64_t sent = 0;       // entries handed to the collector's session (resends too)
    std::uint64_t lost = 0;       // entries overwritten or cleared before they could be sent
    std::uint64_t backlog = 0;    // entries written to the log and not yet acknowledged
    bool up = false;              // the session reaches the collector now
    std::int64_t lastContact = 0; // seconds since 1970 of the last acknowledged message; 0: none
};

// The counters in the Prometheus text format (the node exporter's textfile collector reads it).
std::string FormatMetrics(const std::vector<LogCounters>& logs, const std::string& station);

// Replaces path whole with text (a temporary beside it, renamed over it): a reader sees the old
// file or the new one, never half of one. False with error naming the file and the reason.
bool ReplaceFile(const std::string& path, const std::string& text, std::string& error);

} // namespace HVX::Tools::LogForward

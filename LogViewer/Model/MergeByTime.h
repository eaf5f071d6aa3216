#pragma once

#include "LogViewer/Model/LogRows.h"

#include <cstdint>
#include <span>
#include <vector>

namespace HVX::LogViewer::Model {

// The rows of up to sixteen logs in one sequence by the time stamps of their entries: the log
// files' merge by time (Logging/LogFiles/MergeByTime.h) over the rows, on a thread for each
// core. Each position is the log's number shifted by logBits, or'ed with the row. Rows of a
// log from maxRows on are left out.
void MergeByTime(std::span<const LogRows* const> logs, std::size_t maxRows, unsigned logBits,
                 std::vector<std::uint32_t>& out);

} // namespace HVX::LogViewer::Model

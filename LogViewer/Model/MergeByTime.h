#pragma once

#include "LogViewer/Model/LogRows.h"

#include <cstdint>
#include <span>
#include <vector>

namespace HVX::LogViewer {

// The rows of up to four logs in one sequence by the time stamps of their entries, as a merge
// that each time takes the whole entry (its first row and the further lines after it) with
// the earliest stamp at the head of a log, on equal stamps the earlier log's: a log's own
// order is kept even where its stamps go back. Each position is the log's number shifted by
// logBits, or'ed with the row. Rows of a log from maxRows on are left out. A large merge is
// cut into parts that several threads merge at once, each giving what the one merge would.
void MergeByTime(std::span<const LogRows* const> logs, std::size_t maxRows, unsigned logBits,
                 std::vector<std::uint32_t>& out);

} // namespace HVX::LogViewer

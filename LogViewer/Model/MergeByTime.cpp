/*
 * Hands the merge to the log files' own routine, adding only the core count as its number of
 * threads.
 */
#include "LogViewer/Model/MergeByTime.h"

#include "LogViewer/Model/RunOnThreads.h"

#include "Logging/LogFiles/MergeByTime.h"

namespace HVX::LogViewer::Model {

void MergeByTime(std::span<const LogRows* const> logs, std::size_t maxRows, unsigned logBits,
                 std::vector<std::uint32_t>& out)
{
    HVX::Logging::LogFiles::MergeRowsByTime(logs, maxRows, logBits, out, CoreCount());
}

} // namespace HVX::LogViewer::Model

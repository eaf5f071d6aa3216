#pragma once

// One run of spoolex: scan the arguments, open the remote and then the main log source,
// print the main log or dump both logs to files, clear both if asked.

#include <ostream>
#include <span>
#include <string_view>

namespace HVX::Spoolex {

inline constexpr std::string_view BusyMessage = "The log is busy: a writer did not finish; it was not cleared.\n";

inline constexpr std::string_view ClearRefusedMessage = "spoolex: the logs were not cleared, as the dump failed\n";

// args excludes the program name; everything the program says goes to out, its errors to err.
// A source that cannot be attached is silently skipped. A clear that gives up on a busy log
// (a writer that never left its lock) is reported with BusyMessage, once per log. A file of
// the dump that could not be written whole is reported as "spoolex: cannot write PATH:
// REASON"; the logs are then not cleared (ClearRefusedMessage) and the result is 1.
// Otherwise returns 0.
int Run(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace HVX::Spoolex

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
// A source that cannot be attached is skipped (the shared-memory layer has told why on
// stderr). A source whose shared log exists but cannot be opened, so that only the private log
// could be had, is named and left out of every step, and the run returns 1. A clear that gives
// up on a busy log (a writer that never left its lock) is reported with BusyMessage, once per
// log. A file of the dump that could not be written whole is reported as "spoolex: cannot
// write PATH: REASON"; the logs are then not cleared (ClearRefusedMessage) and the result is 1.
// Returns 0 otherwise.
int Run(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace HVX::Spoolex

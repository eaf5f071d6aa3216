#pragma once

// One run of spoolex: scan the arguments, open the remote and then the main log source,
// print the main log or dump both logs to files, clear both if asked.

#include <span>
#include <string_view>

namespace HVX::Spoolex {

inline constexpr std::string_view BusyMessage = "The log is busy: a writer did not finish; it was not cleared.\n";

// args excludes the program name; everything the program says goes to the descriptor outFd,
// each piece as soon as it is known (the scan's lines before any log is opened). A source that
// cannot be attached is silently skipped. A clear that gives up on a busy log (a writer that
// never left its lock) is reported with BusyMessage, once per log. Printed to a terminal, the
// log texts' control characters are shown escaped; anywhere else the lines are as stored.
// Returns 0, or 1 after telling standard error that a write to outFd failed.
int Run(std::span<const std::string_view> args, int outFd);

} // namespace HVX::Spoolex

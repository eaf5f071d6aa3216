#pragma once

// One run of spoolex: scan the arguments, open the remote and then the main log source,
// print the main log or dump both logs to files, clear both if asked.

#include <span>
#include <string_view>

namespace HVX::Tools::Spoolex {

inline constexpr std::string_view BusyMessage = "The log is busy: a writer did not finish; it was not cleared.\n";

inline constexpr std::string_view ClearRefusedMessage = "spoolex: the logs were not cleared, as the dump failed\n";

// args excludes the program name; everything the program says goes to the descriptor outFd,
// each piece as soon as it is known (the scan's lines before any log is opened), its errors to
// errFd. A source that cannot be attached is skipped (the shared-memory layer has told why on
// stderr), named on errFd ("spoolex: cannot open the main log "NAME"; it was left out") and
// makes the result 1. A source whose shared log could not be used (no permission, a foreign
// or broken segment), so that the private log was opened instead, is printed, dumped and
// cleared from that private log all the same; errFd says so ("spoolex: used the private log
// "Tavrin", as the log "Global\Tavrin" exists but cannot be opened (Permission denied)") and
// the run returns 1. A log cleared without its lock word, as its lock segment could not be
// used, is named on errFd with the lock segment and why, and the run returns 1. A log read
// but not ours to write (another owner's, under root) is not
// cleared: errFd names it and why, and the run returns 1. A clear that gives up on a busy log (a writer that never left its lock) is reported with
// BusyMessage, once per log. A file of the dump that could not be written whole is reported
// as "spoolex: cannot write PATH: REASON"; the logs are then not cleared (ClearRefusedMessage)
// and the result is 1. Printed to a terminal, the log texts' control characters are shown
// escaped; anywhere else the lines are as stored. A failed write to outFd is told on errFd
// and the result is 1. Returns 0 otherwise.
int Run(std::span<const std::string_view> args, int outFd, int errFd);

} // namespace HVX::Tools::Spoolex

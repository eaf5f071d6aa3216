#pragma once

// Runs a tool under a deadline, so that a hang fails the test instead of stalling it: the
// program is started through the system's timeout utility, which stops it after the limit
// (TERM, then KILL two seconds later) and exits with 124. Everything else about the run is
// RunProcess's.

#include <chrono>
#include <string>

#include "ProcessRunner.h"

namespace hvxtest {

inline constexpr int TimedOutStatus = 124;

inline ProcessResult RunTimed(ProcessSetup how, std::chrono::seconds limit)
{
    std::vector<std::string> args{"-k", "2", std::to_string(limit.count()), how.program};
    args.insert(args.end(), how.args.begin(), how.args.end());
    how.args = std::move(args);
    how.program = TIMEOUT_PROGRAM;
    return RunProcess(how);
}

// An end that is neither a hang, nor a signal, nor a sanitizer report.
inline bool EndedCleanly(const ProcessResult& r)
{
    return r.exitCode != TimedOutStatus && r.exitCode < 128 && r.err.find("Sanitizer") == std::string::npos &&
           r.err.find("runtime error") == std::string::npos;
}

} // namespace hvxtest

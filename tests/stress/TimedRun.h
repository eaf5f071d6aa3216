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

inline ProcessResult RunTimed(ProcessSpec spec, std::chrono::seconds limit)
{
    std::vector<std::string> args{"-k", "2", std::to_string(limit.count()), spec.program};
    args.insert(args.end(), spec.args.begin(), spec.args.end());
    spec.args = std::move(args);
    spec.program = TIMEOUT_PROGRAM;
    return RunProcess(spec);
}

// An end that is neither a hang, nor a signal, nor a sanitizer report.
inline bool EndedCleanly(const ProcessResult& r)
{
    return r.exitCode != TimedOutStatus && r.exitCode < 128 && r.err.find("Sanitizer") == std::string::npos &&
           r.err.find("runtime error") == std::string::npos;
}

} // namespace hvxtest

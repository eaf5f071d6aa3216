#pragma once

// Runs a program the way a user would, with an environment of the test's choosing, and
// collects everything it writes. Used to drive the real tool binaries end to end.

#include <map>
#include <string>
#include <vector>

namespace hvxtest {

struct ProcessResult {
    int exitCode = -1;  // exit status, or 128 + signal number when killed by a signal
    std::string out;    // standard output
    std::string err;    // standard error
};

struct ProcessSpec {
    std::string program;
    std::vector<std::string> args;              // without the program name
    std::map<std::string, std::string> env;     // the whole environment, besides the
                                                // sanitizer and PATH variables passed through
    std::string input;                          // written to standard input, then closed
    std::string workDir;                        // empty: the test's own
};

// Blocks until the program ends. Aborts the test process on fork/pipe failure.
ProcessResult RunProcess(const ProcessSpec& spec);

} // namespace hvxtest

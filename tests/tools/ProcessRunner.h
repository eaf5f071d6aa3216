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

// A program started in the background (standard input empty, the ending signals at their
// default action as from a terminal), for tests that signal or kill it while it runs. Its
// output goes to files in outputDir. Waits for the program when destroyed if Wait was not
// called (killing it first).
class BackgroundProcess {
public:
    BackgroundProcess(const ProcessSpec& spec, const std::string& outputDir);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    void Signal(int signal) const;
    ProcessResult Wait();

private:
    int m_Pid = -1;
    std::string m_Out, m_Err;
    bool m_Waited = false;
};

} // namespace hvxtest

#pragma once

// Runs a program the way a user would, with an environment of the test's choosing, and
// collects everything it writes. Used to drive the real tool binaries end to end.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hvxtest {

struct ProcessResult {
    int exitCode = -1; // exit status, or 128 + signal number when killed by a signal
    std::string out;   // standard output
    std::string err;   // standard error
};

struct ProcessSetup {
    std::string program;
    std::vector<std::string> args;          // without the program name
    std::map<std::string, std::string> env; // the whole environment, besides the
                                            // sanitizer and PATH variables passed through
    std::string input;                      // written to standard input, then closed
    std::string workDir;                    // empty: the test's own
};

// Blocks until the program ends. Aborts the test process on fork/pipe failure.
ProcessResult RunProcess(const ProcessSetup& how);

// A program started in the background (standard input empty, the ending signals at their
// default action as from a terminal), for tests that signal or kill it while it runs. Its
// output goes to files in outputDir (collected by Wait()), or, for long-running servers and
// tools whose output the test reads while they run, both streams are appended to one file.
// Killed and reaped when destroyed if it has not ended.
class BackgroundProcess {
public:
    struct OutputFile {
        std::string path;
    };
    BackgroundProcess(const ProcessSetup& how, const std::string& outputDir);
    BackgroundProcess(const ProcessSetup& how, const OutputFile& output);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    pid_t Pid() const { return m_Pid; }
    void Signal(int signal) const;
    // Blocks until it ends: its status and, with an output folder, what it wrote.
    ProcessResult Wait();
    // Its status, or empty when it still runs after timeout.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    bool Running();

private:
    void Start(const ProcessSetup& how, int outFd, int errFd);

    pid_t m_Pid = -1;
    std::string m_Out, m_Err;
    std::optional<int> m_Status;
};

} // namespace hvxtest

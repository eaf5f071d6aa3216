#pragma once

// A program started in the background with an environment of the test's choosing, its output
// going to files; stopped by its own pid only.

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hvxtest {

class BackgroundProcess {
public:
    BackgroundProcess(const std::string& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env, const std::string& outputFile,
                      const std::string& workDir = "");
    ~BackgroundProcess(); // SIGKILL and reap when still running
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    pid_t Pid() const { return m_Pid; }
    void Signal(int signal) const;
    // The exit status (128 + signal when killed), or empty when it is still running at the end.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    bool Running();

private:
    pid_t m_Pid = -1;
    std::optional<int> m_Status;
};

} // namespace hvxtest

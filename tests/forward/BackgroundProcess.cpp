/*
 * Forks and executes a program with a chosen environment, its input empty and its output appended
 * to a file, then follows it by polling waitpid. m_Status is set once the child has been reaped,
 * and signalling, waiting and the destructor all go by it.
 */
#include "BackgroundProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace hvxtest {

BackgroundProcess::BackgroundProcess(const std::string& program, const std::vector<std::string>& args,
                                     const std::map<std::string, std::string>& env, const std::string& outputFile,
                                     const std::string& workDir)
{
    // Arguments and environment are built before the fork, so the child makes only system calls.
    // Each string list is complete before pointers into it are taken, since growth would move the
    // strings.
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings;
    // Nothing else is inherited from the test's own environment, and a value given in env wins.
    for (const char* passed : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"})
        if (env.count(passed) == 0)
            if (const char* value = std::getenv(passed)) envStrings.push_back(std::string(passed) + "=" + value);
    for (const auto& [name, value] : env) envStrings.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    m_Pid = ::fork();
    if (m_Pid < 0) std::abort();
    if (m_Pid == 0) {
        // Opened before the chdir, so a relative output path counts from the parent's directory.
        const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        const int null = ::open("/dev/null", O_RDONLY);
        if (out < 0 || null < 0) ::_exit(126);
        ::dup2(null, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        if (!workDir.empty() && ::chdir(workDir.c_str()) != 0) ::_exit(126);
        sigset_t none;
        // A blocked signal would stay blocked across execve, so the mask is emptied first.
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
}

BackgroundProcess::~BackgroundProcess()
{
    if (Running()) {
        Signal(SIGKILL);
        Wait(std::chrono::seconds(10));
    }
}

void BackgroundProcess::Signal(int signal) const
{
    // Once reaped, the pid may belong to another process.
    if (m_Pid > 0 && !m_Status) ::kill(m_Pid, signal);
}

std::optional<int> BackgroundProcess::Wait(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!m_Status) {
        int status = 0;
        const pid_t r = ::waitpid(m_Pid, &status, WNOHANG);
        if (r == m_Pid) {
            // A child ended by SIGKILL gives 128 + 9 = 137.
            m_Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        // Checked after waitpid, so a timeout of 0 still polls once, which Running relies on.
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return m_Status;
}

bool BackgroundProcess::Running()
{
    return !Wait(std::chrono::milliseconds(0));
}

} // namespace hvxtest

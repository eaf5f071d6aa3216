/*
 * Runs programs with fork and execve and gathers their exit status and output. RunProcess does it
 * in one blocking call, talking to the child over three pipes, while BackgroundProcess gives the
 * child files to write to, so that nobody has to drain them while it runs. Both prepare
 * ExecArguments before the fork, and in both a child exits with 126 when it can't enter its folder
 * and with 127 when execve fails. BackgroundProcess keeps the status of its child in m_Status once
 * it is reaped, and from then on its methods answer from there and leave the pid alone.
 */
#include "ProcessRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace hvxtest {

namespace {

void MakePipe(int fds[2])
{
    // Close-on-exec keeps the parent's pipe ends out of the program. Were the write end of its own
    // input left open there, it would never see the end of that input. The copies dup2 makes on 0,
    // 1 and 2 don't carry the flag and stay open.
    if (::pipe2(fds, O_CLOEXEC) != 0) std::abort();
}

std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& env)
{
    std::vector<std::string> entries;
    for (const char* passed : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
        // A value set by the test wins: the name is skipped here and added by the loop below, so
        // it stands in the environment once.
        if (env.count(passed) != 0) continue;
        if (const char* value = std::getenv(passed)) entries.push_back(std::string(passed) + "=" + value);
    }
    for (const auto& [name, value] : env) entries.push_back(std::string(name).append("=").append(value));
    return entries;
}

// The argument and environment arrays of execve, made before fork (the child only execs).
struct ExecArguments {
    explicit ExecArguments(const ProcessSetup& how) : strings{how.program}, envStrings(ChildEnvironment(how.env))
    {
        strings.insert(strings.end(), how.args.begin(), how.args.end());
        // The pointers are taken only when all strings are in place. Adding another string
        // afterwards could move the earlier ones and leave argv pointing at freed memory. Both
        // arrays end with a null pointer, as execve needs.
        for (auto& a : strings) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : envStrings) envp.push_back(e.data());
        envp.push_back(nullptr);
    }
    std::vector<std::string> strings, envStrings;
    std::vector<char*> argv, envp;
};

} // namespace

ProcessResult RunProcess(const ProcessSetup& how)
{
    // A program that ends without reading its input must not kill the test with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    MakePipe(in);
    MakePipe(out);
    MakePipe(err);

    ExecArguments exec(how);

    const pid_t pid = ::fork();
    if (pid < 0) std::abort();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // The folder is changed before execve, so a relative program path is looked up from
        // workDir. _exit skips the exit handlers and unflushed stdio buffers the child copied from
        // the test.
        if (!how.workDir.empty() && ::chdir(how.workDir.c_str()) != 0) ::_exit(126);
        ::execve(how.program.c_str(), exec.argv.data(), exec.envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);

    // Feed standard input and drain both outputs together so that no pipe fills up.
    ProcessResult result;
    std::size_t written = 0;
    int inFd = in[1];
    // With no input the child sees the end of its input at once. A descriptor of -1 means
    // finished, and the loop below leaves it out of the poll.
    if (how.input.empty()) {
        ::close(inFd);
        inFd = -1;
    } else {
        ::fcntl(inFd, F_SETFL, O_NONBLOCK);
    }
    int outFd = out[0], errFd = err[0];
    char buffer[65536];
    // Goes on until all three pipes are finished, not until the child exits: a grandchild that
    // inherited an output pipe keeps the loop waiting.
    while (outFd >= 0 || errFd >= 0 || inFd >= 0) {
        pollfd fds[3];
        nfds_t n = 0;
        if (outFd >= 0) fds[n++] = {outFd, POLLIN, 0};
        if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
        if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
        if (::poll(fds, n, -1) < 0) {
            if (errno == EINTR) continue;
            std::abort();
        }
        for (nfds_t i = 0; i < n; ++i) {
            // A hang-up or error also sets revents, so a pipe closed at the other end gets to the
            // read or write below, which then finishes it.
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == inFd) {
                // The descriptor is non-blocking, so a write takes what fits and the rest waits
                // for a later round: 100000 bytes may go as 65536 and then 34464.
                const ssize_t w = ::write(inFd, how.input.data() + written, how.input.size() - written);
                if (w > 0) written += static_cast<std::size_t>(w);
                // Any other error, such as EPIPE from a child that closed its input, counts as all
                // written, so the rest is dropped and the pipe closed.
                if (w < 0 && errno != EAGAIN && errno != EINTR) written = how.input.size();
                if (written == how.input.size()) {
                    ::close(inFd);
                    inFd = -1;
                }
                continue;
            }
            const ssize_t r = ::read(fds[i].fd, buffer, sizeof buffer);
            if (r > 0) {
                (fds[i].fd == outFd ? result.out : result.err).append(buffer, static_cast<std::size_t>(r));
            } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
                ::close(fds[i].fd);
                (fds[i].fd == outFd ? outFd : errFd) = -1;
            }
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // A child killed by SIGKILL, signal 9, gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

namespace {

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

BackgroundProcess::BackgroundProcess(const ProcessSetup& how, const std::string& outputDir)
{
    static int serial = 0;
    // The pid keeps test processes that share a folder apart, the serial the objects within one
    // process.
    const std::string stem = outputDir + "/bg" + std::to_string(::getpid()) + "_" + std::to_string(++serial);
    m_Out = stem + ".out";
    m_Err = stem + ".err";
    const int outFd = ::open(m_Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int errFd = ::open(m_Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (outFd < 0 || errFd < 0) std::abort();
    Start(how, outFd, errFd);
    ::close(outFd);
    ::close(errFd);
}

BackgroundProcess::BackgroundProcess(const ProcessSetup& how, const OutputFile& output)
{
    // Without O_TRUNC, what an earlier run wrote to the file stays. m_Out and m_Err stay empty,
    // which tells Wait() to neither read nor delete this file.
    const int fd = ::open(output.path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    Start(how, fd, fd);
    ::close(fd);
}

void BackgroundProcess::Start(const ProcessSetup& how, int outFd, int errFd)
{
    ExecArguments exec(how);
    const int inFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (inFd < 0) std::abort();

    const pid_t pid = ::fork();
    if (pid < 0) std::abort();
    if (pid == 0) {
        ::dup2(inFd, 0);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        // Ignored signals and the signal mask outlive execve, and RunProcess leaves SIGPIPE
        // ignored in the test process, so both are reset here.
        for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::signal(s, SIG_DFL);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (!how.workDir.empty() && ::chdir(how.workDir.c_str()) != 0) ::_exit(126);
        ::execve(how.program.c_str(), exec.argv.data(), exec.envp.data());
        ::_exit(127);
    }
    ::close(inFd);
    m_Pid = pid;
}

BackgroundProcess::~BackgroundProcess()
{
    if (m_Status) return;
    // The kill comes first, since Wait() blocks and a server might never end by itself.
    Signal(SIGKILL);
    Wait();
}

void BackgroundProcess::Signal(int signal) const
{
    // Once the child is reaped its pid may belong to another process, and kill with -1 would
    // signal every process the test may signal.
    if (m_Pid > 0 && !m_Status) ::kill(m_Pid, signal);
}

namespace {

int StatusOf(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

ProcessResult BackgroundProcess::Wait()
{
    ProcessResult result;
    // Skipped when the timed Wait has reaped the child already, since a second waitpid for it
    // would fail.
    if (!m_Status) {
        int status = 0;
        while (::waitpid(m_Pid, &status, 0) < 0 && errno == EINTR) {}
        m_Status = StatusOf(status);
    }
    result.exitCode = *m_Status;
    // The files are read once and deleted. A later call returns the same exit code with empty
    // output.
    if (!m_Out.empty()) {
        result.out = ReadWhole(m_Out);
        result.err = ReadWhole(m_Err);
        ::unlink(m_Out.c_str());
        ::unlink(m_Err.c_str());
        m_Out.clear();
        m_Err.clear();
    }
    return result;
}

std::optional<int> BackgroundProcess::Wait(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!m_Status) {
        int status = 0;
        if (::waitpid(m_Pid, &status, WNOHANG) == m_Pid) {
            m_Status = StatusOf(status);
            break;
        }
        // The deadline is checked after waitpid, so a timeout of 0 still looks at the child once,
        // which Running() relies on.
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return m_Status;
}

bool BackgroundProcess::Running()
{
    // Reaps the child if it has ended. Its output files stay until the blocking Wait() collects
    // them.
    return !Wait(std::chrono::milliseconds(0));
}

} // namespace hvxtest

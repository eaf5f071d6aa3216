/*
 * Tells processes apart by pid, start time and pid namespace, and judges from these whether a
 * recorded process still exists. OwnIdentity reads this process's values once and registers a fork
 * handler that reads them again in the child; OwnThreadId relies on that to notice a fork.
 * LivenessOf compares a recorded identity with what /proc shows now, through ReadStatOf and
 * ParseStat, and answers Unknown where the evidence doesn't settle it.
 */
#include "Logging/LineLock/ProcessIdentity.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace HVX::Logging::LineLock {
namespace {

// On false, error tells why: an errno value from open or read, ENOENT for an empty read, or 0 when
// the line was read but did not parse.
bool ReadStatOf(std::uint32_t pid, char& state, std::uint64_t& startTime, int& error)
{
    char path[48];
    std::snprintf(path, sizeof path, "/proc/%u/stat", static_cast<unsigned>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    // The command name is at most 64 bytes; the first 22 fields fit well within this.
    char line[1024];
    const ssize_t n = ::read(fd, line, sizeof line - 1);
    ::close(fd);
    if (n <= 0) {
        error = n < 0 ? errno : ENOENT;
        return false;
    }
    error = 0;
    return ParseStat(line, static_cast<std::size_t>(n), state, startTime);
}

// The inode number identifies the namespace; 0 means it could not be read, and LivenessOf then
// answers Unknown.
std::uint64_t NamespaceOf(const char* path)
{
    struct stat s {};
    return ::stat(path, &s) == 0 ? static_cast<std::uint64_t>(s.st_ino) : 0;
}

ProcessIdentity ReadOwnIdentity()
{
    ProcessIdentity self;
    self.pid = static_cast<std::uint32_t>(::getpid());
    char state = 0;
    int error = 0;
    if (!ReadStatOf(self.pid, state, self.startTime, error)) self.startTime = 0;
    self.pidNamespace = NamespaceOf("/proc/self/ns/pid");
    return self;
}

ProcessIdentity g_Own;
std::once_flag g_OwnOnce;
bool g_ForkHandlerSet = false;

} // namespace

bool ParseStat(const char* line, std::size_t length, char& state, std::uint64_t& startTime)
{
    // The command name may hold blanks and parentheses: the fields start after the last ')'.
    std::size_t close = length;
    // Searching from the end copes with a name like "a) b": in "7 (a) b) S 1" the last ')' is the
    // one before S, so S becomes field 3. If there is no ')', close keeps the value length, which
    // no index can have.
    for (std::size_t i = length; i > 0; --i)
        if (line[i - 1] == ')') {
            close = i - 1;
            break;
        }
    if (close == length) return false;
    std::size_t i = close + 1;
    unsigned field = 2; // the ')' ends field 2
    std::uint64_t value = 0;
    bool inField = false;
    for (; i < length; ++i) {
        const char c = line[i];
        if (c == ' ' || c == '\n') {
            if (inField && field == 22) {
                startTime = value;
                return true;
            }
            inField = false;
            continue;
        }
        if (!inField) {
            inField = true;
            ++field;
            value = 0;
            if (field == 3) state = c;
        }
        if (field == 22) {
            if (c < '0' || c > '9') return false;
            const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
            // Checks before multiplying, so value never wraps. With value 1844674407370955161, a
            // digit 5 gives exactly UINT64_MAX and passes, while a digit 6 is refused.
            if (value > (UINT64_MAX - digit) / 10) return false;
            value = value * 10 + digit;
        }
    }
    // The line may end right after field 22, with no blank to close it.
    if (inField && field == 22) {
        startTime = value;
        return true;
    }
    return false;
}

const ProcessIdentity& OwnIdentity()
{
    std::call_once(g_OwnOnce, [] {
        g_Own = ReadOwnIdentity();
        if (!g_ForkHandlerSet) {
            g_ForkHandlerSet = true;
            // Only the forking thread goes on in the child, so no other thread reads g_Own then.
            ::pthread_atfork(nullptr, nullptr, [] { g_Own = ReadOwnIdentity(); });
        }
    });
    return g_Own;
}

std::uint32_t OwnThreadId()
{
    thread_local std::uint32_t tid = 0;
    thread_local std::uint32_t forPid = 0;
    const std::uint32_t pid = OwnIdentity().pid;
    // A forked child inherits the parent thread's cached id. If thread 105 of process 100 forks
    // child 200, forPid is still 100, so the id is read again.
    if (tid == 0 || forPid != pid) {
        tid = static_cast<std::uint32_t>(::syscall(SYS_gettid));
        forPid = pid;
    }
    return tid;
}

Liveness LivenessOf(const ProcessIdentity& process)
{
    if (process.pid == 0) return Liveness::Unknown;
    const ProcessIdentity& self = OwnIdentity();
    if (process.pidNamespace != self.pidNamespace || self.pidNamespace == 0) return Liveness::Unknown;
    char state = 0;
    std::uint64_t startTime = 0;
    int error = 0;
    if (ReadStatOf(process.pid, state, startTime, error)) {
        if (state == 'Z' || state == 'X') return Liveness::Gone;
        // A start time of 0 means unknown, so the matching pid alone decides. With both known, 500
        // recorded and 900 found means the id was reused, and the process is Gone.
        if (process.startTime == 0 || startTime == 0) return Liveness::Alive;
        return startTime == process.startTime ? Liveness::Alive : Liveness::Gone;
    }
    // A line that did not parse arrives here with error 0 and ends as Unknown too.
    if (error != ENOENT && error != ESRCH) return Liveness::Unknown;
    // /proc may hide other users' processes; the kernel still tells whether the id exists.
    if (::kill(static_cast<pid_t>(process.pid), 0) != 0 && errno == ESRCH) return Liveness::Gone;
    return Liveness::Unknown;
}

} // namespace HVX::Logging::LineLock

#pragma once

// Runs spoolex and hvx-log-write on crafted input and watches what they do: each run is
// traced (file-system calls that create, change or remove something) and must not have
// changed anything outside the test's temporary folder and its own segments; it runs under
// a deadline, and a crash, hang or sanitizer report fails the row.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "TimedRun.h"
#include "ToolWorld.h"

namespace hvxtest {

class BadInputWorld : public ToolWorld {
protected:
    enum class Home { Temporary,
                      Unset,
                      Empty,
                      AFile };
    struct RunSetup {
        std::string program;
        std::vector<std::string> args;
        Home home = Home::Temporary;
        // The run gets a /dev/shm of its own, and the user's home folder is hidden: for runs
        // that fall back to the default log name, which must not reach the machine's log of
        // that name, or to the user's own settings.
        bool privateShm = false;
        // Folders nobody may write into during the run (a read-only bind mount).
        std::vector<std::filesystem::path> readOnly = {};
        // Folders that get a one-page disk of their own (a tmpfs) for the run.
        std::vector<std::filesystem::path> smallDisks = {};
    };
    struct Outcome {
        ProcessResult result;
        std::vector<std::string> outsideWrites; // "syscall path" of every change outside ours
    };

    // Private mounts need a mount namespace, which some sandboxes refuse; tests that need
    // them skip there.
    static bool CanIsolate()
    {
        static const bool works =
            RunProcess({PRIVATE_MOUNTS_RUN_BINARY, {"--private-shm", TIMEOUT_PROGRAM, "5", "true"}, {}, "", ""})
                .exitCode == 0;
        return works;
    }
    // Where tracing is refused the runs go untraced (and say so once).
    static bool CanTrace()
    {
        static const bool works = [] {
            const bool ok = RunProcess({STRACE_PROGRAM, {"-o", "/dev/null", TIMEOUT_PROGRAM, "5", "true"}, {}, "", ""})
                                .exitCode == 0;
            if (!ok) std::cout << "[badinput] strace cannot trace here: writes are not watched" << std::endl;
            return ok;
        }();
        return works;
    }

    std::filesystem::path TempRoot() const { return Work().parent_path(); }
    std::string Suffix() const { return RemoteName().substr(std::string("TRMemVw").size()); }
    // The segment a process-wide opening of the main log uses.
    std::string GlobalMain() const { return "Global\\" + MainName(); }

    Outcome Run(const RunSetup& how) const
    {
        auto env = Environment();
        switch (how.home) {
        case Home::Temporary: break;
        case Home::Unset: env.erase("HOME"); break;
        case Home::Empty: env["HOME"] = ""; break;
        case Home::AFile:
            WriteFile(TempRoot() / "home-file", "not a folder\n");
            env["HOME"] = (TempRoot() / "home-file").string();
            break;
        }
        // The leak checker cannot stop a traced process's threads; leaks are the component
        // tests' business.
        if (const char* asan = std::getenv("ASAN_OPTIONS")) env["ASAN_OPTIONS"] = std::string(asan) + ":detect_leaks=0";
        const std::filesystem::path trace = TempRoot() / "trace.txt";
        std::filesystem::remove(trace);
        std::vector<std::string> command{TIMEOUT_PROGRAM, "-k", "2", "30", how.program};
        command.insert(command.end(), how.args.begin(), how.args.end());
        if (CanTrace())
            command.insert(command.begin(), {STRACE_PROGRAM, "-f", "-qq", "-o", trace.string(), "-e", TracedCalls});
        if (how.privateShm || !how.readOnly.empty() || !how.smallDisks.empty()) {
            std::vector<std::string> mounts{PRIVATE_MOUNTS_RUN_BINARY};
            if (how.privateShm) mounts.insert(mounts.end(), {"--private-shm", "--hide-home"});
            for (const auto& dir : how.readOnly) mounts.insert(mounts.end(), {"--read-only", dir.string()});
            for (const auto& dir : how.smallDisks) mounts.insert(mounts.end(), {"--tmpfs", dir.string(), "4096"});
            command.insert(command.begin(), mounts.begin(), mounts.end());
        }
        Outcome outcome;
        outcome.result = RunProcess({command[0], {command.begin() + 1, command.end()}, env, "", Work().string()});
        if (CanTrace()) outcome.outsideWrites = OutsideWrites(ReadFile(trace), how.privateShm);
        return outcome;
    }

    // Replaces a segment with exactly these bytes (an empty vector makes an empty segment).
    static void MakeRawSegment(const std::string& name, const std::string& bytes)
    {
        ::shm_unlink(name.c_str());
        const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0) << name;
        if (!bytes.empty()) {
            ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        }
        ::close(fd);
    }
    static std::string ReadSegment(const std::string& name)
    {
        const int fd = ::shm_open(name.c_str(), O_RDONLY, 0);
        if (fd < 0) return "<none>";
        std::string bytes;
        char buffer[65536];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
        return bytes;
    }
    // Removes every segment of the test's main and remote logs.
    void RemoveLogs() const
    {
        for (const std::string& log : {MainName(), RemoteName()})
            for (const std::string& name : {"Global\\" + log, log, "Global\\" + log + "Lk", "Global\\" + log + "LkHolders"})
                ::shm_unlink(name.c_str());
    }
    void FreshWork() const
    {
        std::filesystem::remove_all(Work());
        std::filesystem::create_directories(Work());
    }

private:
    static constexpr const char* TracedCalls =
        "trace=open,openat,creat,mkdir,mkdirat,unlink,unlinkat,rmdir,rename,renameat,renameat2,truncate,link,"
        "linkat,symlink,symlinkat,chmod,fchmodat";

    bool Allowed(const std::filesystem::path& path, bool anySegment) const
    {
        const std::string p = path.lexically_normal().string();
        const std::string root = TempRoot().string() + "/";
        if (p.starts_with(root) || p == "/dev/null" || p == "/dev/tty") return true;
        // A descriptor opened again (settings files are checked first, then read through it):
        // its first opening is in the trace and judged there.
        if (p.starts_with("/proc/self/fd/")) return true;
        if (!p.starts_with("/dev/shm/")) return false;
        return anySegment || p.find(MainName()) != std::string::npos || p.find(Suffix()) != std::string::npos;
    }

    // Parses the trace: every call that succeeded (or whose end the trace did not show) and
    // creates, changes or removes something at a path outside what the test owns.
    std::vector<std::string> OutsideWrites(const std::string& trace, bool anySegment) const
    {
        std::vector<std::string> found;
        std::size_t start = 0;
        while (start < trace.size()) {
            std::size_t end = trace.find('\n', start);
            if (end == std::string::npos) end = trace.size();
            const std::string line = trace.substr(start, end - start);
            start = end + 1;
            // "PID  call(arguments) = result"
            const std::size_t open = line.find('(');
            const std::size_t callStart = line.find_first_not_of("0123456789 ");
            if (open == std::string::npos || callStart == std::string::npos || callStart > open) continue;
            const std::string call = line.substr(callStart, open - callStart);
            if (call.starts_with("<...")) continue; // the end of a call already seen
            const std::size_t result = line.rfind(") = ");
            if (result != std::string::npos && line.compare(result + 4, 2, "-1") == 0) continue;
            const bool opening = call == "open" || call == "openat";
            if (opening && line.find("O_WRONLY") == std::string::npos && line.find("O_RDWR") == std::string::npos &&
                line.find("O_CREAT") == std::string::npos && line.find("O_TRUNC") == std::string::npos)
                continue;
            for (const std::string& path : QuotedStrings(line.substr(open))) {
                const std::filesystem::path full = path.starts_with("/") ? std::filesystem::path(path) : Work() / path;
                if (!Allowed(full, anySegment)) found.push_back(call + " " + full.string());
            }
        }
        return found;
    }

    static std::vector<std::string> QuotedStrings(const std::string& text)
    {
        std::vector<std::string> strings;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '"') continue;
            std::string s;
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < text.size()) ++i; // strace escapes \ and "
                s += text[i];
            }
            strings.push_back(s);
        }
        return strings;
    }
};

} // namespace hvxtest

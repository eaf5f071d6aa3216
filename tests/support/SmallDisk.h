#pragma once

// Runs a piece of a test in a child process whose folder is a small disk of its own (a tmpfs
// of the given size in a private mount namespace), for writes that must meet a full disk. The body's
// report comes back as text; the mount goes away with the child.

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace hvxtest {

// Empty when no mount namespace can be had here (the caller skips). The disk is filled with
// folder/"filler" before body runs; body may remove it to make room again.
inline std::optional<std::string> WithSmallDisk(const std::filesystem::path& folder, std::size_t bytes,
                                                const std::function<std::string()>& body)
{
    int channel[2];
    if (::pipe(channel) != 0) std::abort();
    const pid_t child = ::fork();
    if (child < 0) std::abort();
    if (child == 0) {
        ::close(channel[0]);
        std::string report = "\x01"; // no namespace
        if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, ("size=" + std::to_string(bytes)).c_str()) == 0) {
            const std::string filler = (folder / "filler").string();
            if (FILE* f = std::fopen(filler.c_str(), "wb")) {
                const std::string block(4096, 'f');
                while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
                }
                std::fclose(f);
            }
            report = body();
        }
        const ssize_t written = ::write(channel[1], report.data(), report.size());
        ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    ::close(channel[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    if (report == "\x01") return std::nullopt;
    return report;
}

} // namespace hvxtest

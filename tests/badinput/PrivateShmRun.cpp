// Runs a program with a shared-memory folder of its own: a new mount namespace with a fresh
// tmpfs on /dev/shm. Lets a test run the tools where they fall back to the default log name
// (settings unreadable, no home) without touching the machine's log of that name.
//
//   private-shm-run PROGRAM [ARGS...]     exits 125 when the namespace cannot be made

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: private-shm-run PROGRAM [ARGS...]\n");
        return 125;
    }
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) {
        std::fprintf(stderr, "private-shm-run: no private /dev/shm: %s\n", std::strerror(errno));
        return 125;
    }
    ::execv(argv[1], argv + 1);
    std::fprintf(stderr, "private-shm-run: cannot run %s: %s\n", argv[1], std::strerror(errno));
    return 125;
}

// Runs a program in a mount namespace of its own, for runs that must not reach the machine:
//   --private-shm     a fresh tmpfs on /dev/shm, for runs that fall back to the default log
//                     name, which must not touch the machine's log of that name;
//   --read-only DIR   DIR bound read-only onto itself: a folder nobody may write into, also
//                     for root (for whom permission bits change nothing).
//
//   private-mounts-run [--private-shm] [--read-only DIR]... PROGRAM [ARGS...]
// Exits 125 when the namespace or a mount cannot be made.

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

int Refuse(const char* what, const char* path)
{
    std::fprintf(stderr, "private-mounts-run: %s %s: %s\n", what, path, std::strerror(errno));
    return 125;
}

} // namespace

int main(int argc, char** argv)
{
    if (::unshare(CLONE_NEWNS) != 0) return Refuse("no mount namespace", "");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return Refuse("cannot make private", "/");
    int i = 1;
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], "--private-shm") == 0) {
            if (::mount("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0)
                return Refuse("cannot mount", "/dev/shm");
        } else if (std::strcmp(argv[i], "--read-only") == 0 && i + 1 < argc) {
            const char* dir = argv[++i];
            if (::mount(dir, dir, nullptr, MS_BIND, nullptr) != 0 ||
                ::mount(nullptr, dir, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                return Refuse("cannot bind read-only", dir);
        } else {
            break;
        }
    }
    if (i >= argc) {
        std::fprintf(stderr, "usage: private-mounts-run [--private-shm] [--read-only DIR]... PROGRAM [ARGS...]\n");
        return 125;
    }
    // The working folder was entered before the mounts: enter it again through them.
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr || ::chdir(cwd) != 0) return Refuse("cannot re-enter", ".");
    ::execv(argv[i], argv + i);
    return Refuse("cannot run", argv[i]);
}

// Runs a program in a mount namespace of its own, for runs that must not reach the machine:
//   --private-shm     a fresh tmpfs on /dev/shm, for runs that fall back to the default log
//                     name, which must not touch the machine's log of that name;
//   --private-shm-size SIZE  the same, limited to SIZE (a tmpfs size such as 1m), for runs
//                     that meet a full /dev/shm;
//   --hide-home       an empty tmpfs on the user database's home folder of the user, for runs
//                     without HOME, which then look there for settings (left visible when the
//                     working folder or a program path of the command lies inside it);
//   --read-only DIR   DIR bound read-only onto itself: a folder nobody may write into, also
//                     for root (for whom permission bits change nothing);
//   --tmpfs DIR SIZE  a tmpfs of SIZE bytes (rounded up to pages) on DIR: a small disk that
//                     the command can fill.
//
//   private-mounts-run [--private-shm | --private-shm-size SIZE] [--hide-home] [--read-only DIR]...
//                      [--tmpfs DIR SIZE]... PROGRAM [ARGS...]
// Exits 125 when the namespace or a mount cannot be made.

#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool Inside(const char* path, const char* folder)
{
    const std::size_t n = std::strlen(folder);
    return std::strncmp(path, folder, n) == 0 && (path[n] == '/' || path[n] == '\0');
}

// Hiding the home folder must not hide the programs that are to run or the working folder.
bool HomeIsInUse(const char* home, char** args)
{
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr || Inside(cwd, home)) return true;
    for (; *args != nullptr; ++args)
        if (Inside(*args, home)) return true;
    return false;
}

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
        } else if (std::strcmp(argv[i], "--private-shm-size") == 0 && i + 1 < argc) {
            const std::string options = std::string("mode=1777,size=") + argv[++i];
            if (::mount("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
                return Refuse("cannot mount", "/dev/shm");
        } else if (std::strcmp(argv[i], "--hide-home") == 0) {
            const passwd* user = ::getpwuid(::getuid());
            const char* home = user != nullptr ? user->pw_dir : nullptr;
            if (home != nullptr && std::strcmp(home, "/") != 0 && ::access(home, F_OK) == 0 &&
                !HomeIsInUse(home, argv + i + 1) && ::mount("tmpfs", home, "tmpfs", MS_NOSUID | MS_NODEV, "mode=0700") != 0)
                return Refuse("cannot hide", home);
        } else if (std::strcmp(argv[i], "--read-only") == 0 && i + 1 < argc) {
            const char* dir = argv[++i];
            if (::mount(dir, dir, nullptr, MS_BIND, nullptr) != 0 ||
                ::mount(nullptr, dir, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                return Refuse("cannot bind read-only", dir);
        } else if (std::strcmp(argv[i], "--tmpfs") == 0 && i + 2 < argc) {
            const char* dir = argv[++i];
            const std::string options = std::string("mode=0777,size=") + argv[++i];
            if (::mount("tmpfs", dir, "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
                return Refuse("cannot mount", dir);
        } else {
            break;
        }
    }
    if (i >= argc) {
        std::fprintf(stderr, "usage: private-mounts-run [--private-shm | --private-shm-size SIZE] [--hide-home] "
                             "[--read-only DIR]... [--tmpfs DIR SIZE]... PROGRAM [ARGS...]\n");
        return 125;
    }
    // The working folder was entered before the mounts: enter it again through them.
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr || ::chdir(cwd) != 0) return Refuse("cannot re-enter", ".");
    ::execv(argv[i], argv + i);
    return Refuse("cannot run", argv[i]);
}

#include "Util/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace HVX::Util {
namespace {

// Must match the %016llx field in TemporaryName, as WriterOfTemporary counts back by this width.
constexpr std::size_t RandomDigits = 16;

// Unpredictable to other users; the kernel's generator, with a fallback that still never
// repeats within the process (O_EXCL catches any clash that remains).
std::uint64_t RandomPart()
{
    std::uint64_t value = 0;
    // GRND_NONBLOCK makes the call fail rather than wait while the kernel's generator is not
    // ready; the fallback then takes over.
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof value)) return value;
    static std::atomic<std::uint64_t> serial{0};
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return (now * 0x9E3779B97F4A7C15ull) ^ (serial.fetch_add(1) << 48) ^ reinterpret_cast<std::uintptr_t>(&value);
}

std::string TemporaryName(const std::string& path, const std::optional<std::uint64_t>& order)
{
    char key[24] = "";
    if (order) std::snprintf(key, sizeof key, ".%016llx", static_cast<unsigned long long>(*order));
    char tail[64];
    std::snprintf(tail, sizeof tail, ".%ld-%016llx%s", static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(RandomPart()), AtomicFileWriter::TemporarySuffix);
    return path + key + tail;
}

bool SyncFolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/")
                                                                                          : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    const int saved = errno;
    if (::close(fd) != 0 && synced) return false;
    errno = saved;
    return synced;
}

} // namespace

void ReportWritesPastTheFileSizeLimit() { ::signal(SIGXFSZ, SIG_IGN); }

int WriteAllToFd(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO; // no progress and no error: do not spin
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

AtomicFileWriter::~AtomicFileWriter()
{
    // Discard may change errno, which a caller returning false may still be passing on while the
    // writer goes out of scope.
    const int saved = errno;
    Discard();
    errno = saved;
}

bool AtomicFileWriter::Open(const std::string& path, mode_t mode, AtDevice atDevice)
{
    if (m_Used) return Fail(m_Error != 0 ? m_Error : EBUSY);
    m_Used = true;
    m_Path = path;
    if (path.empty()) return Fail(ENOENT);
    // Only a file (or a link, which the rename replaces) is ever replaced: a device, FIFO,
    // socket or folder under the name stays what it is, whoever runs the writer.
    struct stat existing {};
    if (atDevice != AtDevice::Keep && ::lstat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) &&
        !S_ISLNK(existing.st_mode)) {
        const bool device = S_ISFIFO(existing.st_mode) || S_ISCHR(existing.st_mode);
        if (!device || atDevice != AtDevice::WriteThrough) return Fail(S_ISDIR(existing.st_mode) ? EISDIR : EEXIST);
        // No O_CREAT: whatever is there now is opened as it is, and a link put in its place
        // since the look is refused, not followed.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return Fail(errno == ELOOP ? EEXIST : errno);
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !(S_ISFIFO(opened.st_mode) || S_ISCHR(opened.st_mode))) {
            // Swapped for something else meanwhile: that is not written through.
            ::close(fd);
            return Fail(EEXIST);
        }
        m_Fd = fd;
        m_WritesThrough = true;
        return true;
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        m_Temporary = TemporaryName(path, m_Ordered ? std::optional<std::uint64_t>(m_OrderKey) : std::nullopt);
        m_Fd = ::open(m_Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (m_Fd >= 0) return true;
        if (errno != EEXIST) break;
    }
    const int error = errno;
    m_Temporary.clear();
    return Fail(error);
}

bool AtomicFileWriter::Write(const void* data, std::size_t size)
{
    // After a failure m_Fd is -1 and the first error is repeated; EBADF means not yet opened, or
    // already closed.
    if (m_Fd < 0) return Fail(m_Error != 0 ? m_Error : EBADF);
    const int error = WriteAllToFd(m_Fd, data, size);
    return error == 0 || Fail(error);
}

bool AtomicFileWriter::Close(bool sync)
{
    if (m_Fd < 0) return Fail(m_Error != 0 ? m_Error : EBADF);
    if (sync && ::fdatasync(m_Fd) != 0) return Fail(errno);
    // Cleared before the close, so that Discard, called through Fail, cannot close the same number
    // twice.
    const int fd = m_Fd;
    m_Fd = -1;
    // Delayed write errors (NFS, quotas) show only here; the descriptor is gone either way.
    return ::close(fd) == 0 || Fail(errno);
}

bool AtomicFileWriter::Commit(bool sync)
{
    // A pipe or a device cannot be synced, and there is nothing to rename.
    if (m_WritesThrough) return Close(false);
    if (!Close(sync)) return false;
    if (::rename(m_Temporary.c_str(), m_Path.c_str()) != 0) return Fail(errno);
    m_Temporary.clear();
    // The new name lasts a crash only once the folder that holds it is on the device too.
    return !sync || SyncFolderOf(m_Path) || Fail(errno);
}

int AtomicFileWriter::MoveToFreeName(const std::string& name)
{
    if (::renameat2(AT_FDCWD, m_Temporary.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // These errors mean the flag is not supported; others, EEXIST included, go back to the caller.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    // A file system without the no-replace rename: a second link never replaces either.
    if (::link(m_Temporary.c_str(), name.c_str()) == 0) {
        ::unlink(m_Temporary.c_str());
        return 0;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != ENOSYS) return errno;
    return ::rename(m_Temporary.c_str(), name.c_str()) == 0 ? 0 : errno;
}

bool AtomicFileWriter::CommitAsNew(bool sync)
{
    if (m_WritesThrough) return Close(false);
    if (!Close(sync)) return false;
    const std::size_t slash = m_Path.rfind('/');
    const std::size_t dot = m_Path.rfind('.');
    const std::size_t cut = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? m_Path.size() : dot;
    constexpr int kMostTries = 1000;
    for (int n = 1; n <= kMostTries; ++n) {
        const std::string name = n == 1 ? m_Path : m_Path.substr(0, cut) + "-" + std::to_string(n) + m_Path.substr(cut);
        const int error = MoveToFreeName(name);
        if (error == EEXIST) continue;
        if (error != 0) return Fail(error);
        m_Path = name;
        m_Temporary.clear();
        return !sync || SyncFolderOf(m_Path) || Fail(errno);
    }
    return Fail(EEXIST);
}

void AtomicFileWriter::Discard()
{
    if (m_Fd >= 0) {
        ::close(m_Fd);
        m_Fd = -1;
    }
    if (!m_Temporary.empty()) {
        ::unlink(m_Temporary.c_str());
        m_Temporary.clear();
    }
}

std::string AtomicFileWriter::ErrorText() const
{
    return m_Error != 0 ? std::generic_category().message(m_Error) : std::string();
}

bool AtomicFileWriter::Fail(int error)
{
    // Keeping the first error lets later calls report the cause instead of EBADF. errno is set
    // last because Discard may change it.
    if (m_Error == 0) m_Error = error;
    Discard();
    errno = m_Error;
    return false;
}

std::optional<std::uint64_t> AtomicFileWriter::OrderKeyOfTemporary(const std::string& name,
                                                                   const std::string& finalName)
{
    constexpr std::size_t KeyDigits = 16;
    const std::size_t start = finalName.size() + 1;
    if (!name.starts_with(finalName) || name.size() <= start + KeyDigits || name[finalName.size()] != '.' ||
        name[start + KeyDigits] != '.' || WriterOfTemporary(name) == 0)
        return std::nullopt;
    std::uint64_t key = 0;
    for (std::size_t i = start; i < start + KeyDigits; ++i) {
        const char c = name[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                                                : -1;
        if (digit < 0) return std::nullopt;
        key = key << 4 | static_cast<std::uint64_t>(digit);
    }
    // The pid's part must follow the key directly: nothing else may sit between them.
    const std::size_t pidDot = name.rfind('.', name.size() - std::strlen(TemporarySuffix) - RandomDigits - 1);
    if (pidDot != start + KeyDigits) return std::nullopt;
    return key;
}

pid_t AtomicFileWriter::WriterOfTemporary(const std::string& name)
{
    const std::string suffix = TemporarySuffix;
    // The 3 covers the dot, one pid digit and the dash; at least one more character must come
    // before them. "a.7-0123456789abcdef.partial" has 28 characters, just over the limit of 27,
    // and its dash is at index 3.
    if (name.size() <= suffix.size() + RandomDigits + 3 || !name.ends_with(suffix)) return 0;
    const std::size_t dash = name.size() - suffix.size() - RandomDigits - 1;
    if (name[dash] != '-') return 0;
    // strchr also finds the terminating zero, hence the separate test for '\0'.
    for (std::size_t i = dash + 1; i < dash + 1 + RandomDigits; ++i)
        if (std::strchr("0123456789abcdef", name[i]) == nullptr || name[i] == '\0') return 0;
    const std::size_t dot = name.rfind('.', dash);
    // At most nine pid digits pass, so the value stays within 999999999 and fits a 32-bit pid_t.
    if (dot == std::string::npos || dot + 1 == dash || dash - dot > 10) return 0;
    long pid = 0;
    for (std::size_t i = dot + 1; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return static_cast<pid_t>(pid);
}

} // namespace HVX::Util

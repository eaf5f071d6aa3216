#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace HVX::Util {

// Writes everything in bytes[0, size) to fd, resuming after partial writes and interruptions.
// Returns 0 or the errno of the failure.
[[nodiscard]] int WriteAllToFd(int fd, const void* bytes, std::size_t size);

// For a program's main, before it writes any file: past a file size limit (ulimit -f) a write
// then fails with EFBIG and is reported like a full disk, naming the file, instead of the
// signal's default ending the run without a word and leaving a partial file behind.
void ReportWritesPastTheFileSizeLimit();

// Replaces a file whole or not at all.
//
// Open creates a new temporary file beside the final path, exclusively and without following
// a link (O_CREAT | O_EXCL | O_NOFOLLOW), under a name nobody can guess in advance:
//   <final path>.<pid>-<16 hex digits>.partial
// Write stores everything it is given (short writes and EINTR are retried). Commit checks the
// close and renames the temporary over the final path, which replaces whatever is there
// (a planted link included) instead of writing through it. Any failure, and destruction
// without Commit, removes the temporary, so the final path either keeps what it held or
// receives the complete new content.
//
// The first failure is kept: Error() is its errno value and ErrorText() its text, both about
// the final path (Path()). The calls after a failure do nothing and return false. On every
// false return errno is that error too, for callers that pass it on the POSIX way.
//
// One object, one file; not for use from several threads at once.
class AtomicFileWriter {
public:
    static constexpr const char* TemporarySuffix = ".partial";

    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // What Open does when path is a FIFO or a character device: refuse it (EEXIST); write
    // through it, as a dump that the user points at a pipe or a terminal asks; or leave it be,
    // for a writer that commits with CommitAsNew, which takes the next free name. Written
    // through, the data goes straight out (opened without following a link, never created or
    // replaced), Commit only closes it, and a failure cannot take back what was sent.
    enum class AtDevice { Refuse,
                          WriteThrough,
                          Keep };

    // Creates the temporary for path with the given mode (less the umask). False when the
    // folder is missing or not writable, when path is something other than a file or a link
    // (a folder: EISDIR; a device, FIFO or socket: EEXIST, unless written through as above),
    // or the object was already used.
    [[nodiscard]] bool Open(const std::string& path, mode_t mode = 0666, AtDevice atDevice = AtDevice::Refuse);
    [[nodiscard]] bool Write(const void* data, std::size_t size);
    // Closes and renames. With sync set (logs do without) the file is flushed to the device
    // first and the folder after the rename, so the replacement survives a crash.
    [[nodiscard]] bool Commit(bool sync = false);
    // As Commit, but never replaces anything: when path is taken (by a file, a link, anything),
    // the file gets the first free name of path with "-2", "-3", ... before its extension, and
    // Path() names it afterwards. For files that are each kept, such as snapshots whose names
    // can repeat. Where the file system can neither rename nor link without replacing, it
    // replaces as Commit does.
    [[nodiscard]] bool CommitAsNew(bool sync = false);
    // Removes the temporary; the final path is left as it was.
    void Discard();

    // Before Open: the temporary's name then carries key, as
    //   <final path>.<16 hex digits of key>.<pid>-<16 hex digits>.partial
    // so that writers of files that share a final name can tell, from the temporaries they see,
    // which of them came first (OrderKeyOfTemporary).
    void SetOrderKey(std::uint64_t key)
    {
        m_OrderKey = key;
        m_Ordered = true;
    }
    // The key a temporary's file name carries when it is one of finalName (a file name, no
    // folder) made with SetOrderKey; nothing otherwise.
    static std::optional<std::uint64_t> OrderKeyOfTemporary(const std::string& name, const std::string& finalName);

    bool IsOpen() const { return m_Fd >= 0; }
    // True when Open found a FIFO or character device at path and writes through it.
    bool WritesThrough() const { return m_WritesThrough; }
    // The temporary's descriptor, for writers with their own checked write loop (-1 when not
    // open). Whoever writes through it reports its own failures and calls Discard on one.
    int Descriptor() const { return m_Fd; }
    const std::string& Path() const { return m_Path; }
    const std::string& TemporaryPath() const { return m_Temporary; }
    int Error() const { return m_Error; }
    std::string ErrorText() const;

    // The pid carried by a temporary's file name, or 0 when name is not of that form.
    static pid_t WriterOfTemporary(const std::string& name);

private:
    [[nodiscard]] bool Fail(int error);
    // Closes (and syncs) the temporary: the first half of a commit.
    [[nodiscard]] bool Close(bool sync);
    // Moves the temporary to name unless name is taken: 0, or the errno (EEXIST when taken).
    [[nodiscard]] int MoveToFreeName(const std::string& name);

    std::string m_Path;
    std::string m_Temporary;
    int m_Fd = -1;
    int m_Error = 0;
    bool m_Used = false;
    bool m_WritesThrough = false;
    bool m_Ordered = false;
    std::uint64_t m_OrderKey = 0;
};

} // namespace HVX::Util

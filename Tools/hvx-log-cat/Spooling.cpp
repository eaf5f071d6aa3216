/*
 * Copies what is left of an input into a temporary file without a name and returns its descriptor,
 * set back to the start, for the caller to close. The file's space is given back once the last
 * descriptor to it is closed. On failure the descriptor is closed, error says why and the result
 * is -1.
 */
#include "Tools/hvx-log-cat/Spooling.h"

#include <fcntl.h>
#include <system_error>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Util/AtomicFileWriter.h"

namespace HVX::Tools::LogCat {

namespace {

constexpr std::size_t kSpoolPiece = std::size_t{1} << 20;

int OpenUnnamed(const std::string& folder, std::string& error)
{
    // O_EXCL together with O_TMPFILE means the file cannot be given a name later.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // Where the file system has no unnamed files: a named one, removed at once.
    std::string name = folder + "/hvx-log-cat-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot make a temporary file in " + folder + ": " + std::generic_category().message(errno);
        return -1;
    }
    ::unlink(name.c_str());
    return fd;
}

} // namespace

int SpoolToTemporaryFile(InputBytes& input, std::string& error)
{
    const char* tmp = std::getenv("TMPDIR"); // NOLINT(concurrency-mt-unsafe): the environment is only changed in main before any thread starts
    // An empty TMPDIR counts as unset.
    const std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    const int fd = OpenUnnamed(folder, error);
    if (fd < 0) return -1;
    // Writes before it fills, so bytes the input already holds go out first and the final ones
    // before AtEnd ends the loop.
    for (;;) {
        const auto bytes = input.Bytes();
        if (const int failed = HVX::Util::WriteAllToFd(fd, bytes.data(), bytes.size()); failed != 0) {
            error = "cannot keep the archive in a temporary file in " + folder + ": " + std::generic_category().message(failed);
            ::close(fd);
            return -1;
        }
        input.Consume(bytes.size());
        if (input.AtEnd()) break;
        std::string readError;
        if (!input.Fill(kSpoolPiece, readError, true)) {
            error = "cannot read: " + readError;
            ::close(fd);
            return -1;
        }
    }
    // The writes left the offset at the end, where a reader would find nothing.
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        error = "cannot read back the temporary file in " + folder + ": " + std::generic_category().message(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace HVX::Tools::LogCat

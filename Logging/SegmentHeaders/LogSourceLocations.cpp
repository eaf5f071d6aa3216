/*
 * Roots fixed absolute paths, adds a suffix to fixed segment names and finds the user's home
 * folder. Root and suffix sit in one process-wide object, which SetTestLocations replaces and the
 * path and name functions read at each call without a lock. A string built before such a change
 * keeps the old values.
 */
#include "Logging/SegmentHeaders/LogSourceLocations.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "Logging/RecordIdentifier/RecordIdentifier.h"

namespace HVX::Logging::Sources {

namespace {

struct Locations {
    std::string root;
    std::string suffix;
};

Locations& Current()
{
    // Built on first use, with both strings empty, so paths and names pass through unchanged until
    // a test sets them.
    static Locations locations;
    return locations;
}

std::optional<std::string> UserDatabaseHome()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it knows no limit; an entry too big for the buffer makes the lookup
    // fail and yields no value.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] == '\0')
        return std::nullopt;
    // Copied because pw_dir points into buffer, which dies on return.
    return std::string(found->pw_dir);
}

} // namespace

// Trailing slashes go because absolute paths bring their own: "/tmp/t/" and "/Halvex" join as
// "/tmp/t/Halvex".
void SetTestLocations(std::string rootFolder, std::string fixedSegmentSuffix)
{
    while (!rootFolder.empty() && rootFolder.back() == '/') rootFolder.pop_back();
    // Must precede the next line, which moves the suffix away.
    HVX::Logging::RecordIdentifier::RecordIdentifier::SetTestNameSuffix(fixedSegmentSuffix);
    Current() = {std::move(rootFolder), std::move(fixedSegmentSuffix)};
}

std::string FixedPath(std::string_view absolutePath)
{
    return Current().root + std::string(absolutePath);
}

std::string FixedSegmentName(std::string_view name)
{
    return std::string(name) + Current().suffix;
}

std::optional<std::string> ResolveHome(const char* homeVariable,
                                       const std::function<std::optional<std::string>()>& userDatabaseHome)
{
    if (homeVariable != nullptr) {
        if (homeVariable[0] == '\0') return std::nullopt;
        return std::string(homeVariable);
    }
    return userDatabaseHome();
}

std::optional<std::string> HomeFolder()
{
    return ResolveHome(std::getenv("HOME"), UserDatabaseHome); // NOLINT(concurrency-mt-unsafe): the environment is only changed in main before any thread starts
}

const char* SourceName(Source source)
{
    switch (source) {
    case Source::Main: return "main";
    case Source::Remote: return "remote";
    case Source::Utility: return "utility";
    }
    return "main";
}

} // namespace HVX::Logging::Sources

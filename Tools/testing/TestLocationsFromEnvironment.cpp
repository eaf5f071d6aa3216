// Linked only into the test variants of the tools (never installed): lets a test root the
// fixed settings paths in a temporary folder (HVX_TEST_ROOT) and give the fixed segment
// names a suffix of its own (HVX_TEST_SEGMENT_SUFFIX), and shorten how long a clear waits
// for a busy log (HVX_TEST_LOCK_WAIT_MS), before main runs.

#include <cstdlib>

#include "Logging/MemoryLogger/MemoryLogger.h"
#include "Logging/SegmentHeaders/LogSourceLocations.h"

namespace {

const bool applied = [] {
    const char* root = std::getenv("HVX_TEST_ROOT");             // NOLINT(concurrency-mt-unsafe): read once at load time, before main
    const char* suffix = std::getenv("HVX_TEST_SEGMENT_SUFFIX"); // NOLINT(concurrency-mt-unsafe): read once at load time, before main
    if (root != nullptr || suffix != nullptr)
        HVX::Logging::Sources::SetTestLocations(root != nullptr ? root : "", suffix != nullptr ? suffix : "");
    if (const char* wait = std::getenv("HVX_TEST_LOCK_WAIT_MS")) // NOLINT(concurrency-mt-unsafe): read once at load time, before main
        HVX::Logging::MemoryLogger::SetLockWaitBound(std::chrono::milliseconds(std::atol(wait)));
    return true;
}();

} // namespace

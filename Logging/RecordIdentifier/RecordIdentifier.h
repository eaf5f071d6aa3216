#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "SharedMemory/Posix/SharedMemory.h"
#include "Util/Failure.h"

namespace HVX::Logging::RecordIdentifier {

// A system-wide entry counter: the uint32 at the start of the segment "Global\HvxLogEntryId"
// (or "HvxLogEntryId" when that cannot be used), shared by every process. Without either
// segment it counts locally, so numbers are unique only within this object.
// GetNumberAndIncrement is safe from any thread and process.
class RecordIdentifier {
public:
    RecordIdentifier();
    RecordIdentifier(const RecordIdentifier&) = delete;
    RecordIdentifier& operator=(const RecordIdentifier&) = delete;

    // The counter's value before one atomic increment; wraps from 4294967295 to 0.
    std::uint32_t GetNumberAndIncrement();
    // True when the counter in use is "Global\HvxLogEntryId".
    bool IsGlobal() const;
    // When neither counter segment could be had: why, one failure for each that has a reason
    // (the local count is the ordinary fallback and says nothing of its own). Empty otherwise.
    const std::vector<HVX::Util::Failure>& OpenFailures() const { return m_OpenFailures; }

    // For tests only, before any counter is made: both names take this suffix, so a test
    // never draws numbers from the machine's counter. Not thread-safe.
    static void SetTestNameSuffix(std::string suffix);
    // "Global\HvxLogEntryId" and "HvxLogEntryId", with the test suffix if one is set.
    static std::string GlobalName();
    static std::string LocalName();

private:
    HVX::SharedMemory::SharedMemory m_Segment;
    std::atomic<std::uint32_t> m_LocalCounter{0};
    std::vector<HVX::Util::Failure> m_OpenFailures;
};

} // namespace HVX::Logging::RecordIdentifier

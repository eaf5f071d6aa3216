#pragma once

#include <atomic>
#include <cstdint>

#include "SharedMemory/Posix/SharedMemory.h"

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

private:
    HVX::SharedMemory::SharedMemory m_Segment;
    std::atomic<std::uint32_t> m_LocalCounter{0};
};

} // namespace HVX::Logging::RecordIdentifier

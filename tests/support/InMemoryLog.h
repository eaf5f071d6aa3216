#pragma once

// A sound log in ordinary memory, with a lock word of its own: for benchmarks and fuzzers that
// need a valid log beside whatever they measure or break.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Logging/MemoryLogger/MemoryLogger.h"

namespace hvxtest {

struct InMemoryLog {
    InMemoryLog(std::uint32_t count, std::uint32_t length)
        : storage(HVX::Logging::MemoryLogger::GetSizeOfMemoryRequired(count, length) / 8 + 1, 0)
    {
        // A fixture that holds no log would measure or break nothing.
        if (!logger.UseUninitializedNewMemory(storage.data(),
                                              HVX::Logging::MemoryLogger::GetSizeOfMemoryRequired(count, length),
                                              count, length, &lock))
            std::abort();
    }
    InMemoryLog(const InMemoryLog&) = delete;
    InMemoryLog& operator=(const InMemoryLog&) = delete;

    std::vector<std::uint64_t> storage; // 8-aligned, as a mapping would be
    std::uint32_t lock = 0;
    HVX::Logging::MemoryLogger logger;
};

} // namespace hvxtest

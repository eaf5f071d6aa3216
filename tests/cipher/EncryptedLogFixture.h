#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "Logging/MemoryLogger/MemoryLogger.h"

namespace hvxtest {

// A heap block holding a fresh log of `count` slots of `length` bytes, attached to a logger of
// type Logger with no lock word.
template <class Logger>
struct LogInMemory {
    LogInMemory(std::uint32_t count, std::uint32_t length)
        : m_Block(HVX::Logging::MemoryLogger::GetSizeOfMemoryRequired(count, length) / 8 + 1)
    {
        EXPECT_TRUE(m_Logger.UseUninitializedNewMemory(m_Block.data(), m_Block.size() * 8, count, length, nullptr));
    }

    unsigned char* Slot(std::uint32_t index)
    {
        return reinterpret_cast<unsigned char*>(m_Block.data()) + 32 +
               std::uint64_t{index} * HVX::Logging::MemoryLogger::GetSizeOfEntry(m_Logger.GetRecordLength());
    }
    unsigned char* TextArea(std::uint32_t index) { return Slot(index) + 24; }

    std::vector<std::uint64_t> m_Block; // 8-byte aligned
    Logger m_Logger;
};

// 2026-03-04 05:06:07.089 UTC plus `micros`.
inline HVX::Logging::TimePoint SampleTime(std::int64_t micros = 0)
{
    return HVX::Logging::TimePoint(std::chrono::microseconds(1772600767089000 + micros));
}

} // namespace hvxtest

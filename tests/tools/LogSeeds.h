#pragma once

// Entries with known fields and the exact lines they format to (TZ=UTC), for comparing the
// tools' output byte for byte.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "Logging/MemoryLogger/MemoryLogger.h"

namespace hvxtest {

struct SeedEntry {
    std::int64_t micros;
    std::uint32_t type;
    std::uint64_t threadId;
    std::uint16_t indent;
    const char* text;
    const char* line; // formatted in UTC
};

inline const SeedEntry SeedEntries[] = {
    {1588842271007000, 2, 0x7000012a4000, 0, "first entry", "2020/05/07 09:04:31.007 0000000002 0x00007000012a4000 first entry\n"},
    {1588842272999999, 4294967295u, 0x1f, 3, "abc", "2020/05/07 09:04:32.999 4294967295 0x000000000000001f       abc\n"},
    {1588842330000000, 7, 1, 1, "x = 1 \"q\" $HOME", "2020/05/07 09:05:30.000 0000000007 0x0000000000000001   x = 1 \"q\" $HOME\n"},
};

inline std::string SeedText()
{
    std::string text;
    for (const auto& e : SeedEntries) text += e.line;
    return text;
}

// Empties the log and writes the seed entries, oldest first.
inline void Seed(HVX::Logging::MemoryLogger& logger)
{
    ASSERT_TRUE(logger.ClearLogging());
    for (const auto& e : SeedEntries)
        ASSERT_TRUE(logger.LogStr(HVX::Logging::TimePoint(std::chrono::microseconds(e.micros)), e.type, e.threadId,
                                  e.indent, e.text));
}

inline bool IsEmpty(const HVX::Logging::MemoryLogger& logger)
{
    for (std::uint32_t p = 0; p < logger.GetRecordCount(); ++p)
        if (logger.EntryHasData(p)) return false;
    return true;
}

} // namespace hvxtest

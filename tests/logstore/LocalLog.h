#pragma once

#include <gtest/gtest.h>

// A log in ordinary memory for tests that need no shared segment: a 4-byte aligned block,
// a lock word with the registrations of its holders, and a logger attached to both.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "Logging/MemoryLogger/MemoryLogger.h"

namespace logstore {

using HVX::Logging::MemoryLogger;
using HVX::Logging::TimePoint;

inline TimePoint At(std::int64_t micros)
{
    return TimePoint(std::chrono::microseconds(micros));
}

// 2020-05-07 09:04:31.007 UTC
inline constexpr std::int64_t May2020 = 1588842271007000;

// Sets TZ for one test and puts back what was there.
class ZoneScope {
public:
    // TZ belongs to the whole process. tzset is needed because localtime_r need not look at a
    // changed TZ by itself.
    explicit ZoneScope(const char* zone)
    {
        // The value is copied before setenv, which may invalidate the pointer from getenv.
        if (const char* old = std::getenv("TZ")) m_Old = old, m_HadOld = true;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneScope()
    {
        if (m_HadOld) ::setenv("TZ", m_Old.c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::string m_Old;
    bool m_HadOld = false;
};

struct LocalLog {
    explicit LocalLog(std::uint32_t count = 1000, std::uint32_t length = 64, bool withLock = true)
        : storage((MemoryLogger::GetSizeOfMemoryRequired(count, length) + 7) / 8, 0)
    {
        size = MemoryLogger::GetSizeOfMemoryRequired(count, length);
        if (withLock) {
            EXPECT_TRUE(holders.Attach(&lockWord, holderBlock.data(), HVX::Logging::LineLock::HolderTable::BlockSize));
        }
        EXPECT_TRUE(logger.UseUninitializedNewMemory(Block(), size, count, length, withLock ? &lockWord : nullptr));
    }

    unsigned char* Block() { return reinterpret_cast<unsigned char*>(storage.data()); }
    std::uint32_t Word(std::size_t offset)
    {
        std::uint32_t v;
        std::memcpy(&v, Block() + offset, 4);
        return v;
    }
    // The word is a plain integer that other threads may change, so it is read atomically.
    std::uint32_t Lock() { return std::atomic_ref<std::uint32_t>(lockWord).load(); }
    void SetLock(std::uint32_t v) { std::atomic_ref<std::uint32_t>(lockWord).store(v); }
    bool Log(const char* text, std::uint32_t type = 2, std::int64_t micros = May2020)
    {
        return logger.LogStr(At(micros), type, 0x1f, 0, text);
    }
    std::string Text()
    {
        std::ostringstream out;
        logger.OutputLoggingToStream(out);
        return out.str();
    }

    std::vector<std::uint64_t> storage;
    std::uint64_t size = 0;
    std::uint32_t lockWord = 0;
    std::vector<std::uint64_t> holderBlock = std::vector<std::uint64_t>(HVX::Logging::LineLock::HolderTable::BlockSize / 8 + 1, 0);
    HVX::Logging::LineLock::HoldersAttachment holders; // detached after the logger is gone
    MemoryLogger logger;
};

} // namespace logstore

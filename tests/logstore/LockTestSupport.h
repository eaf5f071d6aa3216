#pragma once

// What the lock word tests share: a shortened bound and the repairs reported meanwhile.

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "CapturedSystemLog.h"
#include "Logging/MemoryLogger/MemoryLogger.h"

namespace logstore {

// Shortens the lock-wait bound for one test.
class BoundScope {
public:
    explicit BoundScope(std::chrono::milliseconds bound) { HVX::Logging::MemoryLogger::SetLockWaitBound(bound); }
    ~BoundScope() { HVX::Logging::MemoryLogger::SetLockWaitBound(HVX::Logging::MemoryLogger::DefaultLockWaitBound); }
};

// Collects the messages about shares taken out of a lock word while alive.
class RepairReports {
public:
    std::vector<std::string> Taken() const { return m_Log.Messages(); }
    void Clear() { m_Log.Clear(); }

private:
    hvxtest::CapturedSystemLog m_Log;
};

} // namespace logstore

#pragma once

// What the lock word tests share: a shortened bound and the repairs reported meanwhile.

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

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
    RepairReports()
    {
        Messages().clear();
        HVX::Logging::MemoryLogger::SetLockRepairReport([](const char* message) {
            std::lock_guard<std::mutex> hold(Mutex());
            Messages().emplace_back(message);
        });
    }
    ~RepairReports() { HVX::Logging::MemoryLogger::SetLockRepairReport(nullptr); }
    std::vector<std::string> Taken() const
    {
        std::lock_guard<std::mutex> hold(Mutex());
        return Messages();
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> messages;
        return messages;
    }
};

} // namespace logstore

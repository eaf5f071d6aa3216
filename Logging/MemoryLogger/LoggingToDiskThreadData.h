#pragma once

#include <atomic>

namespace HVX::Logging {

// The record a logger keeps for each snapshot thread it started. The logger owns it; the
// thread holds a pointer to m_Finished and sets it as the very last thing it does, after
// which the logger may destroy the record.
struct LoggingToDiskThreadData {
    std::atomic<bool> m_Finished{false};
};

} // namespace HVX::Logging

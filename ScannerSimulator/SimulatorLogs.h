#pragma once

// The two logs the simulated library writes into, open for as long as the object lives.
//
// Threads: Write may be called from several threads at once.

#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"
#include "Logging/MemoryLogger/MemoryLogger.h"
#include "Logging/SharedMemoryLogger/SharedMemoryLogger.h"

#include <cstdint>
#include <string>
#include <vector>

namespace HVX::ScannerSimulator {

class SimulatorLogs {
public:
    SimulatorLogs(); // opens the main and the remote source
    SimulatorLogs(const SimulatorLogs&) = delete;
    SimulatorLogs& operator=(const SimulatorLogs&) = delete;

    void Write(std::uint32_t type, const std::string& text, bool remoteToo);

    // What did not go as for the product's own logs when they were opened: a log written in
    // its private copy instead of the shared one, or one without its lock word. Each notice is
    // what happened (the segment and the reason) and what it means, kept apart so that each
    // fits an entry. Empty when both logs are as they should be.
    struct Notice {
        std::string what;
        std::string meaning;
    };
    std::vector<Notice> Notices() const;

private:
    HVX::Logging::SharedMemoryLogger<HVX::Logging::MemoryLogger> m_Main;
    HVX::Logging::SharedMemoryLogger<HVX::Logging::EncryptedMemoryLogger> m_Remote;
};

} // namespace HVX::ScannerSimulator

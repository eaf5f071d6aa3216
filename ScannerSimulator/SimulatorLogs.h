#pragma once

// The two logs the simulated library writes into, open for as long as the object lives.
//
// Threads: Write may be called from several threads at once.

#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"
#include "Logging/MemoryLogger/MemoryLogger.h"
#include "Logging/SharedMemoryLogger/SharedMemoryLogger.h"

#include <cstdint>
#include <string>

namespace ScannerSimulator {

class SimulatorLogs {
public:
    SimulatorLogs(); // opens the main and the remote source
    SimulatorLogs(const SimulatorLogs&) = delete;
    SimulatorLogs& operator=(const SimulatorLogs&) = delete;

    void Write(std::uint32_t type, const std::string& text, bool remoteToo);

private:
    HVX::Logging::SharedMemoryLogger<HVX::Logging::MemoryLogger> m_Main;
    HVX::Logging::SharedMemoryLogger<HVX::Logging::EncryptedMemoryLogger> m_Remote;
};

} // namespace ScannerSimulator

/*
 * Opens two shared-memory logs and writes each line to the main one and, on request, to the remote
 * one.
 */
#include "ScannerSimulator/SimulatorLogs.h"

#include "Logging/MemoryLogger/CurrentThreadId.h"
#include "Logging/SegmentHeaders/TavrinLoggingHeader.h"
#include "Logging/SegmentHeaders/TavrinRemoteHeader.h"

#include <chrono>

namespace ScannerSimulator {

SimulatorLogs::SimulatorLogs()
{
    OpenSharedMemLoggingForTavrin(m_Main);
    HVX::Logging::TavrinRemote::OpenSharedMemLoggingForTavrinRemote(m_Remote);
}

void SimulatorLogs::Write(std::uint32_t type, const std::string& text, bool remoteToo)
{
    // Taken once, so both logs carry the same time and thread for a line. A log that is not
    // attached is skipped without affecting the other.
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    const std::uint64_t thread = HVX::Logging::CurrentThreadId();
    if (m_Main.m_Logger.IsAttached()) m_Main.m_Logger.LogStr(now, type, thread, 0, text.c_str());
    if (remoteToo && m_Remote.m_Logger.IsAttached()) m_Remote.m_Logger.LogStr(now, type, thread, 0, text.c_str());
}

} // namespace ScannerSimulator

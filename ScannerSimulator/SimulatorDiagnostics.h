#pragma once

// The simulated library's own diagnostics, written as the real library does into the main log
// and the remote log through their log sources, and kept in memory (the last kHistoryLines
// lines) for Tavrin_SaveLogToFile.
//
// The logs are opened by OpenLogs (at DLLStartUp) and closed by CloseLogs (at DLLShutDown);
// a log that cannot be opened is simply not written. A log used in its private copy, or
// without its lock word, is said once at opening: as an error line of the diagnostics and
// on standard error.
//
// Threads: every member may be called from any thread.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "Util/ThreadSafety.h"

namespace HVX::ScannerSimulator {

class SimulatorLogs;

class SimulatorDiagnostics {
public:
    static constexpr std::size_t kHistoryLines = 1000;
    // Entry types as the viewer colours them.
    static constexpr std::uint32_t kTypeError = 1;
    static constexpr std::uint32_t kTypeInfo = 2;
    static constexpr std::uint32_t kTypeDebug = 3;

    SimulatorDiagnostics();
    ~SimulatorDiagnostics();

    void OpenLogs();
    void CloseLogs();

    // The library's own lines: into both logs.
    void Write(const std::string& text) { Add(kTypeInfo, text, true); }
    void WriteError(const std::string& text) { Add(kTypeError, text, true); }
    // Lines the client asked to have logged: into the main log only.
    void WriteClient(std::uint32_t type, const std::string& text) { Add(type, text, false); }

    void SetEnabled(bool enabled);
    // Writes the kept lines to the file; false when it cannot be written.
    bool SaveToFile(const char* path) const;

private:
    void Add(std::uint32_t type, const std::string& text, bool remoteToo) HVX_EXCLUDES(m_Mutex);

    mutable HVX::Util::Mutex m_Mutex;
    std::deque<std::string> m_History HVX_GUARDED_BY(m_Mutex);
    bool m_Enabled HVX_GUARDED_BY(m_Mutex) = true;
    std::unique_ptr<SimulatorLogs> m_Logs HVX_GUARDED_BY(m_Mutex);
};

SimulatorDiagnostics& Diagnostics();

} // namespace HVX::ScannerSimulator

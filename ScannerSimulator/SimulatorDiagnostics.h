#pragma once

// The simulated library's own diagnostics: kept in memory (the last kHistoryLines lines, for
// Tavrin_SaveLogToFile) and written into the product's main and remote logs.
//
// Threads: Write and SaveToFile may be called from any thread.

#include <deque>
#include <mutex>
#include <string>

namespace ScannerSimulator {

class SimulatorDiagnostics {
public:
    static constexpr std::size_t kHistoryLines = 1000;

    void Write(const std::string& text);
    void WriteError(const std::string& text);
    void SetEnabled(bool enabled);
    // Writes the kept lines to the file; false when it cannot be written.
    bool SaveToFile(const char* path) const;

private:
    void Keep(const std::string& text);

    mutable std::mutex m_Mutex;
    std::deque<std::string> m_History;
    bool m_Enabled = true;
};

SimulatorDiagnostics& Diagnostics();

} // namespace ScannerSimulator

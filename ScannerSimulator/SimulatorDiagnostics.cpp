#include "ScannerSimulator/SimulatorDiagnostics.h"

#include "ScannerSimulator/SimulatorLogs.h"

#include <cstdio>
#include <fstream>
#include <vector>

namespace HVX::ScannerSimulator {

SimulatorDiagnostics& Diagnostics()
{
    static SimulatorDiagnostics diagnostics;
    return diagnostics;
}

// Defined here, where SimulatorLogs is complete; the header only declares it, and unique_ptr needs
// the full type to delete it.
SimulatorDiagnostics::SimulatorDiagnostics() = default;
SimulatorDiagnostics::~SimulatorDiagnostics() = default;

void SimulatorDiagnostics::OpenLogs()
{
    auto logs = std::make_unique<SimulatorLogs>();
    const std::vector<SimulatorLogs::Notice> notices = logs->Notices();
    {
        HVX::Util::MutexLock lock(m_Mutex);
        m_Logs = std::move(logs);
    }
    // Said where the product's library says what goes wrong (its logs, whichever copy they
    // are, and the saved diagnostics), and on standard error for whoever started the program.
    for (const auto& notice : notices) {
        std::fprintf(stderr, "libTavrin (simulated): %s; %s\n", notice.what.c_str(), notice.meaning.c_str());
        WriteError(notice.what);
        WriteError(notice.meaning);
    }
}

void SimulatorDiagnostics::CloseLogs()
{
    std::unique_ptr<SimulatorLogs> logs;
    HVX::Util::MutexLock lock(m_Mutex);
    logs = std::move(m_Logs);
    // Destroyed under the lock: no writer is inside the loggers while they wait for their
    // snapshot threads and unmap.
    logs.reset();
}

void SimulatorDiagnostics::Add(std::uint32_t type, const std::string& text, bool remoteToo)
{
    HVX::Util::MutexLock lock(m_Mutex);
    if (!m_Enabled) return;
    m_History.push_back(type == kTypeError ? "ERROR: " + text : text);
    if (m_History.size() > kHistoryLines) m_History.pop_front();
    if (m_Logs) m_Logs->Write(type, text, remoteToo);
}

void SimulatorDiagnostics::SetEnabled(bool enabled)
{
    HVX::Util::MutexLock lock(m_Mutex);
    m_Enabled = enabled;
}

bool SimulatorDiagnostics::SaveToFile(const char* path) const
{
    HVX::Util::MutexLock lock(m_Mutex);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& line : m_History) out << line << '\n';
    out.flush();
    return static_cast<bool>(out);
}

} // namespace HVX::ScannerSimulator

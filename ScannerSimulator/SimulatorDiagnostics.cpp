#include "ScannerSimulator/SimulatorDiagnostics.h"

#include <fstream>

namespace ScannerSimulator {

SimulatorDiagnostics& Diagnostics()
{
    static SimulatorDiagnostics diagnostics;
    return diagnostics;
}

void SimulatorDiagnostics::Keep(const std::string& text)
{
    m_History.push_back(text);
    if (m_History.size() > kHistoryLines) m_History.pop_front();
}

void SimulatorDiagnostics::Write(const std::string& text)
{
    std::lock_guard lock(m_Mutex);
    if (!m_Enabled) return;
    Keep(text);
}

void SimulatorDiagnostics::WriteError(const std::string& text)
{
    std::lock_guard lock(m_Mutex);
    if (!m_Enabled) return;
    Keep("ERROR: " + text);
}

void SimulatorDiagnostics::SetEnabled(bool enabled)
{
    std::lock_guard lock(m_Mutex);
    m_Enabled = enabled;
}

bool SimulatorDiagnostics::SaveToFile(const char* path) const
{
    std::lock_guard lock(m_Mutex);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& line : m_History) out << line << '\n';
    out.flush();
    return static_cast<bool>(out);
}

} // namespace ScannerSimulator

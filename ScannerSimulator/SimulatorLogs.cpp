#include "ScannerSimulator/SimulatorLogs.h"

#include "Logging/MemoryLogger/CurrentThreadId.h"
#include "Logging/SegmentHeaders/TavrinLoggingHeader.h"
#include "Logging/SegmentHeaders/TavrinRemoteHeader.h"
#include "Util/Failure.h"

#include <chrono>
#include <cstdio>

namespace HVX::ScannerSimulator {

namespace {

template <class Log>
void AddNotices(const Log& log, std::vector<SimulatorLogs::Notice>& notices)
{
    if (!log.m_Logger.IsAttached()) return;
    const std::string name = log.DataSegment().GetName();
    if (!log.FallbackNotice().empty())
        notices.push_back({log.FallbackNotice(), "the simulated scanner library writes into the private log \"" + name + "\" instead"});
    if (!log.LockNotice().empty())
        notices.push_back({log.LockNotice(), "the simulated scanner library writes into the log \"" + name +
                                                 "\" without its lock, so a clear or a snapshot may cut an entry"});
}

} // namespace

SimulatorLogs::SimulatorLogs()
{
    OpenSharedMemLoggingForTavrin(m_Main);
    // Whether each log attached shows in its logger; a log that did not is not written.
    static_cast<void>(HVX::Logging::TavrinRemote::OpenSharedMemLoggingForTavrinRemote(m_Remote));
    // As the product's library does: what the system said when a log could not be had.
    for (const auto* failures : {&m_Main.OpenFailures(), &m_Remote.OpenFailures()})
        std::fputs(HVX::Util::DescribeEach(*failures).c_str(), stderr);
}

void SimulatorLogs::Write(std::uint32_t type, const std::string& text, bool remoteToo)
{
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    const std::uint64_t thread = HVX::Logging::CurrentThreadId();
    // Attached, a logger refuses an entry only when switched off: the library's lines are then
    // not kept, as the product's are not.
    if (m_Main.m_Logger.IsAttached()) static_cast<void>(m_Main.m_Logger.LogStr(now, type, thread, 0, text.c_str()));
    if (remoteToo && m_Remote.m_Logger.IsAttached())
        static_cast<void>(m_Remote.m_Logger.LogStr(now, type, thread, 0, text.c_str()));
}

std::vector<SimulatorLogs::Notice> SimulatorLogs::Notices() const
{
    std::vector<Notice> notices;
    AddNotices(m_Main, notices);
    AddNotices(m_Remote, notices);
    return notices;
}

} // namespace HVX::ScannerSimulator

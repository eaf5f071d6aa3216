/*
 * Decides on each call of Due whether a heartbeat or a metrics file is owed, and keeps the next
 * time for both. It has no timer of its own, so reports are only as punctual as the caller's
 * passes. Sending and speaking go through the two functions given to the constructor.
 */
#include "Tools/hvx-log-forward/ForwardReports.h"

#include <syslog.h>

#include <utility>

namespace HVX::Tools::LogForward {
namespace {

constexpr auto MetricsInterval = std::chrono::seconds(1);
// A heartbeat that could not go out is tried again this soon, not a whole interval later.
constexpr auto HeartbeatRetry = std::chrono::seconds(1);

// Calendar time for the heartbeat's stamp; the schedule runs on the steady clock, which a change
// of the system time does not move.
std::int64_t NowMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

Reports::Reports(const Settings& settings, SendMessage sendHeartbeat, Say say)
    : m_Settings(settings), m_SendHeartbeat(std::move(sendHeartbeat)), m_Say(std::move(say))
{
}

void Reports::Due(const std::vector<LogCounters>& logs, const MessageHead& head)
{
    const auto now = Clock::now();
    // m_NextHeartbeat starts at the clock's epoch, so the first call finds it due. An interval of
    // 0 turns heartbeats off.
    if (m_Settings.heartbeat.count() > 0 && !m_Settings.once && now >= m_NextHeartbeat) {
        std::uint64_t sent = 0, lost = 0, backlog = 0;
        // One heartbeat speaks for the whole station: backlogs of 3, 0 and 2 are sent as 5.
        for (const LogCounters& c : logs) {
            sent += c.sent;
            lost += c.lost;
            backlog += c.backlog;
        }
        const bool ok = m_SendHeartbeat(FormatHeartbeatMessage(head, NowMicros(), sent, lost, backlog));
        // Counted from now, not from the time it was due, so a long pause is followed by one
        // heartbeat and not a burst.
        m_NextHeartbeat = now + (ok ? std::chrono::duration_cast<Clock::duration>(m_Settings.heartbeat)
                                    : std::chrono::duration_cast<Clock::duration>(HeartbeatRetry));
    }
    if (!m_Settings.metricsFile.empty() && now >= m_NextMetrics) {
        WriteMetrics(logs, head.host);
        m_NextMetrics = now + MetricsInterval;
    }
}

// Ignores m_NextMetrics, so the last counts are written even within a second of the previous
// write.
void Reports::Final(const std::vector<LogCounters>& logs, const MessageHead& head)
{
    if (!m_Settings.metricsFile.empty()) WriteMetrics(logs, head.host);
}

void Reports::WriteMetrics(const std::vector<LogCounters>& logs, const std::string& station)
{
    std::string error;
    if (!ReplaceFile(m_Settings.metricsFile, FormatMetrics(logs, station), error)) {
        // m_MetricsFailed limits the error to the first of a row of failures, and lets the next
        // success announce the recovery once.
        if (!m_MetricsFailed) m_Say(LOG_ERR, error + "; trying again every second");
        m_MetricsFailed = true;
        return;
    }
    if (m_MetricsFailed) m_Say(LOG_NOTICE, "the metrics file \"" + m_Settings.metricsFile + "\" is written again");
    m_MetricsFailed = false;
}

} // namespace HVX::Tools::LogForward

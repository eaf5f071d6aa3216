#pragma once

// When the forwarder tells how it goes: a heartbeat to the collector every HeartbeatSeconds
// (the first at the start; none with --once), and the metrics file, rewritten every second and
// at the end. A metrics file that cannot be written is said once, and again when it can be.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "Tools/hvx-log-forward/ForwardCounters.h"
#include "Tools/hvx-log-forward/ForwardSettings.h"
#include "Tools/hvx-log-forward/SyslogMessage.h"

namespace HVX::Tools::LogForward {

class Reports {
public:
    using SendMessage = std::function<bool(const std::string& message)>; // false: not sent
    using Say = std::function<void(int priority, const std::string& text)>;

    // settings must outlive this.
    Reports(const Settings& settings, SendMessage sendHeartbeat, Say say);

    // Sends a heartbeat and writes the metrics file when they are due.
    void Due(const std::vector<LogCounters>& logs, const MessageHead& head);
    // The metrics file as the run ends.
    void Final(const std::vector<LogCounters>& logs, const MessageHead& head);

private:
    void WriteMetrics(const std::vector<LogCounters>& logs, const std::string& station);

    using Clock = std::chrono::steady_clock;
    const Settings& m_Settings;
    SendMessage m_SendHeartbeat;
    Say m_Say;
    Clock::time_point m_NextHeartbeat{};
    Clock::time_point m_NextMetrics{};
    bool m_MetricsFailed = false;
};

} // namespace HVX::Tools::LogForward

#pragma once

#include <QString>

namespace HVX::LogViewer {

// Where the viewer's messages for the administrator go. The process-wide sink is syslog(3);
// tests put a capturing sink in place with ScopedSystemLog. Called on the main thread only.
class SystemLog {
public:
    virtual ~SystemLog() = default;
    virtual void Write(const QString& message) = 0;

    // The sink in force: the syslog(3) one unless a ScopedSystemLog replaced it.
    static SystemLog& Current();
};

// Routes every message to `sink` while alive; `sink` must outlive this guard.
class ScopedSystemLog {
public:
    explicit ScopedSystemLog(SystemLog& sink);
    ~ScopedSystemLog();
    ScopedSystemLog(const ScopedSystemLog&) = delete;
    ScopedSystemLog& operator=(const ScopedSystemLog&) = delete;

private:
    SystemLog* m_Previous;
};

} // namespace HVX::LogViewer

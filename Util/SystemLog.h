#pragma once

#include <functional>
#include <string>

namespace HVX::Util {

// Messages for the administrator from code that has nobody else to tell (snapshot threads, the
// repair of a lock word, the viewer's failures): the one way they leave a program. They go to
// syslog(3) under the program's name; a test puts a sink of its own in place with
// ScopedSystemLogSink. Thread-safe.
using SystemLogSink = std::function<void(const std::string& message)>;

enum class SystemLogPriority {
    Error,   // LOG_ERR
    Warning, // LOG_WARNING
    Notice,  // LOG_NOTICE
    Info,    // LOG_INFO
};

void WriteSystemLog(const std::string& message, SystemLogPriority priority = SystemLogPriority::Error);

// For a service: from here on the messages are tagged with name and the process id, under the
// daemon facility (else syslog(3) tags them with the program's file name, user facility).
// CloseSystemLogAsService undoes it.
void OpenSystemLogAsService(const std::string& name);
void CloseSystemLogAsService();

// Routes every message to sink while alive (an empty sink restores syslog). The sink is called
// with a lock held, one message at a time, and must not write to the system log itself.
class ScopedSystemLogSink {
public:
    explicit ScopedSystemLogSink(SystemLogSink sink);
    ~ScopedSystemLogSink();
    ScopedSystemLogSink(const ScopedSystemLogSink&) = delete;
    ScopedSystemLogSink& operator=(const ScopedSystemLogSink&) = delete;

private:
    SystemLogSink m_Previous;
};

} // namespace HVX::Util

#pragma once

#include <functional>
#include <string>

namespace HVX::Util {

// Messages for the administrator from code that has nobody else to tell (snapshot threads, the
// repair of a lock word, the viewer's failures): the one way they leave a program. They go to
// syslog(3) under the program's name; a test puts a sink of its own in place with
// ScopedSystemLogSink. Thread-safe.
using SystemLogSink = std::function<void(const std::string& message)>;

enum class SystemLogPriority { Error, Warning }; // LOG_ERR, LOG_WARNING

void WriteSystemLog(const std::string& message, SystemLogPriority priority = SystemLogPriority::Error);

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

#pragma once

#include <functional>
#include <string>

namespace HVX::Util {

// Messages for the administrator from code that has nobody else to tell (snapshot threads).
// They go to syslog(3) at LOG_ERR under the program's name; a test may put a sink of its own
// in place. Thread-safe.
using SystemLogSink = std::function<void(const std::string& message)>;

void WriteSystemLog(const std::string& message);

// Routes every message to sink while alive (an empty sink restores syslog).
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

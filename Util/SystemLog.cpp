#include "Util/SystemLog.h"

#include <syslog.h>

#include <mutex>
#include <string>
#include <utility>

namespace HVX::Util {
namespace {

// Never destroyed: detached snapshot threads may still report while the process ends, after
// function-local statics are gone.
std::mutex& SinkMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

SystemLogSink& Sink()
{
    static auto* sink = new SystemLogSink;
    return *sink;
}

// openlog(3) keeps the pointer to the name it is given: it lives here until the next one.
std::string& ServiceName()
{
    static auto* name = new std::string;
    return *name;
}

int SyslogPriority(SystemLogPriority priority)
{
    switch (priority) {
    case SystemLogPriority::Error: break;
    case SystemLogPriority::Warning: return LOG_WARNING;
    case SystemLogPriority::Notice: return LOG_NOTICE;
    case SystemLogPriority::Info: return LOG_INFO;
    }
    return LOG_ERR;
}

} // namespace

void WriteSystemLog(const std::string& message, SystemLogPriority priority)
{
    std::lock_guard<std::mutex> guard(SinkMutex());
    if (Sink())
        Sink()(message);
    else // the message is data, never a format string
        ::syslog(SyslogPriority(priority), "%s", message.c_str());
}

// Under the sink's lock: no message is being written while the name it is tagged with changes.
void OpenSystemLogAsService(const std::string& name)
{
    std::lock_guard<std::mutex> guard(SinkMutex());
    ::closelog();
    ServiceName() = name;
    ::openlog(ServiceName().c_str(), LOG_PID, LOG_DAEMON);
}

void CloseSystemLogAsService()
{
    std::lock_guard<std::mutex> guard(SinkMutex());
    ::closelog();
    ServiceName().clear();
}

ScopedSystemLogSink::ScopedSystemLogSink(SystemLogSink sink)
{
    std::lock_guard<std::mutex> guard(SinkMutex());
    m_Previous = std::exchange(Sink(), std::move(sink));
}

ScopedSystemLogSink::~ScopedSystemLogSink()
{
    std::lock_guard<std::mutex> guard(SinkMutex());
    Sink() = std::move(m_Previous);
}

} // namespace HVX::Util

#include "Util/SystemLog.h"

#include <syslog.h>

#include <mutex>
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

} // namespace

void WriteSystemLog(const std::string& message, SystemLogPriority priority)
{
    std::lock_guard<std::mutex> guard(SinkMutex());
    if (Sink())
        Sink()(message);
    else // the message is data, never a format string
        ::syslog(priority == SystemLogPriority::Warning ? LOG_WARNING : LOG_ERR, "%s", message.c_str());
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

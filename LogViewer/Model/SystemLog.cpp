/*
 * Sends messages to syslog(3) at error priority unless a guard has swapped the process-wide
 * pointer.
 */
#include "LogViewer/Model/SystemLog.h"

#include <syslog.h>

namespace HVX::LogViewer {
namespace {

class SyslogSink final : public SystemLog {
public:
    void Write(const QString& message) override
    {
        // The message is data, never a format string.
        ::syslog(LOG_ERR, "%s", message.toLocal8Bit().constData());
    }
};

// Returned by reference so that guards can replace the pointer itself.
SystemLog*& CurrentSink()
{
    static SyslogSink syslogSink;
    static SystemLog* sink = &syslogSink;
    return sink;
}

} // namespace

SystemLog& SystemLog::Current() { return *CurrentSink(); }

ScopedSystemLog::ScopedSystemLog(SystemLog& sink) : m_Previous(CurrentSink()) { CurrentSink() = &sink; }

// Nested guards must end in reverse order, or an ended guard's sink comes back.
ScopedSystemLog::~ScopedSystemLog() { CurrentSink() = m_Previous; }

} // namespace HVX::LogViewer

#pragma once

// The messages meant for the system log, kept instead while alive (from any thread).

#include <mutex>
#include <string>
#include <vector>

#include "Util/SystemLog.h"

namespace hvxtest {

class CapturedSystemLog {
public:
    std::vector<std::string> Messages() const
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Messages;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Messages.clear();
    }

private:
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Messages;
    HVX::Util::ScopedSystemLogSink m_Scope{[this](const std::string& message) {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Messages.push_back(message);
    }};
};

} // namespace hvxtest

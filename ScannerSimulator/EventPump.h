#pragma once

// The simulated library's own thread. Jobs run one at a time in the order posted; a job raises
// events by calling the client's handler directly, so it waits for each one, as a driver does.
//
// Thread rules: Post and Stop may be called from any thread. Stop called from the pump thread
// itself (a handler that shuts the library down) only asks the loop to end; the thread is joined
// by the next Post, Stop or the destructor.

#include <condition_variable>
#include <deque>
#include <functional>
#include <thread>

#include "Util/ThreadSafety.h"

namespace HVX::ScannerSimulator {

class EventPump {
public:
    EventPump() = default;
    ~EventPump();
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    void Post(std::function<void()> job) HVX_EXCLUDES(m_Mutex);
    // Drops jobs not yet started, asks the running one to finish (StopRequested), and waits.
    void Stop() HVX_EXCLUDES(m_Mutex);
    bool StopRequested() const HVX_EXCLUDES(m_Mutex);
    bool OnPumpThread() const HVX_EXCLUDES(m_Mutex);

private:
    void Run() HVX_EXCLUDES(m_Mutex);
    // Joins a pump thread that has ended, letting go of m_Mutex while it waits.
    void JoinFinished() HVX_REQUIRES(m_Mutex);

    mutable HVX::Util::Mutex m_Mutex;
    std::condition_variable_any m_Wake;
    std::deque<std::function<void()>> m_Jobs HVX_GUARDED_BY(m_Mutex);
    std::thread m_Thread HVX_GUARDED_BY(m_Mutex);
    bool m_Stopping HVX_GUARDED_BY(m_Mutex) = false;
};

} // namespace HVX::ScannerSimulator

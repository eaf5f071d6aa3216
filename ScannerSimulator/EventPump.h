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
#include <mutex>
#include <thread>

namespace HVX::ScannerSimulator {

class EventPump {
public:
    EventPump() = default;
    ~EventPump();
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    void Post(std::function<void()> job);
    // Drops jobs not yet started, asks the running one to finish (StopRequested), and waits.
    void Stop();
    bool StopRequested() const;
    bool OnPumpThread() const;

private:
    void Run();
    void JoinFinished(std::unique_lock<std::mutex>& lock);

    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<std::function<void()>> m_Jobs;
    std::thread m_Thread;
    bool m_Stopping = false;
};

} // namespace HVX::ScannerSimulator

#include "ScannerSimulator/EventPump.h"

namespace HVX::ScannerSimulator {

EventPump::~EventPump() { Stop(); }

void EventPump::JoinFinished()
{
    if (!m_Thread.joinable() || m_Thread.get_id() == std::this_thread::get_id()) return;
    std::thread finished = std::move(m_Thread);
    m_Mutex.unlock();
    finished.join();
    m_Mutex.lock();
}

void EventPump::Post(std::function<void()> job)
{
    HVX::Util::MutexLock lock(m_Mutex);
    if (m_Stopping) {
        JoinFinished();
        if (m_Thread.joinable()) return; // a handler on the pump thread stopped it: refuse new work
        m_Stopping = false;
    }
    m_Jobs.push_back(std::move(job));
    if (!m_Thread.joinable()) m_Thread = std::thread(&EventPump::Run, this);
    m_Wake.notify_one();
}

void EventPump::Stop()
{
    HVX::Util::MutexLock lock(m_Mutex);
    m_Stopping = true;
    m_Jobs.clear();
    m_Wake.notify_all();
    JoinFinished();
}

bool EventPump::StopRequested() const
{
    HVX::Util::MutexLock lock(m_Mutex);
    return m_Stopping;
}

bool EventPump::OnPumpThread() const
{
    HVX::Util::MutexLock lock(m_Mutex);
    return m_Thread.get_id() == std::this_thread::get_id();
}

void EventPump::Run()
{
    HVX::Util::MutexLock lock(m_Mutex);
    for (;;) {
        m_Wake.wait(lock, [this]() HVX_REQUIRES(m_Mutex) { return m_Stopping || !m_Jobs.empty(); });
        if (m_Stopping) return;
        auto job = std::move(m_Jobs.front());
        m_Jobs.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

} // namespace HVX::ScannerSimulator

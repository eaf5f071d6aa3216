#include "Logging/LogFiles/WorkerPool.h"

#include <sched.h>

#include <algorithm>
#include <system_error>

namespace HVX::Logging::LogFiles {

unsigned WorkerPool::UsableCores()
{
    // The affinity mask, not the machine: under taskset or a container's limit, threads beyond it
    // would only take turns.
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) cores = std::clamp(static_cast<unsigned>(CPU_COUNT(&set)), 1u, cores);
    return cores;
}

WorkerPool::WorkerPool(unsigned threads) : m_Wanted((threads != 0 ? threads : UsableCores()) - 1) {}

WorkerPool::~WorkerPool()
{
    Wait();
    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        m_Stop = true;
    }
    m_Job.notify_all();
    for (auto& thread : m_Threads) thread.join();
}

void WorkerPool::StartWorkers()
{
    m_Tried = true;
    m_Threads.reserve(m_Wanted);
    try {
        while (m_Threads.size() < m_Wanted) m_Threads.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
        // Fewer workers, or none: the waiting thread does the rest.
    }
}

void WorkerPool::Start(std::size_t parts, std::function<void(std::size_t)> part)
{
    if (parts > 1 && !m_Tried && m_Wanted > 0) StartWorkers();
    {
        std::unique_lock<std::mutex> hold(m_Mutex);
        m_Idle.wait(hold, [this] { return m_Busy == 0; }); // at once after Wait
        m_Part = std::move(part);
        m_Parts = parts;
        m_NextPart = 0;
    }
    if (parts > 1) m_Job.notify_all();
}

// With m_Mutex held: takes parts until none is left. A thread is busy only while it runs a part
// it took, so a worker that wakes after the last part was taken never holds the next job up.
void WorkerPool::RunParts(std::unique_lock<std::mutex>& hold)
{
    while (m_NextPart < m_Parts) {
        const std::size_t i = m_NextPart++;
        ++m_Busy;
        hold.unlock();
        m_Part(i);
        hold.lock();
        if (--m_Busy == 0) m_Idle.notify_all();
    }
}

void WorkerPool::Work()
{
    std::unique_lock<std::mutex> hold(m_Mutex);
    for (;;) {
        m_Job.wait(hold, [this] { return m_Stop || m_NextPart < m_Parts; });
        if (m_Stop) return;
        RunParts(hold);
    }
}

void WorkerPool::Wait()
{
    std::unique_lock<std::mutex> hold(m_Mutex);
    RunParts(hold);
    m_Idle.wait(hold, [this] { return m_Busy == 0; });
}

} // namespace HVX::Logging::LogFiles

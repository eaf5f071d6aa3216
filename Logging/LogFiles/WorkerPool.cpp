/*
 * Runs jobs cut into numbered parts on threads that share one queue under one mutex. Start appends
 * a job and wakes the workers, which loop in Work, claiming parts through JobWithParts and
 * RunPart. Wait claims parts of the front job in the same way, sleeps until the last of them is
 * done and only then removes the job.
 */
#include "Logging/LogFiles/WorkerPool.h"

#include <sched.h>

#include <algorithm>
#include <new>
#include <system_error>

namespace HVX::Logging::LogFiles {

unsigned WorkerPool::UsableCores()
{
    // The affinity mask, not the machine: under taskset or a container's limit, threads beyond it
    // would only take turns.
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    cpu_set_t set;
    CPU_ZERO(&set);
    // The mask can only lower the count: 8 cores with 2 in the mask give 2. If the call fails, the
    // hardware count stands.
    if (::sched_getaffinity(0, sizeof set, &set) == 0) cores = std::clamp(static_cast<unsigned>(CPU_COUNT(&set)), 1u, cores);
    return cores;
}

// One less than the threads asked for, since the thread in Wait takes parts too: 4 gives 3
// workers, 1 gives none.
WorkerPool::WorkerPool(unsigned threads) : m_Wanted((threads != 0 ? threads : UsableCores()) - 1) {}

WorkerPool::~WorkerPool()
{
    while (Pending() != 0) Wait();
    {
        HVX::Util::MutexLock hold(m_Mutex);
        m_Stop = true;
    }
    m_Work.notify_all();
    for (auto& thread : m_Threads) thread.join();
}

void WorkerPool::StartWorkers()
{
    m_Tried = true;
    try {
        m_Threads.reserve(m_Wanted);
        while (m_Threads.size() < m_Wanted) m_Threads.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
        // Fewer workers, or none: the waiting thread does the rest.
    } catch (const std::bad_alloc&) {
        // No room to keep them: the same.
    }
}

void WorkerPool::Start(std::size_t parts, std::function<void(std::size_t)> part)
{
    if (parts > 1 && !m_Tried && m_Wanted > 0) StartWorkers();
    {
        HVX::Util::MutexLock hold(m_Mutex);
        Job& job = m_Jobs.emplace_back();
        job.part = std::move(part);
        job.parts = parts;
    }
    if (parts > 1) m_Work.notify_all();
}

WorkerPool::Job* WorkerPool::JobWithParts()
{
    for (Job& job : m_Jobs)
        if (job.next < job.parts) return &job;
    return nullptr;
}

void WorkerPool::RunPart(Job& job)
{
    // The index is claimed under the lock, so no part runs twice. job stays valid while unlocked:
    // Start only appends to the deque, and Wait removes a job only once done equals parts.
    const std::size_t i = job.next++;
    m_Mutex.unlock();
    job.part(i);
    m_Mutex.lock();
    if (++job.done == job.parts) m_Done.notify_all();
}

void WorkerPool::Work()
{
    HVX::Util::MutexLock hold(m_Mutex);
    for (;;) {
        Job* job = nullptr;
        m_Work.wait(hold, [&]() HVX_REQUIRES(m_Mutex) { return m_Stop || (job = JobWithParts()) != nullptr; });
        if (m_Stop) return;
        RunPart(*job);
    }
}

void WorkerPool::Wait()
{
    HVX::Util::MutexLock hold(m_Mutex);
    if (m_Jobs.empty()) return;
    Job& job = m_Jobs.front();
    while (job.next < job.parts) RunPart(job);
    // Workers may still be running parts they claimed earlier, so having none left to take is not
    // enough to remove the job.
    m_Done.wait(hold, [&]() HVX_REQUIRES(m_Mutex) { return job.done == job.parts; });
    m_Jobs.pop_front();
}

} // namespace HVX::Logging::LogFiles

#pragma once

// Threads kept for jobs cut into numbered parts. The workers and the thread that waits take the
// parts one at a time, so a job may have more parts than there are threads and an uneven part
// holds nobody up. Several jobs may be under way: the workers take the parts of the oldest
// first, so that one that is nearly done leaves nobody idle while the next is waiting. The
// workers are started on the first job of more than one part; a thread that cannot be had is
// done without (the waiting thread then takes what is left).
// Start and Wait are for one thread (the owner); the parts run anywhere.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

#include "Util/ThreadSafety.h"

namespace HVX::Logging::LogFiles {

class WorkerPool {
public:
    // threads: the threads that take parts, the waiting one included, at most (0: as many as
    // the cores this process may run on; 1: no workers).
    explicit WorkerPool(unsigned threads = 0);
    ~WorkerPool(); // waits for the jobs under way, then ends the workers
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues a job that runs part(i) for every i below parts, and returns at once. part must not
    // throw, and what it uses must stay until the job is waited for.
    void Start(std::size_t parts, std::function<void(std::size_t)> part) HVX_EXCLUDES(m_Mutex);
    // Waits for the oldest job not yet waited for (none: returns at once), taking its parts
    // itself until none is left.
    void Wait() HVX_EXCLUDES(m_Mutex);
    // Jobs started and not yet waited for.
    std::size_t Pending() const HVX_EXCLUDES(m_Mutex)
    {
        HVX::Util::MutexLock hold(m_Mutex);
        return m_Jobs.size();
    }

    // The threads meant to take parts, the waiting one included (fewer may run).
    unsigned Threads() const { return m_Wanted + 1; }
    // The cores this process may run on (at least 1).
    static unsigned UsableCores();

private:
    struct Job {
        std::function<void(std::size_t)> part;
        std::size_t parts = 0;
        std::size_t next = 0; // the next part to take
        std::size_t done = 0;
    };
    void StartWorkers();
    void Work() HVX_EXCLUDES(m_Mutex);
    // The oldest job with a part left to take, or null.
    Job* JobWithParts() HVX_REQUIRES(m_Mutex);
    // Takes and runs one part of job, letting go of m_Mutex while the part runs.
    void RunPart(Job& job) HVX_REQUIRES(m_Mutex);

    unsigned m_Wanted;
    mutable HVX::Util::Mutex m_Mutex;
    std::condition_variable_any m_Work; // a job was started, or the workers are to end
    std::condition_variable_any m_Done; // a job's last part is done
    // Its elements stay in place while others come and go at the ends; a job's fields are
    // guarded as well.
    std::deque<Job> m_Jobs HVX_GUARDED_BY(m_Mutex);
    bool m_Stop HVX_GUARDED_BY(m_Mutex) = false;
    bool m_Tried = false; // the workers were started (or could not be)
    std::vector<std::thread> m_Threads;
};

} // namespace HVX::Logging::LogFiles

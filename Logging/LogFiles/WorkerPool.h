#pragma once

// Threads kept for jobs cut into numbered parts. The workers and the thread that waits take the
// parts one at a time, so a job may have more parts than there are threads and an uneven part
// holds nobody up. The workers are started on the first job of more than one part; a thread
// that cannot be had is done without (the waiting thread then takes what is left).
// One job at a time; Start and Wait are for one thread (the owner), the parts run anywhere.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace HVX::Logging::LogFiles {

class WorkerPool {
public:
    // threads: the threads that take parts, the waiting one included, at most (0: as many as
    // the cores this process may run on; 1: no workers).
    explicit WorkerPool(unsigned threads = 0);
    ~WorkerPool(); // waits for the job under way, then ends the workers
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs part(i) for every i below parts; returns at once (a job of one part waits for Wait).
    // part must not throw. The previous job must have been waited for.
    void Start(std::size_t parts, std::function<void(std::size_t)> part);
    // Takes parts itself until none is left, then waits for those under way elsewhere.
    void Wait();

    // The threads meant to take parts, the waiting one included (fewer may run).
    unsigned Threads() const { return m_Wanted + 1; }
    // The cores this process may run on (at least 1).
    static unsigned UsableCores();

private:
    void StartWorkers();
    void Work();
    void RunParts(std::unique_lock<std::mutex>& hold);

    unsigned m_Wanted;
    std::mutex m_Mutex;
    std::condition_variable m_Job;  // a job was started, or the workers are to end
    std::condition_variable m_Idle; // a worker left its parts
    std::function<void(std::size_t)> m_Part;
    std::size_t m_Parts = 0;
    std::size_t m_NextPart = 0; // under m_Mutex: parts are coarse, a lock per part costs nothing
    unsigned m_Busy = 0;        // threads running a part
    bool m_Stop = false;
    bool m_Tried = false; // the workers were started (or could not be)
    std::vector<std::thread> m_Threads;
};

} // namespace HVX::Logging::LogFiles

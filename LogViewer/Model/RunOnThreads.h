#pragma once

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace HVX::LogViewer::Model {

// The threads worth running for work that keeps every core busy.
inline unsigned CoreCount() { return std::max(1u, std::thread::hardware_concurrency()); }

// Runs work on count threads at once, the calling one among them, and waits for all; on fewer
// when the system gives no more threads (work must then share itself out, as a loop that
// takes the next piece from a common counter does).
template <typename Work>
void RunOnThreads(unsigned count, Work work)
{
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < count; ++t) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (std::thread& thread : threads) thread.join();
}

} // namespace HVX::LogViewer::Model

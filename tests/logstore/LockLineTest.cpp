// A line of live holders of a lock word, on a machine of its own (the test runs alone): how
// long each holder keeps its share depends on the scheduler, which other tests would crowd.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>

#include "LocalLog.h"
#include "LockTestSupport.h"

using namespace logstore;
using namespace std::chrono_literals;

namespace {

// Two holders hand the word to each other; where the process has only two cores, one holder
// taking it again at once makes the line, so that the spinning holders never crowd the waiter
// off the processors (the waiter that never gets to look would rightly take one for dead).
unsigned HolderCount()
{
    cpu_set_t cores;
    if (::sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
    return CPU_COUNT(&cores) > 2 ? 2u : 1u;
}

} // namespace

// A line of live all-lock holders, each leaving after a moment and the next taking the word
// at once, keeps a writer out for longer than the bound without any share outliving it: the
// waiter must see the gaps before it takes anything out, and nothing is taken out. A holder
// descheduled for the whole of the waiter's last look (a loaded machine) is rightly taken for
// dead, so the line is tried up to three times; a waiter that does not look takes a share out
// every time.
TEST(LockWord, ALineOfLiveHoldersIsNotTakenForADeadOne)
{
    BoundScope bound(100ms);
    std::vector<std::string> taken;
    for (int attempt = 0; attempt < 3; ++attempt) {
        RepairReports reports;
        LocalLog log(1000, 16);
        std::atomic<bool> stop{false};
        std::vector<std::thread> holders;
        holders.reserve(HolderCount());
        for (unsigned h = 0; h < holders.capacity(); ++h)
            holders.emplace_back([&] {
                while (!stop.load()) {
                    MemoryLogger::AllLock all(&log.lockWord);
                    const auto until = std::chrono::steady_clock::now() + 50us;
                    while (std::chrono::steady_clock::now() < until) {
                    }
                }
            });
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < 400ms) log.Log("writer");
        stop = true;
        for (auto& t : holders) t.join();
        EXPECT_EQ(log.Lock(), 0u);
        taken = reports.Taken();
        if (taken.empty()) break;
    }
    EXPECT_TRUE(taken.empty()) << taken.front();
}


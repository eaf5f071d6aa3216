// A line of live holders of a lock word: each holder registers its share, so however long the
// scheduler keeps one of them off the processors, it is never taken for dead.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "LocalLog.h"
#include "LockTestSupport.h"

using namespace logstore;
using namespace std::chrono_literals;

// A line of live all-lock holders, each leaving after a moment and the next taking the word
// at once, keeps a writer out for longer than the bound without any share outliving it: the
// holders are registered and alive, so nothing is taken out, however the machine is loaded
// (run it beside a busy loop on two cores). A waiter that judged them by time alone would take
// one for dead whenever the scheduler kept it off the processors for the waiter's last look.
TEST(LockWord, ALineOfLiveHoldersIsNotTakenForADeadOne)
{
    BoundScope bound(100ms);
    RepairReports reports;
    LocalLog log(1000, 16);
    std::atomic<bool> stop{false};
    std::vector<std::thread> holders;
    holders.reserve(2);
    for (int h = 0; h < 2; ++h)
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
    const auto taken = reports.Taken();
    EXPECT_TRUE(taken.empty()) << taken.front();
}

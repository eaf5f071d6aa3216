#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "LocalLog.h"
#include "Logging/RingFollower/RingFollower.h"

namespace {

using HVX::Logging::FollowBatch;
using HVX::Logging::RecordText;
using HVX::Logging::RingFollower;
using logstore::LocalLog;

struct LoadCase {
    const char* name;
    std::uint32_t slots;
    std::size_t limit; // of each read
};

// Writers on several threads while a follower reads: every entry arrives, once, in each
// writer's order, or is counted as lost; nothing is ever handed over half-written. The long
// ring laps a few times; the short one laps all the time, the follower falling behind it.
TEST(RingFollowerUnderLoad, EveryEntryIsHandedOverOnceOrCountedLost)
{
    constexpr int Threads = 4;
    constexpr int PerThread = 20000;
    const LoadCase cases[] = {
        {"a few laps", 20000, 512},
        {"lapped all the time", 1000, 512},
        {"lapped, one entry per read", 1000, 1},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        LocalLog log(c.slots, 48);
        RingFollower follower(log.logger);
        ASSERT_EQ(follower.ReadNew().Size(), 0u); // stands before the first entry from here on

        // Two writers in one slot tear it, which the ring allows and the race detector rightly
        // flags: a writer starts an entry only while the oldest one still being written began
        // fewer than half a ring of entries ago, so no entry is lapped while it is written.
        std::atomic<std::uint64_t> tickets{0};
        std::array<std::atomic<std::uint64_t>, Threads> writing{};
        for (auto& w : writing) w = std::numeric_limits<std::uint64_t>::max();
        const std::uint64_t span = c.slots / 2;
        std::atomic<int> running{Threads};
        std::vector<std::thread> writers;
        writers.reserve(Threads);
        for (int t = 0; t < Threads; ++t)
            writers.emplace_back([&, t] {
                for (int n = 0; n < PerThread; ++n) {
                    writing[t] = tickets.load(); // holds back the others while this one waits
                    const std::uint64_t ticket = tickets.fetch_add(1);
                    writing[t] = ticket;
                    for (;;) {
                        std::uint64_t oldest = ticket;
                        for (const auto& w : writing) oldest = std::min(oldest, w.load());
                        if (ticket - oldest < span) break;
                        std::this_thread::yield();
                    }
                    const std::string text = std::to_string(t) + ":" + std::to_string(n);
                    EXPECT_TRUE(log.logger.LogStr(logstore::At(logstore::May2020 + n), 0, static_cast<std::uint64_t>(t) + 1, 0,
                                                  text.c_str()));
                    writing[t] = std::numeric_limits<std::uint64_t>::max();
                }
                --running;
            });

        std::map<std::uint64_t, int> next; // per writer thread: the number expected at least
        std::uint64_t received = 0, lost = 0;
        bool ordered = true, whole = true;
        const auto drain = [&] {
            for (;;) {
                const FollowBatch batch = follower.ReadNew(c.limit);
                lost += batch.m_Lost;
                for (std::size_t i = 0; i < batch.Size(); ++i) {
                    const auto head = batch.Head(i);
                    const std::uint64_t writer = head.writerThreadId; // a packed field: copied before use as a key
                    const std::string text = RecordText(log.logger, batch.Record(i));
                    const auto colon = text.find(':');
                    if (colon == std::string::npos || std::to_string(head.writerThreadId - 1) != text.substr(0, colon)) {
                        whole = false;
                        continue;
                    }
                    const int n = std::stoi(text.substr(colon + 1));
                    if (n < next[writer] || head.timeStamp != logstore::May2020 + n) ordered = false;
                    next[writer] = n + 1;
                    ++received;
                }
                if (!batch.m_More) return;
            }
        };
        while (running.load() > 0) drain();
        for (auto& w : writers) w.join();
        drain();
        EXPECT_TRUE(whole);
        EXPECT_TRUE(ordered);
        EXPECT_EQ(received + lost, std::uint64_t{Threads} * PerThread);
        EXPECT_GT(received, 0u);
    }
}

} // namespace

// Several processes, each with several threads, writing into one shared log at once.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "Logging/SharedMemoryLogger/SharedMemoryLogger.h"
#include "TestSegments.h"
#include "Util/SystemLog.h"

using HVX::Logging::MemoryLogger;
using Shared = HVX::Logging::SharedMemoryLogger<MemoryLogger>;
using namespace std::chrono_literals;

namespace {

constexpr int Processes = 3; // children, plus the parent
constexpr int Threads = 4;
constexpr int PerThread = 2500;
constexpr std::uint32_t Count = 50000; // more than every entry: nothing is overwritten

HVX::Logging::TimePoint Now()
{
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

void WriteAll(MemoryLogger& logger, int process)
{
    std::vector<std::thread> threads;
    threads.reserve(Threads);
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&logger, process, t] {
            char text[64];
            for (int i = 0; i < PerThread; ++i) {
                std::snprintf(text, sizeof text, "p%d t%d n%d", process, t, i);
                EXPECT_TRUE(logger.LogStr(Now(), static_cast<std::uint32_t>(process * 100 + t), HVX::Logging::CurrentThreadId(),
                                          static_cast<std::uint16_t>(t), text));
            }
        });
    }
    for (auto& th : threads) th.join();
}

std::uint32_t LockWord(Shared& log)
{
    return std::atomic_ref<std::uint32_t>(*static_cast<std::uint32_t*>(log.LockSegment().GetAddress())).load();
}

} // namespace

TEST(ConcurrentWriters, EveryEntryFromEveryProcessAndThreadExactlyOnce)
{
    const std::string name = hvxtest::UniqueLogName("concurrent");
    hvxtest::SegmentRemover remover;
    remover.AddLog(name);
    hvxtest::TempDir dir;
    Shared log;
    ASSERT_TRUE(log.Open(name.c_str(), Count, 48, Shared::Global));

    std::vector<pid_t> children;
    for (int p = 1; p <= Processes; ++p) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            Shared mine;
            if (!mine.Open(name.c_str(), Count, 48, Shared::Global)) ::_exit(2);
            WriteAll(mine.m_Logger, p);
            ::_exit(0);
        }
        children.push_back(pid);
    }
    // Readers come and go while the writers run; they must neither lose nor tear entries.
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            auto lock = log.m_Logger.GetAReadLock();
            EXPECT_TRUE(lock.IsHeld());
        }
    });
    WriteAll(log.m_Logger, 0);
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    done = true;
    reader.join();
    EXPECT_EQ(LockWord(log), 0u);

    std::set<std::tuple<int, int, int>> seen;
    std::map<std::pair<int, int>, std::uint64_t> threadIds;
    int entries = 0;
    for (std::int32_t pos = 0; pos < static_cast<std::int32_t>(Count); ++pos) {
        const auto e = log.m_Logger.GetEntryDataByIndexFromOldest(pos);
        if (e.timeStamp == 0) continue;
        ++entries;
        int p = -1, t = -1, n = -1;
        ASSERT_EQ(std::sscanf(e.text.c_str(), "p%d t%d n%d", &p, &t, &n), 3) << e.text;
        EXPECT_EQ(e.typeNumber, static_cast<std::uint32_t>(p * 100 + t)) << e.text;
        EXPECT_EQ(e.indentLevel, t) << e.text;
        auto [it, fresh] = threadIds.emplace(std::make_pair(p, t), e.writerThreadId);
        EXPECT_EQ(it->second, e.writerThreadId) << e.text;
        EXPECT_TRUE(seen.emplace(p, t, n).second) << "twice: " << e.text;
    }
    EXPECT_EQ(entries, (Processes + 1) * Threads * PerThread);
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(entries));
}

static std::vector<std::string> g_Reports; // filled on the test's own thread only

// A writer process killed while it writes may leave its count in the lock word. Clearing
// then takes the registered counts of the gone process out at once, and a count whose entry
// was under way when the process died (it may or may not be in the word) after half the
// bound, saying so in the system log, naming the lock segment, instead of spinning for ever;
// the log goes on taking entries.
TEST(ConcurrentWriters, WriterKilledWhileWritingHangsNobody)
{
    MemoryLogger::SetLockWaitBound(200ms);
    const std::string name = hvxtest::UniqueLogName("killed");
    hvxtest::SegmentRemover remover;
    remover.AddLog(name);
    Shared log;
    ASSERT_TRUE(log.Open(name.c_str(), 1000, 64, Shared::Global));

    bool leftOver = false;
    for (int attempt = 0; attempt < 20 && !leftOver; ++attempt) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            Shared mine;
            if (!mine.Open(name.c_str(), 1000, 64, Shared::Global)) ::_exit(2);
            std::vector<std::thread> threads;
            threads.reserve(4);
            for (int t = 0; t < 4; ++t)
                threads.emplace_back([&] {
                    // Killed while it writes: what it stored is not looked at.
                    for (;;) static_cast<void>(mine.m_Logger.LogStr(Now(), 1, HVX::Logging::CurrentThreadId(), 0, "busy writer"));
                });
            for (auto& th : threads) th.join();
            ::_exit(0);
        }
        // Let it write for a while, then kill it without warning.
        while (!log.m_Logger.EntryHasData(999)) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(5ms);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        const std::uint32_t word = LockWord(log);
        ASSERT_EQ(word & 0xFFFF0000u, 0u);
        if (word != 0) {
            leftOver = true;
            g_Reports.clear();
            {
                const HVX::Util::ScopedSystemLogSink reports([](const std::string& message) { g_Reports.push_back(message); });
                EXPECT_TRUE(log.m_Logger.ClearLogging());
            }
            EXPECT_FALSE(log.m_Logger.EntryHasData(999));
            EXPECT_EQ(LockWord(log), 0u);
            ASSERT_FALSE(g_Reports.empty());
            ASSERT_LE(g_Reports.size(), 2u);
            for (const auto& report : g_Reports)
                EXPECT_NE(report.find("\"" + log.LockName() + "\": took out "), std::string::npos) << report;
            if (g_Reports.size() == 2 || g_Reports[0].find("which is gone") != std::string::npos) {
                EXPECT_NE(g_Reports[0].find("of process " + std::to_string(pid) + ", which is gone"), std::string::npos)
                    << g_Reports[0];
            }
        } else {
            EXPECT_TRUE(log.m_Logger.ClearLogging());
        }
        EXPECT_TRUE(log.m_Logger.LogStr(Now(), 2, 0, 0, "still logging"));
        EXPECT_EQ(log.m_Logger.GetEntryDataByIndexFromOldest(999).text, "still logging");
    }
    MemoryLogger::SetLockWaitBound(MemoryLogger::DefaultLockWaitBound);
    // A kill almost always lands inside LogStr; twenty misses in a row would mean the
    // writer never wrote.
    EXPECT_TRUE(leftOver);
}

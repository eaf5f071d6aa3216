// hvx-log-write's load mode: many threads of one process writing into one log. Labelled for
// the thread-sanitizer run, where the writer itself is instrumented too.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "Logging/SharedMemoryLogger/SharedMemoryLogger.h"
#include "ToolWorld.h"

using namespace hvxtest;
using HVX::Logging::MemoryLogger;
using HVX::Logging::SharedMemoryLogger;

namespace {

// Writes the main log's settings alone, as the tests here write to no other log.
class LogWriteTest : public ToolWorld {
protected:
    void SetUp() override
    {
        ToolWorld::SetUp();
        WriteMainIni();
    }
};

} // namespace

// 4 threads x 200 make 800 entries, which fit into the ring of 1000. None is overwritten, so a
// missing one was lost in writing.
TEST_F(LogWriteTest, LoadModeWritesEveryNumberedEntryOnceFromEachThread)
{
    const ProcessResult r = LogWrite({"--count", "200", "--threads", "4", "--type", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "hvx-log-write: wrote 800 entries to the main log \"" + MainName() +
                         "\" (1000 x 256, 4 threads x 200)\n");

    SharedMemoryLogger<MemoryLogger> log;
    ASSERT_TRUE(log.Open(MainName().c_str(), 1000, 256, SharedMemoryLogger<MemoryLogger>::Global));
    std::set<std::pair<unsigned, unsigned>> seen;
    std::set<unsigned long long> pids;
    for (std::uint32_t p = 0; p < log.m_Logger.GetRecordCount(); ++p) {
        if (!log.m_Logger.EntryHasData(p)) continue;
        const auto e = log.m_Logger.GetEntryDataByIndexFromOldest(static_cast<std::int32_t>(p));
        unsigned long long pid = 0, id = 0;
        unsigned t = 0, n = 0;
        int used = 0;
        // %n stores how many characters were read and does not count as a field, hence 4 and not
        // 5. Comparing it with the text's length shows that nothing follows the id.
        ASSERT_EQ(std::sscanf(e.text.c_str(), "w=%llu t=%u n=%u id=0x%16llx%n", &pid, &t, &n, &id, &used), 4) << e.text;
        EXPECT_EQ(static_cast<std::size_t>(used), e.text.size());
        EXPECT_EQ(id, e.writerThreadId);
        EXPECT_EQ(e.typeNumber, 3u);
        EXPECT_TRUE(t >= 1 && t <= 4 && n >= 1 && n <= 200) << e.text;
        // insert reports false for a pair already seen. Together with the range check above, 800
        // different pairs mean that each thread's numbers 1 to 200 are there exactly once.
        EXPECT_TRUE(seen.insert({t, n}).second) << "twice: " << e.text;
        pids.insert(pid);
    }
    EXPECT_EQ(seen.size(), 800u);
    // One process id in all the entries: the load comes from threads, not from several processes.
    EXPECT_EQ(pids.size(), 1u);
}

TEST_F(LogWriteTest, LoadSummaryCountsThreadsAndEntriesInTheRightNumber)
{
    struct Case {
        const char* threads;
        const char* count;
        std::string said;
    };
    // The total is threads x count, and entry and thread take their plural independently: 1 x 3
    // gives "3 entries" but "1 thread", 2 x 1 gives "2 entries" and "2 threads".
    const Case cases[] = {
        {"1", "1", "wrote 1 entry to the main log \"" + MainName() + "\" (1000 x 256, 1 thread x 1)"},
        {"1", "3", "wrote 3 entries to the main log \"" + MainName() + "\" (1000 x 256, 1 thread x 3)"},
        {"2", "1", "wrote 2 entries to the main log \"" + MainName() + "\" (1000 x 256, 2 threads x 1)"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = LogWrite({"--count", c.count, "--threads", c.threads});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "hvx-log-write: " + c.said + "\n");
    }
}

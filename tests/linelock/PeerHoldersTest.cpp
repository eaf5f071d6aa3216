// Shares that writers we do not build leave behind: the tests' second writer of the layout
// registers nothing, so its shares are judged by time alone, beside ours judged by evidence.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "LineLockTestSupport.h"
#include "Logging/SharedMemoryLogger/SharedMemoryLogger.h"
#include "PeerWriter.h"
#include "TestSegments.h"

using namespace linelock;
using namespace std::chrono_literals;
using HVX::Logging::MemoryLogger;
using Shared = HVX::Logging::SharedMemoryLogger<MemoryLogger>;

namespace {

class PeerHoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Name = hvxtest::UniqueLogName("peerholders");
        m_Remover.AddLog(m_Name);
        ASSERT_TRUE(m_Log.Open(m_Name.c_str(), 1000, 64, Shared::Global));
        m_Word = static_cast<std::uint32_t*>(m_Log.LockSegment().GetAddress());
        ASSERT_NE(m_Word, nullptr);
    }
    std::uint32_t Value() const { return Word(m_Word).load(); }
    // The peer writes one entry and ends inside it, its writer count left in the word.
    void PeerDiesInsideAnEntry()
    {
        const auto r = hvxtest::RunPeerWriter("Global\\" + m_Name, {"--half", "head", "--no-create"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    // One of our writers, in a process of its own, killed inside its entry.
    pid_t OursDiesInsideAnEntry()
    {
        int ready[2];
        if (::pipe(ready) != 0) std::abort();
        const pid_t pid = ::fork();
        if (pid == 0) {
            Shared mine;
            if (!mine.Open(m_Name.c_str(), 1000, 64, Shared::Global)) ::_exit(2);
            WriteLineLock inside(static_cast<std::uint32_t*>(mine.LockSegment().GetAddress()));
            char c = 'h';
            if (::write(ready[1], &c, 1) != 1) ::_exit(3);
            ::pause();
            ::_exit(0);
        }
        char c = 0;
        EXPECT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return pid;
    }

    std::string m_Name;
    hvxtest::SegmentRemover m_Remover;
    Shared m_Log;
    std::uint32_t* m_Word = nullptr;
};

} // namespace

// A clear after the peer died inside an entry waits half a bound for its count (nothing tells
// that the peer is gone), takes it out by time and clears; beside it, the count of one of ours
// that died is taken out at once, and the peer's still by time.
TEST_F(PeerHoldersTest, APeersCountIsTakenOutByTimeAndOursByEvidence)
{
    BoundScope bound(400ms);
    struct Case {
        const char* what;
        bool oursToo;
        std::size_t reports;
    } cases[] = {{"the peer alone", false, 1}, {"the peer and one of ours", true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RepairReports reports;
        ASSERT_TRUE(m_Log.m_Logger.LogStr(HVX::Logging::TimePoint(std::chrono::microseconds(1)), 1, 1, 0, "kept"));
        PeerDiesInsideAnEntry();
        pid_t ours = 0;
        if (c.oursToo) ours = OursDiesInsideAnEntry();
        ASSERT_EQ(Value(), c.oursToo ? 2u : 1u);

        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(m_Log.m_Logger.ClearLogging());
        EXPECT_GE(std::chrono::steady_clock::now() - start, GetWaitBound() / 2) << "the peer's count is judged by time";
        EXPECT_EQ(Value(), 0u);
        const auto taken = reports.Taken();
        ASSERT_EQ(taken.size(), c.reports);
        if (c.oursToo) {
            EXPECT_NE(taken[0].find("took out 1 writer of process " + std::to_string(ours) + ", which is gone"),
                      std::string::npos)
                << taken[0];
        }
        EXPECT_NE(taken.back().find("took out 1 writer that did not leave within 200 ms"), std::string::npos)
            << taken.back();
    }
}

// The peer writing busily beside our clears and snapshots: its shares come and go, none is
// ever taken out, and the word is free at the end.
TEST_F(PeerHoldersTest, ALivePeersSharesAreNeverTakenOut)
{
    BoundScope bound(2s);
    RepairReports reports;
    hvxtest::TempDir out;
    hvxtest::BackgroundProcess peer(
        hvxtest::ProcessSetup{PEER_WRITER_BINARY, {"--count", "300000", "--no-create", "Global\\" + m_Name}, {}, "", ""},
        out.Str());
    // Once its first entry is in, until it is done.
    while (!m_Log.m_Logger.EntryHasData(999) && peer.Running()) std::this_thread::sleep_for(100us);
    int rounds = 0;
    for (; peer.Running(); ++rounds) {
        EXPECT_TRUE(m_Log.m_Logger.ClearLogging());
        EXPECT_TRUE(AllLock(m_Word).IsHeld());
    }
    EXPECT_GT(rounds, 0);
    EXPECT_EQ(peer.Wait().exitCode, 0);
    EXPECT_EQ(Value(), 0u);
    EXPECT_TRUE(reports.Taken().empty()) << reports.Taken().front();
}

// Shares that writers we do not build leave behind: the tests' second writer of the layout
// registers nothing, so its shares are judged by time alone, beside ours judged by evidence.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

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

// Our threads, taking turns among themselves, beside two peer processes on one log that does
// not wrap: every entry of each writer is there once, whole, and the word is free at the end.
TEST(PeerBesideTurns, NoEntryOfOursOrThePeersIsLostOrTorn)
{
    constexpr std::uint32_t Count = 100000;
    constexpr int PeerEntries = 20000;
    constexpr int Threads = 4;
    constexpr int MostPerThread = 12000; // all writers together stay below Count
    const std::string name = hvxtest::UniqueLogName("peerturns");
    hvxtest::SegmentRemover remover;
    remover.AddLog(name);
    Shared log;
    ASSERT_TRUE(log.Open(name.c_str(), Count, 48, Shared::Global));
    hvxtest::TempDir out;
    std::vector<std::unique_ptr<hvxtest::BackgroundProcess>> peers;
    for (int p = 0; p < 2; ++p) {
        const std::string tag = std::to_string(900 + p);
        peers.push_back(std::make_unique<hvxtest::BackgroundProcess>(
            hvxtest::ProcessSetup{PEER_WRITER_BINARY,
                                  {"--count", std::to_string(PeerEntries), "--text", "peer" + tag + " n%n", "--type", tag,
                                   "--thread", tag, "--indent", tag, "--no-create", "Global\\" + name},
                                  {},
                                  "",
                                  ""},
            out.Str()));
    }
    const auto peersRunning = [&] { return peers[0]->Running() || peers[1]->Running(); };
    while (!log.m_Logger.EntryHasData(Count - 1) && peersRunning()) std::this_thread::sleep_for(50us);
    // Only this thread asks after the peers (a process handle is not shared between threads).
    std::atomic<bool> peersDone{false};
    std::vector<std::thread> ours;
    std::vector<int> written(Threads, 0);
    for (int t = 0; t < Threads; ++t)
        ours.emplace_back([&, t] {
            char text[48];
            for (int& n = written[static_cast<std::size_t>(t)]; n < MostPerThread && (n < 1000 || !peersDone); ++n) {
                std::snprintf(text, sizeof text, "ours%d n%d", t, n);
                EXPECT_TRUE(log.m_Logger.LogStr(HVX::Logging::TimePoint(std::chrono::microseconds(1 + n)),
                                                static_cast<std::uint32_t>(t), static_cast<std::uint64_t>(t),
                                                static_cast<std::uint16_t>(t), text));
            }
        });
    while (peersRunning()) std::this_thread::sleep_for(50us);
    peersDone = true;
    for (auto& th : ours) th.join();
    for (auto& peer : peers) EXPECT_EQ(peer->Wait().exitCode, 0);
    EXPECT_EQ(std::atomic_ref<std::uint32_t>(*static_cast<std::uint32_t*>(log.LockSegment().GetAddress())).load(), 0u);

    std::map<int, std::set<int>> seen; // writer: its entry numbers
    for (std::int32_t pos = 0; pos < static_cast<std::int32_t>(Count); ++pos) {
        const auto e = log.m_Logger.GetEntryDataByIndexFromOldest(pos);
        if (e.timeStamp == 0) continue;
        char kind[8] = {};
        int writer = -1, n = -1;
        ASSERT_EQ(std::sscanf(e.text.c_str(), "%4[a-z]%d n%d", kind, &writer, &n), 3) << e.text;
        // Every field of a slot from the same entry.
        EXPECT_EQ(e.typeNumber, static_cast<std::uint32_t>(writer)) << e.text;
        EXPECT_EQ(e.writerThreadId, static_cast<std::uint64_t>(writer)) << e.text;
        EXPECT_EQ(e.indentLevel, writer) << e.text;
        EXPECT_TRUE(seen[writer].insert(n).second) << "twice: " << e.text;
    }
    for (int t = 0; t < Threads; ++t) {
        EXPECT_EQ(seen[t].size(), static_cast<std::size_t>(written[static_cast<std::size_t>(t)])) << "ours " << t;
        if (!seen[t].empty()) {
            EXPECT_EQ(*seen[t].rbegin(), written[static_cast<std::size_t>(t)] - 1);
        }
    }
    for (int p = 900; p < 902; ++p) {
        EXPECT_EQ(seen[p].size(), static_cast<std::size_t>(PeerEntries)) << "peer " << p;
        if (!seen[p].empty()) {
            EXPECT_EQ(*seen[p].rbegin(), PeerEntries);
        }
    }
}

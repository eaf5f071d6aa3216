// The forwarder on logs written by the tests' second writer of the layout, which keeps no count
// in the word at offset 24, alone and beside our own writer; and its promises when writers die
// inside an entry or the position cannot be kept.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <set>
#include <thread>

#include "ForwardWorld.h"
#include "Logging/MemoryLogger/LogHeader.h"
#include "Logging/SharedMemoryLogger/SharedMemoryLogger.h"
#include "PeerWriter.h"
#include "SmallDisk.h"

namespace {

using hvxtest::Collected;
using hvxtest::WaitFor;

class ForwardPeerTest : public hvxtest::ForwardWorld {
protected:
    void SetUp() override
    {
        ForwardWorld::SetUp();
        WriteMainIni();
        StartCollector();
    }
    std::string Segment() const { return "Global\\" + MainName(); }
    void Peer(int first, int count, std::vector<std::string> more = {})
    {
        std::vector<std::string> args{"--no-create", "--first", std::to_string(first), "--count", std::to_string(count),
                                      "--text", "peer %n"};
        args.insert(args.end(), more.begin(), more.end());
        const auto run = hvxtest::RunPeerWriter(Segment(), args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    // Waits until the collector's count has not grown for a while.
    std::size_t SettledCount()
    {
        std::size_t last = CollectedCount();
        for (int quiet = 0; quiet < 10;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            const std::size_t now = CollectedCount();
            quiet = now == last ? quiet + 1 : 0;
            last = now;
        }
        return last;
    }
    // Runs --once and waits until the collector holds total lines.
    void Once(std::size_t total)
    {
        const auto once = ForwardOnce({"--logs", "main"});
        ASSERT_EQ(once.exitCode, 0) << once.err;
        EXPECT_TRUE(WaitFor([&] { return CollectedCount() >= total; }, std::chrono::seconds(15)))
            << CollectedCount() << " of " << total;
    }
    // Texts collected, each with how often; gap messages by their text.
    std::map<std::string, int> Texts(std::vector<std::string>* gaps = nullptr) const
    {
        std::map<std::string, int> texts;
        for (const Collected& c : CollectedLines()) {
            if (c.msgId == "gap") {
                if (gaps != nullptr) gaps->push_back(c.text);
            } else {
                ++texts[c.text];
            }
        }
        return texts;
    }
};

// Our writer starts the log (and its count), then only the peer writes: what is in the ring is
// sent once, and what was overwritten is said, as at least what the slots show.
TEST_F(ForwardPeerTest, EveryEntryInTheRingIsSentOnceAndOverwrittenOnesAreSaid)
{
    ASSERT_EQ(LogWrite({"station started"}).exitCode, 0);
    Peer(1, 700);
    Once(701);
    Peer(701, 600); // the ring laps, all 600 are still in it
    Once(1301);
    Peer(1301, 2500); // 1500 of them are overwritten
    Once(1301 + 1 + 1000);

    std::vector<std::string> gaps;
    const auto texts = Texts(&gaps);
    EXPECT_EQ(texts.size(), 1301u + 1000u);
    for (const auto& [text, times] : texts) EXPECT_EQ(times, 1) << text;
    EXPECT_EQ(texts.count("station started"), 1u);
    for (int n : {1, 700, 701, 1300, 2801, 3800}) EXPECT_EQ(texts.count("peer " + std::to_string(n)), 1u) << n;
    EXPECT_EQ(texts.count("peer 2800"), 0u);
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_EQ(gaps[0], "at least 500 entries of the main log \"" + MainName() + "\" were overwritten before they could be forwarded");
}

// Whatever the word at offset 24 holds between runs, every entry in the ring is sent once,
// and no more is said to be lost than was.
TEST_F(ForwardPeerTest, AnyValueAtOffset24HidesNothing)
{
    for (const std::uint32_t word : {0u, 0xFFFFFFFFu, 12345u}) {
        SCOPED_TRACE(word);
        StopCollector(); // a collector of its own for each case, writing into a fresh folder
        std::filesystem::remove_all(CollectDir());
        std::filesystem::create_directories(CollectDir());
        std::filesystem::remove_all(StateDir());
        StartCollector();
        ::shm_unlink(Segment().c_str());
        const auto poke = [&] {
            HVX::Logging::SharedMemoryLogger<HVX::Logging::MemoryLogger> log;
            ASSERT_TRUE(log.Open(MainName().c_str(), 1000, 256, HVX::Logging::SharedMemoryLogger<HVX::Logging::MemoryLogger>::Global));
            HVX::Logging::LogHeader::Atomic(static_cast<unsigned char*>(log.DataSegment().GetAddress()),
                                            HVX::Logging::LogHeader::Laps)
                .store(word);
        };
        const auto run = hvxtest::RunPeerWriter(Segment(), {"--count", "700", "--text", "peer %n"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        poke();
        Once(700);
        Peer(701, 600);
        poke();
        Once(1300);
        Peer(1301, 2500);
        poke();
        Once(1300 + 1000);
        std::vector<std::string> gaps;
        const auto texts = Texts(&gaps);
        for (const auto& [text, times] : texts) EXPECT_EQ(times, 1) << text;
        for (int n = 2801; n <= 3800; ++n) EXPECT_EQ(texts.count("peer " + std::to_string(n)), 1u) << n;
        EXPECT_EQ(texts.size(), 1300u + 1000u);
        for (const Collected& c : CollectedLines()) {
            if (c.msgId != "gap") continue;
            const auto lost = std::stoul(c.line.substr(c.line.find("lost=\"") + 6));
            EXPECT_LE(lost, 1500u) << c.line;
        }
    }
}

// The peer and our writer at once while the forwarder follows: each entry arrives once, in
// its writer's order, and nothing is said to be lost (the ring is large enough).
TEST_F(ForwardPeerTest, PeerAndOurWriterInterleavedArriveEachOnce)
{
    WriteFile(MainIni(), "[Logging]\nName=" + MainName() + "\nNumberOfRecords=20000\n");
    ASSERT_EQ(LogWrite({"station started"}).exitCode, 0);
    StartForwarder({"--logs", "main"});
    std::filesystem::create_directories(Work() / "ours");
    hvxtest::BackgroundProcess peer({PEER_WRITER_BINARY,
                                     {"--no-create", "--count", "3000", "--delay", "200", "--text", "peer %n", Segment()},
                                     {},
                                     "",
                                     ""},
                                    Work().string());
    hvxtest::BackgroundProcess ours({LOGWRITE_BINARY, {"--count", "3000", "--threads", "2"}, Environment(), "", Work().string()},
                                    (Work() / "ours").string());
    ASSERT_EQ(peer.Wait().exitCode, 0);
    ASSERT_EQ(ours.Wait().exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return CollectedCount() >= 1 + 3000 + 6000; }, std::chrono::seconds(60))) << CollectedCount();
    SettledCount();
    EXPECT_EQ(StopForwarder(), 0);
    std::vector<std::string> gaps;
    const auto texts = Texts(&gaps);
    EXPECT_TRUE(gaps.empty());
    EXPECT_EQ(texts.size(), 1u + 3000 + 6000);
    for (const auto& [text, times] : texts) EXPECT_EQ(times, 1) << text;
    int last = 0;
    bool ordered = true;
    for (const Collected& c : CollectedLines()) {
        if (c.text.rfind("peer ", 0) != 0) continue;
        const int n = std::stoi(c.text.substr(5));
        ordered = ordered && n == last + 1;
        last = n;
    }
    EXPECT_TRUE(ordered);
    EXPECT_EQ(last, 3000);
}

// Writers killed inside their entries, while the forwarder follows: a slot reserved and never
// written is skipped, one half written is sent as found, and no loss is claimed.
TEST_F(ForwardPeerTest, AWriterKilledInsideItsEntryIsNoClaimOfLoss)
{
    ASSERT_EQ(LogWrite({"station started"}).exitCode, 0);
    StartForwarder({"--logs", "main"});
    int first = 1;
    for (const char* half : {"reserved", "stamp", "head", "reserved"}) {
        Peer(first, 100);
        Peer(first + 100, 1, {"--half", half});
        first += 101;
    }
    Peer(first, 100);
    ASSERT_TRUE(WaitFor([&] { return CollectedCount() >= 1 + 500; }, std::chrono::seconds(30))) << CollectedCount();
    SettledCount();
    EXPECT_EQ(StopForwarder(), 0);
    std::vector<std::string> gaps;
    const auto texts = Texts(&gaps);
    EXPECT_TRUE(gaps.empty()) << gaps.front();
    for (int n = 1; n < first + 100; ++n) {
        if (n % 101 == 0) continue;
        EXPECT_EQ(texts.count("peer " + std::to_string(n)), 1u) << n;
    }
    // The two half-written slots arrive as they were found: a stamp and no text.
    EXPECT_EQ(texts.count(""), 1u);
    EXPECT_EQ(texts.at(""), 2);
}

// With its state folder on a full disk the forwarder cannot keep its position: it forwards no
// further than a kill may send again, and once there is room it goes on.
TEST_F(ForwardPeerTest, APositionThatCannotBeKeptHoldsTheForwarderBackToWhatAKillResends)
{
    WriteMainIni();
    WriteFile(MainIni(), "[Logging]\nName=" + MainName() + "\nNumberOfRecords=20000\n");
    ASSERT_EQ(LogWrite({"station started"}).exitCode, 0);
    Peer(1, 6000);
    std::filesystem::create_directories(StateDir());
    const auto report = hvxtest::WithSmallDisk(StateDir(), std::size_t{64} * 1024, [&] {
        StartForwarder({"--logs", "main"});
        WaitFor([&] { return CollectedCount() >= 1000; }, std::chrono::seconds(30));
        const std::size_t before = SettledCount();
        KillForwarder();
        std::filesystem::remove(StateDir() / "filler");
        StartForwarder({"--logs", "main"});
        WaitFor([&] { return CollectedCount() >= before + 6001; }, std::chrono::seconds(30));
        SettledCount();
        const int stopped = StopForwarder();
        return std::to_string(before) + " " + std::to_string(stopped);
    });
    if (!report) GTEST_SKIP() << "no mount namespace here";
    std::istringstream fields(*report);
    std::size_t before = 0;
    int stopped = -1;
    fields >> before >> stopped;
    EXPECT_EQ(stopped, 0);
    EXPECT_GE(before, 1000u);
    EXPECT_LE(before, 2048u);
    const auto texts = Texts();
    EXPECT_EQ(texts.size(), 6001u);
    std::size_t resent = 0;
    for (const auto& [text, times] : texts) resent += static_cast<std::size_t>(times - 1);
    EXPECT_EQ(resent, before); // nothing was kept, all of it went again, and no more
    const std::string said = ReadFile(ForwarderOutput());
    EXPECT_NE(said.find("forwarding goes on at most 2048 entries per log past the position kept"), std::string::npos)
        << said;
}

} // namespace

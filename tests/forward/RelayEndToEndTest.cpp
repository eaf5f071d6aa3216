/*
 * Sends entries from a writer through the forwarder and a relay to the collector, and kills the
 * relay twice on the way. The fixture adds a second rsyslogd to the base's collector, listening on
 * a port of its own and sending on to Port(). The test leaves the other processes alone during
 * each kill, then compares the distinct entry ids in the collector's files with the number
 * written.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ForwardWorld.h"

namespace {

using hvxtest::WaitFor;

// Stations -> site relay (its queue on disk) -> central collector, all on loopback: the relay
// killed outright twice while entries stream through loses nothing it acknowledged.
class RelayTest : public hvxtest::ForwardWorld {
protected:
    void TearDown() override
    {
        m_Relay.reset();
        ForwardWorld::TearDown();
    }
    std::string RelayTarget() const { return "127.0.0.1:" + std::to_string(m_RelayPort); }
    void StartRelay()
    {
        // The work folder is kept from one start to the next, so the queue on disk outlives a
        // kill; only the pid file is removed.
        std::filesystem::create_directories(Work() / "relay");
        std::filesystem::remove(Work() / "relay.pid");
        m_Relay = std::make_unique<hvxtest::BackgroundProcess>(
            hvxtest::ProcessSetup{"/usr/sbin/rsyslogd",
                                  {"-n", "-f", RELAY_CONF, "-i", (Work() / "relay.pid").string()},
                                  {{"HVX_RELP_ADDRESS", "127.0.0.1"},
                                   {"HVX_RELP_PORT", std::to_string(m_RelayPort)},
                                   {"HVX_COLLECT_WORKDIR", (Work() / "relay").string()},
                                   {"HVX_CENTRAL_HOST", "127.0.0.1"},
                                   {"HVX_CENTRAL_PORT", std::to_string(Port())}},
                                  "",
                                  Work().string()},
            hvxtest::BackgroundProcess::OutputFile{(Work() / "relay.out").string()});
        ASSERT_TRUE(WaitFor([&] { return hvxtest::Accepts(m_RelayPort) || !m_Relay->Running(); }, std::chrono::seconds(20)));
        ASSERT_TRUE(m_Relay->Running()) << ReadFile(Work() / "relay.out");
    }
    void KillRelay()
    {
        m_Relay->Signal(SIGKILL);
        m_Relay->Wait(std::chrono::seconds(10));
        m_Relay.reset();
    }

    // Chosen once per fixture object, so a restarted relay comes back where the forwarder's config
    // points.
    int m_RelayPort = hvxtest::FreePort();
    std::unique_ptr<hvxtest::BackgroundProcess> m_Relay;
};

TEST_F(RelayTest, NothingIsLostWhenTheRelayIsKilledMidStream)
{
    constexpr int PerThread = 10000;
    WriteFile(MainIni(), "[Logging]\nName=" + MainName() + "\nNumberOfRecords=60000\n");
    // Replaces the config from SetUp, whose target was the collector itself.
    WriteFile(ConfigFile(), "[Forward]\nTarget=" + RelayTarget() + "\nPollMilliseconds=20\nLogs=main\nHeartbeatSeconds=0\n");
    StartCollector();
    StartRelay();
    StartForwarder();
    hvxtest::BackgroundProcess writer({LOGWRITE_BINARY, {"--count", std::to_string(PerThread), "--threads", "3"}, Environment(), "", Work().string()},
                                      hvxtest::BackgroundProcess::OutputFile{(Work() / "writer.out").string()});
    const std::size_t total = std::size_t{3} * PerThread;
    // Kills at 7500 and 15000 of the 30000 entries, counted at the collector, so the relay has
    // passed entries on before each kill.
    for (const std::size_t part : {total / 4, total / 2}) {
        ASSERT_TRUE(WaitFor([&] { return CollectedCount() >= part; }, std::chrono::seconds(90)));
        KillRelay();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        StartRelay();
    }
    ASSERT_EQ(writer.Wait(std::chrono::seconds(60)), 0);
    std::set<std::string> ids;
    ASSERT_TRUE(WaitFor([&] {
        // Each poll reads the files afresh. The set folds an entry sent again into one, where a
        // plain count could reach the total with others still absent.
        ids.clear();
        for (const auto& c : CollectedLines()) ids.insert(c.id);
        return ids.size() >= total;
    },
                        std::chrono::seconds(90)))
        << ids.size() << " of " << total;
    EXPECT_EQ(StopForwarder(), 0);
    // The wait ended at total or more; this also rejects ids beyond those written.
    EXPECT_EQ(ids.size(), total);
    // Each arrives as the station sent it, in its log's file, its text unchanged.
    std::size_t unchanged = 0;
    for (const auto& c : CollectedLines()) {
        EXPECT_EQ(c.file, c.host + "/Tavrin.log");
        unchanged += c.text.starts_with("w=") && c.text.find('\n') == std::string::npos && c.type == "0" ? 1 : 0;
    }
    // Covers repeated entries too: a second copy must be as whole as the first.
    EXPECT_EQ(unchanged, CollectedLines().size());
}

} // namespace

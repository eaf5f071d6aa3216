// The viewer's follow and refresh on live logs: bounded while following for long, and reading
// entries of the tests' second writer of the layout (which keeps no count in the word at
// offset 24), alone, beside our writer, enciphered, and in logs with odd headers and slots.

#include "LogViewer/Model/LoggingTableViewController.h"

#include "ControllerFixture.h"
#include "Logging/MemoryLogger/LogHeader.h"
#include "Logging/SegmentHeaders/SourceCipherSettings.h"
#include "PeerWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>

using HVX::LogViewer::Model::LoggingTableViewController;
using Choice = LoggingTableViewController::LogChoice;

namespace {

class FollowTest : public hvxtest::ControllerFixture {
protected:
    void Peer(const std::string& segment, std::vector<std::string> args)
    {
        args.push_back("--no-create");
        const auto run = hvxtest::RunPeerWriter(segment, args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    void PeerMain(int first, int count, std::vector<std::string> more = {})
    {
        std::vector<std::string> args{"--first", std::to_string(first), "--count", std::to_string(count), "--text", "peer %n"};
        args.insert(args.end(), more.begin(), more.end());
        Peer(logs.MainSegment(), args);
    }
    // Our writer, count entries "ours <n>".
    void OursMain(int first, int count)
    {
        HVX::LogViewer::Model::MainLogger logger;
        logs.OpenMain(logger);
        for (int n = first; n < first + count; ++n)
            ASSERT_TRUE(logger.m_Logger.LogStr(hvxtest::TestLogs::Now(), 2, 0x1f, 0, ("ours " + std::to_string(n)).c_str()));
    }
    // How often each message is in the rows.
    static std::map<QString, int> Shown(const LoggingTableViewController& c)
    {
        std::map<QString, int> shown;
        for (int r = 0; r < c.rowCount(); ++r) ++shown[Cell(c, r, "logging")];
        return shown;
    }
    // The texts of the entries in the main log's ring now.
    std::vector<QString> InTheRing()
    {
        HVX::LogViewer::Model::MainLogger logger;
        logs.OpenMain(logger);
        std::vector<QString> texts;
        for (std::int32_t p = 0; p < static_cast<std::int32_t>(logger.m_Logger.GetRecordCount()); ++p) {
            const auto entry = logger.m_Logger.GetEntryDataByIndexFromOldest(p);
            if (entry.timeStamp != 0) texts.push_back(QString::fromStdString(entry.text));
        }
        return texts;
    }
    void PokeMainHeader(std::size_t offset, std::uint32_t value)
    {
        HVX::LogViewer::Model::MainLogger logger;
        logs.OpenMain(logger);
        auto* block = static_cast<unsigned char*>(logger.DataSegment().GetAddress());
        HVX::Logging::LogHeader::Atomic(block, offset).store(value);
    }
};

// Following for long on a busy log: at most the ring and one more are kept, the oldest rows
// go, and how many went is told.
TEST_F(FollowTest, KeepsAtMostTheRingAndOneMoreDroppingTheOldest)
{
    constexpr int N = static_cast<int>(hvxtest::TestLogs::kRecords);
    OursMain(0, 1);
    auto c = MakeController();
    c->SetFollowing(true);
    EXPECT_EQ(c->FollowRings(), 2);
    int written = 1;
    for (int round = 0; round < 8; ++round) {
        OursMain(written, 600);
        written += 600;
        c->FollowStep();
        SCOPED_TRACE(round);
        ASSERT_LE(c->rowCount(), 2 * N);
        EXPECT_EQ(Cell(*c, c->rowCount() - 1, "logging"), QString::fromStdString("ours " + std::to_string(written - 1)));
        EXPECT_EQ(c->FollowDroppedRows() + static_cast<std::uint64_t>(c->rowCount()), static_cast<std::uint64_t>(written));
    }
    EXPECT_GT(c->FollowDroppedRows(), 0u);
    // Nothing came twice and the rows are the newest, in order.
    const auto shown = Shown(*c);
    EXPECT_EQ(shown.size(), static_cast<std::size_t>(c->rowCount()));
    EXPECT_EQ(Cell(*c, 0, "logging"), QString::fromStdString("ours " + std::to_string(written - c->rowCount())));

    c->SetFollowRings(1);
    OursMain(written, 10);
    c->FollowStep();
    EXPECT_LE(c->rowCount(), N);
    c->SetFollowing(false);
    c->SetFollowing(true);
    EXPECT_EQ(c->FollowDroppedRows(), 0u); // counted again from each start
}

// Entries of a writer that keeps no count, alone and interleaved with ours: each entry in the
// ring is shown once by follow, and a refresh shows the ring.
TEST_F(FollowTest, PeerEntriesAreShownOnceAloneAndBesideOurs)
{
    OursMain(0, 1);
    auto c = MakeController();
    c->SetFollowing(true);
    PeerMain(1, 700);
    EXPECT_EQ(c->FollowStep(), 700);
    PeerMain(701, 600); // the ring laps; the newest row shown is still in it
    EXPECT_EQ(c->FollowStep(), 600);
    {
        // A peer and our writer at once.
        hvxtest::TempDir out;
        hvxtest::BackgroundProcess peer({PEER_WRITER_BINARY,
                                         {"--no-create", "--first", "1301", "--count", "300", "--delay", "300", "--text",
                                          "peer %n", logs.MainSegment()},
                                         {},
                                         "",
                                         ""},
                                        out.Str());
        for (int n = 0; n < 300; ++n) {
            OursMain(1000 + n, 1);
            if (n % 50 == 0) c->FollowStep();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        ASSERT_EQ(peer.Wait().exitCode, 0);
    }
    c->FollowStep();
    const auto shown = Shown(*c);
    for (const auto& [text, times] : shown) EXPECT_EQ(times, 1) << text.toStdString();
    for (int n = 1; n <= 1600; ++n) EXPECT_EQ(shown.count(QString::fromStdString("peer " + std::to_string(n))), 1u) << n;
    for (int n = 1000; n < 1300; ++n) EXPECT_EQ(shown.count(QString::fromStdString("ours " + std::to_string(n))), 1u) << n;

    c->SetFollowing(false);
    c->RefreshLogging();
    std::vector<QString> rows;
    for (int r = 0; r < c->rowCount(); ++r) rows.push_back(Cell(*c, r, "logging"));
    EXPECT_EQ(rows, InTheRing());
}

TEST_F(FollowTest, EncipheredPeerEntriesAreShownDeciphered)
{
    {
        HVX::LogViewer::Model::EncryptedLogger made; // the remote log as our writers make it
        logs.OpenRemote(made);
    }
    auto c = MakeController();
    c->SetLogChoice(Choice::Remote);
    c->SetFollowing(true);
    Peer(logs.RemoteSegment(), {"--count", "3", "--text", "secret %n", "--encrypt",
                                HVX::Logging::Sources::DefaultEncryptionKeyA, HVX::Logging::Sources::DefaultEncryptionKeyB});
    EXPECT_EQ(c->FollowStep(), 3);
    EXPECT_EQ(Cell(*c, 2, "logging"), QStringLiteral("secret 3"));
}

// Odd logs of such a writer: any index, equal, decreasing or zero stamps, half-written slots,
// any value in the word at offset 24. Following and refreshing show every entry in the ring,
// once, and nothing crashes.
TEST_F(FollowTest, OddPeerLogsAreShownWhole)
{
    struct Case {
        const char* name;
        std::uint32_t index;  // set before the peer writes (kept when 0xFFFFFFFE)
        std::uint32_t word24; // set after the first entries
        std::vector<std::string> stamps;
        std::vector<std::string> last; // options of a last, odd entry
    };
    const std::vector<Case> cases = {
        {"index past the ring", 0xFFFFFFF0u, 1, {}, {}},
        {"index in the middle", 617, 0, {}, {}},
        {"equal stamps", 0xFFFFFFFEu, 0xFFFFFFFFu, {"--stamp", "1600000000000000:0"}, {}},
        {"decreasing stamps", 0xFFFFFFFEu, 7, {"--stamp", "1600000000000000:-1"}, {}},
        {"zero stamps at the end", 0xFFFFFFFEu, 2, {}, {"--stamp", "0:0", "--count", "5"}},
        {"half written at the end", 0xFFFFFFFEu, 1, {}, {"--half", "head"}},
    };
    // A writer that ends inside its entry leaves its share in the lock word: waited out briefly.
    HVX::Logging::MemoryLogger::SetLockWaitBound(std::chrono::milliseconds(100));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        hvxtest::TestLogs own;
        auto run = hvxtest::RunPeerWriter(own.MainSegment(), {"--count", "1", "--text", "made"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        HVX::LogViewer::Model::LoggingTableViewController c(own);
        c.SetFollowing(true);
        {
            HVX::LogViewer::Model::MainLogger logger;
            own.OpenMain(logger);
            auto* block = static_cast<unsigned char*>(logger.DataSegment().GetAddress());
            if (k.index != 0xFFFFFFFEu) HVX::Logging::LogHeader::Atomic(block, HVX::Logging::LogHeader::CurrentIndex).store(k.index);
            for (int round = 0; round < 3; ++round) {
                std::vector<std::string> args{"--no-create", "--first", std::to_string(round * 700), "--count", "700",
                                              "--text", "peer %n"};
                args.insert(args.end(), k.stamps.begin(), k.stamps.end());
                run = hvxtest::RunPeerWriter(own.MainSegment(), args);
                ASSERT_EQ(run.exitCode, 0) << run.err;
                HVX::Logging::LogHeader::Atomic(block, HVX::Logging::LogHeader::Laps).store(k.word24);
                c.FollowStep();
            }
            if (!k.last.empty()) {
                std::vector<std::string> args{"--no-create", "--text", "odd"};
                args.insert(args.end(), k.last.begin(), k.last.end());
                run = hvxtest::RunPeerWriter(own.MainSegment(), args);
                ASSERT_EQ(run.exitCode, 0) << run.err;
            }
            c.FollowStep();
        }
        std::map<QString, int> shown;
        for (int r = 0; r < c.rowCount(); ++r) ++shown[Cell(c, r, "logging")];
        HVX::LogViewer::Model::MainLogger logger;
        own.OpenMain(logger);
        const auto count = static_cast<std::int32_t>(logger.m_Logger.GetRecordCount());
        int entries = 0;
        for (std::int32_t p = 0; p < count; ++p) {
            const auto entry = logger.m_Logger.GetEntryDataByIndexFromOldest(p);
            if (entry.timeStamp == 0) continue;
            ++entries;
            if (entry.text.empty()) continue;
            // A slot left half written shows the text an earlier entry left in it, as found.
            const bool half = p == count - 1 && !k.last.empty() && k.last[0] == "--half";
            if (half) EXPECT_GE(shown[QString::fromStdString(entry.text)], 1) << entry.text;
            else EXPECT_EQ(shown[QString::fromStdString(entry.text)], 1) << entry.text;
        }
        c.SetFollowing(false);
        c.RefreshLogging();
        EXPECT_EQ(c.rowCount(), entries);
    }
    HVX::Logging::MemoryLogger::SetLockWaitBound(HVX::Logging::MemoryLogger::DefaultLockWaitBound);
}

} // namespace

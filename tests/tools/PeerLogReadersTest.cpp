// spoolex and the snapshot schedule on logs the tests' second writer of the layout wrote, alone
// and beside our writer, with odd stamps, a rewritten index and any value in the word at 24.
// What is expected is worked out from the writes themselves (a model of the ring), not read
// back through our own reader.

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Logging/MemoryLogger/LogHeader.h"
#include "Logging/SegmentHeaders/EncryptedSourceOpening.h"
#include "Logging/SegmentHeaders/SourceCipherSettings.h"
#include "Logging/SharedMemoryLogger/SharedMemoryLogger.h"
#include "PeerWriter.h"
#include "ToolWorld.h"
#include "UnitReading.h"

namespace {

using HVX::Logging::MemoryLogger;
using HVX::Logging::SharedMemoryLogger;

constexpr std::int64_t May2020 = 1588842271007000; // 2020/05/07 09:04:31.007 UTC
constexpr std::uint32_t N = 1000;

// The ring as the writes left it: each slot's formatted line, the newest at index.
struct RingModel {
    std::vector<std::string> slots = std::vector<std::string>(N);
    std::uint32_t index = N - 1;
    void Write(const std::string& line)
    {
        index = index + 1 >= N ? 0 : index + 1;
        slots[index] = line;
    }
    std::string Text() const
    {
        std::string text;
        for (std::uint32_t k = 1; k <= N; ++k) text += slots[(index + k) % N];
        return text;
    }
};

// The formatted line of an entry stamped May2020 + micros (a whole number of milliseconds
// away, at most a second back), with type 7 and thread 0x1f.
std::string PeerLine(std::int64_t micros, const std::string& text, int type = 7, const char* thread = "000000000000001f")
{
    const std::int64_t ms = 7 + micros / 1000;
    char time[32];
    std::snprintf(time, sizeof time, "2020/05/07 09:04:%02lld.%03lld", 31LL + (ms < 0 ? -1 : 0),
                  static_cast<long long>((ms % 1000 + 1000) % 1000));
    char typeText[16];
    std::snprintf(typeText, sizeof typeText, "%010d", type);
    return std::string(time) + " " + typeText + " 0x" + thread + " " + text + "\n";
}

class PeerLogReadersTest : public hvxtest::ToolWorld {
protected:
    std::string Main() const { return "Global\\" + MainName(); }
    void Peer(const std::string& segment, std::vector<std::string> args)
    {
        const auto run = hvxtest::RunPeerWriter(segment, std::move(args));
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    // count peer entries "peer <first>".., stamps May2020 + step x k, into the model too.
    void PeerMain(RingModel& model, int first, int count, std::int64_t step)
    {
        Peer(Main(), {"--records", "1000", "--first", std::to_string(first), "--count", std::to_string(count), "--stamp",
                      std::to_string(May2020) + ":" + std::to_string(step), "--type", "7", "--thread", "0x1f", "--text",
                      "peer %n"});
        for (int k = 0; k < count; ++k) model.Write(PeerLine(step * k, "peer " + std::to_string(first + k)));
    }
    void Poke(const std::string& segment, std::size_t offset, std::uint32_t value)
    {
        SharedMemoryLogger<MemoryLogger> log;
        ASSERT_TRUE(log.Open(segment.substr(7).c_str(), N, 256, SharedMemoryLogger<MemoryLogger>::Global));
        HVX::Logging::LogHeader::Atomic(static_cast<unsigned char*>(log.DataSegment().GetAddress()), offset).store(value);
    }
};

// Our writer's line in the output stands where the model has "OURS".
std::string WithOurs(std::string text, const std::string& oursText)
{
    const auto end = text.find(" " + oursText + "\n");
    if (end == std::string::npos) return text;
    const auto start = text.rfind('\n', end) == std::string::npos ? 0 : text.rfind('\n', end) + 1;
    return text.replace(start, end + oursText.size() + 2 - start, "OURS\n");
}

TEST_F(PeerLogReadersTest, SpoolexPrintsAndDumpsEveryEntryOfTheRing)
{
    WriteMainIni();
    WriteRemoteIni();
    RingModel model;
    PeerMain(model, 1, 300, 0); // equal stamps
    ASSERT_EQ(LogWrite({"ours"}).exitCode, 0);
    model.Write("OURS\n");
    Poke(Main(), HVX::Logging::LogHeader::Laps, 0xFFFFFFFFu);
    PeerMain(model, 301, 900, -1000); // decreasing stamps; the ring laps
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        const auto print = Spoolex({});
        ASSERT_EQ(print.exitCode, 0) << print.err;
        EXPECT_EQ(print.err, "");
        EXPECT_EQ(WithOurs(print.out, "ours"), model.Text() + "\n");
        std::filesystem::create_directories(Work() / "dump");
        const auto dump = Spoolex({"-D=" + (Work() / "dump").string() + "/"});
        ASSERT_EQ(dump.exitCode, 0) << dump.err;
        EXPECT_EQ(WithOurs(ReadFile(Work() / "dump" / "Tavrin.log"), "ours"), model.Text());
    };
    check("after a lap");
    // An index rewritten past the ring: the next entry goes to slot 0.
    Poke(Main(), HVX::Logging::LogHeader::CurrentIndex, 0xFFFFFFF0u);
    model.index = N - 1;
    PeerMain(model, 1201, 1, 0);
    check("after an index past the ring");
}

TEST_F(PeerLogReadersTest, SpoolexDumpsEncipheredPeerEntriesAsUnitsOfTheSourceKey)
{
    WriteMainIni();
    WriteRemoteIni();
    ASSERT_EQ(LogWrite({"main"}).exitCode, 0);
    Peer("Global\\" + RemoteName(), {"--records", "1000", "--length", "256", "--count", "3", "--stamp",
                                     std::to_string(May2020) + ":0", "--type", "1", "--thread", "0x2a", "--text",
                                     "secret %n", "--encrypt", HVX::Logging::Sources::DefaultEncryptionKeyA,
                                     HVX::Logging::Sources::DefaultEncryptionKeyB});
    const auto dump = Spoolex({"-D=" + Work().string() + "/"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    const std::string file = ReadFile(Work() / "TavrinRemote.log");
    const auto cipher = HVX::Logging::Sources::MakeSourceCipher(HVX::Logging::Sources::MakeCipherSettings("", "", ""));
    const auto read = hvxtest::ReadUnitsWith(cipher, file);
    EXPECT_TRUE(read.report.Whole());
    const std::string text = read.Joined();
    std::string expected;
    for (int n = 1; n <= 3; ++n) expected += PeerLine(0, "secret " + std::to_string(n), 1, "000000000000002a");
    EXPECT_EQ(text, expected);
}

// The snapshot schedule lives in the header; a writer that takes no snapshots passes the
// scheduled slot, and our writer takes the snapshot when it comes to that slot, holding the
// peer's entries whole.
TEST_F(PeerLogReadersTest, SnapshotsHoldThePeerEntriesAndTheScheduleOutlivesAPeerPassingIt)
{
    const auto snapshots = Work() / "snapshots";
    std::filesystem::create_directories(snapshots);
    SharedMemoryLogger<MemoryLogger> ours;
    ASSERT_TRUE(ours.Open(MainName().c_str(), N, 256, SharedMemoryLogger<MemoryLogger>::Global));
    ours.m_Logger.SetLoggingToDisk(snapshots.c_str(), MainName().c_str()); // the first at slot 899
    const auto write = [&](int count) {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(ours.m_Logger.LogStr(std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()),
                                             0, 7, 0, "ours"));
        ours.m_Logger.WaitForAllSavingToDiskThreadsToFinishWriting();
    };
    write(1);
    RingModel model;
    PeerMain(model, 1, 500, 0);
    write(398);
    ASSERT_TRUE(hvxtest::Names(snapshots).empty());
    write(1); // slot 899
    ASSERT_EQ(hvxtest::Names(snapshots).size(), 1u);
    const std::string first = ReadFile(snapshots / hvxtest::Names(snapshots)[0]);
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 900);
    for (int n = 1; n <= 500; ++n) {
        const std::string line = PeerLine(0, "peer " + std::to_string(n));
        ASSERT_NE(first.find(line), std::string::npos) << n;
        EXPECT_EQ(first.find(line), first.rfind(line)) << n;
    }
    // Next at slot 799: the peer passes it, and our writer takes it when it comes round to it.
    PeerMain(model, 501, 900, 0);
    EXPECT_EQ(hvxtest::Names(snapshots).size(), 1u);
    write(999);
    EXPECT_EQ(hvxtest::Names(snapshots).size(), 1u);
    write(1); // slot 799
    EXPECT_EQ(hvxtest::Names(snapshots).size(), 2u);
}

} // namespace

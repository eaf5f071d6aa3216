// spoolex and the snapshots on logs that the tests' second writer of the layout writes beside
// ours, as the product's own processes do in the field: its entries (equal and decreasing
// stamps, enciphered texts) are printed, dumped and put on disk in ring order, each once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Logging/SegmentHeaders/EncryptedSourceOpening.h"
#include "Logging/SegmentHeaders/SourceCipherSettings.h"
#include "Logging/SharedMemoryLogger/SharedMemoryLogger.h"
#include "PeerWriter.h"
#include "ToolWorld.h"
#include "UnitReading.h"

using namespace hvxtest;
using HVX::Logging::MemoryLogger;
using HVX::Logging::SharedMemoryLogger;

namespace {

constexpr std::int64_t May2020 = 1588842271007000;
constexpr std::size_t TextColumn = 54; // after date, time, type and thread at indent 0

// The texts of formatted lines.
std::vector<std::string> Texts(const std::string& lines)
{
    std::vector<std::string> texts;
    std::size_t at = 0;
    while (at < lines.size()) {
        const std::size_t end = lines.find('\n', at);
        const std::string line = lines.substr(at, end - at);
        if (line.size() > TextColumn) texts.push_back(line.substr(TextColumn));
        at = end == std::string::npos ? lines.size() : end + 1;
    }
    return texts;
}

std::vector<std::string> Numbered(const std::string& stem, int first, int last)
{
    std::vector<std::string> texts;
    for (int n = first; n <= last; ++n) texts.push_back(stem + std::to_string(n));
    return texts;
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

class PeerWrittenLogs : public ToolWorld {
protected:
    void SetUp() override
    {
        ToolWorld::SetUp();
        WriteMainIni();
        WriteRemoteIni();
    }
    void Peer(const std::string& segment, std::vector<std::string> args) const
    {
        const ProcessResult r = RunPeerWriter(segment, std::move(args));
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
};

} // namespace

// Our writer's entries and the peer's, in turns, with the peer's stamps equal or running
// backwards: spoolex prints and dumps them all in the order of the ring, and the remote log's
// enciphered entries of both writers decipher from the dump.
TEST_F(PeerWrittenLogs, SpoolexPrintsAndDumpsThemInRingOrder)
{
    const std::string main = "Global\\" + MainName();
    const std::string remote = "Global\\" + RemoteName();
    ASSERT_EQ(LogWrite({"ours 1"}).exitCode, 0);
    Peer(main, {"--count", "3", "--text", "peer %n", "--stamp", std::to_string(May2020) + ":0"});
    ASSERT_EQ(LogWrite({"ours 2"}).exitCode, 0);
    Peer(main, {"--count", "2", "--first", "4", "--text", "peer %n", "--stamp", std::to_string(May2020) + ":-1000"});
    const std::vector<std::string> mainTexts{"ours 1", "peer 1", "peer 2", "peer 3", "ours 2", "peer 4", "peer 5"};

    const auto settings = HVX::Logging::Sources::MakeCipherSettings("", "", "");
    ASSERT_EQ(LogWrite({"--source", "remote", "ours r"}).exitCode, 0);
    Peer(remote, {"--count", "2", "--text", "peer r%n", "--encrypt", HVX::Logging::Sources::DefaultEncryptionKeyA,
                  HVX::Logging::Sources::DefaultEncryptionKeyB});

    const ProcessResult printed = Spoolex({});
    EXPECT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_EQ(Texts(printed.out), mainTexts);

    const ProcessResult dumped = Spoolex({"-D"});
    EXPECT_EQ(dumped.exitCode, 0) << dumped.err;
    EXPECT_EQ(Texts(ReadFile(Work() / "Tavrin.log")), mainTexts);
    const std::string units = ReadFile(Work() / "TavrinRemote.log");
    const auto read = hvxtest::ReadUnitsWith(HVX::Logging::Sources::MakeSourceCipher(settings), units);
    EXPECT_TRUE(read.report.Whole());
    const std::string deciphered = read.Joined();
    EXPECT_EQ(Texts(deciphered), (std::vector<std::string>{"ours r", "peer r1", "peer r2"}));
}

// The peer takes no snapshots; ours does, whenever it stores the entry at the scheduled slot.
// Written in turns, each snapshot file holds exactly the entries of both writers since the one
// before, in ring order.
TEST_F(PeerWrittenLogs, SnapshotsHoldThePeersEntriesBetweenOurs)
{
    const auto folder = Work() / "snapshots";
    std::filesystem::create_directories(folder);
    SharedMemoryLogger<MemoryLogger> ours;
    ASSERT_TRUE(ours.Open(MainName().c_str(), 1000, 256, SharedMemoryLogger<MemoryLogger>::Global));
    ours.m_Logger.SetLoggingToDisk(folder.c_str(), "p"); // the first snapshot at slot 899
    int next = 1;
    const auto write = [&](int count) {
        for (int i = 0; i < count; ++i, ++next) {
            const auto stamp = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
            ASSERT_TRUE(ours.m_Logger.LogStr(stamp, 5, 1, 0, ("ours " + std::to_string(next)).c_str()));
        }
    };
    const std::string segment = "Global\\" + MainName();
    int peerNext = 1;
    const auto peer = [&](int count) {
        Peer(segment, {"--count", std::to_string(count), "--first", std::to_string(peerNext), "--text", "peer %n",
                       "--type", "5"});
        peerNext += count;
    };
    // Slots 0..899, then (the next snapshot 100 behind) 900 entries more, ours at the end.
    write(300), peer(300), write(300);
    peer(300), write(300), peer(200), write(100);
    ours.m_Logger.WaitForAllSavingToDiskThreadsToFinishWriting();

    std::vector<std::vector<std::string>> files;
    for (const auto& name : Names(folder)) files.push_back(Texts(ReadFile(folder / name)));
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.front() < b.front(); });
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], Joined({Numbered("ours ", 1, 300), Numbered("peer ", 1, 300), Numbered("ours ", 301, 600)}));
    EXPECT_EQ(files[1], Joined({Numbered("peer ", 301, 600), Numbered("ours ", 601, 900), Numbered("peer ", 601, 800),
                                Numbered("ours ", 901, 1000)}));
}

// The second writer against our log store: what it writes reads back through our loggers as
// the layout says, on logs it made and on logs ours made, and it leaves the lock word and the
// word at offset 24 as the protocol leaves them.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"
#include "Logging/MemoryLogger/HvxLogEncryptionHeader.h"
#include "Logging/MemoryLogger/LogHeader.h"
#include "Logging/SharedMemoryLogger/SharedMemoryLogger.h"
#include "PeerWriter.h"
#include "TestSegments.h"

namespace {

using HVX::Logging::EncryptedMemoryLogger;
using HVX::Logging::MemoryLogger;
using HVX::Logging::SharedMemoryLogger;

// Microseconds since the Unix epoch, a moment on 7 May 2020. The value is far beyond 32 bits, so a
// writer that narrowed the stamp would be caught.
constexpr std::int64_t May2020 = 1588842271007000;

// The key half is an array of 8 characters with no terminator, so the string is built from its
// range and not as a C string.
std::string KeyHalf(const std::array<char, 8>& half)
{
    return std::string(half.begin(), half.end());
}

// Each test gets a log name of its own, handed to the remover before any segment is made, so a
// test that stops at a failed assertion has already registered it.
class PeerWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Name = hvxtest::UniqueLogName("peer");
        m_Remover.AddLog(m_Name);
    }
    // The peer is given the full segment name, while our Open takes the bare name and the Global
    // type.
    std::string Segment() const { return "Global\\" + m_Name; }
    static std::uint32_t Word(const SharedMemoryLogger<MemoryLogger>& log, std::size_t offset)
    {
        return HVX::Logging::LogHeader::Read(static_cast<const unsigned char*>(log.DataSegment().GetAddress()), offset);
    }
    // Other processes change this word too, so it is read atomically and not as a plain integer.
    static std::uint32_t Lock(SharedMemoryLogger<MemoryLogger>& log)
    {
        return std::atomic_ref<std::uint32_t>(*static_cast<std::uint32_t*>(log.LockSegment().GetAddress())).load();
    }

    std::string m_Name;
    hvxtest::SegmentRemover m_Remover;
};

TEST_F(PeerWriter, ItsEntriesReadBackAsWritten)
{
    // In the text "%n" becomes the entry's number from 1 and "%%" a single percent sign, so the
    // first entry reads "p 1 100%". The stamp option is start and step: May2020, then 5 less for
    // each further entry.
    const auto run = hvxtest::RunPeerWriter(Segment(), {"--records", "1000", "--length", "64", "--count", "3", "--text",
                                                        "p %n 100%%", "--type", "7", "--thread", "0x1f", "--indent",
                                                        "2", "--stamp", std::to_string(May2020) + ":-5", "--print"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "slot 0\nslot 1\nslot 2\n");

    SharedMemoryLogger<MemoryLogger> log;
    // Asks for 2000 records of 128 on purpose. The log already exists, so its own 1000 by 64 must
    // win, as the checks below show.
    ASSERT_TRUE(log.Open(m_Name.c_str(), 2000, 128, SharedMemoryLogger<MemoryLogger>::Global));
    EXPECT_FALSE(log.DataSegment().SegmentCreatedByThisObject());
    EXPECT_EQ(log.m_Logger.GetRecordCount(), 1000u);
    EXPECT_EQ(log.m_Logger.GetRecordLength(), 64u);
    for (int k = 0; k < 3; ++k) {
        // The index from the oldest runs over the whole ring, empty slots included. With 3 entries
        // in 1000 slots the written ones are the newest: 997, 998 and 999.
        const MemoryLogger::EntryData e = log.m_Logger.GetEntryDataByIndexFromOldest(997 + k);
        EXPECT_EQ(e.text, "p " + std::to_string(k + 1) + " 100%");
        EXPECT_EQ(e.timeStamp, May2020 - 5LL * k);
        EXPECT_EQ(e.typeNumber, 7u);
        EXPECT_EQ(e.writerThreadId, 0x1fu);
        EXPECT_EQ(e.indentLevel, 2u);
        EXPECT_EQ(log.m_Logger.GetSlotByIndex(static_cast<std::uint32_t>(k))->unused, 0u);
    }
    EXPECT_EQ(log.m_Logger.GetCurrentIndex(), 2u);
    // The peer made this log, so it has set the word at 24 itself; in a log of ours it has to
    // leave the word as found.
    EXPECT_EQ(Word(log, 24), 1u);
    EXPECT_EQ(Word(log, 20), MemoryLogger::SnapshotsOff);
    EXPECT_EQ(Lock(log), 0u);
}

TEST_F(PeerWriter, WritesIntoOurLogBesideOurWriterAndLeavesTheWordAt24Alone)
{
    SharedMemoryLogger<MemoryLogger> log;
    ASSERT_TRUE(log.Open(m_Name.c_str(), 1000, 32, SharedMemoryLogger<MemoryLogger>::Global));
    ASSERT_TRUE(log.m_Logger.LogStr(HVX::Logging::TimePoint(std::chrono::microseconds(May2020)), 1, 2, 0, "ours"));
    // Taken after our own entry and before the peer runs, so a later difference can only come from
    // the peer.
    const std::uint32_t word24 = Word(log, 24);
    // A text longer than the area is cut to L - 1 characters.
    const auto run = hvxtest::RunPeerWriter(Segment(), {"--no-create", "--count", "2", "--text", std::string(40, 'x')});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Three entries in 1000 slots: ours is the oldest at 997, the peer's two follow. Its 40
    // characters are cut to 31 for an area of 32.
    EXPECT_EQ(log.m_Logger.GetEntryDataByIndexFromOldest(997).text, "ours");
    EXPECT_EQ(log.m_Logger.GetEntryDataByIndexFromOldest(998).text, std::string(31, 'x'));
    EXPECT_EQ(log.m_Logger.GetEntryDataByIndexFromOldest(999).text, std::string(31, 'x'));
    EXPECT_EQ(Word(log, 24), word24);
    EXPECT_EQ(Lock(log), 0u);
}

TEST_F(PeerWriter, EnciphersAsTheEncryptedLoggerReads)
{
    const std::string keyA = KeyHalf(HVX::Logging::EncryptionKeyA), keyB = KeyHalf(HVX::Logging::EncryptionKeyB);
    struct Case {
        std::string text;
        std::string read;
        std::uint16_t stored;
    };
    // The stored size is the text's length taken up to the next multiple of 8, with at least one
    // byte to spare: 10 gives 16, 0 gives 8, 247 gives 248. In an area of 256 the longest text
    // kept is therefore 247 characters.
    const std::vector<Case> cases = {
        {"ten chars!", "ten chars!", 16},
        {"", "", 8},
        {std::string(300, 'y'), std::string(247, 'y'), 248},
    };
    // Each case is a run of its own on the same log. The first run makes it and the later ones add
    // to it, so case i lands in slot i.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto run = hvxtest::RunPeerWriter(Segment(), {"--length", "256", "--text", cases[i].text, "--encrypt", keyA, keyB});
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    SharedMemoryLogger<EncryptedMemoryLogger> log;
    ASSERT_TRUE(log.Open(m_Name.c_str(), 1000, 256, SharedMemoryLogger<EncryptedMemoryLogger>::Global));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const MemoryLogger::recordHeader* slot = log.m_Logger.GetSlotByIndex(static_cast<std::uint32_t>(i));
        std::uint16_t stored;
        // This offset 24 counts from the start of the slot, not of the segment. The copy avoids
        // reading the two bytes through a pointer of another type.
        std::memcpy(&stored, reinterpret_cast<const unsigned char*>(slot) + 24, 2);
        EXPECT_EQ(stored, cases[i].stored) << i;
        EXPECT_EQ(log.m_Logger.DecipherText(slot), cases[i].read) << i;
    }
}

TEST_F(PeerWriter, EndsInsideItsLastEntryAsAKilledWriterWould)
{
    // The first entry is complete; the second stops once its stamp is written. With no step given
    // the stamps rise by 1, hence 1001 below and an empty text.
    const auto run = hvxtest::RunPeerWriter(Segment(), {"--count", "2", "--stamp", "1000", "--half", "stamp", "--text", "t"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    SharedMemoryLogger<MemoryLogger> log;
    ASSERT_TRUE(log.Open(m_Name.c_str(), 1000, 256, SharedMemoryLogger<MemoryLogger>::Global));
    EXPECT_EQ(log.m_Logger.GetEntryDataByIndexFromOldest(998).text, "t");
    const MemoryLogger::EntryData half = log.m_Logger.GetEntryDataByIndexFromOldest(999);
    EXPECT_EQ(half.timeStamp, 1001);
    EXPECT_EQ(half.text, "");
    EXPECT_EQ(Lock(log), 1u); // its share is left in the word
}

TEST_F(PeerWriter, SaysWhyItCannotWrite)
{
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string said;
    };
    // Exit code 3 stands for a log that cannot be opened, 2 for bad arguments. The "--no-create"
    // case needs the log to be absent, so these runs come before the test opens one.
    const std::vector<Case> cases = {
        {{"--no-create"}, 3, "No such file or directory"},
        {{"--bogus"}, 2, "unknown option --bogus"},
        {{"--count", "x"}, 2, "--count"},
        {{"--encrypt", "short", "halves!!"}, 2, "8 characters"},
        {{"--half", "most"}, 2, "--half"},
    };
    for (const Case& c : cases) {
        const auto run = hvxtest::RunPeerWriter(Segment(), c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args[0];
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
    // A reader inside the lock word keeps it out; it gives up after its bound.
    SharedMemoryLogger<MemoryLogger> log;
    ASSERT_TRUE(log.Open(m_Name.c_str(), 1000, 64, SharedMemoryLogger<MemoryLogger>::Global));
    // A writer's share is 1, as the half-written entry showed; 0x10000 is a reader's. The peer has
    // to give up with exit code 4 and print the word it found.
    std::atomic_ref<std::uint32_t>(*static_cast<std::uint32_t*>(log.LockSegment().GetAddress())).store(0x10000);
    const auto run = hvxtest::RunPeerWriter(Segment(), {"--lock-wait", "100"});
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_NE(run.err.find("0x00010000"), std::string::npos) << run.err;
    // The newest slot still has stamp 0, so the peer wrote nothing without the lock.
    EXPECT_EQ(log.m_Logger.GetEntryDataByIndexFromOldest(999).timeStamp, 0);
}

} // namespace

/*
 * Checks how log entries lie in memory: a 32-byte header followed by fixed-size slots, each 24
 * bytes of entry fields plus a text area. Most tests write through the logger of a LocalLog and
 * then compare raw bytes of the block, or read the entry back by its index from the oldest.
 * Reading back works by position, so in a log of 1000 slots the newest entry is at index 999, even
 * when the other slots are still empty. The remaining tests cover loggers without memory, copies,
 * a derived logger that rewrites entries, and contract breaches that end the process.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "LocalLog.h"

using namespace logstore;

TEST(LogGeometry, RequiredSizeClampsCountAndLength)
{
    // The size is count * (length + 24) + 32 after clamping. Count 5 is raised to 1000 and length
    // 0 to 1, giving 1000 * 25 + 32 = 25032; count 2000000 is lowered to 1000000, giving 1000000 *
    // 34 + 32 = 34000032.
    struct Case {
        std::uint64_t count, length, size;
    } cases[] = {
        {10000, 256, 2800032},
        {5, 0, 25032},
        {1000, 1, 25032},
        {2000000, 10, 34000032},
        {999, 256, 280032},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MemoryLogger::GetSizeOfMemoryRequired(c.count, c.length), c.size) << c.count << "x" << c.length;
    EXPECT_EQ(MemoryLogger::GetSizeOfEntry(256), 280u);
}

TEST(LogGeometry, InitWritesHeaderBytes)
{
    LocalLog log(5, 0);
    EXPECT_EQ(log.Word(0), 2u);
    EXPECT_EQ(log.Word(4), 1u);    // length 0 becomes 1
    EXPECT_EQ(log.Word(8), 1000u); // count clamped
    EXPECT_EQ(log.Word(12), 32u);
    EXPECT_EQ(log.Word(16), 999u); // first entry goes to slot 0
    EXPECT_EQ(log.Word(20), 0xFFFFFFFFu);
    EXPECT_EQ(log.Word(24), 1u);
    EXPECT_EQ(log.Block()[28], 0);
    EXPECT_EQ(log.logger.GetRecordCount(), 1000u);
    EXPECT_EQ(log.logger.GetRecordLength(), 1u);
    // Turning encryption on is recorded in the block itself, at byte 28 of the header, and not
    // just in the logger object.
    log.logger.EnableEncryption();
    EXPECT_EQ(log.Block()[28], 1);
}

TEST(LogWrite, SlotBytesAreLaidOutPacked)
{
    LocalLog log(1000, 16);
    // Slot 1 starts after the header and one whole slot of 16 + 24 bytes, at offset 72.
    unsigned char* slot1 = log.Block() + (32 + 1 * (16 + 24));
    slot1[22] = 0xAB; // bytes 22 and 23 belong to nobody: a writer leaves them alone
    slot1[23] = 0xCD;
    // Takes slot 0, so that the entry under test lands in slot 1.
    ASSERT_TRUE(log.logger.LogStr(At(1), 0, 0, 0, "first"));
    ASSERT_TRUE(log.logger.LogStr(At(0x0102030405060708), 0x11223344, 0x8877665544332211, 0x0A0B, "hi"));

    // Numbers are stored low byte first. The 8-byte thread id follows the 4-byte type directly, at
    // an offset that is not a multiple of 8, so padding added to the entry would break this
    // comparison.
    const unsigned char expected[24] = {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, // time stamp
                                        0x44, 0x33, 0x22, 0x11,                         // type
                                        0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, // thread id at 12
                                        0x0B, 0x0A,                                     // indent
                                        0xAB, 0xCD};
    EXPECT_EQ(std::memcmp(slot1, expected, 24), 0);
    // Both strings are built with an explicit length of 16, so the zero bytes after the text are
    // compared too.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(slot1 + 24), 16), std::string("hi\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16));
    EXPECT_EQ(log.Word(16), 1u);
}

TEST(LogWrite, RingWrapsToSlotZero)
{
    LocalLog log(1000, 8);
    // One entry more than there are slots: entry 1000 goes to slot 0 and overwrites entry 0.
    for (int i = 0; i < 1001; ++i) log.Log(std::to_string(i).c_str(), 1, May2020 + i);
    EXPECT_EQ(log.Word(16), 0u);
    EXPECT_STREQ(reinterpret_cast<char*>(log.Block() + 32 + 24), "1000");
    // Oldest first: the entry after the newest is 1, the newest is 1000.
    EXPECT_EQ(log.logger.GetEntryDataByIndexFromOldest(0).text, "1");
    EXPECT_EQ(log.logger.GetEntryDataByIndexFromOldest(999).text, "1000");
}

// A text keeps at most length - 1 bytes, because the area must also hold the terminating zero:
// "abcd" in a 4-byte area is stored as "abc".
TEST(LogWrite, TextsLongerThanTheAreaAreCut)
{
    const std::string t255(255, 'a'), t300(300, 'b');
    struct Case {
        std::uint32_t length;
        std::string text, stored;
    } cases[] = {
        {256, t255, t255},
        {256, t300, t300.substr(0, 255)},
        {256, "", ""},
        {0, "x", ""}, // a 1-byte area holds only the empty text
        {4, "abcd", "abc"},
    };
    for (const auto& c : cases) {
        LocalLog log(1000, c.length);
        ASSERT_TRUE(log.Log(c.text.c_str()));
        const auto entry = log.logger.GetEntryDataByIndexFromOldest(999);
        EXPECT_EQ(entry.text, c.stored) << "L=" << c.length;
        const unsigned char* area = log.Block() + 32 + 24;
        // Asks the logger and not the case, since a requested length of 0 becomes 1.
        const std::uint32_t l = log.logger.GetRecordLength();
        // Everything behind the stored text must be zero up to the end of the area, the terminator
        // included.
        for (std::size_t i = c.stored.size(); i < l; ++i) EXPECT_EQ(area[i], 0) << i;
    }
}

// With a null lock word there is nothing to wait on, yet a read lock still reports itself as held,
// so callers need no special case.
TEST(LogWrite, WorksWithoutLockWord)
{
    LocalLog log(1000, 32, /*withLock=*/false);
    EXPECT_TRUE(log.Log("unlocked"));
    EXPECT_TRUE(log.logger.ClearLogging());
    EXPECT_TRUE(log.logger.GetAReadLock().IsHeld());
}

// A clear empties the slots but does not rewind the ring: after five entries the current index
// stays 4, and the next entry goes to slot 5, at 32 + 5 * 56.
TEST(LogWrite, ClearEmptiesSlotsAndKeepsIndices)
{
    LocalLog log(1000, 32);
    for (int i = 0; i < 5; ++i) log.Log("x");
    const std::uint32_t current = log.Word(16);
    ASSERT_TRUE(log.logger.ClearLogging());
    for (std::uint32_t p = 0; p < 1000; ++p) ASSERT_FALSE(log.logger.EntryHasData(p));
    EXPECT_EQ(log.Word(16), current);
    EXPECT_EQ(log.Lock(), 0u);
    log.Log("after");
    EXPECT_STREQ(reinterpret_cast<char*>(log.Block() + (32 + 5 * 56 + 24)), "after");
}

// A logger never given memory answers with false, zero or null instead of failing hard. The calls
// that do end the process are in the death test below.
TEST(LogWrite, DetachedLoggerRefusesEverything)
{
    MemoryLogger logger;
    EXPECT_FALSE(logger.LogStr(At(1), 1, 1, 0, "x"));
    EXPECT_FALSE(logger.ClearLogging());
    EXPECT_EQ(logger.GetRecordCount(), 0u);
    EXPECT_EQ(logger.GetEntryPtrByIndexFromOldest(0), nullptr);
    EXPECT_EQ(logger.GetEntryDataByIndexFromOldest(0).timeStamp, 0);
    EXPECT_FALSE(logger.EntryHasData(0));
    EXPECT_FALSE(logger.WriteCurrentLogDataToFile("/nonexistent/never"));
}

TEST(LogWrite, CopiesWriteIntoTheSameLog)
{
    // The copy refers to the same block as the logger it came from, so what it writes can be read
    // through the original.
    LocalLog log(1000, 32);
    MemoryLogger copy(log.logger);
    // What a caller that moves gets (a copy: the logger has no move of its own).
    MemoryLogger moved(std::move(copy)); // NOLINT(performance-move-const-arg)
    EXPECT_TRUE(moved.LogStr(At(May2020), 1, 1, 0, "from a copy"));
    EXPECT_EQ(log.logger.GetEntryDataByIndexFromOldest(999).text, "from a copy");
}

namespace {

// Stands for a logger that reworks entries before they are stored (as the enciphering one does).
class ShoutingLogger : public MemoryLogger {
public:
    // Works in place on the entry, whose text starts 24 bytes in. The loop stops at the terminator
    // or at the end of the text area, whichever comes first. The changed indent level shows that
    // edits to the entry's fields are stored as well as those to the text.
    void PrepareEntryForSubmittal(recordHeader* entry) override
    {
        char* text = reinterpret_cast<char*>(entry) + 24;
        for (std::uint32_t i = 0; i < GetRecordLength() && text[i] != 0; ++i)
            if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
        entry->indentLevel = 9;
    }

protected:
    bool HasPlainEntries() const override { return false; }
};

} // namespace

TEST(LogWrite, DerivedLoggersPrepareEntriesBeforeTheyAreStored)
{
    LocalLog log(1000, 5000); // larger than any stack buffer
    ShoutingLogger shouting;
    // Attaches to the block that LocalLog has already initialized, with the same lock word, so the
    // plain logger can read back exactly what this one stored.
    ASSERT_TRUE(shouting.UseInitializedMemory(log.Block(), log.size, &log.lockWord));
    ASSERT_TRUE(shouting.LogStr(At(May2020), 1, 1, 0, "quiet words"));
    const auto entry = log.logger.GetEntryDataByIndexFromOldest(999);
    EXPECT_EQ(entry.text, "QUIET WORDS");
    EXPECT_EQ(entry.indentLevel, 9);
}

// Each statement runs in a child process that must die with a message matching the pattern, which
// pins the failed condition and, in the first case, also the function and source path.
TEST(LogContractDeathTest, ContractBreachesAreFatalAndNamed)
{
    MemoryLogger detached;
    EXPECT_DEATH(detached.GetRecordIndexToWrite(), "nullptr != header.*GetRecordIndexToWrite.*Logging/MemoryLogger/MemoryLogger");
    EXPECT_DEATH(detached.GetAReadLock(), "nullptr != m_Mem.m_Address");
    EXPECT_DEATH(detached.InitMemory(1000, 8), "\\(false\\)");
    // 64 bytes, where 1000 entries of length 8 need 1000 * 32 + 32 = 32032.
    std::vector<std::uint64_t> small(8);
    EXPECT_DEATH(static_cast<void>(detached.UseUninitializedNewMemory(small.data(), 64, 1000, 8, nullptr)),
                 "GetSizeOfMemoryRequired\\(recordCount, recordLength\\) <= memorySize");
}

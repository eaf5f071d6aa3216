// Blocks under a log's name come from any process: a header that does not describe a log
// inside the block leaves the logger detached, and no index found there reaches memory
// outside the ring.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <sstream>

#include "LocalLog.h"

using namespace logstore;

namespace {

// Overwrites one 32-bit header word in the machine's byte order, behind the back of the logger
// attached to the block. The offset is in bytes and is not checked.
void Put(LocalLog& log, std::size_t offset, std::uint32_t v)
{
    std::memcpy(log.Block() + offset, &v, 4);
}

} // namespace

TEST(HeaderValidation, UnsoundHeadersLeaveTheLoggerDetached)
{
    // Each case breaks one thing in a sound log of 1000 slots. A slot is a 24-byte head plus 64
    // bytes of text, so the ring needs 32 + 1000 * 88 = 88032 bytes; a count of 1001 would need
    // 88120 and no longer fits.
    struct Case {
        const char* what;
        std::function<void(LocalLog&)> spoil;
        std::uint64_t sizeGiven; // 0: the block's real size
    } cases[] = {
        {"all zero (creator not done yet)", [](LocalLog& l) { std::memset(l.Block(), 0, 32); }, 0},
        {"wrong version", [](LocalLog& l) { Put(l, 0, 1); }, 0},
        {"record length 0", [](LocalLog& l) { Put(l, 4, 0); }, 0},
        {"record count below 1000", [](LocalLog& l) { Put(l, 8, 999); }, 0},
        {"record count above 1000000", [](LocalLog& l) { Put(l, 8, 1000001); }, 0},
        {"count too large for the block", [](LocalLog& l) { Put(l, 8, 1001); }, 0},
        {"length too large for the block", [](LocalLog& l) { Put(l, 4, 65); }, 0},
        {"slot-0 offset not 32", [](LocalLog& l) { Put(l, 12, 36); }, 0},
        {"current index at N", [](LocalLog& l) { Put(l, 16, 1000); }, 0},
        {"next-to-disk past N", [](LocalLog& l) { Put(l, 20, 5000); }, 0},
        {"block shorter than its ring", [](LocalLog&) {}, 32 + 999 * 88},
        {"block shorter than a header", [](LocalLog&) {}, 31},
    };
    for (const auto& c : cases) {
        // A new block for each case keeps the damage from adding up. The source's own logger
        // attached before the damage, so a second logger has to do the attaching under test.
        LocalLog source(1000, 64);
        c.spoil(source);
        MemoryLogger logger;
        EXPECT_FALSE(logger.UseInitializedMemory(source.Block(), c.sizeGiven ? c.sizeGiven : source.size,
                                                 &source.lockWord))
            << c.what;
        EXPECT_FALSE(logger.IsAttached()) << c.what;
        // After a refusal the logger must behave as if it had never been given the block: writing
        // and clearing report failure, and a dump is empty.
        EXPECT_FALSE(logger.LogStr(At(May2020), 1, 1, 0, "x")) << c.what;
        EXPECT_FALSE(logger.ClearLogging()) << c.what;
        std::ostringstream out;
        logger.OutputLoggingToStream(out);
        EXPECT_EQ(out.str(), "") << c.what;
    }
}

TEST(HeaderValidation, SoundHeaderIsTakenAsFound)
{
    LocalLog source(3000, 100);
    // This value lies outside the ring too, yet it is accepted in this word, unlike the 5000
    // refused above.
    Put(source, 20, 0xFFFFFFFF);
    MemoryLogger logger;
    // Only the block's size is passed in, so the count and length checked next must come from the
    // header.
    ASSERT_TRUE(logger.UseInitializedMemory(source.Block(), source.size, &source.lockWord));
    EXPECT_EQ(logger.GetRecordCount(), 3000u);
    EXPECT_EQ(logger.GetRecordLength(), 100u);
}

TEST(HeaderValidation, RandomBlocksNeverAttachOrCrash)
{
    std::mt19937 random(7);
    // 16384 bytes are too few for 1000 slots with their 24-byte heads, so no random header can
    // describe a log that fits. The fixed seed makes each run try the same blocks.
    std::vector<std::uint32_t> block(4096);
    for (int round = 0; round < 200; ++round) {
        for (auto& w : block) w = static_cast<std::uint32_t>(random());
        MemoryLogger logger;
        EXPECT_FALSE(logger.UseInitializedMemory(block.data(), block.size() * 4, nullptr)) << round;
    }
}

TEST(HeaderValidation, TextWithoutNulStopsAtTheAreaEnd)
{
    LocalLog log(1000, 8);
    log.Log("abc");
    // Fill the text area of the newest slot and the next slot's head with letters.
    unsigned char* area = log.Block() + 32 + 24;
    // The eight letters fill the whole text area and overwrite the NUL, so only the record length
    // can end the text.
    std::memset(area, 'Z', 8);
    std::memset(area + 8, 'Q', 24);
    EXPECT_EQ(log.logger.GetEntryDataByIndexFromOldest(999).text, "ZZZZZZZZ");
    const std::string text = log.Text();
    EXPECT_NE(text.find(" ZZZZZZZZ\n"), std::string::npos) << text;
    // The head's fields print as numbers, so a Q could only come from text read beyond the area.
    EXPECT_EQ(text.find('Q'), std::string::npos);
}

TEST(HeaderValidation, PositionsOutsideTheRingReachNothing)
{
    LocalLog log(1000, 8);
    log.Log("x");
    // Besides the nearest positions on both sides, the extremes catch index arithmetic that
    // overflows or wraps back into the ring.
    for (std::int32_t p : {-1, -1000, 1000, 1001, INT32_MAX, INT32_MIN}) {
        EXPECT_EQ(log.logger.GetEntryPtrByIndexFromOldest(p), nullptr) << p;
        EXPECT_EQ(log.logger.GetEntryDataByIndexFromOldest(p).text, "") << p;
    }
    for (std::uint32_t p : {1000u, 0x80000000u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(log.logger.EntryHasData(p)) << p;
        std::ostringstream out;
        log.logger.OutputEntryToStream(out, p);
        EXPECT_EQ(out.str(), "");
    }
    // Position 1000 is already past the last slot, and the call must report success although no
    // file can be created at this path.
    EXPECT_TRUE(log.logger.WriteCurrentLogDataToFileWithRange("/nonexistent/x", 1000, 0xFFFFFFFF));
}

TEST(HeaderValidation, IndicesRewrittenAfterAttachingStayInsideTheRing)
{
    LocalLog log(1000, 8);
    log.Log("x");
    Put(log, 16, 0xFFFFFFF0); // another process scribbles the current index
    Put(log, 8, 1000000);     // and the count: the attached geometry holds
    EXPECT_TRUE(log.Log("y"));
    // The scribbled index is not carried on: the entry goes to slot 0, which also becomes the
    // current index.
    EXPECT_EQ(log.Word(16), 0u);
    EXPECT_EQ(log.logger.GetEntryDataByIndexFromOldest(999).text, "y");
    // The index is spoiled once more because the write above repaired it; now dumping and clearing
    // have to cope with it.
    Put(log, 16, 123456);
    EXPECT_NO_FATAL_FAILURE(log.Text());
    EXPECT_TRUE(log.logger.ClearLogging());
}

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "LocalLog.h"
#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"
#include "Logging/MemoryLogger/LogHeader.h"
#include "Logging/RingFollower/RingFollower.h"

namespace {

using HVX::Logging::EncryptedMemoryLogger;
using HVX::Logging::FollowBatch;
using HVX::Logging::RecordText;
using HVX::Logging::RingFollower;
using HVX::Logging::RingGap;
using HVX::Logging::RingPosition;
using logstore::LocalLog;
using logstore::MemoryLogger;

// Writes entries "e<first>" .. "e<first + n - 1>", each a microsecond apart.
void WriteNumbered(LocalLog& log, int first, int n)
{
    // A failed ASSERT leaves only this helper, not the test that called it; the test then goes on
    // with fewer entries.
    for (int i = first; i < first + n; ++i)
        ASSERT_TRUE(log.Log(("e" + std::to_string(i)).c_str(), 0, logstore::May2020 + i));
}

// The batch must come from this same log, since its records are turned into text through
// log.logger.
std::vector<std::string> Texts(const LocalLog& log, const FollowBatch& batch)
{
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < batch.Size(); ++i) texts.push_back(RecordText(log.logger, batch.Record(i)));
    return texts;
}

// The expected counterpart of WriteNumbered: Numbered(3, 2) is "e3", "e4", and a count of 0 gives
// an empty list.
std::vector<std::string> Numbered(int first, int n)
{
    std::vector<std::string> texts;
    for (int i = first; i < first + n; ++i) texts.push_back("e" + std::to_string(i));
    return texts;
}

TEST(RingFollower, HandsOverEachEntryOnceOldestFirst)
{
    LocalLog log(1000, 32);
    RingFollower follower(log.logger);
    EXPECT_EQ(follower.ReadNew().Size(), 0u); // an empty ring
    WriteNumbered(log, 0, 3);
    FollowBatch batch = follower.ReadNew();
    EXPECT_EQ(Texts(log, batch), Numbered(0, 3));
    EXPECT_EQ(batch.m_Gap, RingGap::None);
    EXPECT_EQ(batch.m_Lost, 0u);
    EXPECT_EQ(follower.ReadNew().Size(), 0u);
    WriteNumbered(log, 3, 2);
    batch = follower.ReadNew();
    EXPECT_EQ(Texts(log, batch), Numbered(3, 2));
    // Head counts within the batch, so 1 is its second entry, e4. The slots count within the ring,
    // where e0 to e2 took 0 to 2.
    EXPECT_EQ(batch.Head(1).timeStamp, logstore::May2020 + 4);
    EXPECT_EQ(batch.m_SlotIndex, (std::vector<std::uint32_t>{3, 4}));
}

TEST(RingFollower, ReadsAFullRingFromItsOldestEntryOnStart)
{
    LocalLog log(1000, 32);
    WriteNumbered(log, 0, 2500);
    RingFollower follower(log.logger);
    const FollowBatch batch = follower.ReadNew(5000);
    // Of 2500 entries the last 1000 remain, e1500 to e2499. The limit of 5000 is above the ring
    // size, so one batch can hold them all.
    EXPECT_EQ(Texts(log, batch), Numbered(1500, 1000));
    EXPECT_EQ(batch.m_Lost, 0u); // a fresh follower lost nothing: it never stood anywhere
}

// Entries written after the follower's position while it did not read: what it gets and what
// it is told was lost, across one and several laps.
TEST(RingFollower, CountsExactlyWhatALappedRingOverwrote)
{
    // The expected loss is what was written beyond one ring: 2500 - 1000 = 1500, and nothing up to
    // 1000.
    struct Case {
        int written;
        std::uint64_t lost;
    };
    // Positions inside the first lap and at its last and first slots, where the lap count moves.
    for (const int start : {10, 999, 1000, 1001})
        for (const Case c : {Case{999, 0}, Case{1000, 0}, Case{1001, 1}, Case{2500, 1500}, Case{3000, 2000},
                             Case{7777, 6777}}) {
            SCOPED_TRACE(std::to_string(start) + " then " + std::to_string(c.written));
            LocalLog log(1000, 32);
            WriteNumbered(log, 0, start);
            RingFollower follower(log.logger);
            // Brings the follower level with the writer before the overwriting starts. With start
            // 1001 it gets 1000 entries, as e0 is already gone, and that must not count as a loss
            // later.
            ASSERT_EQ(follower.ReadNew(5000).Size(), static_cast<std::size_t>(std::min(start, 1000)));
            WriteNumbered(log, start, c.written);
            std::vector<std::string> texts;
            std::uint64_t lost = 0;
            RingGap gap = RingGap::None;
            for (;;) {
                const FollowBatch batch = follower.ReadNew(300); // also across batch limits
                // Taken only from a batch that reports a loss, so that the batches after it, which
                // have none to report, do not replace the reason.
                if (batch.m_Lost > 0) gap = batch.m_Gap;
                lost += batch.m_Lost;
                EXPECT_TRUE(batch.m_Exact);
                const auto more = Texts(log, batch);
                texts.insert(texts.end(), more.begin(), more.end());
                if (!batch.m_More) break;
            }
            EXPECT_EQ(lost, c.lost);
            EXPECT_EQ(gap, c.lost > 0 ? RingGap::Lapped : RingGap::None);
            const int kept = std::min(c.written, 1000);
            // The survivors are the newest ones: start 10 and 2500 written leave 1000, from 10 +
            // 2500 - 1000 = 1510 up to e2509.
            EXPECT_EQ(texts, Numbered(start + c.written - kept, kept));
        }
}

TEST(RingFollower, CountsEntriesClearedBeforeTheyWereRead)
{
    LocalLog log(1000, 32);
    WriteNumbered(log, 0, 10);
    RingFollower follower(log.logger);
    ASSERT_EQ(follower.ReadNew().Size(), 10u);
    WriteNumbered(log, 10, 5);
    // At this point e10 to e14 are written but unread, which makes the 5 lost; e0 to e9 were
    // handed over and do not count.
    ASSERT_TRUE(log.logger.ClearLogging());
    WriteNumbered(log, 15, 3);
    const FollowBatch batch = follower.ReadNew();
    EXPECT_EQ(batch.m_Gap, RingGap::Cleared);
    EXPECT_EQ(batch.m_Lost, 5u);
    EXPECT_EQ(Texts(log, batch), Numbered(15, 3));
    EXPECT_EQ(follower.ReadNew().m_Lost, 0u); // told once
}

TEST(RingFollower, AKeptPositionResumesInANewFollower)
{
    LocalLog log(1000, 32);
    WriteNumbered(log, 0, 20);
    RingFollower first(log.logger);
    const FollowBatch batch = first.ReadNew();
    ASSERT_EQ(batch.Size(), 20u);
    // A caller that committed only up to entry 11 goes on from there.
    const RingPosition kept = RingFollower::PositionAfter(batch, 11);
    WriteNumbered(log, 20, 5);
    RingFollower second(log.logger, kept);
    // Index 11 is the twelfth entry, so reading resumes at e12 and runs to e24, 13 entries.
    EXPECT_EQ(Texts(log, second.ReadNew()), Numbered(12, 13));
    // PositionAfter did not move the first follower: it stands after e19 and gets only the five
    // new entries. Both followers then stand after e24.
    EXPECT_EQ(first.ReadNew().Size(), 5u);
    EXPECT_EQ(first.Position(), second.Position());

    RingFollower late(log.logger);
    // Without this a new follower would start at the oldest entry and get e0 to e24 as well.
    late.SkipToNewest();
    WriteNumbered(log, 25, 1);
    EXPECT_EQ(Texts(log, late.ReadNew()), Numbered(25, 1));
}

TEST(RingFollower, ALogMadeAnewIsReadWholeWithoutAClaimOfLoss)
{
    LocalLog old(1000, 32);
    WriteNumbered(old, 0, 3000);
    RingFollower follower(old.logger);
    // The body is empty because ReadNew itself moves the follower; the loop ends once a batch
    // leaves nothing more to read.
    while (follower.ReadNew().m_More) {
    }
    LocalLog renewed(1000, 32);
    WriteNumbered(renewed, 0, 4);
    // The position comes from a log with 3000 writes, while this one has had 4.
    RingFollower again(renewed.logger, follower.Position());
    const FollowBatch batch = again.ReadNew();
    EXPECT_EQ(batch.m_Gap, RingGap::Renewed);
    EXPECT_EQ(batch.m_Lost, 0u);
    EXPECT_EQ(Texts(renewed, batch), Numbered(0, 4));
}

TEST(RingFollower, ALogMadeAnewAndWrittenPastThePositionIsReadWhole)
{
    LocalLog old(1000, 32);
    WriteNumbered(old, 0, 300);
    RingFollower follower(old.logger);
    follower.ReadNew();
    // The new log has had more writes than the old position counted, and in step with its
    // index: only the entry in the position's slot tells it apart.
    LocalLog renewed(1000, 32);
    // Numbering from 5000 makes each slot differ from the old log in text and time: slot 299 holds
    // e5299 where the old one held e299.
    WriteNumbered(renewed, 5000, 700);
    RingFollower again(renewed.logger, follower.Position());
    const FollowBatch batch = again.ReadNew();
    EXPECT_EQ(batch.m_Gap, RingGap::Renewed);
    EXPECT_EQ(Texts(renewed, batch), Numbered(5000, 700));
}

TEST(RingFollower, ALogWithoutAWriteCountIsCountedFromItsIndices)
{
    LocalLog log(1000, 32);
    WriteNumbered(log, 0, 10);
    RingFollower follower(log.logger);
    ASSERT_EQ(follower.ReadNew().Size(), 10u);
    WriteNumbered(log, 10, 1200);
    // A writer that keeps no count leaves the word as it was made.
    HVX::Logging::LogHeader::Write(log.Block(), HVX::Logging::LogHeader::Laps, 1);
    const FollowBatch batch = follower.ReadNew(5000);
    // After 1210 writes the next slot is 210, but 2210 writes would end there too. Without the lap
    // count the two look alike, so the loss is not claimed as exact.
    EXPECT_FALSE(batch.m_Exact);
    EXPECT_EQ(batch.m_Gap, RingGap::Lapped);
    EXPECT_EQ(batch.m_Lost, 200u); // one lap is all the indices can tell
    EXPECT_EQ(Texts(log, batch), Numbered(210, 1000));
}

// As a writer that keeps no count does it: the slot after the current index, the word at
// offset 24 left alone. A null text leaves the slot reserved but unwritten (a writer killed
// before it wrote anything).
void PeerWrite(LocalLog& log, int n, const char* text = nullptr, std::int64_t stamp = -1)
{
    using HVX::Logging::LogHeader::Atomic;
    using HVX::Logging::LogHeader::CurrentIndex;
    const std::uint32_t count = log.logger.GetRecordCount();
    for (int k = 0; k < n; ++k) {
        const std::uint32_t c = Atomic(log.Block(), CurrentIndex).load();
        const std::uint32_t slot = c + 1 >= count ? 0 : c + 1;
        Atomic(log.Block(), CurrentIndex).store(slot);
        if (text == nullptr) continue;
        auto* record = const_cast<MemoryLogger::recordHeader*>(log.logger.GetSlotByIndex(slot));
        std::memset(record, 0, MemoryLogger::GetSizeOfEntry(log.logger.GetRecordLength()));
        record->timeStamp = stamp >= 0 ? stamp : logstore::May2020 + slot;
        record->writerThreadId = 9;
        std::strncpy(reinterpret_cast<char*>(record) + 24, text, log.logger.GetRecordLength() - 1);
    }
}

// Reads until the follower has nothing more, gathering texts and what it said was lost.
struct Drained {
    std::vector<std::string> texts;
    std::uint64_t lost = 0;
    bool exact = true;
    RingGap gap = RingGap::None;
};
Drained Drain(RingFollower& follower, const LocalLog& log)
{
    Drained d;
    for (;;) {
        const FollowBatch batch = follower.ReadNew(700);
        if (batch.m_Gap != RingGap::None) d.gap = batch.m_Gap;
        d.lost += batch.m_Lost;
        d.exact = d.exact && batch.m_Exact;
        const auto more = Texts(log, batch);
        d.texts.insert(d.texts.end(), more.begin(), more.end());
        if (!batch.m_More) return d;
    }
}

// Our writer starts the log and its count, then a writer that keeps none goes on: the count is
// found out at the first lap, every entry in the ring arrives once, and what was overwritten
// is said as at least what the slots show.
TEST(RingFollower, AWriterThatKeepsNoCountLosesNothingThatIsInTheRing)
{
    LocalLog log(1000, 32);
    ASSERT_TRUE(log.Log("ours", 0, logstore::May2020 - 1));
    for (int i = 1; i <= 700; ++i) PeerWrite(log, 1, ("p" + std::to_string(i)).c_str());
    RingFollower follower(log.logger);
    EXPECT_EQ(Drain(follower, log).texts.size(), 701u);
    for (int i = 701; i <= 1300; ++i) PeerWrite(log, 1, ("p" + std::to_string(i)).c_str());
    Drained d = Drain(follower, log);
    EXPECT_EQ(d.texts.size(), 600u);
    EXPECT_EQ(d.texts.front(), "p701");
    EXPECT_EQ(d.gap, RingGap::None);
    EXPECT_TRUE(follower.Position().m_CountUnreliable);
    // Our writer raises the count again, but it is no longer taken at its word.
    for (int i = 1301; i <= 3800; ++i) PeerWrite(log, 1, ("p" + std::to_string(i)).c_str());
    ASSERT_TRUE(log.Log("ours again"));
    // A follower resuming from the kept position knows it too.
    RingFollower resumed(log.logger, follower.Position());
    d = Drain(resumed, log);
    EXPECT_EQ(d.texts.size(), 1000u);
    EXPECT_EQ(d.texts.front(), "p2802");
    EXPECT_EQ(d.texts.back(), "ours again");
    EXPECT_EQ(d.gap, RingGap::Lapped);
    EXPECT_EQ(d.lost, 501u);
    EXPECT_FALSE(d.exact);
}

// Slots that a writer reserved and never wrote, stamps that repeat or go back, an emptied
// position, a position from a bigger ring: what is in the ring arrives, and only what the
// ring shows lost is said to be.
TEST(RingFollower, OddSlotsAreSkippedOrSentAsFoundWithoutAFalseClaim)
{
    {
        SCOPED_TRACE("a slot reserved but not yet written, in the middle and at the newest end");
        RingFollower::SetUnwrittenSlotPatience(std::chrono::milliseconds(100));
        LocalLog log(1000, 32);
        HVX::Logging::LogHeader::Write(log.Block(), HVX::Logging::LogHeader::Laps, 1);
        PeerWrite(log, 3, "a");
        RingFollower follower(log.logger);
        EXPECT_EQ(Drain(follower, log).texts.size(), 3u);
        const auto fill = [&](std::uint32_t slot, const char* text) {
            auto* record = const_cast<MemoryLogger::recordHeader*>(log.logger.GetSlotByIndex(slot));
            record->timeStamp = 5;
            std::strcpy(reinterpret_cast<char*>(record) + 24, text);
        };
        // A writer still at its entry: what comes after it waits for it, so that it is not passed by.
        PeerWrite(log, 1);
        const std::uint32_t slow = log.logger.GetCurrentIndex();
        PeerWrite(log, 1, "b");
        EXPECT_TRUE(Drain(follower, log).texts.empty());
        fill(slow, "slow");
        Drained d = Drain(follower, log);
        EXPECT_EQ(d.texts, (std::vector<std::string>{"slow", "b"}));
        EXPECT_EQ(d.gap, RingGap::None);
        // A writer that died after reserving: its slot is skipped once it stayed empty for the patience.
        PeerWrite(log, 1);
        PeerWrite(log, 1, "c");
        PeerWrite(log, 1);
        EXPECT_TRUE(Drain(follower, log).texts.empty());
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        d = Drain(follower, log);
        EXPECT_EQ(d.texts, std::vector<std::string>{"c"});
        EXPECT_EQ(d.gap, RingGap::None);
        RingFollower::SetUnwrittenSlotPatience(RingFollower::DefaultUnwrittenSlotPatience);
        // The writer of the newest slot finishes late: its entry still arrives.
        auto* late = const_cast<MemoryLogger::recordHeader*>(log.logger.GetSlotByIndex(log.logger.GetCurrentIndex()));
        late->timeStamp = 5;
        std::strcpy(reinterpret_cast<char*>(late) + 24, "late");
        d = Drain(follower, log);
        EXPECT_EQ(d.texts, std::vector<std::string>{"late"});
        EXPECT_EQ(d.gap, RingGap::None);
    }
    {
        SCOPED_TRACE("equal, zero-free and decreasing stamps of one thread");
        for (const std::int64_t step : {0, -1}) {
            LocalLog log(1000, 32);
            RingFollower follower(log.logger);
            std::vector<std::string> all;
            std::int64_t stamp = 1000000;
            for (int round = 0; round < 5; ++round) {
                for (int i = 0; i < 300; ++i, stamp += step) {
                    const std::string text = "s" + std::to_string(round * 300 + i);
                    PeerWrite(log, 1, text.c_str(), stamp);
                    all.push_back(text);
                }
                const Drained d = Drain(follower, log);
                EXPECT_EQ(d.gap, RingGap::None);
                EXPECT_EQ(d.texts, std::vector<std::string>(all.end() - 300, all.end())) << round;
            }
        }
    }
    {
        SCOPED_TRACE("a clear in a log without a count: at least the cleared slots");
        LocalLog log(1000, 32);
        HVX::Logging::LogHeader::Write(log.Block(), HVX::Logging::LogHeader::Laps, 1);
        PeerWrite(log, 5, "x");
        RingFollower follower(log.logger);
        Drain(follower, log);
        PeerWrite(log, 4, "y");
        ASSERT_TRUE(log.logger.ClearLogging());
        PeerWrite(log, 2, "z");
        Drained d = Drain(follower, log);
        EXPECT_EQ(d.texts, (std::vector<std::string>{"z", "z"}));
        EXPECT_EQ(d.gap, RingGap::Cleared);
        EXPECT_EQ(d.lost, 4u);
        EXPECT_FALSE(d.exact);
        EXPECT_EQ(Drain(follower, log).lost, 0u); // told once
        ASSERT_TRUE(log.logger.ClearLogging());
        d = Drain(follower, log);
        EXPECT_EQ(d.lost, 0u); // nothing unread was there
        EXPECT_TRUE(d.texts.empty());
    }
    {
        SCOPED_TRACE("the ring came round and wrote stamp 0 over the position's slot");
        LocalLog log(1000, 32);
        HVX::Logging::LogHeader::Write(log.Block(), HVX::Logging::LogHeader::Laps, 1);
        PeerWrite(log, 10, "old");
        RingFollower follower(log.logger);
        Drain(follower, log);
        PeerWrite(log, 999, "new");   // slots 10..999, 0..8
        PeerWrite(log, 1, "zero", 0); // slot 9, the position's, now reads empty
        PeerWrite(log, 5, "newer");
        // The stamp-0 entry reads as a slot not yet written, which is waited for first; here the
        // patience is none, so that one drain shows the whole lap.
        RingFollower::SetUnwrittenSlotPatience(std::chrono::milliseconds(0));
        const Drained d = Drain(follower, log);
        RingFollower::SetUnwrittenSlotPatience(RingFollower::DefaultUnwrittenSlotPatience);
        EXPECT_EQ(d.texts.size(), 999u - 5u + 5u); // all that is in the ring
        EXPECT_EQ(d.texts.back(), "newer");
        EXPECT_EQ(d.gap, RingGap::Lapped); // not a clear
    }
    {
        SCOPED_TRACE("a position from a bigger ring");
        LocalLog log(1000, 32);
        WriteNumbered(log, 0, 3);
        RingPosition far{true, 7, 7, 5000, 9, 0, false};
        RingFollower follower(log.logger, far);
        const Drained d = Drain(follower, log);
        EXPECT_EQ(d.texts, Numbered(0, 3));
        EXPECT_EQ(d.lost, 0u);
        EXPECT_EQ(d.gap, RingGap::Renewed);
    }
}

TEST(RingFollower, ADeadWritersCountIsWaitedOutAndADetachedLogReadsNothing)
{
    // A short bound keeps the wait for the dead writer brief. It is set for the class, not for one
    // log, so it is put back below for the tests that follow.
    MemoryLogger::SetLockWaitBound(std::chrono::milliseconds(50));
    LocalLog log(1000, 32);
    WriteNumbered(log, 0, 3);
    RingFollower follower(log.logger);
    log.SetLock(1); // a writer that died inside LogStr: its count is taken out after the bound
    FollowBatch batch = follower.ReadNew();
    EXPECT_FALSE(batch.m_Busy);
    EXPECT_EQ(batch.Size(), 3u);
    // The follower removed the dead writer's count itself, so the next read does not have to wait
    // for it.
    EXPECT_EQ(log.Lock(), 0u);
    EXPECT_EQ(follower.ReadNew().Size(), 0u);
    MemoryLogger::SetLockWaitBound(MemoryLogger::DefaultLockWaitBound);

    // A logger that was never given any memory; reading it must give an empty batch that says so.
    MemoryLogger detached;
    RingFollower none(detached);
    batch = none.ReadNew();
    EXPECT_TRUE(batch.m_Detached);
    EXPECT_EQ(batch.Size(), 0u);
}

TEST(RingFollower, RecordTextDeciphersAnEncryptedLog)
{
    std::vector<std::uint64_t> block(MemoryLogger::GetSizeOfMemoryRequired(1000, 64) / 8 + 1);
    EncryptedMemoryLogger logger;
    EXPECT_TRUE(logger.UseUninitializedNewMemory(block.data(), block.size() * 8, 1000, 64, nullptr));
    ASSERT_TRUE(logger.LogStr(logstore::At(logstore::May2020), 1, 7, 2, "secret text"));
    RingFollower follower(logger);
    const FollowBatch batch = follower.ReadNew();
    ASSERT_EQ(batch.Size(), 1u);
    EXPECT_EQ(RecordText(logger, batch.Record(0)), "secret text");
    EXPECT_EQ(batch.Head(0).indentLevel, 2);
}

} // namespace

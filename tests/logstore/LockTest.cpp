// The lock word between writers, readers and all-lock holders, and what happens when a party
// dies holding its share of the word: nobody else may hang on it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LocalLog.h"
#include "LockTestSupport.h"
#include "TestSegments.h"
#include "Util/SystemLog.h"

using namespace logstore;
using namespace std::chrono_literals;

namespace {

template <typename Pred>
bool Eventually(Pred pred)
{
    for (int i = 0; i < 2000; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

} // namespace

TEST(LockWord, ReaderKeepsWritersOutUntilItLeaves)
{
    LocalLog log(1000, 16);
    std::thread writer;
    {
        auto read = log.logger.GetAReadLock();
        ASSERT_TRUE(read.IsHeld());
        EXPECT_EQ(log.Lock(), 0x10000u);
        writer = std::thread([&] { log.Log("waited"); });
        std::this_thread::sleep_for(30ms);
        EXPECT_FALSE(log.logger.EntryHasData(999));
        EXPECT_EQ(log.Lock(), 0x10000u); // the writer is not registered while it waits
    }
    writer.join();
    EXPECT_TRUE(log.logger.EntryHasData(999));
    EXPECT_EQ(log.Lock(), 0u);
}

TEST(LockWord, PendingAllLockKeepsNewReadersOut)
{
    BoundScope bound(10s);
    LocalLog log(1000, 16);
    log.SetLock(0x10000); // a reader registered earlier
    std::atomic<bool> allHeld{false}, readHeld{false}, releaseAll{false};
    std::thread all([&] {
        MemoryLogger::AllLock lock(&log.lockWord);
        allHeld = lock.IsHeld();
        while (!releaseAll) std::this_thread::sleep_for(1ms);
    });
    ASSERT_TRUE(Eventually([&] { return (log.Lock() & 0x80000000u) != 0; }));
    std::thread reader([&] {
        MemoryLogger::ReadLock lock(&log.lockWord);
        readHeld = lock.IsHeld();
    });
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(allHeld); // still waiting for the earlier reader
    EXPECT_FALSE(readHeld);
    std::atomic_ref<std::uint32_t>(log.lockWord).fetch_sub(0x10000); // the earlier reader leaves
    EXPECT_TRUE(Eventually([&] { return allHeld.load(); }));
    EXPECT_FALSE(readHeld);
    releaseAll = true;
    all.join();
    reader.join();
    EXPECT_TRUE(readHeld);
    EXPECT_EQ(log.Lock(), 0u);
}

// A writer killed inside LogStr leaves its count in the word for ever. The first wait on it
// that runs out takes the count out of the word, once, says so, and goes on: the clear
// succeeds after half the bound, and afterwards nothing waits any more.
TEST(KilledWriter, ItsCountIsTakenOutOnceAndTheClearSucceeds)
{
    BoundScope bound(100ms);
    RepairReports reports;
    LocalLog log(1000, 16);
    for (int i = 0; i < 10; ++i) log.Log("kept");
    log.SetLock(1);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(log.logger.ClearLogging());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_FALSE(log.logger.EntryHasData(999));
    EXPECT_EQ(log.Lock(), 0u);
    const auto taken = reports.Taken();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_NE(taken[0].find("took out 1 writer that did not leave within 50 ms (word 0x00010001 -> 0x00010000)"),
              std::string::npos)
        << taken[0];

    LocalLog other(1000, 16);
    other.Log("incoming");
    EXPECT_EQ(log.logger.Import(other.logger), 0);
    EXPECT_TRUE(log.logger.GetAReadLock().IsHeld());
    EXPECT_TRUE(log.Log("writers do not wait on writers"));
    EXPECT_EQ(log.Lock(), 0u);
    EXPECT_EQ(reports.Taken().size(), 1u);
}

// What each guard takes out of a word left behind by dead parties, and what it leaves: only
// the fields it waits on, never the others.
TEST(KilledWriter, EachGuardTakesOutOnlyWhatKeepsItOut)
{
    BoundScope bound(50ms);
    RepairReports reports;
    struct Case {
        const char* what;
        std::uint32_t word;
        std::uint32_t afterRead, afterAll; // the word after each guard came and went
    } cases[] = {
        {"a reader", 0x10000, 0x10000, 0},
        {"an all-lock holder", 0x80000000u, 0, 0},
        {"a writer and a reader", 0x10001, 0x10000, 0},
        {"three writers and an all-lock holder", 0x80000003u, 0, 0},
    };
    for (const auto& c : cases) {
        std::uint32_t word = c.word;
        EXPECT_TRUE(MemoryLogger::ReadLock(&word).IsHeld()) << c.what;
        EXPECT_EQ(word, c.afterRead) << c.what;
        word = c.word;
        EXPECT_TRUE(MemoryLogger::AllLock(&word).IsHeld()) << c.what;
        EXPECT_EQ(word, c.afterAll) << c.what;
    }
}

// A dead writer no longer costs the snapshots: the all-lock takes its count out and the
// snapshot is written in its round.
TEST(KilledWriter, SnapshotTakesTheCountOutAndIsWritten)
{
    BoundScope bound(100ms);
    RepairReports reports;
    hvxtest::TempDir dir;
    LocalLog log(1000, 16);
    log.logger.SetLoggingToDisk(dir.Str().c_str(), "snap");
    log.SetLock(1);
    for (int i = 0; i < 900; ++i) ASSERT_TRUE(log.Log(std::to_string(i).c_str()));
    EXPECT_EQ(log.Lock(), 0u);
    EXPECT_EQ(log.Word(20), 799u);
    log.logger.WaitForAllSavingToDiskThreadsToFinishWriting();
    EXPECT_FALSE(std::filesystem::is_empty(dir.Path()));
    EXPECT_EQ(reports.Taken().size(), 1u);
}

// A holder that was only stopped (longer than the bound) and leaves after its share was
// taken out must not take out the share of whoever holds the word now, nor wrap a field.
TEST(LockWord, ALateReleaseAfterARepairLeavesTheWordSane)
{
    BoundScope bound(60ms);
    RepairReports reports;
    struct Case {
        const char* what;
        std::uint32_t current; // what the word holds, besides the late holder, when it leaves
    } cases[] = {{"a reader that leaves late", 0}, {"a writer that leaves late", 0x10000}, {"an all-lock holder that leaves late", 0x10000}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        std::uint32_t word = 0;
        auto current = [&] { return std::atomic_ref<std::uint32_t>(word).load(); };
        if (i == 0) {
            auto late = std::make_unique<MemoryLogger::ReadLock>(&word);
            MemoryLogger::WriteLineLock writer(&word); // waits, takes the reader out, registers
            ASSERT_TRUE(writer.IsHeld());
            EXPECT_EQ(current(), 1u);
            late.reset();
            EXPECT_EQ(current(), 1u);
        } else if (i == 1) {
            auto late = std::make_unique<MemoryLogger::WriteLineLock>(&word);
            MemoryLogger::ReadLock reader(&word); // takes the writer out after half the bound
            ASSERT_TRUE(reader.IsHeld());
            late.reset();
            EXPECT_EQ(current(), cases[i].current);
        } else {
            auto late = std::make_unique<MemoryLogger::AllLock>(&word);
            ASSERT_TRUE(late->IsHeld());
            MemoryLogger::ReadLock reader(&word); // takes the all-lock out after the bound
            ASSERT_TRUE(reader.IsHeld());
            late.reset();
            EXPECT_EQ(current(), cases[i].current);
        }
    }
    EXPECT_EQ(reports.Taken().size(), 3u);
}

// Many waiters on one share left behind: exactly one takes it out.
TEST(KilledReader, ManyWaitingWritersTakeTheShareOutOnce)
{
    BoundScope bound(80ms);
    RepairReports reports;
    LocalLog log(1000, 16);
    log.SetLock(0x20000); // two readers that died
    std::vector<std::thread> writers;
    writers.reserve(6);
    for (int t = 0; t < 6; ++t)
        writers.emplace_back([&] {
            for (int i = 0; i < 20; ++i) EXPECT_TRUE(log.Log("after readers"));
        });
    for (auto& w : writers) w.join();
    EXPECT_EQ(log.Lock(), 0u);
    const auto taken = reports.Taken();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_NE(taken[0].find("took out 2 readers"), std::string::npos) << taken[0];
    EXPECT_EQ(log.logger.GetEntryDataByIndexFromOldest(999).text, "after readers");
    EXPECT_EQ(log.logger.GetEntryDataByIndexFromOldest(880).text, "after readers");
}

// The hang the bound ends: a writer count that stays keeps a clear waiting, and a clear that
// waits for a writer still succeeds as soon as the writer leaves.
TEST(KilledWriter, ClearWaitsAsLongAsTheWriterCountStays)
{
    BoundScope bound(10s);
    LocalLog log(1000, 16);
    log.Log("entry");
    log.SetLock(1);
    std::atomic<bool> returned{false};
    bool cleared = false;
    std::thread clearer([&] {
        cleared = log.logger.ClearLogging();
        returned = true;
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(returned);
    EXPECT_TRUE(log.logger.EntryHasData(999));
    std::atomic_ref<std::uint32_t>(log.lockWord).fetch_sub(1); // the writer leaves
    clearer.join();
    EXPECT_TRUE(cleared);
    EXPECT_FALSE(log.logger.EntryHasData(999));
    EXPECT_EQ(log.Lock(), 0u);
}

namespace {

class FailingSnapshotLogger : public MemoryLogger {
public:
    std::unique_ptr<MemoryLogger> GetBlankInstance() const override { throw std::bad_alloc(); }
};

} // namespace

TEST(LockWord, AnErrorInASnapshotLeavesTheWordAsItWas)
{
    LocalLog log(1000, 16);
    FailingSnapshotLogger logger;
    ASSERT_TRUE(logger.UseInitializedMemory(log.Block(), log.size, &log.lockWord));
    hvxtest::TempDir dir;
    logger.SetLoggingToDisk(dir.Str().c_str(), "snap");
    for (int i = 0; i < 899; ++i) ASSERT_TRUE(logger.LogStr(At(May2020), 1, 1, 0, "x"));
    EXPECT_THROW(static_cast<void>(logger.LogStr(At(May2020), 1, 1, 0, "trigger")), std::bad_alloc);
    EXPECT_EQ(log.Lock(), 0u);
    EXPECT_TRUE(logger.LogStr(At(May2020), 1, 1, 0, "after"));
    EXPECT_TRUE(logger.ClearLogging());
}

// A reader or an all-lock holder that died holding its share would keep writers out for ever:
// the first writer takes it out after the bound, and every later writer gets in at once.
TEST(KilledReader, WritersTakeTheShareOutOnceAndLogOn)
{
    BoundScope bound(100ms);
    RepairReports reports;
    for (const std::uint32_t left : {0x80000000u, 0x10000u, 0x80010002u}) {
        SCOPED_TRACE(left);
        LocalLog log(1000, 16);
        log.SetLock(left);
        EXPECT_TRUE(log.Log("first"));
        EXPECT_EQ(log.Lock(), left & 0xFFFFu); // writers do not wait on writers
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 50; ++i) EXPECT_TRUE(log.Log("next"));
        // Fifty more waits of the bound would take five seconds; none of them happens.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
        EXPECT_EQ(log.Lock(), left & 0xFFFFu);
        EXPECT_TRUE(log.logger.EntryHasData(999));
        EXPECT_FALSE(log.logger.EntryHasData(948));
        EXPECT_EQ(log.logger.GetEntryDataByIndexFromOldest(949).text, "first");
    }
    EXPECT_EQ(reports.Taken().size(), 3u);
}

// A holder that was only slow (a clear stopped for a while) must not teach writers to ignore
// the next, live holder whose word happens to hold the same value.
TEST(KilledReader, AHolderThatWasOnlySlowIsWaitedForAgainOnceWritersGotIn)
{
    LocalLog log(1000, 16);
    RepairReports reports;
    {
        BoundScope bound(50ms);
        log.SetLock(0x10000);
        EXPECT_TRUE(log.Log("gave up on the slow reader"));
        log.SetLock(0); // it leaves
        EXPECT_TRUE(log.Log("registered again"));
    }
    BoundScope bound(10s);
    log.SetLock(0x10000); // a new reader, same word value
    std::atomic<bool> done{false};
    std::thread writer([&] {
        log.Log("waits for the new reader");
        done = true;
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(done);
    log.SetLock(0);
    writer.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(log.Lock(), 0u);
}

namespace {

// Makes the word busy again at the very moment a repair took a share out of it, as if two
// readers that then stall had come in: the repairing writer gives up after its second wait.
std::atomic<std::uint32_t*> g_RefillAfterRepair{nullptr};

void RefillAfterRepair(const std::string&)
{
    if (std::uint32_t* word = g_RefillAfterRepair.exchange(nullptr)) std::atomic_ref<std::uint32_t>(*word).store(0x20000);
}

} // namespace

// A writer that gave up remembers that value of that word only: writers on another log that
// register meanwhile do not make it forget, and a writer that registers on the word itself does.
TEST(KilledReader, GivenUpValuesAreRememberedPerLockWord)
{
    BoundScope bound(50ms);
    LocalLog a(1000, 16), b(1000, 16);
    a.SetLock(0x10000);
    g_RefillAfterRepair = &a.lockWord;
    {
        const HVX::Util::ScopedSystemLogSink refill(RefillAfterRepair);
        EXPECT_TRUE(a.Log("given up")); // waits, takes the reader out, finds two more, gives up
    }
    ASSERT_EQ(a.Lock(), 0x20000u);

    RepairReports reports;
    EXPECT_TRUE(b.Log("registers on another log"));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(a.Log("no wait on the value given up"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 25ms * 20);
    EXPECT_TRUE(reports.Taken().empty());

    a.SetLock(0); // the readers leave; a writer registers on the word and forgets
    EXPECT_TRUE(a.Log("registered"));
    a.SetLock(0x20000);
    const auto again = std::chrono::steady_clock::now();
    EXPECT_TRUE(a.Log("waits again"));
    EXPECT_GE(std::chrono::steady_clock::now() - again, 50ms);
    EXPECT_EQ(reports.Taken().size(), 1u);
    EXPECT_EQ(a.Lock(), 0u);
}

// The lock word between writers, readers and all-lock holders, and what happens when a party
// dies holding its share of the word: nobody else may hang on it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "LocalLog.h"
#include "TestSegments.h"

using namespace logstore;
using namespace std::chrono_literals;

namespace {

// Shortens the lock-wait bound for one test.
class BoundScope {
public:
    explicit BoundScope(std::chrono::milliseconds bound) { MemoryLogger::SetLockWaitBound(bound); }
    ~BoundScope() { MemoryLogger::SetLockWaitBound(MemoryLogger::DefaultLockWaitBound); }
};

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

// A writer killed inside LogStr leaves its count in the word for ever. Every wait on it gives
// up after the bound, puts the word back as it was, and changes nothing; writers go on.
TEST(KilledWriter, WaitsGiveUpAndLeaveTheWordAsItWas)
{
    BoundScope bound(100ms);
    LocalLog log(1000, 16);
    for (int i = 0; i < 10; ++i) log.Log("kept");
    log.SetLock(1);
    std::vector<std::uint64_t> before = log.storage;

    EXPECT_FALSE(log.logger.ClearLogging());
    EXPECT_EQ(log.storage, before);
    EXPECT_FALSE(log.logger.GetAReadLock().IsHeld());
    EXPECT_FALSE(MemoryLogger::AllLock(&log.lockWord).IsHeld());

    LocalLog other(1000, 16);
    other.Log("incoming");
    log.logger.EnableEncryption();
    before = log.storage;
    EXPECT_EQ(log.logger.Import(other.logger), 4);
    EXPECT_EQ(log.storage, before);
    EXPECT_EQ(log.Lock(), 1u);

    EXPECT_TRUE(log.Log("writers do not wait on writers"));
    EXPECT_EQ(log.Lock(), 1u);
}

TEST(KilledWriter, OtherDeadPartiesAreGivenUpOnToo)
{
    BoundScope bound(50ms);
    struct Case {
        const char* what;
        std::uint32_t word;
        bool readFails, allFails;
    } cases[] = {
        {"a reader", 0x10000, false, true},
        {"an all-lock holder", 0x80000000u, true, true},
        {"a writer and a reader", 0x10001, true, true},
    };
    for (const auto& c : cases) {
        std::uint32_t word = c.word;
        EXPECT_EQ(!MemoryLogger::ReadLock(&word).IsHeld(), c.readFails) << c.what;
        EXPECT_EQ(word, c.word) << c.what;
        EXPECT_EQ(!MemoryLogger::AllLock(&word).IsHeld(), c.allFails) << c.what;
        EXPECT_EQ(word, c.word) << c.what;
    }
}

TEST(KilledWriter, SnapshotIsSkippedAndRescheduled)
{
    BoundScope bound(100ms);
    hvxtest::TempDir dir;
    LocalLog log(1000, 16);
    log.logger.SetLoggingToDisk(dir.Str().c_str(), "snap");
    log.SetLock(1);
    for (int i = 0; i < 900; ++i) ASSERT_TRUE(log.Log(std::to_string(i).c_str()));
    EXPECT_EQ(log.Lock(), 1u);
    EXPECT_EQ(log.Word(20), 799u); // next round, as after a snapshot
    log.logger.WaitForAllSavingToDiskThreadsToFinishWriting();
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));

    log.SetLock(0); // once the word is sound again, the next round is written
    for (int i = 900; i < 1800; ++i) ASSERT_TRUE(log.Log(std::to_string(i).c_str()));
    log.logger.WaitForAllSavingToDiskThreadsToFinishWriting();
    EXPECT_FALSE(std::filesystem::is_empty(dir.Path()));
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
    EXPECT_THROW(logger.LogStr(At(May2020), 1, 1, 0, "trigger"), std::bad_alloc);
    EXPECT_EQ(log.Lock(), 0u);
    EXPECT_TRUE(logger.LogStr(At(May2020), 1, 1, 0, "after"));
    EXPECT_TRUE(logger.ClearLogging());
}

// A reader or an all-lock holder that died holding its share would keep writers out for ever:
// the first writer gives up after the bound and stores its entry unregistered, later writers
// that find the word unchanged do not wait again, and the word itself is left alone.
TEST(KilledReader, WritersGiveUpOnceAndLogOn)
{
    BoundScope bound(100ms);
    for (const std::uint32_t left : {0x80000000u, 0x10000u, 0x80010002u}) {
        SCOPED_TRACE(left);
        LocalLog log(1000, 16);
        log.SetLock(left);
        EXPECT_TRUE(log.Log("first"));
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 50; ++i) EXPECT_TRUE(log.Log("next"));
        // Fifty more waits of the bound would take five seconds; none of them happens.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
        EXPECT_EQ(log.Lock(), left);
        EXPECT_TRUE(log.logger.EntryHasData(999));
        EXPECT_FALSE(log.logger.EntryHasData(948));
        EXPECT_EQ(log.logger.GetEntryDataByIndexFromOldest(949).text, "first");
    }
}

// A holder that was only slow (a clear stopped for a while) must not teach writers to ignore
// the next, live holder whose word happens to hold the same value.
TEST(KilledReader, AHolderThatWasOnlySlowIsWaitedForAgainOnceWritersGotIn)
{
    LocalLog log(1000, 16);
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

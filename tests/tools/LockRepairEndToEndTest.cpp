// The real programs against lock words that parties left behind or hold while a user stops a
// program: a killed or stopped writer, a clear interrupted with Ctrl-C. Afterwards the log
// works at full speed and the word is sound. The programs' wait bound is 200 ms here.

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "LogSeeds.h"
#include "Logging/SharedMemoryLogger/SharedMemoryLogger.h"
#include "ToolWorld.h"

using namespace hvxtest;
using namespace std::chrono_literals;
using HVX::Logging::MemoryLogger;
using HVX::Logging::SharedMemoryLogger;

namespace {

constexpr auto Bound = 200ms; // HVX_TEST_LOCK_WAIT_MS of ToolWorld
// Large enough that busy writer threads never wrap the ring onto a slot one of them is
// still writing (the sanitizers would see the two copies meet).
constexpr std::uint32_t Records = 100000;
constexpr std::uint32_t Newest = Records - 1;

class LockRepairTest : public ToolWorld {
protected:
    void SetUp() override
    {
        ToolWorld::SetUp();
        WriteMainSettings();
        WriteRemoteIni();
        ASSERT_TRUE(m_Main.Open(MainName().c_str(), Records, 64, SharedMemoryLogger<MemoryLogger>::Global));
        m_Lock = static_cast<std::uint32_t*>(const_cast<void*>(m_Main.LockSegment().GetAddress()));
        ASSERT_NE(m_Lock, nullptr);
    }

    void WriteMainSettings(const std::string& extra = "") const
    {
        WriteFile(MainIni(), "[Logging]\nName=" + MainName() + "\nNumberOfRecords=" + std::to_string(Records) +
                                 "\nLengthOfRecord=64\n" + extra);
    }
    std::uint32_t Word() const { return std::atomic_ref<std::uint32_t>(*m_Lock).load(); }

    std::unique_ptr<BackgroundProcess> Start(const char* program, const std::vector<std::string>& args,
                                             const std::map<std::string, std::string>& env) const
    {
        return std::make_unique<BackgroundProcess>(ProcessSetup{program, args, env, "", Work().string()},
                                                   Work().parent_path().string());
    }
    std::unique_ptr<BackgroundProcess> BusyWriter() const
    {
        return Start(LOGWRITE_BINARY, {"--count", "4000000000", "--threads", "4"}, Environment());
    }

    template <typename Pred>
    static bool Within(std::chrono::milliseconds limit, Pred pred)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(100us);
        }
        return true;
    }

    // Kills a busy writer without warning until a kill leaves something in the word (a kill
    // almost always lands inside LogStr). Returns what it left.
    std::uint32_t KillBusyWriter()
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            EXPECT_TRUE(m_Main.m_Logger.ClearLogging());
            auto writer = BusyWriter();
            EXPECT_TRUE(Within(10s, [&] { return m_Main.m_Logger.EntryHasData(Newest); }));
            std::this_thread::sleep_for(5ms);
            writer->Signal(SIGKILL);
            writer->Wait();
            if (Word() != 0) return Word();
        }
        ADD_FAILURE() << "twenty kills left nothing in the lock word";
        return 0;
    }

    SharedMemoryLogger<MemoryLogger> m_Main;
    std::uint32_t* m_Lock = nullptr;
};

// The console's auto-feed after a crash: a writer killed busy, a clear stopped with Ctrl-C
// while it waited. The clear takes out what the writer left, clears, and only then ends as
// the signal asks; the writes that follow (main and remote in turn) do not wait.
TEST_F(LockRepairTest, AfterAKilledWriterAndAnInterruptedClearWritesGoOnAtOnce)
{
    const std::uint32_t left = KillBusyWriter();
    ASSERT_NE(left, 0u);
    ASSERT_EQ(left & 0x7FFF0000u, 0u) << std::hex << left;
    // The dead writer's share goes within a millisecond, so the clear is kept waiting by a live
    // writer of ours until it has been interrupted; otherwise it may clear and end before the
    // signal is sent, however soon that is.
    auto live = std::make_unique<MemoryLogger::WriteLineLock>(m_Lock);
    ASSERT_TRUE(live->IsHeld());
    auto env = Environment();
    // Long enough that the live writer is let go before the clear would give up on it; a dead
    // share that a registration cannot settle (killed inside an entry's step) still goes by time.
    env["HVX_TEST_LOCK_WAIT_MS"] = "2000";
    auto clear = Start(SPOOLEX_BINARY, {"-Clear"}, env);
    // Its reader share is in the word once it waits for the writers.
    ASSERT_TRUE(Within(5s, [&] { return (Word() & 0x7FFF0000u) != 0; })) << std::hex << Word();
    clear->Signal(SIGINT);
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(IsEmpty(m_Main.m_Logger)); // nothing is cleared under a writer
    live.reset();
    const ProcessResult r = clear->Wait();
    EXPECT_EQ(r.exitCode, 128 + SIGINT) << r.out << r.err;
    EXPECT_EQ(Word(), 0u);
    EXPECT_TRUE(IsEmpty(m_Main.m_Logger));

    const auto start = std::chrono::steady_clock::now();
    for (int item = 0; item < 6; ++item) {
        const ProcessResult w = LogWrite({"--source", item % 2 == 0 ? "main" : "remote", "item"});
        EXPECT_EQ(w.exitCode, 0) << w.err;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, Bound + 1s);
    EXPECT_EQ(Word(), 0u);
}

// A dead writer's count costs the next clear at most one bound, and snapshots are written
// again afterwards.
TEST_F(LockRepairTest, AfterADeadWriterTheClearSucceedsAndSnapshotsResume)
{
    ASSERT_NE(KillBusyWriter(), 0u);
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult r = Spoolex({"-Clear"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, Bound + 1s);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "Clearing the log\n");
    EXPECT_TRUE(IsEmpty(m_Main.m_Logger));
    EXPECT_EQ(Word(), 0u);

    const std::filesystem::path snapshots = Work() / "snapshots";
    std::filesystem::create_directories(snapshots);
    WriteMainSettings("AutoLogToDiskEnabled=TRUE\nAutoLogToDiskPath=" + snapshots.string() + "\n");
    const ProcessResult w = LogWrite({"--count", std::to_string(Records)});
    EXPECT_EQ(w.exitCode, 0) << w.err;
    EXPECT_FALSE(std::filesystem::is_empty(snapshots));
    EXPECT_EQ(Word(), 0u);
}

// A writer stopped (Ctrl-Z) inside its entries for longer than the bound is alive: its counts
// stay in the word, the clear says that the log is busy and changes nothing, and other writers
// go on. When the writer goes on and ends, the word is free and the clear succeeds.
TEST_F(LockRepairTest, AWriterStoppedPastTheBoundKeepsItsShareAndLeavesTheWordSane)
{
    auto writer = BusyWriter();
    ASSERT_TRUE(Within(10s, [&] { return m_Main.m_Logger.EntryHasData(Newest); }));
    bool inside = false;
    for (int attempt = 0; attempt < 50 && !inside; ++attempt) {
        writer->Signal(SIGCONT);
        std::this_thread::sleep_for(2ms);
        writer->Signal(SIGSTOP);
        std::this_thread::sleep_for(20ms);
        inside = Word() != 0;
    }
    ASSERT_TRUE(inside) << "the writer was never stopped inside an entry";
    const std::uint32_t held = Word();
    const ProcessResult r = Spoolex({"-Clear"});
    EXPECT_EQ(r.out, "Clearing the log\nThe log is busy: a writer did not finish; it was not cleared.\n");
    EXPECT_EQ(Word(), held);
    EXPECT_EQ(LogWrite({"another writer goes on"}).exitCode, 0);
    EXPECT_EQ(Word(), held);

    writer->Signal(SIGCONT);
    std::this_thread::sleep_for(50ms);
    writer->Signal(SIGTERM);
    const ProcessResult w = writer->Wait();
    EXPECT_EQ(w.exitCode, 128 + SIGTERM) << w.err;
    EXPECT_EQ(Word(), 0u) << std::hex << Word();
    EXPECT_EQ(Spoolex({"-Clear"}).out, "Clearing the log\n");
}

// Ctrl-C on a clear that waits for a live party: the clear waits on, clears once the party
// left, releases its share, and then ends by the signal. The word is what it was before.
TEST_F(LockRepairTest, InterruptedWaitingClearLeavesTheWordAsBefore)
{
    auto env = Environment();
    env["HVX_TEST_LOCK_WAIT_MS"] = "10000"; // the parties here are alive: nothing is taken out
    for (const bool writer : {true, false}) {
        SCOPED_TRACE(writer ? "a writer inside" : "a snapshot's all-lock");
        Seed(m_Main.m_Logger);
        const std::uint32_t before = Word();
        std::atomic<bool> release{false};
        std::atomic<bool> holding{false};
        std::thread party([&] {
            std::unique_ptr<MemoryLogger::WriteLineLock> inside;
            std::unique_ptr<MemoryLogger::AllLock> all;
            if (writer) inside = std::make_unique<MemoryLogger::WriteLineLock>(m_Lock);
            else all = std::make_unique<MemoryLogger::AllLock>(m_Lock);
            holding = true;
            while (!release) std::this_thread::sleep_for(1ms);
        });
        ASSERT_TRUE(Within(5s, [&] { return holding.load(); }));
        auto clear = Start(SPOOLEX_BINARY, {"-Clear"}, env);
        std::this_thread::sleep_for(300ms); // it has opened the logs and waits
        clear->Signal(SIGINT);
        std::this_thread::sleep_for(100ms);
        EXPECT_FALSE(IsEmpty(m_Main.m_Logger));
        release = true;
        party.join();
        const ProcessResult r = clear->Wait();
        EXPECT_EQ(r.exitCode, 128 + SIGINT) << r.out << r.err;
        EXPECT_TRUE(IsEmpty(m_Main.m_Logger));
        EXPECT_EQ(Word(), before);
    }
}

// Ctrl-C at any moment of a clear of a large log, also while its read share is held: the
// share never stays behind.
TEST_F(LockRepairTest, InterruptedClearNeverLeavesItsShare)
{
    const std::string big = MainName() + "big";
    WriteFile(MainIni(), "[Logging]\nName=" + big + "\nLengthOfRecord=64\nNumberOfRecords=400000\n");
    SegmentRemover remover;
    remover.AddLog(big);
    SharedMemoryLogger<MemoryLogger> log;
    ASSERT_TRUE(log.Open(big.c_str(), 400000, 64, SharedMemoryLogger<MemoryLogger>::Global));
    auto* word = static_cast<std::uint32_t*>(const_cast<void*>(log.LockSegment().GetAddress()));
    ASSERT_NE(word, nullptr);
    for (int delayMs = 0; delayMs < 30; delayMs += 3) {
        SCOPED_TRACE(delayMs);
        auto clear = Start(SPOOLEX_BINARY, {"-Clear"}, Environment());
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        clear->Signal(SIGINT);
        const int status = clear->Wait().exitCode;
        EXPECT_TRUE(status == 0 || status == 128 + SIGINT) << status;
        EXPECT_EQ(std::atomic_ref<std::uint32_t>(*word).load(), 0u);
    }
}

// A writer ended by a stop signal while its snapshots are being written finishes them first:
// ending with one half-written would lose those entries from disk (the schedule has moved
// on) and leave its temporary file behind.
TEST_F(LockRepairTest, AWriterStoppedBySignalFinishesItsSnapshots)
{
    const std::filesystem::path snapshots = Work() / "snapshots";
    std::filesystem::create_directories(snapshots);
    WriteMainSettings("AutoLogToDiskEnabled=TRUE\nAutoLogToDiskPath=" + snapshots.string() + "\n");
    for (int run = 0; run < 8; ++run) {
        SCOPED_TRACE(run);
        auto writer = BusyWriter();
        // Its first snapshot is under way once the file or its temporary is there.
        ASSERT_TRUE(Within(10s, [&] { return !std::filesystem::is_empty(snapshots); }));
        writer->Signal(SIGTERM);
        const ProcessResult w = writer->Wait();
        EXPECT_EQ(w.exitCode, 128 + SIGTERM) << w.err;
        for (const auto& entry : std::filesystem::directory_iterator(snapshots))
            EXPECT_TRUE(entry.path().filename().string().ends_with(".log")) << entry.path();
        std::filesystem::remove_all(snapshots);
        std::filesystem::create_directories(snapshots);
    }
    EXPECT_EQ(Word(), 0u);
}

} // namespace

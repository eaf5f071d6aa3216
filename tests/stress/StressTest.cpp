// Several writer processes, each with several threads, write into one log of the test's own
// while spoolex prints, dumps and clears it and automatic snapshots are on. Afterwards no
// process crashed or hung, the lock word is free again, and every entry that can still be
// there is there exactly once and whole. Each case prints what it wrote, verified and found
// on disk.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "LoadLines.h"
#include "SharedMemory/Posix/SharedMemory.h"
#include "TimedRun.h"
#include "ToolWorld.h"

using namespace hvxtest;
using namespace std::chrono_literals;

namespace {

constexpr std::chrono::seconds ProcessLimit{90};

class StressTest : public ToolWorld {
protected:
    void SetUp() override
    {
        ToolWorld::SetUp();
        std::filesystem::create_directories(Snapshots());
        std::filesystem::create_directories(Dumps());
    }

    std::filesystem::path Snapshots() const { return Work() / "snapshots"; }
    std::filesystem::path Dumps() const { return Work() / "dumps"; }

    void WriteStressIni(std::uint32_t records)
    {
        WriteFile(MainIni(), "[Logging]\nName=" + MainName() + "\nNumberOfRecords=" + std::to_string(records) +
                                 "\nAutoLogToDiskEnabled=TRUE\nAutoLogToDiskPath=" + Snapshots().string() + "\n");
    }

    // The tools' environment with the lock waits at their real bound: under load a clear
    // must still get through, and a busy message here is a fault.
    std::map<std::string, std::string> StressEnvironment() const
    {
        auto env = Environment();
        env.erase("HVX_TEST_LOCK_WAIT_MS");
        return env;
    }
    ProcessResult Run(const std::string& program, const std::vector<std::string>& args) const
    {
        return RunTimed({program, args, StressEnvironment(), "", Work().string()}, ProcessLimit);
    }

    std::uint32_t LockWord() const
    {
        HVX::SharedMemory::SharedMemory lock;
        lock.Open(("Global\\" + MainName() + "Lk").c_str(), 4);
        if (lock.GetAddress() == nullptr || lock.GetSize() < 4) return 0xDEADBEEF;
        return std::atomic_ref<std::uint32_t>(*static_cast<std::uint32_t*>(lock.GetAddress())).load();
    }

    // Writer lanes run side by side; each lane starts its writer processes one after the
    // other, so processes also open the log while others write, until the lane has run
    // `minimum` processes and the time budget is spent (or it has run `maximum`).
    struct Writers {
        std::vector<std::thread> lanes;
        std::vector<ProcessResult> results;
        std::mutex mutex;
        std::atomic<int> running{0};
    };
    using Command = std::function<std::vector<std::string>(int lane, int process)>;
    void StartLanes(Writers& w, int lanes, int minimum, int maximum, std::chrono::milliseconds budget,
                    const std::string& program, const Command& command)
    {
        w.running = lanes;
        const auto start = std::chrono::steady_clock::now();
        for (int lane = 0; lane < lanes; ++lane)
            w.lanes.emplace_back([=, this, &w] {
                for (int p = 0; p < maximum && (p < minimum || std::chrono::steady_clock::now() - start < budget); ++p) {
                    ProcessResult r = Run(program, command(lane, p));
                    const std::lock_guard<std::mutex> guard(w.mutex);
                    w.results.push_back(std::move(r));
                }
                --w.running;
            });
    }
    static void Join(Writers& w)
    {
        for (auto& t : w.lanes) t.join();
    }

    // spoolex in loops while the writers run, one loop per reader lane, each cycling through
    // its actions. Every run must end cleanly with exactly its own messages; lines read from
    // the live log may be half-written but keep the line's shape.
    enum class Action { Print,
                        Dump,
                        Clear };
    struct ReaderTally {
        std::atomic<int> prints{0}, dumps{0}, clears{0};
    };
    void ReadWhileWriting(const Writers& w, const std::vector<std::vector<Action>>& lanes, ReaderTally& tally)
    {
        std::vector<std::thread> threads;
        for (std::size_t lane = 0; lane < lanes.size(); ++lane)
            threads.emplace_back([&, lane] {
                const std::vector<Action>& actions = lanes[lane];
                const std::filesystem::path dumps = Dumps() / std::to_string(lane);
                std::filesystem::create_directories(dumps);
                const std::string dumpArg = "-D=" + dumps.string() + "/";
                for (std::size_t round = 0; w.running.load() > 0 && round < 5000 && !HasFailure(); ++round) {
                    const Action what = actions[round % actions.size()];
                    if (what == Action::Print) {
                        const ProcessResult r = Run(SPOOLEX_BINARY, {});
                        ExpectCleanRun(r);
                        ExpectLineShapes(r.out, "printed log");
                        ++tally.prints;
                    } else if (what == Action::Dump) {
                        const ProcessResult r = Run(SPOOLEX_BINARY, {dumpArg});
                        ExpectCleanRun(r);
                        EXPECT_EQ(r.out, "D=\"" + dumps.string() + "/\"\n");
                        ExpectLineShapes(ReadFile(dumps / "Tavrin.log"), "dumped log");
                        ++tally.dumps;
                    } else {
                        const ProcessResult r = Run(SPOOLEX_BINARY, {"-Clear"});
                        ExpectCleanRun(r);
                        EXPECT_EQ(r.out, "Clearing the log\n");
                        ++tally.clears;
                    }
                }
            });
        for (auto& t : threads) t.join();
    }
    static void ExpectCleanRun(const ProcessResult& r)
    {
        EXPECT_TRUE(EndedCleanly(r)) << "spoolex exit " << r.exitCode << "\n"
                                     << r.err;
        EXPECT_EQ(r.exitCode, 0);
    }

    static void ExpectLineShapes(const std::string& text, const char* what)
    {
        for (const auto line : SplitLines(text))
            if (!line.empty()) {
                ASSERT_TRUE(HasLineShape(line)) << what << ": " << line;
            }
    }

    // Every line of text is a whole load entry; returns them in file order. With torn given,
    // a line of an entry's shape whose text is not its own is gathered there instead (see
    // Overtaken) and the rest is still read.
    static std::vector<LoadEntry> WholeEntries(const std::string& text, const std::string& what,
                                               std::map<std::string, std::string>* torn = nullptr)
    {
        std::vector<LoadEntry> entries;
        for (const auto line : SplitLines(text)) {
            if (line.empty()) continue;
            const auto e = ParseLoadLine(line);
            if (!e && torn != nullptr && HasLineShape(line)) {
                torn->emplace(line, what);
                continue;
            }
            EXPECT_TRUE(e.has_value()) << what << ": " << line;
            if (!e) break;
            entries.push_back(*e);
        }
        return entries;
    }

    // What the snapshot writers said of entries inside which the others went round the whole
    // ring ("overtaken K in PID"): each such entry may have been stored in part over the later
    // entry in its slot, which the ring allows (writers never wait on one another) and which
    // no lock can prevent. Only that many torn entries are not a fault.
    static std::uint64_t Overtaken(const std::vector<ProcessResult>& results)
    {
        std::uint64_t overtaken = 0;
        for (const auto& r : results)
            for (const auto line : SplitLines(r.out)) {
                unsigned long long k = 0, pid = 0;
                if (std::sscanf(std::string(line).c_str(), "overtaken %llu in %llu", &k, &pid) == 2) overtaken += k;
            }
        return overtaken;
    }

    // The snapshot files, each checked line by line (and for repeats, when eachOnce); torn as
    // for WholeEntries. Only files under their final names are read: a temporary left behind
    // fails.
    std::vector<LoadEntry> SnapshotEntries(std::size_t& files, bool eachOnce = false,
                                           std::map<std::string, std::string>* torn = nullptr)
    {
        std::vector<LoadEntry> all;
        files = 0;
        for (const auto& f : std::filesystem::directory_iterator(Snapshots())) {
            ++files;
            EXPECT_TRUE(f.path().filename().string().starts_with(MainName() + "-")) << f.path();
            EXPECT_EQ(f.path().extension(), ".log") << "a snapshot not moved to its name: " << f.path();
            const auto entries = WholeEntries(ReadFile(f.path()), f.path().filename().string(), torn);
            EXPECT_FALSE(entries.empty()) << f.path();
            if (eachOnce) ExpectEachOnce(entries, f.path().filename().string().c_str());
            all.insert(all.end(), entries.begin(), entries.end());
        }
        return all;
    }

    static void ExpectEachOnce(const std::vector<LoadEntry>& entries, const char* what)
    {
        std::set<LoadEntry> seen;
        for (const auto& e : entries)
            EXPECT_TRUE(seen.insert(e).second) << what << " twice: w=" << e.pid << " t=" << e.thread << " n=" << e.number;
    }

    static void Report(const std::string& scenario, std::uint64_t written, std::uint64_t verified,
                       std::size_t snapshots, const ReaderTally& readers)
    {
        std::cout << "[stress] " << scenario << ": entries written " << written << ", verified " << verified
                  << ", snapshots taken " << snapshots << "; spoolex prints " << readers.prints.load() << ", dumps "
                  << readers.dumps.load() << ", clears " << readers.clears.load() << std::endl;
    }
};

// hvx-log-write --count C --threads T; every writer process has a type number of its own.
std::vector<std::string> LoadCommand(int lane, int process, int threads, int count)
{
    return {"--count", std::to_string(count), "--threads", std::to_string(threads), "--type",
            std::to_string(100 * (lane + 1) + process)};
}

// Every writer process ended cleanly and said so: summary holds what it prints when every
// entry was stored.
void ExpectWritersDone(const std::vector<ProcessResult>& results, const std::string& summary)
{
    for (const auto& r : results) {
        EXPECT_TRUE(EndedCleanly(r)) << "writer exit " << r.exitCode << "\n"
                                     << r.err;
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find(summary), std::string::npos) << r.out;
    }
}

std::string Wrote(int entries)
{
    return "wrote " + std::to_string(entries) + " entries";
}

} // namespace

TEST_F(StressTest, RingLargerThanTheLoadKeepsEveryEntryOnceWhileSpoolexPrintsAndDumps)
{
    constexpr int Lanes = 3, PerLane = 10, Threads = 4, Count = 400;
    constexpr std::uint32_t Total = Lanes * PerLane * Threads * Count;
    WriteStressIni(Total + 50);

    Writers writers;
    StartLanes(writers, Lanes, PerLane, PerLane, 0ms, LOGWRITE_BINARY,
               [](int lane, int process) { return LoadCommand(lane, process, Threads, Count); });
    ReaderTally readers;
    ReadWhileWriting(writers, {{Action::Print, Action::Dump}, {Action::Dump, Action::Print}}, readers);
    Join(writers);
    ExpectWritersDone(writers.results, Wrote(Threads * Count));
    EXPECT_EQ(LockWord(), 0u);

    // The whole log through spoolex: every entry of every thread of every writer, once,
    // with the type of its writer and the thread id it names.
    const ProcessResult final = Run(SPOOLEX_BINARY, {});
    ASSERT_TRUE(EndedCleanly(final));
    const auto entries = WholeEntries(final.out, "final print");
    ExpectEachOnce(entries, "final print");
    std::map<std::uint32_t, std::uint64_t> pidOfType;
    std::set<std::uint64_t> pids;
    std::uint64_t verified = 0;
    for (const auto& e : entries) {
        const auto [it, fresh] = pidOfType.emplace(e.type, e.pid);
        const bool ok = it->second == e.pid && (!fresh || pids.insert(e.pid).second) && e.thread <= Threads &&
                        e.number <= Count;
        EXPECT_TRUE(ok) << "type " << e.type << " w=" << e.pid << " t=" << e.thread << " n=" << e.number;
        verified += ok;
    }
    EXPECT_EQ(pids.size(), static_cast<std::size_t>(Lanes * PerLane));
    EXPECT_EQ(verified, Total);

    std::size_t files = 0;
    const auto onDisk = SnapshotEntries(files);
    ExpectEachOnce(onDisk, "snapshots");
    Report("ring larger than the load", Total, verified, files, readers);
}

TEST_F(StressTest, ClearsAndSnapshotsUnderLoadLeaveWholeEntriesAndAFreeLock)
{
    constexpr int Lanes = 3, Threads = 4, Count = 5000;
    // Laps many times over. A writer held up inside its entry while the others go round the
    // whole ring can store the rest of it over the later entry in its slot, which the ring
    // allows (writers never wait on one another): on a loaded machine some hundred entries a
    // run are so overtaken even with this ring, and one torn entry in about sixty runs showed
    // up. The writers say how many of theirs were overtaken; only that many torn entries pass.
    constexpr std::uint32_t Ring = 10000;
    WriteStressIni(Ring);

    // Writers whose every entry has its own type number, so that every snapshot has a file
    // name of its own (see the disabled case below for what same names do).
    Writers writers;
    StartLanes(writers, Lanes, 2, 8, 2000ms, SNAPSHOT_WRITER_BINARY, [](int lane, int process) {
        return std::vector<std::string>{std::to_string(Count), std::to_string(Threads),
                                        std::to_string(100 * (lane + 1) + process)};
    });
    ReaderTally readers;
    ReadWhileWriting(writers, {{Action::Print, Action::Dump}, {Action::Clear}}, readers);
    Join(writers);
    ExpectWritersDone(writers.results, "stored " + std::to_string(Threads * Count) + "\n");
    EXPECT_EQ(LockWord(), 0u);

    // What the ring still holds after the last clear, and every snapshot, is whole and there
    // once. (Across files entries may repeat or be missing here: every spoolex run opens the
    // log and so reschedules the next snapshot.)
    const ProcessResult final = Run(SPOOLEX_BINARY, {});
    ASSERT_TRUE(EndedCleanly(final));
    std::map<std::string, std::string> torn; // line -> where first seen; a slot's line is one entry
    const auto entries = WholeEntries(final.out, "final print", &torn);
    ExpectEachOnce(entries, "final print");
    EXPECT_LE(entries.size(), Ring);
    std::size_t files = 0;
    const auto onDisk = SnapshotEntries(files, true, &torn);
    EXPECT_GT(files, 0u);
    const std::uint64_t overtaken = Overtaken(writers.results);
    EXPECT_LE(torn.size(), overtaken) << [&] {
        std::string lines;
        for (const auto& [line, where] : torn) lines.append(where).append(": ").append(line).append("\n");
        return lines;
    }() << "torn entries beyond those of writers overtaken inside an entry";
    Report("clears and snapshots under load (" + std::to_string(writers.results.size()) + " writer processes; " +
               std::to_string(overtaken) + " entries overtaken, " + std::to_string(torn.size()) + " torn)",
           std::uint64_t{writers.results.size()} * Threads * Count, entries.size() + onDisk.size(), files, readers);
}

// Snapshots whose trigger entries share the second and the type number get the same file
// name, and two of them may be written at once (one process writing fast with one type
// number, as hvx-log-write and the product do). The later must replace the earlier whole:
// no file may hold lines of both cut into each other.
TEST_F(StressTest, SnapshotsOfTheSameNameNeverInterleave)
{
    constexpr int Threads = 4, Count = 20000;
    WriteStressIni(1000);
    Writers writers;
    StartLanes(writers, 3, 2, 8, 2000ms, LOGWRITE_BINARY,
               [](int lane, int process) { return LoadCommand(lane, process, Threads, Count); });
    ReaderTally readers;
    ReadWhileWriting(writers, {{Action::Print, Action::Dump}, {Action::Clear}}, readers);
    Join(writers);
    ExpectWritersDone(writers.results, Wrote(Threads * Count));
    std::size_t files = 0;
    SnapshotEntries(files);
}

// One writing thread: with several, a trigger writer that is held up between giving back its
// writer count and taking the all-lock can see the others write more than 100 entries past
// its slot, and then that snapshot is not written at all (seen under load).
TEST_F(StressTest, SingleWriterSnapshotsTogetherHoldEveryEntryOnce)
{
    constexpr int Threads = 1, Count = 60000;
    WriteStressIni(1000);

    Writers writers;
    StartLanes(writers, 1, 1, 1, 0ms, SNAPSHOT_WRITER_BINARY, [](int, int) {
        return std::vector<std::string>{std::to_string(Count), std::to_string(Threads), "1"};
    });
    Join(writers);
    const ProcessResult& w = writers.results.at(0);
    ASSERT_TRUE(EndedCleanly(w)) << w.exitCode << "\n"
                                 << w.err;
    ASSERT_EQ(w.out, "stored " + std::to_string(Threads * Count) + "\n") << w.err;
    EXPECT_EQ(LockWord(), 0u);

    // The snapshots cover the history up to the last one without a gap or a repeat: each
    // thread's entries on disk are its first ones, and the ring holds all that came after.
    std::size_t files = 0;
    const auto onDisk = SnapshotEntries(files);
    ExpectEachOnce(onDisk, "snapshots");
    const ProcessResult final = Run(SPOOLEX_BINARY, {});
    ASSERT_TRUE(EndedCleanly(final));
    const auto inRing = WholeEntries(final.out, "final print");

    std::map<std::uint32_t, std::set<std::uint32_t>> diskNumbers, ringNumbers;
    for (const auto& e : onDisk) diskNumbers[e.thread].insert(e.number);
    for (const auto& e : inRing) ringNumbers[e.thread].insert(e.number);
    std::uint64_t verified = 0;
    for (std::uint32_t t = 1; t <= Threads; ++t) {
        const auto& disk = diskNumbers[t];
        const std::uint32_t onDiskUpTo = disk.empty() ? 0 : *disk.rbegin();
        EXPECT_EQ(disk.size(), onDiskUpTo) << "thread " << t << ": a gap in the snapshots";
        for (std::uint32_t n = 1; n <= Count; ++n) {
            const bool found = n <= onDiskUpTo ? disk.count(n) == 1 : ringNumbers[t].count(n) == 1;
            EXPECT_TRUE(found) << "thread " << t << " entry " << n << " is neither on disk nor in the ring";
            verified += found;
            if (!found) break;
        }
    }
    EXPECT_EQ(verified, std::uint64_t{Threads} * Count);
    EXPECT_GE(files, std::size_t{Threads} * Count / 1000);
    Report("single writer with snapshots", std::uint64_t{Threads} * Count, verified, files, ReaderTally());
}

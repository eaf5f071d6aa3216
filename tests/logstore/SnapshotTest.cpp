#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CapturedSystemLog.h"
#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"
#include "Logging/SharedMemoryLogger/SharedMemoryLogger.h"

#include "LocalLog.h"
#include "SmallDisk.h"
#include "TestSegments.h"

using namespace logstore;
using hvxtest::Names;
using hvxtest::ReadAll;
namespace fs = std::filesystem;

namespace {

// Text of every line of every file in dir, counted.
std::map<std::string, int> EntriesOnDisk(const fs::path& dir, int* files = nullptr)
{
    std::map<std::string, int> seen;
    int n = 0;
    for (const auto& f : fs::directory_iterator(dir)) {
        ++n;
        std::ifstream in(f.path());
        std::string line;
        while (std::getline(in, line)) ++seen[line.substr(line.rfind(' ') + 1)];
    }
    if (files != nullptr) *files = n;
    return seen;
}

using hvxtest::CapturedSystemLog;

// The name of the snapshot that the entry logged at micros with type 5 triggers.
std::string SnapshotName(const std::string& prefix, std::int64_t micros)
{
    const auto time = At(micros);
    return prefix + "-" + HVX::StringFormat::GetNumericDateStamp(time) + "-" +
           HVX::StringFormat::GetNumericTimeStamp(time) + "-0000000005.log";
}

// Entries first..first+count-1, one second apart, type 5.
void LogSeconds(MemoryLogger& logger, int first, int count)
{
    for (int i = first; i < first + count; ++i)
        ASSERT_TRUE(logger.LogStr(At(May2020 + i * 1000000LL), 5, 1, 0, std::to_string(i).c_str()));
}

// Where a formatted line's text starts at indent level 0: date, time, type and thread before it.
constexpr std::size_t TextColumn = 54;

// The snapshot files of dir by name, each name's files in the order of their numbers
// (NAME.log first, then NAME-2.log, NAME-3.log, ...), with the texts of their lines.
std::map<std::string, std::vector<std::vector<std::string>>> NumberedSeries(const fs::path& dir)
{
    std::map<std::string, std::map<int, std::vector<std::string>>> numbered;
    for (const auto& f : fs::directory_iterator(dir)) {
        std::string stem = f.path().stem().string(); // p-YYYYMMDD-HHMMSS-TTTTTTTTTT[-N]
        int number = 1;
        const std::size_t dash = stem.rfind('-');
        if (stem.size() - dash - 1 < 10) {
            number = std::stoi(stem.substr(dash + 1));
            stem.resize(dash);
        }
        std::ifstream in(f.path());
        std::vector<std::string> texts;
        for (std::string line; std::getline(in, line);) texts.push_back(line.substr(TextColumn));
        numbered[stem][number] = std::move(texts);
    }
    std::map<std::string, std::vector<std::vector<std::string>>> series;
    for (auto& [stem, files] : numbered) {
        int expected = 1;
        for (auto& [number, texts] : files) {
            EXPECT_EQ(number, expected++) << stem << ": a number was left out";
            series[stem].push_back(std::move(texts));
        }
    }
    return series;
}

} // namespace

TEST(Snapshots, EveryEntryReachesDiskExactlyOnce)
{
    ZoneScope zone("UTC");
    hvxtest::TempDir dir;
    auto log = std::make_unique<LocalLog>(1000, 32);
    log->logger.SetLoggingToDisk(dir.Str().c_str(), "Tavrin");
    EXPECT_EQ(log->Word(20), 899u);
    const int total = 3 * 900 + 50;
    for (int i = 0; i < total; ++i) {
        // One second apart, so no two snapshot files share a name.
        ASSERT_TRUE(log->logger.LogStr(At(May2020 + i * 1000000LL), 5, 1, 0, std::to_string(i).c_str()));
        if (i == 899) {
            EXPECT_EQ(log->Word(20), 799u);
        }
    }
    log->logger.WaitForAllSavingToDiskThreadsToFinishWriting();
    EXPECT_EQ(log->Lock(), 0u);

    int files = 0;
    const auto seen = EntriesOnDisk(dir.Path(), &files);
    EXPECT_EQ(files, 3);
    EXPECT_EQ(seen.size(), 2700u);
    for (int i = 0; i < 2700; ++i) EXPECT_EQ(seen.count(std::to_string(i)) ? seen.at(std::to_string(i)) : 0, 1) << i;

    // The first file is named after its trigger entry, number 899.
    const auto trigger = At(May2020 + 899 * 1000000LL);
    const fs::path first = dir.Path() / ("Tavrin-" + HVX::StringFormat::GetNumericDateStamp(trigger) + "-" +
                                         HVX::StringFormat::GetNumericTimeStamp(trigger) + "-0000000005.log");
    EXPECT_TRUE(fs::exists(first)) << first;
}

TEST(Snapshots, SchedulingFollowsTheCurrentIndex)
{
    LocalLog log(1000, 16);
    for (int i = 0; i < 51; ++i) log.Log("x");            // current index 50
    log.logger.SetLoggingToDisk("/nonexistent-dir", "p"); // off: N - 101
    EXPECT_EQ(log.Word(20), 899u);
    log.logger.SetLoggingToDisk("/nonexistent-dir", "p"); // on: 100 behind the current index
    EXPECT_EQ(log.Word(20), 950u);
    log.logger.SetLoggingToDisk(nullptr, "p");
    EXPECT_EQ(log.Word(20), 0xFFFFFFFFu);
    EXPECT_FALSE(log.logger.LoggingToDiskEnabled());
}

TEST(Snapshots, DisablingADetachedLoggerKeepsItsSettings)
{
    MemoryLogger logger;
    logger.SetLoggingToDisk("/tmp", "p");
    logger.DisableLoggingToDisk();
    EXPECT_TRUE(logger.LoggingToDiskEnabled());
    EXPECT_EQ(logger.GetSanitizedPath(), "/tmp/");
}

TEST(Snapshots, SanitizedPath)
{
    struct Case {
        const char *dir, *path;
    } cases[] = {{"", ""}, {"/tmp/", "/tmp/"}, {"/tmp", "/tmp/"}, {"C:\\logs\\", "C:\\logs\\"}, {"rel", "rel/"}};
    LocalLog log(1000, 8);
    for (const auto& c : cases) {
        log.logger.SetLoggingToDisk(c.dir, "p");
        EXPECT_EQ(log.logger.GetSanitizedPath(), c.path) << c.dir;
    }
}

TEST(LogFiles, RangesSkipEmptySlotsAndMakeNoFileForNothing)
{
    hvxtest::TempDir dir;
    LocalLog log(1000, 16);
    const std::string empty = dir.Str() + "/empty.log";
    EXPECT_TRUE(log.logger.WriteCurrentLogDataToFile(empty.c_str()));
    EXPECT_FALSE(fs::exists(empty));

    log.Log("a");
    log.Log("b");
    const std::string all = dir.Str() + "/all.log";
    ASSERT_TRUE(log.logger.WriteCurrentLogDataToFile(all.c_str()));
    std::ifstream in(all);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, log.Text());

    const std::string part = dir.Str() + "/part.log";
    EXPECT_TRUE(log.logger.WriteCurrentLogDataToFileWithRange(part.c_str(), 0, 999)); // only "a"
    const auto seen = EntriesOnDisk(dir.Path());
    EXPECT_EQ(seen.at("a"), 2);
    EXPECT_EQ(seen.at("b"), 1); // from all.log only
    EXPECT_TRUE(log.logger.WriteCurrentLogDataToFileWithRange(part.c_str(), 5, 5));
    EXPECT_FALSE(log.logger.WriteCurrentLogDataToFile((dir.Str() + "/missing/x.log").c_str()));
}

TEST(LogFiles, ADumpOfAWrappedRingMatchesTheReadOutAcrossManyBatches)
{
    ZoneScope zone("UTC");
    hvxtest::TempDir dir;
    LocalLog log(5000, 512);
    // 2.5 MB of lines, so the dump writes several batches; the ring wraps half way.
    for (int i = 0; i < 7500; ++i) {
        const std::string text = std::to_string(i) + std::string(400 + i % 50, static_cast<char>('a' + i % 26));
        ASSERT_TRUE(log.logger.LogStr(At(May2020 + i * 1000003LL), static_cast<std::uint32_t>(i), 0x1f,
                                      static_cast<std::uint16_t>(i % 5), text.c_str()));
    }
    const std::string path = dir.Str() + "/all.log";
    ASSERT_TRUE(log.logger.WriteCurrentLogDataToFile(path.c_str()));
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string expected = log.Text();
    EXPECT_GT(expected.size(), std::size_t{2} << 20);
    EXPECT_EQ(text.size(), expected.size());
    EXPECT_TRUE(text == expected);
}

// A write that fails halfway through the batches (here a file size limit) fails the dump with
// its cause and leaves neither the file nor its temporary. Run in a child, as the limit is the
// whole process's.
TEST(LogFiles, AFailedWriteIsReported)
{
    hvxtest::TempDir dir;
    const fs::path path = dir.Path() / "Tavrin.log";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        LocalLog log(1000, 64);
        for (int i = 0; i < 1000; ++i) log.Log("an entry long enough to pass the limit soon");
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) ::_exit(2);
        const bool written = log.logger.WriteCurrentLogDataToFile(path.c_str());
        ::_exit(!written && errno == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

// Busy writers may reserve more than 100 slots between the trigger entry and the copy; the
// snapshot then holds the whole copy instead of being dropped.
TEST(Snapshots, ACopyTakenLateStillReachesDisk)
{
    hvxtest::TempDir dir;
    LocalLog log(1000, 16);
    for (int i = 0; i < 1000; ++i) log.Log(std::to_string(i).c_str(), 2, May2020 + i);
    log.logger.SetLoggingToDisk(dir.Str().c_str(), "late");
    const std::uint32_t current = log.Word(16);
    const std::uint32_t trigger = (current + 1000 - 150) % 1000; // 150 entries got in after it
    ASSERT_TRUE(log.logger.StartThreadForWritingLoggingSnapShotToDisk(
        log.logger.GetBlankInstance(), std::make_unique<HVX::Util::ByteBuffer>(log.Block(), log.size), At(May2020), 2,
        trigger));
    log.logger.WaitForAllSavingToDiskThreadsToFinishWriting();
    int files = 0;
    const auto seen = EntriesOnDisk(dir.Path(), &files);
    EXPECT_EQ(files, 1);
    EXPECT_EQ(seen.size(), 1000u);
}

// A folder that cannot take a snapshot: no file and no temporary stay behind, the cause is
// told to the system log once per folder and cause, and the next scheduled snapshot tries
// again and succeeds once the folder is there.
TEST(Snapshots, FailuresLeaveNothingAreReportedOnceAndAreTriedAgain)
{
    ZoneScope zone("UTC");
    CapturedSystemLog system;
    hvxtest::TempDir dir;
    const fs::path later = dir.Path() / "later";
    LocalLog log(1000, 32);
    log.logger.SetLoggingToDisk(later.c_str(), "p");
    // Two snapshots, both into the missing folder, one after the other so the report names the first.
    LogSeconds(log.logger, 0, 900);
    log.logger.WaitForAllSavingToDiskThreadsToFinishWriting();
    LogSeconds(log.logger, 900, 900);
    log.logger.WaitForAllSavingToDiskThreadsToFinishWriting();
    const auto messages = system.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find((later / SnapshotName("p", May2020 + 899 * 1000000LL)).string()), std::string::npos)
        << messages[0];
    EXPECT_NE(messages[0].find(std::strerror(ENOENT)), std::string::npos) << messages[0];

    // Another folder is another report.
    LocalLog other(1000, 32);
    other.logger.SetLoggingToDisk((dir.Path() / "elsewhere").c_str(), "p");
    LogSeconds(other.logger, 0, 900);
    other.logger.WaitForAllSavingToDiskThreadsToFinishWriting();
    EXPECT_EQ(system.Messages().size(), 2u);

    fs::create_directories(later);
    LogSeconds(log.logger, 1800, 900);
    log.logger.WaitForAllSavingToDiskThreadsToFinishWriting();
    EXPECT_EQ(Names(later), std::vector<std::string>{SnapshotName("p", May2020 + 2699 * 1000000LL)});
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"later"}));
    EXPECT_EQ(system.Messages().size(), 2u);
}

// A snapshot that meets a full disk leaves no file (nor a temporary) and tells the system log
// the cause; once there is room again, the next scheduled snapshot is written.
TEST(Snapshots, AFullDiskLeavesNoFileAndTheNextSnapshotTriesAgain)
{
    ZoneScope zone("UTC");
    hvxtest::TempDir dir;
    const fs::path folder = dir.Path() / "disk";
    fs::create_directories(folder);
    const auto report = hvxtest::WithSmallDisk(folder, 1 << 20, [&] {
        CapturedSystemLog system;
        LocalLog log(1000, 32);
        log.logger.SetLoggingToDisk(folder.c_str(), "p");
        LogSeconds(log.logger, 0, 900);
        log.logger.WaitForAllSavingToDiskThreadsToFinishWriting();
        std::string r = "full:";
        for (const auto& name : Names(folder)) r += " " + name;
        for (const auto& message : system.Messages()) r += "\n" + message;
        fs::remove(folder / "filler");
        LogSeconds(log.logger, 900, 900);
        log.logger.WaitForAllSavingToDiskThreadsToFinishWriting();
        r += "\nroom:";
        for (const auto& name : Names(folder)) r += " " + name;
        return r;
    });
    if (!report) GTEST_SKIP() << "no mount namespace here";
    const std::string first = (folder / SnapshotName("p", May2020 + 899 * 1000000LL)).string();
    EXPECT_EQ(*report, "full: filler\ncannot write log snapshot " + first + ": " + std::strerror(ENOSPC) +
                           " (further snapshots into this folder failing alike are not reported)\nroom: " +
                           SnapshotName("p", May2020 + 1799 * 1000000LL));
}

// Snapshots that share a second and a type each keep their file: the later one is numbered
// instead of replacing the earlier, whose entries would then be on disk nowhere.
TEST(Snapshots, SnapshotsOfOneSecondKeepEveryEntry)
{
    ZoneScope zone("UTC");
    hvxtest::TempDir dir;
    LocalLog log(1000, 32);
    log.logger.SetLoggingToDisk(dir.Str().c_str(), "p");
    for (int i = 0; i < 2 * 900; ++i)
        ASSERT_TRUE(log.logger.LogStr(At(May2020), 5, 1, 0, std::to_string(i).c_str()));
    log.logger.WaitForAllSavingToDiskThreadsToFinishWriting();

    const std::string name = SnapshotName("p", May2020);
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{name.substr(0, name.size() - 4) + "-2.log", name}));
    const auto seen = EntriesOnDisk(dir.Path());
    for (int i = 0; i < 1800; ++i) EXPECT_EQ(seen.count(std::to_string(i)) ? seen.at(std::to_string(i)) : 0, 1) << i;
}

// A link planted under a snapshot's name is left as it is, its target untouched: the snapshot
// takes the next free name. Temporaries
// of writers that died over a minute ago are cleared away; those of a live writer, young
// ones and other logs' are kept.
TEST(Snapshots, PlantedLinksAreLeftAloneAndDeadWritersTemporariesRemoved)
{
    ZoneScope zone("UTC");
    hvxtest::TempDir dir;
    const fs::path folder = dir.Path() / "logs";
    fs::create_directories(folder);
    const fs::path victim = dir.Path() / "victim";
    std::ofstream(victim) << "untouched\n";
    const std::string name = SnapshotName("p", May2020 + 899 * 1000000LL);
    fs::create_symlink(victim, folder / name);

    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0); // gone now
    const auto temporary = [&](const std::string& prefix, pid_t pid, bool old) {
        std::string n =
            prefix + "-20200101-000000-0000000005.log." + std::to_string(pid) + "-0123456789abcdef.partial";
        std::ofstream(folder / n) << "half";
        if (old) fs::last_write_time(folder / n, fs::file_time_type::clock::now() - std::chrono::minutes(5));
        return n;
    };
    const std::string deadOld = temporary("p", child, true);
    const std::vector<std::string> kept = {temporary("p", child, false), temporary("p", ::getppid(), true),
                                           temporary("q", child, true)};

    LocalLog log(1000, 32);
    log.logger.SetLoggingToDisk(folder.c_str(), "p");
    LogSeconds(log.logger, 0, 900);
    log.logger.WaitForAllSavingToDiskThreadsToFinishWriting();

    EXPECT_EQ(ReadAll(victim), "untouched\n");
    EXPECT_TRUE(fs::is_symlink(folder / name));
    const std::string numbered = name.substr(0, name.size() - 4) + "-2.log";
    EXPECT_NE(ReadAll(folder / numbered).find(" 899"), std::string::npos);
    std::vector<std::string> expected = kept;
    expected.push_back(name);
    expected.push_back(numbered);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(folder), expected);
}

// A block claiming far more than its ring (a segment grown behind the log's back) is copied
// only as far as the ring: everything after the ring is unreadable here, so a copy of the
// whole block would fault.
TEST(Snapshots, AGrownBlockIsCopiedOnlyAsFarAsTheRing)
{
    hvxtest::TempDir dir;
    const std::uint64_t ring = MemoryLogger::GetSizeOfMemoryRequired(1000, 32);
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t readable = (ring + page - 1) / page * page;
    const std::size_t claimed = readable + (std::size_t{1} << 30);
    void* block = ::mmap(nullptr, claimed, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    ASSERT_EQ(::mprotect(block, readable, PROT_READ | PROT_WRITE), 0);
    {
        std::uint32_t lock = 0;
        MemoryLogger logger;
        ASSERT_TRUE(logger.UseUninitializedNewMemory(block, claimed, 1000, 32, &lock));
        logger.SetLoggingToDisk(dir.Str().c_str(), "grown");
        LogSeconds(logger, 0, 900);
        logger.WaitForAllSavingToDiskThreadsToFinishWriting();
    }
    EXPECT_EQ(EntriesOnDisk(dir.Path()).size(), 900u);
    ::munmap(block, claimed);
}

// Files on request go through the same whole-or-nothing path, plain and enciphered: a
// missing folder gives false with the cause in errno, and a planted link is replaced.
TEST(LogFiles, FailuresAreToldAndLinksAreReplaced)
{
    hvxtest::TempDir dir;
    LocalLog plain(1000, 64);
    plain.Log("plain entry");
    std::vector<std::uint64_t> storage((MemoryLogger::GetSizeOfMemoryRequired(1000, 64) + 7) / 8);
    HVX::Logging::EncryptedMemoryLogger enciphered;
    ASSERT_TRUE(enciphered.UseUninitializedNewMemory(storage.data(), storage.size() * 8, 1000, 64, nullptr));
    ASSERT_TRUE(enciphered.LogStr(At(May2020), 2, 1, 0, "secret entry"));

    const fs::path victim = dir.Path() / "victim";
    std::ofstream(victim) << "untouched\n";
    for (MemoryLogger* logger : {static_cast<MemoryLogger*>(&plain.logger), static_cast<MemoryLogger*>(&enciphered)}) {
        errno = 0;
        EXPECT_FALSE(logger->WriteCurrentLogDataToFile((dir.Str() + "/missing/x.log").c_str()));
        EXPECT_EQ(errno, ENOENT);

        const fs::path link = dir.Path() / "link.log";
        fs::remove(link);
        fs::create_symlink(victim, link);
        ASSERT_TRUE(logger->WriteCurrentLogDataToFile(link.c_str()));
        EXPECT_FALSE(fs::is_symlink(link));
        EXPECT_GT(fs::file_size(link), 20u);
        EXPECT_EQ(ReadAll(victim), "untouched\n");
    }
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"link.log", "victim"}));
}

// Snapshots that share a name are numbered in the order of their trigger entries, whichever
// snapshot thread finishes first: with a single writer the files, in number order, hold the
// entries in the order they were written, each once. Large records make each file slow to
// write, so that threads overtake one another; several rounds, as that is a race.
TEST(Snapshots, SnapshotsOfOneSecondAreNumberedInTriggerOrder)
{
    ZoneScope zone("UTC");
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        hvxtest::TempDir dir;
        {
            LocalLog log(1000, 2048);
            log.logger.SetLoggingToDisk(dir.Str().c_str(), "p");
            for (int i = 0; i < 10 * 900; ++i)
                ASSERT_TRUE(log.logger.LogStr(At(May2020 + i), 5, 1, 0, std::to_string(i).c_str()));
            log.logger.WaitForAllSavingToDiskThreadsToFinishWriting();
        }
        const auto series = NumberedSeries(dir.Path());
        ASSERT_EQ(series.size(), 1u);
        const auto& files = series.begin()->second;
        ASSERT_EQ(files.size(), 10u);
        std::vector<std::string> all;
        for (const auto& texts : files) all.insert(all.end(), texts.begin(), texts.end());
        ASSERT_EQ(all.size(), 9000u);
        for (int i = 0; i < 9000; ++i) ASSERT_EQ(all[i], std::to_string(i)) << "at " << i;
    }
}

// The same across processes writing one log at once: the numbers follow the order in which
// the snapshots were taken, so along each name's numbers every writer's newest entry in a file
// is never older than in the file before. Several rounds, as that is a race.
TEST(Snapshots, SnapshotsOfOneSecondAreNumberedInTriggerOrderAcrossProcesses)
{
    ZoneScope zone("UTC");
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        using HVX::Logging::SharedMemoryLogger;
        const std::string name = hvxtest::UniqueLogName("snaporder");
        hvxtest::SegmentRemover remover;
        remover.AddLog(name);
        hvxtest::TempDir dir;
        constexpr int Writers = 4;
        constexpr int PerWriter = 3000;
        int go[2], ready[2];
        ASSERT_EQ(::pipe(go), 0);
        ASSERT_EQ(::pipe(ready), 0);
        const auto start = std::chrono::steady_clock::now(); // one clock for all the writers
        SharedMemoryLogger<MemoryLogger> made;               // made before the writers, who attach to it
        ASSERT_TRUE(made.Open(name.c_str(), 1000, 2048, SharedMemoryLogger<MemoryLogger>::Global));
        std::vector<pid_t> children;
        for (int w = 0; w < Writers; ++w) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(go[1]);
                ::close(ready[0]);
                // Every writer sets its folder before any entry is written: the schedule, which each
                // setting moves to 100 slots behind the current one, then stays that of a new log.
                SharedMemoryLogger<MemoryLogger> log;
                bool ok = log.Open(name.c_str(), 1000, 2048, SharedMemoryLogger<MemoryLogger>::Global);
                log.m_Logger.SetLoggingToDisk(dir.Str().c_str(), "p");
                char byte = 1;
                ok = ::write(ready[1], &byte, 1) == 1 && ok;
                ok = ::read(go[0], &byte, 1) == 0 && ok; // all start when the pipe closes
                {
                    // Stamps of one clock from the start of a second, so that the snapshots share
                    // their names for as long as the run takes less than that second.
                    for (int n = 0; ok && n < PerWriter; ++n) {
                        const auto elapsed =
                            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
                        const std::string text = "w" + std::to_string(w) + " " + std::to_string(n);
                        ok = log.m_Logger.LogStr(At(May2020 - 7000 + elapsed.count()), 5, 1, 0, text.c_str());
                    }
                }
                log.m_Logger.WaitForAllSavingToDiskThreadsToFinishWriting(); // _exit runs no destructor
                ::_exit(ok ? 0 : 1);
            }
            children.push_back(child);
        }
        ::close(ready[1]);
        for (int w = 0; w < Writers; ++w) {
            char byte = 0;
            ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        }
        ::close(ready[0]);
        ::close(go[0]);
        ::close(go[1]);
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        const auto series = NumberedSeries(dir.Path());
        std::size_t files = 0;
        for (const auto& [stem, numbered] : series) {
            std::map<std::string, int> newest; // writer -> its newest entry so far
            for (std::size_t k = 0; k < numbered.size(); ++k) {
                std::map<std::string, int> inFile;
                for (const std::string& text : numbered[k]) {
                    const std::size_t blank = text.find(' ');
                    int& n = inFile[text.substr(0, blank)];
                    n = std::max(n, std::stoi(text.substr(blank + 1)));
                }
                for (const auto& [writer, n] : inFile) {
                    EXPECT_GE(n, newest[writer]) << stem << " file " << k + 1 << " holds older entries of " << writer
                                                 << " than the file before it";
                    newest[writer] = std::max(newest[writer], n);
                }
                ++files;
            }
        }
        EXPECT_GE(files, 8u);
    }
}

// The viewer's refresh beside the formatting floor it cannot beat: OutputLoggingToStream of
// the same log into a stream that only counts. Logs are full (every slot holds an entry) and
// live in shared segments of this process's own, removed at exit.
//
// With --compare [NAME] the program instead runs its comparisons (those whose block name
// contains NAME: refresh, memory, follow, bounded, file, all, filter) in rounds, ours and the
// peer alternated: the refresh against the read-out, the memory the rows hold (10- and
// 200-character texts), the memory a file view holds (a dump, enciphered units, an archive)
// against the file, the memory of a long follow against a short one, All against one log, and
// the filter. It exits 1 when the long follow misses its goal.

#include "LogViewer/FileIndex/FileLineIndex.h"
#include "LogViewer/Model/LogArchiveExport.h"
#include "LogViewer/Model/LogFileReading.h"
#include "LogViewer/Model/LogSources.h"
#include "LogViewer/Model/LoggingTableViewController.h"
#include "Logging/LogFiles/EntryLine.h"
#include "Logging/LogFiles/ZipMembers.h"
#include "Logging/RingFollower/RingFollower.h"
#include "Logging/SegmentHeaders/EncryptedSourceOpening.h"
#include "TestSegments.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using HVX::LogViewer::Model::EncryptedLogger;
using HVX::LogViewer::Model::MainLogger;

// Discards what it is given and counts the bytes.
class CountingStreamBuf final : public std::streambuf {
public:
    std::uint64_t bytes = 0;

protected:
    int_type overflow(int_type ch) override
    {
        ++bytes;
        return traits_type::not_eof(ch);
    }
    std::streamsize xsputn(const char*, std::streamsize n) override
    {
        bytes += static_cast<std::uint64_t>(n);
        return n;
    }
};

// A full main log of records x 256 with messages of 32 to 255 characters (or all of
// textLength characters); with enciphered, full remote and utility logs of the same kind.
class FullLog final : public HVX::LogViewer::Model::LogSources {
public:
    explicit FullLog(std::uint32_t records, std::size_t textLength = 0, bool enciphered = false)
        : m_Name(hvxtest::UniqueLogName("viewer_bench")), m_Remote(m_Name + "_r"), m_Utility(m_Name + "_u"),
          m_Records(records), m_Enciphered(enciphered)
    {
        for (const auto* n : {&m_Name, &m_Remote, &m_Utility}) m_Remover.AddLog(*n);
        MainLogger logger;
        OpenMain(logger);
        Fill(logger.m_Logger, textLength, 0);
        if (!enciphered) return;
        EncryptedLogger remote;
        OpenRemote(remote);
        Fill(remote.m_Logger, textLength, 1);
        EncryptedLogger utility;
        OpenUtility(utility);
        Fill(utility.m_Logger, textLength, 2);
    }
    void OpenMain(MainLogger& logger) override
    {
        if (!logger.Open(m_Name.c_str(), m_Records, 256, MainLogger::Global)) std::abort();
    }
    // The enciphered logs with the cipher of the product's sources, as their writers install it.
    void OpenRemote(EncryptedLogger& logger) override
    {
        if (!m_Enciphered) return;
        if (!logger.Open(m_Remote.c_str(), m_Records, 256, EncryptedLogger::Global)) std::abort();
        logger.m_Logger.setEncrypter(m_SourceCipher);
    }
    void OpenUtility(EncryptedLogger& logger) override
    {
        if (!m_Enciphered) return;
        if (!logger.Open(m_Utility.c_str(), m_Records, 256, EncryptedLogger::Global)) std::abort();
        logger.m_Logger.setEncrypter(m_SourceCipher);
    }
    std::shared_ptr<void> HoldForClearing() override { return nullptr; }

private:
    void Fill(HVX::Logging::MemoryLogger& logger, std::size_t textLength, int offset)
    {
        std::string text;
        auto t = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
        for (std::uint32_t i = 0; i < m_Records; ++i) {
            text = "entry " + std::to_string(i) + " ";
            text.resize(textLength > 0 ? textLength : 32 + i % 224, static_cast<char>('a' + i % 26));
            if (!logger.LogStr(t + std::chrono::microseconds(3 * std::int64_t{i} + offset), i % 5, 0x7000012a4000 + i % 7,
                               static_cast<std::uint16_t>(textLength > 0 ? 0 : i % 3), text.c_str())) std::abort();
        }
    }

    HVX::BlowFish::CBlowFish m_SourceCipher =
        HVX::Logging::Sources::MakeSourceCipher(HVX::Logging::Sources::MakeCipherSettings("", "", ""));
    std::string m_Name;
    std::string m_Remote;
    std::string m_Utility;
    std::uint32_t m_Records;
    bool m_Enciphered;
    hvxtest::SegmentRemover m_Remover;
};

FullLog& LogOf(std::uint32_t records)
{
    static std::map<std::uint32_t, std::unique_ptr<FullLog>> logs;
    auto& log = logs[records];
    if (!log) log = std::make_unique<FullLog>(records);
    return *log;
}

void BM_OutputLoggingToStream(benchmark::State& state)
{
    FullLog& log = LogOf(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        MainLogger logger;
        log.OpenMain(logger);
        CountingStreamBuf sink;
        std::ostream out(&sink);
        logger.m_Logger.OutputLoggingToStream(out);
        benchmark::DoNotOptimize(sink.bytes);
    }
}

void BM_RefreshLogging(benchmark::State& state)
{
    FullLog& log = LogOf(static_cast<std::uint32_t>(state.range(0)));
    HVX::LogViewer::Model::LoggingTableViewController controller(log);
    for (auto _ : state) {
        controller.RefreshLogging();
        benchmark::DoNotOptimize(controller.rowCount());
    }
    state.counters["rows"] = controller.rowCount();
}

BENCHMARK(BM_OutputLoggingToStream)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshLogging)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

std::uint64_t StatusKiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stoull(line.substr(std::strlen(key)));
    return 0;
}

// The peak growth of anonymous resident memory (neither the shared segments nor mapped
// files count) while work runs, in bytes; what work keeps is freed before the next round.
template <typename Work>
double PeakAnonGrowth(Work work)
{
    ::malloc_trim(0);
    const std::uint64_t base = StatusKiB("RssAnon:");
    std::atomic<bool> done{false};
    std::atomic<std::uint64_t> peak{base};
    std::thread sampler([&] {
        while (!done) {
            peak = std::max<std::uint64_t>(peak, StatusKiB("RssAnon:"));
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    work();
    peak = std::max<std::uint64_t>(peak, StatusKiB("RssAnon:"));
    done = true;
    sampler.join();
    return static_cast<double>(peak - base) * 1024;
}

// PeakAnonGrowth of work in a child process, so that no round inherits the heap an earlier
// one left behind.
template <typename Work>
double PeakAnonGrowthInChild(Work work)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        const double growth = PeakAnonGrowth(work);
        const bool written = ::write(pipeEnds[1], &growth, sizeof growth) == static_cast<ssize_t>(sizeof growth);
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    double growth = -1;
    if (child < 0 || ::read(pipeEnds[0], &growth, sizeof growth) != static_cast<ssize_t>(sizeof growth)) growth = -1;
    ::close(pipeEnds[0]);
    if (child > 0) ::waitpid(child, nullptr, 0);
    return growth;
}

template <typename Work>
double Seconds(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::uint64_t FormattedBytes(FullLog& log)
{
    MainLogger logger;
    log.OpenMain(logger);
    CountingStreamBuf sink;
    std::ostream out(&sink);
    logger.m_Logger.OutputLoggingToStream(out);
    return sink.bytes;
}

// Set when a comparison's median missed its goal: --compare then exits 1.
bool s_GoalMissed = false;

// Ours and the peer alternated over rounds; prints the median ratio and its spread, marking a
// missed goal "MISSED" and a spread (max/min) of 1.3 or more "unsteady".
struct Comparison {
    std::vector<double> ours, peer;
    // The median ratio.
    double Print(const char* name, const char* unit, double scale, double goal) const
    {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < ours.size(); ++i) ratios.push_back(ours[i] / peer[i]);
        const auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        const double low = *std::min_element(ratios.begin(), ratios.end());
        const double high = *std::max_element(ratios.begin(), ratios.end());
        const bool met = median(ratios) <= goal;
        s_GoalMissed = s_GoalMissed || !met;
        std::printf("%s: ours %.3g %s, peer %.3g %s, ratio %.2f [%.2f–%.2f] (goal <= %g)%s%s\n", name,
                    median(ours) / scale, unit, median(peer) / scale, unit, median(ratios), low, high, goal,
                    met ? "" : " MISSED", high >= 1.3 * low ? " unsteady" : "");
        std::fflush(stdout);
        return median(ratios);
    }
};

constexpr int kRounds = 5;

// For the comparison with another viewer: a full 1000000 x 256 main log named name (its
// messages 32 to 255 characters) and its dump at dumpPath; both stay until standard input
// ends, then the log is removed.
int MakeLog(const char* name, const char* dumpPath)
{
    hvxtest::SegmentRemover remover;
    remover.AddLog(name);
    {
        MainLogger logger;
        if (!logger.Open(name, 1000000, 256, MainLogger::Global)) std::abort();
        std::string text;
        auto t = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
        for (std::uint32_t i = 0; i < 1000000; ++i) {
            text = "entry " + std::to_string(i) + " ";
            text.resize(32 + i % 224, static_cast<char>('a' + i % 26));
            if (!logger.m_Logger.LogStr(t + std::chrono::microseconds(i), i % 5, 0x7000012a4000 + i % 7, 0, text.c_str())) std::abort();
        }
        if (!logger.m_Logger.WriteCurrentLogDataToFile(dumpPath)) {
            std::fprintf(stderr, "cannot write %s\n", dumpPath);
            return 1;
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

// A dump of entries entries as the dump tool writes them, without a log in between (a log of
// 10^7 entries would take gigabytes of shared memory): texts of MakeLog's lengths, 32 to 255
// characters, but spread so that every screen of rows holds about as much text (the first
// rows of a file are shown first), every hundredth entry with a second line.
int MakeDump(const char* countText, const char* dumpPath)
{
    const std::uint64_t entries = std::strtoull(countText, nullptr, 10);
    std::FILE* out = std::fopen(dumpPath, "wb");
    if (out == nullptr) {
        std::perror(dumpPath);
        return 1;
    }
    const std::int64_t t0 = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count() -
                            86400000000LL;
    std::string lines, text;
    for (std::uint64_t i = 0; i < entries; ++i) {
        text = "entry " + std::to_string(i) + " ";
        text.resize(32 + (i * 97) % 224, static_cast<char>('a' + i % 26));
        if (i % 100 == 0) text += "\n  continued";
        HVX::Logging::LogFiles::AppendEntryLine(lines, t0 + static_cast<std::int64_t>(i) * 10, static_cast<std::uint32_t>(i % 5),
                                                0x7000012a4000 + i % 7, 0, text);
        if (lines.size() > (1u << 20) || i + 1 == entries) {
            if (std::fwrite(lines.data(), 1, lines.size(), out) != lines.size()) {
                std::perror(dumpPath);
                std::fclose(out);
                return 1;
            }
            lines.clear();
        }
    }
    if (std::fclose(out) != 0) {
        std::perror(dumpPath);
        return 1;
    }
    return 0;
}

// Indexes a file once, as the viewer does when it opens one: "SECONDS BYTES LINES HELD".
int IndexFile(const char* path)
{
    HVX::LogViewer::FileIndex::FileLineIndex index;
    std::string error;
    if (!index.Open(path, error, false)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    index.WaitUntilCaughtUp();
    const HVX::LogViewer::FileIndex::FileLineIndex::Progress progress = index.CurrentProgress();
    if (progress.state == HVX::LogViewer::FileIndex::FileLineIndex::State::Failed) {
        std::fprintf(stderr, "%s\n", progress.error.c_str());
        return 1;
    }
    std::printf("%.6f %llu %llu %llu\n", progress.seconds, static_cast<unsigned long long>(progress.bytes),
                static_cast<unsigned long long>(progress.lines), static_cast<unsigned long long>(index.BytesHeld()));
    return 0;
}

// With a filter, only the comparisons whose block name contains it run ("all", "file", ...).
// The anonymous resident memory of a child process that follows a full 10000-entry log while
// entries more are written, a step after every 1000 (so that the ring never laps between two
// steps); in bytes, once they are all read.
double FollowedMemoryInChild(std::uint64_t entries)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        double memory = -1;
        {
            FullLog log(10000);
            HVX::LogViewer::Model::LoggingTableViewController controller(log);
            controller.SetFollowing(true);
            MainLogger logger;
            log.OpenMain(logger);
            auto t = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
            std::string text;
            for (std::uint64_t i = 0; i < entries; ++i) {
                text = "followed entry " + std::to_string(i) + " ";
                text.resize(32 + i % 96, static_cast<char>('a' + i % 26));
                if (!logger.m_Logger.LogStr(t + std::chrono::microseconds(i), 2, 0x7000012a4000 + i % 7, 0, text.c_str())) std::abort();
                if (i % 1000 == 999) controller.FollowStep();
            }
            controller.FollowStep();
            ::malloc_trim(0);
            memory = static_cast<double>(StatusKiB("RssAnon:")) * 1024;
            benchmark::DoNotOptimize(controller.rowCount());
        }
        const bool written = ::write(pipeEnds[1], &memory, sizeof memory) == static_cast<ssize_t>(sizeof memory);
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    double memory = -1;
    if (child < 0 || ::read(pipeEnds[0], &memory, sizeof memory) != static_cast<ssize_t>(sizeof memory)) memory = -1;
    ::close(pipeEnds[0]);
    if (child > 0) ::waitpid(child, nullptr, 0);
    return memory;
}

int Compare(const std::string& filter)
{
    const auto wanted = [&](const char* block) { return filter.empty() || std::string(block).find(filter) != std::string::npos; };
    int status = 0;
    if (wanted("bounded")) {
        // Follow for long: the rows kept are bounded, so memory after 2000000 followed entries
        // is that after 10000 (the peer: the same follow, short), give or take a little.
        Comparison c;
        for (int r = 0; r < kRounds; ++r) {
            if (r % 2 == 0) {
                c.ours.push_back(FollowedMemoryInChild(2000000));
                c.peer.push_back(FollowedMemoryInChild(10000));
            } else {
                c.peer.push_back(FollowedMemoryInChild(10000));
                c.ours.push_back(FollowedMemoryInChild(2000000));
            }
        }
        if (c.Print("ours vs ours: viewer follow memory after 2000000 entries vs after 10000 (ring of 10000)", "MB", 1e6, 1.1) > 1.1)
            status = 1;
    }
    if (wanted("refresh")) {
        FullLog& log = LogOf(1000000);
        Comparison c;
        HVX::LogViewer::Model::LoggingTableViewController controller(log);
        for (int r = 0; r < kRounds; ++r) {
            c.ours.push_back(Seconds([&] { controller.RefreshLogging(); }));
            c.peer.push_back(Seconds([&] { benchmark::DoNotOptimize(FormattedBytes(log)); }));
        }
        c.Print("ours vs ours: viewer RefreshLogging 1000000 x 256 vs OutputLoggingToStream", "s", 1, 3);
    }
    for (const std::size_t length : {std::size_t{10}, std::size_t{200}}) {
        if (!wanted("memory")) break;
        FullLog log(1000000, length);
        const double text = static_cast<double>(FormattedBytes(log));
        Comparison c;
        for (int r = 0; r < kRounds; ++r) {
            c.ours.push_back(PeakAnonGrowthInChild([&] {
                HVX::LogViewer::Model::LoggingTableViewController controller(log);
                benchmark::DoNotOptimize(controller.rowCount());
            }));
            c.peer.push_back(text);
        }
        const std::string name = "viewer own memory (peak) for 1000000 entries of " + std::to_string(length) +
                                 " characters vs their formatted text";
        c.Print(name.c_str(), "MB", 1e6, 1.0);
    }
    if (wanted("follow")) {
        // Follow: how long one step holds the log's read lock for 1000 new entries (the
        // follower copies the new slots under the lock, and nothing else); against 1 ms.
        FullLog& log = LogOf(1000000);
        MainLogger logger;
        log.OpenMain(logger);
        HVX::Logging::RingFollower follower(logger.m_Logger);
        follower.SkipToNewest();
        Comparison c;
        auto t = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
        for (int r = 0; r < kRounds; ++r) {
            for (int i = 0; i < 1000; ++i)
                if (!logger.m_Logger.LogStr(t, 2, 0x1f, 0, "a followed entry of some length")) std::abort();
            c.ours.push_back(Seconds([&] { benchmark::DoNotOptimize(follower.ReadNew().Size()); }));
            c.peer.push_back(1e-3);
        }
        c.Print("viewer follow step of 1000 new entries (it bounds the read lock's hold) vs 1 ms", "ms", 1e-3, 1.0);
    }
    if (wanted("file")) {
        // A dump of the main log, as spoolex writes it, opened as a file view.
        FullLog& log = LogOf(1000000);
        const std::string path = "/tmp/viewer_bench_dump_" + std::to_string(::getpid()) + ".log";
        {
            MainLogger logger;
            log.OpenMain(logger);
            if (!logger.m_Logger.WriteCurrentLogDataToFile(path.c_str())) std::abort();
        }
        const double size = static_cast<double>(std::filesystem::file_size(path));
        Comparison memory;
        for (int r = 0; r < kRounds; ++r) {
            memory.ours.push_back(PeakAnonGrowthInChild([&] {
                HVX::LogViewer::Model::FileLogs files;
                QString error;
                HVX::LogViewer::Model::ReadLogFile(QString::fromStdString(path), files, error);
                benchmark::DoNotOptimize(files.logs.size());
            }));
            memory.peer.push_back(size);
        }
        std::filesystem::remove(path);
        memory.Print("viewer own memory (peak) of a file view of a 1000000-entry dump vs the file's size", "MB", 1e6, 0.5);
    }
    if (wanted("file")) {
        // The remote log's enciphered units as spoolex -D writes them, opened as a file view; and
        // the viewer's own export of the main log, whose member is read into memory.
        const std::string units = "/tmp/viewer_bench_units_" + std::to_string(::getpid()) + ".log";
        const std::string archive = "/tmp/viewer_bench_archive_" + std::to_string(::getpid()) + ".zip";
        {
            FullLog log(1000000, 0, true);
            EncryptedLogger remote;
            log.OpenRemote(remote);
            if (!remote.m_Logger.WriteCurrentLogDataToFile(units.c_str())) std::abort();
        }
        HVX::LogViewer::Model::LogArchiveExport exporter(LogOf(1000000));
        if (!exporter.Save(QString::fromStdString(archive))) {
            std::fprintf(stderr, "cannot export %s: %s\n", archive.c_str(), exporter.LastError().toStdString().c_str());
            return 1;
        }
        // The member's size: what the archive holds of the main log, decompressed.
        double memberSize = 0;
        {
            std::ifstream in(archive, std::ios::binary);
            const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            const HVX::Logging::LogFiles::ZipMembers zip(bytes);
            for (std::uint64_t i = 0; i < zip.Count(); ++i)
                if (!HVX::Logging::LogFiles::ZipMembers::IsMarkerOrDirectory(zip.Stat(i)))
                    memberSize += static_cast<double>(zip.Stat(i).declaredSize);
        }
        const struct {
            const std::string& path;
            double size;
            const char* name;
        } views[] = {
            {units, static_cast<double>(std::filesystem::file_size(units)),
             "viewer own memory (peak) of a file view of a 1000000-entry enciphered unit file vs the file's size"},
            {archive, memberSize,
             "viewer own memory (peak) of a file view of an archive of a 1000000-entry log vs its member's size"},
        };
        for (const auto& view : views) {
            Comparison memory;
            for (int r = 0; r < kRounds; ++r) {
                memory.ours.push_back(PeakAnonGrowthInChild([&] {
                    HVX::LogViewer::Model::FileLogs files;
                    QString error;
                    if (!HVX::LogViewer::Model::ReadLogFile(QString::fromStdString(view.path), files, error))
                        std::fprintf(stderr, "%s\n", error.toStdString().c_str());
                    benchmark::DoNotOptimize(files.logs.size());
                }));
                memory.peer.push_back(view.size);
            }
            memory.Print(view.name, "MB", 1e6, 0.5);
        }
        std::filesystem::remove(units);
        std::filesystem::remove(archive);
    }
    if (wanted("all") || wanted("filter")) {
        FullLog log(1000000, 0, true);
        using Choice = HVX::LogViewer::Model::LoggingTableViewController::LogChoice;
        HVX::LogViewer::Model::LoggingTableViewController one(log);
        HVX::LogViewer::Model::LoggingTableViewController remote(log);
        remote.SetLogChoice(Choice::Remote);
        HVX::LogViewer::Model::LoggingTableViewController utility(log);
        utility.SetLogChoice(Choice::Utility);
        HVX::LogViewer::Model::LoggingTableViewController all(log);
        all.SetLogChoice(Choice::All);
        Comparison c;
        Comparison cr;
        Comparison sum;
        for (int r = 0; r < kRounds; ++r) {
            const double merged = Seconds([&] { all.RefreshLogging(); });
            c.ours.push_back(merged);
            cr.ours.push_back(merged);
            sum.ours.push_back(merged);
            c.peer.push_back(Seconds([&] { one.RefreshLogging(); }));
            cr.peer.push_back(Seconds([&] { remote.RefreshLogging(); }));
            sum.peer.push_back(c.peer.back() + cr.peer.back() + Seconds([&] { utility.RefreshLogging(); }));
        }
        c.Print("ours vs ours: viewer All (three 1000000-entry logs merged) vs the refresh of the main log", "s", 1, 2);
        cr.Print("ours vs ours: viewer All (three 1000000-entry logs merged) vs the refresh of the remote log", "s", 1, 2);
        // What All must at least do: read each of the three logs as its own view does.
        sum.Print("ours vs ours: viewer All (three 1000000-entry logs merged) vs the three logs refreshed one after another", "s", 1, 1.2);

        // The filter over one log's 1000000 rows, against the refresh that reads them.
        Comparison f;
        for (int r = 0; r < kRounds; ++r) {
            one.SetSearchString(r % 2 == 0 ? QStringLiteral("entry 12345") : QStringLiteral("ENTRY 54321"));
            f.ours.push_back(Seconds([&] { one.SetFilterToSearch(true); }));
            one.SetFilterToSearch(false);
            f.peer.push_back(Seconds([&] { one.RefreshLogging(); }));
        }
        f.Print("ours vs ours: viewer filter of 1000000 rows vs their refresh", "s", 1, 1.0);
    }
    return s_GoalMissed || status != 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--compare") == 0) return Compare(i + 1 < argc ? argv[i + 1] : "");
    if (argc == 4 && std::strcmp(argv[1], "--make-log") == 0) return MakeLog(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "--make-dump") == 0) return MakeDump(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "--index") == 0) return IndexFile(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

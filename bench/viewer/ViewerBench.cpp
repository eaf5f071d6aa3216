// The viewer's refresh beside the formatting floor it cannot beat: OutputLoggingToStream of
// the same log into a stream that only counts. Logs are full (every slot holds an entry) and
// live in shared segments of this process's own, removed at exit.
//
// With --memory the program instead reports what the rows of a refreshed 1000000 x 256 log
// hold against the bytes of its formatted text, and the peak growth during the refresh.

#include "LogViewer/Model/LogSources.h"
#include "LogViewer/Model/LoggingTableViewController.h"
#include "TestSegments.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>

namespace {

using HVX::LogViewer::EncryptedLogger;
using HVX::LogViewer::MainLogger;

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

// A full main log of records x 256 with messages of 32 to 255 characters.
class FullLog final : public HVX::LogViewer::LogSources {
public:
    explicit FullLog(std::uint32_t records) : m_Name(hvxtest::UniqueLogName("viewer_bench")), m_Records(records)
    {
        m_Remover.AddLog(m_Name);
        MainLogger logger;
        OpenMain(logger);
        std::string text;
        auto t = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
        for (std::uint32_t i = 0; i < records; ++i) {
            text = "entry " + std::to_string(i) + " ";
            text.resize(32 + i % 224, static_cast<char>('a' + i % 26));
            logger.m_Logger.LogStr(t + std::chrono::microseconds(i), i % 5, 0x7000012a4000 + i % 7, static_cast<std::uint16_t>(i % 3), text.c_str());
        }
    }
    void OpenMain(MainLogger& logger) override { logger.Open(m_Name.c_str(), m_Records, 256, MainLogger::Global); }
    void OpenRemote(EncryptedLogger&) override {}
    void OpenUtility(EncryptedLogger&) override {}
    std::shared_ptr<void> HoldForClearing() override { return nullptr; }

private:
    std::string m_Name;
    std::uint32_t m_Records;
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
    HVX::LogViewer::LoggingTableViewController controller(log);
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

// Bytes handed out by malloc, including the blocks it mapped on their own.
std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

int ReportMemory()
{
    FullLog& log = LogOf(1000000);
    std::uint64_t textBytes = 0;
    {
        MainLogger logger;
        log.OpenMain(logger);
        CountingStreamBuf sink;
        std::ostream out(&sink);
        logger.m_Logger.OutputLoggingToStream(out);
        textBytes = sink.bytes;
    }
    // The segment's pages are shared memory, not anonymous: RssAnon sees only what the
    // refresh allocates. It is sampled while the refresh runs to find the peak.
    const std::uint64_t anonBase = StatusKiB("RssAnon:");
    const auto heapBase = HeapInUse();
    std::atomic<bool> done{false};
    std::atomic<std::uint64_t> peak{anonBase};
    std::thread sampler([&] {
        while (!done) {
            peak = std::max<std::uint64_t>(peak, StatusKiB("RssAnon:"));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    HVX::LogViewer::LoggingTableViewController controller(log);
    done = true;
    sampler.join();
    const auto held = static_cast<double>(HeapInUse() - heapBase);
    const auto text = static_cast<double>(textBytes);
    const auto peakBytes = static_cast<double>(peak - anonBase) * 1024;
    std::printf("viewer rows held, 1000000 x 256, vs its formatted text: ours %.1f MB, peer %.1f MB, ratio %.2f (goal <= 2.5)\n",
                held / 1e6, text / 1e6, held / text);
    std::printf("viewer peak memory growth of a refresh vs the formatted text: ours %.1f MB, peer %.1f MB, ratio %.2f (goal <= 2.5)\n",
                peakBytes / 1e6, text / 1e6, peakBytes / text);
    return controller.rowCount() == 1000000 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--memory") == 0) return ReportMemory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Writing and reading out the log store beside the floor of what a write must cost and beside
// the in-process logger a user would pick instead. bench/logstore/compare prints the ratios.

#include <benchmark/benchmark.h>

#include <spdlog/details/log_msg.h>
#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

#include "InMemoryLog.h"
#include "Logging/MemoryLogger/MemoryLogger.h"

using HVX::Logging::MemoryLogger;
using HVX::Logging::TimePoint;

namespace {

constexpr std::uint32_t Length = 256;
constexpr std::uint32_t SmallCount = 10000;
constexpr std::uint32_t LargeCount = 1000000;
constexpr const char* Text = "Item 000123 processed: front image 200 dpi gray, rear image 200 dpi, code line ok";

TimePoint Stamp(std::int64_t i)
{
    // 2020-05-07, one entry every 100 microseconds: runs of entries share a second, as in use.
    return TimePoint(std::chrono::microseconds(1588842271007000 + i * 100));
}

// One log in ordinary memory shared by every benchmark thread.
using Log = hvxtest::InMemoryLog;

Log& SharedLog()
{
    static Log log(SmallCount, Length);
    return log;
}

// The least a write can cost: reserve a slot with one compare-and-swap and copy a finished
// entry of L + 24 bytes into it.
struct Floor {
    Floor() : ring(std::size_t{SmallCount} * (Length + 24)), entry(Length + 24)
    {
        std::memcpy(entry.data() + 24, Text, std::strlen(Text));
    }
    std::uint32_t Reserve()
    {
        std::uint32_t c = index.load();
        for (;;) {
            const std::uint32_t n = c + 1 == SmallCount ? 0 : c + 1;
            if (index.compare_exchange_weak(c, n)) return n;
        }
    }
    std::vector<unsigned char> ring;
    std::vector<unsigned char> entry;
    std::atomic<std::uint32_t> index{SmallCount - 1};
};

Floor& SharedFloor()
{
    static Floor floor;
    return floor;
}

void BM_Floor(benchmark::State& state)
{
    Floor& f = SharedFloor();
    for (auto _ : state) {
        const std::uint32_t slot = f.Reserve();
        std::memcpy(f.ring.data() + std::size_t{slot} * (Length + 24), f.entry.data(), Length + 24);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Floor)->ThreadRange(1, 8)->UseRealTime();

void BM_LogStr(benchmark::State& state)
{
    MemoryLogger& logger = SharedLog().logger;
    const std::uint64_t thread = HVX::Logging::CurrentThreadId();
    std::int64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(logger.LogStr(Stamp(i++), 2, thread, 1, Text));
    }
}
BENCHMARK(BM_LogStr)->ThreadRange(1, 8)->UseRealTime();

// spdlog's synchronous logger into its ring-buffer sink, handed the same time stamps.
void BM_SpdlogRingBuffer(benchmark::State& state)
{
    static auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(SmallCount);
    static spdlog::logger logger("bench", sink);
    std::int64_t i = 0;
    for (auto _ : state) {
        const auto t = std::chrono::time_point_cast<spdlog::log_clock::duration>(Stamp(i++));
        logger.log(t, spdlog::source_loc{}, spdlog::level::info, Text);
    }
}
BENCHMARK(BM_SpdlogRingBuffer)->ThreadRange(1, 8)->UseRealTime();

// A stream into a memory buffer that is reused from run to run.
class MemoryStreamBuf : public std::streambuf {
public:
    explicit MemoryStreamBuf(std::size_t capacity) { m_Bytes.reserve(capacity); }
    void Clear() { m_Bytes.clear(); }
    std::size_t Size() const { return m_Bytes.size(); }

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        m_Bytes.append(s, static_cast<std::size_t>(n));
        return n;
    }
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof()) m_Bytes.push_back(static_cast<char>(c));
        return c;
    }

private:
    std::string m_Bytes;
};

Log& FullLog(std::uint32_t count)
{
    static std::unique_ptr<Log> logs[2];
    auto& log = logs[count == SmallCount ? 0 : 1];
    if (!log) {
        log = std::make_unique<Log>(count, Length);
        for (std::uint32_t i = 0; i < count; ++i)
            log->logger.LogStr(Stamp(i), i % 8, 0x00007000012a4000 + (i % 4) * 0x1000, 1, Text);
    }
    return *log;
}

void BM_OutputLoggingToStream(benchmark::State& state)
{
    const auto count = static_cast<std::uint32_t>(state.range(0));
    Log& log = FullLog(count);
    MemoryStreamBuf buf(std::size_t{count} * 140);
    std::ostream out(&buf);
    for (auto _ : state) {
        buf.Clear();
        log.logger.OutputLoggingToStream(out);
        benchmark::DoNotOptimize(buf.Size());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_OutputLoggingToStream)->Arg(SmallCount)->Arg(LargeCount)->Unit(benchmark::kMillisecond)->UseRealTime();

// spdlog's pattern formatter producing the same line layout for the same records: date,
// time with milliseconds, 10-digit type, "0x" + 16 hex digits of the thread, indent, text.
class TypeFlag : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override
    {
        fmt::format_to(std::back_inserter(dest), "{:010}", static_cast<unsigned>(msg.source.line));
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<TypeFlag>(); }
};

class ThreadHexFlag : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override
    {
        fmt::format_to(std::back_inserter(dest), "0x{:016x}", static_cast<std::uint64_t>(msg.thread_id));
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<ThreadHexFlag>(); }
};

void BM_SpdlogPatternFormatter(benchmark::State& state)
{
    const auto count = static_cast<std::uint32_t>(state.range(0));
    std::vector<spdlog::details::log_msg> records;
    records.reserve(count);
    const std::string text = std::string("  ") + Text; // the indent of level 1
    for (std::uint32_t i = 0; i < count; ++i) {
        spdlog::details::log_msg msg(std::chrono::time_point_cast<spdlog::log_clock::duration>(Stamp(i)),
                                     spdlog::source_loc{"", static_cast<int>(i % 8), ""}, "bench",
                                     spdlog::level::info, text);
        msg.thread_id = 0x00007000012a4000 + (i % 4) * 0x1000;
        records.push_back(msg);
    }
    spdlog::pattern_formatter formatter(spdlog::pattern_time_type::local, "\n");
    formatter.add_flag<TypeFlag>('*').add_flag<ThreadHexFlag>('X').set_pattern("%Y/%m/%d %H:%M:%S.%e %* %X %v");
    MemoryStreamBuf buf(std::size_t{count} * 140);
    std::ostream out(&buf);
    spdlog::memory_buf_t line;
    for (auto _ : state) {
        buf.Clear();
        for (const auto& msg : records) {
            line.clear();
            formatter.format(msg, line);
            out.write(line.data(), static_cast<std::streamsize>(line.size()));
        }
        benchmark::DoNotOptimize(buf.Size());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SpdlogPatternFormatter)->Arg(SmallCount)->Arg(LargeCount)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

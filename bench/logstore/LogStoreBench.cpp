// Writing and reading out the log store beside the floor of what a write must cost and beside
// the in-process logger a user would pick instead. bench/logstore/compare prints the ratios.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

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
#include "Logging/SharedMemoryLogger/SharedMemoryLogger.h"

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

// Opening a log that does not exist yet: ours gives the segment all its pages at once (so a
// full /dev/shm fails there, not with SIGBUS later); the peer is the same creation without
// them. With a full ring written after opening, both have touched every page.
std::string BenchSegmentName()
{
    return "Global\\hvxbench_open_" + std::to_string(::getpid());
}

void Fill(MemoryLogger& logger, benchmark::State& state)
{
    if (state.range(0) == 0) return;
    const std::uint64_t thread = HVX::Logging::CurrentThreadId();
    for (std::uint32_t i = 0; i < SmallCount; ++i) logger.LogStr(Stamp(i), 2, thread, 1, Text);
}

void BM_OpenNewLog(benchmark::State& state)
{
    const std::string name = BenchSegmentName();
    const std::string log = name.substr(std::string("Global\\").size());
    for (auto _ : state) {
        {
            HVX::Logging::SharedMemoryLogger<MemoryLogger> shared;
            if (!shared.Open(log.c_str(), SmallCount, Length, HVX::Logging::SharedMemoryLogger<MemoryLogger>::Global)) {
                state.SkipWithError("cannot open");
                break;
            }
            Fill(shared.m_Logger, state);
        }
        ::shm_unlink(name.c_str());
        ::shm_unlink((name + "Lk").c_str());
    }
}
BENCHMARK(BM_OpenNewLog)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void* CreateWithoutPages(const std::string& name, std::size_t length, int& fd)
{
    fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(length)) != 0) return nullptr;
    void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) return nullptr;
    const std::uint32_t envelope[3] = {1, static_cast<std::uint32_t>(length - 12), 12};
    std::memcpy(base, envelope, sizeof envelope);
    return base;
}

void BM_OpenNewLogWithoutPages(benchmark::State& state)
{
    const std::string name = BenchSegmentName();
    const std::size_t size = MemoryLogger::GetSizeOfMemoryRequired(SmallCount, Length);
    for (auto _ : state) {
        int fd = -1, lockFd = -1;
        void* base = CreateWithoutPages(name, size + 12, fd);
        void* lock = CreateWithoutPages(name + "Lk", 16, lockFd);
        if (base == nullptr || lock == nullptr) {
            state.SkipWithError("cannot create");
            break;
        }
        {
            MemoryLogger logger;
            logger.UseUninitializedNewMemory(static_cast<unsigned char*>(base) + 12, size, SmallCount, Length,
                                             static_cast<std::uint32_t*>(lock) + 3);
            Fill(logger, state);
        }
        ::munmap(base, size + 12);
        ::munmap(lock, 16);
        ::close(fd);
        ::close(lockFd);
        ::shm_unlink(name.c_str());
        ::shm_unlink((name + "Lk").c_str());
    }
}
BENCHMARK(BM_OpenNewLogWithoutPages)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

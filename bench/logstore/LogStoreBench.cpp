// Writing, reading out and dumping the log store beside the floors of what each must cost and
// beside the in-process logger a user would pick instead (spdlog: its ring sink and its file
// sink for writing, its pattern formatter for reading out). bench/logstore/compare prints the
// ratios.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <spdlog/details/log_msg.h>
#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "Logging/MemoryLogger/LogHeader.h"
#include "Logging/MemoryLogger/MemoryLogger.h"
#include "Logging/SharedMemoryLogger/SharedMemoryLogger.h"
#include "SegmentLikeMemory.h"
#include "Util/AtomicFileWriter.h"
#include "Util/ByteBuffer.h"

using HVX::Logging::MemoryLogger;
using HVX::Logging::TimePoint;

namespace {

constexpr std::uint32_t Length = 256;
constexpr std::uint32_t SmallCount = 10000;
constexpr std::uint32_t LargeCount = 1000000;
constexpr const char* Text = "Item 000123 processed: front image 200 dpi gray, rear image 200 dpi, code line ok";
constexpr std::int64_t Start = 1588842271007000; // 2020-05-07

// Entries 100 microseconds apart share their second in runs, as in use; entries a second
// apart make every line convert its own time stamp.
constexpr std::int64_t PackedStep = 100;
constexpr std::int64_t SecondStep = 1000000;

TimePoint Stamp(std::int64_t i, std::int64_t step = PackedStep)
{
    return TimePoint(std::chrono::microseconds(Start + i * step));
}

// One log, laid out as the shared segments are, written by every benchmark thread.
logbench::SegmentLikeLog& SharedLog()
{
    static logbench::SegmentLikeLog log(SmallCount, Length);
    return log;
}

// The floors of a write, on a block and lock word of their own laid out like SharedLog's.
struct Floor {
    Floor() : log(SmallCount, Length), entry(Length + 24)
    {
        std::memcpy(entry.data() + 24, Text, std::strlen(Text));
    }
    // One compare-and-swap on the slot index in the log header, as the store reserves slots.
    std::uint32_t Reserve()
    {
        auto index = HVX::Logging::LogHeader::Atomic(log.Block(), HVX::Logging::LogHeader::CurrentIndex);
        std::uint32_t c = index.load();
        for (;;) {
            const std::uint32_t n = c + 1 >= SmallCount ? 0 : c + 1;
            if (index.compare_exchange_weak(c, n)) return n;
        }
    }
    // The size is read from memory, so the copy is the C library's fastest rather than the
    // string instruction the compiler inlines for a constant size (a third slower here).
    void Copy(std::uint32_t slot)
    {
        std::memcpy(log.Block() + MemoryLogger::HeaderSize + std::size_t{slot} * entryBytes, entry.data(), entryBytes);
    }
    logbench::SegmentLikeLog log;
    std::vector<unsigned char> entry;
    std::size_t entryBytes = Length + 24;
};

Floor& SharedFloor()
{
    static Floor floor;
    return floor;
}

// The bare floor: reserve a slot with one compare-and-swap and copy a finished entry of
// L + 24 bytes into it.
void BM_BareFloor(benchmark::State& state)
{
    Floor& f = SharedFloor();
    for (auto _ : state) {
        f.Copy(f.Reserve());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_LogStr(benchmark::State& state)
{
    MemoryLogger& logger = SharedLog().logger;
    const std::uint64_t thread = HVX::Logging::CurrentThreadId();
    std::int64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(logger.LogStr(Stamp(i++), 2, thread, 1, Text));
    }
    state.SetItemsProcessed(state.iterations());
}

// The same writes on a word without registrations: the protocol as it was before our holders
// registered their shares.
void BM_LogStrUnregistered(benchmark::State& state)
{
    static logbench::SegmentLikeLog log(SmallCount, Length, false);
    const std::uint64_t thread = HVX::Logging::CurrentThreadId();
    std::int64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(log.logger.LogStr(Stamp(i++), 2, thread, 1, Text));
    }
    state.SetItemsProcessed(state.iterations());
}

void WriterThreads(benchmark::internal::Benchmark* b)
{
    for (int threads : {1, 2, 4, 8}) b->Threads(threads);
    b->UseRealTime();
}
BENCHMARK(BM_BareFloor)->Apply(WriterThreads);
BENCHMARK(BM_LogStr)->Apply(WriterThreads);
BENCHMARK(BM_LogStrUnregistered)->Apply(WriterThreads);

// The in-process loggers a user would pick instead: spdlog's synchronous logger, its sink
// behind the sink's mutex, handed the same time stamps and text.
void LogThrough(spdlog::logger& logger, benchmark::State& state)
{
    std::int64_t i = 0;
    for (auto _ : state) {
        const auto t = std::chrono::time_point_cast<spdlog::log_clock::duration>(Stamp(i++));
        logger.log(t, spdlog::source_loc{}, spdlog::level::info, Text);
    }
    state.SetItemsProcessed(state.iterations());
}

// A ring of the same number of entries as ours, kept in memory.
void BM_SpdlogRingSink(benchmark::State& state)
{
    static spdlog::logger logger("bench", std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(SmallCount));
    LogThrough(logger, state);
}
BENCHMARK(BM_SpdlogRingSink)->Apply(WriterThreads);

// A dump file in a temporary folder of its own (on the machine's temporary file system),
// removed with the folder when the benchmark ends.
class DumpFolder {
public:
    DumpFolder()
    {
        char dir[] = "/tmp/hvxbench-XXXXXX";
        if (::mkdtemp(dir) == nullptr) std::abort();
        m_Dir = dir;
        m_File = m_Dir + "/dump.log";
    }
    ~DumpFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_Dir, ignored);
    }
    DumpFolder(const DumpFolder&) = delete;
    DumpFolder& operator=(const DumpFolder&) = delete;
    const std::string& File() const { return m_File; }

private:
    std::string m_Dir;
    std::string m_File;
};

const std::string& DumpPath()
{
    static const DumpFolder folder;
    return folder.File();
}

// Its file sink, the lines formatted as ours are read out, into a file in our temporary folder
// that each run starts anew (so the file stays as large as one run writes).
std::unique_ptr<spdlog::logger>& FileSinkLogger()
{
    static std::unique_ptr<spdlog::logger> logger;
    return logger;
}

void OpenFileSink(const benchmark::State&)
{
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(DumpPath() + ".spdlog", true);
    sink->set_pattern("%Y/%m/%d %H:%M:%S.%e 0000000002 %t   %v");
    FileSinkLogger() = std::make_unique<spdlog::logger>("bench", std::move(sink));
}

void CloseFileSink(const benchmark::State&)
{
    FileSinkLogger()->flush();
    FileSinkLogger().reset();
}

void BM_SpdlogFileSink(benchmark::State& state)
{
    LogThrough(*FileSinkLogger(), state);
}
BENCHMARK(BM_SpdlogFileSink)->Apply(WriterThreads)->Setup(OpenFileSink)->Teardown(CloseFileSink);

// A stream into a memory buffer that is reused from run to run.
class MemoryStreamBuf : public std::streambuf {
public:
    explicit MemoryStreamBuf(std::size_t capacity) { m_Bytes.reserve(capacity); }
    void Clear() { m_Bytes.clear(); }
    std::size_t Size() const { return m_Bytes.size(); }
    const std::string& Text() const { return m_Bytes; }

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

// A full log of count entries, step microseconds apart; built once per shape.
logbench::SegmentLikeLog& FullLog(std::uint32_t count, std::int64_t step)
{
    static std::map<std::pair<std::uint32_t, std::int64_t>, std::unique_ptr<logbench::SegmentLikeLog>> logs;
    auto& log = logs[{count, step}];
    if (!log) {
        log = std::make_unique<logbench::SegmentLikeLog>(count, Length);
        for (std::uint32_t i = 0; i < count; ++i)
            if (!log->logger.LogStr(Stamp(i, step), i % 8, 0x00007000012a4000 + (i % 4) * 0x1000, 1, Text)) std::abort();
    }
    return *log;
}

// Arguments: entry count, microseconds between entries.
void ReadOutShapes(benchmark::internal::Benchmark* b)
{
    b->Args({SmallCount, PackedStep})->Args({LargeCount, PackedStep})->Args({LargeCount, SecondStep});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_OutputLoggingToStream(benchmark::State& state)
{
    const auto count = static_cast<std::uint32_t>(state.range(0));
    auto& log = FullLog(count, state.range(1));
    MemoryStreamBuf buf(std::size_t{count} * 140);
    std::ostream out(&buf);
    for (auto _ : state) {
        buf.Clear();
        log.logger.OutputLoggingToStream(out);
        benchmark::DoNotOptimize(buf.Size());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_OutputLoggingToStream)->Apply(ReadOutShapes);

// The dump of a whole log to a file.
void BM_Dump(benchmark::State& state)
{
    const auto count = static_cast<std::uint32_t>(state.range(0));
    auto& log = FullLog(count, state.range(1));
    for (auto _ : state) {
        if (!log.logger.WriteCurrentLogDataToFile(DumpPath().c_str())) state.SkipWithError("dump failed");
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Dump)->Apply(ReadOutShapes);

// The floor of a dump: the same bytes, already formatted, written to the same file in 1 MiB
// writes (creating or truncating it, as the dump does).
void BM_DumpFloor(benchmark::State& state)
{
    const auto count = static_cast<std::uint32_t>(state.range(0));
    auto& log = FullLog(count, state.range(1));
    MemoryStreamBuf formatted(std::size_t{count} * 140);
    std::ostream text(&formatted);
    log.logger.OutputLoggingToStream(text);
    const std::string bytes = formatted.Text();
    for (auto _ : state) {
        const int fd = ::open(DumpPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        for (std::size_t at = 0; at < bytes.size(); at += 1 << 20) {
            const std::size_t n = std::min<std::size_t>(1 << 20, bytes.size() - at);
            if (fd < 0 || ::write(fd, bytes.data() + at, n) != static_cast<::ssize_t>(n)) state.SkipWithError("write failed");
        }
        if (fd < 0 || ::close(fd) != 0) state.SkipWithError("close failed");
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DumpFloor)->Apply(ReadOutShapes);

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
        spdlog::details::log_msg msg(std::chrono::time_point_cast<spdlog::log_clock::duration>(Stamp(i, state.range(1))),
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
BENCHMARK(BM_SpdlogPatternFormatter)->Apply(ReadOutShapes);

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
    for (std::uint32_t i = 0; i < SmallCount; ++i)
        if (!logger.LogStr(Stamp(i), 2, thread, 1, Text)) std::abort();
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
        ::shm_unlink((name + "LkHolders").c_str());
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
            if (!logger.UseUninitializedNewMemory(static_cast<unsigned char*>(base) + 12, size, SmallCount, Length,
                                                  static_cast<std::uint32_t*>(lock) + 3)) std::abort();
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

// The writer that stores the entry at the snapshot slot: ours takes the all-lock, copies the
// block, makes the snapshot file's temporary (under the all-lock, which numbers snapshots of
// one name in the order taken) and starts the snapshot thread; the floor is that work alone:
// the copy, the temporary made, the thread start. Before each round (untimed) the last
// round's thread finishes and the ring is emptied, so each snapshot file holds one line.
class TriggerRounds {
public:
    explicit TriggerRounds(benchmark::State& state) : m_State(state)
    {
        char folder[] = "/tmp/hvxbench-snap-XXXXXX";
        if (::mkdtemp(folder) == nullptr) std::abort();
        m_Folder = folder;
    }
    ~TriggerRounds()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }
    TriggerRounds(const TriggerRounds&) = delete;
    TriggerRounds& operator=(const TriggerRounds&) = delete;
    const std::string& Folder() const { return m_Folder; }
    // Untimed: lets the last round's snapshot thread finish (so that its file work does not
    // run beside the trigger measured), empties the ring and every 64 rounds removes the files.
    template <class WaitForThreads>
    void Prepare(MemoryLogger& logger, std::int64_t round, WaitForThreads wait)
    {
        m_State.PauseTiming();
        wait();
        if (!logger.ClearLogging()) std::abort();
        if (round % 64 == 63) {
            std::error_code ignored;
            for (const auto& f : std::filesystem::directory_iterator(m_Folder, ignored))
                std::filesystem::remove(f.path(), ignored);
        }
        m_State.ResumeTiming();
    }

private:
    benchmark::State& m_State;
    std::string m_Folder;
};

void BM_SnapshotTrigger(benchmark::State& state)
{
    logbench::SegmentLikeLog log(SmallCount, Length);
    TriggerRounds rounds(state);
    log.logger.SetLoggingToDisk(rounds.Folder().c_str(), "b");
    const std::uint64_t thread = HVX::Logging::CurrentThreadId();
    std::int64_t round = 0;
    for (auto _ : state) {
        rounds.Prepare(log.logger, round, [&] { log.logger.WaitForAllSavingToDiskThreadsToFinishWriting(); });
        const std::uint32_t current = HVX::Logging::LogHeader::Read(log.Block(), HVX::Logging::LogHeader::CurrentIndex);
        HVX::Logging::LogHeader::Atomic(log.Block(), HVX::Logging::LogHeader::NextToDisk).store((current + 1) % SmallCount);
        // A second of its own each round: every snapshot has a name of its own.
        if (!log.logger.LogStr(Stamp(round, SecondStep), 2, thread, 1, Text)) std::abort();
        ++round;
    }
    log.logger.WaitForAllSavingToDiskThreadsToFinishWriting();
}
BENCHMARK(BM_SnapshotTrigger)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SnapshotTriggerFloor(benchmark::State& state)
{
    logbench::SegmentLikeLog log(SmallCount, Length);
    TriggerRounds rounds(state);
    std::int64_t round = 0;
    std::atomic<int> running{0};
    for (auto _ : state) {
        rounds.Prepare(log.logger, round, [&] {
            while (running.load() != 0) std::this_thread::yield();
        });
        auto file = std::make_unique<HVX::Util::AtomicFileWriter>();
        file->SetOrderKey(static_cast<std::uint64_t>(round));
        if (!file->Open(rounds.Folder() + "/b-" + std::to_string(round++) + ".log")) std::abort();
        auto copy = std::make_unique<HVX::Util::ByteBuffer>(log.Block(), log.size);
        running.fetch_add(1);
        // Its file is kept, as a snapshot's is: both sides then leave the folder alike.
        std::thread([&running, c = std::move(copy), f = std::move(file)]() mutable {
            if (!f->Commit()) std::abort();
            f.reset();
            c.reset();
            running.fetch_sub(1);
        }).detach();
    }
    while (running.load() != 0) std::this_thread::yield();
}
BENCHMARK(BM_SnapshotTriggerFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

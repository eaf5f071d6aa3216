// Arbitrary bytes as a log block (or as a whole shared segment with its envelope): attached,
// read out, written to a file, written to and cleared, and imported into sound logs. Nothing
// may read or write outside the block, crash or hang.
//
// Byte 0 chooses how: bit 0 through a shared segment, bit 1 snapshots on in the importing
// log, bits 2-3 the lock word (0 none, 1 free, 2 a writer that never leaves, 3 free).

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "InMemoryLog.h"
#include "Logging/LineLock/LineLock.h"
#include "Logging/MemoryLogger/MemoryLogger.h"
#include "SharedMemory/Posix/SharedMemory.h"
#include "Util/SystemLog.h"

using HVX::Logging::MemoryLogger;

namespace {

std::string g_Dir;
std::string g_SegmentName;

using SoundLog = hvxtest::InMemoryLog;

// The sound log of another geometry that each input is imported into: its memory is made once
// and zeroed for each input, its logger made anew (no snapshot setting carried over).
struct OtherLog {
    static constexpr std::uint32_t Count = 1000;
    static constexpr std::uint32_t Length = 32;
    OtherLog()
    {
        static std::vector<std::uint64_t> storage(MemoryLogger::GetSizeOfMemoryRequired(Count, Length) / 8 + 1);
        std::fill(storage.begin(), storage.end(), 0);
        if (!logger.UseUninitializedNewMemory(storage.data(), MemoryLogger::GetSizeOfMemoryRequired(Count, Length), Count,
                                              Length, &lock))
            std::abort();
    }
    std::uint32_t lock = 0;
    MemoryLogger logger;
};

void ReadOut(MemoryLogger& logger)
{
    std::ostringstream out;
    logger.OutputLoggingToStream(out);
    const auto n = static_cast<std::int32_t>(logger.GetRecordCount());
    for (std::int32_t p : {-1, 0, n / 2, n - 1, n, INT32_MAX}) {
        const auto e = logger.GetEntryDataByIndexFromOldest(p);
        if (e.text.size() > logger.GetRecordLength()) std::abort();
        logger.EntryHasData(static_cast<std::uint32_t>(p));
    }
}

// Fuzzed blocks may be refused anywhere: what is checked is that nothing breaks, so the
// results of the calls on them are not.
void Exercise(MemoryLogger& fuzzed, bool snapshots)
{
    ReadOut(fuzzed);
    const std::string file = g_Dir + "/out.log";
    static_cast<void>(fuzzed.WriteCurrentLogDataToFile(file.c_str()));
    std::filesystem::remove(file);

    if (fuzzed.IsAttached()) {
        // Same geometry: the block is copied whole, header and all.
        SoundLog same(fuzzed.GetRecordCount(), fuzzed.GetRecordLength());
        if (same.logger.Import(fuzzed) != 0) std::abort();
        MemoryLogger reader;
        if (!reader.UseInitializedMemory(same.storage.data(), same.storage.size() * 8, &same.lock)) std::abort();
    }
    // Other geometry: every entry is logged anew.
    OtherLog other;
    if (snapshots) other.logger.SetLoggingToDisk(g_Dir.c_str(), "snap");
    const int result = other.logger.Import(fuzzed);
    if (result != (fuzzed.IsAttached() ? 0 : 2)) std::abort();
    other.logger.WaitForAllSavingToDiskThreadsToFinishWriting();
    if (other.lock != 0) std::abort();

    // Writing may reach the block's next-to-disk slot: snapshots go to our folder.
    fuzzed.SetLoggingToDisk(g_Dir.c_str(), "fuzzed");
    static_cast<void>(fuzzed.LogStr(HVX::Logging::TimePoint(std::chrono::microseconds(1588842271007000)), 1, 2, 3, "fuzz"));
    static_cast<void>(fuzzed.ClearLogging());
    ReadOut(fuzzed);
    fuzzed.WaitForAllSavingToDiskThreadsToFinishWriting();
}

void AsBlock(const std::uint8_t* data, std::size_t size, std::uint32_t* lock, bool snapshots)
{
    std::vector<std::uint32_t> block((size + 3) / 4);
    if (size != 0) std::memcpy(block.data(), data, size);
    MemoryLogger logger;
    static_cast<void>(logger.UseInitializedMemory(block.data(), size, lock));
    Exercise(logger, snapshots);
}

// One segment for the whole run, emptied and refilled for each input (no create and unlink
// per input); each input opens and maps it anew.
void AsSegment(const std::uint8_t* data, std::size_t size, std::uint32_t* lock, bool snapshots)
{
    static const int fd = ::shm_open(g_SegmentName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0) std::abort();
    const bool written = ::ftruncate(fd, 0) == 0 && ::ftruncate(fd, static_cast<off_t>(size)) == 0 &&
                         (size == 0 || ::pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));
    if (!written) std::abort();
    HVX::SharedMemory::SharedMemory segment;
    segment.Open(g_SegmentName.c_str(), 4);
    MemoryLogger logger;
    if (segment.GetAddress() != nullptr)
        static_cast<void>(logger.UseInitializedMemory(segment.GetAddress(), segment.GetSize(), lock));
    Exercise(logger, snapshots);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A writer that never leaves makes every guard wait for the bound: keep it short.
    HVX::Logging::LineLock::SetWaitBoundMicroseconds(5);
    // The clear then takes that writer's count out of the word; the system log need not hear
    // of it at every input.
    static const auto* quiet = new HVX::Util::ScopedSystemLogSink([](const std::string&) {});
    (void)quiet;
    // Blank segments are the fuzzer's daily bread, not a creator still at work.
    HVX::SharedMemory::SharedMemory::SetCreatorGrace(std::chrono::milliseconds(0));
    std::string tmpl = (std::filesystem::temp_directory_path() / "fuzz-logblock-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    g_Dir = tmpl;
    g_SegmentName = "fuzz_logblock_" + std::to_string(::getpid());
    ::shm_unlink(g_SegmentName.c_str());
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(g_Dir, ec);
        ::shm_unlink(g_SegmentName.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    std::uint32_t word = (mode >> 2 & 3) == 2 ? 1 : 0;
    std::uint32_t* lock = (mode >> 2 & 3) == 0 ? nullptr : &word;
    const bool snapshots = (mode & 2) != 0;
    if (mode & 1) AsSegment(data + 1, size - 1, lock, snapshots);
    else AsBlock(data + 1, size - 1, lock, snapshots);
    // The word comes back free, or still holding the writer that never left when nothing
    // waited on it (a detached log is never cleared); nothing else, and no field wrapped.
    if (lock != nullptr && word != 0 && !((mode >> 2 & 3) == 2 && word == 1)) std::abort();
    for (const auto& f : std::filesystem::directory_iterator(g_Dir)) std::filesystem::remove(f.path());
    return 0;
}

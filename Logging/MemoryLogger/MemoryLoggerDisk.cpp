// Log files on request and automatic snapshots written by detached threads.

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include "Logging/LineLock/SpinWait.h"
#include "Logging/MemoryLogger/FormattedLineWriter.h"
#include "Logging/MemoryLogger/LogHeader.h"
#include "Logging/MemoryLogger/MemoryLogger.h"
#include "StringFormat/Common/HvxFormat_formatter.h"
#include "Util/AtomicFileWriter.h"
#include "Util/SystemLog.h"

namespace HVX::Logging {
namespace {

// Snapshot threads started and not yet finished, in every logger of the process (never
// destroyed, as detached threads count down while the process ends).
std::atomic<int> g_SnapshotsInFlight{0};

struct SnapshotJob {
    std::unique_ptr<MemoryLogger> blank;
    std::unique_ptr<HVX::Util::ByteBuffer> copy;
    std::atomic<bool>* finished;
    std::string prefix;
    std::string directory;
    TimePoint time;
    std::uint32_t typeNumber;
    std::uint32_t triggerIndex;
    // The file's temporary, made with the copy; its name carries the order key (OrderKeyNow)
    // by which snapshots sharing a name are numbered.
    std::unique_ptr<HVX::Util::AtomicFileWriter> file;
    std::uint64_t order = 0;
};

// The order in which the snapshots of a log were taken: the system clock, read under the
// all-lock that every snapshot's copy is taken under, so that a later copy, in whichever
// process, has the larger key (barring a clock set back meanwhile). Copies are taken in the
// order of their trigger entries, except that a trigger writer held up for a whole lap of the
// ring lets a later one go first; the numbers then follow what the files hold.
std::uint64_t OrderKeyNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

// How long a snapshot waits for one taken before it, of the same name, to take its name.
constexpr auto EarlierSnapshotWait = std::chrono::seconds(10);

// Snapshots that share a name (same second and type) are numbered in the order they were
// taken, whichever process wrote them and whichever finished first: each waits until no
// snapshot of that name taken before it is still under way (its temporary is there and its
// writer alive), then takes the first free number. Every snapshot makes its temporary under
// the all-lock, with the copy, so one taken earlier is always seen. A writer that stays
// longer than the wait is given up on: the order may then be off, no entry is lost.
void WaitForEarlierSnapshots(const std::string& path, std::uint64_t order)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto deadline = std::chrono::steady_clock::now() + EarlierSnapshotWait;
    for (;;) {
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr) return;
        bool earlier = false;
        while (const dirent* entry = ::readdir(dir)) { // NOLINT(concurrency-mt-unsafe): each caller owns its own DIR stream
            const std::string found = entry->d_name;
            const auto key = HVX::Util::AtomicFileWriter::OrderKeyOfTemporary(found, name);
            if (!key || *key >= order) continue;
            const pid_t writer = HVX::Util::AtomicFileWriter::WriterOfTemporary(found);
            if (::kill(writer, 0) != 0 && errno == ESRCH) continue;
            earlier = true;
            break;
        }
        ::closedir(dir);
        if (!earlier || std::chrono::steady_clock::now() >= deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string SnapshotFileName(const SnapshotJob& job)
{
    char type[20];
    const std::size_t n = HVX::StringFormat::WriteZeroPaddedDecimal(type, job.typeNumber, 10);
    return job.directory + job.prefix + "-" + HVX::StringFormat::GetNumericDateStamp(job.time) + "-" +
           HVX::StringFormat::GetNumericTimeStamp(job.time) + "-" + std::string(type, n) + ".log";
}

// A folder that cannot take snapshots fails every one of them: its cause goes to the system
// log once, until a snapshot into that folder succeeds again. Never destroyed, as detached
// snapshot threads may still report while the process ends.
struct ReportedFailures {
    std::mutex mutex;
    std::set<std::pair<std::string, int>> failures;
};

ReportedFailures& Reported()
{
    static auto* reported = new ReportedFailures;
    return *reported;
}

void ReportFailure(const std::string& directory, int error, const std::string& name)
{
    ReportedFailures& reported = Reported();
    {
        std::lock_guard<std::mutex> guard(reported.mutex);
        if (!reported.failures.emplace(directory, error).second) return;
    }
    // std::strerror is not safe on several threads at once.
    HVX::Util::WriteSystemLog("cannot write log snapshot " + name + ": " + std::generic_category().message(error) +
                              " (further snapshots into this folder failing alike are not reported)");
}

void ForgetFailures(const std::string& directory)
{
    ReportedFailures& reported = Reported();
    std::lock_guard<std::mutex> guard(reported.mutex);
    std::erase_if(reported.failures, [&](const auto& failure) { return failure.first == directory; });
}

// A writer killed while writing its snapshot leaves its temporary behind. Ours (same owner,
// this logger's prefix) older than a minute whose pid is gone are removed; a live writer's
// are left alone, whatever their age.
void RemoveDeadWritersTemporaries(const SnapshotJob& job)
{
    const std::string folder = job.directory.empty() ? std::string(".") : job.directory;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    const std::string start = job.prefix + "-";
    const auto now = std::chrono::system_clock::now();
    while (const dirent* entry = ::readdir(dir)) { // NOLINT(concurrency-mt-unsafe): each caller owns its own DIR stream
        const std::string name = entry->d_name;
        if (!name.starts_with(start) || name.find(".log.") == std::string::npos) continue;
        const pid_t writer = HVX::Util::AtomicFileWriter::WriterOfTemporary(name);
        if (writer <= 0 || writer == ::getpid()) continue;
        struct stat info {};
        if (::fstatat(::dirfd(dir), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        const auto modified = std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec);
        if (now - modified < std::chrono::minutes(1)) continue;
        if (::kill(writer, 0) == 0 || errno != ESRCH) continue;
        ::unlinkat(::dirfd(dir), name.c_str(), 0);
    }
    ::closedir(dir);
}

void WriteSnapshot(SnapshotJob& job)
{
    MemoryLogger& blank = *job.blank;
    HVX::Util::AtomicFileWriter& file = *job.file;
    const std::string name = SnapshotFileName(job);
    if (!file.IsOpen()) {
        ReportFailure(job.directory, file.Error(), name);
        return;
    }
    if (!blank.UseInitializedMemory(job.copy->GetAddress(), job.copy->GetSize(), nullptr)) return;
    const std::uint32_t count = blank.GetRecordCount();
    const std::uint32_t current = LogHeader::Read(job.copy->GetAddress(), LogHeader::CurrentIndex);
    const std::uint32_t trigger = job.triggerIndex % count;
    // Slots other writers reserved after the trigger entry and before the copy; the file
    // starts 100 entries behind the trigger. When more than 100 got in (busy writers held up
    // the trigger writer), the whole copy is written: some entries then reach two files,
    // where starting past the ring would have put none of these on disk.
    const std::uint32_t behind = current >= trigger ? current - trigger : current + count - trigger;
    const std::uint32_t first = blank.FirstPositionWithData(behind > 100u ? 0u : 100u - behind, count);
    RemoveDeadWritersTemporaries(job);
    // Nothing to write makes no file.
    if (first >= count) return;
    FormattedLineWriter lines(file.Descriptor(), blank.GetRecordLength(), TextForm::AsStored);
    if (!blank.AddLinesTo(lines, first, count) || !lines.Flush()) {
        file.Discard(); // a failure leaves nothing behind
        ReportFailure(job.directory, lines.Error() != 0 ? lines.Error() : EIO, name);
        return;
    }
    // Written under a temporary name of its own and moved to its name when whole, so two
    // snapshots sharing a second and type never write into one file; nor does the later
    // replace the earlier (its entries would be on disk nowhere): it takes the next number.
    WaitForEarlierSnapshots(name, job.order);
    if (file.CommitAsNew())
        ForgetFailures(job.directory);
    else
        ReportFailure(job.directory, file.Error(), name);
}

void SnapshotThreadBody(SnapshotJob job)
{
    try {
        WriteSnapshot(job);
    } catch (...) {
        // Those entries are simply not on disk; the logger must still learn we are done.
    }
    std::atomic<bool>* finished = job.finished;
    job.file.reset(); // the temporary of a snapshot not written goes before it counts as done
    job.blank.reset();
    job.copy.reset();
    finished->store(true);
    g_SnapshotsInFlight.fetch_sub(1);
}

} // namespace

bool MemoryLogger::WriteCurrentLogDataToFile(const char* path)
{
    if (!IsAttached()) return false;
    return WriteCurrentLogDataToFileWithRange(path, 0, m_RecordCount);
}

bool MemoryLogger::WriteCurrentLogDataToFileWithRange(const char* path, std::uint32_t first, std::uint32_t end)
{
    return WriteRangeToFile(path, first, end, true);
}

bool MemoryLogger::WriteCurrentLogDataToNewFileWithRange(const char* path, std::uint32_t first, std::uint32_t end)
{
    return WriteRangeToFile(path, first, end, false);
}

bool MemoryLogger::WriteRangeToFile(const char* path, std::uint32_t first, std::uint32_t end, bool replace)
{
    if (end > m_RecordCount) end = m_RecordCount;
    // No file is made when there is nothing to write.
    first = FirstPositionWithData(first, end);
    if (first >= end) return true;
    if (path == nullptr) {
        errno = EINVAL;
        return false;
    }
    // A dump the user points at a FIFO or a terminal goes through it; a snapshot's name (which
    // nobody picks) never leads into one.
    HVX::Util::AtomicFileWriter file;
    using AtDevice = HVX::Util::AtomicFileWriter::AtDevice;
    if (!file.Open(path, 0666, replace ? AtDevice::WriteThrough : AtDevice::Refuse)) return false;
    FormattedLineWriter lines(file.Descriptor(), m_RecordLength, TextForm::AsStored);
    if (!AddLinesTo(lines, first, end) || !lines.Flush()) {
        const int error = lines.Error() != 0 ? lines.Error() : EIO;
        file.Discard();
        errno = error;
        return false;
    }
    return replace ? file.Commit() : file.CommitAsNew();
}

void MemoryLogger::SetLoggingToDisk(const char* directory, const char* prefix)
{
    if (directory == nullptr || prefix == nullptr) {
        DisableLoggingToDisk();
        return;
    }
    m_DiskFilePrefix = prefix;
    m_DiskDirectory = directory;
    SetNextRecordToDisk();
}

void MemoryLogger::DisableLoggingToDisk()
{
    if (!IsAttached()) return;
    LogHeader::Atomic(m_Mem.m_Address, LogHeader::NextToDisk).exchange(SnapshotsOff);
    m_DiskDirectory.clear();
    m_DiskFilePrefix.clear();
}

void MemoryLogger::SetNextRecordToDisk()
{
    if (!IsAttached()) return;
    auto nextToDisk = LogHeader::Atomic(m_Mem.m_Address, LogHeader::NextToDisk);
    std::uint32_t next;
    if (nextToDisk.load() == SnapshotsOff) {
        next = m_RecordCount - 101;
    } else {
        std::uint32_t current = LogHeader::Atomic(m_Mem.m_Address, LogHeader::CurrentIndex).load();
        if (current >= m_RecordCount) current %= m_RecordCount;
        next = current >= 100 ? current - 100 : current + m_RecordCount - 100;
    }
    nextToDisk.exchange(next);
}

std::string MemoryLogger::GetSanitizedPath() const
{
    if (m_DiskDirectory.empty()) return {};
    const char last = m_DiskDirectory.back();
    if (last == '/' || last == '\\') return m_DiskDirectory;
    return m_DiskDirectory + "/";
}

bool MemoryLogger::StartThreadForWritingLoggingSnapShotToDisk(std::unique_ptr<MemoryLogger> blank,
                                                              std::unique_ptr<HVX::Util::ByteBuffer> copy,
                                                              TimePoint time, std::uint32_t typeNumber,
                                                              std::uint32_t triggerIndex)
{
    auto file = std::make_unique<HVX::Util::AtomicFileWriter>();
    const std::uint64_t order = OrderKeyNow();
    std::lock_guard<std::mutex> guard(m_ThreadsMutex);
    m_Threads.push_back(std::make_unique<LoggingToDiskThreadData>());
    SnapshotJob job{std::move(blank), std::move(copy), &m_Threads.back()->m_Finished, m_DiskFilePrefix,
                    GetSanitizedPath(), time, typeNumber, triggerIndex, std::move(file), order};
    // The temporary is made now, under the all-lock with the copy, so that every snapshot taken
    // later sees it (see WaitForEarlierSnapshots). Whatever sits at the name stays: the file takes the next number.
    // A failure is kept in the writer and reported by the snapshot thread.
    job.file->SetOrderKey(order);
    static_cast<void>(job.file->Open(SnapshotFileName(job), 0666, HVX::Util::AtomicFileWriter::AtDevice::Keep));
    g_SnapshotsInFlight.fetch_add(1);
    try {
        std::thread(SnapshotThreadBody, std::move(job)).detach();
    } catch (...) {
        g_SnapshotsInFlight.fetch_sub(1);
        m_Threads.pop_back();
        throw;
    }
    return true;
}

void MemoryLogger::CleanUpSavingLogToDiskThreadQueue()
{
    std::lock_guard<std::mutex> guard(m_ThreadsMutex);
    std::erase_if(m_Threads, [](const auto& record) { return record->m_Finished.load(); });
}

void MemoryLogger::WaitForAllSavingToDiskThreadsToFinishWriting()
{
    std::lock_guard<std::mutex> guard(m_ThreadsMutex);
    while (!m_Threads.empty()) {
        std::uint32_t rounds = 0;
        while (!m_Threads.front()->m_Finished.load()) {
            // A snapshot takes milliseconds; give the processor back while it runs.
            if (++rounds < 1000) HVX::Logging::LineLock::CpuPause();
            else std::this_thread::yield();
        }
        m_Threads.erase(m_Threads.begin());
    }
}

void MemoryLogger::WaitForSnapshotsOfThisProcess()
{
    while (g_SnapshotsInFlight.load() != 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

} // namespace HVX::Logging

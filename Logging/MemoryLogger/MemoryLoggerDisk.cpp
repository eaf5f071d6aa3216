// Log files on request and automatic snapshots written by detached threads.

#include <cstdio>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "Logging/MemoryLogger/LogHeader.h"
#include "Logging/MemoryLogger/MemoryLogger.h"
#include "Logging/MemoryLogger/FormattedLineWriter.h"
#include "Logging/MemoryLogger/SpinWait.h"
#include "StringFormat/Common/HvxFormat_formatter.h"

namespace HVX::Logging {
namespace {

struct SnapshotJob {
    std::unique_ptr<MemoryLogger> blank;
    std::unique_ptr<HVX::Util::ByteBuffer> copy;
    std::atomic<bool>* finished;
    std::string prefix;
    std::string directory;
    TimePoint time;
    std::uint32_t typeNumber;
    std::uint32_t triggerIndex;
};

std::string SnapshotFileName(const SnapshotJob& job)
{
    char type[20];
    const std::size_t n = HVX::StringFormat::WriteZeroPaddedDecimal(type, job.typeNumber, 10);
    return job.directory + job.prefix + "-" + HVX::StringFormat::GetNumericDateStamp(job.time) + "-" +
           HVX::StringFormat::GetNumericTimeStamp(job.time) + "-" + std::string(type, n) + ".log";
}

void WriteSnapshot(SnapshotJob& job)
{
    MemoryLogger& blank = *job.blank;
    if (!blank.UseInitializedMemory(job.copy->GetAddress(), job.copy->GetSize(), nullptr)) return;
    const std::uint32_t count = blank.GetRecordCount();
    const std::uint32_t current = LogHeader::Read(job.copy->GetAddress(), LogHeader::CurrentIndex);
    const std::uint32_t trigger = job.triggerIndex % count;
    // Slots other writers reserved after the trigger entry and before the copy; the file
    // starts 100 entries behind the trigger. When more than 100 got in (busy writers held up
    // the trigger writer), the whole copy is written: some entries then reach two files,
    // where starting past the ring would have put none of these on disk.
    const std::uint32_t behind = current >= trigger ? current - trigger : current + count - trigger;
    const std::uint32_t first = behind > 100u ? 0u : 100u - behind;
    // Two snapshots of one second and type share their file name and may be written at the
    // same time: each writes a file of its own and moves it over the name when complete, so
    // the later one replaces the earlier whole instead of both writing into one file.
    static std::atomic<std::uint32_t> serial{0};
    const std::string name = SnapshotFileName(job);
    const std::string partial =
        name + "." + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1)) + ".partial";
    const bool written = blank.WriteCurrentLogDataToFileWithRange(partial.c_str(), first, count);
    if (!written || std::rename(partial.c_str(), name.c_str()) != 0) std::remove(partial.c_str());
}

void SnapshotThreadBody(SnapshotJob job)
{
    try {
        WriteSnapshot(job);
    } catch (...) {
        // Those entries are simply not on disk; the logger must still learn we are done.
    }
    std::atomic<bool>* finished = job.finished;
    job.blank.reset();
    job.copy.reset();
    finished->store(true);
}

} // namespace

bool MemoryLogger::WriteCurrentLogDataToFile(const char* path)
{
    if (!IsAttached()) return false;
    return WriteCurrentLogDataToFileWithRange(path, 0, m_RecordCount);
}

bool MemoryLogger::WriteCurrentLogDataToFileWithRange(const char* path, std::uint32_t first, std::uint32_t end)
{
    if (end > m_RecordCount) end = m_RecordCount;
    // No file is made when there is nothing to write.
    first = FirstPositionWithData(first, end);
    if (first >= end) return true;
    if (path == nullptr) return false;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    FormattedLineWriter lines(fd, m_RecordLength, TextForm::AsStored);
    const bool written = AddLinesTo(lines, first, end) && lines.Flush();
    const bool closed = ::close(fd) == 0;
    return written && closed;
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
    std::lock_guard<std::mutex> guard(m_ThreadsMutex);
    m_Threads.push_back(std::make_unique<LoggingToDiskThreadData>());
    SnapshotJob job{std::move(blank), std::move(copy), &m_Threads.back()->m_Finished, m_DiskFilePrefix,
                    GetSanitizedPath(), time, typeNumber, triggerIndex};
    try {
        std::thread(SnapshotThreadBody, std::move(job)).detach();
    } catch (...) {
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
            if (++rounds < 1000) CpuPause();
            else std::this_thread::yield();
        }
        m_Threads.erase(m_Threads.begin());
    }
}

} // namespace HVX::Logging

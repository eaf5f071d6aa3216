#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Logging/MemoryLogger/MemoryLogger.h"
#include "Logging/SharedMemoryLogger/SharedMemoryLogger.h"
#include "SharedMemory/Posix/SharedMemory.h"
#include "TestSegments.h"

using HVX::Logging::MemoryLogger;
using Shared = HVX::Logging::SharedMemoryLogger<MemoryLogger>;

namespace {

HVX::Logging::TimePoint Now()
{
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

} // namespace

TEST(SharedLogger, GlobalOpenCreatesBothSegmentsAndASecondOpenerAttaches)
{
    const std::string name = hvxtest::UniqueLogName("Tavrin");
    hvxtest::SegmentRemover remover;
    remover.AddLog(name);

    Shared first;
    ASSERT_TRUE(first.Open(name.c_str(), 10000, 256, Shared::Global));
    EXPECT_EQ(first.DataSegment().GetName(), "Global\\" + name);
    EXPECT_EQ(first.DataSegment().GetSize(), 2800032u);
    EXPECT_EQ(first.LockName(), "Global\\" + name + "Lk");
    EXPECT_EQ(first.LockSegment().GetSize(), 4u);
    EXPECT_TRUE(first.m_Logger.LogStr(Now(), 1, HVX::Logging::CurrentThreadId(), 0, "hello"));

    // Another process asking for another geometry attaches and sees the creator's.
    const pid_t child = ::fork();
    if (child == 0) {
        Shared second;
        const bool ok = second.Open(name.c_str(), 1000, 16, Shared::SegmentType::Global) &&
                        !second.DataSegment().SegmentCreatedByThisObject() &&
                        second.m_Logger.GetRecordCount() == 10000 && second.m_Logger.GetRecordLength() == 256 &&
                        second.m_Logger.GetEntryDataByIndexFromOldest(9999).text == "hello" &&
                        second.m_Logger.LogStr(Now(), 2, 0, 0, "from the child");
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(first.m_Logger.GetEntryDataByIndexFromOldest(9999).text, "from the child");
}

TEST(SharedLogger, LocalLogStillUsesTheGlobalLockName)
{
    const std::string name = hvxtest::UniqueLogName("Tavrin");
    hvxtest::SegmentRemover remover;
    remover.AddLog(name);
    Shared log;
    ASSERT_TRUE(log.Open(name.c_str(), 1000, 32, Shared::Local));
    EXPECT_EQ(log.DataSegment().GetName(), name);
    EXPECT_EQ(log.LockSegment().GetName(), "Global\\" + name + "Lk");
}

TEST(SharedLogger, FailedGlobalThenLocalKeepsTheFirstLockSegment)
{
    const std::string name = hvxtest::UniqueLogName("Tavrin");
    hvxtest::SegmentRemover remover;
    remover.AddLog(name);
    {
        // A broken global segment under the name: the first attempt cannot use it.
        HVX::SharedMemory::SharedMemory zero;
        zero.Open(("Global\\" + name).c_str(), MemoryLogger::GetSizeOfMemoryRequired(1000, 32));
    }
    Shared log;
    EXPECT_FALSE(log.Open(name.c_str(), 1000, 32, Shared::Global));
    EXPECT_FALSE(log.m_Logger.IsAttached());
    EXPECT_FALSE(log.m_Logger.LogStr(Now(), 1, 1, 0, "refused"));
    const void* lock = log.LockSegment().GetAddress();
    ASSERT_NE(lock, nullptr);
    ASSERT_TRUE(log.Open(name.c_str(), 1000, 32, Shared::Local));
    EXPECT_EQ(log.LockSegment().GetAddress(), lock);
    EXPECT_TRUE(log.m_Logger.LogStr(Now(), 1, 1, 0, "written"));
}

// A writer that opens the log an instant after another process created it finds the segment
// not yet sized, then not yet stamped, then without its log header. It must wait for the
// creator instead of taking the log for foreign (and falling back to a log nobody reads).
TEST(SharedLogger, AnOpenerWaitsForTheCreatorToFinish)
{
    using namespace std::chrono_literals;
    const std::string name = hvxtest::UniqueLogName("Creating");
    hvxtest::SegmentRemover remover;
    remover.AddLog(name);
    const std::string dataName = "Global\\" + name;
    const auto size = MemoryLogger::GetSizeOfMemoryRequired(1000, 64);

    const int fd = ::shm_open(dataName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(fd, 0);
    std::thread creator([&] {
        std::this_thread::sleep_for(50ms);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size + 12)), 0);
        void* base = ::mmap(nullptr, size + 12, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ASSERT_NE(base, MAP_FAILED);
        std::this_thread::sleep_for(50ms);
        const std::uint32_t envelope[3] = {1, static_cast<std::uint32_t>(size), 12};
        std::memcpy(base, envelope, sizeof envelope);
        std::this_thread::sleep_for(50ms);
        MemoryLogger initialiser;
        EXPECT_TRUE(initialiser.UseUninitializedNewMemory(static_cast<unsigned char*>(base) + 12, size, 1000, 64,
                                                          nullptr));
        ::munmap(base, size + 12);
        ::close(fd);
    });

    Shared writer;
    const bool opened = writer.Open(name.c_str(), 5000, 128, Shared::Global);
    creator.join();
    ASSERT_TRUE(opened);
    EXPECT_FALSE(writer.DataSegment().SegmentCreatedByThisObject());
    EXPECT_EQ(writer.m_Logger.GetRecordCount(), 1000u); // the creator's geometry
    EXPECT_TRUE(writer.m_Logger.LogStr(Now(), 1, 2, 0, "after the creator"));
}

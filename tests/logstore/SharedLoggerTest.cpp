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
    const std::string name = hvxtest::UniqueLogName("hvxshared");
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
    const std::string name = hvxtest::UniqueLogName("hvxshared");
    hvxtest::SegmentRemover remover;
    remover.AddLog(name);
    Shared log;
    ASSERT_TRUE(log.Open(name.c_str(), 1000, 32, Shared::Local));
    EXPECT_EQ(log.DataSegment().GetName(), name);
    EXPECT_EQ(log.LockSegment().GetName(), "Global\\" + name + "Lk");
}

TEST(SharedLogger, FailedGlobalThenLocalKeepsTheFirstLockSegment)
{
    const std::string name = hvxtest::UniqueLogName("hvxshared");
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

// A log left half-made by a creator that is gone (not sized, not stamped, or without its log
// header, and unchanged for longer than the creator grace) is foreign at once: an opener does
// not wait for it. Here the segment is finished just after the opener started; had the
// opener waited, it would have found a sound log.
TEST(SharedLogger, AHalfMadeLogWhoseCreatorIsGoneIsForeignAtOnce)
{
    using namespace std::chrono_literals;
    using HVX::SharedMemory::SharedMemory;
    const auto grace = SharedMemory::GetCreatorGrace();
    SharedMemory::SetCreatorGrace(200ms);
    const auto size = MemoryLogger::GetSizeOfMemoryRequired(1000, 64);
    enum class Left { Unsized,
                      Unstamped,
                      WithoutLogHeader };
    for (const Left left : {Left::Unsized, Left::Unstamped, Left::WithoutLogHeader}) {
        SCOPED_TRACE(static_cast<int>(left));
        const std::string name = hvxtest::UniqueLogName("HalfMade");
        hvxtest::SegmentRemover remover;
        remover.AddLog(name);
        const int fd = ::shm_open(("Global\\" + name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
        ASSERT_GE(fd, 0);
        const std::uint32_t envelope[3] = {1, static_cast<std::uint32_t>(size), 12};
        if (left != Left::Unsized) {
            ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size + 12)), 0);
            ASSERT_EQ(::pwrite(fd, envelope + 1, 8, 4), 8);
            if (left == Left::WithoutLogHeader) {
                ASSERT_EQ(::pwrite(fd, envelope, 4, 0), 4);
            }
        }
        std::this_thread::sleep_for(300ms); // the creator is gone
        std::thread finisher([&] {
            std::this_thread::sleep_for(100ms);
            ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size + 12)), 0);
            void* base = ::mmap(nullptr, size + 12, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            ASSERT_NE(base, MAP_FAILED);
            std::memcpy(base, envelope, sizeof envelope);
            MemoryLogger initialiser;
            EXPECT_TRUE(initialiser.UseUninitializedNewMemory(static_cast<unsigned char*>(base) + 12, size, 1000, 64,
                                                              nullptr));
            ::munmap(base, size + 12);
        });
        Shared opener;
        const bool opened = opener.Open(name.c_str(), 1000, 64, Shared::Global);
        finisher.join();
        ::close(fd);
        EXPECT_FALSE(opened) << "the opener waited for a creator that was gone";
        Shared later; // the finished log is sound
        EXPECT_TRUE(later.Open(name.c_str(), 1000, 64, Shared::Global));
    }
    SharedMemory::SetCreatorGrace(grace);
}

// Settings too large for a segment are refused before anything is made, in words that name
// them and the limit; both attempts of a source's opening say it once.
TEST(SharedLogger, AGeometryTooLargeForASegmentIsRefusedWithItsSettingsNamed)
{
    const std::string name = hvxtest::UniqueLogName("Huge");
    hvxtest::SegmentRemover remover;
    remover.AddLog(name);
    Shared log;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(log.OpenGlobalElseLocal(name.c_str(), 1000000, 5000));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the caller tells it";
    EXPECT_EQ(HVX::Util::DescribeEach(log.OpenFailures()),
              "the log \"" + name + "\": NumberOfRecords 1000000 and LengthOfRecord 5000 need " +
                  std::to_string(MemoryLogger::GetSizeOfMemoryRequired(1000000, 5000)) +
                  " bytes of shared memory, over the limit of 4294967283 bytes\n");
    EXPECT_EQ(::shm_unlink(("Global\\" + name).c_str()), -1) << "a segment was made";
    EXPECT_EQ(::shm_unlink(name.c_str()), -1) << "a segment was made";
}

// When neither the shared nor the private log can be had, the opening says nothing but keeps
// each reason, so that the program can name it in its own message (a follower that waits for
// the log, for one, used to tell only "missing, foreign or broken").
TEST(SharedLogger, WhenNeitherLogCanBeHadEachReasonIsKeptForTheCaller)
{
    const std::string name = hvxtest::UniqueLogName("hvxshared");
    hvxtest::SegmentRemover remover({name});
    remover.AddLog(name);
    for (const std::string& segment : {"Global\\" + name, name}) {
        const int fd = ::shm_open(segment.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0) << segment;
        ASSERT_EQ(::ftruncate(fd, 5), 0);
        ::close(fd);
    }
    Shared log;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(log.OpenGlobalElseLocal(name.c_str(), 1000, 32));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::string foreign = "\" is not a log segment (it holds 5 bytes, fewer than the 12 of a segment header)";
    EXPECT_EQ(HVX::Util::DescribeEach(log.OpenFailures()),
              "the log \"Global\\" + name + foreign + "\nthe log \"" + name + foreign + "\n");

    ASSERT_EQ(::shm_unlink(("Global\\" + name).c_str()), 0);
    ASSERT_TRUE(log.Open(name.c_str(), 1000, 32, Shared::Global));
    EXPECT_TRUE(log.OpenFailures().empty()) << "an opening that attached keeps no failure from before";
}

#include <gtest/gtest.h>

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

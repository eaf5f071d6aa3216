#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "SharedMemory/Posix/SharedMemory.h"
#include "TestSegments.h"

using HVX::SharedMemory::SharedMemory;

namespace {

// Puts bytes under a segment name the way a foreign or broken process might.
void Plant(const std::string& name, const std::vector<std::uint32_t>& words, std::size_t size)
{
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    if (!words.empty()) {
        ASSERT_EQ(::pwrite(fd, words.data(), words.size() * 4, 0), static_cast<ssize_t>(words.size() * 4));
    }
    ::close(fd);
}

} // namespace

TEST(SharedMemory, DefaultObjectIsUnattached)
{
    SharedMemory m;
    EXPECT_EQ(m.GetAddress(), nullptr);
    EXPECT_EQ(m.GetSize(), 0u);
    EXPECT_EQ(m.GetVersion(), 0u);
    EXPECT_EQ(m.GetName(), "");
}

TEST(SharedMemory, CreateThenAttachKeepsTheCreatorsEnvelope)
{
    const std::string name = hvxtest::UniqueLogName("shm");
    hvxtest::SegmentRemover remover({name});
    {
        SharedMemory first;
        first.Open(name.c_str(), 100);
        ASSERT_NE(first.GetAddress(), nullptr);
        EXPECT_TRUE(first.SegmentCreatedByThisObject());
        EXPECT_EQ(first.GetVersion(), 1u);
        EXPECT_EQ(first.GetSize(), 100u);
        const auto* envelope = static_cast<const std::uint32_t*>(first.GetAddress()) - 3;
        EXPECT_EQ(envelope[0], 1u);
        EXPECT_EQ(envelope[1], 100u);
        EXPECT_EQ(envelope[2], 12u);
        std::memcpy(first.GetAddress(), "kept", 5);

        SharedMemory second;
        second.Open(name.c_str(), 5000); // a different size changes nothing
        ASSERT_NE(second.GetAddress(), nullptr);
        EXPECT_FALSE(second.SegmentCreatedByThisObject());
        EXPECT_EQ(second.GetSize(), 100u);
        EXPECT_STREQ(static_cast<const char*>(second.GetAddress()), "kept");
    }
    SharedMemory again; // every object gone: the segment and its contents remain
    again.Open(name.c_str(), 100);
    EXPECT_FALSE(again.SegmentCreatedByThisObject());
    EXPECT_STREQ(static_cast<const char*>(again.GetAddress()), "kept");
}

TEST(SharedMemory, ReopenReleasesTheFirstSegmentButLeavesIt)
{
    const std::string a = hvxtest::UniqueLogName("shm"), b = hvxtest::UniqueLogName("shm");
    hvxtest::SegmentRemover remover({a, b});
    SharedMemory m;
    m.Open(a.c_str(), 16);
    m.Open(b.c_str(), 32);
    EXPECT_EQ(m.GetName(), b);
    EXPECT_EQ(m.GetSize(), 32u);
    SharedMemory other;
    other.Open(a.c_str(), 16);
    EXPECT_FALSE(other.SegmentCreatedByThisObject());
}

TEST(SharedMemory, TellsWhenItsNameNoLongerLeadsToIt)
{
    const std::string name = hvxtest::UniqueLogName("shm");
    hvxtest::SegmentRemover remover({name});
    SharedMemory m;
    EXPECT_FALSE(m.IsStillUnderItsName()); // unattached
    m.Open(name.c_str(), 16);
    ASSERT_NE(m.GetAddress(), nullptr);
    EXPECT_TRUE(m.IsStillUnderItsName());
    ASSERT_EQ(::shm_unlink(name.c_str()), 0);
    EXPECT_FALSE(m.IsStillUnderItsName()); // removed
    SharedMemory anew;
    anew.Open(name.c_str(), 16);
    ASSERT_TRUE(anew.SegmentCreatedByThisObject());
    EXPECT_FALSE(m.IsStillUnderItsName()); // made anew: another segment under the name
    EXPECT_TRUE(anew.IsStillUnderItsName());
}

TEST(SharedMemory, UnsoundEnvelopesAreNotAttached)
{
    struct Case {
        const char* what;
        std::vector<std::uint32_t> words;
        std::size_t size;
    } cases[] = {
        {"empty segment", {}, 0},
        {"shorter than the envelope", {1, 0}, 8},
        {"wrong version", {2, 4, 12, 0}, 16},
        {"wrong data offset", {1, 4, 8, 0}, 16},
        {"data size beyond the segment", {1, 100, 12, 0}, 64},
        {"all zero", {0, 0, 0}, 4096},
    };
    for (const auto& c : cases) {
        const std::string name = hvxtest::UniqueLogName("shmbad");
        hvxtest::SegmentRemover remover({name});
        Plant(name, c.words, c.size);
        SharedMemory m;
        m.Open(name.c_str(), 4);
        EXPECT_EQ(m.GetAddress(), nullptr) << c.what;
        EXPECT_EQ(m.GetSize(), 0u) << c.what;
    }
}

TEST(SharedMemory, AttachingMapsTheRealSizeNotTheAskedOne)
{
    // A creator that asked for a large region: an opener asking for 4 bytes still gets all
    // of it mapped, so the size the envelope reports can be used.
    const std::string name = hvxtest::UniqueLogName("shmbig");
    hvxtest::SegmentRemover remover({name});
    Plant(name, {1, 1 << 20, 12}, (1 << 20) + 12);
    SharedMemory m;
    m.Open(name.c_str(), 4);
    ASSERT_NE(m.GetAddress(), nullptr);
    ASSERT_EQ(m.GetSize(), 1u << 20);
    static_cast<unsigned char*>(m.GetAddress())[(1 << 20) - 1] = 0xEE; // would fault if only 4 + 12 were mapped
}

// A failed opening names the segment, the operation and the reason, with the system's errno,
// and says nothing itself: the caller tells its user.
TEST(SharedMemory, FailuresNameTheSegmentAndTheOperation)
{
    const std::string name = hvxtest::UniqueLogName("shmfail");
    hvxtest::SegmentRemover remover({name});
    struct Case {
        std::string name;
        unsigned long size;
        std::string failure;
        int error;
    } cases[] = {
        {"Global\\a/b", 4, "Global\\a/b: open: Invalid argument", EINVAL},
        {name, SharedMemory::MaximumDataSize + 1,
         name + ": create: a data size of 4294967284 bytes is over the limit of 4294967283", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        SharedMemory m;
        testing::internal::CaptureStderr();
        m.Open(c.name.c_str(), c.size);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(m.GetAddress(), nullptr);
        const HVX::Util::Status opening = m.OpenStatus();
        ASSERT_FALSE(opening.IsOk());
        EXPECT_EQ(opening.Describe(), c.failure);
        EXPECT_EQ(opening.GetFailure().Error(), c.error);
        EXPECT_FALSE(m.ExistsButCannotBeOpened());
    }
    SharedMemory fine;
    fine.Open(name.c_str(), 4);
    EXPECT_TRUE(fine.OpenStatus().IsOk());
}

// A segment this user may not open exists but is refused, which a caller can tell from one
// that is absent. Root opens anything, so the check needs another user.
TEST(SharedMemory, ASegmentThisUserMayNotOpenIsToldApart)
{
    if (::geteuid() == 0) GTEST_SKIP() << "running as root, for whom modes change nothing (tests/badinput covers it)";
    const std::string name = hvxtest::UniqueLogName("shmro");
    hvxtest::SegmentRemover remover({name});
    Plant(name, {1, 4, 12, 0}, 16);
    const int fd = ::shm_open(name.c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fchmod(fd, 0444), 0);
    ::close(fd);
    SharedMemory m;
    m.Open(name.c_str(), 4);
    EXPECT_EQ(m.GetAddress(), nullptr);
    EXPECT_TRUE(m.ExistsButCannotBeOpened());
    EXPECT_EQ(m.OpenStatus().Describe(), name + ": open: Permission denied");
    EXPECT_EQ(m.OpenStatus().GetFailure().Error(), EACCES);
}

// A new segment holds all its pages, so no later write can fault for want of one.
TEST(SharedMemory, ANewSegmentIsGivenItsPages)
{
    const std::string name = hvxtest::UniqueLogName("shmpages");
    hvxtest::SegmentRemover remover({name});
    SharedMemory m;
    m.Open(name.c_str(), 1 << 20);
    ASSERT_NE(m.GetAddress(), nullptr);
    const int fd = ::shm_open(name.c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    struct stat info {};
    ASSERT_EQ(::fstat(fd, &info), 0);
    ::close(fd);
    EXPECT_GE(static_cast<long long>(info.st_blocks) * 512, static_cast<long long>(info.st_size));
}

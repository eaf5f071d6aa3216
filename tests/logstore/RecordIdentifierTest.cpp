// The entry counter lives under fixed names; these tests give them a suffix of the test's own
// (never the machine's counter), and remove what they made.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <set>
#include <vector>

#include "Logging/RecordIdentifier/RecordIdentifier.h"
#include "TestSegments.h"

using HVX::Logging::RecordIdentifier::RecordIdentifier;

namespace {

// The process id keeps test runs that overlap from sharing a counter. A forked child inherits the
// finished string and so uses its parent's names.
const std::string Suffix = "_counter" + std::to_string(::getpid());
const std::string GlobalName = "Global\\HvxLogEntryId" + Suffix;
const std::string LocalName = "HvxLogEntryId" + Suffix;

// Opens without O_CREAT, so asking never creates the segment. A failure to open for whatever
// reason counts as absent.
bool Exists(const std::string& name)
{
    const int fd = ::shm_open(name.c_str(), O_RDONLY, 0);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// A segment whose envelope reports no data: unusable as a counter.
void PlantEmpty(const std::string& name)
{
    // O_EXCL makes this fail if the name is taken, so callers must make sure it is free first. A
    // failed ASSERT leaves only this helper, not the calling test.
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    const std::uint32_t envelope[3] = {1, 0, 12};
    ASSERT_EQ(::pwrite(fd, envelope, sizeof envelope, 0), static_cast<ssize_t>(sizeof envelope));
    ::close(fd);
}

// Sets the suffix before a test constructs its first counter, and takes it back afterwards, even
// when SetUp skips the test.
class Counter : public ::testing::Test {
protected:
    void SetUp() override
    {
        RecordIdentifier::SetTestNameSuffix(Suffix);
        ASSERT_EQ(RecordIdentifier::GlobalName(), GlobalName);
        ASSERT_EQ(RecordIdentifier::LocalName(), LocalName);
        // Must come before the remover is set up, so that a skipped test does not remove segments
        // it did not make.
        if (Exists(GlobalName) || Exists(LocalName)) GTEST_SKIP() << "a counter of this test's names is left over";
        m_Remover.emplace(std::vector<std::string>{GlobalName, LocalName});
    }
    void TearDown() override { RecordIdentifier::SetTestNameSuffix(""); }
    std::optional<hvxtest::SegmentRemover> m_Remover;
};

} // namespace

TEST_F(Counter, NumbersAreConsecutiveAcrossObjectsAndProcesses)
{
    RecordIdentifier a;
    EXPECT_TRUE(a.IsGlobal());
    EXPECT_EQ(a.GetNumberAndIncrement(), 0u);
    RecordIdentifier b;
    EXPECT_EQ(b.GetNumberAndIncrement(), 1u);

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        RecordIdentifier c;
        std::uint32_t drawn[500];
        // Draws while the parent draws its own 500, so the two processes compete for the same
        // counter.
        for (auto& n : drawn) n = c.GetNumberAndIncrement();
        const bool ok = ::write(pipeFds[1], drawn, sizeof drawn) == static_cast<ssize_t>(sizeof drawn);
        ::_exit(ok ? 0 : 1);
    }
    std::set<std::uint32_t> seen{0, 1};
    for (int i = 0; i < 500; ++i) EXPECT_TRUE(seen.insert(a.GetNumberAndIncrement()).second);
    std::uint32_t drawn[500];
    // One read is enough: the 2000 bytes are below PIPE_BUF, so the child's write arrives in one
    // piece.
    ASSERT_EQ(::read(pipeFds[0], drawn, sizeof drawn), static_cast<ssize_t>(sizeof drawn));
    ::waitpid(child, nullptr, 0);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    for (auto n : drawn) EXPECT_TRUE(seen.insert(n).second) << n;
    // 2 + 500 + 500 distinct numbers with 1001 as the highest means that none was skipped or
    // handed out twice.
    EXPECT_EQ(seen.size(), 1002u);
    EXPECT_EQ(*seen.rbegin(), 1001u);
}

TEST_F(Counter, FallsBackToTheUnprefixedNameAndThenToCountingLocally)
{
    PlantEmpty(GlobalName);
    {
        // The planted global segment is unusable, so this object creates the unprefixed one and
        // counts there from 0.
        RecordIdentifier fallback;
        EXPECT_FALSE(fallback.IsGlobal());
        EXPECT_EQ(fallback.GetNumberAndIncrement(), 0u);
        EXPECT_TRUE(Exists(LocalName));
    }
    ::shm_unlink(LocalName.c_str());
    PlantEmpty(LocalName);
    // With both names unusable each object keeps its own count, which is why both start at 0.
    RecordIdentifier local, other;
    EXPECT_FALSE(local.IsGlobal());
    EXPECT_EQ(local.GetNumberAndIncrement(), 0u);
    EXPECT_EQ(local.GetNumberAndIncrement(), 1u);
    EXPECT_EQ(other.GetNumberAndIncrement(), 0u); // unique only within one object
}

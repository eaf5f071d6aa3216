#include "Util/Result.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

using HVX::Util::Failure;
using HVX::Util::Result;
using HVX::Util::Status;

// Messages read "context: reason" whichever way the failure was made; a missing half leaves
// no stray separator.
TEST(Failure, DescribesContextAndReason)
{
    struct Case {
        Failure failure;
        std::string text;
        int error;
    } cases[] = {
        {Failure::OfSystem("Global\\Tavrin: open", EACCES), "Global\\Tavrin: open: Permission denied", EACCES},
        {Failure::Because("Tavrin.ini", "line 3 has no '='"), "Tavrin.ini: line 3 has no '='", 0},
        {Failure::Stated("the log \"x\" is not a log segment"), "the log \"x\" is not a log segment", 0},
        {Failure::Because("", "no key"), "no key", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.failure.Describe(), c.text);
        EXPECT_EQ(c.failure.Error(), c.error) << c.text;
    }
    EXPECT_EQ(HVX::Util::DescribeEach({}), "");
    EXPECT_EQ(HVX::Util::DescribeEach({Failure::Stated("a"), Failure::OfSystem("b", ENOENT)}),
              "a\nb: No such file or directory\n");
}

TEST(Status, IsSuccessOrItsFailure)
{
    const Status ok;
    EXPECT_TRUE(ok.IsOk());
    EXPECT_EQ(ok.Describe(), "");
    const Status failed = Failure::OfSystem("x", ENOSPC);
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.GetFailure().Error(), ENOSPC);
    EXPECT_EQ(failed.Describe(), "x: No space left on device");
}

// A value that can only move (as readers hand out) goes in and comes out; a failure keeps its
// errno through ToStatus.
TEST(Result, HoldsAValueOrAFailure)
{
    Result<std::unique_ptr<int>> made = std::make_unique<int>(7);
    ASSERT_TRUE(made.HasValue());
    EXPECT_EQ(**made, 7);
    EXPECT_TRUE(made.ToStatus().IsOk());
    const std::unique_ptr<int> taken = std::move(made).Value();
    EXPECT_EQ(*taken, 7);

    const Result<std::string> failed = Failure::OfSystem("a.log", EISDIR);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.ValueOr("none"), "none");
    EXPECT_EQ(failed.ToStatus().GetFailure().Error(), EISDIR);
    EXPECT_EQ(failed.GetFailure().Describe(), "a.log: Is a directory");
}

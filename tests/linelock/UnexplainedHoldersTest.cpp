// Shares that no registration explains (left by writers we do not build) are judged by time:
// each guard takes out what stayed a whole bound and waits about one bound in all, whatever
// mix of fields was left behind.

#include <gtest/gtest.h>

#include <chrono>

#include "LineLockTestSupport.h"

using namespace linelock;
using namespace std::chrono_literals;

TEST(UnexplainedHolders, EachGuardWaitsAboutOneBoundInAll)
{
    constexpr auto Bound = 1000ms;
    BoundScope bound(Bound);
    enum class Guard { Read,
                       All };
    struct Case {
        const char* what;
        Guard guard;
        std::uint32_t left;
    } cases[] = {
        {"a clear after an all-lock holder died", Guard::Read, 0x80000000u},
        {"a clear after a snapshot's holder and a writer died", Guard::Read, 0x80000001u},
        {"a snapshot after a writer and a reader died", Guard::All, 0x00010001u},
        {"a snapshot after an all-lock holder and two writers died", Guard::All, 0x80000002u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RepairReports reports;
        RegisteredWord w;
        Word(&w.word).store(c.left);
        const auto start = std::chrono::steady_clock::now();
        bool held = false;
        if (c.guard == Guard::Read) held = ReadLock(&w.word).IsHeld();
        else held = AllLock(&w.word).IsHeld();
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(held);
        EXPECT_EQ(w.Value(), 0u);
        EXPECT_GE(took, Bound / 2) << "nothing unexplained goes before it stayed";
        // One bound, the closer look before a repair and the moment after it (2 % each).
        EXPECT_LT(took, Bound * 13 / 10);
        EXPECT_FALSE(reports.Taken().empty());
    }
}

// A bound shorter than a millisecond is kept as given: a writer after a reader died takes
// the reader's share out within milliseconds, and says how long it watched in microseconds.
TEST(UnexplainedHolders, ABoundBelowAMillisecondIsKeptInMicroseconds)
{
    SetWaitBoundMicroseconds(300);
    struct Restore {
        ~Restore() { SetWaitBound(DefaultWaitBound); }
    } restore;
    EXPECT_EQ(GetWaitBound(), 0ms);
    RepairReports reports;
    RegisteredWord w;
    Word(&w.word).store(OneReader);
    const auto start = std::chrono::steady_clock::now();
    {
        WriteLineLock writer(&w.word);
        EXPECT_TRUE(writer.IsHeld());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "the default bound is 5 s";
    EXPECT_EQ(w.Value(), 0u);
    const auto taken = reports.Taken();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_NE(taken[0].find("took out 1 reader that did not leave within 300 us"), std::string::npos) << taken[0];
}

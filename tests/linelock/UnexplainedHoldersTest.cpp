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
    enum class Guard { Read, All };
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

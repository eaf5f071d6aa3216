// The threads a job takes on a busy machine: the usable cores less the others' runnable threads,
// never none, never more than the usable cores, and all of them where the figure is unreadable.

#include <gtest/gtest.h>

#include <string>

#include "Util/FreeCores.h"

TEST(FreeCores, UsableCoresLessTheOthersRunning)
{
    const std::string head = "cpu  1 2 3 4\ncpu0 1 2 3 4\nintr 0 1 2\nctxt 9\nbtime 1\nprocesses 7\n";
    const struct {
        std::string stat;
        unsigned usable, free;
    } cases[] = {
        {head + "procs_running 1\nprocs_blocked 0\n", 8, 8}, // only this thread runs
        {head + "procs_running 4\nprocs_blocked 0\n", 8, 5},
        {head + "procs_running 8\n", 8, 1},
        {head + "procs_running 40\n", 8, 1}, // more runnable than cores: one
        {head + "procs_running 0\n", 4, 4},
        {head + "procs_running x\n", 4, 4}, // unreadable: all of them
        {head + "procs_running 99999999999999999999999\n", 4, 4},
        {head + "procs_running", 4, 4},
        {head, 6, 6}, // no such line (another system)
        {"", 3, 3},
        {head + "procs_running 2\n", 0, 1}, // never none
    };
    for (const auto& c : cases) EXPECT_EQ(HVX::Util::FreeCoresFrom(c.stat, c.usable), c.free) << c.stat;
    EXPECT_GE(HVX::Util::FreeCores(), 1u);
    EXPECT_LE(HVX::Util::FreeCores(), HVX::Util::UsableCores());
}

// A reader that is held up (stopped, or only slow) past the bound while a writer waits, then a
// second reader, then the first one leaves late: the second reader's share must survive.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "LineLockTestSupport.h"

using namespace linelock;
using namespace std::chrono_literals;

TEST(LateLeave, TheSecondReadersShareSurvives)
{
    BoundScope bound(100ms);
    struct Case {
        const char* what;
        std::uint32_t slots; // a table of one slot, taken by the other thread: the first
                             // reader goes unregistered
        bool writerGetsIn;   // the first reader's share is taken out by time
        std::size_t repairs;
    } cases[] = {
        {"a registered first reader (alive: never taken out)", 8, false, 0},
        {"an unregistered first reader (taken out by time)", 1, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RepairReports reports;
        RegisteredWord w(c.slots);
        Worker other;
        other.Run([&] { WriteLineLock claim(&w.word); }); // its thread takes a slot first
        auto first = std::make_unique<ReadLock>(&w.word);
        ASSERT_TRUE(first->IsHeld());
        {
            WriteLineLock writer(&w.word); // waits on the first reader
            EXPECT_EQ(writer.IsHeld(), c.writerGetsIn);
            EXPECT_EQ(w.Value(), c.writerGetsIn ? 1u : 0x10000u);
        }
        std::optional<ReadLock> second;
        other.Run([&] { second.emplace(&w.word); });
        ASSERT_TRUE(second->IsHeld());
        EXPECT_EQ(w.Value(), c.writerGetsIn ? 0x10000u : 0x20000u);
        first.reset(); // the late leave
        EXPECT_EQ(w.Value(), 0x10000u) << "the second reader's share";
        other.Run([&] { second.reset(); });
        EXPECT_EQ(w.Value(), 0u);
        EXPECT_EQ(reports.Taken().size(), c.repairs);
    }
}

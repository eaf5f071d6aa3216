#include "LogViewer/Triage/EntryMarks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using HVX::LogViewer::Triage::EntryMarks;

namespace {

TEST(EntryMarksTest, AMarkIsItsEntrysTimeThreadAndMessage)
{
    EntryMarks marks;
    EXPECT_TRUE(marks.Empty());
    EXPECT_TRUE(marks.Toggle(100, "0x1", "jam at feeder"));
    EXPECT_TRUE(marks.Toggle(100, "0x2", "jam at feeder")); // same time, another thread
    EXPECT_TRUE(marks.Toggle(-5, "0x1", "ünïcode ✓"));
    EXPECT_TRUE(marks.Contains(100, "0x1", "jam at feeder"));
    EXPECT_FALSE(marks.Contains(100, "0x1", "jam at feeder "));
    EXPECT_FALSE(marks.Contains(101, "0x1", "jam at feeder"));
    EXPECT_TRUE(marks.AnyAt(100));
    EXPECT_FALSE(marks.AnyAt(101));

    // Taking one of two marks of a time off keeps the other's time.
    EXPECT_FALSE(marks.Toggle(100, "0x1", "jam at feeder"));
    EXPECT_FALSE(marks.Contains(100, "0x1", "jam at feeder"));
    EXPECT_TRUE(marks.AnyAt(100));
    EXPECT_EQ(marks.Size(), 2u);

    // Stored and read back: the same marks, in a stable order.
    EntryMarks again;
    again.FromStrings(marks.ToStrings());
    EXPECT_EQ(again.ToStrings(), marks.ToStrings());
    EXPECT_TRUE(again.Contains(-5, "0x1", "ünïcode ✓"));
    EXPECT_TRUE(again.AnyAt(100));
}

TEST(EntryMarksTest, StoredTextsThatAreNoMarkAreSkipped)
{
    const std::string sep(1, '\x1f');
    const struct {
        std::string text;
        bool kept;
    } cases[] = {
        {"12" + sep + "0x1" + sep + "text", true},
        {"12" + sep + sep, true},               // empty thread and message
        {" 12 " + sep + "t" + sep + "m", true}, // spaces around the time
        {"+12" + sep + "t" + sep + "m", true},
        {"-12" + sep + "t" + sep + "m", true},
        {"", false},
        {"12", false},
        {"12" + sep + "only one separator", false},
        {sep + "t" + sep + "m", false}, // no time
        {"x12" + sep + "t" + sep + "m", false},
        {"+-12" + sep + "t" + sep + "m", false},
        {"99999999999999999999" + sep + "t" + sep + "m", false}, // past 64 bits
    };
    for (const auto& c : cases) {
        EntryMarks marks;
        marks.FromStrings({c.text});
        EXPECT_EQ(marks.Size(), c.kept ? 1u : 0u) << c.text;
    }

    // The same text twice is one mark: taking it off leaves none at its time.
    EntryMarks twice;
    const std::string text = "7" + sep + "t" + sep + "m";
    twice.FromStrings({text, text});
    EXPECT_EQ(twice.Size(), 1u);
    EXPECT_FALSE(twice.Toggle(7, "t", "m"));
    EXPECT_FALSE(twice.AnyAt(7));
}

} // namespace

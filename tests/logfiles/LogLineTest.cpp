// The head of a formatted line, and what a file's first bytes say it is.

#include <gtest/gtest.h>

#include "LogFileBytes.h"
#include "Logging/LogFiles/FileKind.h"
#include "Logging/LogFiles/LogLine.h"

using namespace HVX::Logging::LogFiles;
using namespace hvxtest;

// Literal lines and byte strings are put through ParseLineHead, LocalTimeConverter and
// RecogniseKind, and the results are compared with tables of expected values. The parser yields
// the fields and the index where the text starts; the converter turns such a head into
// microseconds since 1970 in the zone set by TZ; recognition goes by a file's bytes alone. The
// time tests set TZ and call tzset() before they create a converter, since the zone is state of
// the whole process.
TEST(LogLineHead, ParsesEveryFieldOfWellFormedLines)
{
    struct Case {
        std::string line;
        int year;
        std::uint32_t type;
        std::uint64_t thread;
        // The first space after the thread is a separator and every further two are one level:
        // seven spaces give (7 - 1) / 2 = 3.
        std::uint16_t indent;
        std::string text;
    } cases[] = {
        {"2020/05/07 09:04:31.007 0000000002 0x00007000012a4000 abc\n", 2020, 2, 0x7000012a4000, 0, "abc\n"},
        {"987/01/31 23:59:59.999 4294967295 0x000000000000001f       abc", 987, 4294967295u, 0x1f, 3, "abc"},
        {"2026/12/20 00:00:00.000 00000000007 0x0000ffffffffffffffff   ", 2026, 7, 0xffffffffffffffff, 1, ""},
        {"2026/12/20 00:00:00.000 0000000001 0x0000000000000001   \x1b[2J", 2026, 1, 1, 1, "\x1b[2J"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        LineHead head;
        ASSERT_TRUE(ParseLineHead(c.line, head));
        EXPECT_EQ(head.year, c.year);
        EXPECT_EQ(head.type, c.type);
        EXPECT_EQ(head.thread, c.thread);
        EXPECT_EQ(head.indent, c.indent);
        // For the line that ends after its indentation textStart equals the size, for which substr
        // gives an empty string.
        EXPECT_EQ(c.line.substr(head.textStart), c.text);
    }
}

TEST(LogLineHead, RefusesLinesThatAreNoLogLines)
{
    // The upper limits go by value, not by digits: 4294967296 is 2^32, one too many for the type,
    // while extra leading zeros pass in the test above. The last line lacks the space after the
    // thread.
    const char* bad[] = {
        "",
        "hello world\n",
        "2020/13/07 09:04:31.007 0000000002 0x00007000012a4000 month 13\n",
        "2020/05/07 09:04:31 0000000002 0x00007000012a4000 no milliseconds\n",
        "2020/05/07 09:04:31.007 000000002 0x00007000012a4000 nine-digit type\n",
        "2020/05/07 09:04:31.007 4294967296 0x00007000012a4000 type past 32 bits\n",
        "2020/05/07 09:04:31.007 0000000002 0x00007000012A4000 upper-case hex\n",
        "2020/05/07 09:04:31.007 0000000002 0x7000012a4000 short thread\n",
        "2020/05/07 09:04:31.007 0000000002 0x100007000012a4000 thread past 64 bits\n",
        "2020/05/07 09:04:31.007 0000000002 0x00007000012a4000",
    };
    for (const char* line : bad) {
        LineHead head;
        EXPECT_FALSE(ParseLineHead(line, head)) << line;
    }
}

TEST(LogLineHead, ConvertsLocalTimeToMicroseconds)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    LocalTimeConverter time;
    LineHead head;
    ASSERT_TRUE(ParseLineHead("2020/05/07 09:04:31.007 0000000002 0x00007000012a4000 x", head));
    // 09:04:31 UTC on that day is second 1588842271, and .007 adds 7000 microseconds.
    EXPECT_EQ(time.Micros(head), 1588842271007000);
    ASSERT_TRUE(ParseLineHead("2020/05/07 10:00:00.000 0000000002 0x00007000012a4000 x", head));
    EXPECT_EQ(time.Micros(head), 1588845600000000);
}

TEST(FileKindRecognition, TellsTheKindsApartByContent)
{
    const auto cipher = Cipher("abcdefgh");
    struct Case {
        // Rows holding \x00 give their length, since a string built from the bare literal would
        // end at the NUL. One stray line ahead of a log line still gives Plain, nine give Unknown.
        std::string bytes;
        FileKind kind;
    } cases[] = {
        {Line("2020/05/07 09:04:31.007", 2, "text"), FileKind::Plain},
        {Unit(cipher, Line("2020/05/07 09:04:31.007", 2, "text")), FileKind::Units},
        {std::string("PK\3\4rest", 8), FileKind::Zip},
        {std::string("PK\5\6", 4) + std::string(18, '\0'), FileKind::Zip},
        {"", FileKind::Unknown},
        {"just some text\n", FileKind::Unknown},
        {"a note first\n" + Line("2020/05/07 09:04:31.007", 2, "text"), FileKind::Plain},
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n" + Line("2020/05/07 09:04:31.007", 2, "too late"), FileKind::Unknown},
        {std::string("\x08\x00", 2) + "12345678X", FileKind::Unknown}, // no line feed after the unit
        {std::string("\x07\x00", 2) + "1234567\n", FileKind::Unknown}, // length no multiple of 8
        {std::string("\x10\x00", 2) + "short\n", FileKind::Unknown},   // length past the end
    };
    for (const auto& c : cases) EXPECT_EQ(RecogniseKind(Span(c.bytes)), c.kind) << KindName(c.kind);
}

TEST(LogLineHead, LocalTimeFollowsTheZonesOffsetAcrossItsChanges)
{
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    const struct {
        const char* time;
        // Berlin is one hour ahead of UTC in winter and two in summer: 01:30 is 00:30 UTC and
        // 03:30 is 01:30 UTC, so the first two rows lie 3600 seconds apart, not 7200.
        std::int64_t seconds;
    } cases[] = {
        {"2026/03/29 01:30:00.000", 1774744200}, // winter time, the hour before the change
        {"2026/03/29 03:30:00.000", 1774747800}, // summer time, just after it
        {"2026/07/01 13:00:00.000", 1782903600},
        {"2026/12/20 10:00:00.250", 1797757200},
    };
    LocalTimeConverter time;
    for (const auto& c : cases) {
        LineHead head;
        ASSERT_TRUE(ParseLineHead(std::string(c.time) + " 0000000002 0x00007000012a4000 x", head));
        // Integer division drops the 250 milliseconds of the last row.
        EXPECT_EQ(time.Micros(head) / 1000000, c.seconds) << c.time;
    }
    ::setenv("TZ", "UTC", 1);
    ::tzset();
}

/*
 * Checks how time stamps and log entries become text, down to the exact characters. The time-stamp
 * tests call the formatting functions directly, while the line tests store entries in a small ring
 * log and compare what is read back or dumped to a file. Output is in local time, so tests that
 * compare dates or times set up a ZoneScope before anything is formatted. The last test compares
 * the fast line conversion with the C library's own over many seconds and zones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "LocalLog.h"
#include "StringFormat/Common/HvxFormat.h"
#include "StringFormat/Common/HvxTimeStamp.h"
#include "TestSegments.h"

using namespace logstore;
namespace sf = HVX::StringFormat;

namespace {

// Stores one entry in a fresh log and returns the log's whole text. Slots without data print
// nothing, so the result is exactly that entry's line, line feed included.
std::string Line(std::int64_t micros, std::uint32_t type, std::uint64_t thread, std::uint16_t indent,
                 const char* text)
{
    LocalLog log(1000, 64);
    EXPECT_TRUE(log.logger.LogStr(At(micros), type, thread, indent, text));
    return log.Text();
}

} // namespace

TEST(TimeStamps, LocalTimeInUtcAndInAZoneWithDaylightSaving)
{
    // Milliseconds are cut off, not rounded: 999999 microseconds read as .999. Years are not
    // padded to four digits, so the year 500 gives "500/05/03" and the shorter "5000503".
    struct Case {
        const char* zone;
        std::int64_t micros;
        const char *date, *time, *ms, *numDate, *numTime;
    } cases[] = {
        {"UTC", May2020, "2020/05/07", "09:04:31", "09:04:31.007", "20200507", "090431"},
        {"Europe/Berlin", May2020, "2020/05/07", "11:04:31", "11:04:31.007", "20200507", "110431"},          // summer +2
        {"Europe/Berlin", 1579000000999999, "2020/01/14", "12:06:40", "12:06:40.999", "20200114", "120640"}, // winter +1
        {"UTC", 61000000 + 7000, "1970/01/01", "00:01:01", "00:01:01.007", "19700101", "000101"},
        {"UTC", -46378137600000000, "500/05/03", "00:00:00", "00:00:00.000", "5000503", "000000"},
    };
    for (const auto& c : cases) {
        // The zone must be in force before the conversions below, and it holds for this one case
        // only.
        ZoneScope zone(c.zone);
        const auto t = At(c.micros);
        EXPECT_EQ(sf::GetFormattedDateStamp(t), c.date) << c.zone << " " << c.micros;
        EXPECT_EQ(sf::GetFormattedTimeStamp(t), c.time) << c.zone << " " << c.micros;
        EXPECT_EQ(sf::GetFormattedTimeStampMS(t), c.ms) << c.zone << " " << c.micros;
        EXPECT_EQ(sf::GetNumericDateStamp(t), c.numDate) << c.zone << " " << c.micros;
        EXPECT_EQ(sf::GetNumericTimeStamp(t), c.numTime) << c.zone << " " << c.micros;
    }
}

TEST(TimeStamps, ChangingTheZoneIsSeenAtOnce)
{
    const auto t = At(May2020);
    {
        ZoneScope zone("UTC");
        EXPECT_EQ(sf::GetFormattedTimeStamp(t), "09:04:31");
    }
    {
        // The same instant again, now 5 hours 30 minutes ahead: 09:04:31 becomes 14:34:31. An
        // offset kept from the UTC block would still give 09:04:31.
        ZoneScope zone("Asia/Kolkata");
        EXPECT_EQ(sf::GetFormattedTimeStamp(t), "14:34:31");
    }
}

TEST(FormattedLine, FieldsAsTheViewerParsesThem)
{
    ZoneScope zone("UTC");
    // The type is padded to ten digits, enough for 4294967295, and the thread to sixteen hex
    // digits. One blank follows, then two per indent level, so indent 3 puts seven blanks before
    // the text. An empty text still leaves the one blank, and a line feed inside the text is
    // written as it is.
    struct Case {
        std::int64_t micros;
        std::uint32_t type;
        std::uint64_t thread;
        std::uint16_t indent;
        const char* text;
        const char* line;
    } cases[] = {
        {May2020, 2, 0x00007000012a4000, 0, "hello",
         "2020/05/07 09:04:31.007 0000000002 0x00007000012a4000 hello\n"},
        {May2020, 7, 0x1f, 3, "abc", "2020/05/07 09:04:31.007 0000000007 0x000000000000001f       abc\n"},
        {May2020 + 992999, 4294967295u, 0xffffffffffffffff, 0, "",
         "2020/05/07 09:04:31.999 4294967295 0xffffffffffffffff \n"},
        {May2020, 1, 1, 0, "two\nlines", "2020/05/07 09:04:31.007 0000000001 0x0000000000000001 two\nlines\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Line(c.micros, c.type, c.thread, c.indent, c.text), c.line);
}

TEST(FormattedLine, ThreadIdentifierArgument)
{
    std::string out = "id=";
    // The argument is appended, so what out already holds must stay in front.
    sf::formatArgument(out, sf::ThreadIdentifier{0x1f});
    EXPECT_EQ(out, "id=0x000000000000001f");
}

TEST(ReadOut, FreshLogIsSilentAndEntriesComeOldestFirst)
{
    ZoneScope zone("UTC");
    LocalLog log(1000, 32);
    EXPECT_EQ(log.Text(), "");
    log.Log("one", 1);
    log.Log("two", 2);
    log.Log("three", 3);
    // Positions count from the oldest slot of the full ring, not from the oldest entry. With three
    // entries in 1000 slots, 0 to 996 are empty and the entries sit at 997 to 999.
    for (std::int32_t p = 0; p < 997; ++p) ASSERT_FALSE(log.logger.EntryHasData(static_cast<std::uint32_t>(p)));
    EXPECT_EQ(log.logger.GetEntryDataByIndexFromOldest(997).text, "one");
    EXPECT_EQ(log.logger.GetEntryDataByIndexFromOldest(999).text, "three");
    EXPECT_EQ(log.Text(), "2020/05/07 09:04:31.007 0000000001 0x000000000000001f one\n"
                          "2020/05/07 09:04:31.007 0000000002 0x000000000000001f two\n"
                          "2020/05/07 09:04:31.007 0000000003 0x000000000000001f three\n");
}

TEST(FormattedLine, IndentIsCappedAt64LevelsSoHostileSlotsStayBounded)
{
    ZoneScope zone("UTC");
    const std::string head = "2020/05/07 09:04:31.007 0000000002 0x000000000000001f ";
    for (const std::uint16_t indent : {std::uint16_t{63}, std::uint16_t{64}, std::uint16_t{65}, std::uint16_t{65535}}) {
        // Indent 63 gives 126 blanks; 64, 65 and 65535 all give 128.
        const std::size_t blanks = 2 * std::min<std::size_t>(indent, 64);
        EXPECT_EQ(Line(May2020, 2, 0x1f, indent, "x"), head + std::string(blanks, ' ') + "x\n") << indent;
    }

    // A full ring of such slots dumps to at most a line of 64 levels per slot.
    hvxtest::TempDir dir;
    LocalLog log(1000, 16);
    // One entry for each of the 1000 slots, so the dump has no empty slot to pass over.
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(log.logger.LogStr(At(May2020), 2, 0x1f, 65535, "x"));
    const std::string path = dir.Str() + "/hostile.log";
    ASSERT_TRUE(log.logger.WriteCurrentLogDataToFile(path.c_str()));
    // Each line is the head, 128 blanks, the "x" and a line feed: 54 + 128 + 2 = 184 bytes, 184000
    // in all. Without the cap, the blanks alone would be 131070 a line.
    EXPECT_EQ(std::filesystem::file_size(path), 1000 * (head.size() + 128 + 2));
}

// Lines convert their time stamps through a per-hour offset; every second must still read as
// the C library's own conversion, across daylight-saving changes, odd offsets and leap seconds.
TEST(TimeStamps, EverySecondAgreesWithTheLibraryConversion)
{
    // The reference value: the library's conversion to whole seconds, with ".000" added because
    // the test passes no fractions.
    const auto Expected = [](std::int64_t second) {
        const std::time_t t = static_cast<std::time_t>(second);
        std::tm tm{};
        EXPECT_NE(::localtime_r(&t, &tm), nullptr);
        char text[64];
        std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &tm);
        return std::string(text) + ".000";
    };
    // Kathmandu is 5:45 ahead of UTC, Lord Howe shifts by only half an hour, and right/UTC counts
    // leap seconds.
    const char* zones[] = {"UTC", "Europe/Berlin", "America/St_Johns", "Australia/Lord_Howe", "Asia/Kathmandu",
                           "right/UTC", "Europe/Amsterdam"};
    // Around the 2020 changes in Europe (29 March, 25 October), Lord Howe (5 April, 4 October)
    // and Newfoundland (8 March, 1 November, half past a UTC hour), around the leap second of
    // 31 December 2016, and across the whole of 2020 in uneven steps.
    const std::int64_t edges[] = {1585443600, 1603587600, 1586012400, 1601737200,
                                  1583645400, 1604205000, 1483228800, 1577836800};
    for (const char* zone : zones) {
        ZoneScope scope(zone);
        std::vector<std::int64_t> seconds;
        for (const std::int64_t edge : edges)
            for (std::int64_t s = edge - 4000; s < edge + 4000; ++s) seconds.push_back(s);
        // 3593 is 7 short of an hour, so each step lands 7 seconds earlier in its hour and the
        // samples drift through all parts of it.
        for (std::int64_t s = 1577836800; s < 1609459200; s += 3593) seconds.push_back(s);
        seconds.push_back(-1); // before 1970, hours and days count backwards
        // In UTC these are 23:59:59 and 22:59:59 on 31 December 1969. Division that rounds towards
        // zero would put -1 in hour 0 instead of hour -1.
        seconds.push_back(-3601);
        int wrong = 0;
        for (const std::int64_t s : seconds) {
            char text[sf::MaxDateTimeMSLength];
            // The return value marks where the line ends, so the test does not count on a
            // terminating null in text.
            const std::string line(text, sf::WriteFormattedDateTimeMS(text, At(s * 1000000)));
            // wrong counts every mismatch, but only the first three per zone are printed; a broken
            // zone could otherwise report tens of thousands.
            if (line != Expected(s) && ++wrong <= 3) ADD_FAILURE() << zone << " " << s << ": " << line << " vs " << Expected(s);
        }
        EXPECT_EQ(wrong, 0) << zone;
    }
}

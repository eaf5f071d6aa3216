// Entries read back from plain files and from files of output units.

#include <gtest/gtest.h>

#include "LogFileBytes.h"
#include "Logging/LogFiles/EntryCursor.h"

using namespace HVX::Logging::LogFiles;
using HVX::Logging::Sources::KeyCandidate;
using namespace hvxtest;

namespace {

// Byte strings built in memory with Line() and Unit() are read back as entries, and their lines,
// texts, offsets and report are compared with what went in. ReadAll drives ForEachEntry and copies
// each entry into a Read, while some tests step an EntryCursor by hand to choose which fields it
// fills. Plain input shows how lines group into entries; unit input shows the choice of key, units
// that give no entry, and broken framing that ends the reading.
struct Read {
    std::vector<std::string> lines;
    std::vector<std::string> texts;
    std::vector<std::uint64_t> offsets;
    ReadReport report;
};

Read ReadAll(const std::string& bytes, FileKind kind, const std::vector<KeyCandidate>& keys = {})
{
    Read read;
    read.report = ForEachEntry(Span(bytes), kind, "Src", keys, [&](const Entry& e) {
        EXPECT_EQ(e.source, "Src");
        read.lines.emplace_back(e.lines);
        read.texts.emplace_back(e.text);
        read.offsets.push_back(e.offset);
    });
    return read;
}

const std::string T = "2020/05/07 09:04:31.007";

} // namespace

TEST(PlainEntries, KeepsTheLinesOfMultiLineTextsTogetherAndCountsStrayLines)
{
    // Indent 2 puts four spaces before the text; they stay in lines but not in texts, where only
    // "first" is expected.
    const std::string a = Line(T, 1, "first", 2);
    const std::string b = Line(T, 2, "two\nlines\n\nand more");
    const std::string c = Line(T, 3, "last without line feed");
    // The last line loses its line feed and must still come out as an entry, one byte shorter than
    // c.
    const std::string bytes = "stray one\nstray two\n" + a + b + c.substr(0, c.size() - 1);
    const Read read = ReadAll(bytes, FileKind::Plain);
    ASSERT_EQ(read.lines.size(), 3u);
    EXPECT_EQ(read.lines[0], a);
    EXPECT_EQ(read.lines[1], b);
    EXPECT_EQ(read.lines[2], c.substr(0, c.size() - 1));
    EXPECT_EQ(read.texts, (std::vector<std::string>{"first", "two\nlines\n\nand more", "last without line feed"}));
    // Each stray line takes 10 bytes with its line feed, so the first entry starts at 20.
    EXPECT_EQ(read.offsets[0], 20u);
    EXPECT_EQ(read.report.strayLines, 2u);
    EXPECT_EQ(read.report.firstStrayOffset, 0u);
    EXPECT_EQ(read.report.entries, 3u);
    EXPECT_FALSE(read.report.Whole());
}

TEST(UnitEntries, PicksTheKeyThatDeciphersAndReportsUnitsThatDoNot)
{
    const auto right = Cipher("rightkey");
    const auto wrong = Cipher("wrongkey");
    const std::string l1 = Line(T, 1, "one"), l2 = Line(T, 2, "two\nlines"), l3 = Line(T, 3, "three");
    // The 58 characters of l1 and a NUL pad to 64, so u1 takes 2 + 64 + 1 = 67 bytes and bad
    // starts at offset 67.
    const std::string u1 = Unit(right, l1), bad = Unit(wrong, Line(T, 9, "other key")), u2 = Unit(right, l2);
    const std::string bytes = u1 + bad + u2 + Unit(right, l3);
    // The wrong key stands first and even deciphers the second unit, so neither its place in the
    // list nor a match somewhere in the bytes may win it the choice.
    const std::vector<KeyCandidate> keys{{"wrong", wrong}, {"right", right}};

    const Read read = ReadAll(bytes, FileKind::Units, keys);
    EXPECT_EQ(read.lines, (std::vector<std::string>{l1, l2, l3}));
    EXPECT_EQ(read.texts[1], "two\nlines");
    EXPECT_EQ(read.report.keyName, "right");
    EXPECT_EQ(read.report.units, 4u);
    EXPECT_EQ(read.report.badUnits, 1u);
    EXPECT_EQ(read.report.firstBadOffset, u1.size());
    EXPECT_FALSE(read.report.ProbablyWrongKey());
    EXPECT_FALSE(read.report.framingLost);

    for (const auto fields : {EntryCursor::Fields::LinesOnly, EntryCursor::Fields::TimeOnly}) {
        EntryCursor cursor(Span(bytes), FileKind::Units, "Src", keys);
        cursor.SetFields(fields);
        Entry e;
        std::vector<std::string> lines;
        while (cursor.Next(e)) {
            lines.emplace_back(e.lines);
            // LinesOnly must leave the stamp at 0 and TimeOnly must fill it; e is new for each
            // pass, so no stamp carries over.
            EXPECT_EQ(e.timeStamp != 0, fields == EntryCursor::Fields::TimeOnly);
        }
        EXPECT_EQ(lines, (std::vector<std::string>{l1, l2, l3}));
        EXPECT_EQ(cursor.Report().badUnits, 1u);
    }

    // This key fits none of the four units, so all count as bad, which ProbablyWrongKey() must
    // tell from the single bad unit above.
    const Read wrongOnly = ReadAll(bytes, FileKind::Units, {{"wrong only", Cipher("nonsense")}});
    EXPECT_TRUE(wrongOnly.lines.empty());
    EXPECT_TRUE(wrongOnly.report.ProbablyWrongKey());
    EXPECT_EQ(wrongOnly.report.badUnits, 4u);
}

TEST(UnitEntries, DamagedFramingEndsTheReadingWithItsOffset)
{
    const auto key = Cipher("rightkey");
    const std::string good = Unit(key, Line(T, 1, "one"));
    const std::string next = Unit(key, Line(T, 2, "two"));
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t entries;
        const char* error;
    } cases[] = {
        {"cut inside the ciphertext", good + next.substr(0, 10), 1, "truncated unit"},
        {"one byte of length", good + next.substr(0, 1), 1, "truncated unit"},
        {"length past the end", good + std::string("\xff\xff", 2) + "abc\n", 1, "truncated unit"},
        {"no line feed", good + next.substr(0, next.size() - 1) + "X", 1, "no line feed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Read read = ReadAll(c.bytes, FileKind::Units, {{"k", key}});
        EXPECT_EQ(read.lines.size(), c.entries);
        EXPECT_TRUE(read.report.framingLost);
        // The offset is where the broken unit starts, 67 here, and not the byte at which the fault
        // shows.
        EXPECT_EQ(read.report.framingOffset, good.size());
        EXPECT_NE(read.report.framingError.find(c.error), std::string::npos) << read.report.framingError;
    }
    // A unit whose length is no multiple of 8 is framed, counted and skipped.
    std::string odd(2, '\0');
    const std::uint16_t seven = 7;
    std::memcpy(odd.data(), &seven, 2);
    odd += "1234567\n";
    const Read read = ReadAll(good + odd + next, FileKind::Units, {{"k", key}});
    // The odd unit spans 2 + 7 + 1 = 10 bytes; its length still leads to its line feed, so the
    // unit after it is read as usual.
    EXPECT_EQ(read.lines.size(), 2u);
    EXPECT_EQ(read.report.badUnits, 1u);
    EXPECT_EQ(read.report.firstBadOffset, good.size());
}

TEST(PlainEntries, LinesOnlyFindsTheSameEntries)
{
    // Month 13 makes its line no head, so it continues the entry before it. That leaves four
    // entries: "a" with its second line, the short year, the largest type with the month-13 line,
    // and "last".
    const std::string bytes = "stray\n" + Line(T, 1, "a\ncontinued") + Line("987/01/31 23:59:59.999", 2, "short year") +
                              Line(T, 4294967295u, "largest type") + "2020/13/07 09:04:31.007 0000000002 0x00007000012a4000 month 13\n" +
                              Line(T, 3, "last");
    std::vector<std::string> full, linesOnly, timeOnly;
    std::vector<std::int64_t> fullTimes, times;
    ForEachEntry(Span(bytes), FileKind::Plain, "s", {}, [&](const Entry& e) {
        full.emplace_back(e.lines);
        fullTimes.push_back(e.timeStamp);
    });
    EntryCursor cursor(Span(bytes), FileKind::Plain, "s");
    cursor.SetLinesOnly(true);
    Entry entry;
    while (cursor.Next(entry)) linesOnly.emplace_back(entry.lines);
    EntryCursor timed(Span(bytes), FileKind::Plain, "s");
    timed.SetFields(EntryCursor::Fields::TimeOnly);
    while (timed.Next(entry)) {
        timeOnly.emplace_back(entry.lines);
        times.push_back(entry.timeStamp);
    }
    EXPECT_EQ(full.size(), 4u);
    EXPECT_EQ(linesOnly, full);
    EXPECT_EQ(timeOnly, full);
    EXPECT_EQ(times, fullTimes);
    EXPECT_EQ(cursor.Report().strayLines, 1u);
}

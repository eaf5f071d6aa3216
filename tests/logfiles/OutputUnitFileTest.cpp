// Hand-made streams of output units through the file reader the programs use: good units, and
// a medium broken on purpose.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BlowFish/BlowFish.h"
#include "LogFileBytes.h"
#include "Logging/LogFiles/EntryCursor.h"

namespace {

using namespace HVX::Logging::LogFiles;
using Bytes = std::vector<unsigned char>;

// Streams of enciphered units are put together by hand and read through an EntryCursor, and the
// lines, offsets and report are compared with what was written. RawUnit lets a test set length,
// payload and separator independently; Unit pads a clear text and gives it the fitting length;
// Concat joins units into a stream. ReadUnits runs the cursor to its end and takes the report
// last. The tests tell a unit that is framed but gives no line, after which reading goes on, from
// broken framing, which ends it.
const HVX::BlowFish::CBlowFish kCipher = hvxtest::Cipher("unitkey!");
const std::string T = "2026/12/20 10:00:00.001";

// 16-bit length, `payload` enciphered as it stands (its size must be a multiple of 8), separator.
Bytes RawUnit(Bytes payload, std::uint16_t length, unsigned char separator = '\n')
{
    // A payload that is empty or not made of whole blocks stays in the clear, which lets tests
    // frame lengths such as 0 and 12.
    if (!payload.empty() && payload.size() % 8 == 0) kCipher.Encrypt(payload.data(), payload.size());
    Bytes unit(2 + payload.size() + 1);
    std::memcpy(unit.data(), &length, 2);
    std::copy(payload.begin(), payload.end(), unit.begin() + 2);
    unit.back() = separator;
    return unit;
}

// A unit for `clear` as it stands, zero-padded to whole blocks.
Bytes Unit(const std::string& clear)
{
    Bytes payload(clear.begin(), clear.end());
    // Rounds up to whole blocks: 61 bytes become 64, while 64 stay 64 and get no NUL. Callers that
    // want one append it themselves.
    payload.resize((payload.size() + 7) / 8 * 8, 0);
    return RawUnit(payload, static_cast<std::uint16_t>(payload.size()));
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct Read {
    std::vector<std::string> lines;
    std::vector<std::uint64_t> offsets;
    ReadReport report;
};

Read ReadUnits(const Bytes& input)
{
    // A copy on the heap of exactly the input's size, so that ASan sees any read past the end.
    const auto exact = std::make_unique<unsigned char[]>(input.size() + 1);
    // data() of an empty vector may be null, which memcpy must not be given even for size 0.
    if (!input.empty()) std::memcpy(exact.get(), input.data(), input.size());
    Read read;
    EntryCursor cursor(std::span<const unsigned char>(exact.get(), input.size()), FileKind::Units, "units",
                       {{"k", kCipher}}, 1);
    Entry e;
    while (cursor.Next(e)) {
        // Copied into strings, because exact is freed when the function returns.
        read.lines.emplace_back(e.lines);
        read.offsets.push_back(e.offset);
    }
    read.report = cursor.Report();
    return read;
}

TEST(OutputUnitFile, DeciphersEachUnitUpToItsFirstNul)
{
    const std::string first = hvxtest::Line(T, 2, "first");
    const std::string filled = hvxtest::Line(T, 3, "12345678"); // 63 characters and the NUL: whole blocks
    ASSERT_EQ(filled.size() % 8, 7u);
    const std::string junkAfterNul = hvxtest::Line(T, 4, "then junk") + std::string(1, '\0') + "junk";
    const Bytes input = Concat({Unit(first + '\0'), Unit(filled + '\0'), Unit(junkAfterNul), Unit(std::string(1, '\0'))});
    const Read read = ReadUnits(input);
    // The third text ends before its first NUL, so neither the junk nor the padding behind it
    // appears.
    EXPECT_EQ(read.lines, (std::vector<std::string>{first, filled, hvxtest::Line(T, 4, "then junk")}));
    // The first line has 60 characters; with its NUL it pads to 64, so the second unit starts at 2
    // + 64 + 1 = 67.
    EXPECT_EQ(read.offsets[1], Unit(first + '\0').size());
    // The empty text is framed and deciphered, but gives no formatted line.
    EXPECT_EQ(read.report.units, 4u);
    EXPECT_EQ(read.report.badUnits, 1u);
    EXPECT_FALSE(read.report.framingLost);

    const Read none = ReadUnits({});
    EXPECT_TRUE(none.lines.empty());
    EXPECT_EQ(none.report.units, 0u);
    EXPECT_TRUE(none.report.Whole());
}

TEST(OutputUnitFile, ClearTextWithoutNulKeepsAllItsBytes)
{
    const std::string line = hvxtest::Line(T, 1, "123456789"); // 64 characters: no room for a NUL
    ASSERT_EQ(line.size(), 64u);
    // The text fills eight blocks exactly, so its end comes from the unit's length and its last
    // byte, the line feed, must survive.
    const Read read = ReadUnits(RawUnit(Bytes(line.begin(), line.end()), 64));
    EXPECT_EQ(read.lines, std::vector<std::string>{line});
}

TEST(OutputUnitFile, BrokenUnitsAreReportedNeverReadPast)
{
    const std::string line = hvxtest::Line(T, 1, "good line");
    const Bytes good = Unit(line + '\0');
    struct Case {
        const char* name;
        Bytes input;
        // Lines read before the framing broke still count; with the wrong separator in the first
        // unit, the good one behind it is not reached and 0 are expected.
        std::size_t lines;
        // Units whose frame holds but which give no line; they don't stop the reading, so the good
        // unit behind them still yields its line.
        std::uint64_t badUnits;
        const char* framingError; // null: the framing holds to the end
        // Where the broken unit starts: good takes 2 + 72 + 1 = 75 bytes, so a fault in the unit
        // after it is reported at 75.
        std::size_t framingOffset;
    };
    const Case cases[] = {
        {"one stray byte after a unit", Concat({good, {0x10}}), 1, 0, "truncated unit: 1 byte", good.size()},
        {"length runs past the end", Concat({good, RawUnit(Bytes(8, 'a'), 64)}), 1, 0, "truncated unit: length 64",
         good.size()},
        {"cut inside the ciphertext", Bytes(good.begin(), good.end() - 5), 0, 0, "truncated", 0},
        {"cut before the line feed", Bytes(good.begin(), good.end() - 1), 0, 0, "truncated", 0},
        {"wrong separator", Concat({RawUnit(Bytes(8, 'a'), 8, 'X'), good}), 0, 0, "no line feed", 0},
        {"length no multiple of 8, then a good unit", Concat({RawUnit(Bytes(12, 'a'), 12), good}), 1, 1, nullptr, 0},
        {"length 0, then a good unit", Concat({RawUnit({}, 0), good}), 1, 1, nullptr, 0},
        {"maximal length with nothing behind it", RawUnit({}, 0xFFFF), 0, 0, "truncated", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Read read = ReadUnits(c.input);
        ASSERT_EQ(read.lines.size(), c.lines);
        for (const auto& l : read.lines) EXPECT_EQ(l, line);
        EXPECT_EQ(read.report.badUnits, c.badUnits);
        // The offset is compared only where a bad unit is expected; in both such rows that unit
        // comes first, at 0.
        if (c.badUnits > 0) {
            EXPECT_EQ(read.report.firstBadOffset, 0u);
        }
        EXPECT_EQ(read.report.framingLost, c.framingError != nullptr);
        if (c.framingError != nullptr) {
            EXPECT_NE(read.report.framingError.find(c.framingError), std::string::npos) << read.report.framingError;
            EXPECT_EQ(read.report.framingOffset, c.framingOffset);
        }
    }
}

} // namespace

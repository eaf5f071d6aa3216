// The output-unit reader on hand-made unit streams: good units, and a medium broken on purpose.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "BlowFish/BlowFish.h"
#include "Logging/MemoryLogger/OutputUnitReader.h"

namespace {

using HVX::BlowFish::CBlowFish;
using HVX::BlowFish::SBlock;
using HVX::Logging::OutputUnit;
using HVX::Logging::ReadOutputUnits;
using Bytes = std::vector<unsigned char>;

const unsigned char kKey[] = {'u', 'n', 'i', 't', 'k', 'e', 'y', '!'};
// The helpers that build units and the reader under test share this cipher, so a unit that fails
// to read is due to its form and not to a wrong key.
const CBlowFish kCipher(kKey, sizeof kKey, SBlock(1, 2));

// 16-bit length, `payload` enciphered as it stands (its size must be a multiple of 8), separator.
Bytes RawUnit(Bytes payload, std::uint16_t length, unsigned char separator = '\n')
{
    // A payload that is not whole blocks stays in clear, which lets the tests build units with
    // impossible sizes. The length is a separate argument for the same reason: it may contradict
    // the payload.
    if (!payload.empty() && payload.size() % 8 == 0) kCipher.Encrypt(payload.data(), payload.size());
    Bytes unit(2 + payload.size() + 1);
    std::memcpy(unit.data(), &length, 2);
    std::copy(payload.begin(), payload.end(), unit.begin() + 2);
    unit.back() = separator;
    return unit;
}

// A well-formed unit for `line`: the text, its NUL, zero padding.
Bytes Unit(const std::string& line)
{
    Bytes payload(line.begin(), line.end());
    payload.push_back(0);
    // The NUL is already counted here, so even an empty line yields a full block: 0 + 1 rounds up
    // to 8. "good line\n" has 10 characters and becomes 16 bytes.
    payload.resize((payload.size() + 7) / 8 * 8, 0);
    return RawUnit(payload, static_cast<std::uint16_t>(payload.size()));
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<OutputUnit> Read(const Bytes& input)
{
    // A copy on the heap of exactly the input's size, so that ASan sees any read past the end.
    auto* exact = new unsigned char[input.size() + 1];
    if (!input.empty()) std::memcpy(exact, input.data(), input.size());
    // Empty input is passed as a null pointer with size 0, which the reader has to accept and
    // answer with no units.
    auto units = ReadOutputUnits(input.empty() ? nullptr : exact, input.size(), kCipher);
    // The buffer is gone before the caller looks at the units, so they must own their texts and
    // not point into the input.
    delete[] exact;
    return units;
}

TEST(OutputUnitReader, DeciphersEachUnitUpToItsFirstNul)
{
    const std::string first = "2026/12/20 10:00:00.001 0000000002 0x0000000000000001 first\n";
    const std::string second = "seven!\n"; // 7 characters and the NUL fill exactly one block
    const auto units = Read(Concat({Unit(first), Unit(second), Unit("")}));
    ASSERT_EQ(units.size(), 3u);
    EXPECT_TRUE(units[0].m_Ok);
    EXPECT_EQ(units[0].m_Text, first);
    EXPECT_EQ(units[1].m_Text, second);
    // Offsets count from the start of the stream to a unit's length field, so the second unit
    // begins where the complete first one ends, line feed included.
    EXPECT_EQ(units[1].m_Offset, Unit(first).size());
    EXPECT_TRUE(units[2].m_Ok);
    EXPECT_EQ(units[2].m_Text, "");
    EXPECT_TRUE(Read({}).empty());
}

TEST(OutputUnitReader, ClearTextWithoutNulKeepsAllItsBytes)
{
    // Sixteen characters fill two blocks with no room for a NUL, so the end of the ciphertext is
    // what ends the text.
    const auto units = Read(RawUnit(Bytes(16, 'x'), 16));
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].m_Text, std::string(16, 'x'));
}

// Whether reading goes on after a fault depends on whether the next unit can still be found. A bad
// length of 12 with its line feed in place takes 2 + 12 + 1 = 15 bytes, so the good unit at offset
// 15 is still read. A truncated unit or a wrong separator ends the reading, which is why the good
// unit behind the 'X' is not reported. 0xFFFF is no multiple of 8 either, yet counts as truncated,
// so running past the end takes precedence.
TEST(OutputUnitReader, BrokenUnitsAreReportedNeverReadPast)
{
    const Bytes good = Unit("good line\n");
    struct Case {
        const char* name;
        Bytes input;
        std::vector<bool> ok; // per unit reported
        const char* error;    // expected in the first failed unit's message
    };
    const Case cases[] = {
        {"one stray byte after a unit", Concat({good, {0x10}}), {true, false}, "truncated"},
        {"length runs past the end", Concat({good, RawUnit(Bytes(8, 'a'), 64)}), {true, false}, "truncated"},
        {"cut inside the ciphertext", Bytes(good.begin(), good.end() - 5), {false}, "truncated"},
        {"cut before the line feed", Bytes(good.begin(), good.end() - 1), {false}, "truncated"},
        {"wrong separator", Concat({RawUnit(Bytes(8, 'a'), 8, 'X'), good}), {false}, "line feed"},
        {"length no multiple of 8, then a good unit", Concat({RawUnit(Bytes(12, 'a'), 12), good}),
         {false, true}, "no multiple of 8"},
        {"length 0, then a good unit", Concat({RawUnit({}, 0), good}), {false, true}, "no multiple of 8"},
        {"maximal length with nothing behind it", RawUnit({}, 0xFFFF), {false}, "truncated"},
    };
    for (const auto& c : cases) {
        const auto units = Read(c.input);
        // The counts must agree before the loop, which uses the index of a unit to look up its
        // expected result.
        ASSERT_EQ(units.size(), c.ok.size()) << c.name;
        bool errorSeen = false;
        for (std::size_t i = 0; i < units.size(); ++i) {
            EXPECT_EQ(units[i].m_Ok, c.ok[i]) << c.name << ", unit " << i;
            if (units[i].m_Ok) {
                EXPECT_EQ(units[i].m_Text, "good line\n") << c.name;
            } else if (!errorSeen) {
                // Only the first failure's message is compared, as each case names a single
                // expected error.
                errorSeen = true;
                EXPECT_NE(units[i].m_Error.find(c.error), std::string::npos) << c.name << ": " << units[i].m_Error;
            }
        }
    }
}

} // namespace

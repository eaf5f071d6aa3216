// The portable literal finder: every hit it gives is an occurrence, and it misses none.

#include <gtest/gtest.h>

#include <string>

#include "Logging/LogSearch/LiteralFinder.h"

using HVX::Logging::LogSearch::FindEitherByte;
using HVX::Logging::LogSearch::LiteralFinder;

namespace {

// Every occurrence, the slow and obvious way.
std::size_t Reference(const std::string& hay, const std::string& needle, bool ignoreCase, std::size_t from)
{
    const auto fold = [&](char c) { return ignoreCase && c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && fold(hay[i + k]) == fold(needle[k])) ++k;
        if (k == needle.size()) return i;
    }
    return std::string::npos;
}

} // namespace

TEST(LiteralFinder, FindsWhatTheObviousSearchFinds)
{
    struct Case {
        std::string hay, needle;
        bool ignoreCase;
    };
    const std::string longHay = std::string(40, 'a') + "Jam" + std::string(37, 'b') + "jAM!";
    const Case cases[] = {
        {"feeder jam at 3", "jam", false},
        {"feeder JAM at 3", "jam", false},
        {"feeder JAM at 3", "jam", true},
        {"ja", "jam", false},                               // shorter than the needle
        {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxjam", "jam", false}, // at the very end, past the vector steps
        {"jamxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "jam", false},  // at the very start
        {longHay, "JAM", true},
        {longHay, "jAM!", false},
        {std::string("a\0b\0c", 5), std::string("\0c", 2), false}, // NUL bytes are bytes
        {"caf\xc3\xa9 CAF\xc3\x89", "caf\xc3\xa9", true},          // only ASCII letters fold
        {"a-b-c-d", "-d", false},
    };
    for (const Case& c : cases) {
        const LiteralFinder finder(c.needle, c.ignoreCase);
        std::size_t from = 0;
        for (;;) {
            const std::size_t want = Reference(c.hay, c.needle, c.ignoreCase, from);
            const std::size_t got = finder.Find(c.hay, from);
            ASSERT_EQ(got, want) << c.hay << " / " << c.needle << " from " << from;
            if (got == std::string::npos) break;
            from = got + 1;
        }
    }
}

TEST(LiteralFinder, EitherByteAtEveryPlaceOfAVectorStep)
{
    for (std::size_t length = 1; length <= 40; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            std::string s(length, '.');
            s[at] = 'Q';
            EXPECT_EQ(FindEitherByte(s.data(), s.size(), 'q', 'Q'), s.data() + at) << length << " " << at;
            EXPECT_EQ(FindEitherByte(s.data(), at, 'q', 'Q'), nullptr); // not past the length
        }
    }
}

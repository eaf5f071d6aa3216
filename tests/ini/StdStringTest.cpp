/*
 * Pins down the ASCII-only, locale-free rules of the string helpers: what trim strips, and how the
 * case-insensitive comparisons treat letters, punctuation and high bytes.
 */
#include "Util/StdString.h"

#include <gtest/gtest.h>

namespace ss = HVX::Util::stdString;

// The explicit length 2 keeps the leading NUL, which would otherwise end the string at once; trim
// must leave it in place.
TEST(StdString, TrimRemovesOnlyTheSixAsciiWhitespaces)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {" \t\n\v\f\r", ""},
        {"  a b  ", "a b"},
        {"\r\nx\r", "x"},
        {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"}, // no-break space is not whitespace
        {std::string("\0x", 2), std::string("\0x", 2)},
    };
    for (const auto& c : cases) {
        std::string s = c.in;
        ss::trim(s);
        EXPECT_EQ(s, c.out) << "input '" << c.in << "'";
    }
}

TEST(StdString, CaseInsensitiveEqualityAndOrder)
{
    const struct {
        std::string a, b;
        // Zero also stands for equality, so both functions must agree on each pair.
        int order; // sign of compareNoCase
    } cases[] = {
        {"", "", 0},
        {"Logging", "lOGGING", 0},
        {"a", "B", -1},
        {"B", "a", 1},
        {"ab", "a", 1},
        {"a", "ab", -1},
        {"\x80", "z", 1},     // bytes compare unsigned
        {"\xC4", "\xE4", -1}, // only ASCII letters fold
        {"[", "A", -1},       // folded "a" orders after "[", unfolded "A" would not
    };
    for (const auto& c : cases) {
        const int got = ss::compareNoCase(c.a, c.b);
        // Reduced to its sign, since the size of the result is not part of the contract.
        EXPECT_EQ((got > 0) - (got < 0), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(ss::equalToNoCase(c.a, c.b), c.order == 0) << c.a << " vs " << c.b;
    }
}

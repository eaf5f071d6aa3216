/*
 * Checks the escaping that makes text fit to print on a terminal: a table pairs inputs with their
 * exact expected output, then the appending and raw-buffer forms are tried. Control bytes other
 * than tab, and bytes that are not well-formed UTF-8, must come out as \x and two hex digits.
 */
#include <gtest/gtest.h>

#include <string>

#include "StringFormat/Common/TerminalSafeText.h"

namespace sf = HVX::StringFormat;
using namespace std::string_literals;

TEST(TerminalSafeText, ControlsAndMalformedBytesAreShownEscapedEverythingElseUnchanged)
{
    struct Case {
        // The NUL row needs the s suffix, since a plain literal would end at the NUL. Literals are
        // split before "2J" because a hex escape would swallow the 2 as another digit.
        std::string text, shown;
    } cases[] = {
        {"plain text 0-9 ~!", "plain text 0-9 ~!"},
        {"a\tb", "a\tb"},
        {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
        {"\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},
        {"one\ntwo\rthree", "one\\x0atwo\\x0dthree"},
        {"nul\0end"s, "nul\\x00end"},
        {"\x01\x08\x0b\x1f\x7f", "\\x01\\x08\\x0b\\x1f\\x7f"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82 \xc2\xa0", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82 \xc2\xa0"},
        {"\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"}, // C1 CSI as UTF-8
        {"\x9b"
         "2J \x80",
         "\\x9b2J \\x80"},                                       // lone C1 bytes
        {"\xc0\x9b \xe0\x82\x9b", "\\xc0\\x9b \\xe0\\x82\\x9b"}, // overlong forms of CSI
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                     // a surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},            // past U+10FFFF
        {"cut \xe2\x82", "cut \\xe2\\x82"},                      // sequence cut off by the end
        {"\xff\xfe", "\\xff\\xfe"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(sf::TerminalSafeText(c.text), c.shown) << c.shown;
}

TEST(TerminalSafeText, AppendsAndStaysWithinItsBound)
{
    std::string out = "head ";
    sf::AppendTerminalSafeText(out, "\x1b\x1b");
    EXPECT_EQ(out, "head \\x1b\\x1b");

    // Each ESC byte grows to four characters, so 100 bytes give 400.
    const std::string worst(100, '\x1b');
    std::string buffer(sf::TerminalSafeGrowth * worst.size(), '?');
    // The writer receives no capacity, so the caller must size the buffer by the growth factor;
    // equality shows that bound is reached exactly.
    EXPECT_EQ(sf::WriteTerminalSafeText(buffer.data(), worst.data(), worst.size()), buffer.size());
}

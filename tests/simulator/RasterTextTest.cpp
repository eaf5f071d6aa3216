// Text drawn by the simulated scanner (endorsements on the rear): the texts come as UTF-8, and a
// character outside the font prints as one "?", however many bytes it takes.

#include "ScannerSimulator/Raster.h"

#include <gtest/gtest.h>

using HVX::ScannerSimulator::Raster;

TEST(RasterTextTest, EachCharacterOutsideTheFontPrintsAsOneQuestionMark)
{
    const struct {
        const char* text;
        const char* looksLike;
    } cases[] = {
        {"\xC3\xBC", "?"}, // two bytes
        {"\xE2\x82\xAC"
         "5",
         "?5"},                          // three bytes, then ASCII
        {"\xF0\x9F\x99\x82 ok", "? OK"}, // four bytes; lower case as upper
        {"A\xC3\xA9\xE6\x97\xA5Z", "A??Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.looksLike);
        Raster drawn(120, 20, 1), expected(120, 20, 1);
        const int end = drawn.Text(2, 2, c.text, 2, {0, 0, 0});
        EXPECT_EQ(end, expected.Text(2, 2, c.looksLike, 2, {0, 0, 0}));
        EXPECT_TRUE(drawn.Pixels() == expected.Pixels());
        EXPECT_EQ(Raster::TextWidth(c.text, 2), Raster::TextWidth(c.looksLike, 2));
    }
}

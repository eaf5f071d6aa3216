/*
 * Checks that the stream buffer passes each line of what is written to it to a callback, however
 * the bytes are cut into writes. A helper plays a list of writes into the buffer and collects the
 * lines, and a table pairs such writes with the lines they must give.
 */
#include "LogViewer/Model/LineSplittingStreamBuf.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using HVX::LogViewer::Model::LineSplittingStreamBuf;

namespace {

std::vector<std::string> Split(const std::vector<std::string>& writes)
{
    std::vector<std::string> lines;
    LineSplittingStreamBuf buf([&](std::string_view l) { lines.emplace_back(l); });
    std::ostream out(&buf);
    for (const auto& w : writes) out.write(w.data(), static_cast<std::streamsize>(w.size()));
    out << std::flush;
    // Whatever followed the last feed must have arrived by here: "a\nb" has to give "b" as well.
    buf.Finish();
    return lines;
}

TEST(LineSplittingStreamBuf, SplitsAtEveryLineFeedWhateverTheWrites)
{
    using L = std::vector<std::string>;
    const struct {
        const char* name;
        L writes;
        L lines;
    } cases[] = {
        {"nothing", {}, {}},
        {"one line per write", {"a\n", "b\n"}, {"a", "b"}},
        {"last line without feed", {"a\nb"}, {"a", "b"}},
        {"empty line between feeds", {"a\n\nb\n"}, {"a", "", "b"}},
        {"line across writes", {"ab", "c\nd", "e\n"}, {"abc", "de"}},
        {"entry with a line break", {"x\ny\n"}, {"x", "y"}},
        {"only a feed", {"\n"}, {""}},
        {"zero bytes kept", {std::string("a\0b\n", 4)}, {std::string("a\0b", 3)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Split(c.writes), c.lines);
    }
}

} // namespace

// Entries of several files interleaved by time.

#include <gtest/gtest.h>

#include "Logging/LogFiles/EntryMerger.h"

#include "LogFileBytes.h"
#include <memory>

using namespace HVX::Logging::LogFiles;
using namespace hvxtest;

// Cursors over files held in memory are merged, and the order of the entries and input indexes
// that come out is checked. Each cursor yields one file's entries in file order; the merger takes
// the earliest and, on equal stamps, the one whose cursor stands first in its list. One test fixes
// the exact sequence for three inputs, the other checks the rule on ten.
TEST(EntryMerge, OrdersByTimeKeepsEachInputsOrderAndBreaksTiesByInput)
{
    // Texts name the expected output position.
    const std::string a = Line("2020/05/07 09:00:00.001", 1, "0") + Line("2020/05/07 09:00:00.002", 1, "2") +
                          Line("2020/05/07 09:00:00.002", 1, "3") + Line("2020/05/07 09:00:00.009", 1, "9\nmore");
    // At .002 all three inputs tie: A gives both its entries, 2 and 3, before B's 4 and C's 5.
    const std::string b = Line("2020/05/07 09:00:00.002", 2, "4") + Line("2020/05/07 09:00:00.003", 2, "6");
    const auto key = Cipher("rightkey");
    const std::string c = Unit(key, Line("2020/05/07 09:00:00.001", 3, "1")) +
                          Unit(key, Line("2020/05/07 09:00:00.002", 3, "5")) +
                          Unit(key, Line("2020/05/07 09:00:00.004", 3, "7")) +
                          Unit(key, Line("2020/05/07 09:00:00.008", 3, "8"));
    EntryCursor ca(Span(a), FileKind::Plain, "A");
    EntryCursor cb(Span(b), FileKind::Plain, "B");
    EntryCursor cc(Span(c), FileKind::Units, "C", {{"k", key}});
    EntryMerger merger({&ca, &cb, &cc});
    Entry entry;
    std::size_t input = 0;
    std::vector<std::string> texts, sources;
    while (merger.Next(entry, input)) {
        texts.emplace_back(entry.text);
        sources.emplace_back(entry.source);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9\nmore"}));
    EXPECT_EQ(sources, (std::vector<std::string>{"A", "C", "A", "A", "B", "C", "B", "C", "C", "A"}));

    // Without inputs the first Next() already returns false.
    EntryMerger none({});
    EXPECT_FALSE(none.Next(entry, input));
}

TEST(EntryMerge, ManyInputsGiveTheSameOrderAsAFew)
{
    // Ten inputs take the heap; the order rule is the same: time, then input.
    std::vector<std::string> files;
    for (int f = 0; f < 10; ++f) {
        std::string bytes;
        for (int n = 0; n < 5; ++n) {
            char time[32];
            // The remainder stays within 0 to 19 and n * 20 lifts each entry into a band of its
            // own, so times rise within a file: f = 7, n = 1 gives 28 % 20 + 20 = 28, or .028.
            std::snprintf(time, sizeof time, "2020/05/07 09:00:00.%03d", (n * 7 + f * 3) % 20 + n * 20);
            bytes += Line(time, static_cast<std::uint32_t>(f), std::to_string(f) + "/" + std::to_string(n));
        }
        files.push_back(bytes);
    }
    // cursors owns the objects and raw lends their addresses to the merger; files no longer grows
    // here, so spans into its strings stay valid.
    std::vector<std::unique_ptr<EntryCursor>> cursors;
    std::vector<EntryCursor*> raw;
    for (const auto& f : files) {
        cursors.push_back(std::make_unique<EntryCursor>(Span(f), FileKind::Plain, "x"));
        raw.push_back(cursors.back().get());
    }
    EntryMerger merger(raw);
    Entry entry;
    std::size_t input = 0, last = 0;
    std::int64_t lastTime = 0;
    std::vector<int> seen(10, 0);
    std::size_t count = 0;
    while (merger.Next(entry, input)) {
        EXPECT_TRUE(entry.timeStamp > lastTime || (entry.timeStamp == lastTime && input >= last)) << entry.text;
        // seen[input] is the next n expected from that file, so a skipped, repeated or swapped
        // entry shows.
        EXPECT_EQ(entry.text, std::to_string(input) + "/" + std::to_string(seen[input]++));
        lastTime = entry.timeStamp;
        last = input;
        ++count;
    }
    EXPECT_EQ(count, 50u);
}

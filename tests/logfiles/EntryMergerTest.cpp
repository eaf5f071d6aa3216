// Entries of several files interleaved by time.

#include <gtest/gtest.h>

#include "Logging/LogFiles/EntryMerger.h"
#include "LogFileBytes.h"

using namespace HVX::Logging::LogFiles;
using namespace hvxtest;

// C is made of enciphered units while A and B are plain, so the order must not depend on the kind
// of file.
TEST(EntryMerge, OrdersByTimeKeepsEachInputsOrderAndBreaksTiesByInput)
{
    // Texts name the expected output position.
    const std::string a = Line("2020/05/07 09:00:00.001", 1, "0") + Line("2020/05/07 09:00:00.002", 1, "2") +
                          Line("2020/05/07 09:00:00.002", 1, "3") + Line("2020/05/07 09:00:00.009", 1, "9\nmore");
    const std::string b = Line("2020/05/07 09:00:00.002", 2, "4") + Line("2020/05/07 09:00:00.003", 2, "6");
    const auto key = Cipher("rightkey");
    const std::string c = Unit(key, Line("2020/05/07 09:00:00.001", 3, "1")) +
                          Unit(key, Line("2020/05/07 09:00:00.002", 3, "5")) +
                          Unit(key, Line("2020/05/07 09:00:00.004", 3, "7")) +
                          Unit(key, Line("2020/05/07 09:00:00.008", 3, "8"));
    EntryCursor ca(Span(a), FileKind::Plain, "A");
    EntryCursor cb(Span(b), FileKind::Plain, "B");
    EntryCursor cc(Span(c), FileKind::Units, "C", {{"k", key}});
    // The merger gets pointers, so the cursors and the strings they read must stay alive while it
    // is used. Their order in this list settles ties.
    EntryMerger merger({&ca, &cb, &cc});
    Entry entry;
    std::size_t input = 0;
    std::vector<std::string> texts, sources;
    while (merger.Next(entry, input)) {
        texts.emplace_back(entry.text);
        sources.emplace_back(entry.source);
    }
    // At .002 A gives both its entries, 2 and 3, before B gives 4 and C gives 5. At .001 A
    // likewise comes before C.
    EXPECT_EQ(texts, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9\nmore"}));
    EXPECT_EQ(sources, (std::vector<std::string>{"A", "C", "A", "A", "B", "C", "B", "C", "C", "A"}));

    // Without inputs the first call already reports the end.
    EntryMerger none({});
    EXPECT_FALSE(none.Next(entry, input));
}

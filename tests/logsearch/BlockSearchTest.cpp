// The block search against the definition it must keep: an entry is selected when the pattern
// matches its text as the file reader gives it, whatever the prefilter found in the raw bytes.
// Each case runs with every engine; the expected entries are also checked against a reading
// entry by entry with the regular-expression library alone.

#include <gtest/gtest.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <string>
#include <vector>

#include "LogFileBytes.h"
#include "Logging/LogFiles/EntryCursor.h"
#include "Logging/LogSearch/ParallelSearch.h"
#include "Logging/LogSearch/PatternMatcher.h"
#include "Logging/LogSearch/SearchPattern.h"

using namespace HVX::Logging::LogSearch;
using HVX::Logging::LogFiles::Entry;
using HVX::Logging::LogFiles::FileKind;
using hvxtest::Line;
using hvxtest::Span;

namespace {

const std::string T = "2020/05/07 09:04:31.007";

// The texts of the entries, in order, whose text the pattern matches (or does not, with invert).
std::vector<std::string> EntryByEntry(const std::string& block, const std::string& pattern, bool ignoreCase, bool invert)
{
    int code = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   ignoreCase ? PCRE2_CASELESS : 0, &code, &offset, nullptr);
    EXPECT_NE(re, nullptr) << pattern;
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(re, nullptr);
    std::vector<std::string> texts;
    HVX::Logging::LogFiles::ForEachEntry(Span(block), FileKind::Plain, "s", {}, [&](const Entry& e) {
        const bool hit = pcre2_match(re, reinterpret_cast<PCRE2_SPTR>(e.text.data()), e.text.size(), 0, 0, md, nullptr) >= 0;
        if (hit != invert) texts.emplace_back(e.text);
    });
    pcre2_match_data_free(md);
    pcre2_code_free(re);
    return texts;
}

// The texts of the entries within the spans found.
std::vector<std::string> TextsIn(const std::string& block, const std::vector<EntrySpan>& spans)
{
    std::vector<std::string> texts;
    std::size_t last = 0;
    for (const EntrySpan& span : spans) {
        EXPECT_LT(span.begin, span.end); // never empty
        if (&span != &spans.front()) {
            EXPECT_LT(last, span.begin) << "in order, adjacent runs joined";
        }
        last = span.end;
        const std::string part = block.substr(span.begin, span.end - span.begin);
        HVX::Logging::LogFiles::ForEachEntry(Span(part), FileKind::Plain, "s", {},
                                             [&](const Entry& e) { texts.emplace_back(e.text); });
    }
    return texts;
}

constexpr Engine kEngines[] = {Engine::Best, Engine::Portable};

} // namespace

TEST(BlockSearch, SelectsTheEntriesWhoseTextMatches)
{
    const std::string block = Line(T, 2, "feeder jam at pocket 3") +                   // 0
                              Line(T, 2, "item 976 processed, codeline <1>") +         // 1
                              Line(T, 1, "multi line\nsecond has the JAM\nthird", 1) + // 2
                              Line(T, 2, "ends with ja") +                             // 3: "ja" + next head's "m"? no
                              Line(T, 2, "m starts this one") +                        // 4
                              Line(T, 2, std::string("nul\0byte jam", 12)) +           // 5
                              Line(T, 3, "word jammed") +                              // 6
                              Line(T, 2, "");                                          // 7: empty text
    struct Case {
        std::string pattern;
        bool ignoreCase;
        std::vector<std::string> want;
    };
    const std::string multi = "multi line\nsecond has the JAM\nthird";
    const Case cases[] = {
        {"jam", false, {"feeder jam at pocket 3", std::string("nul\0byte jam", 12), "word jammed"}},
        {"jam", true, {"feeder jam at pocket 3", multi, std::string("nul\0byte jam", 12), "word jammed"}},
        {"0x000000000000001f", false, {}}, // the thread id is in the head, not the text
        {"2020/05/07", false, {}},         // so is the date
        {"ja\n2020", false, {}},           // across two entries
        {"JAM\nthird", false, {multi}},    // across the lines of one
        {"\\bjam\\b", false, {"feeder jam at pocket 3", std::string("nul\0byte jam", 12)}},
        {"^m starts", false, {"m starts this one"}}, // anchored: entry by entry
        {"third$", false, {multi}},                  // the text's end
        {"line$", false, {}},                        // a line's end inside the text is not it
        {"pocket [0-9]|codeline <[0-9]>", false, {"feeder jam at pocket 3", "item 976 processed, codeline <1>"}},
        {"x*", false, {}}, // matches the empty string: every entry
        {"(j)am\\1?", false, {"feeder jam at pocket 3", std::string("nul\0byte jam", 12), "word jammed"}},
        {"jam(?!med)", false, {"feeder jam at pocket 3", std::string("nul\0byte jam", 12)}},
        {"^$", false, {""}},
    };
    for (const Engine engine : kEngines) {
        for (const Case& c : cases) {
            std::string error;
            const auto pattern = SearchPattern::Compile(c.pattern, c.ignoreCase, engine, error);
            ASSERT_TRUE(pattern) << c.pattern << ": " << error;
            for (const bool invert : {false, true}) {
                std::vector<std::string> want = c.want;
                if (c.pattern == "x*") want = invert ? std::vector<std::string>{} : EntryByEntry(block, "", false, false);
                if (invert) {
                    if (c.pattern != "x*") want = EntryByEntry(block, c.pattern, c.ignoreCase, true);
                } else {
                    EXPECT_EQ(EntryByEntry(block, c.pattern, c.ignoreCase, false), want) << c.pattern;
                }
                PatternMatcher matcher(*pattern);
                std::vector<EntrySpan> spans;
                matcher.FindEntries(block, invert, spans);
                EXPECT_EQ(TextsIn(block, spans), want)
                    << c.pattern << (invert ? " inverted" : "") << " engine " << static_cast<int>(engine)
                    << " prefilter " << static_cast<int>(pattern->Kind());
            }
        }
    }
}

TEST(BlockSearch, PrefilterIsTheScannerWhereThePatternAllowsIt)
{
    struct Case {
        const char* pattern;
        Prefilter best, portable;
    };
    const Case cases[] = {
        {"jam", Prefilter::ScannerLiteral, Prefilter::Literal},
        {"jam|feed", Prefilter::ScannerRegex, Prefilter::None},
        {"^jam", Prefilter::None, Prefilter::None},
        {"x*", Prefilter::None, Prefilter::None}, // the scanner refuses what matches nothing at all
    };
    const bool scanner = HyperscanDatabase::ProcessorSupported();
    for (const Case& c : cases) {
        std::string error;
        const auto best = SearchPattern::Compile(c.pattern, false, Engine::Best, error);
        const auto portable = SearchPattern::Compile(c.pattern, false, Engine::Portable, error);
        ASSERT_TRUE(best && portable) << error;
        const Prefilter wantBest = scanner ? c.best : (c.best == Prefilter::ScannerLiteral ? Prefilter::Literal : Prefilter::None);
        EXPECT_EQ(best->Kind(), wantBest) << c.pattern << ": " << best->ScannerUnused();
        EXPECT_EQ(portable->Kind(), c.portable) << c.pattern;
    }
    std::string error;
    EXPECT_FALSE(SearchPattern::Compile("(", false, Engine::Best, error));
    EXPECT_NE(error.find("at offset 1"), std::string::npos) << error;
}

TEST(BlockSearch, AllCoresFindWhatOneThreadFinds)
{
    // Big enough to be cut into parts; long entries among short ones so that cuts fall inside them.
    std::string block;
    for (int i = 0; i < 40000; ++i) {
        std::string text = "entry " + std::to_string(i) + (i % 997 == 0 ? " jam" : " ok");
        if (i % 101 == 0) text += "\ncontinued\nand jam here";
        block += Line(T, 2, text);
    }
    ASSERT_GT(block.size(), std::size_t{2} << 20);
    for (const Engine engine : kEngines) {
        for (const char* text : {"jam", "j[a]m", "^entry 1"}) {
            std::string error;
            const auto pattern = SearchPattern::Compile(text, false, engine, error);
            ASSERT_TRUE(pattern) << error;
            for (const bool invert : {false, true}) {
                std::vector<EntrySpan> one, all;
                PatternMatcher(*pattern).FindEntries(block, invert, one);
                ParallelSearch(*pattern, 4).FindEntries(block, invert, all);
                EXPECT_EQ(all, one) << text << (invert ? " inverted" : "");
                EXPECT_EQ(TextsIn(block, all), EntryByEntry(block, text, false, invert)) << text;
            }
        }
    }
}

/*
 * Checks boolean filter expressions: FilterTerms::Parse turns a string into terms joined by AND,
 * OR, NOT and parentheses, or returns nothing and fills in the error text. Matches then evaluates
 * the parsed expression by asking a callback whether the term at a given index holds. The first
 * two tests cover the meaning of accepted expressions and how often the callback runs, the last
 * the messages for refused ones and the nesting limit.
 */
#include "LogViewer/Terms/FilterTerms.h"

#include <gtest/gtest.h>

#include <string>

using HVX::LogViewer::Terms::FilterTerms;

namespace {

// Whether the expression holds for a text, a term holding where the text contains it.
bool MatchesText(const FilterTerms& terms, const std::string& text)
{
    // The callback gets an index into Terms(), not the text of a term, so the lookup has to use
    // the same object that is being matched.
    return terms.Matches([&](std::size_t i) { return text.find(terms.Terms()[i]) != std::string::npos; });
}

TEST(FilterTermsTest, OperatorsPhrasesAndPrecedence)
{
    // Several texts are chosen so that a wrong grouping flips the result. "a OR b AND c" on "a"
    // holds as a OR (b AND c), but would fail as (a OR b) AND c. Likewise "y x" contains both
    // quoted phrases but not "x y", so joining them into one phrase would fail.
    const struct {
        const char* expression;
        const char* text;
        bool matches;
    } cases[] = {
        {"jam", "paper jam", true},
        {"jam AND NOT feeder", "jam at the feeder", false},
        {"jam AND NOT feeder", "jam at the stacker", true},
        {"jam NOT feeder", "jam at the stacker", true}, // AND may be left out before NOT
        {"paper jam OR feeder", "jam at the feeder", true},
        {"paper jam OR feeder", "jam at the stacker", false}, // "paper jam" is one phrase
        {"paper   jam", "paper   jam", true},                 // blanks kept as written
        {"a OR b AND c", "a", true},                          // AND binds tighter than OR
        {"(a OR b) AND c", "a", false},
        {"(a OR b) AND c", "b c", true},
        {"NOT NOT a", "a", true},
        {"\"NOT ready\" OR x", "scanner NOT ready", true}, // quotes take operator words
        {"\"x\" \"y\"", "y x", true},                      // quoted phrases side by side: AND
        {"jam and feeder", "jam and feeder", true},        // lower case is a word
        {"jam and feeder", "jam", false},
        {"NOT(a)", "b", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.expression);
        std::string error;
        const auto terms = FilterTerms::Parse(k.expression, error);
        // Must stop the test here, as the next line dereferences the optional.
        ASSERT_TRUE(terms.has_value()) << error;
        EXPECT_EQ(MatchesText(*terms, k.text), k.matches) << k.text;
    }
}

TEST(FilterTermsTest, TermsAreListedOnceAndAskedOnce)
{
    std::string error;
    const auto terms = FilterTerms::Parse("a AND (b OR a) AND NOT b", error);
    ASSERT_TRUE(terms.has_value()) << error;
    EXPECT_EQ(terms->Terms(), (std::vector<std::string>{"a", "b"}));
    int asked[2] = {};
    // With every answer true, a and (b OR a) hold and NOT b makes the whole false. Both terms
    // occur twice in the expression, yet each may be asked for only once.
    EXPECT_FALSE(terms->Matches([&](std::size_t i) {
        ++asked[i];
        return true;
    }));
    EXPECT_EQ(asked[0], 1);
    EXPECT_EQ(asked[1], 1);
}

TEST(FilterTermsTest, MalformedExpressionsSayWhy)
{
    const struct {
        const char* expression;
        const char* error;
    } cases[] = {
        {"", "nothing to look for"},
        {"   ", "nothing to look for"},
        {"jam AND", "missing term after AND"},
        {"jam OR", "missing term after OR"},
        {"NOT", "missing term after NOT"},
        {"AND jam", "missing term before AND"},
        {"jam OR OR x", "missing term after OR"},
        {"\"jam", "unclosed quote"},
        {"\"\"", "empty quotes"},
        {"(jam", "missing )"},
        {"jam)", "unmatched )"},
        {"()", "empty ( )"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.expression);
        std::string error;
        EXPECT_FALSE(FilterTerms::Parse(k.expression, error).has_value());
        EXPECT_EQ(error, k.error);
    }
    // Deep nesting is refused, not a stack overflow; the limit itself parses.
    std::string error;
    const std::size_t limit = FilterTerms::kMaxDepth;
    EXPECT_FALSE(FilterTerms::Parse(std::string(100000, '(') + "a" + std::string(100000, ')'), error).has_value());
    EXPECT_EQ(error, "nested too deeply");
    EXPECT_TRUE(FilterTerms::Parse(std::string(limit, '(') + "a" + std::string(limit, ')'), error).has_value());
    // A thousand groups side by side nest only one level deep, because each closes before the next
    // opens. The depth limit must count open parentheses, not all those seen.
    std::string chain = "a";
    for (std::size_t i = 0; i < 1000; ++i) chain += " OR (b AND c)";
    EXPECT_TRUE(FilterTerms::Parse(chain, error).has_value()) << error;
}

} // namespace

// Which patterns are literals, and which must be matched entry by entry.

#include <gtest/gtest.h>

#include "Logging/LogSearch/PatternSyntax.h"

using namespace HVX::Logging::LogSearch;

TEST(PatternSyntax, LiteralsAndPatternsThatDependOnTheTextsBounds)
{
    struct Case {
        const char* pattern;
        bool literal;
        bool dependsOnBounds;
    };
    const Case cases[] = {
        {"feeder jam", true, false},
        {"a=b, c/d: e-f", true, false},
        {"jam|feed", false, false},
        {"item [0-9]+ done$", false, false}, // $ is found before every line feed: a superset
        {"\\bjam\\b", false, false},         // the text is bounded by blanks and line feeds
        {"[^x]jam", false, false},           // ^ negating a class
        {"[]^]x", false, false},             // ] first in a class, then ^ in it
        {"[\\]^]x", false, false},           // an escaped ] does not end the class
        {"(?:jam)", false, false},
        {"(?<name>jam)", false, false},
        {"^jam", false, true},
        {"x|^jam", false, true},
        {"[a]^", false, true},
        {"\\Ajam", false, true},
        {"jam\\z", false, true},
        {"jam\\Z", false, true},
        {"jam(?=x)", false, true},
        {"jam(?!\\n)", false, true},
        {"(?<=a)jam", false, true},
        {"(?<!a)jam", false, true},
        {"(?m)^jam", false, true},
        {"(?x) jam # c", false, true},
        {"\\Q^\\E", false, true},
        {"jam\\", false, true},
        {"[unclosed", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPlainLiteral(c.pattern), c.literal) << c.pattern;
        EXPECT_EQ(DependsOnTextBounds(c.pattern), c.dependsOnBounds) << c.pattern;
    }
}

/*
 * Checks that an entry shows only if its type, its thread and the search all let it through, and
 * that the filter asks for those three facts lazily. The facts are handed over as callables, which
 * lets the first test feed plain table values and the second count the calls.
 */
#include "LogViewer/Triage/EntryFilter.h"

#include <gtest/gtest.h>

using namespace HVX::LogViewer::Triage;

namespace {

TEST(EntryFilterTest, TypesThreadAndSearchJudgeTogether)
{
    // Each filter's braces give types, byThread, bySearch and excludes in that order, and what is
    // left out keeps its default. So {kAllTypes, false, true, true} searches and excludes: a
    // matching entry is hidden, one that does not match is shown.
    const struct {
        EntryFilter filter;
        int type;
        bool threadMatches;
        bool searchMatches;
        bool shown;
    } cases[] = {
        {{}, 7, false, false, true}, // nothing chosen: everything
        {{kType1 | kType2}, 1, false, false, true},
        {{kType1 | kType2}, 0, false, false, false},
        {{kTypeOther}, 9, false, false, true},
        {{kTypeOther}, -1, false, false, true},
        {{kAllTypes, true}, 0, true, false, true},
        {{kAllTypes, true}, 0, false, false, false},
        {{kType0, true}, 1, true, false, false}, // both must hold
        {{kAllTypes, false, true}, 0, false, true, true},
        {{kAllTypes, false, true}, 0, false, false, false},
        {{kAllTypes, false, true, true}, 0, false, true, false}, // exclude: the matches go
        {{kAllTypes, false, true, true}, 0, false, false, true},
        {{kType0, false, true, true}, 1, false, false, false},   // an excluded type stays out
        {{kAllTypes, false, false, true}, 0, false, true, true}, // exclude alone filters nothing
    };
    for (const auto& c : cases) {
        const bool shown = c.filter.Shows([&] { return c.type; }, [&] { return c.threadMatches; }, [&] { return c.searchMatches; });
        EXPECT_EQ(shown, c.shown) << "types " << c.filter.types << " thread " << c.filter.byThread << " search "
                                  << c.filter.bySearch << " excludes " << c.filter.excludes << " type " << c.type;
    }
    EXPECT_FALSE(EntryFilter{}.Active());
    // Excluding without a search has nothing to turn round, so it does not count as a filter.
    EXPECT_FALSE((EntryFilter{kAllTypes, false, false, true}.Active()));
    EXPECT_TRUE((EntryFilter{kType0}.Active()));
    EXPECT_TRUE((EntryFilter{kAllTypes, true}.Active()));
    EXPECT_TRUE((EntryFilter{kAllTypes, false, true}.Active()));
}

TEST(EntryFilterTest, NothingIsReadThatNoFilterAsksFor)
{
    int reads = 0;
    // The comma counts the call, then yields the value, so reads tells how many facts were asked
    // for.
    const auto type = [&] { return ++reads, 1; };
    const auto thread = [&] { return ++reads, true; };
    const auto search = [&] { return ++reads, true; };
    EXPECT_TRUE(EntryFilter{}.Shows(type, thread, search));
    EXPECT_EQ(reads, 0);
    // A type left out decides before the thread or the search is looked at.
    EXPECT_FALSE((EntryFilter{kType0, true, true}.Shows(type, thread, search)));
    // Type 1 is not in kType0, so that one read settles it.
    EXPECT_EQ(reads, 1);
}

} // namespace

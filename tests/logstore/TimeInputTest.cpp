// The one time grammar typed by people: what each form stands for, in a zone with daylight
// saving time, and what is refused.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "StringFormat/Common/TimeInput.h"

using HVX::StringFormat::ParseTimeInput;

namespace {

// Sets TZ for the test's life.
class Zone {
public:
    explicit Zone(const char* zone)
    {
        if (const char* before = std::getenv("TZ")) m_Before = before;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~Zone()
    {
        if (m_Before) ::setenv("TZ", m_Before->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> m_Before;
};

constexpr std::int64_t S = 1000000;

} // namespace

TEST(TimeInput, EachFormStandsForItsSpan)
{
    const Zone zone("Europe/Berlin");
    // 2026-12-20 is in winter time (+01:00), 2026-07-01 in summer time (+02:00).
    const std::int64_t dec20 = 1797721200LL * S;            // 2026-12-20T00:00:00+01:00
    const std::int64_t jul1 = 1782856800LL * S;             // 2026-07-01T00:00:00+02:00
    const std::int64_t reference = dec20 + 15LL * 3600 * S; // an afternoon of 20 December
    const std::int64_t oct25 = 1792886400LL * S;            // 2026-10-25T00:00:00Z, 02:00 summer time
    const struct {
        const char* text;
        std::int64_t begin, end;
        bool dayGiven;
    } cases[] = {
        {"2026/12/20", dec20, dec20 + 86400 * S - 1, true},
        {"2026-12-20", dec20, dec20 + 86400 * S - 1, true},
        {"2026/12/20 14:05", dec20 + (14 * 3600 + 5 * 60) * S, dec20 + (14 * 3600 + 6 * 60) * S - 1, true},
        {"2026-12-20T14:05:13", dec20 + (14 * 3600 + 5 * 60 + 13) * S, dec20 + (14 * 3600 + 5 * 60 + 14) * S - 1, true},
        {"2026/12/20 14:05:13.4", dec20 + 50713 * S + 400000, dec20 + 50713 * S + 499999, true},
        {"2026-12-20 14:05:13,007", dec20 + 50713 * S + 7000, dec20 + 50713 * S + 7999, true},
        {"2026-12-20T13:05:13Z", dec20 + 50713 * S, dec20 + 50714 * S - 1, true},
        {"2026-12-20T14:05:13+01:00", dec20 + 50713 * S, dec20 + 50714 * S - 1, true},
        {"2026-12-20T07:35:13-0530", dec20 + 50713 * S, dec20 + 50714 * S - 1, true},
        {"2026/07/01 00:00", jul1, jul1 + 60 * S - 1, true},        // summer time
        {"14:05", dec20 + 50700 * S, dec20 + 50760 * S - 1, false}, // on the reference day
        {"14:05:13.4", dec20 + 50713 * S + 400000, dec20 + 50713 * S + 499999, false},
        {"00:00:00.000001", dec20 + 1, dec20 + 1, false},
        // The clocks go back at 03:00 on 25 October: 02:30 happens twice, and it stands for
        // both; that day is 25 hours long.
        {"2026/10/25 02:30", oct25 + 30LL * 60 * S, oct25 + (3600LL + 31LL * 60) * S - 1, true},
        {"2026/10/25", oct25 - 2LL * 3600 * S, oct25 + 23LL * 3600 * S - 1, true},
    };
    for (const auto& c : cases) {
        const auto input = ParseTimeInput(c.text, reference);
        ASSERT_TRUE(input) << c.text;
        EXPECT_EQ(input->begin, c.begin) << c.text;
        EXPECT_EQ(input->end, c.end) << c.text;
        EXPECT_EQ(input->dayGiven, c.dayGiven) << c.text;
    }
}

TEST(TimeInput, RefusesWhatIsNoTime)
{
    const Zone zone("UTC");
    for (const char* text : {"", "yesterday", "14", "14:5", "24:00", "14:60", "14:05:61", "14:05:13.", "2026/13/01",
                             "2026/02/30", "2026/04/31", "2026-12-20X", "2026/12/20T14:05+01:00", "2026-12-20T14:05+1",
                             "2026-12-20T14:05+24:00", "14:05Z", " 14:05", "2026/12/20 14:05 ", "2026-12-20T"}) {
        EXPECT_FALSE(ParseTimeInput(text, 0)) << text;
    }
}

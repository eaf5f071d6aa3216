#pragma once

// The one grammar for a point in time typed by a person: hvx-log-cat's --since and --until and
// the viewer's jump to time read it alike, and show the same help (TimeInputHelp).
//
//   DATE            2026/12/20 or 2026-12-20: the whole day
//   TIME            14:05, 14:05:13, 14:05:13.4 (a comma for the point too): on the reference
//                   day (the first entry's), to the precision given
//   DATE TIME       a blank or "T" between; local time, or with the ISO form an offset
//                   Z, +01:00, -0530 after the time
//
// Local time is the process's time zone (TZ), converted by the C library. A local time of the
// hour the clocks go back over names two instants: it stands for both (begin at the earlier,
// end at the later one's end), as the log lines of that hour do; a local date stands for its
// whole day, 23 or 25 hours long when the clocks change in it.

#include <cstdint>
#include <optional>
#include <string_view>

namespace HVX::StringFormat {

struct TimeInput {
    std::int64_t begin = 0; // microseconds since 1970: the first microsecond the text stands for
    std::int64_t end = 0;   // its last, at the precision given (a minute covers that whole minute)
    bool dayGiven = false;  // false: a time of day alone, placed on the reference day
};

// referenceDay: any moment (microseconds) of the local day a time of day alone belongs to.
// Empty when the text is not of the grammar (or names no real date or time).
std::optional<TimeInput> ParseTimeInput(std::string_view text, std::int64_t referenceDay);

// What may be typed, for help texts and tool tips.
inline constexpr std::string_view TimeInputHelp =
    "a date (2026/12/20, 2026-12-20), a time of day on the first entry's day (14:05, 14:05:13.4) "
    "or both (2026/12/20 14:05:13.4, 2026-12-20T14:05:13.4+01:00); local time unless an offset is given";

} // namespace HVX::StringFormat

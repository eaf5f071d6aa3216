#pragma once

// Command line of hvx-log-cat (see UsageText), in the grammar of Util/OptionParser.h.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Logging/LogFiles/FileKind.h"

namespace HVX::Tools::LogCat {

struct Options {
    std::optional<HVX::Logging::LogFiles::FileKind> format; // empty: recognise by content
    std::vector<std::string> keysFiles;                     // tried before the machine's and the built-in keys
    std::string keyA, keyB, chain;
    bool merge = false;
    std::optional<std::int64_t> since; // microseconds, inclusive
    std::optional<std::int64_t> until; // microseconds, inclusive
    // --since/--until as typed when they are a time of day alone, until ResolveTimesOfDay places
    // them on the first entry's day (meanwhile on today's).
    std::string sinceTimeOfDay, untilTimeOfDay;
    std::vector<std::uint32_t> types; // empty: every type
    std::string grep;
    bool grepGiven = false;
    bool ignoreCase = false;
    bool invert = false; // -v: all but the entries the pattern matches
    bool json = false;
    bool help = false;
    bool version = false;
    std::vector<std::string> files; // "-" is standard input
    // Reading the fleet's store instead of files.
    std::optional<std::string> store;  // the connection string
    std::vector<std::string> stations; // empty: every station
    std::vector<std::string> logs;     // main, remote, utility; empty: all three
    bool listStations = false;
    std::optional<std::int64_t> silentAfter; // microseconds
};

struct ParseResult {
    std::optional<Options> options;
    std::string error;
};

// args excludes the program name.
ParseResult ParseOptions(std::span<const std::string_view> args);

// A point in time in the grammar of StringFormat/Common/TimeInput.h: begin is its first
// microsecond, end its last at the precision given (a time to the second covers that whole
// second, a date the whole day). A time of day alone is placed on referenceDay's day.
struct TimeSpan {
    std::int64_t begin = 0;
    std::int64_t end = 0;
    bool dayGiven = true;
};
std::optional<TimeSpan> ParseTime(std::string_view text, std::int64_t referenceDay);

// Places --since and --until given as a time of day alone on the day of firstEntry (the first
// entry read, microseconds); true when there was one to place.
bool ResolveTimesOfDay(Options& options, std::int64_t firstEntry);

// A length of time: a number with s, m, h or d (seconds without), e.g. "10m"; microseconds.
std::optional<std::int64_t> ParseDuration(std::string_view text);

extern const std::string_view UsageText;

} // namespace HVX::Tools::LogCat

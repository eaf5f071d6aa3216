#include "Tools/hvx-log-cat/CatOptions.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <limits>

#include "Logging/SegmentHeaders/KeyRing.h"
#include "StringFormat/Common/TimeInput.h"
#include "Util/OptionParser.h"

namespace HVX::Tools::LogCat {

namespace {

std::int64_t NowMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

namespace {

// The usage with TIME's help (the one the viewer's jump shows too) in its column.
std::string WithTimeHelp(std::string_view usage)
{
    std::string help = "TIME: " + std::string(HVX::StringFormat::TimeInputHelp);
    std::string wrapped;
    const std::string indent(20, ' ');
    while (!help.empty()) {
        std::size_t cut = help.size();
        if (cut > 70) {
            cut = help.rfind(' ', 70);
            if (cut == std::string::npos) cut = 70;
        }
        wrapped += indent + help.substr(0, cut) + "\n";
        help.erase(0, cut == help.size() ? cut : cut + 1);
    }
    std::string text(usage);
    const auto at = text.find("@TIME@");
    if (at != std::string::npos) text.replace(at, 6, wrapped);
    return text;
}

const std::string kUsage = WithTimeHelp(
    "usage: hvx-log-cat [OPTIONS] FILE...\n"
    "       hvx-log-cat --store CONNINFO [--station NAME]... [--log LOG]... [OPTIONS]\n"
    "       hvx-log-cat --store CONNINFO --stations [--silent-after DURATION]\n"
    "\n"
    "Prints the entries of log files as the log's formatted lines. A FILE may be a plain log\n"
    "file (the main log's dump, snapshot or archive member), a file of enciphered output units\n"
    "(the remote or utility log's), a zip archive as the viewer's Save writes it, or a syslog\n"
    "collector's file of forwarded entries; each is recognised by its content. - reads\n"
    "standard input.\n"
    "\n"
    "  --format F        read every FILE as F: plain, units, zip or collected\n"
    "  --keys FILE.ini   try also the key set by EncryptionKeyA, EncryptionKeyB and\n"
    "                    EncryptionChainBlock of section [Logging] of FILE.ini, before the\n"
    "                    keys below; may be given several times (a site's file for one log,\n"
    "                    the built-in key for another)\n"
    "  --key-a K, --key-b K\n"
    "                    decipher with this key only (8 printable ASCII characters each;\n"
    "                    other users can see arguments: --keys keeps a key out of sight)\n"
    "  --chain HEX       the chaining block with --key-a and --key-b (16 hexadecimal digits)\n"
    "                    Without --key-a and --key-b, the keys of --keys, then those of the\n"
    "                    remote and utility INI files of this machine and the built-in keys\n"
    "                    are tried, and for each input the one that fits is used.\n"
    "  --merge           interleave the entries of all inputs (and archive members) by time,\n"
    "                    keeping each input's order and the input order on equal times; every\n"
    "                    line starts with the name of the log it came from\n"
    "  --since TIME      only entries at or after TIME\n"
    "  --until TIME      only entries at or before TIME (to the precision given)\n"
    "@TIME@"
    "  --type N[,N...]   only entries of these type numbers\n"
    "  --grep REGEX      only entries whose text matches REGEX (PCRE2, Perl-compatible syntax,\n"
    "                    matched against the text's bytes, all lines of it); a REGEX without\n"
    "                    special characters is searched for as a literal\n"
    "  -i, --ignore-case match REGEX without regard to case (ASCII letters)\n"
    "  -v, --invert-match  all entries but those REGEX matches\n"
    "  --json            one JSON object per entry: time (ISO 8601 with offset), station\n"
    "                    (collected entries), source, type, thread, indent, text; a local\n"
    "                    time the file cannot place (repeated hour, no step back to tell)\n"
    "                    has no offset and \"timeAmbiguous\":true\n"
    "  --store CONNINFO  read the entries the fleet's collector stored in PostgreSQL\n"
    "                    (libpq connection string, e.g. \"host=db dbname=hvx user=reader\")\n"
    "  --station NAME    only this station's entries (repeatable; default all)\n"
    "  --log LOG         only this log: main, remote or utility (repeatable; default all)\n"
    "                    Entries of several stations or logs are led by a station and a\n"
    "                    log column; one station's one log prints as on the station.\n"
    "  --stations        list each station with its newest entry and last heartbeat\n"
    "  --silent-after D  with --stations: list only the stations heard from longer than D\n"
    "                    ago (e.g. 90s, 10m, 2h, 1d) and exit 1 when there are any\n"
    "  -h, --help        show this help\n"
    "  --version         show the version\n"
    "  --                end the options: every argument after it is a FILE\n"
    "\n"
    "Exit status: 0 every input read whole, 1 an input could not be opened or read,\n"
    "2 wrong command line, 3 some units could not be deciphered or an input is damaged\n"
    "(--stations --silent-after: 1 when a station is silent).\n");

} // namespace

const std::string_view UsageText = kUsage;

namespace {

ParseResult Fail(std::string message)
{
    // The missing Options is what marks a failure: Run tests for it and not for an empty error
    // text.
    return {std::nullopt, std::move(message)};
}

// The whole text must be one decimal number: from_chars takes no leading blank or plus sign,
// reports 4294967296 as out of range, and the test against end refuses "12x". In that last case
// value has already been set to 12, so callers must not use it after false.
bool ParseU32(std::string_view text, std::uint32_t& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc{} && ptr == end;
}

} // namespace

std::optional<std::int64_t> ParseDuration(std::string_view text)
{
    std::int64_t unit = 1000000;
    if (!text.empty()) {
        switch (text.back()) {
        case 's':
            unit = 1000000;
            text.remove_suffix(1);
            break;
        case 'm':
            unit = 60LL * 1000000;
            text.remove_suffix(1);
            break;
        case 'h':
            unit = 3600LL * 1000000;
            text.remove_suffix(1);
            break;
        case 'd':
            unit = 86400LL * 1000000;
            text.remove_suffix(1);
            break;
        default: break;
        }
    }
    std::uint32_t count = 0;
    if (!ParseU32(text, count) || count > 100000000) return std::nullopt;
    return static_cast<std::int64_t>(count) * unit;
}

bool ResolveTimesOfDay(Options& options, std::int64_t firstEntry)
{
    bool changed = false;
    if (!options.sinceTimeOfDay.empty()) {
        if (const auto span = ParseTime(options.sinceTimeOfDay, firstEntry)) options.since = span->begin;
        options.sinceTimeOfDay.clear();
        changed = true;
    }
    if (!options.untilTimeOfDay.empty()) {
        if (const auto span = ParseTime(options.untilTimeOfDay, firstEntry)) options.until = span->end;
        options.untilTimeOfDay.clear();
        changed = true;
    }
    return changed;
}

std::optional<TimeSpan> ParseTime(std::string_view s, std::int64_t referenceDay)
{
    const auto input = HVX::StringFormat::ParseTimeInput(s, referenceDay);
    if (!input) return std::nullopt;
    return TimeSpan{input->begin, input->end, input->dayGiven};
}

ParseResult ParseOptions(std::span<const std::string_view> args)
{
    using HVX::Logging::LogFiles::FileKind;
    static constexpr HVX::Util::OptionSpec specs[] = {
        {'\0', "format", true}, {'\0', "keys", true}, {'\0', "key-a", true}, {'\0', "key-b", true}, {'\0', "chain", true}, {'\0', "merge", false}, {'\0', "since", true}, {'\0', "until", true}, {'\0', "type", true}, {'\0', "grep", true}, {'i', "ignore-case", false}, {'v', "invert-match", false}, {'\0', "json", false}, {'\0', "store", true}, {'\0', "station", true}, {'\0', "log", true}, {'\0', "stations", false}, {'\0', "silent-after", true}};
    const HVX::Util::ParsedCommandLine line = HVX::Util::ParseCommandLine(specs, args);
    if (!line.error.empty()) return Fail(line.error);
    Options options;
    options.help = line.help;
    options.version = line.version;
    options.files.assign(line.operands.begin(), line.operands.end());
    // The first option given that only files take, and the first that selects entries: the
    // store refuses the one, the list of stations the other, rather than leave them unheeded.
    std::string forFiles, forEntries;
    for (const HVX::Util::GivenOption& given : line.options) {
        const std::string_view name = given.longName;
        const std::string_view value = given.value;
        const bool fileOnly = name == "format" || name == "keys" || name == "key-a" || name == "key-b" || name == "chain" ||
                              name == "merge";
        const bool selects = name == "since" || name == "until" || name == "type" || name == "grep" ||
                             name == "ignore-case" || name == "invert-match" || name == "log";
        if (fileOnly && forFiles.empty()) forFiles = given.written;
        if (selects && forEntries.empty()) forEntries = given.written;
        std::string bad = "bad value for ";
        bad.append(given.written).append(": \"").append(value).append("\"");
        if (name == "merge") {
            options.merge = true;
        } else if (name == "ignore-case") {
            options.ignoreCase = true;
        } else if (name == "invert-match") {
            options.invert = true;
        } else if (name == "json") {
            options.json = true;
        } else if (name == "stations") {
            options.listStations = true;
        } else if (name == "format") {
            if (value == "plain") options.format = FileKind::Plain;
            else if (value == "units") options.format = FileKind::Units;
            else if (value == "zip") options.format = FileKind::Zip;
            else if (value == "collected") options.format = FileKind::Collected;
            else return Fail(bad + " (plain, units, zip or collected)");
        } else if (name == "keys") {
            if (value.empty()) return Fail(bad);
            options.keysFiles.emplace_back(value);
        } else if (name == "key-a" || name == "key-b") {
            if (!HVX::Logging::Sources::IsValidKeyText(value)) return Fail(bad + " (8 printable ASCII characters)");
            (name == "key-a" ? options.keyA : options.keyB) = value;
        } else if (name == "chain") {
            if (!HVX::Logging::Sources::IsValidChainText(value)) return Fail(bad + " (16 hexadecimal digits)");
            options.chain = value;
        } else if (name == "since" || name == "until") {
            // A time of day alone waits for the first entry's day (see ResolveTimesOfDay); until
            // then it is placed on today.
            const auto span = ParseTime(value, NowMicros());
            if (!span) return Fail(bad + " (" + std::string(HVX::StringFormat::TimeInputHelp) + ")");
            if (name == "since") options.since = span->begin;
            else options.until = span->end;
            if (!span->dayGiven) (name == "since" ? options.sinceTimeOfDay : options.untilTimeOfDay) = value;
        } else if (name == "type") {
            std::string_view rest = value;
            for (;;) {
                const auto comma = rest.find(',');
                std::uint32_t type = 0;
                if (!ParseU32(rest.substr(0, comma), type)) return Fail(bad + " (numbers separated by commas)");
                options.types.push_back(type);
                if (comma == std::string_view::npos) break;
                rest = rest.substr(comma + 1);
            }
        } else if (name == "store") {
            options.store = std::string(value);
        } else if (name == "station") {
            if (value.empty()) return Fail(bad);
            options.stations.emplace_back(value);
        } else if (name == "log") {
            if (value != "main" && value != "remote" && value != "utility") return Fail(bad + " (main, remote or utility)");
            if (std::find(options.logs.begin(), options.logs.end(), value) == options.logs.end()) options.logs.emplace_back(value);
        } else if (name == "silent-after") {
            const auto duration = ParseDuration(value);
            if (!duration) return Fail(bad + " (a number with s, m, h or d, such as 10m)");
            options.silentAfter = *duration;
        } else {
            options.grep = value;
            options.grepGiven = true;
        }
    }
    if (options.help || options.version) return {std::move(options), {}};
    if (!options.keysFiles.empty() && (!options.keyA.empty() || !options.keyB.empty() || !options.chain.empty()))
        return Fail("--keys and --key-a/--key-b/--chain exclude each other");
    if (options.invert && !options.grepGiven) return Fail("-v needs --grep");
    if (options.keyA.empty() != options.keyB.empty()) return Fail("--key-a and --key-b go together");
    if (!options.chain.empty() && options.keyA.empty()) return Fail("--chain needs --key-a and --key-b");
    if (options.store) {
        if (!options.files.empty()) return Fail("--store reads no FILE");
        if (!forFiles.empty()) return Fail(forFiles + " is for files: --store does not take it");
        if (options.listStations && !forEntries.empty())
            return Fail(forEntries + " selects entries: --stations does not take it (only --station, --json and --silent-after)");
        if (options.silentAfter && !options.listStations) return Fail("--silent-after goes with --stations");
        return {std::move(options), {}};
    }
    if (!options.stations.empty() || !options.logs.empty() || options.listStations || options.silentAfter)
        return Fail("--station, --log, --stations and --silent-after read the store: give --store CONNINFO");
    if (options.files.empty()) return Fail("no FILE given (- reads standard input)");
    return {std::move(options), {}};
}

} // namespace HVX::Tools::LogCat

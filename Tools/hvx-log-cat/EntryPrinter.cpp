/*
 * Decides which log entries are shown and writes them to the OutputWriter as plain lines, lines
 * with name columns, or JSON. Ready is to be asked after construction, then the column widths set,
 * then entries passed to Selected and Print. The widths come first because the NeedsLinesOnly
 * group of questions reads them, and prefixes already cached are not rebuilt when a width changes.
 * Options and writer are held by reference and have to outlive the printer.
 */
#include "Tools/hvx-log-cat/EntryPrinter.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <ctime>

#include "StringFormat/Common/MicroTime.h"
#include "StringFormat/Common/TerminalSafeText.h"

namespace HVX::Tools::LogCat {

using HVX::Logging::LogFiles::Entry;

namespace {

// A name padded to width, and a space: a column in front of each line.
void AppendColumn(std::string& prefix, std::string_view name, std::size_t width, bool toTerminal)
{
    const std::size_t start = prefix.size();
    prefix += toTerminal ? HVX::StringFormat::TerminalSafeText(name) : std::string(name);
    // max keeps a name longer than its column whole, where a plain resize would cut it. With width
    // 12, Tavrin gets six spaces and the separator, 13 characters in all. On a terminal the
    // escaped form is what counts.
    prefix.resize(std::max(prefix.size(), start + width), ' ');
    prefix += ' ';
}

} // namespace

std::string EntryPrinter::Prefix(const Entry& entry) const
{
    std::string prefix;
    if (m_StationWidth != 0) AppendColumn(prefix, entry.station, m_StationWidth, m_ToTerminal);
    if (m_SourceWidth != 0) AppendColumn(prefix, entry.source, m_SourceWidth, m_ToTerminal);
    return prefix;
}

EntryPrinter::EntryPrinter(const Options& options, OutputWriter& out, bool toTerminal)
    : m_Options(options), m_Out(out), m_ToTerminal(toTerminal)
{
    if (!options.grepGiven) return;
    namespace S = HVX::Logging::LogSearch;
    std::string error;
    m_Pattern = S::SearchPattern::Compile(options.grep, options.ignoreCase, S::Engine::Best, error);
    // m_Search stays null after a failed compile, and Selected then lets entries through as if no
    // pattern had been given, so Ready has to be checked before the first entry.
    if (!m_Pattern) {
        m_PatternError = "bad --grep pattern " + error;
        return;
    }
    m_Search = std::make_unique<S::ParallelSearch>(*m_Pattern);
}

EntryPrinter::~EntryPrinter() = default;

bool EntryPrinter::Ready(std::string& error) const
{
    if (m_PatternError.empty()) return true;
    error = m_PatternError;
    return false;
}

bool EntryPrinter::Selected(const Entry& entry)
{
    if (!SelectedApartFromPattern(entry)) return false;
    // Comparing with invert flips the match: found gives true without invert and false with it.
    // When there is no pattern, invert has no effect.
    return !m_Search || m_Search->Matcher().MatchesText(entry.text) != m_Options.invert;
}

bool EntryPrinter::PrintsFoundBytes() const
{
    return m_Search && !m_Options.since && !m_Options.until && m_Options.types.empty() && !m_Options.json &&
           m_SourceWidth == 0 && m_StationWidth == 0 && !m_ToTerminal;
}

bool EntryPrinter::SelectedApartFromPattern(const Entry& entry) const
{
    // A time the file cannot tell apart is selected when either of its instants is.
    const std::int64_t later = entry.timeStamp + std::int64_t{entry.laterBy} * 1000000;
    // Both bounds are inclusive. With laterBy 3600 and only since given, half an hour after
    // timeStamp, the entry passes, as its later instant lies a full hour on.
    if (m_Options.since && later < *m_Options.since) return false;
    if (m_Options.until && entry.timeStamp > *m_Options.until) return false;
    if (!m_Options.types.empty() &&
        std::find(m_Options.types.begin(), m_Options.types.end(), entry.type) == m_Options.types.end())
        return false;
    return true;
}

bool EntryPrinter::NeedsLinesOnly() const
{
    return !m_Options.since && !m_Options.until && m_Options.types.empty() && !m_Pattern && !m_Options.json &&
           m_SourceWidth == 0 && m_StationWidth == 0;
}

bool EntryPrinter::NeedsTimeOnly() const
{
    // Only the column test of NeedsLinesOnly is dropped, so whenever that holds this holds too; to
    // tell the two cases apart, ask NeedsLinesOnly first.
    return !m_Options.since && !m_Options.until && m_Options.types.empty() && !m_Pattern && !m_Options.json;
}

void EntryPrinter::Print(const Entry& entry, bool stable)
{
    if (m_Options.json) PrintJson(entry);
    else PrintLines(entry, stable, nullptr);
}

void EntryPrinter::Print(const Entry& entry, std::size_t input)
{
    if (m_Options.json || (m_SourceWidth == 0 && m_StationWidth == 0)) {
        Print(entry, false);
        return;
    }
    if (input >= m_InputPrefixes.size()) m_InputPrefixes.resize(input + 1);
    InputPrefix& prefix = m_InputPrefixes[input];
    // A built prefix is never empty, since a column ends in a space, so empty means not made yet.
    // Only the station is compared: the source name has to stay the same for one input number.
    if (prefix.prefix.empty() || entry.station != prefix.station) {
        prefix.station = entry.station;
        prefix.prefix = Prefix(entry);
    }
    PrintLines(entry, false, &prefix.prefix);
}

void EntryPrinter::PrintLines(const Entry& entry, bool stable, const std::string* known)
{
    const bool columns = m_SourceWidth != 0 || m_StationWidth != 0;
    if (!columns && !m_ToTerminal) {
        if (stable) m_Out.PutStable(entry.lines);
        else m_Out.Put(entry.lines);
        return;
    }
    // m_Prefix is kept while source and station repeat. The empty test covers the first entry,
    // whose names may both be empty and so equal the initial ones.
    if (known == nullptr && columns && (entry.source != m_PrefixOf || entry.station != m_PrefixStation || m_Prefix.empty())) {
        m_PrefixOf = entry.source;
        m_PrefixStation = entry.station;
        m_Prefix = Prefix(entry);
    }
    const std::string& prefix = known != nullptr ? *known : columns ? m_Prefix
                                                                    : m_NoPrefix;
    if (!m_ToTerminal) {
        // Straight into the output: each line with the name in front.
        const std::string_view lines = entry.lines;
        if (!lines.empty() && std::memchr(lines.data(), '\n', lines.size()) == lines.data() + lines.size() - 1) {
            // The usual entry: one line.
            char* out = m_Out.Reserve(prefix.size() + lines.size());
            std::copy(prefix.begin(), prefix.end(), out);
            std::memcpy(out + prefix.size(), lines.data(), lines.size());
            m_Out.Commit(prefix.size() + lines.size());
            return;
        }
        // Starts at one for a last line without a line feed, so it can be one too high. Two
        // one-letter lines that both end in a line feed count as three: with a 13 byte prefix, 4 +
        // 39 + 1 = 44 bytes are reserved and 30 committed.
        std::size_t count = 1;
        for (const char* p = lines.data(); (p = static_cast<const char*>(std::memchr(p, '\n', lines.data() + lines.size() - p))) != nullptr; ++p)
            ++count;
        char* out = m_Out.Reserve(lines.size() + count * prefix.size() + 1);
        char* at = out;
        std::size_t start = 0;
        while (start < lines.size()) {
            const auto lf = lines.find('\n', start);
            const std::size_t end = lf == std::string_view::npos ? lines.size() : lf + 1;
            std::copy(prefix.begin(), prefix.end(), at);
            at += prefix.size();
            std::memcpy(at, lines.data() + start, end - start);
            at += end - start;
            start = end;
        }
        // Empty text has put nothing out so far and becomes a bare line feed without a prefix.
        if (at == out || at[-1] != '\n') *at++ = '\n';
        m_Out.Commit(static_cast<std::size_t>(at - out));
        return;
    }
    std::string& s = m_Scratch;
    s.clear();
    std::string_view rest = entry.lines;
    while (!rest.empty()) {
        const auto lf = rest.find('\n');
        const std::string_view line = rest.substr(0, lf);
        s += prefix;
        if (m_ToTerminal) HVX::StringFormat::AppendTerminalSafeText(s, line);
        else s += line;
        if (lf == std::string_view::npos) break;
        s += '\n';
        rest.remove_prefix(lf + 1);
    }
    if (s.empty() || s.back() != '\n') s += '\n';
    // Put rather than PutStable, because m_Scratch is overwritten by the next entry.
    m_Out.Put(s);
}

std::string IsoLocalTime(std::int64_t micros, bool withOffset)
{
    const auto [seconds, rest] = HVX::StringFormat::SplitMicros(micros);
    const auto t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char text[64];
    const long offset = tm.tm_gmtoff;
    // The sign is split off so that hours and minutes both come from a positive number: -12600
    // gives a minus, 12600 / 3600 = 3 and 1800 / 60 = 30, so -03:30.
    const long absOffset = offset < 0 ? -offset : offset;
    const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(rest / 1000));
    if (withOffset && n > 0 && static_cast<std::size_t>(n) < sizeof text)
        std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "%c%02ld:%02ld", offset < 0 ? '-' : '+',
                      absOffset / 3600, (absOffset % 3600) / 60);
    return text;
}

void EntryPrinter::PrintJson(const Entry& entry)
{
    // The object is formed in the writer's own buffer: the first callback reserves room there, the
    // second commits the bytes used.
    m_Json.Write(
        entry, [this](std::size_t n) { return m_Out.Reserve(n); }, [this](std::size_t used) { m_Out.Commit(used); });
}

} // namespace HVX::Tools::LogCat

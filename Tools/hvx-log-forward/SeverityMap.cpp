/*
 * Turns a comma-separated TYPE:SEVERITY list into a lookup from entry type to syslog severity
 * number. Parse cuts the text at its commas and each piece at its first colon, then has
 * SeverityNumber read the right half. The first bad piece ends the parse with the reason in error
 * and no map.
 */
#include "Tools/hvx-log-forward/SeverityMap.h"

#include <charconv>

#include "Util/StdString.h"

namespace HVX::Tools::LogForward {
namespace {

std::optional<int> SeverityNumber(std::string_view name)
{
    // The index is the severity itself, so the order must stay: "err" at index 3 gives 3, the same
    // as the digit "3".
    static constexpr std::string_view Names[] = {"emerg", "alert", "crit", "err", "warning", "notice", "info", "debug"};
    for (int i = 0; i < 8; ++i)
        if (HVX::Util::stdString::equalToNoCase(std::string(name), std::string(Names[i]))) return i;
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '7') return name[0] - '0';
    return std::nullopt;
}

std::string Trimmed(std::string_view text)
{
    std::string s(text);
    HVX::Util::stdString::trim(s);
    return s;
}

} // namespace

std::optional<SeverityMap> SeverityMap::Parse(std::string_view text, std::string& error)
{
    SeverityMap map;
    // A given list replaces the default types instead of adding to them: after "1:crit" alone,
    // type 2 has no entry and gets m_Other, still 7.
    map.m_ByType.clear();
    bool otherGiven = false;
    std::size_t start = 0;
    // With <=, an empty text or a trailing comma yields an empty last pair, which is refused for
    // lacking a colon.
    while (start <= text.size()) {
        const auto comma = std::min(text.find(',', start), text.size());
        const std::string pair = Trimmed(text.substr(start, comma - start));
        start = comma + 1;
        const auto colon = pair.find(':');
        if (colon == std::string::npos) {
            error = "\"" + pair + "\" is not TYPE:SEVERITY";
            return std::nullopt;
        }
        const std::string type = Trimmed(pair.substr(0, colon)), name = Trimmed(pair.substr(colon + 1));
        const auto severity = SeverityNumber(name);
        if (!severity) {
            error = "\"" + name + "\" is not a syslog severity (emerg, alert, crit, err, warning, notice, info, debug or 0 to 7)";
            return std::nullopt;
        }
        if (type == "*") {
            if (otherGiven) {
                error = "\"*\" is given twice";
                return std::nullopt;
            }
            otherGiven = true;
            map.m_Other = *severity;
            continue;
        }
        std::uint32_t number = 0;
        const auto [ptr, ec] = std::from_chars(type.data(), type.data() + type.size(), number);
        // from_chars stops at the first non-digit, so "1x" is caught by ptr, while 4294967296 is
        // caught by ec.
        if (type.empty() || ec != std::errc{} || ptr != type.data() + type.size()) {
            error = "\"" + type + "\" is not an entry type (a number, or * for the others)";
            return std::nullopt;
        }
        if (!map.m_ByType.emplace(number, *severity).second) {
            error = "type " + type + " is given twice";
            return std::nullopt;
        }
    }
    return map;
}

} // namespace HVX::Tools::LogForward

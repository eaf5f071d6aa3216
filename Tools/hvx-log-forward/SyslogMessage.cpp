/*
 * Builds the syslog messages for a log entry, a gap and a heartbeat as plain strings. Each starts
 * with Pri and FormatTimestamp and then takes the host from MessageHead, which is inserted as it
 * stands, so the head's fields must have been through HeaderField beforehand. Entries and gaps
 * also carry an id hashed with Fnv from what identifies them, so a repeat can be recognised.
 */
#include "Tools/hvx-log-forward/SyslogMessage.h"

#include <cstdio>
#include <ctime>

#include "StringFormat/Common/MicroTime.h"

namespace HVX::Tools::LogForward {

std::string FormatTimestamp(std::int64_t micros)
{
    const auto [seconds, fraction] = HVX::StringFormat::SplitMicros(micros);
    const auto t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // The timestamp has room for a four-digit year only, so a year outside 0 to 9999 ends as "-",
    // like a failed conversion.
    if (::gmtime_r(&t, &tm) == nullptr || tm.tm_year + 1900 < 0 || tm.tm_year + 1900 > 9999) return "-";
    char out[40];
    const std::size_t n = std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%S", &tm);
    char frac[16];
    // The zero padding keeps the fraction's value: 5 microseconds must read ".000005Z", not ".5Z".
    std::snprintf(frac, sizeof frac, ".%06lldZ", static_cast<long long>(fraction));
    return std::string(out, n) + frac;
}

std::string HeaderField(std::string_view text, std::size_t maxLength)
{
    std::string field;
    for (const char c : text) {
        if (field.size() == maxLength) break;
        const auto u = static_cast<unsigned char>(c);
        // Works byte by byte, so a two-byte UTF-8 character becomes "__" and counts twice towards
        // maxLength.
        field += u >= 33 && u <= 126 ? c : '_';
    }
    return field.empty() ? "-" : field;
}

std::string EscapeParamValue(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        if (c == '"' || c == '\\' || c == ']') out += '\\';
        out += c;
    }
    return out;
}

namespace {

// FNV-1a, 64 bits: cheap, and stable across builds and machines.
class Fnv {
public:
    void Add(std::string_view bytes)
    {
        for (const char c : bytes) {
            m_Hash ^= static_cast<unsigned char>(c);
            m_Hash *= 1099511628211ull;
        }
        // Without this step "ab" then "c" would hash exactly like "a" then "bc".
        m_Hash ^= 0xff; // separates the fields
        m_Hash *= 1099511628211ull;
    }
    void Add(std::uint64_t value) { Add(std::string_view(reinterpret_cast<const char*>(&value), sizeof value)); }
    std::string Hex() const
    {
        char out[17];
        std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(m_Hash));
        return out;
    }

private:
    std::uint64_t m_Hash = 14695981039346656037ull;
};

std::string Hex(std::uint64_t value)
{
    char out[19];
    std::snprintf(out, sizeof out, "0x%016llx", static_cast<unsigned long long>(value));
    return out;
}

std::string Pri(int facility, int severity)
{
    char out[16];
    // Facility 16 with severity 3 gives 16 * 8 + 3 = 131, so "<131>1 "; the 1 after the bracket is
    // the syslog protocol version.
    std::snprintf(out, sizeof out, "<%d>1 ", facility * 8 + severity);
    return out;
}

} // namespace

std::string EntryId(std::string_view host, std::string_view logName, const EntryFields& entry)
{
    // The order of these fields is part of the id. Reordering, adding or removing one gives the
    // same entry a different id, and a collector could no longer match a resend with what it
    // already holds.
    Fnv fnv;
    fnv.Add(host);
    fnv.Add(logName);
    fnv.Add(static_cast<std::uint64_t>(entry.timeStamp));
    fnv.Add(entry.threadId);
    fnv.Add(entry.text);
    fnv.Add(static_cast<std::uint64_t>(entry.slot));
    return fnv.Hex();
}

std::string FormatEntryMessage(const MessageHead& head, std::string_view logName, const EntryFields& entry)
{
    std::string m;
    m.reserve(160 + entry.text.size());
    m += Pri(head.facility, head.severities.Of(entry.typeNumber));
    m += FormatTimestamp(entry.timeStamp);
    m += ' ';
    m += head.host;
    m += ' ';
    m += head.appName;
    m += " - ";
    m += head.msgId;
    m += " [";
    m += StructuredDataId;
    m += " type=\"";
    m += std::to_string(entry.typeNumber);
    m += "\" thread=\"";
    m += Hex(entry.threadId);
    m += "\" indent=\"";
    m += std::to_string(entry.indentLevel);
    m += "\" id=\"";
    m += EntryId(head.host, logName, entry);
    m += "\" seq=\"";
    m += std::to_string(entry.sequence);
    m += "\"]";
    // The text follows the structured data, so it needs no escaping; an empty one leaves the
    // message ending at "]" with no trailing blank.
    if (!entry.text.empty()) {
        m += ' ';
        m += entry.text;
    }
    return m;
}

std::string FormatGapMessage(const MessageHead& head, std::string_view logName, std::string_view source,
                             std::int64_t nowMicros, std::uint64_t lost, bool cleared, bool exact,
                             std::uint32_t sequence)
{
    Fnv fnv;
    fnv.Add(head.host);
    fnv.Add(logName);
    // The word stands in for an entry's fields, and nowMicros is left out of the hash, so a gap
    // sent again later keeps its id as long as sequence and lost are unchanged.
    fnv.Add(std::string_view("gap"));
    fnv.Add(std::uint64_t{sequence});
    fnv.Add(lost);
    const std::string count = (exact ? "" : "at least ") + std::to_string(lost);
    const std::string what = cleared ? "cleared" : "overwritten";
    // The severity is fixed at 4 and does not go through head.severities, so a configured map
    // cannot change how a loss is reported. With lost 5 and exact false the text begins "at least
    // 5 entries".
    std::string m = Pri(head.facility, 4) + FormatTimestamp(nowMicros) + ' ' + head.host + ' ' + head.appName +
                    " - gap [" + std::string(StructuredDataId) + " type=\"1\" log=\"" + std::string(source) + "\" lost=\"" + std::to_string(lost) +
                    "\" reason=\"" + what + "\" exact=\"" + (exact ? "true" : "false") + "\" id=\"" + fnv.Hex() +
                    "\"] " + count + (lost == 1 ? " entry" : " entries") + " of the " + std::string(source) +
                    " log \"" + std::string(logName) + "\" were " + what + " before they could be forwarded";
    return m;
}

std::string FormatHeartbeatMessage(const MessageHead& head, std::int64_t nowMicros, std::uint64_t sent,
                                   std::uint64_t lost, std::uint64_t backlog)
{
    // The application name is fixed rather than taken from head.appName, because the counts cover
    // all logs. There is no text after the structured data.
    return Pri(head.facility, 6) + FormatTimestamp(nowMicros) + ' ' + head.host + " hvx-log-forward - heartbeat [" +
           std::string(StructuredDataId) + " sent=\"" + std::to_string(sent) + "\" lost=\"" + std::to_string(lost) +
           "\" backlog=\"" + std::to_string(backlog) + "\"]";
}

} // namespace HVX::Tools::LogForward

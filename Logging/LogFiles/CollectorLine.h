#pragma once

// One line of a syslog collector's file as rsyslog writes it (the RFC 5424 form):
//   <PRI>1 TIMESTAMP HOSTNAME APP-NAME PROCID MSGID [hvx@32473 type=".." thread="0x.." indent=".." id=".."] MSG
// The forwarder's entries carry the structured data element hvx@32473; anything else at the
// collector (another program's message, a forged or broken element) is told apart from them.
// Nothing read is trusted: every field is checked, nothing outside the line is looked at.

#include <cstdint>
#include <string>
#include <string_view>

namespace HVX::Logging::LogFiles {

enum class CollectorLineKind {
    NotAMessage, // no RFC 5424 head: a further line of the entry before, or a stray line
    Foreign,     // an RFC 5424 message, but no entry of ours (no or a malformed hvx@32473)
    Entry,       // one of the forwarder's entries
    Heartbeat,   // the forwarder's heartbeat (MSGID heartbeat)
    Gap,         // the forwarder's marker for entries lost on the station (MSGID gap)
};

struct CollectorMessage {
    std::string_view host;      // HOSTNAME: the station
    std::string_view appName;   // APP-NAME: the log's name on the station
    std::string_view msgId;     // MSGID: main, remote, utility, gap, heartbeat
    std::int64_t timeStamp = 0; // microseconds since the epoch
    std::uint32_t type = 0;
    std::uint64_t thread = 0;
    std::uint32_t indent = 0;
    std::uint64_t id = 0;      // the entry id's 16 hexadecimal digits as a number
    std::uint64_t lost = 0;    // Gap: entries lost
    std::size_t textStart = 0; // offset of MSG in the line (the line's size when there is none)
};

// Takes the line (without its line feed, or with it: parsing ends before it) apart.
CollectorLineKind ParseCollectorLine(std::string_view line, CollectorMessage& message);

// Whether line starts with an RFC 5424 head ("<PRI>1 " and a time stamp or "-"), i.e. begins a
// message of its own rather than continuing the one before. Cheap; no fields are taken apart.
bool StartsCollectorMessage(std::string_view line);

// A text as rsyslog stores it with its control characters escaped ("#012" for a line feed,
// "#011" for a tab: '#' and three octal digits): the text as it was. Only escapes of control
// characters are undone; any other '#' stays.
void AppendUnescaped(std::string& out, std::string_view text);

// Whether text holds a control character, which a collector that escapes them never writes.
bool HasControlCharacter(std::string_view text);

} // namespace HVX::Logging::LogFiles

#pragma once

// The RFC 5424 message that carries one log entry to the collector:
//   <PRI>1 TIMESTAMP HOSTNAME APP-NAME - MSGID [hvx@32473 type=".." thread="0x.." indent=".." id=".." seq=".."] MSG
// PRI from the entry's type (SeverityMap) and the facility; TIMESTAMP the
// entry's stamp in UTC with microseconds; APP-NAME the log's name; MSGID the source (main,
// remote, utility); MSG the text as stored (indentation is in the structured data). seq is the
// entry's place in the log's writes (0 to 4294967295, wrapping): entries of one microsecond
// keep the station's order by it.

#include <cstdint>
#include <string>
#include <string_view>

#include "Tools/hvx-log-forward/SeverityMap.h"

namespace HVX::Tools::LogForward {

inline constexpr std::string_view StructuredDataId = "hvx@32473";

struct EntryFields {
    std::int64_t timeStamp = 0; // microseconds since 1970 UTC
    std::uint32_t typeNumber = 0;
    std::uint64_t threadId = 0;
    std::uint16_t indentLevel = 0;
    std::string_view text;
    std::uint32_t slot = 0;     // its place in the ring, which it keeps until overwritten
    std::uint32_t sequence = 0; // the log's write count at it (not part of its identity)
};

// "2026-12-21T00:05:06.123456Z"; "-" for a stamp the calendar cannot show.
std::string FormatTimestamp(std::int64_t micros);

// A header field: printable US-ASCII without blanks, at most maxLength; "-" when empty.
std::string HeaderField(std::string_view text, std::size_t maxLength);

// An SD-PARAM value with '"', '\' and ']' escaped.
std::string EscapeParamValue(std::string_view value);

// The same entry always gets the same id (host, log, stamp, thread, text and slot), so a
// collector can drop an entry sent twice: 16 lowercase hexadecimal digits. The slot keeps
// apart entries one thread writes with the same text within one microsecond.
std::string EntryId(std::string_view host, std::string_view logName, const EntryFields& entry);

struct MessageHead {
    int facility = 16;
    std::string host;    // as HeaderField(…, 255) gives it
    std::string appName; // as HeaderField(…, 48) gives it
    std::string msgId;   // main, remote, utility
    SeverityMap severities;
};

// One entry as a message.
std::string FormatEntryMessage(const MessageHead& head, std::string_view logName, const EntryFields& entry);

// The marker for entries lost before they could be forwarded: severity warning, MSGID "gap",
// the log it belongs to (main, remote, utility) as SD-PARAM log. sequence makes its id stable
// across a resend of the same gap.
std::string FormatGapMessage(const MessageHead& head, std::string_view logName, std::string_view source,
                             std::int64_t nowMicros, std::uint64_t lost, bool cleared, bool exact,
                             std::uint32_t sequence);

// The forwarder's sign of life: severity info, MSGID "heartbeat",
//   [hvx@32473 sent="N" lost="N" backlog="N"]
// with its counts, over all logs, of entries sent, lost before they could be sent, and waiting.
std::string FormatHeartbeatMessage(const MessageHead& head, std::int64_t nowMicros, std::uint64_t sent,
                                   std::uint64_t lost, std::uint64_t backlog);

} // namespace HVX::Tools::LogForward

/*
 * Packs log entries as JSON objects into one syslog message of limited size. A caller asks Fits
 * first, calls Add until it refuses, sends Message and then calls Clear to start the next batch.
 * Each entry is formatted in full before its size is judged, so a refused one leaves the batch as
 * it was.
 */
#include "Tools/hvx-log-forward/BatchMessage.h"

#include <cstdint>
#include <cstdio>

namespace HVX::Tools::LogForward {

namespace {

// What the head and the structured data take at most, besides the station and log names.
constexpr std::size_t HeadReserve = 96;

} // namespace

void AppendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a control
        // character below 0x20.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(u));
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

// The head is kept by reference and must outlive the batch; the log name is copied.
BatchMessage::BatchMessage(const MessageHead& head, std::string_view logName) : m_Head(head), m_LogName(logName) {}

bool BatchMessage::Fits(const EntryFields& entry)
{
    return FormatTimestamp(entry.timeStamp) != "-" && entry.text.find('\0') == std::string_view::npos;
}

bool BatchMessage::Add(const EntryFields& entry)
{
    std::string& one = m_Scratch;
    one.clear();
    // The separating comma is part of the piece, so the size check below counts it.
    one += m_Count == 0 ? "{\"i\":\"" : ",{\"i\":\"";
    one += EntryId(m_Head.host, m_LogName, entry);
    one += "\",\"s\":\"";
    const std::string stamp = FormatTimestamp(entry.timeStamp);
    one += stamp;
    one += "\",\"t\":";
    one += std::to_string(static_cast<std::int32_t>(entry.typeNumber));
    one += ",\"h\":";
    one += std::to_string(static_cast<std::int64_t>(entry.threadId));
    one += ",\"n\":";
    one += std::to_string(entry.indentLevel);
    one += ",\"q\":";
    one += std::to_string(entry.sequence);
    one += ",\"x\":";
    AppendJsonString(one, entry.text);
    one += '}';
    const std::size_t head = HeadReserve + m_Head.host.size() + m_Head.appName.size();
    // The 2 is for the brackets around the array. With a host of 10 bytes and an app name of 12,
    // head is 118, which leaves 65416 bytes for entries and commas.
    if (m_Count > 0 && head + m_Entries.size() + one.size() + 2 > MaxBytes) return false;
    if (m_Count == 0) m_FirstStamp = stamp;
    m_Entries += one;
    ++m_Count;
    return true;
}

// The same sum as in Add, needed because Add takes the first entry unchecked.
bool BatchMessage::WithinLimit() const
{
    return HeadReserve + m_Head.host.size() + m_Head.appName.size() + m_Entries.size() + 2 <= MaxBytes;
}

std::string BatchMessage::Message() const
{
    std::string m;
    m.reserve(HeadReserve + m_Head.host.size() + m_Head.appName.size() + m_Entries.size() + 2);
    char pri[16];
    // The priority is facility times 8 plus severity 6, informational: facility 16 gives "<134>1
    // ". The entries' own types travel in the JSON.
    std::snprintf(pri, sizeof pri, "<%d>1 ", m_Head.facility * 8 + 6);
    m += pri;
    m += m_FirstStamp;
    m += ' ';
    m += m_Head.host;
    m += ' ';
    m += m_Head.appName;
    m += " - batch [";
    m += StructuredDataId;
    m += " log=\"";
    m += m_Head.msgId;
    m += "\" count=\"";
    m += std::to_string(m_Count);
    m += "\"] [";
    m += m_Entries;
    m += ']';
    return m;
}

void BatchMessage::Clear()
{
    m_Entries.clear();
    m_FirstStamp.clear();
    m_Count = 0;
}

} // namespace HVX::Tools::LogForward

// EntryCursor over a syslog collector's file.
#include <cstring>

#include "Logging/LogFiles/CollectorLine.h"
#include "Logging/LogFiles/EntryCursor.h"
#include "Logging/LogFiles/EntryLine.h"

namespace HVX::Logging::LogFiles {

namespace {

// The line at pos, its line feed excluded; end is where the next one starts.
std::string_view LineFrom(std::span<const unsigned char> bytes, std::size_t pos, std::size_t& end)
{
    const auto* base = reinterpret_cast<const char*>(bytes.data());
    // pos must not lie past the end, or the unsigned length would wrap; both callers test it
    // against the size first. end then lies beyond pos, so their loops move on. For "ab\ncd", pos
    // 0 gives "ab" with end 3, and pos 3 gives "cd" with end 5, the size, which stops them.
    const void* lf = std::memchr(base + pos, '\n', bytes.size() - pos);
    if (lf == nullptr) {
        end = bytes.size();
        return std::string_view(base + pos, end - pos);
    }
    const auto at = static_cast<std::size_t>(static_cast<const char*>(lf) - base);
    end = at + 1;
    return std::string_view(base + pos, at - pos);
}

} // namespace

// pos must be the start of a line; the result is the size of the input when no other message
// follows.
std::size_t EntryCursor::SkipFurtherLines(std::size_t pos) const
{
    std::size_t end = 0;
    while (pos < m_Bytes.size() && !StartsCollectorMessage(LineFrom(m_Bytes, pos, end))) pos = end;
    return pos;
}

bool EntryCursor::NextCollected(Entry& entry)
{
    CollectedState& state = *m_Collected;
    const auto* base = reinterpret_cast<const char*>(m_Bytes.data());
    while (m_Pos < m_Bytes.size()) {
        const std::size_t start = m_Pos;
        std::size_t end = 0;
        const std::string_view line = LineFrom(m_Bytes, start, end);
        CollectorMessage message;
        const CollectorLineKind kind = ParseCollectorLine(line, message);
        if (kind == CollectorLineKind::NotAMessage) {
            // A stray line is dropped alone, and the line after it is judged afresh.
            if (m_Report.strayLines++ == 0) m_Report.firstStrayOffset = start;
            m_Pos = end;
            continue;
        }
        // Done before the other kinds are told apart, so that the further lines of a skipped
        // message go with it instead of being counted as stray.
        m_Pos = SkipFurtherLines(end);
        if (kind == CollectorLineKind::Foreign) {
            if (m_Report.foreignMessages++ == 0) m_Report.firstForeignOffset = start;
            continue;
        }
        if (kind == CollectorLineKind::Heartbeat) continue;
        if (kind == CollectorLineKind::Gap) {
            ++m_Report.gaps;
            m_Report.lostOnStation += message.lost;
            continue;
        }
        // The text: the rest of the first line and the further lines, without the final line feed.
        std::size_t textEnd = m_Pos;
        // With start 100, textStart 60 and a message ending at 171, the line feed at 170 goes and
        // the text is [160, 170). A last message without a line feed keeps its final byte.
        if (textEnd > start + message.textStart && base[textEnd - 1] == '\n') --textEnd;
        std::string_view text;
        if (start + message.textStart < textEnd)
            text = std::string_view(base + start + message.textStart, textEnd - start - message.textStart);
        // Comes before the duplicate test, so the text of a repeated entry is looked at too.
        if (state.Escaped() && HasControlCharacter(text)) state.SawRawControl();
        if (!state.FirstSight(message.id)) {
            ++m_Report.duplicates;
            continue;
        }
        if (state.Escaped()) {
            m_Text.clear();
            AppendUnescaped(m_Text, text);
            text = m_Text;
        }
        m_Line.clear();
        const std::size_t textAt =
            AppendEntryLine(m_Line, message.timeStamp, message.type, message.thread, message.indent, text);
        entry.source = *m_Source;
        entry.station = state.Station(message.host);
        entry.timeStamp = message.timeStamp;
        entry.type = message.type;
        entry.thread = message.thread;
        entry.indent = static_cast<std::uint16_t>(message.indent);
        entry.lines = m_Line;
        // Taken only once m_Line is complete, since appending may move its storage. The 1 leaves
        // out the closing line feed: size 80 and textAt 70 give 9 characters.
        entry.text = std::string_view(m_Line).substr(textAt, m_Line.size() - 1 - textAt);
        entry.offset = start;
        ++m_Report.entries;
        return true;
    }
    return false;
}

} // namespace HVX::Logging::LogFiles

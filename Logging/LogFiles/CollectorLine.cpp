/*
 * Takes one line of a collector's file apart and tells which kind of line it is.
 * ParseCollectorLine carries a single position through the line, and small helpers check the piece
 * found there and step over it: head, time, four header fields, structured data, then the text. A
 * line without a head is NotAMessage; after the head, the first piece that does not fit makes the
 * line Foreign, and m may then be partly filled. The string views put into m point into the line,
 * so its bytes must outlive them.
 */
#include "Logging/LogFiles/CollectorLine.h"

#include <limits>

namespace HVX::Logging::LogFiles {

namespace {

constexpr std::string_view kOurElement = "hvx@32473";

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads exactly count digits; pos and value change only on success. pos may equal s.size() but not
// exceed it, since the unsigned subtraction would wrap and let the loop read past the end.
bool Fixed(std::string_view s, std::size_t& pos, std::size_t count, int& value)
{
    if (s.size() - pos < count) return false;
    int v = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!IsDigit(s[pos + i])) return false;
        v = v * 10 + (s[pos + i] - '0');
    }
    pos += count;
    value = v;
    return true;
}

bool Expect(std::string_view s, std::size_t& pos, char c)
{
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

// Days from 1970-01-01 in the Gregorian calendar. Years are counted from March, so a leap day
// comes last in its year and shifts no month after it. For 1970-01-01 y becomes 1969, era 4, yoe
// 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
std::int64_t DaysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // (153 * months + 2) / 5 gives the days before a month, with March as 0: April 155 / 5 = 31,
    // May 308 / 5 = 61.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return std::int64_t{era} * 146097 + doe - 719468;
}

// "<PRI>1 " at the start; pos is left after it.
bool Pri(std::string_view s, std::size_t& pos)
{
    pos = 0;
    if (!Expect(s, pos, '<')) return false;
    int value = 0;
    std::size_t digits = 0;
    while (pos < s.size() && IsDigit(s[pos]) && digits < 3) {
        value = value * 10 + (s[pos++] - '0');
        ++digits;
    }
    // 191 is facility 23 * 8 + severity 7, the highest priority there is. A fourth digit is left
    // unread and then fails as a missing '>'.
    return digits > 0 && value <= 191 && Expect(s, pos, '>') && Expect(s, pos, '1') && Expect(s, pos, ' ');
}

// FULL-DATE "T" FULL-TIME as RFC 3339 gives it: a fraction of up to 9 digits (microseconds kept)
// and "Z" or an offset.
bool Timestamp(std::string_view s, std::size_t& pos, std::int64_t& micros)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!Fixed(s, pos, 4, year) || !Expect(s, pos, '-') || !Fixed(s, pos, 2, month) || !Expect(s, pos, '-') ||
        !Fixed(s, pos, 2, day) || !Expect(s, pos, 'T') || !Fixed(s, pos, 2, hour) || !Expect(s, pos, ':') ||
        !Fixed(s, pos, 2, minute) || !Expect(s, pos, ':') || !Fixed(s, pos, 2, second))
        return false;
    // Second 60 is let through for leap seconds; the sum below turns 23:59:60 into 00:00:00 of the
    // next day.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return false;
    std::int64_t fraction = 0;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        std::size_t digits = 0;
        while (pos < s.size() && IsDigit(s[pos])) {
            // Digits after the sixth are counted but dropped, and the loop below fills up short
            // fractions: ".5" becomes 500000, ".1234567" becomes 123456.
            if (digits < 6) fraction = fraction * 10 + (s[pos] - '0');
            ++digits;
            ++pos;
        }
        if (digits == 0 || digits > 9) return false;
        for (std::size_t d = digits; d < 6; ++d) fraction *= 10;
    }
    int offset = 0;
    if (pos < s.size() && s[pos] == 'Z') {
        ++pos;
    } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        const int sign = s[pos] == '-' ? -1 : 1;
        ++pos;
        int oh = 0, om = 0;
        if (!Fixed(s, pos, 2, oh) || !Expect(s, pos, ':') || !Fixed(s, pos, 2, om) || oh > 23 || om > 59) return false;
        offset = sign * (oh * 3600 + om * 60);
    } else {
        return false;
    }
    // The offset is how far local time runs ahead of UTC, so it is taken off: 12:00:00+02:00 has
    // offset 7200 and counts as 10:00:00 UTC.
    const std::int64_t seconds = DaysFromCivil(year, month, day) * 86400 + std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second - offset;
    micros = seconds * 1000000 + fraction;
    return true;
}

// A header field: 1 to maxLength printable US-ASCII characters, then a blank.
bool Field(std::string_view s, std::size_t& pos, std::size_t maxLength, std::string_view& field)
{
    const std::size_t start = pos;
    while (pos < s.size() && s[pos] > ' ' && s[pos] < 127) ++pos;
    if (pos == start || pos - start > maxLength || !Expect(s, pos, ' ')) return false;
    field = s.substr(start, pos - 1 - start);
    return true;
}

bool Unsigned(std::string_view value, std::uint64_t max, std::uint64_t& out)
{
    if (value.empty() || value.size() > 20) return false;
    std::uint64_t v = 0;
    for (const char c : value) {
        if (!IsDigit(c)) return false;
        const auto d = static_cast<std::uint64_t>(c - '0');
        // Checked before multiplying, so v never overflows: with max 65535 and v 6553 a 5 passes,
        // while a 6 gives 65529 / 10 = 6552 and is refused. max must be at least 9, or max - d
        // could wrap.
        if (v > (max - d) / 10) return false;
        v = v * 10 + d;
    }
    out = v;
    return true;
}

bool Hex(std::string_view value, std::size_t minDigits, std::uint64_t& out)
{
    if (value.size() < minDigits || value.size() > 16) return false;
    std::uint64_t v = 0;
    for (const char c : value) {
        const int h = HexValue(c);
        if (h < 0) return false;
        v = v << 4 | static_cast<std::uint64_t>(h);
    }
    out = v;
    return true;
}

// Which parameters an element has given. TakeParam refuses a second one of the same name, and
// ParseCollectorLine demands the ones a kind of message needs.
struct OurParams {
    bool type = false, thread = false, indent = false, id = false, lost = false;
};

// One SD-PARAM value of our element, its escapes (\" \\ \]) undone into value.
bool TakeParam(std::string_view name, std::string_view value, CollectorMessage& m, OurParams& seen)
{
    std::uint64_t v = 0;
    if (name == "type") {
        if (seen.type || !Unsigned(value, std::numeric_limits<std::uint32_t>::max(), v)) return false;
        m.type = static_cast<std::uint32_t>(v);
        seen.type = true;
    } else if (name == "thread") {
        if (seen.thread || value.size() < 3 || value.substr(0, 2) != "0x" || !Hex(value.substr(2), 1, v)) return false;
        m.thread = v;
        seen.thread = true;
    } else if (name == "indent") {
        if (seen.indent || !Unsigned(value, std::numeric_limits<std::uint16_t>::max(), v)) return false;
        m.indent = static_cast<std::uint32_t>(v);
        seen.indent = true;
    } else if (name == "id") {
        if (seen.id || value.size() != 16 || !Hex(value, 16, v)) return false;
        m.id = v;
        seen.id = true;
    } else if (name == "lost") {
        if (seen.lost || !Unsigned(value, std::numeric_limits<std::uint64_t>::max(), v)) return false;
        m.lost = v;
        seen.lost = true;
    }
    return true; // other parameters (a heartbeat's counts, a gap's reason) are no entry's
}

// The structured data at pos: "-" or elements. ours tells whether our element was among them
// and well formed; false when the structured data itself is malformed.
bool StructuredData(std::string_view s, std::size_t& pos, CollectorMessage& m, bool& ours, OurParams& seen)
{
    ours = false;
    if (Expect(s, pos, '-')) return true;
    bool any = false;
    while (pos < s.size() && s[pos] == '[') {
        any = true;
        ++pos;
        const std::size_t idStart = pos;
        while (pos < s.size() && s[pos] > ' ' && s[pos] < 127 && s[pos] != '=' && s[pos] != ']' && s[pos] != '"') ++pos;
        const std::string_view id = s.substr(idStart, pos - idStart);
        if (id.empty()) return false;
        // After a well-formed element of ours, another with the same id is only stepped over.
        // After a malformed one ours is still false, so the next gets a try with fresh params; m
        // may keep numbers of the first, and seen tells which ones count.
        const bool isOurs = id == kOurElement && !ours;
        bool good = isOurs;
        OurParams params;
        std::string value;
        while (pos < s.size() && s[pos] == ' ') {
            ++pos;
            const std::size_t nameStart = pos;
            while (pos < s.size() && s[pos] > ' ' && s[pos] < 127 && s[pos] != '=' && s[pos] != ']' && s[pos] != '"')
                ++pos;
            const std::string_view name = s.substr(nameStart, pos - nameStart);
            if (name.empty() || !Expect(s, pos, '=') || !Expect(s, pos, '"')) return false;
            value.clear();
            for (;;) {
                if (pos >= s.size()) return false;
                const char c = s[pos++];
                if (c == '"') break;
                if (c == '\\' && pos < s.size() && (s[pos] == '"' || s[pos] == '\\' || s[pos] == ']')) {
                    value += s[pos++];
                    continue;
                }
                value += c;
            }
            // A bad parameter spoils only our element; the scan goes on, because the rest of the
            // structured data must still be checked.
            if (isOurs && !TakeParam(name, value, m, params)) good = false;
        }
        if (!Expect(s, pos, ']')) return false;
        if (isOurs) {
            ours = good;
            seen = params;
        }
    }
    return any;
}

} // namespace

CollectorLineKind ParseCollectorLine(std::string_view line, CollectorMessage& m)
{
    m = CollectorMessage{};
    if (!StartsCollectorMessage(line)) return CollectorLineKind::NotAMessage;
    std::size_t pos = 0;
    // Cannot fail here, as StartsCollectorMessage has just accepted the same head; it only sets
    // pos behind it.
    Pri(line, pos);
    // Ours always carry their time.
    if (!Timestamp(line, pos, m.timeStamp) || !Expect(line, pos, ' ')) return CollectorLineKind::Foreign;
    std::string_view procId;
    if (!Field(line, pos, 255, m.host) || !Field(line, pos, 48, m.appName) || !Field(line, pos, 128, procId) ||
        !Field(line, pos, 32, m.msgId))
        return CollectorLineKind::Foreign;
    bool ours = false;
    OurParams seen;
    if (!StructuredData(line, pos, m, ours, seen) || !ours) return CollectorLineKind::Foreign;
    // If a line feed follows the structured data at once, textStart is the offset of that line
    // feed.
    if (pos < line.size() && line[pos] != ' ' && line[pos] != '\n') return CollectorLineKind::Foreign;
    if (pos < line.size() && line[pos] == ' ') ++pos;
    m.textStart = pos;
    if (m.msgId == "heartbeat") return CollectorLineKind::Heartbeat;
    if (m.msgId == "gap") return seen.lost ? CollectorLineKind::Gap : CollectorLineKind::Foreign;
    if (!seen.type || !seen.thread || !seen.indent || !seen.id) return CollectorLineKind::Foreign;
    return CollectorLineKind::Entry;
}

bool StartsCollectorMessage(std::string_view line)
{
    std::size_t pos = 0;
    if (!Pri(line, pos)) return false;
    if (pos < line.size() && line[pos] == '-') return pos + 1 < line.size() && line[pos + 1] == ' ';
    int year = 0;
    // The year and a dash are enough: a message whose time is broken further on still begins here,
    // and ParseCollectorLine calls it Foreign instead of NotAMessage.
    return Fixed(line, pos, 4, year) && Expect(line, pos, '-');
}

void AppendUnescaped(std::string& out, std::string_view text)
{
    std::size_t from = 0;
    for (std::size_t hash = text.find('#'); hash != std::string_view::npos; hash = text.find('#', hash + 1)) {
        if (text.size() - hash < 4) break;
        const char a = text[hash + 1], b = text[hash + 2], c = text[hash + 3];
        // The first digit may only be 0 or 1, so value is at most 127. After a mismatch the search
        // resumes right behind this '#', which lets "##012" become '#' and a line feed.
        if (a < '0' || a > '1' || b < '0' || b > '7' || c < '0' || c > '7') continue;
        const int value = (a - '0') * 64 + (b - '0') * 8 + (c - '0');
        if (value >= 0x20 && value != 0x7f) continue; // "#041" and the like stay as they are
        out.append(text.substr(from, hash - from));
        out += static_cast<char>(value);
        from = hash + 4;
        hash += 3;
    }
    out.append(text.substr(from));
}

bool HasControlCharacter(std::string_view text)
{
    // Without the cast the bytes of UTF-8 letters would be negative where char is signed, and
    // count as control characters. A line feed counts too, even one that ends the text.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20) return true;
    return false;
}

} // namespace HVX::Logging::LogFiles

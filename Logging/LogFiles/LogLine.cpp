#include "Logging/LogFiles/LogLine.h"

#include <limits>

namespace HVX::Logging::LogFiles {

namespace {

bool Digits(std::string_view s, std::size_t& pos, std::size_t count, int& value)
{
    if (s.size() - pos < count) return false;
    int v = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned d = static_cast<unsigned char>(s[pos + i]) - '0';
        if (d > 9) return false;
        v = v * 10 + static_cast<int>(d);
    }
    pos += count;
    value = v;
    return true;
}

bool Char(std::string_view s, std::size_t& pos, char c)
{
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

} // namespace

bool ParseLineHead(std::string_view s, LineHead& head)
{
    std::size_t pos = 0;
    // Year: 1 to 9 digits, no padding.
    int year = 0;
    while (pos < s.size() && pos < 9 && s[pos] >= '0' && s[pos] <= '9') year = year * 10 + (s[pos++] - '0');
    if (pos == 0) return false;
    head.year = year;
    if (!Char(s, pos, '/') || !Digits(s, pos, 2, head.month) || !Char(s, pos, '/') ||
        !Digits(s, pos, 2, head.day) || !Char(s, pos, ' ') || !Digits(s, pos, 2, head.hour) ||
        !Char(s, pos, ':') || !Digits(s, pos, 2, head.minute) || !Char(s, pos, ':') ||
        !Digits(s, pos, 2, head.second) || !Char(s, pos, '.') || !Digits(s, pos, 3, head.millisecond) ||
        !Char(s, pos, ' '))
        return false;
    if (head.month < 1 || head.month > 12 || head.day < 1 || head.day > 31 || head.hour > 23 ||
        head.minute > 59 || head.second > 60)
        return false;

    std::uint64_t type = 0;
    const std::size_t typeStart = pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
        type = type * 10 + static_cast<unsigned>(s[pos++] - '0');
        if (type > std::numeric_limits<std::uint32_t>::max()) return false;
    }
    if (pos - typeStart < 10 || !Char(s, pos, ' ')) return false;
    head.type = static_cast<std::uint32_t>(type);

    if (!Char(s, pos, '0') || !Char(s, pos, 'x')) return false;
    std::uint64_t thread = 0;
    const std::size_t threadStart = pos;
    while (pos < s.size()) {
        const char c = s[pos];
        unsigned d;
        if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
        else break;
        // More than 16 digits only as leading zeros.
        if (pos - threadStart >= 16 && (thread >> 60) != 0) return false;
        thread = (thread << 4) | d;
        ++pos;
    }
    if (pos - threadStart < 16 || !Char(s, pos, ' ')) return false;
    head.thread = thread;

    unsigned indent = 0;
    while (indent < std::numeric_limits<std::uint16_t>::max() && s.size() - pos >= 2 && s[pos] == ' ' &&
           s[pos + 1] == ' ') {
        pos += 2;
        ++indent;
    }
    head.indent = static_cast<std::uint16_t>(indent);
    head.textStart = pos;
    return true;
}

std::int64_t LocalTimeConverter::Micros(const LineHead& head)
{
    if (head.year != m_Year || head.month != m_Month || head.day != m_Day || head.hour != m_Hour) {
        std::tm tm{};
        tm.tm_year = head.year - 1900;
        tm.tm_mon = head.month - 1;
        tm.tm_mday = head.day;
        tm.tm_hour = head.hour;
        tm.tm_isdst = -1;
        m_HourStart = static_cast<std::int64_t>(std::mktime(&tm));
        m_Year = head.year;
        m_Month = head.month;
        m_Day = head.day;
        m_Hour = head.hour;
    }
    const std::int64_t seconds = m_HourStart + head.minute * 60 + head.second;
    return seconds * 1000000 + head.millisecond * 1000;
}

} // namespace HVX::Logging::LogFiles

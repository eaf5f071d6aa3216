#pragma once

// The head of a formatted line: "YYYY/MM/DD HH:MM:SS.mmm TTTTTTTTTT 0xHHHHHHHHHHHHHHHH " followed
// by two blanks per indent level and the text. The year has no padding, the type number at least
// 10 digits, the thread id at least 16 lowercase hexadecimal digits.

#include <cstdint>
#include <ctime>
#include <string_view>

namespace HVX::Logging::LogFiles {

struct LineHead {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    std::uint32_t type = 0;
    std::uint64_t thread = 0;
    std::uint16_t indent = 0;
    std::size_t textStart = 0; // offset of the text (after the indentation) in the line
};

// Parses the head of line (which need not end at a line feed: parsing stops at the text).
// False when line does not start with a well-formed head.
bool ParseLineHead(std::string_view line, LineHead& head);

// Local time to microseconds since the epoch, remembering the last hour converted so that a
// file's worth of lines costs few calendar conversions. One per reader; not thread-safe.
class LocalTimeConverter {
public:
    std::int64_t Micros(const LineHead& head);

private:
    int m_Year = -1, m_Month = -1, m_Day = -1, m_Hour = -1;
    std::int64_t m_HourStart = 0; // seconds
};

} // namespace HVX::Logging::LogFiles

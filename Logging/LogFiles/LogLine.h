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
[[nodiscard]] bool ParseLineHead(std::string_view line, LineHead& head);

// Like ParseLineHead, but of the fields only the date and time are filled in (faster).
[[nodiscard]] bool ParseLineTime(std::string_view line, LineHead& head);

// Whether line starts with a well-formed head, without taking the fields apart (faster).
bool IsLineHead(std::string_view line);

// Local time to microseconds since the epoch, remembering the last hour converted so that a
// file's worth of lines costs few calendar conversions. One per reader; not thread-safe.
//
// A local time that names two instants (the hour repeated when the clocks go back) gives the
// earlier one, and LaterBy() then tells how many seconds later the other one lies; a line alone
// cannot tell them apart (RepeatedHourResolver decides by the lines' order). A local time that
// names none (skipped when the clocks go forward) is read with the offset in force before.
class LocalTimeConverter {
public:
    LocalTimeConverter();
    std::int64_t Micros(const LineHead& head);
    // Of the last Micros: 0 when its local time named one instant.
    std::int32_t LaterBy() const { return m_LaterBy; }

private:
    // The instant of a local second (local time as if it were UTC) near a change of offset.
    std::int64_t NearChange(std::int64_t localSecond);

    int m_Year = -1, m_Month = -1, m_Day = -1, m_Hour = -1;
    std::int64_t m_HourStart = 0; // seconds
    std::int32_t m_HourLaterBy = 0;
    bool m_HourNearChange = false; // the hour is not one offset throughout: every second is looked up
    long m_Offsets[2] = {0, 0};    // near a change: the offsets a day before and after
    std::int32_t m_LaterBy = 0;
};

} // namespace HVX::Logging::LogFiles

#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace HVX::StringFormat {

// Time points of the log store: the system clock at microsecond resolution.
using TimePoint = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

// All stamps are in the local time of the calling process (its TZ), not of the writer.
// Thread-safe: each thread keeps its own small cache of the last converted second.
std::string GetFormattedDateStamp(TimePoint time);   // 2020/05/07 (year unpadded)
std::string GetFormattedTimeStamp(TimePoint time);   // 09:04:31
std::string GetFormattedTimeStampMS(TimePoint time); // 09:04:31.007
std::string GetNumericDateStamp(TimePoint time);     // 20200507
std::string GetNumericTimeStamp(TimePoint time);     // 090431

// Longest text WriteFormattedDateTimeMS can produce (a signed year of up to 11 characters).
inline constexpr std::size_t MaxDateTimeMSLength = 32;

// Writes "<date> <time>.<ms>" (e.g. "2020/05/07 09:04:31.007") to out, which must hold
// MaxDateTimeMSLength bytes, and returns the number of bytes written (no NUL).
// The allocation-free form used when a log is read out line by line.
std::size_t WriteFormattedDateTimeMS(char* out, TimePoint time);

} // namespace HVX::StringFormat

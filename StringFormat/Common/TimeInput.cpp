#include "StringFormat/Common/TimeInput.h"

#include <algorithm>
#include <ctime>

#include "StringFormat/Common/MicroTime.h"

namespace HVX::StringFormat {

namespace {

bool Digits(std::string_view s, std::size_t& pos, std::size_t count, int& value)
{
    if (s.size() - pos < count) return false;
    int v = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    pos += count;
    return true;
}

bool At(std::string_view s, std::size_t pos, char c)
{
    return pos < s.size() && s[pos] == c;
}

// HH:MM[:SS[.fff]] at pos; the microseconds past the minute's start and the precision.
bool TimeOfDay(std::string_view s, std::size_t& pos, int& hour, int& minute, int& second, std::int64_t& fraction,
               std::int64_t& precision)
{
    if (!Digits(s, pos, 2, hour) || !At(s, pos, ':')) return false;
    ++pos;
    if (!Digits(s, pos, 2, minute)) return false;
    second = 0;
    fraction = 0;
    precision = 60LL * 1000000;
    if (!At(s, pos, ':')) return hour <= 23 && minute <= 59;
    ++pos;
    if (!Digits(s, pos, 2, second)) return false;
    precision = 1000000;
    if (At(s, pos, '.') || At(s, pos, ',')) {
        ++pos;
        std::int64_t scale = 100000;
        const std::size_t start = pos;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            if (pos - start < 6) {
                fraction += (s[pos] - '0') * scale;
                precision = scale;
                scale /= 10;
            }
            ++pos;
        }
        if (pos == start) return false;
    }
    return hour <= 23 && minute <= 59 && second <= 60;
}

// A local broken-down time as seconds since 1970: the earlier instant it names, and how many
// seconds later the other one lies when the clocks went back over it (0 otherwise). Empty when
// the calendar has no such day.
struct LocalInstant {
    std::int64_t seconds = 0;
    std::int64_t laterBy = 0;
};

std::optional<LocalInstant> LocalSeconds(int year, int month, int day, int hour, int minute, int second)
{
    const auto convert = [&](int isdst, std::tm& tm) {
        tm = std::tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_sec = second;
        tm.tm_isdst = isdst;
        return static_cast<std::int64_t>(std::mktime(&tm));
    };
    std::tm tm{};
    const std::int64_t t = convert(-1, tm);
    // mktime moves a 31 April to 1 May: such a date is refused, not moved.
    if (tm.tm_mday != day || tm.tm_mon != month - 1) return std::nullopt;
    LocalInstant instant{t, 0};
    // The same wall time with the other daylight-saving flag: a second instant only in the hour
    // the clocks go back over, where both read back as that wall time.
    std::tm other{};
    const std::int64_t u = convert(tm.tm_isdst > 0 ? 0 : 1, other);
    std::tm back{};
    const auto ut = static_cast<std::time_t>(u);
    if (u != t && ::localtime_r(&ut, &back) != nullptr && back.tm_hour == hour && back.tm_min == minute &&
        back.tm_mday == day && back.tm_sec == tm.tm_sec) {
        instant.seconds = std::min(t, u);
        instant.laterBy = t > u ? t - u : u - t;
    }
    return instant;
}

} // namespace

std::optional<TimeInput> ParseTimeInput(std::string_view s, std::int64_t referenceDay)
{
    std::size_t pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::int64_t fraction = 0;
    std::int64_t precision = 86400LL * 1000000; // the whole day
    TimeInput input;
    char dateSep = 0;
    if (s.size() >= 5 && s[2] == ':') {
        // A time of day alone.
        if (!TimeOfDay(s, pos, hour, minute, second, fraction, precision) || pos != s.size()) return std::nullopt;
        const auto [seconds, micros] = SplitMicros(referenceDay);
        (void)micros;
        const auto t = static_cast<std::time_t>(seconds);
        std::tm tm{};
        if (::localtime_r(&t, &tm) == nullptr) return std::nullopt;
        year = tm.tm_year + 1900;
        month = tm.tm_mon + 1;
        day = tm.tm_mday;
    } else {
        if (!Digits(s, pos, 4, year)) return std::nullopt;
        dateSep = At(s, pos, '/') ? '/' : '-';
        if (!At(s, pos, dateSep)) return std::nullopt;
        ++pos;
        if (!Digits(s, pos, 2, month) || !At(s, pos, dateSep)) return std::nullopt;
        ++pos;
        if (!Digits(s, pos, 2, day)) return std::nullopt;
        if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
        input.dayGiven = true;
        if (pos < s.size() && (s[pos] == 'T' || s[pos] == ' ')) {
            ++pos;
            if (!TimeOfDay(s, pos, hour, minute, second, fraction, precision)) return std::nullopt;
        }
    }
    std::int64_t seconds = 0;
    std::int64_t laterBy = 0;
    if (pos == s.size()) {
        const auto local = LocalSeconds(year, month, day, hour, minute, second);
        if (!local) return std::nullopt;
        seconds = local->seconds;
        laterBy = local->laterBy;
        if (precision == 86400LL * 1000000) {
            // A whole local day, which is 23 or 25 hours long when the clocks change in it.
            std::tm next{};
            next.tm_year = year - 1900;
            next.tm_mon = month - 1;
            next.tm_mday = day + 1;
            next.tm_isdst = -1;
            precision = (static_cast<std::int64_t>(std::mktime(&next)) - seconds) * 1000000;
            laterBy = 0;
        }
    } else {
        if (dateSep != '-') return std::nullopt; // offsets belong to the ISO form
        int offset = 0;
        if (s[pos] == 'Z' && pos + 1 == s.size()) {
            offset = 0;
        } else if (s[pos] == '+' || s[pos] == '-') {
            const int sign = s[pos] == '-' ? -1 : 1;
            ++pos;
            int oh = 0, om = 0;
            if (!Digits(s, pos, 2, oh)) return std::nullopt;
            if (At(s, pos, ':')) ++pos;
            if (pos != s.size() && !Digits(s, pos, 2, om)) return std::nullopt;
            if (pos != s.size() || oh > 23 || om > 59) return std::nullopt;
            offset = sign * (oh * 3600 + om * 60);
        } else {
            return std::nullopt;
        }
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_sec = second;
        seconds = static_cast<std::int64_t>(::timegm(&tm)) - offset;
        if (tm.tm_mday != day) return std::nullopt;
    }
    input.begin = seconds * 1000000 + fraction;
    input.end = input.begin + laterBy * 1000000 + precision - 1;
    return input;
}

} // namespace HVX::StringFormat

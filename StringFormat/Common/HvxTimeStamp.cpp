#include "StringFormat/Common/HvxTimeStamp.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace HVX::StringFormat {
namespace {

struct LocalTime {
    long long year = 0;
    int month = 0; // 1..12
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// What tzset() leaves behind for the zone in force. The C library's local-time conversion
// changes its answers only when tzset() runs, and tzset() rewrites these; reading them is far
// cheaper than looking TZ up in the environment for every line.
struct Zone {
    const char* standardName = nullptr;
    const char* daylightName = nullptr;
    long offset = 0;
    int hasDaylight = 0;

    static Zone Current() { return Zone{::tzname[0], ::tzname[1], ::timezone, ::daylight}; }
    bool operator==(const Zone&) const = default;
};

// Converting a second to local time takes a global lock inside the C library and costs far
// more than the rest of a formatted line; entries come in runs within one second, so each
// thread remembers its last conversion, together with the zone it was made in.
struct SecondCache {
    bool valid = false;
    std::int64_t second = 0;
    Zone zone;
    LocalTime local;
    // "<date> " of local, rewritten only when the day changes; the time of day is written
    // from local for every line, so no line reads back text that was just stored (which
    // would stall the copy).
    char date[MaxDateTimeMSLength] = {};
    std::size_t dateLength = 0;
};

constinit thread_local SecondCache t_Cache;

// A zone's offset from UTC changes a few times a year at most. A log with one entry per second
// would otherwise convert every line through the C library: each thread keeps the offset of
// the UTC hour it last converted in, once the conversions at both ends of that hour agree on
// it, and works the local time out by calendar arithmetic inside that hour.
struct HourOffset {
    bool valid = false;
    std::int64_t first = 0; // first and last second of the hour
    std::int64_t last = 0;
    long offset = 0; // seconds east of UTC
    LocalTime start; // the local time at first
    Zone zone;
};

constinit thread_local HourOffset t_Hour;

// Seconds far enough from 1970 that the arithmetic below cannot overflow.
constexpr std::int64_t ArithmeticRange = std::int64_t{1} << 40;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Proleptic Gregorian date and time of day of a count of seconds since 1970 (no leap seconds).
LocalTime Civil(std::int64_t seconds)
{
    const std::int64_t days = FloorDiv(seconds, 86400);
    const std::int64_t ofDay = seconds - days * 86400;
    // Days to year, month and day (H. Hinnant's civil_from_days).
    const std::int64_t z = days + 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    LocalTime t;
    t.year = static_cast<long long>(yoe) + static_cast<long long>(era) * 400 + (month <= 2);
    t.month = static_cast<int>(month);
    t.day = static_cast<int>(day);
    t.hour = static_cast<int>(ofDay / 3600);
    t.minute = static_cast<int>(ofDay / 60 % 60);
    t.second = static_cast<int>(ofDay % 60);
    return t;
}

bool operator==(const LocalTime& a, const LocalTime& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second;
}

bool LocalTimeOf(std::int64_t second, LocalTime& local, long& offset)
{
    const std::time_t seconds = static_cast<std::time_t>(second);
    std::tm tm{};
    if (::localtime_r(&seconds, &tm) == nullptr) return false;
    local.year = static_cast<long long>(tm.tm_year) + 1900;
    local.month = tm.tm_mon + 1;
    local.day = tm.tm_mday;
    local.hour = tm.tm_hour;
    local.minute = tm.tm_min;
    local.second = tm.tm_sec;
    offset = tm.tm_gmtoff;
    return true;
}

// The local time of second, from the hour's offset where that is known to hold, else from
// the C library (and then the hour's offset is learnt for the next seconds).
LocalTime ConvertSecond(std::int64_t second)
{
    HourOffset& hour = t_Hour;
    if (hour.valid && second >= hour.first && second <= hour.last && hour.zone == Zone::Current()) {
        const std::int64_t ofDay =
            hour.start.hour * 3600 + hour.start.minute * 60 + hour.start.second + (second - hour.first);
        if (ofDay >= 86400) return Civil(second + hour.offset); // local midnight inside this hour
        LocalTime local = hour.start;
        local.hour = static_cast<int>(ofDay / 3600);
        local.minute = static_cast<int>(ofDay / 60 % 60);
        local.second = static_cast<int>(ofDay % 60);
        return local;
    }

    LocalTime local;
    long offset = 0;
    if (!LocalTimeOf(second, local, offset)) return LocalTime{};
    hour.valid = false;
    if (second > -ArithmeticRange && second < ArithmeticRange) {
        const std::int64_t first = FloorDiv(second, 3600) * 3600;
        LocalTime a, b;
        long offsetA = 0, offsetB = 0;
        // Both ends must agree with the arithmetic too: a zone that counts leap seconds does not.
        if (LocalTimeOf(first, a, offsetA) && LocalTimeOf(first + 3599, b, offsetB) && offsetA == offset &&
            offsetB == offset && Civil(first + offset) == a && Civil(first + 3599 + offset) == b &&
            Civil(second + offset) == local) {
            hour.first = first;
            hour.last = first + 3599;
            hour.offset = offset;
            hour.start = a;
            hour.zone = Zone::Current(); // read after the conversions, which may have run tzset()
            hour.valid = true;
        }
    }
    return local;
}

// Division by a multiplication: the compiler emits a real divide on this path (it counts it
// as rare), which costs more than the rest of the line. Exact over the ranges asserted below.
constexpr std::uint32_t HoursOf(std::uint32_t secondOfDay) { return (secondOfDay * 37283u) >> 27; }
constexpr std::uint32_t MinutesOf(std::uint32_t secondOfHour) { return (secondOfHour * 34953u) >> 21; }

constexpr bool DivisionsExact()
{
    for (std::uint32_t s = 0; s < 86400; ++s)
        if (HoursOf(s) != s / 3600 || (s < 3600 && MinutesOf(s) != s / 60)) return false;
    return true;
}
static_assert(DivisionsExact());

// "00" to "99", so two digits cost one copy instead of two divisions.
struct TwoDigits {
    char pairs[100][2];
    constexpr TwoDigits() : pairs()
    {
        for (int i = 0; i < 100; ++i) {
            pairs[i][0] = static_cast<char>('0' + i / 10);
            pairs[i][1] = static_cast<char>('0' + i % 10);
        }
    }
};
constexpr TwoDigits Digits;

// value must be 0..99.
char* Write2(char* out, int value)
{
    std::memcpy(out, Digits.pairs[value], 2);
    return out + 2;
}

char* WriteYear(char* out, long long year)
{
    char digits[24];
    int n = 0;
    const bool negative = year < 0;
    unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(year) : static_cast<unsigned long long>(year);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (negative) *out++ = '-';
    while (n > 0) *out++ = digits[--n];
    return out;
}

// Values outside 0..99 (only from a failed conversion guard) are printed as printf would.
char* Write2Checked(char* out, int value)
{
    if (value >= 0 && value <= 99) return Write2(out, value);
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%02d", value);
    std::memcpy(out, text, static_cast<std::size_t>(n));
    return out + n;
}

// The conversion of a second the cache cannot give cheaply; out of line, so the common
// paths above stay small.
[[gnu::noinline]] const SecondCache& ConvertAnew(SecondCache& cache, std::int64_t second)
{
    const LocalTime local = ConvertSecond(second);
    if (!cache.valid || local.year != cache.local.year || local.month != cache.local.month ||
        local.day != cache.local.day) {
        char* p = WriteYear(cache.date, local.year);
        *p++ = '/';
        p = Write2Checked(p, local.month);
        *p++ = '/';
        p = Write2Checked(p, local.day);
        *p++ = ' ';
        cache.dateLength = static_cast<std::size_t>(p - cache.date);
    }
    cache.local = local;
    cache.second = second;
    cache.zone = Zone::Current(); // read after the conversion, which may have run tzset()
    cache.valid = true;
    return cache;
}

inline const SecondCache& Convert(TimePoint time)
{
    const std::int64_t micros = time.time_since_epoch().count();
    const std::int64_t second = micros / 1000000;
    SecondCache& cache = t_Cache;
    if (cache.valid && cache.zone == Zone::Current()) {
        if (cache.second == second) return cache;
        // The next second of a log written one entry per second or slower: within the hour
        // whose offset is known and on the cached day, only the time of day changes.
        const HourOffset& hour = t_Hour;
        // Later in the same minute (both seconds inside the hour): only the seconds move.
        if (hour.valid && second > cache.second && cache.second >= hour.first && second <= hour.last &&
            hour.zone == cache.zone && second - cache.second < 60 - cache.local.second) {
            cache.local.second += static_cast<int>(second - cache.second);
            cache.second = second;
            return cache;
        }
        if (hour.valid && second >= hour.first && second <= hour.last && hour.zone == cache.zone &&
            hour.start.day == cache.local.day && hour.start.month == cache.local.month &&
            hour.start.year == cache.local.year) {
            const std::int64_t ofDay =
                hour.start.hour * 3600 + hour.start.minute * 60 + hour.start.second + (second - hour.first);
            if (ofDay < 86400) {
                const auto d = static_cast<std::uint32_t>(ofDay);
                const std::uint32_t hours = HoursOf(d);
                const std::uint32_t rest = d - hours * 3600u;
                const std::uint32_t minutes = MinutesOf(rest);
                const auto h = static_cast<int>(hours);
                const auto m = static_cast<int>(minutes);
                const auto sec = static_cast<int>(rest - minutes * 60u);
                cache.local.hour = h;
                cache.local.minute = m;
                cache.local.second = sec;
                cache.second = second;
                return cache;
            }
        }
    }
    return ConvertAnew(cache, second);
}

// Milliseconds as printf("%03d") prints them; negative only for time stamps before 1970.
char* WriteMillis(char* out, TimePoint time)
{
    const auto ms = static_cast<int>(time.time_since_epoch().count() / 1000 % 1000);
    if (ms >= 0) {
        out[0] = static_cast<char>('0' + ms / 100);
        out[1] = static_cast<char>('0' + ms / 10 % 10);
        out[2] = static_cast<char>('0' + ms % 10);
        return out + 3;
    }
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%03d", ms);
    std::memcpy(out, text, static_cast<std::size_t>(n));
    return out + n;
}

} // namespace

std::size_t WriteFormattedDateTimeMS(char* out, TimePoint time)
{
    const SecondCache& cache = Convert(time);
    // The whole buffer, which out can hold: a copy of fixed size is a few moves, not a call.
    std::memcpy(out, cache.date, sizeof cache.date);
    char* p = out + cache.dateLength;
    const LocalTime& t = cache.local;
    const auto ms = static_cast<int>(time.time_since_epoch().count() / 1000 % 1000);
    if (t.hour >= 0 && t.hour <= 99 && t.minute >= 0 && t.minute <= 99 && t.second >= 0 && t.second <= 99 &&
        ms >= 0) [[likely]] {
        // "HH:MM:SS.mmm" gathered in registers and stored at once: this runs for every line.
        char text[12];
        std::memcpy(text, Digits.pairs[t.hour], 2);
        text[2] = ':';
        std::memcpy(text + 3, Digits.pairs[t.minute], 2);
        text[5] = ':';
        std::memcpy(text + 6, Digits.pairs[t.second], 2);
        text[8] = '.';
        const int tens = ms / 10;
        text[9] = static_cast<char>('0' + tens / 10);
        text[10] = static_cast<char>('0' + tens % 10);
        text[11] = static_cast<char>('0' + (ms - tens * 10));
        std::memcpy(p, text, sizeof text);
        return static_cast<std::size_t>(p + sizeof text - out);
    }
    p = Write2Checked(p, t.hour);
    *p++ = ':';
    p = Write2Checked(p, t.minute);
    *p++ = ':';
    p = Write2Checked(p, t.second);
    *p++ = '.';
    p = WriteMillis(p, time);
    return static_cast<std::size_t>(p - out);
}

namespace {

// Date as year, month and day; the separator (0 for none) goes between the fields.
std::string DateText(TimePoint time, char separator)
{
    const LocalTime& t = Convert(time).local;
    char text[MaxDateTimeMSLength];
    char* p = WriteYear(text, t.year);
    if (separator) *p++ = separator;
    p = Write2Checked(p, t.month);
    if (separator) *p++ = separator;
    p = Write2Checked(p, t.day);
    return std::string(text, p);
}

// Time of day as hour, minute and second, separated the same way.
std::string TimeText(TimePoint time, char separator)
{
    const LocalTime& t = Convert(time).local;
    char text[MaxDateTimeMSLength];
    char* p = Write2Checked(text, t.hour);
    if (separator) *p++ = separator;
    p = Write2Checked(p, t.minute);
    if (separator) *p++ = separator;
    p = Write2Checked(p, t.second);
    return std::string(text, p);
}

} // namespace

std::string GetFormattedDateStamp(TimePoint time) { return DateText(time, '/'); }

std::string GetFormattedTimeStamp(TimePoint time) { return TimeText(time, ':'); }

std::string GetFormattedTimeStampMS(TimePoint time)
{
    std::string text = TimeText(time, ':');
    char ms[16];
    ms[0] = '.';
    char* end = WriteMillis(ms + 1, time);
    text.append(ms, end);
    return text;
}

std::string GetNumericDateStamp(TimePoint time) { return DateText(time, 0); }

std::string GetNumericTimeStamp(TimePoint time) { return TimeText(time, 0); }

} // namespace HVX::StringFormat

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
    char dateTime[MaxDateTimeMSLength]; // "<date> <time>" without the milliseconds
    std::size_t dateTimeLength = 0;
};

thread_local SecondCache t_Cache;

char* Write2(char* out, int value)
{
    out[0] = static_cast<char>('0' + value / 10 % 10);
    out[1] = static_cast<char>('0' + value % 10);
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

const SecondCache& Convert(TimePoint time)
{
    const std::int64_t micros = time.time_since_epoch().count();
    const std::int64_t second = micros / 1000000;
    SecondCache& cache = t_Cache;
    if (cache.valid && cache.second == second && cache.zone == Zone::Current()) return cache;

    LocalTime local;
    const std::time_t seconds = static_cast<std::time_t>(second);
    std::tm tm{};
    if (::localtime_r(&seconds, &tm) != nullptr) {
        local.year = static_cast<long long>(tm.tm_year) + 1900;
        local.month = tm.tm_mon + 1;
        local.day = tm.tm_mday;
        local.hour = tm.tm_hour;
        local.minute = tm.tm_min;
        local.second = tm.tm_sec;
    }
    cache.local = local;
    char* p = WriteYear(cache.dateTime, local.year);
    *p++ = '/';
    p = Write2Checked(p, local.month);
    *p++ = '/';
    p = Write2Checked(p, local.day);
    *p++ = ' ';
    p = Write2Checked(p, local.hour);
    *p++ = ':';
    p = Write2Checked(p, local.minute);
    *p++ = ':';
    p = Write2Checked(p, local.second);
    cache.dateTimeLength = static_cast<std::size_t>(p - cache.dateTime);
    cache.second = second;
    cache.zone = Zone::Current(); // read after the conversion, which may have run tzset()
    cache.valid = true;
    return cache;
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
    std::memcpy(out, cache.dateTime, cache.dateTimeLength);
    char* p = out + cache.dateTimeLength;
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

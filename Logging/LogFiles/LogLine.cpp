#include "Logging/LogFiles/LogLine.h"

#include <algorithm>
#include <cstring>
#include <iterator>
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

// The usual line: a 4-digit year, a 10-digit type and a 16-digit thread id, at fixed places.
// Returns false when the line is not of that form (the general parser then decides). Checked
// eight bytes at a time, as every line of a file goes through here.
constexpr std::size_t kUsualHead = 54;
constexpr char kUsualLayout[] = "dddd/dd/dd dd:dd:dd.ddd dddddddddd 0xhhhhhhhhhhhhhhhh ";
static_assert(sizeof kUsualLayout - 1 == kUsualHead);
constexpr std::size_t kWordOffsets[] = {0, 8, 16, 24, 32, 40, 46};

struct WordMasks {
    std::uint64_t literalMask = 0, literalValue = 0, digitHigh = 0, hexHigh = 0;
};

constexpr WordMasks MasksAt(std::size_t offset)
{
    WordMasks m;
    for (std::size_t i = 0; i < 8; ++i) {
        const char c = kUsualLayout[offset + i];
        const unsigned shift = static_cast<unsigned>(8 * i);
        if (c == 'd') m.digitHigh |= std::uint64_t{0x80} << shift;
        else if (c == 'h') m.hexHigh |= std::uint64_t{0x80} << shift;
        else {
            m.literalMask |= std::uint64_t{0xFF} << shift;
            m.literalValue |= std::uint64_t{static_cast<unsigned char>(c)} << shift;
        }
    }
    return m;
}

constexpr WordMasks kMasks[] = {MasksAt(0), MasksAt(8), MasksAt(16), MasksAt(24), MasksAt(32), MasksAt(40), MasksAt(46)};

bool IsUsualHead(const unsigned char* p)
{
    constexpr std::uint64_t H = 0x8080808080808080ull;
    constexpr auto Each = [](std::uint64_t byte) { return byte * 0x0101010101010101ull; };
    std::uint64_t fail = 0;
    for (std::size_t k = 0; k < std::size(kWordOffsets); ++k) {
        std::uint64_t w;
        std::memcpy(&w, p + kWordOffsets[k], 8);
        const WordMasks& m = kMasks[k];
        fail |= (w ^ m.literalValue) & m.literalMask;
        fail |= w & (m.digitHigh | m.hexHigh); // no byte above 0x7f where a digit belongs
        const std::uint64_t x = w & ~H;        // bytewise sums below cannot carry
        const std::uint64_t above9 = (x + Each(0x46)) & H;
        const std::uint64_t below0 = ~((x | H) - Each(0x30)) & H;
        const std::uint64_t digit = ~(above9 | below0) & H;
        const std::uint64_t fromA = (x + Each(0x1F)) & H;
        const std::uint64_t pastF = (x + Each(0x19)) & H;
        const std::uint64_t af = fromA & ~pastF & H;
        fail |= ~digit & m.digitHigh;
        fail |= ~(digit | af) & m.hexHigh;
    }
    return fail == 0;
}

bool TimeInRange(const LineHead& head)
{
    return head.month >= 1 && head.month <= 12 && head.day >= 1 && head.day <= 31 && head.hour <= 23 &&
           head.minute <= 59 && head.second <= 60;
}

// The date and time of a head that IsUsualHead accepted; false where one is out of range.
bool ReadUsualTime(const unsigned char* p, LineHead& head)
{
    const auto two = [&](std::size_t at) { return (p[at] - '0') * 10 + (p[at + 1] - '0'); };
    head.year = two(0) * 100 + two(2);
    head.month = two(5);
    head.day = two(8);
    head.hour = two(11);
    head.minute = two(14);
    head.second = two(17);
    head.millisecond = (p[20] - '0') * 100 + two(21);
    return TimeInRange(head);
}

bool ParseUsualHead(std::string_view s, LineHead& head)
{
    if (s.size() < kUsualHead) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    if (!IsUsualHead(p)) return false;
    constexpr std::size_t kHead = kUsualHead;
    if (!ReadUsualTime(p, head)) return false;
    std::uint64_t type = 0;
    for (std::size_t i = 24; i < 34; ++i) type = type * 10 + (p[i] - '0');
    if (type > std::numeric_limits<std::uint32_t>::max()) return false;
    head.type = static_cast<std::uint32_t>(type);
    std::uint64_t thread = 0;
    for (std::size_t i = 37; i < 53; ++i) {
        const unsigned char c = p[i];
        thread = (thread << 4) | static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    head.thread = thread;
    std::size_t pos = kHead;
    unsigned indent = 0;
    while (indent < std::numeric_limits<std::uint16_t>::max() && s.size() - pos >= 2 && p[pos] == ' ' && p[pos + 1] == ' ') {
        pos += 2;
        ++indent;
    }
    head.indent = static_cast<std::uint16_t>(indent);
    head.textStart = pos;
    return true;
}

} // namespace

bool ParseLineHead(std::string_view s, LineHead& head)
{
    if (ParseUsualHead(s, head)) return true;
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
    if (!TimeInRange(head)) return false;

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

bool ParseLineTime(std::string_view line, LineHead& head)
{
    if (line.size() < kUsualHead) return ParseLineHead(line, head);
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    if (!IsUsualHead(p) || p[24] >= '4') return ParseLineHead(line, head);
    return ReadUsualTime(p, head);
}

bool IsLineHead(std::string_view line)
{
    LineHead head;
    if (line.size() < kUsualHead) return ParseLineHead(line, head);
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    if (!IsUsualHead(p)) return ParseLineHead(line, head);
    if (p[24] >= '4') return ParseUsualHead(line, head); // a type that may not fit 32 bits
    return ReadUsualTime(p, head);
}

LocalTimeConverter::LocalTimeConverter()
{
    // The first calendar conversion reads the time zone; done once, before readers on several
    // threads convert at the same time.
    static const bool timeZoneRead = [] {
        ::tzset();
        return true;
    }();
    (void)timeZoneRead;
}

namespace {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The local time zone's offset from UTC at t (0 where the platform cannot tell).
long OffsetAt(std::int64_t t)
{
    const auto time = static_cast<std::time_t>(t);
    std::tm tm{};
    return ::localtime_r(&time, &tm) != nullptr ? tm.tm_gmtoff : 0;
}

} // namespace

namespace {

// Of a local second: how many of the two offsets place it where the zone says it is.
struct Candidates {
    int count = 0;
    std::int64_t earlier = 0;
    std::int32_t laterBy = 0;
};

Candidates CandidatesOf(std::int64_t localSecond, const long (&offsets)[2])
{
    Candidates c;
    std::int64_t found[2];
    for (const long offset : offsets) {
        const std::int64_t t = localSecond - offset;
        if (OffsetAt(t) != offset || (c.count == 1 && found[0] == t)) continue;
        found[c.count++] = t;
    }
    if (c.count == 2) {
        c.earlier = std::min(found[0], found[1]);
        c.laterBy = static_cast<std::int32_t>(std::max(found[0], found[1]) - c.earlier);
    } else if (c.count == 1) {
        c.earlier = found[0];
    }
    return c;
}

} // namespace

std::int64_t LocalTimeConverter::NearChange(std::int64_t localSecond)
{
    const Candidates c = CandidatesOf(localSecond, m_Offsets);
    m_LaterBy = c.laterBy;
    // Skipped by the clocks: read with the offset of before (the one a day earlier).
    return c.count > 0 ? c.earlier : localSecond - m_Offsets[0];
}

std::int64_t LocalTimeConverter::Micros(const LineHead& head)
{
    // A year of up to nine digits can lie past what microseconds in 64 bits hold: saturate.
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 1000000 - 4000;
    if (head.year != m_Year || head.month != m_Month || head.day != m_Day || head.hour != m_Hour) {
        const std::int64_t asUtc =
            std::clamp<std::int64_t>(DaysFromCivil(head.year, head.month, head.day) * 86400, -kLimit, kLimit - 86400) +
            std::int64_t{head.hour} * 3600;
        // Offsets change at most once within two days: the offsets a day either side are the
        // ones this hour can have.
        m_Offsets[0] = OffsetAt(asUtc - 86400);
        m_Offsets[1] = OffsetAt(asUtc + 86400);
        m_HourNearChange = false;
        m_HourLaterBy = 0;
        if (m_Offsets[0] == m_Offsets[1]) {
            m_HourStart = asUtc - m_Offsets[0];
        } else {
            // The hour is one case throughout when its first and last second are the same one
            // (changes fall on whole hours nearly everywhere).
            const Candidates first = CandidatesOf(asUtc, m_Offsets);
            const Candidates last = CandidatesOf(asUtc + 3599, m_Offsets);
            if (first.count == last.count && first.count > 0 && last.earlier - first.earlier == 3599 &&
                first.laterBy == last.laterBy) {
                m_HourStart = first.earlier;
                m_HourLaterBy = first.laterBy;
            } else {
                m_HourNearChange = true;
            }
        }
        m_Year = head.year;
        m_Month = head.month;
        m_Day = head.day;
        m_Hour = head.hour;
    }
    std::int64_t seconds;
    if (m_HourNearChange) {
        const std::int64_t asUtc = std::clamp<std::int64_t>(DaysFromCivil(head.year, head.month, head.day) * 86400, -kLimit,
                                                            kLimit - 86400) +
                                   std::int64_t{head.hour} * 3600 + std::int64_t{head.minute} * 60 + head.second;
        seconds = NearChange(asUtc);
    } else {
        seconds = m_HourStart + std::int64_t{head.minute} * 60 + head.second;
        m_LaterBy = m_HourLaterBy;
    }
    return seconds * 1000000 + std::int64_t{head.millisecond} * 1000;
}

} // namespace HVX::Logging::LogFiles

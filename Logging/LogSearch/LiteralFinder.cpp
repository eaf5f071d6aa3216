/*
 * Searches for a needle by its least common byte instead of its first. The constructor folds the
 * needle when case is ignored, ranks its bytes with Commonness and keeps the chosen byte's index
 * and two cases. Find then goes from hit to hit of that byte with FindEitherByte, and EqualAt
 * checks the whole needle around each hit.
 */
#include "Logging/LogSearch/LiteralFinder.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace HVX::Logging::LogSearch {

namespace {

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// How common a byte is in log text, higher is more common: blanks, digits and lower-case letters
// fill the lines, so a needle is best looked for by its punctuation or capitals.
int Commonness(unsigned char c)
{
    if (c == ' ') return 100;
    if (c >= '0' && c <= '9') return 90;
    static constexpr std::string_view kByFrequency = "etaoinsrhldcumfpgwybvkxjqz"; // most common first
    const auto lower = static_cast<unsigned char>(Lower(static_cast<char>(c)));
    // Lower-case letters rank from 80 for e down to 55 for z, capitals from 40 down to 15.
    if (const auto at = kByFrequency.find(static_cast<char>(lower)); at != std::string_view::npos)
        return (c == lower ? 80 : 40) - static_cast<int>(at);
    if (c == '.' || c == ':' || c == '/' || c == '=' || c == ',' || c == '_' || c == '-') return 70;
    if (c >= 0x80) return 10;
    return 30;
}

} // namespace

const char* FindEitherByte(const char* p, std::size_t n, char a, char b)
{
    if (a == b) return static_cast<const char*>(std::memchr(p, a, n));
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    // Only whole 16-byte steps, so no load reads past p + n; the plain loop below takes the rest.
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)));
        // Bit k of the mask stands for byte k, so the lowest set bit is the earliest hit.
        if (mask != 0) return p + i + static_cast<unsigned>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    for (; i < n; ++i)
        if (p[i] == a || p[i] == b) return p + i;
    return nullptr;
}

LiteralFinder::LiteralFinder(std::string_view needle, bool ignoreCase) : m_Needle(needle), m_IgnoreCase(ignoreCase)
{
    if (m_IgnoreCase)
        for (char& c : m_Needle) c = Lower(c);
    // Higher than any rank, so the first byte is taken at once; ties keep the earlier byte. The
    // needle Timeout is anchored on T (39) when case matters, but once folded on m (67) at index
    // 2.
    int best = 1000;
    for (std::size_t i = 0; i < m_Needle.size(); ++i) {
        const char c = m_Needle[i]; // folded: ranked as the lower-case letter it stands for
        const int commonness = Commonness(static_cast<unsigned char>(c));
        if (commonness < best) {
            best = commonness;
            m_Anchor = i;
        }
    }
    if (!m_Needle.empty()) {
        m_Low = m_Needle[m_Anchor];
        m_High = m_IgnoreCase ? Upper(m_Low) : m_Low;
    }
}

// Reads Size() bytes from p, which the caller must ensure are there; only the text is folded here,
// as the needle already is.
bool LiteralFinder::EqualAt(const char* p) const
{
    if (!m_IgnoreCase) return std::memcmp(p, m_Needle.data(), m_Needle.size()) == 0;
    for (std::size_t i = 0; i < m_Needle.size(); ++i)
        if (Lower(p[i]) != m_Needle[i]) return false;
    return true;
}

std::size_t LiteralFinder::Find(std::string_view haystack, std::size_t from) const
{
    const std::size_t n = m_Needle.size();
    if (from > haystack.size()) return std::string_view::npos;
    if (n == 0) return from;
    if (haystack.size() - from < n) return std::string_view::npos;
    const char* base = haystack.data();
    // The anchor byte can stand from here up to where the needle would still fit.
    const char* at = base + from + m_Anchor;
    // With 10 bytes, a needle of 3 and anchor 1 this is offset 8: the needle would start at 7 and
    // end on the last byte.
    const char* const last = base + haystack.size() - n + m_Anchor; // inclusive
    while (at <= last) {
        const char* hit = FindEitherByte(at, static_cast<std::size_t>(last - at) + 1, m_Low, m_High);
        if (hit == nullptr) return std::string_view::npos;
        const char* start = hit - m_Anchor;
        if (EqualAt(start)) return static_cast<std::size_t>(start - base);
        // Moves on by one byte only, since the next occurrence may overlap the candidate that
        // failed.
        at = hit + 1;
    }
    return std::string_view::npos;
}

} // namespace HVX::Logging::LogSearch

#include "Tools/hvx-log-cat/JsonText.h"

#include <array>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace HVX::Tools::LogCat {

namespace {

// Printable ASCII but the quote and the backslash.
constexpr auto kStandsAsItIs = [] {
    std::array<bool, 256> table{};
    for (int c = 0x20; c < 0x7f; ++c) table[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return table;
}();

// Whether any of the eight bytes of word needs more than a copy: below 0x20, the quote, the
// backslash, DEL, or past ASCII. Exact as to whether any does (not as to which).
bool NeedsCare(std::uint64_t word)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t high = 0x8080808080808080ull;
    const auto zeroByte = [](std::uint64_t v) { return (v - ones) & ~v & high; };
    const std::uint64_t control = (word - ones * 0x20) & ~word & high;
    return ((word & high) | control | zeroByte(word ^ (ones * '"')) | zeroByte(word ^ (ones * '\\')) |
            zeroByte(word ^ (ones * 0x7f))) != 0;
}

// The length of the well-formed UTF-8 sequence at p (n bytes left, p[0] >= 0x80), or 0: no
// overlongs, no surrogates, nothing above U+10FFFF.
std::size_t SequenceLength(const unsigned char* p, std::size_t n)
{
    const unsigned char c = p[0];
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c == 0xE0) {
        len = 3;
        lo = 0xA0;
    } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) len = 3;
    else if (c == 0xED) {
        len = 3;
        hi = 0x9F;
    } else if (c == 0xF0) {
        len = 4;
        lo = 0x90;
    } else if (c >= 0xF1 && c <= 0xF3) len = 4;
    else if (c == 0xF4) {
        len = 4;
        hi = 0x8F;
    }
    if (len == 0 || len > n) return 0;
    if (p[1] < lo || p[1] > hi) return 0;
    for (std::size_t k = 2; k < len; ++k)
        if (p[k] < 0x80 || p[k] > 0xBF) return 0;
    return len;
}

// Copies the bytes from p on that need nothing to out, up to the first that does or to end;
// returns how many. out has room for as many bytes as are left.
std::size_t CopyPlainRun(const unsigned char* p, const unsigned char* end, char*& out)
{
    const unsigned char* at = p;
#ifdef __SSE2__
    // Sixteen at a time: stored before they are looked at (the room allows it), kept up to the
    // first that needs care.
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i del = _mm_set1_epi8(0x7f);
    while (end - at >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
        // Signed: below 0x20 catches the controls and every byte past ASCII at once.
        const __m128i care = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(v, space), _mm_cmpeq_epi8(v, quote)),
                                          _mm_or_si128(_mm_cmpeq_epi8(v, backslash), _mm_cmpeq_epi8(v, del)));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(care));
        if (mask != 0) {
            const auto kept = static_cast<std::size_t>(__builtin_ctz(mask));
            out += kept;
            return static_cast<std::size_t>(at - p) + kept;
        }
        out += 16;
        at += 16;
    }
#endif
    while (end - at >= 8) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        if (NeedsCare(word)) break;
        std::memcpy(out, &word, 8);
        out += 8;
        at += 8;
    }
    while (at < end && kStandsAsItIs[*at]) *out++ = static_cast<char>(*at++);
    return static_cast<std::size_t>(at - p);
}

} // namespace

char* PutJsonString(char* out, std::string_view text)
{
    static constexpr char Hex[] = "0123456789abcdef";
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        i += CopyPlainRun(p + i, p + n, out);
        if (i == n) break;
        const unsigned char c = p[i];
        if (c < 0x80) {
            *out++ = '\\';
            switch (c) {
            case '"': *out++ = '"'; break;
            case '\\': *out++ = '\\'; break;
            case '\n': *out++ = 'n'; break;
            case '\t': *out++ = 't'; break;
            case '\r': *out++ = 'r'; break;
            default:
                out[0] = 'u';
                out[1] = '0';
                out[2] = '0';
                out[3] = Hex[c >> 4];
                out[4] = Hex[c & 0xF];
                out += 5;
            }
            ++i;
        } else if (const std::size_t len = SequenceLength(p + i, n - i); len != 0) {
            std::memcpy(out, p + i, len);
            out += len;
            i += len;
        } else {
            // U+FFFD for the one byte that starts no sequence.
            static constexpr char kReplacement[3] = {'\xEF', '\xBF', '\xBD'};
            std::memcpy(out, kReplacement, sizeof kReplacement);
            out += sizeof kReplacement;
            ++i;
        }
    }
    return out;
}

void AppendJsonString(std::string& out, std::string_view text)
{
    const std::size_t start = out.size();
    out.resize(start + kJsonBytesPerByte * text.size());
    char* end = PutJsonString(out.data() + start, text);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

std::size_t JsonPieceEnd(std::string_view text, std::size_t from, std::size_t most)
{
    if (text.size() - from <= most) return text.size();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t cut = from + most;
    // A sequence is at most four bytes: the last lead byte among the three before the cut
    // decides whether one would be split.
    for (std::size_t back = 1; back <= 3; ++back) {
        const std::size_t lead = cut - back;
        if ((p[lead] & 0xC0) == 0x80) continue; // a continuation byte: look further back
        if (p[lead] >= 0x80 && SequenceLength(p + lead, text.size() - lead) > back) return lead;
        return cut;
    }
    return cut;
}

} // namespace HVX::Tools::LogCat

#pragma once

// Finds a literal in raw bytes without the vectorised scanner library: the needle's rarest byte
// (by how often it stands in log text) is looked for with the C library's vectorised memchr, or
// with a two-byte vector compare when case does not matter, and each hit is checked whole.

#include <cstddef>
#include <string>
#include <string_view>

namespace HVX::Logging::LogSearch {

class LiteralFinder {
public:
    // ignoreCase: ASCII letters match either case (other bytes only themselves).
    LiteralFinder(std::string_view needle, bool ignoreCase);

    // The offset of the first occurrence at or after from, or npos. An empty needle is found at from.
    std::size_t Find(std::string_view haystack, std::size_t from = 0) const;
    // Whether text holds the needle.
    bool In(std::string_view text) const { return Find(text) != std::string_view::npos; }
    std::size_t Size() const { return m_Needle.size(); }

private:
    bool EqualAt(const char* p) const;

    std::string m_Needle; // folded to lower case when case does not matter
    bool m_IgnoreCase;
    std::size_t m_Anchor = 0;   // index of the byte looked for
    char m_Low = 0, m_High = 0; // its two cases (the same byte when case matters)
};

// The first of p[0..n) equal to a or b, or null. Vectorised where the processor has it.
const char* FindEitherByte(const char* p, std::size_t n, char a, char b);

} // namespace HVX::Logging::LogSearch

/*
 * Byte-wise ASCII helpers; both comparisons fold case through lower, so they agree on equality.
 */
#include "Util/StdString.h"

#include <algorithm>

namespace HVX::Util::stdString {

namespace {
unsigned char lower(char c)
{
    // Where char is signed, byte 0x80 would be negative; the cast makes it 128, above the letters.
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}
} // namespace

bool isWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void trim(std::string& text)
{
    std::size_t end = text.size();
    while (end > 0 && isWhitespace(text[end - 1])) --end;
    std::size_t begin = 0;
    while (begin < end && isWhitespace(text[begin])) ++begin;
    // Erasing the tail first keeps begin valid: " a " has end 2 and begin 1, leaving "a".
    text.erase(end);
    text.erase(0, begin);
}

bool equalToNoCase(const std::string& a, const std::string& b)
{
    // Sizes are compared first because this std::equal would read past a shorter b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

std::int32_t compareNoCase(const std::string& a, const std::string& b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = lower(a[i]);
        const unsigned char y = lower(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // "ab" against "ABC" gets here with sizes 2 and 3 and gives -1.
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace HVX::Util::stdString

#include "StringFormat/Common/HvxFormat_formatter.h"

namespace HVX::StringFormat {

std::size_t WriteThreadIdentifier(char* out, std::uint64_t value)
{
    static constexpr char Hex[] = "0123456789abcdef";
    out[0] = '0';
    out[1] = 'x';
    for (int i = 16; i >= 2; i -= 2) {
        const auto byte = static_cast<unsigned>(value & 0xFF);
        out[i] = Hex[byte >> 4];
        out[i + 1] = Hex[byte & 0xF];
        value >>= 8;
    }
    return ThreadIdentifierLength;
}

std::size_t WriteZeroPaddedDecimal(char* out, std::uint64_t value, unsigned width)
{
    char digits[20];
    unsigned n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    std::size_t written = 0;
    for (unsigned pad = n; pad < width; ++pad) out[written++] = '0';
    while (n > 0) out[written++] = digits[--n];
    return written;
}

} // namespace HVX::StringFormat

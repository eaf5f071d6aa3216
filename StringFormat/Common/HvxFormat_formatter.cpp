#include "StringFormat/Common/HvxFormat_formatter.h"

#include <cstring>

namespace HVX::StringFormat {

namespace {

// Two characters per byte value: every line has 8 bytes of thread id and up to 10 digits.
struct Pairs {
    char hex[256][2];
    char decimal[100][2];
    constexpr Pairs() : hex(), decimal()
    {
        constexpr char Hex[] = "0123456789abcdef";
        for (int i = 0; i < 256; ++i) {
            hex[i][0] = Hex[i >> 4];
            hex[i][1] = Hex[i & 0xF];
        }
        for (int i = 0; i < 100; ++i) {
            decimal[i][0] = static_cast<char>('0' + i / 10);
            decimal[i][1] = static_cast<char>('0' + i % 10);
        }
    }
};

constexpr Pairs Table;

} // namespace

std::size_t WriteThreadIdentifier(char* out, std::uint64_t value)
{
    out[0] = '0';
    out[1] = 'x';
    for (int i = 16; i >= 2; i -= 2) {
        std::memcpy(out + i, Table.hex[value & 0xFF], 2);
        value >>= 8;
    }
    return ThreadIdentifierLength;
}

std::size_t WriteZeroPaddedDecimal(char* out, std::uint64_t value, unsigned width)
{
    if (width == 10 && value < 10000000000u) {
        // The type number's form: exactly ten digits, two at a time from the right.
        for (int i = 8; i >= 0; i -= 2) {
            std::memcpy(out + i, Table.decimal[value % 100], 2);
            value /= 100;
        }
        return 10;
    }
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

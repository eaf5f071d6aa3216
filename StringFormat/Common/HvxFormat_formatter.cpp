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

// x below 100000, as five digits.
void Write5(char* out, std::uint32_t x)
{
    const std::uint32_t a = x / 1000u;
    const std::uint32_t r = x - a * 1000u;
    const std::uint32_t b = r / 10u;
    std::memcpy(out, Table.decimal[a], 2);
    std::memcpy(out + 2, Table.decimal[b], 2);
    out[4] = static_cast<char>('0' + (r - b * 10u));
}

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
    if (width == 10 && value <= 0xFFFFFFFFu) {
        // The type number's form: exactly ten digits, as two independent halves of five.
        const auto v = static_cast<std::uint32_t>(value);
        const std::uint32_t high = v / 100000u;
        Write5(out, high);
        Write5(out + 5, v - high * 100000u);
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

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace HVX::StringFormat {

// A writer thread's identifier as stored in a log slot (the native handle value).
struct ThreadIdentifier {
    std::uint64_t value = 0;
};

// Characters written by WriteThreadIdentifier: "0x" and 16 hex digits.
inline constexpr std::size_t ThreadIdentifierLength = 18;

namespace FormatDetail {

// Two characters per byte value: every formatted line has 8 bytes of thread id and ten digits,
// and these writers are inline because they run once per line of a million-line dump.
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

inline constexpr Pairs Table;

// x below 100000, as five digits.
inline void Write5(char* out, std::uint32_t x)
{
    const std::uint32_t a = x / 1000u;
    const std::uint32_t r = x - a * 1000u;
    const std::uint32_t b = r / 10u;
    std::memcpy(out, Table.decimal[a], 2);
    std::memcpy(out + 2, Table.decimal[b], 2);
    out[4] = static_cast<char>('0' + (r - b * 10u));
}

} // namespace FormatDetail

// Writes "0x" and the value as 16 lowercase, zero-padded hex digits to out (no NUL);
// out must hold ThreadIdentifierLength bytes. Returns ThreadIdentifierLength.
inline std::size_t WriteThreadIdentifier(char* out, std::uint64_t value)
{
    out[0] = '0';
    out[1] = 'x';
    for (int i = 16; i >= 2; i -= 2) {
        std::memcpy(out + i, FormatDetail::Table.hex[value & 0xFF], 2);
        value >>= 8;
    }
    return ThreadIdentifierLength;
}

// Writes value as exactly ten decimal digits, zero-padded, to out (no NUL); out must hold 10
// bytes. Returns 10.
inline std::size_t WriteTenDigits(char* out, std::uint32_t value)
{
    const std::uint32_t high = value / 100000u;
    FormatDetail::Write5(out, high);
    FormatDetail::Write5(out + 5, value - high * 100000u);
    return 10;
}

// Writes value in decimal, zero-padded to at least width digits, to out (no NUL); out must
// hold max(width, 20) bytes. Returns the number of bytes written.
std::size_t WriteZeroPaddedDecimal(char* out, std::uint64_t value, unsigned width);

template <typename T>
struct HvxFormat_formatter;

template <>
struct HvxFormat_formatter<ThreadIdentifier> {
    static void Append(std::string& out, ThreadIdentifier id)
    {
        char text[ThreadIdentifierLength];
        out.append(text, WriteThreadIdentifier(text, id.value));
    }
};

} // namespace HVX::StringFormat

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace HVX::StringFormat {

// A writer thread's identifier as stored in a log slot (the native handle value).
struct ThreadIdentifier {
    std::uint64_t value = 0;
};

// Characters written by WriteThreadIdentifier: "0x" and 16 hex digits.
inline constexpr std::size_t ThreadIdentifierLength = 18;

// Writes "0x" and the value as 16 lowercase, zero-padded hex digits to out (no NUL);
// out must hold ThreadIdentifierLength bytes. Returns ThreadIdentifierLength.
std::size_t WriteThreadIdentifier(char* out, std::uint64_t value);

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

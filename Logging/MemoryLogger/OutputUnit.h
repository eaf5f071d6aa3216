#pragma once

// The output unit: what an encrypted log writes to a stream or file for each entry. A 16-bit
// ciphertext length n (host byte order); n bytes of ECB ciphertext of the formatted line with a
// NUL, zero-padded to a multiple of 8; a line feed. Written by EncryptedMemoryLogger and framed
// and deciphered here for every reader (the file readers, hvx-log-cat, the viewer), so that the
// writer and what users read can only change together. Nothing here trusts the bytes it frames.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "BlowFish/BlowFish.h"
#include "Util/ByteBuffer.h"

namespace HVX::Logging {

constexpr std::size_t kUnitLengthBytes = 2;
constexpr unsigned char kUnitSeparator = '\n';
constexpr std::size_t kUnitBlockBytes = 8;
// The largest multiple of 8 the length field can carry.
constexpr std::size_t kUnitMaxCipherBytes = 0xFFF8;

// The ciphertext length stored at the start of a unit (kUnitLengthBytes readable at at).
inline std::uint16_t UnitLengthAt(const unsigned char* at)
{
    std::uint16_t length = 0;
    std::memcpy(&length, at, kUnitLengthBytes);
    return length;
}

// The bytes a unit of cipherBytes ciphertext takes, with its length field and line feed.
constexpr std::size_t UnitSize(std::size_t cipherBytes)
{
    return kUnitLengthBytes + cipherBytes + 1;
}

// Whether a unit's ciphertext of length bytes can be deciphered at all: whole blocks, at least one.
constexpr bool UnitDecipherable(std::size_t length)
{
    return length != 0 && length % kUnitBlockBytes == 0;
}

// The ciphertext length of the unit framed at pos of bytes (pos <= bytes.size()), or below 0 when
// its framing is lost: kUnitCutOff when the end of bytes comes first (more may follow),
// kUnitUnframed when no line feed follows it. UnitFramingError says how.
constexpr long kUnitCutOff = -2;
constexpr long kUnitUnframed = -1;
inline long FrameUnitAt(std::span<const unsigned char> bytes, std::size_t pos)
{
    const std::size_t left = bytes.size() - pos;
    if (left < kUnitLengthBytes) return kUnitCutOff;
    const std::uint16_t length = UnitLengthAt(bytes.data() + pos);
    if (left - kUnitLengthBytes < std::size_t{length} + 1) return kUnitCutOff;
    if (bytes[pos + kUnitLengthBytes + length] != kUnitSeparator) return kUnitUnframed;
    return length;
}

// Why the framing of the unit at pos is lost, for the reader's report; empty when it is not.
std::string UnitFramingError(std::span<const unsigned char> bytes, std::size_t pos);

// The clear text of a deciphered unit clear (length bytes): up to its first NUL, or all of it.
inline std::string_view UnitClearText(const unsigned char* clear, std::size_t length)
{
    const auto* chars = reinterpret_cast<const char*>(clear);
    return std::string_view(chars, ::strnlen(chars, length));
}

// Deciphers only the blocks of the unit at pos that hold its first clearBytes of clear text
// (each block stands alone), into buffer, and gives that text up to its first NUL. Empty when
// no unit with a decipherable length fits in bytes there. The view is into buffer.
std::string_view DecipherUnitPrefix(std::span<const unsigned char> bytes, std::size_t pos, std::size_t clearBytes,
                                    const HVX::BlowFish::CBlowFish& cipher, std::vector<unsigned char>& buffer);

// Writing a unit: BeginOutputUnit makes room for the length field at the end of unit and gives
// where the unit starts; the caller then appends the formatted line; SealOutputUnit cuts a line
// the length field cannot carry (rather than corrupting every unit after it), adds the NUL and
// padding, enciphers the line in place, stores its length and adds the line feed.
std::uint64_t BeginOutputUnit(HVX::Util::ByteBuffer& unit);
void SealOutputUnit(HVX::Util::ByteBuffer& unit, std::uint64_t unitStart, const HVX::BlowFish::CBlowFish& cipher);

} // namespace HVX::Logging

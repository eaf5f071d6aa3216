/*
 * Builds output units in a buffer and takes them apart again. A writer calls BeginOutputUnit,
 * appends its line and passes the returned start to SealOutputUnit; that start is an offset, so it
 * stays valid when the buffer grows. Readers use UnitFramingError to explain lost framing and
 * DecipherUnitPrefix to see just the beginning of a line.
 */
#include "Logging/MemoryLogger/OutputUnit.h"

#include <algorithm>

namespace HVX::Logging {

std::string UnitFramingError(std::span<const unsigned char> bytes, std::size_t pos)
{
    const long framed = FrameUnitAt(bytes, pos);
    if (framed >= 0) return {};
    const std::size_t left = bytes.size() - pos;
    if (left < kUnitLengthBytes) return "truncated unit: 1 byte where a 2-byte length belongs";
    const std::uint16_t length = UnitLengthAt(bytes.data() + pos);
    if (framed == kUnitUnframed) return "no line feed after a unit of length " + std::to_string(length);
    // The missing line feed counts too: with length 16 and exactly 16 bytes after the length
    // field, the unit is still reported as truncated.
    const std::size_t rest = left - kUnitLengthBytes;
    return "truncated unit: length " + std::to_string(length) + " with " + std::to_string(rest) +
           (rest == 1 ? " byte left" : " bytes left");
}

std::string_view DecipherUnitPrefix(std::span<const unsigned char> bytes, std::size_t pos, std::size_t clearBytes,
                                    const HVX::BlowFish::CBlowFish& cipher, std::vector<unsigned char>& buffer)
{
    if (pos > bytes.size() || bytes.size() - pos < kUnitLengthBytes) return {};
    const std::uint16_t length = UnitLengthAt(bytes.data() + pos);
    if (!UnitDecipherable(length) || length > bytes.size() - pos - kUnitLengthBytes) return {};
    // Rounded up to whole blocks, but never past the unit: 10 clear bytes need 16, yet a length of
    // 8 gives 8.
    const std::size_t blocks =
        std::min<std::size_t>(length, (clearBytes + kUnitBlockBytes - 1) / kUnitBlockBytes * kUnitBlockBytes);
    if (blocks == 0) return {};
    buffer.resize(blocks);
    cipher.Decrypt(bytes.data() + pos + kUnitLengthBytes, buffer.data(), blocks, HVX::BlowFish::CBlowFish::ECB);
    return UnitClearText(buffer.data(), blocks);
}

std::uint64_t BeginOutputUnit(HVX::Util::ByteBuffer& unit)
{
    const std::uint64_t start = unit.GetSize();
    unit.Resize(start + kUnitLengthBytes);
    return start;
}

void SealOutputUnit(HVX::Util::ByteBuffer& unit, std::uint64_t unitStart, const HVX::BlowFish::CBlowFish& cipher)
{
    const std::uint64_t lineStart = unitStart + kUnitLengthBytes;
    // Leaves room for the NUL: a line of 65528 bytes or more is cut to 65527, so the sealed length
    // is at most 65528.
    if (unit.GetSize() - lineStart >= kUnitMaxCipherBytes) unit.Resize(lineStart + kUnitMaxCipherBytes - 1);
    unit.Append(static_cast<unsigned char>(0));
    // A line of 13 characters and its NUL make 14 bytes, rounded up to 16.
    const std::uint64_t lineBytes = (unit.GetSize() - lineStart + kUnitBlockBytes - 1) / kUnitBlockBytes * kUnitBlockBytes;
    unit.Resize(lineStart + lineBytes);
    cipher.Encrypt(unit.GetAddress() + lineStart, lineBytes, HVX::BlowFish::CBlowFish::ECB);
    const auto length = static_cast<std::uint16_t>(lineBytes);
    std::memcpy(unit.GetAddress() + unitStart, &length, kUnitLengthBytes);
    unit.Append(kUnitSeparator);
}

} // namespace HVX::Logging

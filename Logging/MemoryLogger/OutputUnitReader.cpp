/*
 * Splits a byte buffer into length-prefixed encrypted units and deciphers each with the caller's
 * cipher. The loop checks a unit's extent before touching its contents, then either records an
 * error or decrypts into a scratch buffer reused between units. Results keep input order, and
 * failures sit among them with their offset.
 */
#include "Logging/MemoryLogger/OutputUnitReader.h"

#include <cstring>
#include <string_view>

namespace HVX::Logging {
namespace {

constexpr std::size_t kLengthBytes = 2;
constexpr unsigned char kSeparator = 0x0A;

OutputUnit Failed(std::uint64_t offset, std::string error)
{
    OutputUnit unit;
    unit.m_Offset = offset;
    unit.m_Error = std::move(error);
    return unit;
}

} // namespace

std::vector<OutputUnit> ReadOutputUnits(const unsigned char* data, std::size_t size,
                                        const HVX::BlowFish::CBlowFish& cipher)
{
    std::vector<OutputUnit> units;
    std::vector<unsigned char> clear;
    std::size_t pos = 0;
    while (pos < size) {
        const std::size_t left = size - pos;
        if (left < kLengthBytes) {
            units.push_back(Failed(pos, "truncated unit: 1 byte where a 2-byte length belongs"));
            break;
        }
        // Copied bytewise because a unit can start at an odd address.
        std::uint16_t length = 0;
        std::memcpy(&length, data + pos, kLengthBytes);
        // The extra 1 is the line feed: length 8 needs 9 bytes after the length field, so 8 left
        // is truncated. Passing this check keeps the separator read below in bounds.
        if (left - kLengthBytes < std::size_t{length} + 1) {
            units.push_back(Failed(pos, "truncated unit: length " + std::to_string(length) + " with " +
                                            std::to_string(left - kLengthBytes) + " bytes left"));
            break;
        }
        const unsigned char* cipherText = data + pos + kLengthBytes;
        if (cipherText[length] != kSeparator) {
            units.push_back(Failed(pos, "missing line feed after a unit of length " + std::to_string(length)));
            break;
        }
        // ECB works on whole 8-byte blocks, so other lengths never reach Decrypt.
        if (length == 0 || length % 8 != 0) {
            units.push_back(Failed(pos, "unit length " + std::to_string(length) + " is no multiple of 8"));
        } else {
            clear.resize(length);
            cipher.Decrypt(cipherText, clear.data(), length, HVX::BlowFish::CBlowFish::ECB);
            const auto* text = reinterpret_cast<const char*>(clear.data());
            OutputUnit unit;
            unit.m_Offset = pos;
            unit.m_Ok = true;
            unit.m_Text.assign(text, ::strnlen(text, length));
            units.push_back(std::move(unit));
        }
        // Reached by skipped units too; length 16 advances by 19.
        pos += kLengthBytes + length + 1;
    }
    return units;
}

} // namespace HVX::Logging

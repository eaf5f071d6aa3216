/*
 * Turns three texts from a settings file into a usable key and chaining block, replacing each
 * unusable text by its own default without a message. One bad key therefore still combines with
 * the other configured one.
 */
#include "Logging/SegmentHeaders/SourceCipherSettings.h"

#include "Logging/MemoryLogger/HvxLogEncryptionHeader.h"

#include <charconv>

namespace HVX::Logging::Sources {

namespace {

// Returns a reference to one of its arguments, so both must outlive the result; the static
// defaults below do.
const std::string& KeyOrDefault(const std::string& value, const std::string& fallback)
{
    if (value.size() != 8) return fallback;
    for (char c : value)
        if (c < 0x20 || c > 0x7E) return fallback;
    return value;
}

std::uint64_t ChainOrDefault(const std::string& value)
{
    if (value.size() != 16) return DefaultEncryptionChainBlock;
    std::uint64_t parsed = 0;
    const char* end = value.data() + value.size();
    auto [ptr, ec] = std::from_chars(value.data(), end, parsed, 16);
    // The whole text must parse: "0x" followed by 14 digits stops at the x and gives the default.
    // Sixteen hexadecimal digits cannot overflow 64 bits.
    return (ec == std::errc{} && ptr == end) ? parsed : DefaultEncryptionChainBlock;
}

} // namespace

CipherSettings MakeCipherSettings(const std::string& keyA, const std::string& keyB,
                                  const std::string& chainBlock)
{
    static const std::string defaultA = DefaultEncryptionKeyA;
    static const std::string defaultB = DefaultEncryptionKeyB;
    const std::string& a = KeyOrDefault(keyA, defaultA);
    const std::string& b = KeyOrDefault(keyB, defaultB);
    CipherSettings settings;
    settings.key = DeriveEncryptionKey(a, b);
    settings.chainBlock = ChainOrDefault(chainBlock);
    return settings;
}

} // namespace HVX::Logging::Sources

/*
 * Turns three setting texts into a cipher key and chaining block, replacing each malformed text
 * separately, so one bad value leaves the others in force.
 */
#include "Logging/SegmentHeaders/SourceCipherSettings.h"

#include "Logging/MemoryLogger/HvxLogEncryptionHeader.h"
#include "Logging/SegmentHeaders/KeyRing.h"

#include <charconv>

namespace HVX::Logging::Sources {

namespace {

// The key ring's own form decides what a value is; a malformed one gives the default.
const std::string& KeyOrDefault(const std::string& value, const std::string& fallback)
{
    // Returns a reference to one of its arguments, so both must outlive the result.
    return IsValidKeyText(value) ? value : fallback;
}

std::uint64_t ChainOrDefault(const std::string& value)
{
    if (!IsValidChainText(value)) return DefaultEncryptionChainBlock;
    std::uint64_t parsed = 0;
    const char* end = value.data() + value.size();
    auto [ptr, ec] = std::from_chars(value.data(), end, parsed, 16);
    // The check above admits just 16 hexadecimal digits, which fill 64 bits without overflow:
    // "00000000000000FF" gives 255.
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
    // Given and default halves can mix: a valid keyA with a seven-character keyB derives from keyA
    // and defaultB.
    settings.key = DeriveEncryptionKey(a, b);
    settings.chainBlock = ChainOrDefault(chainBlock);
    return settings;
}

} // namespace HVX::Logging::Sources

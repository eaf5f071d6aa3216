#pragma once

// The cipher settings of the two encrypted log sources (remote and utility). They are the
// agreement with every process that writes those logs, so they are settings, read from
// section "Logging" of the source's own INI file, with built-in defaults:
//   EncryptionKeyA, EncryptionKeyB  exactly 8 printable ASCII characters each
//   EncryptionChainBlock            exactly 16 hexadecimal digits (the 8-byte chaining block)
// A missing or malformed value gives that value's default.

#include <array>
#include <cstdint>
#include <string>

namespace HVX::Logging::Sources {

inline constexpr const char* DefaultEncryptionKeyA = "Hx7rEmTq";
inline constexpr const char* DefaultEncryptionKeyB = "vLo9gKwZ";
inline constexpr std::uint64_t DefaultEncryptionChainBlock = 0x5A17C3E9B04D82F6ull;

struct CipherSettings {
    std::array<unsigned char, 8> key{}; // DeriveEncryptionKey(A, B)
    std::uint64_t chainBlock = DefaultEncryptionChainBlock;
};

// The values as read from the file (empty when missing).
CipherSettings MakeCipherSettings(const std::string& keyA, const std::string& keyB,
                                  const std::string& chainBlock);

} // namespace HVX::Logging::Sources

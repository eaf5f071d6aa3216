#pragma once

// The default cipher of the encrypted logger. Every program that writes or reads such a log must
// use the same values, so they are a build setting: the built-in values below are the defaults,
// and a build may replace them with the CMake cache variables HVX_LOG_ENCRYPTION_KEY_A,
// HVX_LOG_ENCRYPTION_KEY_B (8 ASCII characters each) and HVX_LOG_ENCRYPTION_CHAIN (16 hexadecimal
// digits), which the configure step checks and hands to every target linking hvxlog.

#include <array>
#include <cstdint>

#ifndef HVX_LOG_ENCRYPTION_KEY_A
#define HVX_LOG_ENCRYPTION_KEY_A 'R', 'q', '8', 'v', 'T', 'n', '3', 'L'
#endif
#ifndef HVX_LOG_ENCRYPTION_KEY_B
#define HVX_LOG_ENCRYPTION_KEY_B 'w', 'Z', '5', 'k', 'P', 'x', '9', 'j'
#endif
#ifndef HVX_LOG_ENCRYPTION_CHAIN
#define HVX_LOG_ENCRYPTION_CHAIN 0x3C9A51E7D2086BF4ull
#endif

namespace HVX::Logging {

inline constexpr std::array<unsigned char, 8> EncryptionKeyA{HVX_LOG_ENCRYPTION_KEY_A};
inline constexpr std::array<unsigned char, 8> EncryptionKeyB{HVX_LOG_ENCRYPTION_KEY_B};

// The initial chaining block, left half in the high 32 bits. ECB, the only mode the logger uses,
// never reads it, but it is part of the cipher state that is copied around.
inline constexpr std::uint64_t EncryptionChainBlock = HVX_LOG_ENCRYPTION_CHAIN;

// Byte i is EncryptionKeyA[i] AND EncryptionKeyB[i]; a zero byte becomes 0x01, so the key never
// holds a zero.
constexpr std::array<unsigned char, 8> DefaultEncryptionKey()
{
    std::array<unsigned char, 8> key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        const auto byte = static_cast<unsigned char>(EncryptionKeyA[i] & EncryptionKeyB[i]);
        key[i] = byte == 0 ? static_cast<unsigned char>(0x01) : byte;
    }
    return key;
}

} // namespace HVX::Logging

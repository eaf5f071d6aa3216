#pragma once

// The default cipher of the encrypted logger. Every program that writes or reads such a log must
// use the same values, so they are a build setting: the built-in values below are the defaults,
// and a build may replace them with the CMake cache variables HVX_LOG_ENCRYPTION_KEY_A,
// HVX_LOG_ENCRYPTION_KEY_B (8 ASCII characters each) and HVX_LOG_ENCRYPTION_CHAIN (16 hexadecimal
// digits), which the configure step checks and hands to every target linking the log store.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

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

inline constexpr std::array<char, 8> EncryptionKeyA{HVX_LOG_ENCRYPTION_KEY_A};
inline constexpr std::array<char, 8> EncryptionKeyB{HVX_LOG_ENCRYPTION_KEY_B};

// The initial chaining block, left half in the high 32 bits. ECB, the only mode the logger uses,
// never reads it, but it is part of the cipher state that is copied around.
inline constexpr std::uint64_t EncryptionChainBlock = HVX_LOG_ENCRYPTION_CHAIN;

// An 8-byte Blowfish key from its two halves, as every encrypted log's key is made (the built-in
// one below and the log sources' configured ones): byte i is a[i] AND b[i], and a zero byte
// becomes 0x01, so the key never holds a zero. A half shorter than 8 characters counts as
// zero-padded.
constexpr std::array<unsigned char, 8> DeriveEncryptionKey(std::string_view a, std::string_view b)
{
    std::array<unsigned char, 8> key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        const auto ai = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
        const auto bi = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
        const auto byte = static_cast<unsigned char>(ai & bi);
        key[i] = byte == 0 ? static_cast<unsigned char>(0x01) : byte;
    }
    return key;
}

constexpr std::array<unsigned char, 8> DefaultEncryptionKey()
{
    return DeriveEncryptionKey({EncryptionKeyA.data(), EncryptionKeyA.size()},
                               {EncryptionKeyB.data(), EncryptionKeyB.size()});
}

} // namespace HVX::Logging

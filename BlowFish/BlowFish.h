#pragma once

#include <cstdint>

#include "BlowFish/SBlock.h"

namespace HVX::BlowFish {

// Standard Blowfish: 64-bit blocks, 16 rounds, keys of 1 to 56 bytes (longer keys are accepted,
// bytes past the 56th have no effect).
//
// The object is fully keyed when the constructor returns and no operation changes it afterwards:
// CBC and CFB start their chain from m_chainBlock at every call and never store it back, so one
// const object may serve any number of threads at once. It owns no heap memory and is copied by
// plain copy of its whole state.
//
// Buffer operations throw std::length_error("Incorrect buffer length-<n>") for a length that is
// 0 or no multiple of 8, before writing anything.
class CBlowFish {
public:
    // Mode numbers of the buffer operations; every value other than CBC and CFB means ECB.
    static constexpr std::int32_t ECB = 0;
    static constexpr std::int32_t CBC = 1;
    static constexpr std::int32_t CFB = 2; // 64-bit feedback

    // Throws std::length_error("Incorrect key length") for keyLength 0. key must hold
    // min(keyLength, 56) bytes; it is not kept.
    CBlowFish(const unsigned char* key, std::uint64_t keyLength, const SBlock& chainBlock);

    void Encrypt(SBlock& block) const;
    void Decrypt(SBlock& block) const;

    // In place over the first length bytes of buffer.
    void Encrypt(unsigned char* buffer, std::uint64_t length, std::int32_t mode = ECB) const;
    void Decrypt(unsigned char* buffer, std::uint64_t length, std::int32_t mode = ECB) const;

    // From input to output (length bytes each); output may equal input.
    void Encrypt(const unsigned char* input, unsigned char* output, std::uint64_t length,
                 std::int32_t mode = ECB) const;
    void Decrypt(const unsigned char* input, unsigned char* output, std::uint64_t length,
                 std::int32_t mode = ECB) const;

    const SBlock& ChainBlock() const { return m_chainBlock; }

private:
    template <bool Decipher, unsigned Count>
    void CipherBlocks(std::uint32_t (&left)[Count], std::uint32_t (&right)[Count]) const;
    template <bool Decipher, unsigned Count>
    void CipherEcbGroup(const unsigned char* input, unsigned char* output) const;
    template <bool Decipher>
    void CipherEcb(const unsigned char* input, unsigned char* output, std::uint64_t length) const;

    SBlock m_chainBlock;
    std::uint32_t m_auiPArray[18];
    std::uint32_t m_auiSBoxes[4][256];

    // The standard initial values: the fractional hexadecimal digits of pi (BlowFishTables.cpp).
    static const std::uint32_t scm_auiInitP[18];
    static const std::uint32_t scm_auiInitS[4][256];
};

} // namespace HVX::BlowFish

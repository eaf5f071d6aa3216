#pragma once

#include <cstddef>
#include <cstdint>

namespace HVX::BlowFish::WideEcb {

// Sixteen blocks to a vector register, table lookups by gather: on processors with AVX-512
// (F and BW) about twice the rate of the interleaved one-block-per-register loop.

// Whether this processor can run CipherBlocks (checked once).
bool Available();

// Enciphers (decipher false) or deciphers the leading whole groups of 16 blocks of
// input[0, blocks * 8) into output with the keyed P-array and S-boxes, big-endian halves as the
// cipher defines them. output may equal input. Returns the number of blocks done: a multiple of
// 16, the rest is the caller's. Only to be called when Available().
std::size_t CipherBlocks(bool decipher, const std::uint32_t (&pArray)[18], const std::uint32_t (&sBoxes)[4][256],
                         const unsigned char* input, unsigned char* output, std::size_t blocks);

} // namespace HVX::BlowFish::WideEcb

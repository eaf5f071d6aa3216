/*
 * Enciphers or deciphers ECB blocks sixteen at a time, one register holding the left halves and
 * another the right ones. CipherBlocks picks the direction, and Cipher cuts the input into pairs
 * of groups, then a single group if one is left. CipherGroups does the loading, the rounds and the
 * storing. Blocks beyond the last whole group are not touched, which the returned count tells the
 * caller.
 */
#include "BlowFish/WideEcb.h"

#include <immintrin.h>

// This file alone is built for AVX-512; nothing in it runs unless Available() said so, which
// lives in WideEcbAvailable.cpp, built for the baseline.

namespace HVX::BlowFish::WideEcb {
namespace {

constexpr std::size_t kLanes = 16;
constexpr std::size_t kBlockBytes = 8;

// Two groups in flight: one group's gathers wait on memory while the other's are issued.
constexpr unsigned kGroups = 2;

// The boxes are addressed as one array of 1024 entries, so box1, box2 and box3 hold the starting
// offsets 256, 512 and 768; the first box needs none.
struct Tables {
    const int* s; // the four boxes, one after the other
    __m512i low8, box1, box2, box3;
};

// The round function on sixteen words at once. Each byte of a word becomes an index into its box,
// and scale 4 turns that into a byte offset. For x = 0x01020304 the entries fetched are 1, 258,
// 515 and 772.
inline __m512i F(const Tables& t, __m512i x)
{
    const __m512i a = _mm512_srli_epi32(x, 24);
    const __m512i b = _mm512_add_epi32(_mm512_and_si512(_mm512_srli_epi32(x, 16), t.low8), t.box1);
    const __m512i c = _mm512_add_epi32(_mm512_and_si512(_mm512_srli_epi32(x, 8), t.low8), t.box2);
    const __m512i d = _mm512_add_epi32(_mm512_and_si512(x, t.low8), t.box3);
    const __m512i sa = _mm512_i32gather_epi32(a, t.s, 4);
    const __m512i sb = _mm512_i32gather_epi32(b, t.s, 4);
    const __m512i sc = _mm512_i32gather_epi32(c, t.s, 4);
    const __m512i sd = _mm512_i32gather_epi32(d, t.s, 4);
    return _mm512_add_epi32(_mm512_xor_si512(_mm512_add_epi32(sa, sb), sc), sd);
}

template <bool Decipher, unsigned Groups>
void CipherGroups(const std::uint32_t (&p)[18], const Tables& t, const unsigned char* input, unsigned char* output)
{
    // Each 32-bit word byte-swapped to the cipher's big-endian halves.
    const __m512i swap = _mm512_set4_epi32(0x0c0d0e0f, 0x08090a0b, 0x04050607, 0x00010203);
    // _mm512_set_epi32 takes the highest lane first, so lane k gets index 2k; indices from 16 up
    // address the second register. Left and right halves alternate in memory, so evens gathers the
    // left halves of 16 blocks and odds the right ones.
    const __m512i evens = _mm512_set_epi32(30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
    const __m512i odds = _mm512_set_epi32(31, 29, 27, 25, 23, 21, 19, 17, 15, 13, 11, 9, 7, 5, 3, 1);
    // Undoes that split: left k and right k become neighbours again, blocks 0 to 7 here and 8 to
    // 15 with secondHalf.
    const __m512i firstHalf = _mm512_set_epi32(23, 7, 22, 6, 21, 5, 20, 4, 19, 3, 18, 2, 17, 1, 16, 0);
    const __m512i secondHalf = _mm512_set_epi32(31, 15, 30, 14, 29, 13, 28, 12, 27, 11, 26, 10, 25, 9, 24, 8);
    const auto key = [&p](unsigned i) { return _mm512_set1_epi32(static_cast<int>(p[Decipher ? 17 - i : i])); };

    __m512i left[Groups];
    __m512i right[Groups];
    // Both registers of every group are filled before the first store at the end, which lets
    // output equal input.
    for (unsigned g = 0; g < Groups; ++g) {
        const unsigned char* in = input + g * kLanes * kBlockBytes;
        const __m512i v0 = _mm512_shuffle_epi8(_mm512_loadu_si512(in), swap);
        const __m512i v1 = _mm512_shuffle_epi8(_mm512_loadu_si512(in + 64), swap);
        left[g] = _mm512_permutex2var_epi32(v0, evens, v1);
        right[g] = _mm512_permutex2var_epi32(v0, odds, v1);
    }
    for (unsigned i = 0; i < 16; i += 2) {
        const __m512i k0 = key(i);
        const __m512i k1 = key(i + 1);
        for (unsigned g = 0; g < Groups; ++g) {
            left[g] = _mm512_xor_si512(left[g], k0);
            right[g] = _mm512_xor_si512(right[g], F(t, left[g]));
        }
        for (unsigned g = 0; g < Groups; ++g) {
            right[g] = _mm512_xor_si512(right[g], k1);
            left[g] = _mm512_xor_si512(left[g], F(t, right[g]));
        }
    }
    const __m512i k16 = key(16);
    const __m512i k17 = key(17);
    for (unsigned g = 0; g < Groups; ++g) {
        // The halves cross over here, as the cipher ends without a last exchange.
        const __m512i outLeft = _mm512_xor_si512(right[g], k17);
        const __m512i outRight = _mm512_xor_si512(left[g], k16);
        unsigned char* out = output + g * kLanes * kBlockBytes;
        // Reversing the bytes of a word twice restores it, so the mask used for loading serves for
        // storing too.
        _mm512_storeu_si512(out, _mm512_shuffle_epi8(_mm512_permutex2var_epi32(outLeft, firstHalf, outRight), swap));
        _mm512_storeu_si512(out + 64, _mm512_shuffle_epi8(_mm512_permutex2var_epi32(outLeft, secondHalf, outRight), swap));
    }
}

template <bool Decipher>
std::size_t Cipher(const std::uint32_t (&p)[18], const std::uint32_t (&s)[4][256], const unsigned char* input,
                   unsigned char* output, std::size_t blocks)
{
    const Tables t{reinterpret_cast<const int*>(&s[0][0]), _mm512_set1_epi32(0xFF), _mm512_set1_epi32(256),
                   _mm512_set1_epi32(512), _mm512_set1_epi32(768)};
    std::size_t b = 0;
    // With 55 blocks this loop takes 32 and the next one 16; 48 is returned and 7 stay with the
    // caller.
    for (; b + kGroups * kLanes <= blocks; b += kGroups * kLanes)
        CipherGroups<Decipher, kGroups>(p, t, input + b * kBlockBytes, output + b * kBlockBytes);
    for (; b + kLanes <= blocks; b += kLanes) CipherGroups<Decipher, 1>(p, t, input + b * kBlockBytes, output + b * kBlockBytes);
    return b;
}

} // namespace

std::size_t CipherBlocks(bool decipher, const std::uint32_t (&pArray)[18], const std::uint32_t (&sBoxes)[4][256],
                         const unsigned char* input, unsigned char* output, std::size_t blocks)
{
    return decipher ? Cipher<true>(pArray, sBoxes, input, output, blocks)
                    : Cipher<false>(pArray, sBoxes, input, output, blocks);
}

} // namespace HVX::BlowFish::WideEcb

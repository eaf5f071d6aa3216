/*
 * Runs the Blowfish cipher over single blocks and over whole buffers in ECB, CBC or CFB. The
 * constructor mixes the key into its own copies of the initial tables, then replaces them with the
 * output of its own block encryption, so CipherBlocks is already at work while the object is being
 * built. Later calls read those tables without changing them. ECB buffers go through CipherEcb,
 * which deals out groups of blocks to the wide kernel or to CipherEcbGroup; CBC and CFB go block
 * by block, carrying a chain value along.
 */
#include "BlowFish/BlowFish.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "BlowFish/WideEcb.h"

namespace HVX::BlowFish {
namespace {

constexpr std::uint64_t kMaxKeyBytes = 56;
constexpr std::uint64_t kBlockBytes = 8;

// ECB blocks are independent: enciphering several at once lets their S-box lookups overlap,
// which a one-block-at-a-time loop leaves on the table.
constexpr unsigned kInterleave = 4;

// Below this the wide kernel's setup is not paid back.
[[maybe_unused]] constexpr std::uint64_t kWideMinimumBlocks = 16;

// The bytes are widened before the shift: a plain unsigned char would promote to int, and a first
// byte of 0x80 or more would reach its sign bit. Bytes 01 02 03 04 give 0x01020304 whatever the
// processor's byte order.
inline std::uint32_t LoadBig(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

inline void StoreBig(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

inline SBlock LoadBlock(const unsigned char* p) { return SBlock(LoadBig(p), LoadBig(p + 4)); }

inline void StoreBlock(unsigned char* p, const SBlock& b)
{
    StoreBig(p, b.m_uiLeft);
    StoreBig(p + 4, b.m_uiRight);
}

inline SBlock Xor(const SBlock& a, const SBlock& b)
{
    return SBlock(a.m_uiLeft ^ b.m_uiLeft, a.m_uiRight ^ b.m_uiRight);
}

void CheckLength(std::uint64_t length)
{
    if (length == 0 || length % kBlockBytes != 0)
        throw std::length_error("Incorrect buffer length-" + std::to_string(length));
}

} // namespace

// Takes Count independent blocks through the 16 rounds in step, left[k] and right[k] being block
// k, and writes the results over the input halves. Both directions share this code; they differ in
// the order of the subkeys.
template <bool Decipher, unsigned Count>
void CBlowFish::CipherBlocks(std::uint32_t (&left)[Count], std::uint32_t (&right)[Count]) const
{
    // The halves live in locals for the whole cipher: written through the caller's arrays, every
    // store could alias the tables, and the compiler would reload them and the halves each round.
    std::uint32_t l[Count];
    std::uint32_t r[Count];
#pragma GCC unroll 8
    for (unsigned k = 0; k < Count; ++k) {
        l[k] = left[k];
        r[k] = right[k];
    }
    const auto& s = m_auiSBoxes;
    const auto f = [&s](std::uint32_t x) {
        return ((s[0][x >> 24] + s[1][(x >> 16) & 0xFF]) ^ s[2][(x >> 8) & 0xFF]) + s[3][x & 0xFF];
    };
    // Deciphering walks the subkeys backwards: p(0) is entry 17 and p(17) is entry 0, which undoes
    // the rounds from last to first.
    const auto p = [this](unsigned i) { return m_auiPArray[Decipher ? 17 - i : i]; };

    // Two rounds per step, so the halves trade roles instead of being exchanged.
#pragma GCC unroll 8
    for (unsigned i = 0; i < 16; i += 2) {
#pragma GCC unroll 8
        for (unsigned k = 0; k < Count; ++k) {
            l[k] ^= p(i);
            r[k] ^= f(l[k]);
        }
#pragma GCC unroll 8
        for (unsigned k = 0; k < Count; ++k) {
            r[k] ^= p(i + 1);
            l[k] ^= f(r[k]);
        }
    }
#pragma GCC unroll 8
    for (unsigned k = 0; k < Count; ++k) {
        // The cipher ends without a last exchange of the halves, so r goes out on the left and l
        // on the right. Deciphering with the same loop depends on this crossing.
        left[k] = r[k] ^ p(17);
        right[k] = l[k] ^ p(16);
    }
}

// Loads the whole group before the first store, so output may equal input.
template <bool Decipher, unsigned Count>
void CBlowFish::CipherEcbGroup(const unsigned char* input, unsigned char* output) const
{
    std::uint32_t l[Count];
    std::uint32_t r[Count];
    for (unsigned k = 0; k < Count; ++k) {
        l[k] = LoadBig(input + k * kBlockBytes);
        r[k] = LoadBig(input + k * kBlockBytes + 4);
    }
    CipherBlocks<Decipher, Count>(l, r);
    for (unsigned k = 0; k < Count; ++k) {
        StoreBig(output + k * kBlockBytes, l[k]);
        StoreBig(output + k * kBlockBytes + 4, r[k]);
    }
}

template <bool Decipher>
void CBlowFish::CipherEcb(const unsigned char* input, unsigned char* output, std::uint64_t length) const
{
    const std::uint64_t blocks = length / kBlockBytes;
    std::uint64_t b = 0;
#ifdef HVX_WIDE_ECB
    // The kernel returns how many leading blocks it did, and the code below goes on from there.
    // With 39 blocks it does 32, the loop one group of 4 and the switch the last 3.
    if (blocks >= kWideMinimumBlocks && WideEcb::Available())
        b = WideEcb::CipherBlocks(Decipher, m_auiPArray, m_auiSBoxes, input, output, blocks);
#endif
    for (; b + kInterleave <= blocks; b += kInterleave)
        CipherEcbGroup<Decipher, kInterleave>(input + b * kBlockBytes, output + b * kBlockBytes);
    // The last few blocks go together too: a short entry is often only a group or two long.
    const unsigned char* in = input + b * kBlockBytes;
    unsigned char* out = output + b * kBlockBytes;
    static_assert(kInterleave == 4, "the tail below handles up to three blocks");
    // Count is a template argument, so the run-time remainder has to pick an instantiation; a
    // remainder of 0 leaves nothing to do.
    switch (blocks - b) {
    case 3: CipherEcbGroup<Decipher, 3>(in, out); break;
    case 2: CipherEcbGroup<Decipher, 2>(in, out); break;
    case 1: CipherEcbGroup<Decipher, 1>(in, out); break;
    default: break;
    }
}

CBlowFish::CBlowFish(const unsigned char* key, std::uint64_t keyLength, const SBlock& chainBlock)
    : m_chainBlock(chainBlock)
{
    if (keyLength == 0) throw std::length_error("Incorrect key length");

    std::memcpy(m_auiPArray, scm_auiInitP, sizeof m_auiPArray);
    std::memcpy(m_auiSBoxes, scm_auiInitS, sizeof m_auiSBoxes);

    const std::uint64_t n = std::min(keyLength, kMaxKeyBytes);
    std::uint64_t pos = 0;
    // The key repeats without restarting at word boundaries: a 3-byte key A B C gives the words
    // ABCA, BCAB, CABC and so on. The 18 words take 72 bytes, so even a 56-byte key wraps round.
    for (auto& sub : m_auiPArray) {
        std::uint32_t word = 0;
        for (int i = 0; i < 4; ++i) {
            word = (word << 8) | key[pos];
            pos = (pos + 1 == n) ? 0 : pos + 1;
        }
        sub ^= word;
    }

    // 521 chained encryptions, each with the tables as updated so far.
    SBlock block;
    // The block is carried from pair to pair and from table to table, and Encrypt reads the
    // entries just written, so the filling order is part of the key schedule. The P-array takes 9
    // encryptions and the four boxes 128 apiece: 9 + 512 = 521.
    const auto refill = [this, &block](std::uint32_t* words, std::size_t count) {
        for (std::size_t i = 0; i < count; i += 2) {
            Encrypt(block);
            words[i] = block.m_uiLeft;
            words[i + 1] = block.m_uiRight;
        }
    };
    refill(m_auiPArray, 18);
    for (auto& box : m_auiSBoxes) refill(box, 256);
}

void CBlowFish::Encrypt(SBlock& block) const
{
    std::uint32_t l[1] = {block.m_uiLeft};
    std::uint32_t r[1] = {block.m_uiRight};
    CipherBlocks<false, 1>(l, r);
    block = SBlock(l[0], r[0]);
}

void CBlowFish::Decrypt(SBlock& block) const
{
    std::uint32_t l[1] = {block.m_uiLeft};
    std::uint32_t r[1] = {block.m_uiRight};
    CipherBlocks<true, 1>(l, r);
    block = SBlock(l[0], r[0]);
}

void CBlowFish::Encrypt(unsigned char* buffer, std::uint64_t length, std::int32_t mode) const
{
    Encrypt(buffer, buffer, length, mode);
}

void CBlowFish::Decrypt(unsigned char* buffer, std::uint64_t length, std::int32_t mode) const
{
    Decrypt(buffer, buffer, length, mode);
}

void CBlowFish::Encrypt(const unsigned char* input, unsigned char* output, std::uint64_t length,
                        std::int32_t mode) const
{
    CheckLength(length);
    if (mode != CBC && mode != CFB) {
        CipherEcb<false>(input, output, length);
        return;
    }
    SBlock chain = m_chainBlock;
    for (std::uint64_t off = 0; off < length; off += kBlockBytes) {
        const SBlock clear = LoadBlock(input + off);
        // On entry chain is the previous enciphered block, or m_chainBlock for the first. CBC
        // mixes the clear text in before the cipher, CFB after it; either way chain ends up as the
        // block to store.
        if (mode == CBC) {
            chain = Xor(clear, chain);
            Encrypt(chain);
        } else {
            Encrypt(chain);
            chain = Xor(clear, chain);
        }
        StoreBlock(output + off, chain);
    }
}

void CBlowFish::Decrypt(const unsigned char* input, unsigned char* output, std::uint64_t length,
                        std::int32_t mode) const
{
    CheckLength(length);
    if (mode != CBC && mode != CFB) {
        CipherEcb<true>(input, output, length);
        return;
    }
    SBlock chain = m_chainBlock;
    for (std::uint64_t off = 0; off < length; off += kBlockBytes) {
        // Kept apart until the end of the step: it becomes the next chain value, and when output
        // equals input the store below overwrites its bytes.
        const SBlock enciphered = LoadBlock(input + off);
        SBlock clear;
        if (mode == CBC) {
            clear = enciphered;
            Decrypt(clear);
            clear = Xor(clear, chain);
        } else {
            // CFB runs the forward cipher in this direction too, because it must rebuild the same
            // mask that enciphering XORed in.
            Encrypt(chain);
            clear = Xor(enciphered, chain);
        }
        chain = enciphered;
        StoreBlock(output + off, clear);
    }
}

} // namespace HVX::BlowFish

// CBC and CFB (and ECB) against libcrypto's Blowfish on random buffers and keys: same key,
// same IV, same bytes out.

#include <gtest/gtest.h>
#include <openssl/blowfish.h>

#include <cstdint>
#include <random>
#include <vector>

#include "BlowFish/BlowFish.h"

namespace {

using HVX::BlowFish::CBlowFish;
using HVX::BlowFish::SBlock;
using Bytes = std::vector<unsigned char>;

struct Sample {
    Bytes key;
    Bytes iv;
    Bytes data;
};

// Key lengths run from 1 to 56 bytes, and the data is whole 8-byte blocks, 8 to 800 bytes, so ECB
// and CBC need no padding. Each call draws from the shared generator, so a fixed seed repeats the
// same series of samples.
Sample RandomSample(std::mt19937& rng)
{
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<std::size_t> keyLength(1, 56);
    // Up to 100 blocks: ECB also goes through the wide kernel, in groups of 32 and 16 blocks.
    std::uniform_int_distribution<std::size_t> blocks(1, 100);
    Sample s;
    s.key.resize(keyLength(rng));
    s.iv.resize(8);
    s.data.resize(8 * blocks(rng));
    // The vectors must have their sizes by now, since this loop only overwrites existing bytes.
    for (auto* v : {&s.key, &s.iv, &s.data})
        for (auto& b : *v) b = static_cast<unsigned char>(byte(rng));
    return s;
}

std::uint32_t Big(const unsigned char* p)
{
    // Each byte is widened before its shift: as a promoted int, a first byte of 0x80 or more would
    // not fit after a shift by 24. Bytes 01 02 03 04 give 0x01020304.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// SBlock takes the IV as two words while libcrypto takes it as eight bytes, so both halves are
// read big-endian to give the two sides the same IV.
CBlowFish Ours(const Sample& s) { return CBlowFish(s.key.data(), s.key.size(), SBlock(Big(&s.iv[0]), Big(&s.iv[4]))); }

BF_KEY Theirs(const Sample& s)
{
    BF_KEY key;
    BF_set_key(&key, static_cast<int>(s.key.size()), s.key.data());
    return key;
}

Bytes PeerEcb(const Sample& s, int direction)
{
    const BF_KEY key = Theirs(s);
    Bytes out(s.data.size());
    // BF_ecb_encrypt handles exactly one 8-byte block per call, hence the loop.
    for (std::size_t i = 0; i < s.data.size(); i += 8) BF_ecb_encrypt(&s.data[i], &out[i], &key, direction);
    return out;
}

Bytes PeerCbc(const Sample& s, int direction)
{
    const BF_KEY key = Theirs(s);
    // libcrypto writes the running chain value back into the IV buffer, so it gets a copy and the
    // sample stays usable for the next mode.
    Bytes iv = s.iv;
    Bytes out(s.data.size());
    BF_cbc_encrypt(s.data.data(), out.data(), static_cast<long>(s.data.size()), &key, iv.data(), direction);
    return out;
}

Bytes PeerCfb(const Sample& s, int direction)
{
    const BF_KEY key = Theirs(s);
    Bytes iv = s.iv;
    // This is the byte position within the current keystream block, and 0 starts the stream at a
    // block boundary.
    int num = 0;
    Bytes out(s.data.size());
    BF_cfb64_encrypt(s.data.data(), out.data(), static_cast<long>(s.data.size()), &key, iv.data(), &num,
                     direction);
    return out;
}

TEST(BlowFishAgainstLibcrypto, AllModesBothDirectionsOnRandomBuffers)
{
    struct Mode {
        std::int32_t ours;
        Bytes (*peer)(const Sample&, int);
    };
    const Mode modes[] = {{CBlowFish::ECB, PeerEcb}, {CBlowFish::CBC, PeerCbc}, {CBlowFish::CFB, PeerCfb}};

    std::mt19937 rng(20261220);
    for (int round = 0; round < 200; ++round) {
        const Sample s = RandomSample(rng);
        // One const cipher serves all three modes in both directions, so every call has to start
        // again from the sample's IV. A chain value kept between calls would break the comparison
        // with the peers, which start afresh each time.
        const CBlowFish bf = Ours(s);
        for (const auto& m : modes) {
            Bytes enciphered(s.data.size());
            bf.Encrypt(s.data.data(), enciphered.data(), s.data.size(), m.ours);
            ASSERT_EQ(enciphered, m.peer(s, BF_ENCRYPT)) << "mode " << m.ours << ", round " << round;

            Sample back = s;
            back.data = enciphered;
            Bytes deciphered = enciphered;
            // Deciphering runs in place, while the enciphering above goes from one buffer to
            // another, so both call forms are covered.
            bf.Decrypt(deciphered.data(), deciphered.size(), m.ours);
            ASSERT_EQ(deciphered, m.peer(back, BF_DECRYPT)) << "mode " << m.ours << ", round " << round;
            ASSERT_EQ(deciphered, s.data);
        }
    }
}

} // namespace

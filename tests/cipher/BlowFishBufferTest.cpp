// Buffer rules of the cipher: padding, length errors, mode numbers, chaining per call, key
// length rules and the passphrase conversion.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "BlowFish/BlowFish.h"
#include "BlowFish/BlowfishBuffer.h"
#include "Util/ByteBuffer.h"

namespace {

using HVX::BlowFish::CBlowFish;
using HVX::BlowFish::SBlock;
using HVX::Util::ByteBuffer;
using Bytes = std::vector<unsigned char>;

// A nonzero chain makes even the first CBC block differ from its ECB form, since CBC mixes the
// chain into that block before enciphering it. Each cipher made by FromText shares it, so results
// for two keys differ by the key alone.
const SBlock kChain(0x01234567u, 0x89ABCDEFu);

// The key goes in as pointer and length, so the string's terminating NUL is no part of it.
CBlowFish FromText(const std::string& key)
{
    return CBlowFish(reinterpret_cast<const unsigned char*>(key.data()), key.size(), kChain);
}

// The factor 37 is odd, so values repeat only after 256 bytes and no two blocks in these tests are
// equal. The sum is cut to a byte: index 7 gives 7 * 37 + 11 = 270, stored as 14.
Bytes Pattern(std::size_t n)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 37 + 11);
    return b;
}

// Takes the data by value, so the caller's clear text survives for later comparisons. The size
// must be a nonzero multiple of 8, as Encrypt does no padding and throws otherwise.
Bytes Enciphered(const CBlowFish& bf, Bytes data, std::int32_t mode)
{
    bf.Encrypt(data.data(), data.size(), mode);
    return data;
}

Bytes Contents(const ByteBuffer& b) { return Bytes(b.GetAddress(), b.GetAddress() + b.GetSize()); }

TEST(BlowfishEncrypt, PadsToWholeBlocksAndRoundTrips)
{
    CBlowFish bf = FromText("padding key");
    // Sizes round up to the next multiple of 8, so 9 becomes 16, but a size that is already whole
    // gains no extra block: 8 stays 8.
    const struct {
        std::size_t size;
        std::size_t padded;
    } cases[] = {{1, 8}, {5, 8}, {8, 8}, {9, 16}, {16, 16}};
    for (const auto& c : cases) {
        const Bytes clear = Pattern(c.size);
        ByteBuffer buffer(clear.data(), clear.size());
        ASSERT_TRUE(HVX::BlowFish::BlowfishEncrypt(bf, buffer));
        ASSERT_EQ(buffer.GetSize(), c.padded) << c.size;
        ASSERT_TRUE(HVX::BlowFish::BlowfishDecrypt(bf, buffer));
        // Deciphering does not restore the old size. Five bytes come back as eight, the last three
        // zero, and nothing in the buffer tells padding from data.
        Bytes expected = clear;
        expected.resize(c.padded, 0);
        EXPECT_EQ(Contents(buffer), expected) << c.size;
    }
}

TEST(BlowfishDecrypt, RefusesPartialBlocksWithoutTouchingTheBuffer)
{
    CBlowFish bf = FromText("k");
    const Bytes clear = Pattern(12);
    // Twelve bytes are one whole block and a half. The first block could be deciphered, so the
    // unchanged contents show that the size is judged before any work.
    ByteBuffer buffer(clear.data(), clear.size());
    EXPECT_FALSE(HVX::BlowFish::BlowfishDecrypt(bf, buffer));
    EXPECT_EQ(Contents(buffer), clear);
}

TEST(BlowFishErrors, LengthErrorsCarryTheLengthAndWriteNothing)
{
    EXPECT_THROW(
        {
            try {
                // The inner catch checks only the message; the rethrow is needed for EXPECT_THROW
                // to see the exception at all.
                CBlowFish(nullptr, 0, kChain);
            } catch (const std::length_error& e) {
                EXPECT_STREQ(e.what(), "Incorrect key length");
                throw;
            }
        },
        std::length_error);

    const CBlowFish bf = FromText("key");
    // The data behind each length is 16 bytes. With 13 a whole first block is available, so
    // unchanged bytes prove that the check precedes the first write.
    for (std::size_t n : {0u, 7u, 13u}) {
        for (std::int32_t mode : {CBlowFish::ECB, CBlowFish::CBC, CBlowFish::CFB}) {
            Bytes data = Pattern(16);
            const Bytes before = data;
            try {
                bf.Encrypt(data.data(), n, mode);
                ADD_FAILURE() << "no error for length " << n;
            } catch (const std::length_error& e) {
                EXPECT_EQ(std::string(e.what()), "Incorrect buffer length-" + std::to_string(n));
            }
            EXPECT_THROW(bf.Decrypt(data.data(), n, mode), std::length_error);
            EXPECT_EQ(data, before);
        }
    }

    CBlowFish mutableBf = bf;
    ByteBuffer empty;
    // An empty buffer throws in both directions, unlike the 12-byte buffer above, which
    // BlowfishDecrypt refuses by returning false. Callers have to expect both kinds of failure.
    EXPECT_THROW(static_cast<void>(HVX::BlowFish::BlowfishEncrypt(mutableBf, empty)), std::length_error);
    EXPECT_THROW(static_cast<void>(HVX::BlowFish::BlowfishDecrypt(mutableBf, empty)), std::length_error);
}

TEST(BlowFishModes, UnknownModeNumbersMeanEcb)
{
    const CBlowFish bf = FromText("modes");
    const Bytes clear = Pattern(40);
    const Bytes ecb = Enciphered(bf, clear, CBlowFish::ECB);
    // A mode outside the three named ones is no error. The two checks after the loop keep this one
    // meaningful: they show that the mode number does change the output.
    for (std::int32_t mode : {3, 7, -1, 1000})
        EXPECT_EQ(Enciphered(bf, clear, mode), ecb) << mode;
    EXPECT_NE(Enciphered(bf, clear, CBlowFish::CBC), ecb);
    EXPECT_NE(Enciphered(bf, clear, CBlowFish::CFB), ecb);
}

TEST(BlowFishModes, ChainRestartsAtEveryCall)
{
    const CBlowFish bf = FromText("chain");
    const Bytes clear = Pattern(16);
    for (std::int32_t mode : {CBlowFish::CBC, CBlowFish::CFB}) {
        const Bytes whole = Enciphered(bf, clear, mode);
        Bytes split = clear;
        // Each call starts again from the cipher's own chain block. The first halves therefore
        // agree, while the second half of the split text is chained to kChain instead of to the
        // preceding cipher block. Data enciphered in one call must be deciphered in one call too.
        bf.Encrypt(split.data(), 8, mode);
        bf.Encrypt(split.data() + 8, 8, mode);
        EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + 8, split.begin())) << mode;
        EXPECT_FALSE(std::equal(whole.begin() + 8, whole.end(), split.begin() + 8)) << mode;
        EXPECT_EQ(Enciphered(bf, clear, mode), whole) << "same input, same output, mode " << mode;
        EXPECT_EQ(bf.ChainBlock(), kChain);
    }
}

TEST(BlowFishModes, CopyingFormEqualsInPlaceForm)
{
    const CBlowFish bf = FromText("copying");
    const Bytes clear = Pattern(48);
    for (std::int32_t mode : {CBlowFish::ECB, CBlowFish::CBC, CBlowFish::CFB}) {
        Bytes out(clear.size());
        bf.Encrypt(clear.data(), out.data(), clear.size(), mode);
        EXPECT_EQ(out, Enciphered(bf, clear, mode)) << mode;
        Bytes back(clear.size());
        bf.Decrypt(out.data(), back.data(), out.size(), mode);
        EXPECT_EQ(back, clear) << mode;
        // Here the ciphertext is deciphered over itself, so from this line on out holds clear
        // text. The copying form has to run before it, while out is still ciphertext.
        bf.Decrypt(out.data(), out.size(), mode);
        EXPECT_EQ(out, clear) << mode;
    }
}

TEST(BlowFishKeys, KeyBytesPastTheFiftySixthAndCyclicShortKeys)
{
    const Bytes clear = Pattern(24);
    const std::string long57(57, 'x');
    const std::string long56 = long57.substr(0, 56);
    std::string other57 = long57;
    // Index 56 is the 57th byte, the first one past the limit, so this key differs from long57
    // only where the cipher no longer looks.
    other57[56] = 'y';
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {long57, long56, true},
        {other57, long56, true},
        {"Q", "QQQQQQQQ", true},
        {"Q", std::string(56, 'Q'), true},
        {"AB", "ABABABAB", true},
        {"AB", "BA", false},
        {"Q", "R", false},
    };
    // Equal ciphertext over three blocks stands for equal key schedules. A short key acts as if
    // repeated, so "AB" equals "ABABABAB", while "BA" shows that byte order still counts.
    for (const auto& c : cases)
        EXPECT_EQ(Enciphered(FromText(c.a), clear, CBlowFish::ECB) == Enciphered(FromText(c.b), clear, CBlowFish::ECB),
                  c.same)
            << c.a << " / " << c.b;
}

TEST(BlowfishConvert, PassphraseIsRepeatedOrCutToThirtyTwoCharacters)
{
    // The checks inside are EXPECT, not ASSERT, because a fatal assertion returns without a value
    // and cannot be used in a lambda that returns one.
    const auto convert = [](const std::string& pass) {
        const Bytes clear = Pattern(20);
        ByteBuffer buffer(clear.data(), clear.size());
        EXPECT_TRUE(HVX::BlowFish::BlowfishConvert(pass, buffer, true));
        return Contents(buffer);
    };
    const std::string five = "abcde";
    const std::string forty = "0123456789abcdefghijklmnopqrstuvWXYZWXYZ";
    // Five characters repeat six times to 30, and "ab" completes the 32. The variant ending in X
    // differs only in the 32nd character, which proves that the last one still counts.
    EXPECT_EQ(convert(five), convert("abcdeabcdeabcdeabcdeabcdeabcdeab"));
    EXPECT_NE(convert(five), convert("abcdeabcdeabcdeabcdeabcdeabcdeaX"));
    // The cut comes at 32 characters, well before the 56 bytes the cipher itself would take, so
    // the final eight of the forty have no effect.
    EXPECT_EQ(convert(forty), convert(forty.substr(0, 32)));
    EXPECT_NE(convert(forty), convert(forty.substr(0, 31) + "!"));

    const Bytes clear = Pattern(20);
    ByteBuffer buffer(clear.data(), clear.size());
    ASSERT_TRUE(HVX::BlowFish::BlowfishConvert(five, buffer, true));
    ASSERT_TRUE(HVX::BlowFish::BlowfishConvert(five, buffer, false));
    Bytes expected = clear;
    // The 20 bytes were padded to 24 when enciphered, and converting back keeps the four zeros.
    expected.resize(24, 0);
    EXPECT_EQ(Contents(buffer), expected);
}

TEST(BlowfishConvert, EmptyPassphraseIsRefused)
{
    // Sixteen bytes are a valid size in either direction, so the refusal can come only from the
    // passphrase.
    const Bytes clear = Pattern(16);
    ByteBuffer buffer(clear.data(), clear.size());
    EXPECT_FALSE(HVX::BlowFish::BlowfishConvert("", buffer, true));
    EXPECT_FALSE(HVX::BlowFish::BlowfishConvert("", buffer, false));
    EXPECT_EQ(Contents(buffer), clear);
}

} // namespace

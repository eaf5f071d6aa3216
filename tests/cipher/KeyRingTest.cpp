// The key ring makes a key from a source's settings as the writers make it, and tells two
// settings apart as a reader following a log must to notice that its key changed.

#include <gtest/gtest.h>

#include <string>

#include "EncryptedLogFixture.h"
#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"
#include "Logging/SegmentHeaders/EncryptedSourceOpening.h"
#include "Logging/SegmentHeaders/KeyRing.h"

namespace {

using HVX::Logging::EncryptedMemoryLogger;
using namespace HVX::Logging::Sources;

struct Values {
    const char* a;
    const char* b;
    const char* chain;
};

// A ring key made from read's settings deciphers an entry a writer enciphered with write's
// settings exactly when the two give the same key; and the settings compare alike exactly
// when key and chaining block both agree (a change of either is a change to take up).
TEST(KeyRingTest, KeysAreMadeAndToldApartAsTheWritersMakeThem)
{
    const std::string defaultChain = "5A17C3E9B04D82F6";
    struct Case {
        const char* what;
        Values write, read;
        bool sameKey, sameSettings;
    } cases[] = {
        {"both unset", {"", "", ""}, {"", "", ""}, true, true},
        {"the built-in values written out", {DefaultEncryptionKeyA, DefaultEncryptionKeyB, defaultChain.c_str()}, {"", "", ""}, true, true},
        {"malformed values are the built-in ones", {"short", "far-too-long", "xyz"}, {"", "", ""}, true, true},
        {"one half differs", {"first-A1", "first-B1", ""}, {"first-A1", "other-B1", ""}, false, false},
        {"another key", {"first-A1", "first-B1", ""}, {"second-A", "second-B", ""}, false, false},
        {"another chaining block", {"first-A1", "first-B1", ""}, {"first-A1", "first-B1", "0123456789abcdef"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CipherSettings written = MakeCipherSettings(c.write.a, c.write.b, c.write.chain);
        const CipherSettings read = MakeCipherSettings(c.read.a, c.read.b, c.read.chain);
        EXPECT_EQ(SameSettings(written, read), c.sameSettings);

        hvxtest::LogInMemory<EncryptedMemoryLogger> log(2, 64);
        HVX::BlowFish::CBlowFish writer = MakeSourceCipher(written);
        log.m_Logger.setEncrypter(writer);
        ASSERT_TRUE(log.m_Logger.LogStr(hvxtest::SampleTime(), 1, 2, 0, "an entry"));
        const KeyCandidate key = MakeKeyCandidate("read", c.read.a, c.read.b, c.read.chain);
        std::string text;
        const auto outcome = EncryptedMemoryLogger::DecipherTextWith(key.cipher, 64, log.m_Logger.GetSlotByIndex(0), text);
        EXPECT_EQ(outcome == EncryptedMemoryLogger::Deciphered::Clean, c.sameKey);
        if (c.sameKey) {
            EXPECT_EQ(text, "an entry");
        }
        EXPECT_EQ(SameKeyForReading(key.cipher, writer), c.sameKey);
    }
    EXPECT_TRUE(SameSettings(BuiltInSettings(), MakeCipherSettings("", "", "")));
}

} // namespace

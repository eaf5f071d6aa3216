/*
 * Pins how cipher settings and log locations are derived from their inputs. The settings test
 * recomputes the expected key with a local helper, so fallbacks are compared with the library's
 * own default constants and not with copied bytes. The location tests cover the home lookup and a
 * root and suffix that stay in force between calls, so the test that sets them also clears them.
 */
#include "Logging/SegmentHeaders/LogSourceLocations.h"
#include "Logging/SegmentHeaders/SourceCipherSettings.h"

#include <gtest/gtest.h>

using namespace HVX::Logging::Sources;

namespace {

// Reads eight characters from each argument without checking its length, so both must hold at
// least that many.
std::array<unsigned char, 8> Combine(const char* a, const char* b)
{
    std::array<unsigned char, 8> key{};
    for (int i = 0; i < 8; ++i) {
        const auto v = static_cast<unsigned char>(a[i] & b[i]);
        key[i] = v == 0 ? 0x01 : v;
    }
    return key;
}

} // namespace

TEST(SourceCipherSettings, ValidValuesAreUsedAndMalformedOnesFallBack)
{
    const auto defaults = MakeCipherSettings("", "", "");
    EXPECT_EQ(defaults.key, Combine(DefaultEncryptionKeyA, DefaultEncryptionKeyB));
    EXPECT_EQ(defaults.chainBlock, DefaultEncryptionChainBlock);
    for (unsigned char byte : defaults.key) EXPECT_NE(byte, 0);

    // AND of the two keys, a zero byte raised to 0x01.
    const auto s = MakeCipherSettings("ABCDEFGH", "@@@@@@@@", "0123456789abcDEF");
    EXPECT_EQ(s.key, (std::array<unsigned char, 8>{0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40}));
    // '!' is 0x21 and '^' is 0x5E: they share no bits, so each AND gives 0 and becomes 1.
    EXPECT_EQ(MakeCipherSettings("!!!!!!!!", "^^^^^^^^", "").key,
              (std::array<unsigned char, 8>{1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(s.chainBlock, 0x0123456789ABCDEFull);

    struct Bad {
        const char* keyA;
        const char* chain;
    };
    // The chain values miss sixteen hex digits by one either way, or have sixteen characters with
    // an x, a g or a minus sign among them.
    const Bad bad[] = {{"short", "0123456789abcde"}, {"ninechars", "0123456789abcdef0"}, {"tab\tkey8", "0x23456789abcdef"}, {"\xc3\xa4\xc3\xa4xxxx", "0123456789abcdeg"}, {"", "-123456789abcdef"}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.keyA);
        const auto r = MakeCipherSettings(b.keyA, "ABCDEFGH", b.chain);
        // Fallback is per value: the valid second key is still combined with the default first
        // key.
        EXPECT_EQ(r.key, Combine(DefaultEncryptionKeyA, "ABCDEFGH"));
        EXPECT_EQ(r.chainBlock, DefaultEncryptionChainBlock);
    }
}

TEST(LogSourceLocations, HomeComesFromTheVariableElseTheUserDatabase)
{
    auto database = [] { return std::optional<std::string>("/home/db"); };
    auto noEntry = [] { return std::optional<std::string>(); };
    EXPECT_EQ(ResolveHome("/home/env", database), "/home/env");
    EXPECT_EQ(ResolveHome(nullptr, database), "/home/db");
    EXPECT_EQ(ResolveHome(nullptr, noEntry), std::nullopt);
    // A variable that is set but empty yields no home, even though the database has one.
    EXPECT_EQ(ResolveHome("", database), std::nullopt);
}

TEST(LogSourceLocations, TestLocationsRootFixedPathsAndSuffixFixedNames)
{
    EXPECT_EQ(FixedPath("/Halvex/Logging/Default.ini"), "/Halvex/Logging/Default.ini");
    EXPECT_EQ(FixedSegmentName("UMemVw"), "UMemVw");
    SetTestLocations("/tmp/root/", "_t1");
    // The root's trailing slash and the path's leading one merge into a single slash.
    EXPECT_EQ(FixedPath("/Halvex/Logging/Default.ini"), "/tmp/root/Halvex/Logging/Default.ini");
    EXPECT_EQ(FixedSegmentName("UMemVw"), "UMemVw_t1");
    SetTestLocations("", "");
    EXPECT_EQ(FixedPath("/Halvex/Logging/Default.ini"), "/Halvex/Logging/Default.ini");
}

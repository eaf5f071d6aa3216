// The encrypted logger: stored form of a text, output units, blank instances, file writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "BlowFish/BlowFish.h"
#include "EncryptedLogFixture.h"
#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"
#include "TestSegments.h"
#include "UnitReading.h"

namespace {

using HVX::BlowFish::CBlowFish;
using HVX::BlowFish::SBlock;
using HVX::Logging::EncryptedMemoryLogger;
using HVX::Logging::MemoryLogger;
using hvxtest::LogInMemory;
using hvxtest::ReadUnitsWith;
using hvxtest::SampleTime;
using Bytes = std::vector<unsigned char>;

using EncryptedLog = LogInMemory<EncryptedMemoryLogger>;
using PlainLog = LogInMemory<MemoryLogger>;

// The tests decipher with this cipher directly, to check stored bytes without going through the
// logger's own reading code.
const CBlowFish& DefaultKey() { return EncryptedMemoryLogger::DefaultEncrypter(); }

// The length is the first two bytes of a text area, in the machine's byte order. It is copied out
// because the address may be odd or lie inside a string, where a direct 16-bit read would not be
// valid.
std::uint16_t StoredLength(const unsigned char* area)
{
    std::uint16_t n;
    std::memcpy(&n, area, 2);
    return n;
}

// Stored texts and output units are both ECB, so the cipher's chain block plays no part. The size
// n must be a nonzero multiple of 8, or Decrypt throws; the source bytes stay as they are.
Bytes Deciphered(const CBlowFish& cipher, const unsigned char* data, std::size_t n)
{
    Bytes out(n);
    cipher.Decrypt(data, out.data(), n, CBlowFish::ECB);
    return out;
}

// Through the base reference an encrypted logger yields its enciphered unit and a plain one its
// readable line. Positions run from oldest to newest over all slots, so the single entry of a
// 1000-slot log is at 999, not 0.
std::string Formatted(MemoryLogger& logger, std::uint32_t position)
{
    std::ostringstream out;
    logger.OutputEntryToStream(out, position);
    return out.str();
}

// What a plain logger of the same geometry prints for the same entry.
std::string PlainLine(std::uint32_t length, std::uint16_t indent, const char* text)
{
    // The time, 42 and 0xabc are fixed here, so a test that compares with this line must log its
    // own entry with the same values.
    PlainLog plain(1000, length);
    EXPECT_TRUE(plain.m_Logger.LogStr(SampleTime(), 42, 0xabc, indent, text));
    return Formatted(plain.m_Logger, 999);
}

TEST(EncryptedMemoryLogger, StoresLengthAndCiphertextAndNoClearText)
{
    const std::string shortText = "ten chars!";
    const std::string longText(300, 'q');
    const struct {
        const std::string* text;
        std::uint16_t cipherBytes;
        std::string clear;
    } cases[] = {
        {&shortText, 16, shortText},
        {&longText, 248, longText.substr(0, 247)},
    };
    // The 256-byte area holds two length bytes and then whole blocks, with a NUL counted in the
    // text. Ten characters plus NUL make 11, rounded up to 16. For the long text, 254 bytes remain
    // after the length, which hold 31 blocks or 248 bytes, so 247 characters survive.
    for (const auto& c : cases) {
        EncryptedLog log(1000, 256);
        ASSERT_TRUE(log.m_Logger.LogStr(SampleTime(), 1, 2, 0, c.text->c_str()));
        const unsigned char* area = log.TextArea(0);
        ASSERT_EQ(StoredLength(area), c.cipherBytes);

        Bytes expected(c.clear.begin(), c.clear.end());
        expected.resize(c.cipherBytes, 0);
        EXPECT_EQ(Deciphered(DefaultKey(), area + 2, c.cipherBytes), expected);
        // Bytes behind the ciphertext must be zero, 238 of them for the short text and 6 for the
        // long one, so nothing of the clear text is left in the unused tail.
        EXPECT_EQ(Bytes(area + 2 + c.cipherBytes, area + 256), Bytes(256 - 2 - c.cipherBytes, 0));
        const std::string stored(reinterpret_cast<const char*>(area), 256);
        // Fragments are searched for, not the whole text, so that a partly overwritten copy would
        // be found as well.
        EXPECT_EQ(stored.find("qqqq"), std::string::npos);
        EXPECT_EQ(stored.find("chars"), std::string::npos);
    }
}

// A null text is stored as an empty one (and is never handed to a copy).
TEST(EncryptedMemoryLogger, NullTextIsStoredAsAnEmptyOne)
{
    EncryptedLog empty(1000, 256), null(1000, 256);
    ASSERT_TRUE(empty.m_Logger.LogStr(SampleTime(), 1, 2, 0, ""));
    ASSERT_TRUE(null.m_Logger.LogStr(SampleTime(), 1, 2, 0, nullptr));
    // ECB with one key gives the same bytes for the same text, so the two areas can be compared
    // whole, length and tail included.
    EXPECT_EQ(Bytes(null.TextArea(0), null.TextArea(0) + 256), Bytes(empty.TextArea(0), empty.TextArea(0) + 256));
}

TEST(EncryptedMemoryLogger, OutputUnitDeciphersToThePlainLineWithNulAndPadding)
{
    for (const auto* text : {"", "a 64-character text to show what one ordinary log entry takes..", "x"}) {
        EncryptedLog log(1000, 256);
        EXPECT_TRUE(log.m_Logger.LogStr(SampleTime(), 42, 0xabc, 3, text));
        const std::string unit = Formatted(log.m_Logger, 999);
        const std::string line = PlainLine(256, 3, text);

        // The line and its NUL are rounded up to whole blocks. A line of 55 characters fills 56
        // bytes exactly, while one of 56 needs 64. The unit adds two length bytes in front and a
        // newline behind, so 56 cipher bytes make a unit of 59.
        const std::size_t cipherBytes = (line.size() + 1 + 7) / 8 * 8;
        ASSERT_EQ(unit.size(), 2 + cipherBytes + 1) << text;
        EXPECT_EQ(StoredLength(reinterpret_cast<const unsigned char*>(unit.data())), cipherBytes);
        EXPECT_EQ(unit.back(), '\n');
        Bytes expected(line.begin(), line.end());
        expected.resize(cipherBytes, 0);
        EXPECT_EQ(Deciphered(DefaultKey(), reinterpret_cast<const unsigned char*>(unit.data()) + 2, cipherBytes),
                  expected)
            << text;
    }
}

TEST(EncryptedMemoryLogger, DamagedSlotsReadAsTheErrorTextWithTheirOtherFields)
{
    // The last case is broken even after the cut: L - 2 is 254, which is no multiple of 8.
    const struct {
        const char* name;
        std::uint16_t length;
    } cases[] = {{"no multiple of 8", 13}, {"zero", 0}, {"past the area, cut to L - 2", 0xFFFF}};
    for (const auto& c : cases) {
        EncryptedLog log(1000, 256);
        EXPECT_TRUE(log.m_Logger.LogStr(SampleTime(), 42, 0xabc, 0, "will be damaged"));
        // Only the two length bytes are overwritten. The record header in front of them stays
        // intact, which is why the expected line still carries the original time, 42, 0xabc and
        // indent.
        std::memcpy(log.TextArea(0), &c.length, 2);
        const auto units = ReadUnitsWith(DefaultKey(), Formatted(log.m_Logger, 999));
        EXPECT_TRUE(units.report.Whole()) << c.name;
        EXPECT_EQ(units.lines, std::vector{PlainLine(256, 0, EncryptedMemoryLogger::EncryptionErrorText)}) << c.name;
    }
}

// Whether a slot was enciphered with a given key: the writer's key gives the stored form at
// every length (empty, a block filled, cut to the area); another key gives it only by chance,
// as only the padding of the last block tells; a broken length is broken whatever the key.
TEST(EncryptedMemoryLogger, DecipheringWithAKeyTellsWhetherItIsTheWritersKey)
{
    using Deciphered = EncryptedMemoryLogger::Deciphered;
    const CBlowFish other(reinterpret_cast<const unsigned char*>("otherkey"), 8, SBlock(1, 2));
    std::string text;
    // With the NUL, seven characters fill one block with no padding, eight spill into a second
    // block, and the empty text still takes a whole block. The 300 characters are cut to 247.
    for (const std::string& written : {std::string(), std::string(7, 'a'), std::string(8, 'b'), std::string(300, 'q')}) {
        EncryptedLog log(1000, 256);
        ASSERT_TRUE(log.m_Logger.LogStr(SampleTime(), 1, 2, 0, written.c_str()));
        const auto* record = reinterpret_cast<const MemoryLogger::recordHeader*>(log.Slot(0));
        EXPECT_EQ(EncryptedMemoryLogger::DecipherTextWith(DefaultKey(), 256, record, text), Deciphered::Clean) << written;
        EXPECT_EQ(text, written.substr(0, 247));
        // A foreign key could pass by chance, but keys and texts are fixed here, so the outcome is
        // the same on every run.
        EXPECT_EQ(EncryptedMemoryLogger::DecipherTextWith(other, 256, record, text), Deciphered::OtherKey) << written;
        const std::uint16_t thirteen = 13;
        // Thirteen is no whole number of blocks, so the slot is reported broken with either key,
        // and text receives the error text instead of keeping the result of the previous call.
        std::memcpy(log.TextArea(0), &thirteen, 2);
        for (const CBlowFish* key : {&DefaultKey(), &other}) {
            EXPECT_EQ(EncryptedMemoryLogger::DecipherTextWith(*key, 256, record, text), Deciphered::Broken);
            EXPECT_EQ(text, EncryptedMemoryLogger::EncryptionErrorText);
        }
    }
    // By chance, about 1 in 260 entries of another key.
    constexpr std::uint32_t N = 4000;
    // There are as many slots as entries, so the ring does not wrap and entry i lies in slot i. At
    // 64 bytes a slot, the longest text, "entry 3999", is stored uncut.
    EncryptedLog log(N, 64);
    for (std::uint32_t i = 0; i < N; ++i) EXPECT_TRUE(log.m_Logger.LogStr(SampleTime(i), 1, 2, 0, ("entry " + std::to_string(i)).c_str()));
    std::uint32_t chance = 0;
    for (std::uint32_t i = 0; i < N; ++i) {
        const auto* record = reinterpret_cast<const MemoryLogger::recordHeader*>(log.Slot(i));
        ASSERT_EQ(EncryptedMemoryLogger::DecipherTextWith(DefaultKey(), 64, record, text), Deciphered::Clean);
        if (EncryptedMemoryLogger::DecipherTextWith(other, 64, record, text) == Deciphered::Clean) ++chance;
    }
    // At 1 in 260, about 15 of the 4000 entries would pass by chance. The limit of 40 leaves room
    // for that but fails if the padding check stops telling keys apart.
    EXPECT_LT(chance, N / 100);
}

TEST(EncryptedMemoryLogger, RecordsTooShortForOneBlockKeepNoClearText)
{
    // Nine bytes leave seven after the length, too few for a block. A plain log of this size would
    // keep all eight characters of the text, but here the area must stay zero and the entry reads
    // as the error text.
    EncryptedLog log(1000, 9);
    ASSERT_TRUE(log.m_Logger.LogStr(SampleTime(), 42, 0xabc, 0, "secret!!"));
    EXPECT_EQ(Bytes(log.TextArea(0), log.TextArea(0) + 9), Bytes(9, 0));
    const std::string unit = Formatted(log.m_Logger, 999);
    const auto units = ReadUnitsWith(DefaultKey(), unit);
    EXPECT_TRUE(units.report.Whole());
    EXPECT_EQ(units.lines, std::vector{PlainLine(9, 0, EncryptedMemoryLogger::EncryptionErrorText)}); // cut to L - 1
}

TEST(EncryptedMemoryLogger, OwnCipherIsACopyAndBlankInstancesUseTheDefaultKey)
{
    // The array includes the literal's NUL, so one is subtracted wherever such a key is passed.
    const unsigned char key[] = "another key";
    CBlowFish custom(key, sizeof key - 1, SBlock(5, 6));

    EncryptedLog written(1000, 256); // default key
    EXPECT_TRUE(written.m_Logger.LogStr(SampleTime(), 42, 0xabc, 0, "readable with the default key"));

    EncryptedMemoryLogger withCustom;
    withCustom.setEncrypter(custom);
    const unsigned char otherKey[] = "changed afterwards";
    // Changing the caller's cipher after setEncrypter shows whether the logger kept a copy. Had it
    // kept a reference, its units would now need the later key.
    custom = CBlowFish(otherKey, sizeof otherKey - 1, SBlock(0, 0));
    // Both this logger and the blank one below attach to the memory owned by written, which has to
    // outlive them. They read the same entry there, each with its own cipher.
    EXPECT_TRUE(withCustom.UseInitializedMemory(written.m_Block.data(), written.m_Block.size() * 8, nullptr));

    // A blank instance has the same dynamic type but no memory, so it must be attached before use.
    // It does not inherit the custom cipher: the entry comes out readable, and its unit opens with
    // the default key.
    auto blank = withCustom.GetBlankInstance();
    ASSERT_NE(dynamic_cast<EncryptedMemoryLogger*>(blank.get()), nullptr);
    EXPECT_TRUE(blank->UseInitializedMemory(written.m_Block.data(), written.m_Block.size() * 8, nullptr));

    const std::string fromBlank = Formatted(*blank, 999);
    auto units = ReadUnitsWith(DefaultKey(), fromBlank);
    EXPECT_TRUE(units.report.Whole());
    EXPECT_EQ(units.lines, std::vector{PlainLine(256, 0, "readable with the default key")});

    // The replaced cipher cannot read the default-key text: the stored ciphertext deciphers to
    // noise, and its unit is enciphered with the first custom key, not the later one.
    const std::string fromCustom = Formatted(withCustom, 999);
    const unsigned char firstKey[] = "another key";
    const CBlowFish first(firstKey, sizeof firstKey - 1, SBlock(5, 6));
    units = ReadUnitsWith(first, fromCustom);
    ASSERT_EQ(units.lines.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The start of the line is right although the text is noise, as the other fields are not
    // enciphered in the slot.
    EXPECT_EQ(units.lines[0].rfind(PlainLine(256, 0, "").substr(0, 50), 0), 0u);
    EXPECT_EQ(units.lines[0].find("readable"), std::string::npos);
}

// Binary mode keeps cipher bytes unchanged on every platform. A file that cannot be opened reads
// as an empty string, so whether it exists must be tested separately.
std::string FileContents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(EncryptedMemoryLoggerFiles, WholeLogRoundTripsThroughTheUnitReader)
{
    hvxtest::TempDir dir;
    EncryptedLog log(1000, 64);
    PlainLog plain(1000, 64);
    // Of the 1100 entries the first 100 are overwritten, which leaves entries 100 to 1099 and
    // exactly 1000 units. Every third text is too long and gets cut; the others contain a line
    // break, which must survive enciphering without ending the unit.
    for (int i = 0; i < 1100; ++i) { // wraps the ring
        const std::string text = "entry " + std::to_string(i) + (i % 3 == 0 ? std::string(80, '+') : "\nsecond line");
        EXPECT_TRUE(log.m_Logger.LogStr(SampleTime(1000LL * i), static_cast<std::uint32_t>(i), 0x77, static_cast<std::uint16_t>(i % 4),
                                        text.c_str()));
        // The plain log could hold more of the text than the encrypted one, so the cut is made by
        // hand; otherwise the long entries would differ.
        EXPECT_TRUE(plain.m_Logger.LogStr(SampleTime(1000LL * i), static_cast<std::uint32_t>(i), 0x77, static_cast<std::uint16_t>(i % 4),
                                          text.substr(0, 55).c_str())); // M - 1 = 55 characters survive in an L = 64 log
    }
    std::ostringstream plainOut;
    plain.m_Logger.OutputLoggingToStream(plainOut);

    const std::string path = dir.Str() + "/remote.log";
    ASSERT_TRUE(log.m_Logger.WriteCurrentLogDataToFile(path.c_str()));
    const std::string file = FileContents(path);
    const auto units = ReadUnitsWith(DefaultKey(), file);
    EXPECT_TRUE(units.report.Whole());
    ASSERT_EQ(units.lines.size(), 1000u);
    const std::string joined = units.Joined();
    const std::string expected = plainOut.str();
    // The mismatch serves only the failure message. The form with both end iterators also copes
    // with texts of different length.
    const auto diff = std::mismatch(joined.begin(), joined.end(), expected.begin(), expected.end());
    EXPECT_TRUE(joined == expected) << "first difference at byte " << (diff.first - joined.begin()) << ": "
                                    << std::string(diff.first, std::min(diff.first + 80, joined.end()));
}

TEST(EncryptedMemoryLoggerFiles, RangeWithoutEntriesMakesNoFile)
{
    hvxtest::TempDir dir;
    EncryptedLog log(1000, 256);
    EXPECT_TRUE(log.m_Logger.LogStr(SampleTime(), 1, 1, 0, "only entry")); // slot 0 = position 999
    const std::string empty = dir.Str() + "/empty.log";
    // The end of a range is exclusive, so 0 to 999 covers only blank positions and misses the
    // entry at 999. That counts as success without a file, and so does the reversed range 5 to 3.
    EXPECT_TRUE(log.m_Logger.WriteCurrentLogDataToFileWithRange(empty.c_str(), 0, 999));
    EXPECT_FALSE(std::filesystem::exists(empty));
    EXPECT_TRUE(log.m_Logger.WriteCurrentLogDataToFileWithRange(empty.c_str(), 5, 3));
    EXPECT_FALSE(std::filesystem::exists(empty));

    const std::string one = dir.Str() + "/one.log";
    // An end far past the last position is accepted and simply reaches the end of the log.
    EXPECT_TRUE(log.m_Logger.WriteCurrentLogDataToFileWithRange(one.c_str(), 0, 0xFFFFFFFFu));
    EXPECT_EQ(FileContents(one), Formatted(log.m_Logger, 999));

    const std::string unwritable = dir.Str() + "/no/such/dir.log";
    // This range includes the entry, so the file really has to be created, and the missing folder
    // makes the call fail. With an empty range the path would not be put to the test.
    EXPECT_FALSE(log.m_Logger.WriteCurrentLogDataToFileWithRange(unwritable.c_str(), 0, 1000));
}

} // namespace

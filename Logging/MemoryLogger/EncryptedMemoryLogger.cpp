#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Logging/MemoryLogger/HvxLogEncryptionHeader.h"
#include "Logging/MemoryLogger/OutputUnit.h"

namespace HVX::Logging {
namespace {

using HVX::BlowFish::CBlowFish;

constexpr std::uint32_t kLengthBytes = EncryptedMemoryLogger::StoredLengthBytes;
constexpr std::uint32_t kBlockBytes = 8;
constexpr std::uint32_t kMinRecordLength = kLengthBytes + kBlockBytes;
// The largest multiple of 8 the 16-bit length field can carry.
constexpr std::uint32_t kMaxCipherBytes = kUnitMaxCipherBytes;

constexpr std::uint32_t RoundUpToBlock(std::uint64_t n)
{
    return static_cast<std::uint32_t>((n + kBlockBytes - 1) / kBlockBytes * kBlockBytes);
}

unsigned char* TextArea(MemoryLogger::recordHeader* entry)
{
    return reinterpret_cast<unsigned char*>(entry) + sizeof(MemoryLogger::recordHeader);
}

const unsigned char* TextArea(const MemoryLogger::recordHeader* entry)
{
    return reinterpret_cast<const unsigned char*>(entry) + sizeof(MemoryLogger::recordHeader);
}

void StoreLength(unsigned char* at, std::uint64_t length)
{
    const auto value = static_cast<std::uint16_t>(length);
    std::memcpy(at, &value, kLengthBytes);
}

CBlowFish BuildDefaultEncrypter()
{
    const auto key = DefaultEncryptionKey();
    const HVX::BlowFish::SBlock chain(static_cast<std::uint32_t>(EncryptionChainBlock >> 32),
                                      static_cast<std::uint32_t>(EncryptionChainBlock));
    return CBlowFish(key.data(), key.size(), chain);
}

} // namespace

EncryptedMemoryLogger::EncryptedMemoryLogger() : m_Encrypter(DefaultEncrypter())
{
    EnableEncryption(); // no effect while detached; kept so a logger never claims less than it is
}

EncryptedMemoryLogger::~EncryptedMemoryLogger() = default;

const CBlowFish& EncryptedMemoryLogger::DefaultEncrypter()
{
    static const CBlowFish encrypter = BuildDefaultEncrypter();
    return encrypter;
}

void EncryptedMemoryLogger::setEncrypter(CBlowFish& encrypter) { m_Encrypter = encrypter; }

void EncryptedMemoryLogger::PrepareEntryForSubmittal(recordHeader* entry)
{
    const std::uint32_t length = GetRecordLength();
    unsigned char* area = TextArea(entry);
    if (length < kMinRecordLength) {
        // No room for the length and one block: leave no clear text behind.
        std::memset(area, 0, length);
        return;
    }
    const std::uint32_t maxCipher = std::min((length - kLengthBytes) & ~(kBlockBytes - 1), kMaxCipherBytes);

    // The text and its NUL, cut so the ciphertext fits; the cipher works in place at offset 2.
    std::uint32_t clear = static_cast<std::uint32_t>(::strnlen(reinterpret_cast<const char*>(area), length)) + 1;
    if (clear >= maxCipher) {
        clear = maxCipher;
        area[maxCipher - 1] = 0;
    }
    std::memmove(area + kLengthBytes, area, clear);
    std::memset(area + kLengthBytes + clear, 0, length - kLengthBytes - clear);
    const std::uint32_t cipherBytes = RoundUpToBlock(clear);
    StoreLength(area, cipherBytes);
    m_Encrypter.Encrypt(area + kLengthBytes, cipherBytes, CBlowFish::ECB);
}

HVX::Util::ByteBuffer EncryptedMemoryLogger::GetFormattedBufferFromRecord(const recordHeader* record)
{
    HVX::Util::ByteBuffer unit;
    if (record == nullptr) return unit;
    const std::uint32_t length = GetRecordLength();

    // The clear entry: the slot's head and the deciphered text, cut to L - 1 characters.
    std::vector<unsigned char> clearEntry(GetSizeOfEntry(length), 0);
    std::memcpy(clearEntry.data(), record, sizeof(recordHeader));
    unsigned char* clearText = clearEntry.data() + sizeof(recordHeader);

    const std::string text = DecipherText(record);
    std::copy(text.begin(), text.end(), clearText); // bytes, not a C string

    // The formatted line straight into the unit, enciphered there (huge indent levels cut).
    const std::uint64_t start = BeginOutputUnit(unit);
    AppendFormattedRecord(unit, reinterpret_cast<const recordHeader*>(clearEntry.data()));
    SealOutputUnit(unit, start, m_Encrypter);
    return unit;
}

std::string EncryptedMemoryLogger::DecipherText(const recordHeader* record) const
{
    std::string text;
    if (record != nullptr && GetRecordLength() != 0) (void)DecipherTextWith(m_Encrypter, GetRecordLength(), record, text);
    return text;
}

EncryptedMemoryLogger::Deciphered EncryptedMemoryLogger::DecipherTextWith(const CBlowFish& cipher,
                                                                          std::uint32_t length,
                                                                          const recordHeader* record, std::string& text)
{
    text.clear();
    if (record == nullptr || length == 0) return Deciphered::Broken;
    const std::uint32_t stored = StoredCipherBytes(TextArea(record), length);
    if (stored == 0) {
        // Foreign or damaged slots (also an empty ciphertext) read as the error text.
        text.assign(EncryptionErrorText, std::min<std::size_t>(sizeof EncryptionErrorText - 1, length - 1));
        return Deciphered::Broken;
    }
    // Deciphered straight into the text, then cut: one buffer per entry on the read-out path.
    text.resize(stored);
    cipher.Decrypt(TextArea(record) + kLengthBytes, reinterpret_cast<unsigned char*>(text.data()), stored, CBlowFish::ECB);
    const std::size_t nul = ::strnlen(text.data(), stored);
    // As PrepareEntryForSubmittal leaves it: the NUL in the last block, only zeros after it.
    const bool clean = nul < stored && nul + kBlockBytes >= stored &&
                       std::all_of(text.begin() + static_cast<std::ptrdiff_t>(nul), text.end(),
                                   [](char c) { return c == 0; });
    text.resize(std::min<std::size_t>(nul, length - 1));
    return clean ? Deciphered::Clean : Deciphered::OtherKey;
}

std::uint32_t EncryptedMemoryLogger::StoredCipherBytes(const unsigned char* area, std::uint32_t length)
{
    if (length < kMinRecordLength) return 0;
    std::uint16_t cipherBytes = 0;
    std::memcpy(&cipherBytes, area, kLengthBytes);
    // A length past the area is cut to it (and is then whole blocks only by chance).
    const std::uint32_t stored = std::min<std::uint32_t>(cipherBytes, length - kLengthBytes);
    return stored % kBlockBytes == 0 ? stored : 0;
}

std::unique_ptr<MemoryLogger> EncryptedMemoryLogger::GetBlankInstance() const
{
    return std::make_unique<EncryptedMemoryLogger>();
}

} // namespace HVX::Logging

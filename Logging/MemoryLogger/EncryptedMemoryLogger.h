#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "BlowFish/BlowFish.h"
#include "Logging/MemoryLogger/MemoryLogger.h"
#include "Util/ByteBuffer.h"

namespace HVX::Logging {

// A MemoryLogger whose entry texts are kept enciphered (Blowfish, ECB) in the shared log, so that
// reading the segment does not reveal them; time stamp, type, thread id and indent stay clear.
//
// Stored form of a text area of L bytes: a 16-bit ciphertext length c (host byte order), then c
// bytes of ciphertext of the text with its NUL, zero-padded to a multiple of 8, then zeros. The
// text keeps at most M - 1 characters, M = (L - 2) rounded down to a multiple of 8. A log needs
// L >= 10 (room for the length and one block); with a shorter L nothing readable is stored.
//
// Read-out writes one output unit per entry: a 16-bit length n, the formatted line with a NUL,
// zero-padded to a multiple of 8 and enciphered (n bytes), and a line feed (OutputUnit.h, which
// frames them for every reader).
//
// Threads: as for MemoryLogger; the cipher is only read while logging and reading out, so
// setEncrypter belongs before the logger is shared.
class EncryptedMemoryLogger : public MemoryLogger {
public:
    // Shown in place of a text that cannot be deciphered (a length that is 0 or no multiple of 8).
    static constexpr char EncryptionErrorText[] = "Error: encrypting string.";

    // Detached, with the default key (HvxLogEncryptionHeader.h).
    EncryptedMemoryLogger();
    EncryptedMemoryLogger(const EncryptedMemoryLogger&) = default;
    EncryptedMemoryLogger& operator=(const EncryptedMemoryLogger&) = default;
    ~EncryptedMemoryLogger() override;

    // Copies the whole cipher state; later changes to encrypter do not reach the logger.
    void setEncrypter(HVX::BlowFish::CBlowFish& encrypter);

    // The cipher every encrypted log starts with: key built from EncryptionKeyA and
    // EncryptionKeyB, chaining block EncryptionChainBlock. The key schedule runs once per process.
    static const HVX::BlowFish::CBlowFish& DefaultEncrypter();
    // The cipher this log's texts are enciphered and deciphered with (the default one unless
    // setEncrypter installed another, as the remote and utility sources do).
    const HVX::BlowFish::CBlowFish& Encrypter() const { return m_Encrypter; }

    // Enciphers the entry's text area in place into the stored form.
    void PrepareEntryForSubmittal(recordHeader* entry) override;
    // One output unit for a slot of this log (see above).
    HVX::Util::ByteBuffer GetFormattedBufferFromRecord(const recordHeader* record) override;
    // The clear text of a slot of this log (or a copy of one), cut to L - 1 characters;
    // EncryptionErrorText when it cannot be deciphered.
    std::string DecipherText(const recordHeader* record) const;

    // How a slot's ciphertext came out.
    enum class Deciphered {
        Clean,    // in the stored form: the text, its NUL and zeros to the end of its last block
        OtherKey, // whole ciphertext, but not in the stored form: enciphered with another key
                  // (or damaged). A wrong key still gives the stored form by chance, about once
                  // in 260 entries: only the last block's padding tells.
        Broken,   // no whole ciphertext (length 0 or no multiple of 8): EncryptionErrorText
    };
    // DecipherText with any cipher, for a log of record length recordLength, saying whether
    // the text came out clean; text is set in every case (the deciphered bytes for OtherKey).
    static Deciphered DecipherTextWith(const HVX::BlowFish::CBlowFish& cipher, std::uint32_t recordLength,
                                       const recordHeader* record, std::string& text);
    // The stored form's length field, at the start of the text area.
    static constexpr std::uint32_t StoredLengthBytes = 2;
    // The ciphertext bytes of a text area in the stored form (recordLength bytes at area), those
    // after the 2-byte length field: 0 when there is no whole ciphertext to decipher (the text
    // then reads as EncryptionErrorText).
    static std::uint32_t StoredCipherBytes(const unsigned char* area, std::uint32_t recordLength);
    // A detached EncryptedMemoryLogger with the default key (a cipher set with setEncrypter is
    // not carried over).
    std::unique_ptr<MemoryLogger> GetBlankInstance() const override;

protected:
    bool HasPlainEntries() const override { return false; }

private:
    HVX::BlowFish::CBlowFish m_Encrypter;
};

} // namespace HVX::Logging

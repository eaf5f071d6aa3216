#include "Logging/SegmentHeaders/KeyRotation.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"
#include "Logging/SegmentHeaders/EncryptedSourceOpening.h"
#include "Logging/SegmentHeaders/KeyRing.h"

namespace HVX::Logging::Sources {
namespace {

using HVX::Logging::EncryptedMemoryLogger;

std::int64_t Nanoseconds(const timespec& t)
{
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

KeyRotation::KeyRotation(std::string iniPath, ReadSettings read)
    : m_IniPath(std::move(iniPath)), m_Read(std::move(read)),
      m_BuiltIn(MakeKey(BuiltInSettings()))
{
    m_LastLook = Look();
    m_Keys.push_back(m_LastLook.exists ? MakeKey(m_Read()) : m_BuiltIn);
}

KeyRotation::Key KeyRotation::MakeKey(const CipherSettings& settings)
{
    return Key{settings, MakeSourceCipher(settings)};
}

const std::string& KeyRotation::UnknownKeyText()
{
    static const std::string text =
        std::string(EncryptedMemoryLogger::EncryptionErrorText) + " The entry could not be deciphered with any known key.";
    return text;
}

KeyRotation::FileLook KeyRotation::Look() const
{
    struct stat st {};
    if (::stat(m_IniPath.c_str(), &st) != 0) return {};
    return FileLook{true,
                    static_cast<std::uint64_t>(st.st_dev),
                    static_cast<std::uint64_t>(st.st_ino),
                    static_cast<std::uint64_t>(st.st_size),
                    Nanoseconds(st.st_mtim),
                    Nanoseconds(st.st_ctim)};
}

KeyRotation::Outcome KeyRotation::Decipher(std::uint32_t recordLength,
                                           const HVX::Logging::MemoryLogger::recordHeader* record, Clock::time_point now,
                                           std::string& text)
{
    using Deciphered = EncryptedMemoryLogger::Deciphered;
    const auto fits = [&](const Key& key) {
        return EncryptedMemoryLogger::DecipherTextWith(key.cipher, recordLength, record, text);
    };
    // The key in use deciphers nearly every entry: the rest is done only when it fails.
    switch (fits(m_Keys.front())) {
    case Deciphered::Clean: return Outcome::Deciphered;
    case Deciphered::Broken: return Outcome::Broken; // whatever the key
    case Deciphered::OtherKey: break;
    }
    // A key the file set when last read, that no entry had fitted yet.
    const auto tryUnconfirmed = [&] {
        if (!m_Unconfirmed || fits(*m_Unconfirmed) != Deciphered::Clean) return false;
        Promote(*m_Unconfirmed);
        m_Unconfirmed.reset();
        return true;
    };
    if (tryUnconfirmed()) return Outcome::Deciphered;
    // An earlier key, for entries written before a change; the file may set that key again, so
    // it is read again now and then (which keeps this path cheap: two keys and a clock).
    const auto fitsKnown = [&](const Key& key) {
        if (fits(key) != Deciphered::Clean) return false;
        if (now - m_LastRead >= RereadInterval) {
            Reread(now);
            if (m_Unconfirmed && SameSettings(m_Unconfirmed->settings, key.settings)) (void)tryUnconfirmed();
        }
        return true;
    };
    for (std::size_t i = 1; i < m_Keys.size(); ++i)
        if (fitsKnown(m_Keys[i])) return Outcome::Deciphered;
    const bool builtInKnown = std::any_of(m_Keys.begin(), m_Keys.end(),
                                          [&](const Key& k) { return SameSettings(k.settings, m_BuiltIn.settings); });
    if (!builtInKnown && fitsKnown(m_BuiltIn)) return Outcome::Deciphered;
    // No known key: perhaps the file was changed. A look at it is cheap, and it is read again
    // when it changed, else at most once per RereadInterval.
    if (!(Look() == m_LastLook) || now - m_LastRead >= RereadInterval) Reread(now);
    if (tryUnconfirmed()) return Outcome::Deciphered;
    text = UnknownKeyText();
    return Outcome::Unknown;
}

void KeyRotation::Reread(Clock::time_point now)
{
    m_LastRead = now;
    m_LastLook = Look();            // before reading: a change while it is read shows at the next look
    if (!m_LastLook.exists) return; // writers now make it, and use the built-in key
    const CipherSettings settings = m_Read();
    if (SameSettings(settings, m_Keys.front().settings))
        m_Unconfirmed.reset();
    else if (!m_Unconfirmed || !SameSettings(settings, m_Unconfirmed->settings))
        m_Unconfirmed = MakeKey(settings);
}

void KeyRotation::Promote(Key key)
{
    std::erase_if(m_Keys, [&](const Key& k) { return SameSettings(k.settings, key.settings); });
    m_Keys.insert(m_Keys.begin(), key);
    if (m_Keys.size() > 1 + EarlierKeys) m_Keys.erase(m_Keys.begin() + 1 + EarlierKeys, m_Keys.end());
    m_Changed = true;
}

bool KeyRotation::TakeKeyChange()
{
    return std::exchange(m_Changed, false);
}

} // namespace HVX::Logging::Sources

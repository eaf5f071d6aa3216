#pragma once

// The keys the entries of an enciphered log (remote, utility) may carry. A writer takes the key
// from the source's settings file when it opens the log, so once a site changed the key there,
// writers started since use the new one, while older entries, and writers still running, carry
// the earlier one. An entry is tried with the key in use; only when that fails, with the key
// the file set when last read (which, once it fits, is the key in use), the earlier keys,
// newest first, and the built-in key. The file is read again only on such a failure: at once
// when no known key fits and the file changed, else at most once a second. The keys are made
// and compared as the key ring (KeyRing.h) makes them, as the file readers' keys are.
//
// No lock: one object per followed log, used by one thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BlowFish/BlowFish.h"
#include "Logging/MemoryLogger/MemoryLogger.h"
#include "Logging/SegmentHeaders/SourceCipherSettings.h"

namespace HVX::Logging::Sources {

class KeyRotation {
public:
    using Clock = std::chrono::steady_clock;
    using ReadSettings = std::function<CipherSettings()>;

    static constexpr std::size_t EarlierKeys = 3; // kept besides the one in use
    static constexpr auto RereadInterval = std::chrono::seconds(1);

    // iniPath: the source's settings file (looked at to tell a change, named in messages);
    // read: the key settings it holds now, called only while it exists (reading would make it).
    KeyRotation(std::string iniPath, ReadSettings read);

    enum class Outcome {
        Deciphered, // text is the entry's clear text
        Broken,     // the slot holds no whole ciphertext: text is the store's error text
        Unknown,    // no known key deciphers it: text is UnknownKeyText()
    };
    Outcome Decipher(std::uint32_t recordLength, const HVX::Logging::MemoryLogger::recordHeader* record,
                     Clock::time_point now, std::string& text);

    // True once after the key in use changed to one read from the settings file.
    bool TakeKeyChange();
    const std::string& IniPath() const { return m_IniPath; }

    // Sent in place of the text of an entry that no known key deciphers; it begins like the
    // text the log store shows for a slot it cannot decipher.
    static const std::string& UnknownKeyText();

private:
    struct Key {
        CipherSettings settings;
        HVX::BlowFish::CBlowFish cipher;
    };
    // What tells that the settings file changed: where it is, its size and times.
    struct FileLook {
        bool exists = false;
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t modified = 0, changed = 0; // ns
        bool operator==(const FileLook&) const = default;
    };

    static Key MakeKey(const CipherSettings& settings);
    FileLook Look() const;
    // Reads the file: a key other than the one in use is kept in m_Unconfirmed.
    void Reread(Clock::time_point now);
    void Promote(Key key);

    std::string m_IniPath;
    ReadSettings m_Read;
    std::vector<Key> m_Keys; // the one in use first, then the earlier ones, newest first
    Key m_BuiltIn;
    std::optional<Key> m_Unconfirmed; // the file sets it, and no entry has fitted it yet
    FileLook m_LastLook;              // when the file was last read
    Clock::time_point m_LastRead{};
    bool m_Changed = false;
};

} // namespace HVX::Logging::Sources

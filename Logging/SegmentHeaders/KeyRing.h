#pragma once

// The key ring of the enciphered logs: the keys a log's entries or an enciphered file may carry,
// and how each is made, for everything that reads them (hvx-log-cat, the viewer, the forwarder).
// A dump or an archive member of the remote or utility log is enciphered with its source's key
// (built in, or the key settings of the source's INI file); a snapshot with the encrypted
// logger's own default key. A reader following a live enciphered log takes up its source's key
// changes through KeyRotation (KeyRotation.h), whose keys are made and compared here.

#include <string>
#include <string_view>
#include <vector>

#include "BlowFish/BlowFish.h"
#include "Logging/SegmentHeaders/SourceCipherSettings.h"

namespace HVX::Logging::Sources {

struct KeyCandidate {
    std::string name; // where the key comes from, for messages
    HVX::BlowFish::CBlowFish cipher;
};

// Whether two ciphers read alike (only the key counts: the units are ECB).
bool SameKeyForReading(const HVX::BlowFish::CBlowFish& a, const HVX::BlowFish::CBlowFish& b);
// Adds key to keys unless one there reads alike.
void AddUnique(std::vector<KeyCandidate>& keys, KeyCandidate key);
// The key settings of the remote and utility logs when their files set none.
CipherSettings BuiltInSettings();
// Whether two settings make the same cipher.
bool SameSettings(const CipherSettings& a, const CipherSettings& b);

// The settings' own form: keyA and keyB exactly 8 printable ASCII characters, chain exactly 16
// hexadecimal digits (empty: the built-in chaining block).
bool IsValidKeyText(std::string_view key);
bool IsValidChainText(std::string_view chain);

// A key from its three settings, as the writers make it: one that is not in the settings'
// own form gives the built-in value in its place.
KeyCandidate MakeKeyCandidate(std::string name, const std::string& keyA, const std::string& keyB,
                              const std::string& chain);

// The key of section [Logging] ("EncryptionKeyA", "EncryptionKeyB", "EncryptionChainBlock") of
// iniPath, made as the writers make it (a setting missing or malformed gives the built-in
// value). Empty with error set when the file cannot be read or sets none of the three. The
// file is only read, never created.
std::vector<KeyCandidate> KeyFromIniFile(const std::string& iniPath, std::string& error);

// In this order, without repeats: the keys set in this machine's remote and utility INI files
// (where those files exist and set them), the sources' built-in key, the encrypted logger's
// default key.
std::vector<KeyCandidate> DefaultKeyCandidates();

} // namespace HVX::Logging::Sources

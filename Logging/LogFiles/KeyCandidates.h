#pragma once

// The keys an enciphered log file may have been written with. A dump or an archive member of
// the remote or utility log is enciphered with its source's key (built in, or the key settings
// of the source's INI file); a snapshot with the encrypted logger's own default key.

#include <string>
#include <string_view>
#include <vector>

#include "BlowFish/BlowFish.h"

namespace HVX::Logging::LogFiles {

struct KeyCandidate {
    std::string name; // where the key comes from, for messages
    HVX::BlowFish::CBlowFish cipher;
};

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

} // namespace HVX::Logging::LogFiles

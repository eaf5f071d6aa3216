/*
 * Gathers the ciphers a log may have been written with, each with a name that says where it came
 * from. KeyFromIniFile takes one from a file the caller names and reports what is wrong with it;
 * DefaultKeyCandidates tries fixed places and then adds the built-in keys. Order matters, since a
 * cursor keeps the first of equally good keys and AddUnique the first of equal ones.
 */
#include "Logging/LogFiles/KeyCandidates.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "IniFile/IniFile.h"
#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"
#include "Logging/SegmentHeaders/EncryptedSourceOpening.h"
#include "Logging/SegmentHeaders/LogSourceLocations.h"
#include "Logging/SegmentHeaders/SourceCipherSettings.h"

namespace HVX::Logging::LogFiles {

namespace {

bool SameCipher(const HVX::BlowFish::CBlowFish& a, const HVX::BlowFish::CBlowFish& b)
{
    // Two keys that encipher a probe block alike are the same key for reading.
    unsigned char pa[16] = "hvx-log-probe-1", pb[16] = "hvx-log-probe-1";
    // Enciphers in place, hence a copy of the probe for each cipher. Its 15 characters and the
    // terminating zero make 16 bytes, two whole Blowfish blocks.
    a.Encrypt(pa, sizeof pa);
    b.Encrypt(pb, sizeof pb);
    return std::memcmp(pa, pb, sizeof pa) == 0;
}

void AddUnique(std::vector<KeyCandidate>& keys, KeyCandidate key)
{
    for (const auto& k : keys)
        if (SameCipher(k.cipher, key.cipher)) return;
    keys.push_back(std::move(key));
}

bool Readable(const std::string& path)
{
    // With ec, a path that cannot be examined gives false instead of an exception. The type test
    // also turns away directories, which some platforms let a stream open.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream probe(path);
    return probe.good();
}

} // namespace

bool IsValidKeyText(std::string_view key)
{
    if (key.size() != 8) return false;
    // Bytes above 0x7F fail whether char is signed (negative, so below 0x20) or unsigned (above
    // 0x7E).
    for (char c : key)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

bool IsValidChainText(std::string_view chain)
{
    if (chain.size() != 16) return false;
    for (char c : chain)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

KeyCandidate MakeKeyCandidate(std::string name, const std::string& keyA, const std::string& keyB,
                              const std::string& chain)
{
    const auto settings = Sources::MakeCipherSettings(keyA, keyB, chain);
    return KeyCandidate{std::move(name), Sources::MakeSourceCipher(settings)};
}

// An empty result means failure, with the reason in error; on success error is left as it was.
std::vector<KeyCandidate> KeyFromIniFile(const std::string& iniPath, std::string& error)
{
    if (!Readable(iniPath)) {
        error = "cannot read " + iniPath;
        return {};
    }
    const HVX::IniFile::IniFile ini(iniPath);
    const std::string a = ini.GetString("Logging", "EncryptionKeyA", "");
    const std::string b = ini.GetString("Logging", "EncryptionKeyB", "");
    const std::string chain = ini.GetString("Logging", "EncryptionChainBlock", "");
    if (!IsValidKeyText(a) || !IsValidKeyText(b)) {
        error = iniPath + ": section [Logging] needs EncryptionKeyA and EncryptionKeyB of 8 printable ASCII characters each";
        return {};
    }
    // Without this entry chain is empty, which is accepted here although IsValidChainText would
    // refuse it for its length.
    if (!chain.empty() && !IsValidChainText(chain)) {
        error = iniPath + ": EncryptionChainBlock must be 16 hexadecimal digits";
        return {};
    }
    std::vector<KeyCandidate> keys;
    keys.push_back(MakeKeyCandidate("the key of " + iniPath, a, b, chain));
    return keys;
}

std::vector<KeyCandidate> DefaultKeyCandidates()
{
    std::vector<KeyCandidate> keys;
    for (const char* absolute : {"/Halvex/Logging/TavrinRemote/TavrinRemoteLogging.ini", "/Halvex/Logging/Default.ini"}) {
        const std::string path = Sources::FixedPath(absolute);
        if (!Readable(path)) continue; // reading through IniFile would create a missing file
        const HVX::IniFile::IniFile ini(path);
        const std::string a = ini.GetString("Logging", "EncryptionKeyA", "");
        const std::string b = ini.GetString("Logging", "EncryptionKeyB", "");
        if (a.empty() && b.empty()) continue;
        AddUnique(keys, MakeKeyCandidate("the key of " + path, a, b, ini.GetString("Logging", "EncryptionChainBlock", "")));
    }
    // Added after the files' keys, so that a file holding the same key has already put its own
    // name to it.
    AddUnique(keys, MakeKeyCandidate("the built-in key of the remote and utility logs", "", "", ""));
    AddUnique(keys, KeyCandidate{"the built-in key of snapshots", HVX::Logging::EncryptedMemoryLogger::DefaultEncrypter()});
    return keys;
}

} // namespace HVX::Logging::LogFiles

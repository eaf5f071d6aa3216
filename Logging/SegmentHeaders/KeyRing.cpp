#include "Logging/SegmentHeaders/KeyRing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "IniFile/IniFile.h"
#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"
#include "Logging/SegmentHeaders/EncryptedSourceOpening.h"
#include "Logging/SegmentHeaders/LogSourceLocations.h"

namespace HVX::Logging::Sources {

namespace {

// Empty when path is a regular file that can be opened for reading, else why not. (The viewer
// may come here on a reading thread: std::strerror is not safe on several threads at once.)
std::string WhyUnreadable(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::generic_category().message(errno);
    if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::generic_category().message(errno);
    ::close(fd);
    return {};
}

bool Readable(const std::string& path)
{
    return WhyUnreadable(path).empty();
}

} // namespace

bool SameKeyForReading(const HVX::BlowFish::CBlowFish& a, const HVX::BlowFish::CBlowFish& b)
{
    // Two keys that encipher a probe block alike are the same key for reading.
    unsigned char pa[16] = "hvx-log-probe-1", pb[16] = "hvx-log-probe-1";
    a.Encrypt(pa, sizeof pa);
    b.Encrypt(pb, sizeof pb);
    return std::memcmp(pa, pb, sizeof pa) == 0;
}

void AddUnique(std::vector<KeyCandidate>& keys, KeyCandidate key)
{
    for (const auto& k : keys)
        if (SameKeyForReading(k.cipher, key.cipher)) return;
    keys.push_back(std::move(key));
}

CipherSettings BuiltInSettings()
{
    return MakeCipherSettings("", "", "");
}

bool SameSettings(const CipherSettings& a, const CipherSettings& b)
{
    return a.key == b.key && a.chainBlock == b.chainBlock;
}

bool IsValidKeyText(std::string_view key)
{
    if (key.size() != 8) return false;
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
    const auto settings = MakeCipherSettings(keyA, keyB, chain);
    return KeyCandidate{std::move(name), MakeSourceCipher(settings)};
}

std::vector<KeyCandidate> KeyFromIniFile(const std::string& iniPath, std::string& error)
{
    if (const std::string why = WhyUnreadable(iniPath); !why.empty()) {
        error = "cannot read " + iniPath + ": " + why;
        return {};
    }
    const HVX::IniFile::IniFile ini(iniPath);
    const std::string a = ini.GetString("Logging", "EncryptionKeyA", "");
    const std::string b = ini.GetString("Logging", "EncryptionKeyB", "");
    const std::string chain = ini.GetString("Logging", "EncryptionChainBlock", "");
    if (a.empty() && b.empty() && chain.empty()) {
        error = iniPath + ": section [Logging] sets none of EncryptionKeyA, EncryptionKeyB and EncryptionChainBlock";
        return {};
    }
    // As the writers do: a setting missing or malformed leaves the built-in value in its place,
    // so the file deciphers whatever a writer enciphered with it.
    std::vector<KeyCandidate> keys;
    keys.push_back(MakeKeyCandidate("the key of " + iniPath, a, b, chain));
    return keys;
}

std::vector<KeyCandidate> DefaultKeyCandidates()
{
    std::vector<KeyCandidate> keys;
    for (const char* absolute : {"/Halvex/Logging/TavrinRemote/TavrinRemoteLogging.ini", "/Halvex/Logging/Default.ini"}) {
        const std::string path = FixedPath(absolute);
        if (!Readable(path)) continue; // reading through IniFile would create a missing file
        const HVX::IniFile::IniFile ini(path);
        const std::string a = ini.GetString("Logging", "EncryptionKeyA", "");
        const std::string b = ini.GetString("Logging", "EncryptionKeyB", "");
        if (a.empty() && b.empty()) continue;
        AddUnique(keys, MakeKeyCandidate("the key of " + path, a, b, ini.GetString("Logging", "EncryptionChainBlock", "")));
    }
    AddUnique(keys, KeyCandidate{"the built-in key of the remote and utility logs", MakeSourceCipher(BuiltInSettings())});
    AddUnique(keys, KeyCandidate{"the built-in key of snapshots", HVX::Logging::EncryptedMemoryLogger::DefaultEncrypter()});
    return keys;
}

} // namespace HVX::Logging::Sources

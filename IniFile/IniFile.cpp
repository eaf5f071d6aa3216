#include "IniFile/IniFile.h"

#include "Util/StdString.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace HVX::IniFile {

using HVX::Util::stdString::equalToNoCase;
using HVX::Util::stdString::trim;

IniFile::IniFile(const std::string& fileName) : IniFile(fileName, FileAccess::System()) {}

IniFile::IniFile(const std::string& fileName, FileAccess& files) : m_Files(&files)
{
    // During construction this virtual call runs IniFile's own version, even when a derived class
    // overrides it.
    SetFileName(fileName);
}

void IniFile::SetFileName(const std::string& fileName)
{
    m_FileName = fileName;
    if (m_FileName.empty()) return;
    std::fstream stream;
    // Only makes the file if missing: one that cannot be made or read shows at the first
    // reading or writing, which each open the file again.
    static_cast<void>(OpenFile(stream, true));
}

std::string IniFile::GetFileName() const
{
    return m_FileName;
}

bool IniFile::OpenFile(std::fstream& stream, bool create) const
{
    if (m_FileName.empty() || stream.is_open()) return false;
    if (!m_Files->OpenReadWrite(stream, m_FileName)) {
        if (!create) return false;
        // Drops error flags the failed attempt may have left, so that the second attempt starts
        // from a clean stream state.
        stream.clear();
        if (!m_Files->CreateIfMissing(m_FileName) || !m_Files->OpenReadWrite(stream, m_FileName)) return false;
    }
    Util::skipBomIfPresent(stream);
    return true;
}

bool IniFile::OpenFileForReading(std::fstream& stream, bool create) const
{
    if (OpenFile(stream, create)) return true;
    if (m_FileName.empty()) return false;
    // The failed read-write attempt may have left flags set; OpenReadOnly needs a closed stream.
    stream.close();
    stream.clear();
    if (!m_Files->OpenReadOnly(stream, m_FileName)) return false;
    Util::skipBomIfPresent(stream);
    return true;
}

std::string IniFile::GetValue(const std::string& section, const std::string& key) const
{
    bool found = false;
    return GetValue(section, key, found);
}

// section and key are taken by value because they are trimmed in place. The first matching key
// ends the scan, so later duplicates have no effect.
std::string IniFile::GetValue(std::string section, std::string key, bool& found) const
{
    found = false;
    // A bracket could not be told apart from the section line's own, so such a name is refused
    // before the file is opened or created.
    if (section.find_first_of("[]") != std::string::npos) return {};
    trim(section);
    trim(key);
    std::fstream stream;
    if (!OpenFileForReading(stream, true) || !Util::GetStreamIntoSection(stream, section)) return {};
    std::string line;
    while (Util::getLineStayInSection(stream, line)) {
        if (equalToNoCase(Util::GetKeyFromLine(line), key)) {
            found = true;
            return Util::GetValueFromLine(line);
        }
    }
    return {};
}

std::string IniFile::GetString(const std::string& section, const std::string& key, const std::string& def) const
{
    bool found = false;
    std::string value = GetValue(section, key, found);
    return found ? value : def;
}

std::int32_t IniFile::GetInt(const std::string& section, const std::string& key, std::int32_t def) const
{
    bool found = false;
    const std::string value = GetValue(section, key, found);
    if (!found) return def;
    // Parsed wide and clamped so that out-of-range digits saturate instead of wrapping.
    const long long wide = std::strtoll(value.c_str(), nullptr, 10);
    // "3000000000" gives 2147483647 and "12abc" gives 12.
    return static_cast<std::int32_t>(std::clamp<long long>(wide, std::numeric_limits<std::int32_t>::min(),
                                                           std::numeric_limits<std::int32_t>::max()));
}

std::int64_t IniFile::GetInt64(const std::string& section, const std::string& key, std::int64_t def) const
{
    bool found = false;
    const std::string value = GetValue(section, key, found);
    // strtoll itself stops at the 64-bit limits, so no clamp is needed here.
    return found ? static_cast<std::int64_t>(std::strtoll(value.c_str(), nullptr, 10)) : def;
}

std::uint32_t IniFile::GetUInt(const std::string& section, const std::string& key, std::uint32_t def) const
{
    bool found = false;
    const std::string value = GetValue(section, key, found);
    // strtoul negates modulo its own width; keeping the low 32 bits makes "-1" 4294967295.
    return found ? static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10)) : def;
}

std::uint64_t IniFile::GetUInt64(const std::string& section, const std::string& key, std::uint64_t def) const
{
    bool found = false;
    const std::string value = GetValue(section, key, found);
    // strtoull accepts a minus sign and negates in 64 bits, so "-1" gives 18446744073709551615.
    return found ? static_cast<std::uint64_t>(std::strtoull(value.c_str(), nullptr, 10)) : def;
}

bool IniFile::GetBool(const std::string& section, const std::string& key, bool def) const
{
    bool found = false;
    const std::string value = GetValue(section, key, found);
    if (!found) return def;
    if (equalToNoCase(value, "true")) return true;
    if (equalToNoCase(value, "false")) return false;
    // A present value such as "1" or "yes" also ends up here and gives the default.
    return def;
}

std::vector<std::string> IniFile::GetKeyList(const std::string& section) const
{
    std::vector<std::string> keys;
    std::fstream stream;
    // Opened without create, so listing the keys of a missing file gives an empty list and leaves
    // the disk alone.
    if (!OpenFileForReading(stream, false) || !Util::GetStreamIntoSection(stream, section)) return keys;
    std::string line;
    while (Util::getLineStayInSection(stream, line)) {
        std::string key = Util::GetKeyFromLine(line);
        // An empty key stands for a comment or a line without "=", which does not belong in the
        // list.
        if (!key.empty()) keys.push_back(std::move(key));
    }
    return keys;
}

std::vector<std::string> IniFile::GetSectionNameList() const
{
    std::vector<std::string> names;
    std::fstream stream;
    if (!OpenFileForReading(stream, false)) return names;
    std::string line;
    std::string name;
    // Reads with getLineFromIStream, as getLineStayInSection would stop at the first section line.
    while (Util::getLineFromIStream(stream, line))
        if (Util::LineIsSectionName(line, &name)) names.push_back(name);
    return names;
}

IniFile::SectionMap IniFile::GetSectionNamesAndKeyValues() const
{
    SectionMap sections;
    std::fstream stream;
    if (!OpenFileForReading(stream, false)) return sections;
    // One pass: every section line starts (or restarts) its entry, so a section line that
    // ends the previous section is never re-read and the scan always moves forward.
    KeyValueList* current = nullptr;
    std::string line;
    std::string name;
    while (Util::getLineFromIStream(stream, line)) {
        if (Util::LineIsSectionName(line, &name)) {
            // The pointer stays valid while more sections are added, because std::map does not
            // move its elements.
            current = &sections[name];
            // With [A] x=1, [B], [A] y=2 the entry for A ends up holding y alone.
            current->clear();
            continue;
        }
        // Lines before the first section line have no entry to go to and are skipped.
        if (current == nullptr) continue;
        std::string key = Util::GetKeyFromLine(line);
        // The key is moved out, while the value is cut from line, which is still whole.
        if (!key.empty()) current->emplace_back(std::move(key), Util::GetValueFromLine(line));
    }
    return sections;
}

} // namespace HVX::IniFile

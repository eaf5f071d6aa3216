// Writes the input as an INI file, runs every reading operation on it, then a few edits
// whose effect is checked through the reading side. Any inconsistency traps.

#include "IniFile/IniFile.h"
#include "Util/StdString.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using HVX::IniFile::IniFile;
using HVX::Util::stdString::equalToNoCase;
using HVX::Util::stdString::trim;

namespace {

void Check(bool condition)
{
    // A trap ends the process on the spot whatever NDEBUG says, so the exit handler in FilePath
    // does not run and the last INI file stays on disk.
    if (!condition) __builtin_trap();
}

// The directory is made on the first call and reused by later inputs in this process; mkdtemp
// writes the unique name into dir itself.
const std::string& FilePath()
{
    static const std::string path = [] {
        std::string dir = (std::filesystem::temp_directory_path() / "fuzz_ini-XXXXXX").string();
        if (::mkdtemp(dir.data()) == nullptr) std::abort();
        // A function pointer for atexit cannot capture, hence the static; built before the handler
        // is registered, it is destroyed only after the handler has run.
        static const std::string removeAtExit = dir;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removeAtExit, ec);
        });
        return dir + "/fuzz.ini";
    }();
    return path;
}

std::size_t CountNoCase(const std::vector<std::string>& names, const std::string& name)
{
    return static_cast<std::size_t>(
        std::count_if(names.begin(), names.end(), [&](const std::string& n) { return equalToNoCase(n, name); }));
}

bool HasBracket(const std::string& s)
{
    return s.find_first_of("[]") != std::string::npos;
}

// The results are dropped, since arbitrary input gives no expected value; only the first listed
// key must be found again.
void ReadEverything(const IniFile& ini, const std::string& section)
{
    bool found = false;
    (void)ini.GetValue(section, "Name", found);
    (void)ini.GetString(section, "Name", "");
    (void)ini.GetInt(section, "Size", 0);
    (void)ini.GetInt64(section, "Size", 0);
    (void)ini.GetUInt(section, "Size", 0);
    (void)ini.GetUInt64(section, "Size", 0);
    (void)ini.GetBool(section, "Enabled", false);
    const std::vector<std::string> keys = ini.GetKeyList(section);
    std::string trimmed = section;
    trim(trimmed);
    // A section name with outer blanks or brackets may not lead back to the same section, so the
    // lookup is demanded only without them. The empty name passes this test.
    if (!keys.empty() && trimmed == section && !HasBracket(section)) {
        (void)ini.GetValue(section, keys.front(), found);
        Check(found);
    }
}

void CheckSetValue(IniFile& ini, const std::string& section)
{
    const std::vector<std::string> before = ini.GetSectionNameList();
    // Stored with blanks around key and value, then read back as "fuzzkey" and "v1", which tests
    // trimming and case-blind lookup together.
    if (!ini.SetValue(section, " FuzzKey ", "  v1 ")) {
        Check(HasBracket(section));
        return;
    }
    std::string trimmed = section;
    trim(trimmed);
    bool found = false;
    Check(ini.GetValue(section, "fuzzkey", found) == "v1" && found);
    std::vector<std::string> expected = before;
    // A new section must come last, under its trimmed name: {"A"} with " B " gives {"A", "B"},
    // while "a" or a blank name leaves the list as it was.
    if (!trimmed.empty() && CountNoCase(before, trimmed) == 0) expected.push_back(trimmed);
    Check(ini.GetSectionNameList() == expected);
}

void CheckRemoveKey(IniFile& ini, const std::string& section)
{
    const std::size_t count = CountNoCase(ini.GetKeyList(section), "FuzzKey");
    const std::size_t sections = ini.GetSectionNameList().size();
    Check(ini.RemoveKey(section, "FuzzKey") == (count > 0));
    // One call takes away one duplicate: 3 matching keys become 2, and 0 stay 0.
    Check(CountNoCase(ini.GetKeyList(section), "FuzzKey") == (count > 0 ? count - 1 : 0));
    // A section that loses its last key must still be listed.
    Check(ini.GetSectionNameList().size() == sections);
}

void CheckRemoveSection(IniFile& ini, const std::string& section)
{
    const std::vector<std::string> before = ini.GetSectionNameList();
    const std::size_t count = CountNoCase(before, section);
    Check(ini.RemoveSection(section) == (count > 0));
    const std::vector<std::string> after = ini.GetSectionNameList();
    Check(CountNoCase(after, section) == (count > 0 ? count - 1 : 0));
    Check(after.size() == before.size() - (count > 0 ? 1 : 0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = FilePath();
    {
        // The inner scope closes the stream, so the bytes are on file before IniFile reads them.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    IniFile ini(path);

    const std::vector<std::string> names = ini.GetSectionNameList();
    const IniFile::SectionMap all = ini.GetSectionNamesAndKeyValues();
    for (const std::string& name : names) Check(all.count(name) == 1);
    // Repeated section names share one map entry, so the map may be smaller than the list.
    Check(all.size() <= names.size());

    // A section that the file itself names, picked by the input, and two fixed ones.
    const std::string picked = names.empty() ? std::string("Logging") : names[size % names.size()];
    for (const std::string& section : {std::string(), std::string("Logging"), picked}) ReadEverything(ini, section);

    // Setting first gives the removal a key to find; each check counts afresh, so a refused set
    // does no harm.
    CheckSetValue(ini, picked);
    CheckRemoveKey(ini, picked);
    CheckSetValue(ini, "");
    CheckRemoveSection(ini, picked);
    CheckRemoveKey(ini, "");
    return 0;
}
